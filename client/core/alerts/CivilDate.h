#pragma once

#include "client/core/alerts/AlertPorts.h"

// Calendar arithmetic on local dates, without the C library's time zone state.

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day);
// The date of a day number; hour, minute and second 0.
LocalTime CivilFromDays(long long days);
// 0 Sunday ... 6 Saturday.
int WeekdayOfDays(long long days);
