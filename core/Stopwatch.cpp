#include "core/Stopwatch.h"

#include "platform/Clock.h"

// The clock counts from the start of the process, so a float of seconds keeps
// millisecond precision for hours of play (a count since boot would not).
float SecondsNow() { return static_cast<float>(platform::Milliseconds()) * 0.001f; }

uint32_t TimeStamp::Now() {
  uint32_t ms = platform::Milliseconds();
  milliseconds_ = ms;
  seconds_ = static_cast<double>(ms) * static_cast<double>(0.001f);
  return ms;
}

void Stopwatch::Start() {
  start_.Now();
  running_ = 1;
}

// The interval is taken from the two 32-bit readings by unsigned difference,
// so a measure that spans the clock's wrap (after 49.7 days) stays right, and
// it is kept in whole milliseconds so that timers compare their periods with
// no rounding.
void Stopwatch::Stop() {
  stop_.Now();
  accumulatedMs_ += static_cast<uint32_t>(stop_.Milliseconds() - start_.Milliseconds());
  running_ = 0;
}
