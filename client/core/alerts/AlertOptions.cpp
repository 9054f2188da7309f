/*
 * Reads and writes the WarnSet section of the given settings file, one key per field.
 */
#include "client/core/alerts/AlertOptions.h"

#include "base/ini/IniFile.h"

namespace {

const char kSection[] = "WarnSet";

} // namespace

AlertOptions AlertOptions::Load(const std::string& setIni)
{
    AlertOptions o;
    const int minutes = Ini::ReadInt(setIni, kSection, "nQuietMinutes", kDefaultQuietMinutes);
    // For example, 0 or -5 gives 480, 2000 gives 1440, and 90 stays 90.
    o.nQuietMinutes = minutes <= 0                 ? kDefaultQuietMinutes
                      : minutes > kMaxQuietMinutes ? kMaxQuietMinutes
                                                   : minutes;
    // Any nonzero value becomes 1, so operator== compares the flags only as on or off.
    o.bQuietPerCondition = Ini::ReadInt(setIni, kSection, "bQuietPerCondition", 0) != 0 ? 1 : 0;
    o.bLimitAlways = Ini::ReadInt(setIni, kSection, "bLimitAlways", 0) != 0 ? 1 : 0;
    o.bStackPopups = Ini::ReadInt(setIni, kSection, "bStackPopups", 0) != 0 ? 1 : 0;
    o.bNotifyCheck = Ini::ReadInt(setIni, kSection, "bNotifyCheck", 0) != 0 ? 1 : 0;
    return o;
}

bool AlertOptions::Save(const std::string& setIni) const
{
    // Stops at the first failed write, leaving later keys untouched. bNotifyCheck is never written
    // here.
    return Ini::WriteString(setIni, kSection, "nQuietMinutes", std::to_string(nQuietMinutes)) &&
           Ini::WriteString(setIni, kSection, "bQuietPerCondition",
                            std::to_string(bQuietPerCondition)) &&
           Ini::WriteString(setIni, kSection, "bLimitAlways", std::to_string(bLimitAlways)) &&
           Ini::WriteString(setIni, kSection, "bStackPopups", std::to_string(bStackPopups));
}
