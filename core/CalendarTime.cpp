#include "core/CalendarTime.h"

#include <ctime>

namespace {
void Fill(CalendarTime& c, const std::tm& t, int32_t value) {
  c.second = t.tm_sec;
  c.minute = t.tm_min;
  c.hour = t.tm_hour;
  c.monthDay = t.tm_mday;
  c.month = t.tm_mon;
  c.year = t.tm_year;
  c.weekDay = t.tm_wday;
  c.yearDay = t.tm_yday;
  c.isDst = t.tm_isdst;
  c.time = value;
}
}  // namespace

int32_t CalendarTime::Now() { return static_cast<int32_t>(std::time(nullptr)); }

void CalendarTime::SetNowUtc() { SetUtc(Now()); }
void CalendarTime::SetNowLocal() { SetLocal(Now()); }

void CalendarTime::SetUtc(int32_t value) {
  std::time_t t = value;
  std::tm out{};
  if (gmtime_r(&t, &out)) Fill(*this, out, value);
}

void CalendarTime::SetLocal(int32_t value) {
  std::time_t t = value;
  std::tm out{};
  if (localtime_r(&t, &out)) Fill(*this, out, value);
}

int32_t CalendarTime::MakeLocalNoon(int32_t year, int32_t month, int32_t day) {
  std::tm t{};
  t.tm_sec = 0;
  t.tm_min = 0;
  t.tm_hour = 12;
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_isdst = -1;  // let the library decide daylight saving
  return static_cast<int32_t>(std::mktime(&t));
}
