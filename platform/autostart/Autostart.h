#pragma once

#include <string>

// The desktop's "start with the session" entry: an XDG autostart file
// $XDG_CONFIG_HOME/autostart/<name>.desktop (~/.config when the variable is unset or not an
// absolute path).
namespace Autostart {

// Full path of the entry; empty when neither XDG_CONFIG_HOME nor HOME names a folder.
std::string EntryPath(const std::string& name);

// `argument` as one argument of an Exec line: quoted, with the characters the desktop-entry
// format reserves escaped. Empty when it cannot be written there (control characters).
std::string QuoteExecArgument(const std::string& argument);

// What a session's start-up list shows of the entry besides its name.
struct EntryText
{
    std::string chineseName; // Name[zh_CN]
    std::string comment;
    std::string chineseComment; // Comment[zh_CN]
    std::string icon;           // an icon theme name
};

// Writes the entry that starts `executable` (an absolute path), replacing an existing one
// atomically; the folders are created as needed. Empty texts are left out. False, with
// nothing changed, when it cannot be written (also for a text with a control character).
bool WriteEntry(const std::string& name, const std::string& executable, const EntryText& text = {});

// Removes the entry. True when no entry is left (also when there was none).
bool RemoveEntry(const std::string& name);

} // namespace Autostart
