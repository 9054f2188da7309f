/*
 * Decides whether a China-time date trades and which phase the market is in at an instant. parse
 * reads holiday text into a set of YYYYMMDD keys and swaps it in only when every line is valid;
 * load reads the file and hands its text to parse. isTradingDay joins that set with the weekday,
 * and stateAt and previousTradingDay build on isTradingDay. Date arithmetic goes through noon
 * China time, so stepping by 86400 seconds moves one calendar day without touching midnight.
 */
#include "service/MarketCalendar.h"

#include "service/ServiceClock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Phase bounds in seconds after midnight China time, e.g. 9 * 3600 + 15 * 60 = 33300 for 09:15.
constexpr int kAuctionStart = 9 * 3600 + 15 * 60;
constexpr int kMorningOpen = 9 * 3600 + 30 * 60;
constexpr int kMorningClose = 11 * 3600 + 30 * 60;
constexpr int kAfternoonOpen = 13 * 3600;
constexpr int kAfternoonClose = 15 * 3600;
// Checked as whole days between the two ends: ends 30 days apart (31 days inclusive) pass, 31 days
// apart fail.
constexpr int kMaxRangeDays = 31;

// "YYYY-MM-DD" as a time at noon China time, checked for a real calendar date.
bool ParseDate(const std::string& text, std::time_t& noon)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // sscanf must return exactly 3, so any extra character fails; the fixed length and dash
    // positions reject signs, spaces or short fields the %d conversions would accept.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
        text[4] != '-' || text[7] != '-' || y < 1990 || y > 2200 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return false;
    // Converting to noon and back catches days past a month's end, which come back as a date in
    // the next month.
    noon = FromChinaTime(y, m, d, 12, 0, 0);
    const ChinaTime back = ToChinaTime(noon);
    return back.year == y && back.month == m && back.day == d; // no 2027-02-30
}

std::string Trimmed(const std::string& s)
{
    // Space, tab and CR are trimmed, so files with CR LF line ends parse; an all-blank line gives
    // an empty string.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

const char* MarketStateName(MarketState state)
{
    switch (state) {
    case MarketState::Open:
        return "open";
    case MarketState::Auction:
        return "auction";
    case MarketState::Break:
        return "break";
    case MarketState::Closed:
        break;
    }
    return "closed";
}

bool MarketCalendar::load(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A file that has gone away clears closures loaded earlier rather than keeping them.
        m_closed.clear();
        return true; // no file: no closures besides weekends
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool MarketCalendar::parse(const std::string& text, std::string& error)
{
    // Filled locally and moved into m_closed only after the last line, so one bad line keeps the
    // previous calendar whole.
    std::set<int> closed;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        // Text after "#" is cut before trimming, so a line holding only a comment becomes empty
        // and is skipped.
        line = Trimmed(hash == std::string::npos ? line : line.substr(0, hash));
        if (line.empty())
            continue;
        const auto dots = line.find("..");
        std::time_t from = 0, to = 0;
        // A single date sets to = from through the comma expression, so the loop below inserts
        // exactly that day.
        const bool ok = dots == std::string::npos
                            ? ParseDate(line, from) && (to = from, true)
                            : ParseDate(Trimmed(line.substr(0, dots)), from) &&
                                  ParseDate(Trimmed(line.substr(dots + 2)), to);
        // number counts every line, blank and comment lines included, so it matches the file's own
        // line numbers.
        if (!ok || to < from || (to - from) / 86400 >= kMaxRangeDays) {
            error = "line " + std::to_string(number) +
                    ": expected YYYY-MM-DD or YYYY-MM-DD..YYYY-MM-DD (at most 31 days)";
            return false;
        }
        // Steps noon to noon and inserts each day of the inclusive range; days listed twice merge
        // in the set.
        for (std::time_t t = from; t <= to; t += 86400)
            closed.insert(ToChinaTime(t).dateKey());
    }
    m_closed = std::move(closed);
    return true;
}

bool MarketCalendar::isTradingDay(int dateKey) const
{
    // The key is split arithmetically: dividing by 10000 gives the year, by 100 then modulo 100
    // the month, modulo 100 the day.
    const std::time_t noon =
        FromChinaTime(dateKey / 10000, dateKey / 100 % 100, dateKey % 100, 12, 0, 0);
    const int weekday = ToChinaTime(noon).weekday;
    // Weekday values 0 and 6 are excluded as the weekend, in addition to listed closures.
    return weekday != 0 && weekday != 6 && m_closed.count(dateKey) == 0;
}

int MarketCalendar::previousTradingDay(int dateKey) const
{
    std::time_t t = FromChinaTime(dateKey / 10000, dateKey / 100 % 100, dateKey % 100, 12, 0, 0);
    // Bounded: a listed closure spans at most a month, and ranges may follow one another,
    // but never for a year.
    for (int i = 0; i < 366; ++i) {
        t -= 86400;
        const int key = ToChinaTime(t).dateKey();
        if (isTradingDay(key))
            return key;
    }
    // After 366 steps without a trading day the date a year back is returned, although it does not
    // trade.
    return ToChinaTime(t).dateKey();
}

MarketState MarketCalendar::stateAt(std::time_t t) const
{
    // A non-trading date is closed all day, whatever the time.
    if (!isTradingDay(ToChinaTime(t).dateKey()))
        return MarketState::Closed;
    const int secs = ChinaSecondsOfDay(t);
    // All ranges are half open: 11:30:00 is already Break and 15:00:00 Closed, and anything before
    // 09:15 falls through to Closed.
    if (secs >= kAuctionStart && secs < kMorningOpen)
        return MarketState::Auction;
    if ((secs >= kMorningOpen && secs < kMorningClose) ||
        (secs >= kAfternoonOpen && secs < kAfternoonClose))
        return MarketState::Open;
    if (secs >= kMorningClose && secs < kAfternoonOpen)
        return MarketState::Break;
    return MarketState::Closed;
}

const MarketCalendar& WeekdayCalendar()
{
    // Default-constructed and never loaded, so it lists no closures; every caller shares the one
    // instance.
    static const MarketCalendar calendar;
    return calendar;
}

int ChinaSecondsOfDay(std::time_t t)
{
    const ChinaTime c = ToChinaTime(t);
    return c.hour * 3600 + c.minute * 60 + c.second;
}
