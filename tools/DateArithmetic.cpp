/*
 * Adds to one field of a calendar record by copying the record into a C tm and setting that field
 * to the sum. mktime then normalises every field and computes the time value, and the record is
 * written back only on success.
 */
#include "tools/DateArithmetic.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include "core/CalendarTime.h"
#include "core/Log.h"

namespace {

bool AddToField(CalendarTime& date, int32_t CalendarTime::*field, int32_t n) {
  // The sum is taken in 64 bits so that, for example, 2147483600 plus 100 is seen to leave the int
  // range instead of wrapping.
  const int64_t sum = static_cast<int64_t>(date.*field) + n;
  if (sum < INT_MIN || sum > INT_MAX) {
    Log("Date arithmetic: %d added to %d leaves the range\n", n, date.*field);
    return false;
  }
  std::tm t{};
  t.tm_sec = date.second;
  t.tm_min = date.minute;
  t.tm_hour = date.hour;
  t.tm_mday = date.monthDay;
  t.tm_mon = date.month;
  t.tm_year = date.year;
  t.tm_wday = date.weekDay;
  t.tm_yday = date.yearDay;
  t.tm_isdst = date.isDst;
  int* fields[] = {&t.tm_sec, &t.tm_min, &t.tm_hour, &t.tm_mday, &t.tm_mon, &t.tm_year};
  int32_t CalendarTime::*members[] = {&CalendarTime::second,   &CalendarTime::minute, &CalendarTime::hour,
                                      &CalendarTime::monthDay, &CalendarTime::month,  &CalendarTime::year};
  // Comparing pointers to members picks the tm field that matches the one asked for. mktime
  // ignores the weekday and year day and recomputes them.
  for (int i = 0; i < 6; ++i)
    if (members[i] == field) *fields[i] = static_cast<int>(sum);
  errno = 0;
  const std::time_t made = std::mktime(&t);
  if ((made == static_cast<std::time_t>(-1) && errno != 0) || made < INT32_MIN || made > INT32_MAX) {
    Log("Date arithmetic: the date leaves the 32-bit time range\n");
    return false;
  }
  // The normalised values come back: hour 23 plus 2 returns hour 1 of the next day.
  date.second = t.tm_sec;
  date.minute = t.tm_min;
  date.hour = t.tm_hour;
  date.monthDay = t.tm_mday;
  date.month = t.tm_mon;
  date.year = t.tm_year;
  date.weekDay = t.tm_wday;
  date.yearDay = t.tm_yday;
  date.isDst = t.tm_isdst;
  date.time = static_cast<int32_t>(made);
  return true;
}

}  // namespace

bool AddDays(CalendarTime& date, int32_t n) { return AddToField(date, &CalendarTime::monthDay, n); }
bool AddMonths(CalendarTime& date, int32_t n) { return AddToField(date, &CalendarTime::month, n); }
bool AddYears(CalendarTime& date, int32_t n) { return AddToField(date, &CalendarTime::year, n); }
bool AddHours(CalendarTime& date, int32_t n) { return AddToField(date, &CalendarTime::hour, n); }
