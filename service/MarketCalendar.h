#pragma once

#include <ctime>
#include <set>
#include <string>

// Where the A-share market stands at an instant.
enum class MarketState
{
    Open,    // continuous trading: 09:30-11:30, 13:00-15:00
    Auction, // opening call auction: 09:15-09:30
    Break,   // lunch break: 11:30-13:00
    Closed,  // before 09:15, after 15:00, weekends and listed closures
};
const char* MarketStateName(MarketState state);

// The trading calendar: weekdays, minus the closures the operator lists in a holiday file.
//
// Holiday file: one closure a line, "YYYY-MM-DD" or an inclusive range
// "YYYY-MM-DD..YYYY-MM-DD" (at most 31 days); "#" starts a comment, blank lines are ignored.
class MarketCalendar
{
public:
    // A missing file lists no closures; an unreadable or malformed one is an error naming
    // the first bad line.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // dateKey: YYYYMMDD, China time.
    bool isTradingDay(int dateKey) const;
    int previousTradingDay(int dateKey) const;
    MarketState stateAt(std::time_t t) const;
    std::size_t closures() const { return m_closed.size(); }

private:
    std::set<int> m_closed;
};

// The calendar of a service started without a holiday file: every weekday trades.
const MarketCalendar& WeekdayCalendar();

// Seconds since midnight, China time.
int ChinaSecondsOfDay(std::time_t t);
