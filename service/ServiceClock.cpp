/*
 * Converts between instants and China civil time at a fixed UTC+8, and keeps a service clock that
 * can run offset from the system clock or stand frozen. ToChinaTime shifts by eight hours and
 * breaks the result down with gmtime_r, and FromChinaTime inverts it through a day count, so
 * neither depends on the host's time zone. ServiceClock keeps m_offset, m_frozen and m_frozenAt
 * under one mutex. startAt makes now() continue from t, freezeAt pins it at t, and release resumes
 * running from the frozen instant. parse reads the time forms used by --clock and by scenario
 * files.
 */
#include "service/ServiceClock.h"

#include <cstdio>

namespace {

constexpr std::time_t kChinaOffset = 8 * 3600;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March so the leap day falls at its end; an era is 400 years of
    // 146097 days. For 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

ChinaTime ToChinaTime(std::time_t t)
{
    const std::time_t local = t + kChinaOffset;
    std::tm tm{};
    gmtime_r(&local, &tm);
    ChinaTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    c.weekday = tm.tm_wday;
    return c;
}

std::time_t FromChinaTime(int year, int month, int day, int hour, int minute, int second)
{
    // For example, 1970-01-01 08:00:00 China time gives 0*86400 + 28800 - 28800 = 0.
    return static_cast<std::time_t>(DaysFromCivil(year, month, day)) * 86400 + hour * 3600 +
           minute * 60 + second - kChinaOffset;
}

std::string FormatChinaTime(std::time_t t)
{
    const ChinaTime c = ToChinaTime(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return buf;
}

std::time_t ServiceClock::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frozen)
        return m_frozenAt;
    // While running, the clock is the system time shifted by the offset that startAt or release
    // stored.
    return std::time(nullptr) + m_offset;
}

void ServiceClock::startAt(std::time_t t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frozen = false;
    m_offset = t - std::time(nullptr);
}

void ServiceClock::freezeAt(std::time_t t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frozen = true;
    m_frozenAt = t;
}

// The offset is chosen so that now() right after release equals the frozen instant; if the clock
// is not frozen, the offset is kept.
void ServiceClock::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frozen)
        m_offset = m_frozenAt - std::time(nullptr);
    m_frozen = false;
}

bool ServiceClock::frozen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frozen;
}

bool ServiceClock::parse(const std::string& text, std::time_t today, std::time_t& out)
{
    // "trading 10:30": that time on the latest trading day up to today, so a demo started at
    // the weekend still has a market that moves.
    static const std::string kTrading = "trading ";
    // After "trading ", only a time may follow: a '-' would mean a date, so that is rejected.
    // Weekend days step back one day at a time, so Saturday 10:30 becomes Friday 10:30.
    if (text.compare(0, kTrading.size(), kTrading) == 0) {
        const std::string time = text.substr(kTrading.size());
        if (time.find('-') != std::string::npos || !parse(time, today, out))
            return false;
        // China keeps no summer time: a day back is the same time of day.
        while (ToChinaTime(out).weekday == 0 || ToChinaTime(out).weekday == 6)
            out -= 86400;
        return true;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int used = -1;
    const char* p = text.c_str();
    const int len = static_cast<int>(text.size());
    // Each form must take the whole text.
    auto whole = [&](int n, int fields) { return n == fields && used == len; };
    char sep = 0;
    // The date-time form is tried with seconds first, then without. %n records how much text was
    // consumed, so trailing text fails `whole`, and `used` is reset before each try because %n is
    // not stored when matching stops early. The single %c character between date and time must be
    // a space or 'T'.
    if (used = -1,
        whole(std::sscanf(p, "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used),
              7) ||
            (s = 0, used = -1,
             whole(std::sscanf(p, "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &used),
                   6))) {
        if (sep != ' ' && sep != 'T')
            return false;
    } else {
        // A bare time takes today's China date; seconds default to 0.
        const ChinaTime c = ToChinaTime(today);
        y = c.year;
        mo = c.month;
        d = c.day;
        s = 0;
        used = -1;
        if (!whole(std::sscanf(p, "%2d:%2d:%2d%n", &h, &mi, &s, &used), 3)) {
            s = 0;
            used = -1;
            if (!whole(std::sscanf(p, "%2d:%2d%n", &h, &mi, &used), 2))
                return false;
        }
    }
    // Only these bounds are checked; the day is compared with 31 whatever the month.
    if (y < 1990 || y > 2200 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59)
        return false;
    out = FromChinaTime(y, mo, d, h, mi, s);
    return true;
}
