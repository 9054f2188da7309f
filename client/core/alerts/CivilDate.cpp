/*
 * Converts between civil dates and a count of days from 1970-01-01 using integer arithmetic over
 * 400-year eras of 146097 days, and gives the weekday of such a count.
 */
#include "client/core/alerts/CivilDate.h"

long long DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March so the leap day comes last: January and February belong to the
    // year before, and doy is 0 on March 1. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
    // 306, doe 135080, and the result is 584388 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime CivilFromDays(long long z)
{
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative day counts, so the era
    // stays correct before 0000-03-01.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = 0;
    t.minute = 0;
    t.second = 0;
    return t;
}

int WeekdayOfDays(long long days)
{
    // 1970-01-01 was a Thursday.
    const long long w = (days + 4) % 7;
    // In C++ the % of a negative number is negative. Days -5 gives -1, which becomes 6 (Saturday,
    // 1969-12-27).
    return static_cast<int>(w < 0 ? w + 7 : w);
}
