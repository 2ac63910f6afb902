#include "app/FrameTimer.h"

#include "app/GameApp.h"
#include "platform/Clock.h"

// The clock needs no resolution request here: the process clock counts
// whole milliseconds on every Linux timer.
FrameTimer::FrameTimer(GameApp* owner) : app(owner) { Reset(); }

void FrameTimer::Reset() {
  steps = 0;
  ticks = 0;
  smoothedDt = kResetDt;
  const uint32_t now = platform::Milliseconds();
  last = now;
  tickBase = now;
}

void FrameTimer::Tick() {
  const uint32_t now = platform::Milliseconds();
  steps = 1;
  // Unsigned differences stay right across the clock's wrap after 49 days.
  const uint32_t whole = (now - tickBase) / kTickMs;
  ticks = static_cast<int32_t>(whole);
  tickBase += whole * kTickMs;
  const float dt = static_cast<float>(now - last) * 0.001f;
  smoothedDt = (smoothedDt * 7.0f + dt) * 0.125f;
  float step = smoothedDt;
  if (step > kMaxSubStep) {
    steps = 1 + static_cast<int32_t>(step * kStepsPerSecond);
    step = step / static_cast<float>(steps);
  }
  if (app != nullptr) app->dt = step;
  last = now;
}
