#pragma once
// The frame clock of the main loop. Each Tick counts the whole 20 ms ticks
// that have passed for the game server (the rest of a tick carries over to
// the next frame), smooths the frame's length for the race view and splits
// a long frame into sub-steps of at most 1/30 s. The application's dt
// receives the length of one sub-step.
//
// The clock is the process's millisecond clock (platform/Clock), which tests
// replace with a manual one.
#include <cstdint>

class GameApp;

class FrameTimer {
public:
  static constexpr uint32_t kTickMs = 20;
  static constexpr float kResetDt = 0.033333335f;     // 1/30 s
  static constexpr float kMaxSubStep = 0.033333335f;  // longest sub-step
  static constexpr float kStepsPerSecond = 29.999998f;

  explicit FrameTimer(GameApp* owner);

  // Starts the clock over: no steps or ticks, smoothed step 1/30 s, the
  // previous frame and the tick count both at now.
  void Reset();
  void Tick();

  GameApp* app;
  uint32_t last = 0;
  uint32_t tickBase = 0;
  float smoothedDt = kResetDt;
  int32_t ticks = 0;
  int32_t steps = 0;
};
