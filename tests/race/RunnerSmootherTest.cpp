// A race view's display runners: put on the first snapshot, then closing
// the gap to the received runners over each snapshot interval without ever
// moving backwards, standing still without a flow, and following a server
// race that replicates to the view every few steps.
#include <cmath>
#include <memory>
#include <vector>

#include "net/ReplicatedActor.h"
#include "platform/Clock.h"
#include "race/RunnerFlow.h"
#include "race/RunnerSmoother.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// A smoother whose frame values a test sets.
class FrameSmoother : public RunnerSmoother {
public:
  void SetFrame(float advance, float lag, float idle, float used, float interval) {
    advance_ = advance;
    lag_ = lag;
    idleFrameTime_ = idle;
    frameTimeUsed_ = used;
    flowStep_ = advance * used;
    interval_ = interval;
  }
};

std::vector<uint8_t> WireSnapshot(const ReplicatedActor& flow) {
  std::vector<uint8_t> bytes(ReplicatedActor::kHeaderBytes);
  ReplicatedActor::EncodeHeader(flow.GetHeader(), bytes.data());
  const FlowDescriptor* d = flow.GetDescriptor();
  bytes.insert(bytes.end(), d->GetBuffer(), d->GetBuffer() + d->GetPackedByteCount());
  return bytes;
}

}  // namespace

class RunnerSmootherTest : public RaceWorldFixture {
protected:
  void SetUp() override {
    RaceWorldFixture::SetUp();
    clock_.Install();
    clock_.Set(1000);
  }
  std::vector<Runner*> MakeRunners(int32_t count) {
    std::vector<Runner*> list;
    for (int32_t i = 0; i < count; ++i) {
      owned_.push_back(std::make_unique<Runner>(world_.get()));
      list.push_back(owned_.back().get());
    }
    return list;
  }
  platform::ManualClock clock_;
  std::vector<std::unique_ptr<Runner>> owned_;
};

TEST_F(RunnerSmootherTest, SnapPutsTheDisplayRunnerOnTheReceivedOneAheadByTheLag) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  std::vector<Runner*> r = MakeRunners(2);
  Runner& received = *r[0];
  Runner& display = *r[1];
  received.distance = 100.0f;
  received.lateral = -4.0f;
  received.forwardSpeed = 10.0f;
  received.lateralSpeed = 0.5f;
  received.acceleration = 2.0f;
  received.lateralAcceleration = -1.0f;
  received.phase = kPhaseRacing;
  received.stats.energy = 1234.0f;
  received.stats.strokesGiven = 3;
  received.stats.disqualified = 1;
  display.distance = 90.0f;

  FrameSmoother s;
  s.SetFrame(1.0f, 0.5f, 0.0f, 0.02f, 0.28f);
  s.Snap(received, display);
  // The received runner moved on by the lag, and the display one stands
  // the lag further still.
  EXPECT_FLOAT_EQ(received.distance, 105.0f);
  EXPECT_FLOAT_EQ(display.distance, 110.0f);
  EXPECT_FLOAT_EQ(display.stepDistance, 20.0f);
  EXPECT_FLOAT_EQ(display.forwardSpeed, 11.0f);
  EXPECT_FLOAT_EQ(display.lateralSpeed, 0.0f);
  EXPECT_FLOAT_EQ(display.lateral, -3.75f + 0.25f);
  EXPECT_EQ(display.acceleration, 2.0f);
  EXPECT_EQ(display.phase, kPhaseRacing);
  EXPECT_EQ(display.stats.energy, 1234.0f);
  EXPECT_EQ(display.stats.strokesGiven, 3);
  EXPECT_EQ(display.stats.disqualified, 1);
  EXPECT_GT(display.speed, 0.0f);
}

TEST_F(RunnerSmootherTest, BlendClosesTheGapAndNeverMovesBack) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  std::vector<Runner*> r = MakeRunners(2);
  Runner& received = *r[0];
  Runner& display = *r[1];
  FrameSmoother s;

  // R ahead: a fifth of the gap in a frame of 0.02 s over an interval of 0.1 s.
  received.distance = 110.0f;
  received.lateral = -6.0f;
  received.forwardSpeed = 12.0f;
  received.lateralSpeed = 1.0f;
  display.distance = 100.0f;
  display.lateral = -1.0f;
  display.forwardSpeed = 10.0f;
  s.SetFrame(1.0f, 0.0f, 0.0f, 0.02f, 0.1f);
  s.Blend(received, display);
  EXPECT_FLOAT_EQ(display.distance, 102.0f);
  EXPECT_FLOAT_EQ(display.stepDistance, 2.0f);
  EXPECT_FLOAT_EQ(display.lateral, -2.0f);
  EXPECT_EQ(display.forwardSpeed, 12.0f);
  EXPECT_FLOAT_EQ(display.lateralSpeed, 0.2f);
  EXPECT_FLOAT_EQ(display.acceleration, 100.0f);
  EXPECT_FLOAT_EQ(display.lateralAcceleration, 10.0f);

  // R behind: the distance stays, the lateral position still follows.
  received.distance = 90.0f;
  s.Blend(received, display);
  EXPECT_EQ(display.distance, 102.0f);
  EXPECT_EQ(display.stepDistance, 0.0f);
  EXPECT_FLOAT_EQ(display.lateral, -2.8f);

  // An idle frame moves the received runner on by its speed.
  s.SetFrame(1.0f, 0.0f, 0.02f, 0.02f, 0.1f);
  s.Blend(received, display);
  EXPECT_FLOAT_EQ(received.distance, 90.24f);

  // No flow: the display runner stops where it is.
  s.SetFrame(0.0f, 0.0f, 0.02f, 0.0f, 0.1f);
  display.speed = 5.0f;
  s.Blend(received, display);
  EXPECT_EQ(display.distance, 102.0f);
  EXPECT_EQ(display.forwardSpeed, 0.0f);
  EXPECT_EQ(display.lateralSpeed, 0.0f);
  EXPECT_EQ(display.acceleration, 0.0f);
  EXPECT_EQ(display.speed, 0.0f);
}

