/*
 * Keeps muted stocks in a map from code to Entry. The map is read from one INI value on
 * construction and written back whole after each change. The value joins "code|YYYY-MM-DD
 * HH:MM|name" entries with ";", which is why Mute rejects codes containing those characters and
 * blanks them in names. Expiry is compared to the minute. Expired mutes are dropped on load and
 * whenever IsMuted finds one.
 */
#include "client/core/alerts/AlertMutes.h"

#include "base/ini/IniFile.h"
#include "client/core/alerts/CivilDate.h"

#include <cstdio>
#include <utility>

namespace {

const char kSection[] = "Mute";
const char kKey[] = "list";
constexpr std::size_t kCapacity = 64 * 1024;

// Minutes on one continuous count: a day number times 1440, plus hour times 60, plus minute. 09:30
// adds 570. Seconds are ignored, so a mute ends at the start of its minute.
long long minuteOf(const LocalTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 1440 + t.hour * 60 + t.minute;
}

// "until|name"; false when the text is not one.
bool parse(const std::string& value, AlertMutes::Entry& mute)
{
    const auto bar = value.find('|');
    if (bar == std::string::npos)
        return false;
    LocalTime t;
    char tail = 0;
    // The trailing %c fills only when characters follow the minute. That makes six conversions,
    // and the entry is rejected. Days up to 31 pass whatever the month.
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
        // A leading bar means an empty code, which is rejected.
        if (bar == std::string::npos || bar == 0 || !parse(entry.substr(bar + 1), mute))
            continue; // a damaged entry is dropped, the others hold
        // Expired entries are not loaded, but they stay in the file until the next save.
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
    // The expired mute is removed, and the file is rewritten without it.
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
    // Muting an already muted code replaces its end time and name.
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

// Starts from the day after now's, so a mute set before 09:30 still runs past that day's open.
// Days whose WeekdayOfDays is 0 or 6 are skipped.
LocalTime AlertMutes::NextTradingOpen(const LocalTime& now)
{
    long long day = DaysFromCivil(now.year, now.month, now.day) + 1;
    while (WeekdayOfDays(day) == 0 || WeekdayOfDays(day) == 6)
        ++day;
    LocalTime open = CivilFromDays(day);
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
    // The map iterates in code order, so the saved list is sorted by code.
    for (const auto& [code, mute] : m_mutes)
        list += (list.empty() ? "" : ";") + code + "|" + FormatUntil(mute.until) + "|" + mute.name;
    Ini::WriteString(m_path, kSection, kKey, list);
}
