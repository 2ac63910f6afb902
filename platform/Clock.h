#pragma once
// The millisecond clock: an unsigned 32-bit count of milliseconds since the
// process started. Tests install their own time source.
#include <cstdint>

namespace platform {

uint32_t Milliseconds();
// Installs a time source; null restores the real clock.
using ClockSource = uint32_t (*)(void* context);
void SetClockSource(ClockSource source, void* context);

// A clock that tests set by hand.
class ManualClock {
public:
  explicit ManualClock(uint32_t start = 0) : now_(start) {}
  void Install();
  void Uninstall();
  void Set(uint32_t ms) { now_ = ms; }
  void Advance(uint32_t ms) { now_ += ms; }
  uint32_t Now() const { return now_; }
  ~ManualClock();

private:
  uint32_t now_;
  bool installed_ = false;
};

}  // namespace platform
