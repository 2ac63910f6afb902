#include "core/CalendarTime.h"

#include <cstdint>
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

namespace {
CalendarTime::NowSource g_nowSource = nullptr;
void* g_nowContext = nullptr;
}  // namespace

int32_t CalendarTime::Now() {
  if (g_nowSource) return g_nowSource(g_nowContext);
  return static_cast<int32_t>(std::time(nullptr));
}

void CalendarTime::SetNowSource(NowSource source, void* context) {
  g_nowSource = source;
  g_nowContext = source ? context : nullptr;
}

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
  // Out-of-range months and days are normalised by mktime, as the library
  // does; only values whose shifted fields would overflow are refused.
  if (month == INT32_MIN || year < INT32_MIN + 1900) return -1;
  std::tm t{};
  t.tm_sec = 0;
  t.tm_min = 0;
  t.tm_hour = 12;
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_isdst = -1;  // let the library decide daylight saving
  std::time_t made = std::mktime(&t);
  // The value is a 32-bit field for scripts; dates it cannot hold fail too.
  if (made == static_cast<std::time_t>(-1) || made < INT32_MIN || made > INT32_MAX) return -1;
  return static_cast<int32_t>(made);
}
