// A runner's power model, fatigue, pace break, jumps, whip, lateral moves
// and the player's orders, on runners of races of the sample database.
#include <cmath>
#include <iterator>
#include <limits>

#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

class RunnerTest : public RaceWorldFixture {
protected:
  // Runner 0 of sample race 1 as a race of that type, the race running.
  Runner& Racing(int32_t type, int32_t entries = -1) {
    ChooseRace(1, type);
    OpenWorld& world = MakeWorld(entries);
    world.SetState(kStateRunning, 5.0f);
    return *world.RunnerAt(0);
  }
  // A runner that stands still and decides nothing itself: a player's, with
  // no effort, started and out of the car.
  Runner& Standing(int32_t type) {
    Runner& r = Racing(type);
    r.SetController(1);
    r.started = 1;
    r.held = 0;
    r.stats.SetEffort(0.0f);
    r.speed = r.effectiveSpeed = r.forwardSpeed = 0.0f;
    r.stepDistance = 0.0f;
    return r;
  }
};

TEST(LevelFromMeanTest, StepsOfTwelveFromThirty) {
  const struct {
    float mean;
    int32_t level;
  } cases[] = {{-5.0f, 1}, {30.0f, 1}, {41.9f, 1}, {42.0f, 2}, {53.9f, 2}, {54.0f, 3},
               {66.0f, 4}, {77.9f, 4}, {78.0f, 5}, {200.0f, 5}, {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& c : cases) EXPECT_EQ(LevelFromMean(c.mean), c.level) << c.mean;
}

// Reset brings every member of a stats block back to the value a new block
// starts with, whatever it held.
TEST(HorseStatsTest, ResetGivesBackTheDefaults) {
  const struct {
    float HorseStats::*member;
    float value;
  } floats[] = {{&HorseStats::mass, 580.0f},
                {&HorseStats::heavinessSensitivity, 50.0f},
                {&HorseStats::power, 100.0f},
                {&HorseStats::endurance, 100.0f},
                {&HorseStats::acceleration, 10.0f},
                {&HorseStats::form, 0.0f},
                {&HorseStats::temperament, 0.0f},
                {&HorseStats::technique, 0.0f},
                {&HorseStats::preferenceBonus, 0.0f},
                {&HorseStats::handicap, 0.0f},
                {&HorseStats::effort, 0.0f},
                {&HorseStats::powerBase, 0.0f},
                {&HorseStats::driveCap, 0.0f},
                {&HorseStats::drive, 0.0f},
                {&HorseStats::energy, 0.0f},
                {&HorseStats::initialEnergy, 0.0f},
                {&HorseStats::effortTime, 0.0f},
                {&HorseStats::targetSpeed, 0.0f},
                {&HorseStats::paceBreakTendency, 0.0f},
                {&HorseStats::speedAdjustment, 0.0f},
                {&HorseStats::whipReserve, 0.0f},
                {&HorseStats::whipReserveMax, 0.0f},
                {&HorseStats::whipRecoveryFactor, 0.0f},
                {&HorseStats::whipRecovery, 0.0f},
                {&HorseStats::strokeTime, 0.0f},
                {&HorseStats::strokeTimeout, 0.0f},
                {&HorseStats::strokeDuration, 0.0f},
                {&HorseStats::whipBoost, 0.0f},
                {&HorseStats::recoveryWeight, 1.0f},
                {&HorseStats::gaitWeight, 0.0f},
                {&HorseStats::shelterWeight, 0.0f},
                {&HorseStats::powerCopy, 0.0f},
                {&HorseStats::accelerationCopy, 0.0f}};
  const struct {
    int32_t HorseStats::*member;
    int32_t value;
  } ints[] = {{&HorseStats::level, 0},          {&HorseStats::gridPlace, 0},     {&HorseStats::preferredPlace, 1},
              {&HorseStats::preferredDistance, 1}, {&HorseStats::preferredSurface, 1}, {&HorseStats::disqualified, 0},
              {&HorseStats::pendingStrokes, 0}, {&HorseStats::strokesGiven, 0}, {&HorseStats::strokesShown, 0}};
  uint8_t HorseStats::*const places[] = {&HorseStats::energyPlace, &HorseStats::powerPlace,
                                         &HorseStats::accelerationPlace, &HorseStats::placeSum, &HorseStats::sumPlace};
  HorseStats s;
  s.name = "Orage";
  for (const auto& f : floats) s.*f.member = -7.5f;
  for (const auto& i : ints) s.*i.member = 9;
  for (auto place : places) s.*place = 3;
  for (float& score : s.tacticScores) score = 2.5f;

  s.Reset();
  EXPECT_EQ(s.name, "");
  for (size_t k = 0; k < std::size(floats); ++k) EXPECT_EQ(s.*floats[k].member, floats[k].value) << "float " << k;
  for (size_t k = 0; k < std::size(ints); ++k) EXPECT_EQ(s.*ints[k].member, ints[k].value) << "int " << k;
  for (auto place : places) EXPECT_EQ(s.*place, 0);
  for (float score : s.tacticScores) EXPECT_EQ(score, 0.0f);
}

// The terms of the power model for one runner, worked by hand.
TEST_F(RunnerTest, PowerTerms) {
  Runner& r = Racing(kRaceGallop);
  r.speed = 12.0f;
  r.stats.acceleration = 50.0f;
  r.stats.powerBase = 11400.0f;
  r.stats.mass = 455.0f;
  r.exposure = 0.6f;
  r.stats.shelterWeight = 0.5f;
  r.shelter = 0.8f;
  r.heading = Vector3(1.0f, 0.0f, 0.0f);  // the wind (0.5, 0, -0.25) blows from behind

  EXPECT_NEAR(r.GetWindExposure(), 0.45f, 1e-6);
  EXPECT_NEAR(r.BaseDragPower(12.0f), 86.4f, 1e-4);
  EXPECT_NEAR(r.AirDragPower(12.0f), 44.28f, 1e-4);
  EXPECT_NEAR(r.WindPower(12.0f), -0.1f, 1e-6);
  EXPECT_NEAR(r.TotalPower(12.0f, 0.5f), 358.08f, 1e-3);
  EXPECT_EQ(r.TotalPower(0.0f, -1.0f), 0.0f);
  EXPECT_NEAR(r.MaxPower(), 16149.99f, 0.01f);

  r.SetEffortForPower(500.0f);
  EXPECT_NEAR(r.stats.effort, 500.0f / (16149.99f / 12.0f), 1e-5);
  r.SetEffortForPower(5000.0f);
  EXPECT_EQ(r.stats.effort, 1.0f);
  r.SetEffortForPower(-3.0f);
  EXPECT_EQ(r.stats.effort, 0.0f);
  // Below 0.05 the speed counts as 0.05, and the drive never exceeds its cap.
  r.speed = 0.0f;
  r.SetEffortForPower(10000.0f);
  EXPECT_NEAR(r.stats.effort, 10000.0f / std::min(r.MaxPower() / 0.05f, 500000.0f), 1e-6);

  // A player's exposure is halfway to full.
  r.SetController(1);
  EXPECT_NEAR(r.GetWindExposure(), 0.725f, 1e-6);
  // A head wind costs power.
  r.heading = Vector3(-1.0f, 0.0f, 0.0f);
  EXPECT_NEAR(r.WindPower(0.0f), 0.1f, 1e-6);
}

TEST_F(RunnerTest, FatigueFactor) {
  struct Case {
    int32_t type;
    int32_t controller;
    int32_t rank;
    int32_t group;
    float handicap;
    float bonus;
    float expected;
  };
  // Heaviness 40 against a sensitivity of 55, preferred place 2, 4 runners.
  const float base = 1.0f - 15.0f * 0.00025f;
  const Case cases[] = {
      {kRaceGallop, 0, 0, 1, 0.0f, 0.05f, base - 0.025f - 0.0041667f - 0.1f},
      {kRaceGallop, 0, 1, 2, 0.0f, 0.05f, base - 0.025f},
      {kRaceGallop, 0, 2, 0, 10.0f, 0.0f, base - 2.0f * 0.0041667f - 0.05f},
      {kRaceTrotRidden, 1, 0, 5, 0.0f, 0.0f, base - 2.0f * 0.0041667f - 0.1f - 0.03f},
      {kRaceTrotHarness, 1, 0, 2, 10.0f, 0.0f, base - 0.1f - 0.03f - 0.05f},
      {kRaceGallop, 0, 3, 2, 0.0f, 4.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Runner& r = Racing(c.type);
    r.stats.heavinessSensitivity = 55.0f;
    r.stats.preferredPlace = 2;
    r.controller = c.controller;
    r.rank = c.rank;
    r.group = c.group;
    r.stats.handicap = c.handicap;
    r.stats.preferenceBonus = c.bonus;
    EXPECT_NEAR(r.GetFatigueFactor(), c.expected, 1e-6);
  }
}

TEST_F(RunnerTest, SustainablePower) {
  Runner& r = Racing(kRaceGallop);
  const float f = r.GetFatigueFactor();
  r.distance = r.GetWorld()->Track().GetStartMark() + 800.0f;  // 1000 left
  r.stats.energy = 500000.0f;
  r.stats.initialEnergy = 800000.0f;
  EXPECT_NEAR(r.SustainablePower(0.1f), f * 420.0f, 1e-3);
  EXPECT_NEAR(r.SustainablePower(0.0f), f * 500.0f, 1e-3);
  // Below the reserve the whole energy is spread.
  EXPECT_NEAR(r.SustainablePower(0.7f), f * 500.0f, 1e-3);
  r.stats.energy = -10.0f;
  EXPECT_EQ(r.SustainablePower(0.1f), 0.0f);
  r.stats.energy = 500000.0f;
  r.distance = r.GetWorld()->Track().GetFinishPost() + 1.0f;
  EXPECT_EQ(r.SustainablePower(0.1f), 0.0f);
}

TEST_F(RunnerTest, DistanceToRailOnBothSides) {
  Runner& left = Racing(kRaceGallop);  // rail on curve 0, width 24
  left.lateral = -20.0f;
  EXPECT_NEAR(left.GetDistanceToRail(), 24.0f - 20.0f - 0.35f, 1e-5);
  MoveRace(6);  // rail on curve 1, width 22
  Runner& right = *MakeWorld().RunnerAt(0);
  right.lateral = -20.0f;
  EXPECT_NEAR(right.GetDistanceToRail(), 20.0f - 0.35f, 1e-5);
}

// The trot's pace break: more than 2 above the threshold disqualifies, and
// the entry is written as broken; the tendency is kept within [0, 1].
TEST_F(RunnerTest, PaceBreak) {
  // Horse 2: technique 40, power 52, acceleration 50; race group 1.
  const float threshold = 40.0f * 0.02f + 52.0f * 0.023f + 10.0f + 1.0f;
  Runner& r = Racing(kRaceTrotRidden);
  EXPECT_NEAR(r.GetTrotThreshold(), threshold, 1e-5);
  r.stats.gaitWeight = 1.0f;
  EXPECT_NEAR(r.GetTrotThreshold(), threshold + 0.4f, 1e-5);
  r.stats.gaitWeight = 0.0f;
  r.effectiveSpeed = 14.0f;
  EXPECT_NEAR(r.GetTrotValue(), 0.4f + 1.25f + 14.0f, 1e-5);

  const struct {
    float over;
    float tendency;
    int32_t disqualified;
  } cases[] = {{-1.0f, 0.0f, 0}, {0.5f, 0.25f, 0}, {1.9f, 0.95f, 0}, {2.0f, 1.0f, 0}, {2.2f, 1.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over);
    Runner& t = Racing(kRaceTrotRidden);
    t.effectiveSpeed = t.GetTrotThreshold() + c.over;
    t.CheckPaceBreak();
    EXPECT_NEAR(t.stats.paceBreakTendency, c.tendency, 1e-5);
    EXPECT_EQ(t.stats.disqualified, c.disqualified);
    EXPECT_EQ(Int("CurrentRace_Inscriptions", t.entryRow, "Resultat_Course"), c.disqualified ? 3 : 0);
    if (c.disqualified) {
      EXPECT_EQ(Float("CurrentRace_Inscriptions", t.entryRow, "Temps"), 1200000.0f);
      EXPECT_EQ(Int("CurrentRace_Inscriptions", t.entryRow, "Classement"), 4);
      EXPECT_EQ(t.rank, 4);
      EXPECT_EQ(t.place, 4);
      // Once broken it stays so; the tendency still follows the speed.
      t.effectiveSpeed = 0.0f;
      t.CheckPaceBreak();
      EXPECT_EQ(t.stats.disqualified, 1);
      EXPECT_EQ(t.stats.paceBreakTendency, 0.0f);
    }
  }
  // Two breaks in one race: the disqualified take the last places from the
  // bottom up, never one place together.
  {
    Runner& first = Racing(kRaceTrotRidden);
    OpenWorld& world = *world_;
    Runner& second = *world.RunnerAt(1);
    first.effectiveSpeed = first.GetTrotThreshold() + 3.0f;
    first.CheckPaceBreak();
    second.effectiveSpeed = second.GetTrotThreshold() + 3.0f;
    second.CheckPaceBreak();
    EXPECT_EQ(Int("CurrentRace_Inscriptions", first.entryRow, "Classement"), 4);
    EXPECT_EQ(Int("CurrentRace_Inscriptions", second.entryRow, "Classement"), 3);
    EXPECT_EQ(second.place, 3);
  }
  // A galloper never breaks.
  Runner& g = Racing(kRaceGallop);
  g.effectiveSpeed = 40.0f;
  g.CheckPaceBreak();
  EXPECT_EQ(g.stats.disqualified, 0);
  EXPECT_EQ(g.stats.paceBreakTendency, 0.0f);
  EXPECT_EQ(g.GetTrotThreshold(), 0.0f);
}

// A broken trotter drifts out of the field and does not finish; the others
// do, and the race ends when the last of them finishes.
TEST_F(RunnerTest, BrokenTrotterLeavesTheRace) {
  ChooseRace(1, kRaceTrotHarness);
  OpenWorld& world = MakeWorld();
  world.SetSimulationMode(1);
  while (world.GetRaceState() == kStateStart) world.Tick(kRaceStep, 1);
  Runner& broken = *world.RunnerAt(0);
  broken.effectiveSpeed = broken.GetTrotThreshold() + 3.0f;
  broken.CheckPaceBreak();
  ASSERT_EQ(broken.stats.disqualified, 1);
  for (int32_t i = 0; i < 20000 && world.GetRaceState() != kStateFinished; ++i) world.Tick(kRaceStep, 1);
  EXPECT_EQ(world.GetRaceState(), kStateFinished);
  EXPECT_EQ(broken.finished, 0);
  // It ends out of the way, three widths from the outer edge at most.
  EXPECT_GE(broken.GetDistanceToRail(), world.Track().GetTrackWidth() - 3.0f * world.GetHalfWidth() - 0.2f);
  int32_t placed = 0;
  for (int32_t i = 1; i < world.GetRunnerCount(); ++i) placed += world.RunnerAt(i)->finished;
  EXPECT_EQ(placed, 3);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", broken.entryRow, "Classement"), 4);
}

// With every runner disqualified the race ends in the same running step.
TEST_F(RunnerTest, AllDisqualifiedEndsTheRace) {
  Racing(kRaceTrotRidden);
  for (int32_t i = 0; i < world_->GetRunnerCount(); ++i) world_->RunnerAt(i)->stats.disqualified = 1;
  world_->Update(kRaceStep);
  EXPECT_EQ(world_->GetRaceState(), kStateFinished);
  EXPECT_EQ(world_->Manager().GetFinishedCount(), 0);
}

// The end of a jump keeps the share of the speed the order gave; without
// an order the horse stops.
TEST_F(RunnerTest, JumpEnds) {
  for (float order : {0.0f, 0.75f, 1.0f}) {
    SCOPED_TRACE(order);
    Runner& r = Standing(kRaceHurdles);
    r.started = 0;  // no physics: only the jump
    r.jockey->decisionTimer = -100.0f;
    r.speed = 10.0f;
    r.phase = kPhaseJumping;
    r.jumpTime = 0.5f;
    r.jumpStrength = order;
    r.StepFull(kRaceStep);
    EXPECT_EQ(r.phase, kPhaseJumping);
    EXPECT_EQ(r.speed, 10.0f);
    r.jumpTime = 0.99f;
    r.StepFull(kRaceStep);
    EXPECT_EQ(r.phase, kPhaseRacing);
    EXPECT_EQ(r.speed, 10.0f * order);
    EXPECT_EQ(r.jumpStrength, 0.0f);
  }
}

TEST_F(RunnerTest, JumpOrders) {
  Runner& r = Racing(kRaceHurdles);
  const struct {
    int32_t controller;
    float order;
    float strength;
  } cases[] = {{0, 0.5f, 0.6f}, {0, 0.8f, 0.8f}, {0, 1.3f, 1.0f}, {0, std::numeric_limits<float>::quiet_NaN(), 0.6f},
               // The player's jockey (experience 6) weakens the order.
               {1, 0.8f, 0.8f * ((6.0f * 0.01f - 0.5f) * 0.2f + 1.0f)},
               {1, 0.6f, 0.6f}};
  for (const auto& c : cases) {
    r.jumpStrength = 0.0f;
    r.controller = c.controller;
    r.JumpOrder(c.order);
    EXPECT_FLOAT_EQ(r.jumpStrength, c.strength) << c.order;
  }
  // A pending order is kept.
  r.JumpOrder(1.0f);
  EXPECT_FLOAT_EQ(r.jumpStrength, 0.6f);
}

// Passing a hurdle starts a jump; a computer rider always has an order
// ready, so its horse jumps on.
TEST_F(RunnerTest, HurdlesAreJumped) {
  ChooseRace(2, kRaceHurdles);
  OpenWorld& world = MakeWorld();
  world.SetSimulationMode(1);
  Runner& r = *world.RunnerAt(0);
  const float hurdle = world.Track().GetObstacleDistance(0);
  float lastDistance = 0.0f;
  while (world.GetRaceState() != kStateFinished && r.nextObstacle == 0) {
    lastDistance = r.distance;
    world.Tick(kRaceStep, 1);
  }
  EXPECT_LE(lastDistance, hurdle);
  EXPECT_GT(r.distance, hurdle);
  EXPECT_EQ(r.phase, kPhaseJumping);
  EXPECT_EQ(r.jumpTime, 0.0f);
  EXPECT_GE(r.jumpStrength, 0.94f);
  const float before = r.speed;
  for (int32_t i = 0; i < 60; ++i) world.Tick(kRaceStep, 1);
  EXPECT_EQ(r.phase, kPhaseRacing);
  EXPECT_GT(r.speed, 0.8f * before);
}

// Whip: the first stroke takes 20 % of the reserve, one given meanwhile is
// queued and takes 30 % of what is left when it starts 1.5 s later; the lift
// rises over the first second and fades until the stroke's timeout.
TEST_F(RunnerTest, WhipStrokes) {
  Runner& r = Standing(kRaceGallop);
  const float reserve = r.stats.whipReserve;
  ASSERT_GT(reserve, 0.0f);
  r.Whip();
  EXPECT_EQ(r.stats.strokesGiven, 1);
  EXPECT_EQ(r.stats.pendingStrokes, 1);
  const float first = reserve * 0.2f;
  EXPECT_EQ(r.stats.whipBoost, first);
  EXPECT_EQ(r.stats.whipReserve, reserve - first);
  r.Whip();
  EXPECT_EQ(r.stats.pendingStrokes, 2);
  EXPECT_EQ(r.stats.whipReserve, reserve - first);

  // The lift b x stroke time while the stroke is young: the horse stands, so
  // the speed term is 0.05 / 20 x 20.
  const float b = 0.05f + first * 0.002f;
  r.StepFull(kRaceStep);
  EXPECT_EQ(r.boost, 0.0f);
  r.StepFull(kRaceStep);
  EXPECT_NEAR(r.boost, b * 0.02f, 1e-6);

  int32_t steps = 2;
  while (r.stats.pendingStrokes == 2 && steps < 200) {
    r.StepFull(kRaceStep);
    ++steps;
  }
  EXPECT_EQ(steps, 77);  // the stroke time passed 1.5
  const float left = reserve - first;
  EXPECT_EQ(r.stats.whipBoost, left * 0.3f);
  EXPECT_EQ(r.stats.whipReserve, left - left * 0.3f);

  // The last stroke ends once its time passes the timeout of 10 s; at 5.5 s
  // its lift is half gone.
  const float b2 = 0.05f + left * 0.3f * 0.002f;
  for (int32_t i = 0; i < 275; ++i) r.StepFull(kRaceStep);
  EXPECT_NEAR(r.boost, b2 * (1.0f - 4.5f / 9.0f), 2e-4);
  for (int32_t i = 0; i < 300 && r.stats.pendingStrokes > 0; ++i) r.StepFull(kRaceStep);
  EXPECT_EQ(r.stats.pendingStrokes, 0);
  r.StepFull(kRaceStep);
  EXPECT_EQ(r.boost, 0.0f);
  EXPECT_EQ(r.stats.strokesGiven, 2);
}

TEST_F(RunnerTest, WhipIgnoredWhileJumpingAndCountedOnceStarted) {
  Runner& r = Racing(kRaceHurdles);
  r.phase = kPhaseJumping;
  r.Whip();
  EXPECT_EQ(r.stats.pendingStrokes, 0);
  EXPECT_EQ(r.stats.strokesGiven, 0);
  // Before the start a stroke counts as none given, but starts the runner.
  r.phase = kPhaseRacing;
  r.started = 0;
  r.Whip();
  EXPECT_EQ(r.stats.strokesGiven, 0);
  EXPECT_EQ(r.stats.pendingStrokes, 1);
  EXPECT_EQ(r.started, 1);
}

// The player's influence triangle.
TEST_F(RunnerTest, Influence) {
  Runner& r = Racing(kRaceGallop);
  // The corners stand at 0.866 rather than the square root of 3 over 2, so
  // the centre is only nearly equidistant.
  r.SetInfluence(1.0f, 1.0f);
  EXPECT_NEAR(r.stats.gaitWeight, 1.0f / 3.0f, 1e-5);
  EXPECT_NEAR(r.stats.shelterWeight, 1.0f / 3.0f, 1e-5);
  EXPECT_NEAR(r.stats.recoveryWeight, 1.0f / 3.0f, 1e-5);
  EXPECT_NEAR(r.stats.gaitWeight + r.stats.shelterWeight + r.stats.recoveryWeight, 1.0f, 1e-6);
  r.SetInfluence(1.0f, 0.0f);  // the top corner
  EXPECT_NEAR(r.stats.gaitWeight, 1.0f, 1e-4);
  EXPECT_NEAR(r.stats.shelterWeight, 0.0f, 1e-4);
  r.SetInfluence(0.134f, 1.5f);  // the lower left corner
  EXPECT_NEAR(r.stats.shelterWeight, 1.0f, 1e-4);
  r.SetInfluence(1.866f, 1.5f);  // the lower right corner
  EXPECT_NEAR(r.stats.recoveryWeight, 1.0f, 1e-4);
  const float kept = r.stats.recoveryWeight;
  // Far from every corner the weights stay.
  r.SetInfluence(50.0f, -50.0f);
  EXPECT_EQ(r.stats.recoveryWeight, kept);
}

// A runner set up again from its entry (as the race view's received runners
// are, by the view and again at the start) keeps nothing of what its stats
// held: a disqualification, strokes given, the player's influence.
TEST_F(RunnerTest, ARunnerSetUpAgainStartsAfresh) {
  Runner& r = Standing(kRaceTrotRidden);
  const HorseStats fresh = r.stats;
  r.Whip();
  r.SetInfluence(0.134f, 1.5f);
  r.stats.disqualified = 1;
  r.stats.paceBreakTendency = 0.8f;
  r.stats.targetSpeed = 14.0f;
  r.stats.speedAdjustment = 2.0f;
  r.stats.drive = 900.0f;
  r.stats.strokesShown = 3;
  ASSERT_EQ(r.stats.strokesGiven, 1);

  r.InitFromEntry(r.entryRow, r.index);
  EXPECT_EQ(r.stats.disqualified, 0);
  EXPECT_EQ(r.stats.strokesGiven, 0);
  EXPECT_EQ(r.stats.strokesShown, 0);
  EXPECT_EQ(r.stats.pendingStrokes, 0);
  EXPECT_EQ(r.stats.paceBreakTendency, 0.0f);
  EXPECT_EQ(r.stats.targetSpeed, 0.0f);
  EXPECT_EQ(r.stats.speedAdjustment, 0.0f);
  EXPECT_EQ(r.stats.drive, 0.0f);
  EXPECT_EQ(r.stats.recoveryWeight, 1.0f);
  EXPECT_EQ(r.stats.shelterWeight, 0.0f);
  // What the entry gives is read again as the first time.
  EXPECT_EQ(r.stats.name, fresh.name);
  EXPECT_EQ(r.stats.energy, fresh.energy);
  EXPECT_EQ(r.stats.whipReserve, fresh.whipReserve);
  EXPECT_EQ(r.stats.gridPlace, fresh.gridPlace);
}

// A player's lateral input acts for one step; the runner never leaves the
// track whatever it is told.
TEST_F(RunnerTest, LateralMovesStayOnTheTrack) {
  Runner& r = Standing(kRaceGallop);
  r.stats.SetEffort(1.0f);
  r.SetLateralInput(3);
  r.StepFull(kRaceStep);
  EXPECT_EQ(r.lateralIntention, 1);
  r.StepFull(kRaceStep);
  EXPECT_EQ(r.lateralIntention, 0);
  const float W = world_->Track().GetTrackWidth();
  const float hw = world_->GetHalfWidth();
  for (int32_t input : {1, -1}) {
    for (int32_t i = 0; i < 1500; ++i) {
      r.SetLateralInput(input);
      r.StepFull(kRaceStep);
      ASSERT_LE(r.lateral, -hw);
      ASSERT_GE(r.lateral, hw - W);
      ASSERT_LE(std::fabs(r.lateralSpeed), 1.5f);
    }
    // Towards the rail (+1) ends at the rail: curve 0 on this course.
    EXPECT_EQ(r.lateral, input == 1 ? hw - W : -hw);
  }
}

// Left/Right act for one step whoever rides: a player's input to a runner
// his jockey rides is halved as on one he rides himself, while the jockey's
// own move holds until his next decision.
TEST_F(RunnerTest, APlayersLateralInputActsOneStepWhoeverRides) {
  for (int32_t controller : {1, 0}) {
    Runner& r = Standing(kRaceGallop);
    r.SetController(controller);
    r.SetLateralInput(1);
    r.StepFull(kRaceStep);
    EXPECT_EQ(r.lateralIntention, 0) << "controller " << controller;
    const float moved = r.lateralSpeed;
    EXPECT_NE(moved, 0.0f);
    if (controller == 0) {
      r.lateralIntention = 1;  // the jockey's own move
      r.StepFull(kRaceStep);
      EXPECT_EQ(r.lateralIntention, 1);
    }
  }
}

// Out of energy: a computer runner still holds the field's pace, a player's
// keeps only a residual drive and slows.
TEST_F(RunnerTest, EmptyReserve) {
  Runner& cpu = Racing(kRaceGallop);
  world_->SetPace(15.0f);
  cpu.started = 1;
  cpu.distance = world_->Track().GetStartMark() + 500.0f;
  cpu.speed = cpu.effectiveSpeed = 14.0f;
  cpu.stats.energy = 0.0f;
  cpu.jockey->decisionTimer = -100.0f;
  for (int32_t i = 0; i < 1000; ++i) {
    cpu.StepFull(kRaceStep);
    ASSERT_GE(cpu.effectiveSpeed, 14.0f) << i;
    ASSERT_LE(cpu.effectiveSpeed, 15.0f) << i;
  }
  EXPECT_EQ(cpu.stats.energy, 0.0f);

  Runner& player = Racing(kRaceGallop);
  world_->SetPace(15.0f);
  player.SetController(1);
  player.started = 1;
  player.distance = world_->Track().GetStartMark() + 500.0f;
  player.speed = player.effectiveSpeed = 15.0f;
  player.SetTargetSpeed(18.0f);
  player.stats.energy = 0.0f;
  player.StepFull(kRaceStep);
  EXPECT_NEAR(player.stats.drive, player.MaxPower() * 0.025f / player.speed, player.stats.drive * 0.01f);
  for (int32_t i = 0; i < 400; ++i) player.StepFull(kRaceStep);
  EXPECT_LT(player.effectiveSpeed, 10.0f);
  EXPECT_EQ(player.stats.energy, 0.0f);
}
