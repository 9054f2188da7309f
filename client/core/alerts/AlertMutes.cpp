#include "client/core/alerts/AlertMutes.h"

#include "base/ini/IniFile.h"

#include <cstdio>
#include <utility>

namespace {

const char kSection[] = "Mute";
const char kKey[] = "list";
constexpr std::size_t kCapacity = 64 * 1024;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime civilFromDays(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

long long minuteOf(const LocalTime& t)
{
    return daysFromCivil(t.year, t.month, t.day) * 1440 + t.hour * 60 + t.minute;
}

// "until|name"; false when the text is not one.
bool parse(const std::string& value, AlertMutes::Entry& mute)
{
    const auto bar = value.find('|');
    if (bar == std::string::npos)
        return false;
    LocalTime t;
    char tail = 0;
    if (std::sscanf(value.substr(0, bar).c_str(), "%d-%d-%d %d:%d%c", &t.year, &t.month, &t.day,
                    &t.hour, &t.minute, &tail) != 5)
        return false;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
        t.minute < 0 || t.minute > 59)
        return false;
    mute.until = t;
    mute.name = value.substr(bar + 1);
    return true;
}

} // namespace

AlertMutes::AlertMutes(std::string path, const LocalTime& now) : m_path(std::move(path))
{
    // "code|until|name" entries separated by ";".
    const std::string list = Ini::ReadString(m_path, kSection, kKey, "", kCapacity);
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(from, end - from);
        from = end + 1;
        const auto bar = entry.find('|');
        Entry mute;
        if (bar == std::string::npos || bar == 0 || !parse(entry.substr(bar + 1), mute))
            continue; // a damaged entry is dropped, the others hold
        if (minuteOf(now) < minuteOf(mute.until))
            m_mutes[entry.substr(0, bar)] = mute;
    }
}

bool AlertMutes::IsMuted(const std::string& code, const LocalTime& now)
{
    const auto it = m_mutes.find(code);
    if (it == m_mutes.end())
        return false;
    if (minuteOf(now) < minuteOf(it->second.until))
        return true;
    m_mutes.erase(it);
    save();
    return false;
}

void AlertMutes::Mute(const std::string& code, const std::string& name, const LocalTime& now)
{
    if (code.empty() || code.find_first_of(";|") != std::string::npos)
        return;
    std::string kept = name;
    for (char& c : kept)
        if (c == ';' || c == '|')
            c = ' ';
    m_mutes[code] = {kept, NextTradingOpen(now)};
    save();
}

bool AlertMutes::Lift(const std::string& code)
{
    if (m_mutes.erase(code) == 0)
        return false;
    save();
    return true;
}

LocalTime AlertMutes::NextTradingOpen(const LocalTime& now)
{
    long long day = daysFromCivil(now.year, now.month, now.day) + 1;
    // 1970-01-01 was a Thursday: (day + 4) % 7 is 0 on Sundays, 6 on Saturdays.
    while ((day + 4) % 7 == 0 || (day + 4) % 7 == 6)
        ++day;
    LocalTime open = civilFromDays(day);
    open.hour = 9;
    open.minute = 30;
    return open;
}

std::string AlertMutes::FormatUntil(const LocalTime& t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return buf;
}

void AlertMutes::save() const
{
    // A mute that cannot be written still holds for this run.
    std::string list;
    for (const auto& [code, mute] : m_mutes)
        list += (list.empty() ? "" : ";") + code + "|" + FormatUntil(mute.until) + "|" + mute.name;
    Ini::WriteString(m_path, kSection, kKey, list);
}
