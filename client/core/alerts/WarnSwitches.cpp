/*
 * Reads one switch of section WarnSet from the given settings file, returning the key's fallback
 * when the key is missing.
 */
#include "client/core/alerts/WarnSwitches.h"

#include "base/ini/IniFile.h"

namespace WarnSwitches {

int Read(const std::string& setIni, const Key& key)
{
    return Ini::ReadInt(setIni, kSection, key.name, key.fallback);
}

} // namespace WarnSwitches
