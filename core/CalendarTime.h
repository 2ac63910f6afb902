#pragma once
// A broken-down calendar time and the 32-bit time value it was made from.
#include <cstdint>

class CalendarTime {
public:
  void SetNowUtc();
  void SetNowLocal();
  void SetUtc(int32_t time);
  void SetLocal(int32_t time);
  int32_t MonthOfYear() const { return month + 1; }
  int32_t Year() const { return year + 1900; }

  // The current time value: seconds since 1970-01-01 00:00 UTC.
  static int32_t Now();
  // Installs a source of the current time value (tests); null restores the
  // system's clock.
  using NowSource = int32_t (*)(void* context);
  static void SetNowSource(NowSource source, void* context);
  // The time value of a local date (month 1 to 12) at 12:00:00; -1 when the
  // library cannot represent it.
  static int32_t MakeLocalNoon(int32_t year, int32_t month, int32_t day);

  int32_t second = 0, minute = 0, hour = 0, monthDay = 0, month = 0, year = 0, weekDay = 0, yearDay = 0,
          isDst = 0;
  int32_t time = 0;
};