TEST_F(RunnerSmootherTest, CurvatureSpeedUndoesTheCourseCorrection) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  std::vector<Runner*> r = MakeRunners(1);
  Runner& d = *r[0];
  const TrackSpline& track = world_->Track();
  // Find a bend and a straight on the course (a lap counts as well).
  float bend = -1.0f;
  float straight = -1.0f;
  for (float x = 0.0f; x < track.GetCurveLength(); x += 5.0f) {
    if (bend < 0.0f && std::fabs(track.Curvature(x)) > 1.0e-3f) bend = x;
    if (straight < 0.0f && track.Curvature(x) == 0.0f) straight = x;
  }
  ASSERT_GE(bend, 0.0f);
  d.forwardSpeed = 15.0f;
  d.lateral = -6.0f;
  d.boost = 0.5f;
  d.distance = bend + track.GetCurveLength();
  RunnerSmoother::CurvatureSpeed(d);
  const float radius = 1.0f / track.Curvature(bend);
  EXPECT_FLOAT_EQ(d.speed, (radius - 6.0f) * 15.0f / radius / 1.5f);
  if (straight >= 0.0f) {
    d.distance = straight;
    RunnerSmoother::CurvatureSpeed(d);
    EXPECT_FLOAT_EQ(d.speed, 10.0f);
  }
}

TEST_F(RunnerSmootherTest, AViewFollowsTheServerRace) {
  ChooseRace(1, kRaceGallop);
  RegisterRunnerFlow();
  OpenWorld& world = MakeWorld();
  WorldServer::SetDefaultFlowFactory(nullptr);
  ReplicatedActor* serverFlow = world.GetFlow();
  ASSERT_NE(serverFlow, nullptr);
  const int32_t n = world.GetRunnerCount();
  ASSERT_EQ(n, 4);

  std::vector<Runner*> received = MakeRunners(n);
  std::vector<Runner*> display = MakeRunners(n);
  RunnerFlow view(nullptr, false);
  view.SetRunners(received.data(), n);
  RunnerSmoother smoother;
  smoother.SetRunners(received.data(), display.data(), n);

  // Before any snapshot the display runners stand still.
  smoother.Update(view, kRaceStep, 1);
  EXPECT_EQ(display[0]->distance, 2.0f);
  EXPECT_EQ(display[0]->forwardSpeed, 0.0f);

  world.SetSimulationMode(1);
  world.SetTimeScale(1.0f);
  std::vector<float> last(n, 0.0f);
  float worst = 0.0f;
  int32_t snapshots = 0;
  for (int32_t step = 1; step <= 3000 && world.GetRaceState() != kStateFinished; ++step) {
    clock_.Advance(20);
    world.Tick(kRaceStep, 1);
    if (step % WorldServer::kDefaultSendPeriod == 0) {
      ASSERT_TRUE(serverFlow->Serialize(world.GetRaceTime()));
      const std::vector<uint8_t> wire = WireSnapshot(*serverFlow);
      ASSERT_TRUE(view.ApplySnapshot(wire.data(), wire.size()));
      ++snapshots;
    }
    smoother.Update(view, kRaceStep, 1);
    for (int32_t i = 0; i < n; ++i) {
      const Runner& d = *display[i];
      if (snapshots > 1) {
        EXPECT_GE(d.distance, last[i]) << "runner " << i << " step " << step;
      }
      last[i] = d.distance;
      // After the start, the display runners stay close to the server's.
      if (step > 1000) worst = std::max(worst, std::fabs(d.distance - world.RunnerAt(i)->distance));
    }
  }
  EXPECT_GT(snapshots, 100);
  EXPECT_LT(worst, 3.0f);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(display[i]->lateral, world.RunnerAt(i)->lateral, 1.0f) << i;
  }
}
