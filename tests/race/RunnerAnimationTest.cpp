// A runner's 3D horse: the animation each channel takes by phase and speed,
// the channels' advance and wrap, the jump of a display runner before a
// hurdle, and the display transforms composed from the course position.
#include <cmath>
#include <memory>

#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/RaceWorld.h"
#include "scene/SplineCurve.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

void ExpectRow(const Matrix4& m, int row, const Vector3& v, float w) {
  SCOPED_TRACE(row);
  EXPECT_NEAR(m.m[row][0], v.x, 1.0e-4f);
  EXPECT_NEAR(m.m[row][1], v.y, 1.0e-4f);
  EXPECT_NEAR(m.m[row][2], v.z, 1.0e-4f);
  EXPECT_EQ(m.m[row][3], w);
}

}  // namespace

class RunnerAnimationTest : public RaceWorldFixture {
protected:
  Runner& MakeRunner() {
    owned_ = std::make_unique<Runner>(world_.get());
    ResetGaitTables(tables_);
    const float base[3] = {5.0f, 10.0f, 15.0f};
    for (int g = 0; g < 3; ++g) tables_[kHorsePartHorse][g].referenceSpeed = base[g];
    for (int part = 0; part < kHorsePartCount; ++part)
      for (int g = 0; g < kGaitCount; ++g) tables_[part][g].animation = 100 * part + g;
    owned_->gaitTables = tables_;
    return *owned_;
  }
  GaitTable tables_[kHorsePartCount];
  std::unique_ptr<Runner> owned_;
};

TEST_F(RunnerAnimationTest, RacingGaitFollowsTheSpeed) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  Runner& r = MakeRunner();
  r.phase = kPhaseRacing;
  const struct {
    float speed;
    int32_t gait;
  } cases[] = {{0.0f, 0}, {5.0f, 0}, {5.01f, 1}, {10.0f, 1}, {14.0f, 2}, {15.0f, 2}, {30.0f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    r.speed = c.speed;
    for (int part = 0; part < kHorsePartCount; ++part) {
      r.channels[part].time = 1.0f;
      r.channels[part].frame = 7;
      r.PickAnimation(part, tables_[part]);
      EXPECT_EQ(r.channels[part].current, c.gait);
      EXPECT_EQ(r.channels[part].pending, c.gait);
      EXPECT_EQ(r.channels[part].meshAnimation, 100 * part + c.gait);
      EXPECT_EQ(r.channels[part].time, 0.0f);
      EXPECT_EQ(r.channels[part].frame, 0);
    }
  }
  // The rider shows each stroke given once, then rides again.
  r.speed = 12.0f;
  r.stats.strokesGiven = 2;
  r.stats.strokesShown = 0;
  r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
  EXPECT_EQ(r.channels[kHorsePartRider].current, kGaitWhip);
  r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
  r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
  EXPECT_EQ(r.channels[kHorsePartRider].current, kGaitFast);
  EXPECT_EQ(r.stats.strokesShown, 2);
  // The winner's rider celebrates or rides on.
  r.phase = kPhaseWinner;
  for (int i = 0; i < 20; ++i) {
    r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
    const int32_t a = r.channels[kHorsePartRider].current;
    EXPECT_TRUE(a == kGaitVictoryA || a == kGaitVictoryB || a == kGaitFast) << a;
  }
}

TEST_F(RunnerAnimationTest, StartJumpAndOtherPhases) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  Runner& r = MakeRunner();
  r.phase = kPhaseStart;
  for (int i = 0; i < 20; ++i) {
    r.PickAnimation(kHorsePartHorse, tables_[kHorsePartHorse]);
    const int32_t body = r.channels[kHorsePartHorse].current;
    EXPECT_TRUE(body >= kGaitWaitingPose && body <= kGaitWaitingB) << body;
    r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
    EXPECT_EQ(r.channels[kHorsePartRider].current, body);
    if (body == kGaitWaitingPose) {
      const float rate = tables_[kHorsePartHorse][kGaitWaitingPose].framesPerSecond;
      EXPECT_GE(rate, 0.8f);
      EXPECT_LE(rate, 1.2f);
      EXPECT_EQ(tables_[kHorsePartRider][kGaitWaitingPose].framesPerSecond, rate);
    }
  }
  // A player's runner always clears the hurdle cleanly.
  r.phase = kPhaseJumping;
  r.controller = 3;
  r.PickAnimation(kHorsePartHorse, tables_[kHorsePartHorse]);
  EXPECT_EQ(r.channels[kHorsePartHorse].current, kGaitJump);
  r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
  // The rider's jump ending ends the jump.
  r.speed = 7.0f;
  r.PickAnimation(kHorsePartRider, tables_[kHorsePartRider]);
  EXPECT_EQ(r.phase, kPhaseRacing);
  EXPECT_EQ(r.channels[kHorsePartRider].current, kGaitNormal);
  // Any other phase.
  r.phase = 7;
  r.PickAnimation(kHorsePartHorse, tables_[kHorsePartHorse]);
  EXPECT_EQ(r.channels[kHorsePartHorse].current, kGaitSlow);
}

