#include "core/Stopwatch.h"

#include "platform/Clock.h"

// The clock counts from the start of the process, so a float of seconds keeps
// millisecond precision for hours of play (a count since boot would not).
float SecondsNow() { return static_cast<float>(platform::Milliseconds()) * 0.001f; }

uint32_t TimeStamp::Now() {
  uint32_t ms = platform::Milliseconds();
  seconds_ = static_cast<double>(ms) * static_cast<double>(0.001f);
  return ms;
}

void Stopwatch::Start() {
  start_.Now();
  running_ = 1;
}

void Stopwatch::Stop() {
  stop_.Now();
  accumulated_ += stop_.Seconds() - start_.Seconds();
  running_ = 0;
}
