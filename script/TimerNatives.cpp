// The script natives of timers, clocks and dates. Dates are 32-bit time
// values (seconds since 1 January 1970 UTC) broken down as UTC or as local
// time.
#include "core/CalendarTime.h"
#include "core/Stopwatch.h"
#include "script/NativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"
#include "script/TimerLib.h"

namespace {

TimerLib* Lib(void* holder) { return static_cast<TimerLib*>(holder); }

int NativeCreateTimer2(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  float period = NativeFloat(vm, 0);
  // The component arrives as an int or as an object value holding its
  // handle; a pointer the machine owns is no component.
  uint32_t component = vm.Arg(1)->Handle();
  int32_t repeat = NativeInt(vm, 2);
  result->SetInt(Lib(holder)->Create(period, component, repeat));
  return 0;
}

int NativeDestroyTimer(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  Lib(holder)->Destroy(NativeInt(vm, 0));
  result->SetInt(0);
  return 0;
}

// "GetPerformanceTimer" and "TimeGetTimeInS".
int NativeSecondsNow(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(SecondsNow());
  return 0;
}

// "GetLocalTime" and "GetSystemTime": both the same time value.
int NativeNow(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(CalendarTime::Now());
  return 0;
}

enum class Field { Year, Month, YearDay, MonthDay, WeekDay, Hour, Minute, Second };

int32_t FieldOf(const CalendarTime& c, Field f) {
  switch (f) {
    case Field::Year: return c.Year();
    case Field::Month: return c.MonthOfYear();
    case Field::YearDay: return c.yearDay;
    case Field::MonthDay: return c.monthDay;
    case Field::WeekDay: return c.weekDay;
    case Field::Hour: return c.hour;
    case Field::Minute: return c.minute;
    case Field::Second: return c.second;
  }
  return 0;
}

template <Field F>
int NativeUtcField(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  CalendarTime c;
  c.SetUtc(NativeInt(vm, 0));
  result->SetInt(FieldOf(c, F));
  return 0;
}

template <Field F>
int NativeLocalField(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  CalendarTime c;
  c.SetLocal(NativeInt(vm, 0));
  result->SetInt(FieldOf(c, F));
  return 0;
}

// The local date at noon, so that breaking it down as UTC keeps the day in
// every zone within twelve hours of UTC.
int NativeMakeTime(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(CalendarTime::MakeLocalNoon(NativeInt(vm, 0), NativeInt(vm, 1), NativeInt(vm, 2)));
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

const NativeEntry kNatives[] = {
    {"CreateTimer2", NativeCreateTimer2},
    {"DestroyTimer", NativeDestroyTimer},
    {"GetPerformanceTimer", NativeSecondsNow},
    {"TimeGetTimeInS", NativeSecondsNow},
    {"GetLocalTime", NativeNow},
    {"GetSystemTime", NativeNow},
    {"GetYearFromTime", NativeUtcField<Field::Year>},
    {"GetMonthFromTime", NativeUtcField<Field::Month>},
    {"GetYDayFromTime", NativeUtcField<Field::YearDay>},
    {"GetMDayFromTime", NativeUtcField<Field::MonthDay>},
    {"GetWDayFromTime", NativeUtcField<Field::WeekDay>},
    {"GetHourFromTime", NativeUtcField<Field::Hour>},
    {"GetMinFromTime", NativeUtcField<Field::Minute>},
    {"GetSecFromTime", NativeUtcField<Field::Second>},
    {"GetLocalMDayFromTime", NativeLocalField<Field::MonthDay>},
    {"GetLocalMonthFromTime", NativeLocalField<Field::Month>},
    {"GetLocalYearFromTime", NativeLocalField<Field::Year>},
    {"GetLocalHourFromTime", NativeLocalField<Field::Hour>},
    {"GetLocalMinFromTime", NativeLocalField<Field::Minute>},
    {"MakeTime", NativeMakeTime},
};
static_assert(sizeof(kNatives) / sizeof(kNatives[0]) == 20, "twenty timer and clock natives");

}  // namespace

void RegisterTimerNatives(ScriptVM& vm, TimerLib& lib) {
  for (const NativeEntry& e : kNatives) vm.Image().RegisterNative(&lib, e.name, e.callback);
}