TEST_F(RunnerAnimationTest, TrottersWaitWithTheFirstGait) {
  ChooseRace(1, kRaceTrotRidden);
  MakeWorld();
  Runner& r = MakeRunner();
  r.phase = kPhaseStart;
  r.channels[kHorsePartHorse].current = 5;
  for (int part = 0; part < kHorsePartCount; ++part) {
    r.PickAnimation(part, tables_[part]);
    EXPECT_EQ(r.channels[part].current, kGaitSlow);
  }
}

TEST_F(RunnerAnimationTest, ChannelsAdvanceAtLeastAsFastAsAtSpeedFourAndWrap) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  Runner& r = MakeRunner();
  r.phase = kPhaseRacing;
  for (int part = 0; part < kHorsePartCount; ++part) {
    tables_[part][kGaitSlow].framesPerSecond = 10.0f;
    tables_[part][kGaitSlow].frameCount = 8;
    r.StartAnimation(part, tables_[part], kGaitSlow);
  }
  r.speed = 1.0f;
  r.Animate(0.25f);  // advance 0.25 / 5 x 4 = 0.2 s: frame 2
  for (int part = 0; part < kHorsePartCount; ++part) {
    EXPECT_FLOAT_EQ(r.channels[part].time, 0.2f);
    EXPECT_EQ(r.channels[part].frame, 2);
    EXPECT_NEAR(r.channels[part].fraction, 0.0f, 1.0e-4f);
  }
  r.speed = -5.0f;  // |speed| 5: the advance equals dt
  r.Animate(0.05f);
  EXPECT_FLOAT_EQ(r.channels[kHorsePartHorse].time, 0.25f);
  EXPECT_EQ(r.channels[kHorsePartHorse].frame, 2);
  EXPECT_NEAR(r.channels[kHorsePartHorse].fraction, 0.5f, 1.0e-4f);
  // Past the last frame the next animation is picked: at speed 12 the fast one.
  r.speed = 12.0f;
  r.Animate(0.4f);
  for (int part = 0; part < kHorsePartCount; ++part) {
    EXPECT_EQ(r.channels[part].current, kGaitFast);
    EXPECT_EQ(r.channels[part].frame, 0);
  }
  // Outside the racing phases the advance is dt.
  r.phase = kPhaseStart;
  r.StartAnimation(kHorsePartHorse, tables_[kHorsePartHorse], kGaitSlow);
  r.Animate(0.1f);
  EXPECT_FLOAT_EQ(r.channels[kHorsePartHorse].time, 0.1f);
}

TEST_F(RunnerAnimationTest, DisplayRunnerJumpsTwoBeforeTheHurdle) {
  ChooseRace(1, kRaceHurdles);
  MakeWorld();
  const TrackSpline& track = world_->Track();
  ASSERT_GT(track.GetObstacleCount(), 0);
  Runner& r = MakeRunner();
  r.phase = kPhaseRacing;
  r.nextObstacle = 0;
  const float hurdle = track.GetObstacleDistance(0);
  r.distance = hurdle - 2.0f;
  r.CheckJump();
  EXPECT_EQ(r.phase, kPhaseRacing);
  r.distance = hurdle - 1.9f;
  r.CheckJump();
  EXPECT_EQ(r.phase, kPhaseJumping);
  EXPECT_EQ(r.nextObstacle, 1);
  const int32_t body = r.channels[kHorsePartHorse].current;
  EXPECT_TRUE(body == kGaitJump || body == kGaitHalfFall);
  // While jumping a snapshot's phase changes nothing.
  r.SetPhase(kPhaseFinished);
  EXPECT_EQ(r.phase, kPhaseJumping);
  r.phase = kPhaseStart;
  r.speed = 12.0f;
  r.SetPhase(kPhaseRacing);
  EXPECT_EQ(r.channels[kHorsePartHorse].current, kGaitFast);
  EXPECT_EQ(r.channels[kHorsePartSulky].current, kGaitFast);
}

