#pragma once
// Date arithmetic on the timer library's calendar record: a number of days,
// months, years or hours is added to that field, then the C library's mktime
// normalises every field (31 January + 1 month is 3 March in a common year)
// and its result becomes the record's time value. Local time, with the
// record's daylight-saving flag as mktime takes it.
#include <cstdint>

class CalendarTime;

// False, with the record unchanged (and a log line), when the field or the
// resulting time value would leave the 32-bit range.
bool AddDays(CalendarTime& date, int32_t n);
bool AddMonths(CalendarTime& date, int32_t n);
bool AddYears(CalendarTime& date, int32_t n);
bool AddHours(CalendarTime& date, int32_t n);
