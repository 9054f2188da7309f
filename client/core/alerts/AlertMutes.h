#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <map>
#include <string>

// Stocks the trader silenced with 今日不再提醒: each stays silent until the open of the next
// trading day, across restarts. Kept in its own small settings file. Trading days are taken as
// Monday to Friday: a holiday ends a mute one day early, never late.
class AlertMutes
{
public:
    struct Entry
    {
        std::string name;
        LocalTime until;
    };

    // `path`: the file the mutes are kept in; read now, expired ones dropped at `now`.
    AlertMutes(std::string path, const LocalTime& now);

    // True when the code is silent at `now`; an expired mute is dropped.
    bool IsMuted(const std::string& code, const LocalTime& now);
    void Mute(const std::string& code, const std::string& name, const LocalTime& now);
    // False when the code was not muted.
    bool Lift(const std::string& code);
    const std::map<std::string, Entry>& All() const { return m_mutes; }
    bool Empty() const { return m_mutes.empty(); }

    // 09:30 of the first weekday after `now`'s day.
    static LocalTime NextTradingOpen(const LocalTime& now);
    // "YYYY-MM-DD HH:MM"
    static std::string FormatUntil(const LocalTime& t);

private:
    void save() const;

    std::string m_path;
    std::map<std::string, Entry> m_mutes;
};