TEST_F(RunnerAnimationTest, DisplayTransformsFromTheCoursePosition) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  RaceDescriptor d;
  d.raceType = kRaceGallop;
  d.entryCount = 1;
  d.weather = 0.8f;
  HorseModels set(&d, nullptr, false);
  HorseModel* horse = set.Model(0);
  ASSERT_NE(horse, nullptr);
  Runner& r = MakeRunner();
  r.model = horse;
  const TrackSpline& track = world_->Track();
  const float length = track.GetCurveLength();
  const float runnerLength = world_->GetRunnerLength();

  // Running straight on, a lap on, 3 units into the track.
  const float at = 1000.0f;
  r.distance = at + length;
  r.lateral = -3.0f;
  r.forwardSpeed = 10.0f;
  r.lateralSpeed = 0.0f;
  r.stepDistance = 2.0f;
  r.PlaceModel(0.02f);
  EXPECT_EQ(r.distance, at + length);
  EXPECT_FLOAT_EQ(r.displayDirection[0], 0.0f);
  EXPECT_FLOAT_EQ(r.displayDirection[1], -1.0f);

  // The course frame worked out from the curves' points.
  Vector3 q1;
  Vector3 q0;
  for (float x : {at - 5.0f, at, at + 5.0f}) {
    Vector3 a;
    Vector3 b;
    track.GetCurve()->GetPoints(x, &a, &b);
    q1 = q1 + a;
    q0 = q0 + b;
  }
  q1 = q1 * 0.3333f;
  q0 = q0 * 0.3333f;
  Vector3 across;
  across.Normalize(q1 - q0);
  const Vector3 heading = track.Heading(at);
  Vector3 up;
  up.Normalize(heading.Cross(across));
  const Vector3 p = q1 + across * -3.0f;

  ExpectRow(r.displayTransforms[0], 0, across, 0.0f);
  ExpectRow(r.displayTransforms[0], 1, up, 0.0f);
  ExpectRow(r.displayTransforms[0], 2, heading, 0.0f);
  ExpectRow(r.displayTransforms[0], 3, p, 1.0f);
  // Facing the way it runs: the model turned half round, its origin a
  // runner's length along the course.
  const Matrix4& w = r.worldTransform;
  ExpectRow(w, 0, across * -1.0f, 0.0f);
  ExpectRow(w, 1, up, 0.0f);
  ExpectRow(w, 2, heading * -1.0f, 0.0f);
  ExpectRow(w, 3, p + heading * runnerLength, 1.0f);
  ExpectRow(r.displayTransforms[1], 3, p + heading * runnerLength + up * 0.05f, 1.0f);
  ExpectRow(r.displayTransforms[2], 3, Vector3(0.0f, 0.0f, runnerLength), 1.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(horse->WorldMatrix().m[i][j], w.m[i][j]);
  // The wheel turned back by the ground covered, set behind on the world.
  EXPECT_FLOAT_EQ(horse->wheelAngle, -6.25f);
  const Matrix4& wheel = horse->WheelMatrix();
  ExpectRow(wheel, 3, w.TransformPoint(Vector3(0.0f, 0.32f, 1.314f)), 1.0f);
  ExpectRow(wheel, 0, w.Row(0), 0.0f);
  ExpectRow(wheel, 1, w.TransformVector(Vector3(0.0f, std::cos(-6.25f), std::sin(-6.25f))), 0.0f);

  // Moving sideways only: the model turns a quarter, its origin a length
  // across the course.
  r.distance = at;
  r.forwardSpeed = 0.0f;
  r.lateralSpeed = 5.0f;
  r.PlaceModel(0.02f);
  EXPECT_FLOAT_EQ(r.displayDirection[0], 1.0f);
  EXPECT_FLOAT_EQ(r.displayDirection[1], 0.0f);
  ExpectRow(r.worldTransform, 0, heading, 0.0f);
  ExpectRow(r.worldTransform, 2, across * -1.0f, 0.0f);
  ExpectRow(r.worldTransform, 3, p + across * runnerLength, 1.0f);
  // Standing still keeps the last direction.
  r.lateralSpeed = 0.0f;
  r.PlaceModel(0.02f);
  EXPECT_FLOAT_EQ(r.displayDirection[0], 1.0f);
}
