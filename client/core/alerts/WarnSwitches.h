#pragma once

#include <string>

// The program-wide switches of section `WarnSet` in Set.ini, each with the one default that
// every reader uses: the frame at start-up and after the settings dialog, the alert model and
// the settings dialog. Two readers with different defaults would show the user a state that
// is not in force.
namespace WarnSwitches {

struct Key
{
    const char* name;
    int fallback; // in force while the key is missing
};

constexpr const char* kSection = "WarnSet";

// Alerts queue and the tray icon flashes.
constexpr Key kIcon{"bIconCheck", 1};
constexpr Key kPop{"bPOPCheck", 1};
// A fired alert plays the chosen sound.
constexpr Key kSound{"bSoundCheck", 1};
// Off until the dialog writes an autostart entry: nothing else creates one.
constexpr Key kRun{"bRunCheck", 0};
// The boss key is grabbed.
constexpr Key kKey{"bKeyCheck", 1};
constexpr Key kSoundIndex{"nSound", 0};

int Read(const std::string& setIni, const Key& key);

} // namespace WarnSwitches
