// The frame timer on a hand-set clock: whole 20 ms server ticks with the
// rest carried over, the smoothed step, and long frames split into sub-steps
// of at most 1/30 s.
#include <gtest/gtest.h>

#include <cmath>

#include "app/FrameTimer.h"
#include "app/GameApp.h"
#include "platform/Clock.h"

namespace {

class FrameTimerTest : public ::testing::Test {
protected:
  void SetUp() override { clock_.Install(); }
  platform::ManualClock clock_{1000};
};

TEST_F(FrameTimerTest, ResetStartsFromNow) {
  FrameTimer t(nullptr);
  EXPECT_EQ(t.last, 1000u);
  EXPECT_EQ(t.tickBase, 1000u);
  EXPECT_EQ(t.steps, 0);
  EXPECT_EQ(t.ticks, 0);
  EXPECT_FLOAT_EQ(t.smoothedDt, 0.033333335f);
  clock_.Advance(500);
  t.smoothedDt = 0.5f;
  t.Reset();
  EXPECT_EQ(t.last, 1500u);
  EXPECT_EQ(t.tickBase, 1500u);
  EXPECT_FLOAT_EQ(t.smoothedDt, 0.033333335f);
}

TEST_F(FrameTimerTest, ServerTicksCountWhole20MsAndCarryTheRest) {
  struct Case {
    uint32_t frameMs;
    int32_t ticks;
  };
  // 45 ms give 2 ticks and leave 5; 15 more make the next tick whole.
  const Case frames[] = {{45, 2}, {15, 1}, {19, 0}, {1, 1}, {0, 0}, {100, 5}, {39, 1}, {1, 1}};
  FrameTimer t(nullptr);
  uint32_t elapsed = 0;
  int32_t total = 0;
  for (const Case& f : frames) {
    clock_.Advance(f.frameMs);
    elapsed += f.frameMs;
    t.Tick();
    total += t.ticks;
    EXPECT_EQ(t.ticks, f.ticks) << "after " << elapsed << " ms";
    EXPECT_EQ(t.tickBase, 1000u + static_cast<uint32_t>(total) * 20u);
    EXPECT_GE(t.steps, 1);
  }
}

TEST_F(FrameTimerTest, TicksSurviveTheClockWrapping) {
  clock_.Set(0xFFFFFFF0u);
  FrameTimer t(nullptr);
  clock_.Advance(45);  // past 2^32
  t.Tick();
  EXPECT_EQ(t.ticks, 2);
  EXPECT_EQ(t.tickBase, 0xFFFFFFF0u + 40u);
  EXPECT_NEAR(t.smoothedDt, (0.033333335f * 7.0f + 0.045f) / 8.0f, 1e-7);
}

TEST_F(FrameTimerTest, TheSmoothedStepClosesAnEighthPerFrame) {
  GameApp* app = nullptr;
  FrameTimer t(app);
  // Frames of 16 ms from the reset value: s_n = 0.016 + (1/30 - 0.016) * (7/8)^n.
  for (int n = 1; n <= 8; ++n) {
    clock_.Advance(16);
    t.Tick();
    const double expected = 0.016 + (1.0 / 30.0 - 0.016) * std::pow(7.0 / 8.0, n);
    EXPECT_NEAR(t.smoothedDt, expected, 1e-6) << "frame " << n;
    EXPECT_EQ(t.steps, 1);
  }
  EXPECT_NEAR(t.smoothedDt, 0.02196, 1e-4);
}

TEST_F(FrameTimerTest, SteadyFramesSplitIntoSubStepsOfAtMostAThirtieth) {
  struct Case {
    uint32_t frameMs;
    int32_t steps;
    float dt;
  };
  const Case cases[] = {
      {120, 4, 0.03f},       // 0.12 x 29.999998 = 3.6: 1 + 3 steps
      {33, 1, 0.033f},       // under 1/30: not split
      {34, 2, 0.017f},       // just over
      {100, 3, 0.1f / 3.0f},  // 0.1 x 29.999998 is just under 3
      {500, 15, 0.5f / 15.0f},
      {16, 1, 0.016f},
  };
  for (const Case& c : cases) {
    GameApp app;
    FrameTimer t(&app);
    // Constant frames bring the smoothed step to the frame's length.
    for (int i = 0; i < 200; ++i) {
      clock_.Advance(c.frameMs);
      t.Tick();
    }
    EXPECT_NEAR(t.smoothedDt, c.frameMs * 0.001f, 1e-5) << c.frameMs;
    EXPECT_EQ(t.steps, c.steps) << c.frameMs;
    EXPECT_NEAR(app.dt, c.dt, 1e-5) << c.frameMs;
    EXPECT_LE(app.dt, 0.033333335f);
  }
}

TEST_F(FrameTimerTest, TheFirstFrameAfterAResetIsSmoothedFromAThirtieth) {
  GameApp app;
  FrameTimer t(&app);
  clock_.Advance(120);
  t.Tick();
  // (7/30 + 0.12) / 8 = 0.0441667: two steps of 0.0220833.
  EXPECT_NEAR(t.smoothedDt, 0.0441667f, 1e-6);
  EXPECT_EQ(t.steps, 2);
  EXPECT_NEAR(app.dt, 0.0220833f, 1e-6);
  EXPECT_EQ(t.ticks, 6);
}

}  // namespace
