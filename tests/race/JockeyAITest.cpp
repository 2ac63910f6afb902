// The jockeys of sample race 1: start reactions, the opening, the choice of
// action and each action's effect on the runner, lane changes, weights and
// easing off.
#include "platform/CrtRandom.h"
#include "race/JockeyAI.h"
#include "tests/race/RaceWorldFixture.h"

class JockeyAITest : public RaceWorldFixture {
protected:
  // Runner i of race 1 run as type, in the running state, the field ranked.
  Runner& Racing(int32_t type, int32_t i = 0) {
    ChooseRace(1, type);
    OpenWorld& world = MakeWorld();
    world.SetState(kStateRunning, 5.0f);
    for (int32_t k = 0; k < 4; ++k) {
      Runner& r = *world.RunnerAt(k);
      r.started = 1;
      r.distance = 2000.0f - 10.0f * static_cast<float>(k);
      r.previousDistance = r.distance;
      r.lateral = -4.0f * static_cast<float>(k + 1);
      r.speed = r.effectiveSpeed = 15.0f;
    }
    world.Manager().Update(kRaceStep);
    world.SetPace(12.0f);
    return *world.RunnerAt(i);
  }
};

// Start reactions drawn from the shared generator: 0 to 1 for trotters,
// 0.08 to 0.2 for gallopers; decisions every 2 to 3 s.
TEST_F(JockeyAITest, DrawsAtConstruction) {
  for (int32_t type : {kRaceGallop, kRaceTrotRidden}) {
    ChooseRace(1, type);
    platform::CrtSrand(77);
    OpenWorld& world = MakeWorld();
    platform::CrtSrand(77);
    platform::CrtRandom replay(77);
    for (int32_t i = 0; i < 4; ++i) {
      const JockeyAI& j = *world.RunnerAt(i)->jockey;
      const float a = static_cast<float>(replay.Next());
      const float b = static_cast<float>(replay.Next());
      EXPECT_EQ(j.startReaction, type == kRaceGallop ? a * 3.6622214e-6f + 0.08f : a * 3.051851e-5f);
      EXPECT_EQ(j.decisionInterval, b * 3.051851e-5f + 2.0f);
      EXPECT_GE(j.decisionInterval, 2.0f);
      EXPECT_LE(j.decisionInterval, 3.0f);
    }
  }
}

// A galloper with a reaction of 0.15 starts on the first running step whose
// decision timer exceeds 0.15 s; a player's starts after 0.5 - 0.5 x order.
TEST_F(JockeyAITest, GallopStart) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeWorld();
  world.SetState(kStateRunning, 0.0f);
  Runner& cpu = *world.RunnerAt(0);
  cpu.jockey->startReaction = 0.15f;
  float timer = 0.0f;
  while (true) {
    timer += kRaceStep;
    cpu.jockey->Update(kRaceStep);
    if (timer > 0.15f) break;
    ASSERT_EQ(cpu.started, 0) << timer;
  }
  EXPECT_EQ(cpu.started, 1);

  Runner& player = *world.RunnerAt(1);
  player.SetController(1);
  player.SetStartOrder(0.6f);
  for (int32_t i = 0; i < 10; ++i) player.jockey->Update(kRaceStep);
  EXPECT_EQ(player.started, 0);  // 0.2 s is not past 0.2
  for (int32_t i = 0; i < 2; ++i) player.jockey->Update(kRaceStep);
  EXPECT_EQ(player.started, 1);
  // Nothing starts before the race runs.
  Runner& waiting = *world.RunnerAt(2);
  world.SetState(kStateStart, 0.0f);
  for (int32_t i = 0; i < 100; ++i) waiting.jockey->Update(kRaceStep);
  EXPECT_EQ(waiting.started, 0);
}

// A trotter leaves the car at 9 plus its reaction (or its player's order).
TEST_F(JockeyAITest, TrotStart) {
  ChooseRace(1, kRaceTrotRidden);
  OpenWorld& world = MakeWorld();
  world.SetState(kStateRunning, 0.0f);
  Runner& cpu = *world.RunnerAt(0);
  cpu.boost = 0.25f;
  cpu.jockey->Update(kRaceStep);
  EXPECT_EQ(cpu.started, 1);
  EXPECT_EQ(cpu.effectiveSpeed, cpu.jockey->startReaction + 9.0f);
  EXPECT_EQ(cpu.speed, (cpu.jockey->startReaction + 9.0f) / 1.25f);
  Runner& player = *world.RunnerAt(1);
  player.SetController(1);
  player.SetStartOrder(1.0f);
  player.jockey->Update(kRaceStep);
  EXPECT_EQ(player.effectiveSpeed, 10.0f);
}

// During the opening distance the jockey only heads for the rail and does
// nothing else: the runner keeps its base effort.
TEST_F(JockeyAITest, OpeningKeepsTheBaseEffort) {
  Runner& r = Racing(kRaceGallop);
  r.distance = world_->Track().GetStartMark() + 20.0f;
  r.stats.SetEffort(0.42f);
  r.jockey->action = JA_Sprinte;
  r.jockey->decisionTimer = 5.0f;
  r.jockey->Update(kRaceStep);
  EXPECT_EQ(r.jockey->action, JA_Rabattre);
  EXPECT_EQ(r.jockey->decisionTimer, 0.0f);
  EXPECT_EQ(r.stats.effort, 0.42f);
  EXPECT_EQ(r.lateralIntention, 0);
  // Past it, the jockey carries its action out: heading for the rail.
  r.distance = world_->Track().GetStartMark() + 40.0f;
  r.jockey->Update(kRaceStep);
  EXPECT_EQ(r.lateralIntention, 1);
}

// Over hurdles a computer jockey always has an order ready, 0.94 to 1.
TEST_F(JockeyAITest, JumpOrdersOverHurdles) {
  Runner& r = Racing(kRaceHurdles);
  for (int32_t i = 0; i < 50; ++i) {
    r.jumpStrength = 0.0f;
    r.jockey->Update(kRaceStep);
    EXPECT_GE(r.jumpStrength, 0.94f);
    EXPECT_LE(r.jumpStrength, 1.0f);
  }
  // Not on the flat, and not for a player.
  Runner& flat = Racing(kRaceGallop);
  flat.jockey->Update(kRaceStep);
  EXPECT_EQ(flat.jumpStrength, 0.0f);
  Runner& player = Racing(kRaceHurdles);
  player.SetController(1);
  player.jockey->Update(kRaceStep);
  EXPECT_EQ(player.jumpStrength, 0.0f);
}

// The choice: the best positive score, none positive gives JA_Rien; equal
// scores keep the order the last decision left.
TEST_F(JockeyAITest, Pick) {
  Runner& r = Racing(kRaceGallop);
  JockeyAI& j = *r.jockey;
  const struct {
    float vaTrain, sprinte, recolle, rabattre;
    int32_t action;
  } cases[] = {{-1, -2, -3, -4, JA_Rien},      {0, 0, 0, 0, JA_Rien},         {0.5f, 2, 1, 1.5f, JA_Sprinte},
               {3, 2, 1, 0, JA_VaTrain},       {0, 0, 0.01f, 0, JA_Recolle},  {0, -1, 0, 7, JA_Rabattre},
               {1, 1, 1, 1, JA_Rabattre}};
  for (const auto& c : cases) {
    j.vaTrainScore = c.vaTrain;
    j.sprinteScore = c.sprinte;
    j.recolleScore = c.recolle;
    j.rabattreScore = c.rabattre;
    EXPECT_EQ(j.Pick(), c.action) << (&c - cases);
  }
}

// The assessment's values on a straight (curvature 0 reads as a tight bend)
// and the four scores built from them.
TEST_F(JockeyAITest, AssessAndScore) {
  Runner& r = Racing(kRaceGallop, 1);
  JockeyAI& j = *r.jockey;
  j.Perceive();
  j.Assess();
  const float* a = j.assessment;
  const float R = 1800.0f;
  EXPECT_FLOAT_EQ(a[JockeyAI::kRemaining], (R - r.GetDistanceRun()) / R);
  EXPECT_FLOAT_EQ(a[JockeyAI::kLength], (R - 1200.0f) * 0.0004f);
  EXPECT_FLOAT_EQ(a[JockeyAI::kFatigue], (r.GetFatigueFactor() - 1.0f) * 2.0f);
  EXPECT_FLOAT_EQ(a[JockeyAI::kWind], (world_->Track().GetWind().Dot(r.heading) - 4.0f) * -0.125f);
  EXPECT_EQ(world_->Track().Curvature(r.distance), 0.0f);
  EXPECT_EQ(a[JockeyAI::kBend], 1.0f);
  EXPECT_FLOAT_EQ(j.targetGap, (a[JockeyAI::kLength] * 0.5f + a[JockeyAI::kRemaining]) * 1.0f + 2.4f);
  EXPECT_FLOAT_EQ(j.gapToLeader, 10.0f);
  EXPECT_EQ(a[JockeyAI::kInGroup], r.group == j.placementOrder ? 1.0f : 0.0f);
  j.ScoreAll();
  EXPECT_FLOAT_EQ(j.sprinteScore, a[JockeyAI::kSprintZone] * 5.0f - a[JockeyAI::kRemaining] - a[JockeyAI::kBlocked] * 4.0f);
  EXPECT_FLOAT_EQ(j.rabattreScore, a[JockeyAI::kBend] * 2.0f + a[JockeyAI::kAtRail] * 5.0f +
                                       a[JockeyAI::kRailOption] * 1.5f + a[JockeyAI::kRemaining] * 0.1f +
                                       a[JockeyAI::kWind] + a[JockeyAI::kExposure]);
  // Harness races want a wider gap.
  Runner& h = Racing(kRaceTrotHarness, 1);
  h.jockey->Perceive();
  h.jockey->Assess();
  const float Rh = 1800.0f;
  const float lengthH = (Rh - 1400.0f) * 0.00052631577f;
  EXPECT_FLOAT_EQ(h.jockey->targetGap,
                  ((lengthH * 0.5f + h.jockey->assessment[JockeyAI::kRemaining]) * 1.0f + 3.2f) * 1.5f);
}

// Closing up: at exactly the target gap the ratio counts as 2 and is
// capped at 1.15 of the leader's speed; inside the gap the jockey follows.
TEST_F(JockeyAITest, Recolle) {
  Runner& r = Racing(kRaceGallop, 2);
  JockeyAI& j = *r.jockey;
  Runner& leader = *world_->Manager().GetLeader();
  leader.effectiveSpeed = 16.0f;
  j.targetGap = 5.0f;
  j.gapToLeader = 5.0f;
  j.lowerPower = 0.0f;
  j.gapAhead = 0.0f;
  j.action = JA_Recolle;
  j.DoRecolle();
  EXPECT_FLOAT_EQ(r.stats.targetSpeed, 16.0f * 1.15f);
  EXPECT_EQ(r.stats.speedAdjustment, 0.0f);
  EXPECT_EQ(j.action, JA_Recolle);
  // Never below the pace, never above 60.
  leader.effectiveSpeed = 5.0f;
  j.DoRecolle();
  EXPECT_EQ(r.stats.targetSpeed, 12.0f);
  leader.effectiveSpeed = 100.0f;
  j.DoRecolle();
  EXPECT_EQ(r.stats.targetSpeed, 60.0f);
  // Too costly for the lower power: the affordable power instead.
  j.lowerPower = 1.0e9f;
  j.affordablePower = 0.0f;
  r.stats.SetEffort(0.7f);
  j.DoRecolle();
  EXPECT_EQ(r.stats.targetSpeed, 0.0f);
  EXPECT_EQ(r.stats.effort, 0.0f);
  // Room ahead: a stroke of the whip.
  j.lowerPower = 0.0f;
  j.gapAhead = 2.4f + 4.0f;
  j.DoRecolle();
  EXPECT_EQ(r.stats.pendingStrokes, 1);
  // Inside the gap: follow the pace.
  j.gapToLeader = 4.0f;
  leader.effectiveSpeed = 14.0f;
  j.DoRecolle();
  EXPECT_EQ(j.action, JA_Rien);
  EXPECT_EQ(r.stats.targetSpeed, 14.0f);
}

// Moving in: at the rail (0.2 or less) or without room the jockey follows;
// otherwise it heads for the rail.
TEST_F(JockeyAITest, Rabattre) {
  Runner& r = Racing(kRaceGallop, 2);
  JockeyAI& j = *r.jockey;
  j.action = JA_Rabattre;
  j.railDistance = 0.2f;
  j.railClearance = 3.0f;
  r.lateralIntention = 1;
  j.DoRabattre();
  EXPECT_EQ(j.action, JA_Rien);
  EXPECT_EQ(r.lateralIntention, 0);
  j.action = JA_Rabattre;
  j.railDistance = 5.0f;
  j.railClearance = 0.01f;
  j.DoRabattre();
  EXPECT_EQ(j.action, JA_Rien);
  j.action = JA_Rabattre;
  j.railClearance = 1.0f;
  j.DoRabattre();
  EXPECT_EQ(j.action, JA_Rabattre);
  EXPECT_EQ(r.lateralIntention, 1);
}

// The sprint: full power, and a stroke whenever the whip interval has
// passed, the next interval drawn by the sprint style.
TEST_F(JockeyAITest, SprintWhip) {
  for (int32_t style = 0; style < 3; ++style) {
    Runner& r = Racing(kRaceGallop, 2);
    JockeyAI& j = *r.jockey;
    j.sprintStyle = style;
    j.gapAhead = 100.0f;
    j.fullPower = 0.0f;
    j.DoSprinte();
    EXPECT_EQ(r.stats.effort, 0.0f);
    EXPECT_EQ(r.stats.pendingStrokes, 1);
    EXPECT_EQ(j.whipTimer, 0.0f);
    EXPECT_GE(j.whipInterval, 6.0f - static_cast<float>(style));
    EXPECT_LT(j.whipInterval, 9.0f - static_cast<float>(style));
    // Not again before the interval (nor with a stroke pending).
    r.stats.pendingStrokes = 0;
    j.whipTimer = j.whipInterval - 0.1f;
    j.DoSprinte();
    EXPECT_EQ(r.stats.pendingStrokes, 0);
    j.whipTimer = j.whipInterval;
    j.DoSprinte();
    EXPECT_EQ(r.stats.pendingStrokes, 1);
    // Not near a pace break.
    r.stats.pendingStrokes = 0;
    j.whipTimer = 100.0f;
    r.stats.paceBreakTendency = 0.1f;
    j.DoSprinte();
    EXPECT_EQ(r.stats.pendingStrokes, 0);
  }
}

// Lane changes: catching the runner ahead within 3 s moves out with a
// little more effort; with nobody ahead a move out stops.
TEST_F(JockeyAITest, ChangeLane) {
  Runner& r = Racing(kRaceGallop, 2);
  JockeyAI& j = *r.jockey;
  Runner& ahead = *world_->RunnerAt(1);
  j.action = JA_Sprinte;
  j.neighbourAhead = &ahead;
  j.gapAhead = 2.0f;
  r.effectiveSpeed = 16.0f;
  ahead.effectiveSpeed = 15.0f;
  r.stats.SetEffort(0.5f);
  j.ChangeLane(kRaceStep);
  EXPECT_EQ(r.lateralIntention, -1);
  EXPECT_FLOAT_EQ(r.stats.effort, 0.6f);
  // Not closing in: nothing.
  r.lateralIntention = 0;
  ahead.effectiveSpeed = 16.0f;
  j.ChangeLane(kRaceStep);
  EXPECT_EQ(r.lateralIntention, 0);
  j.neighbourAhead = nullptr;
  r.lateralIntention = -1;
  j.ChangeLane(kRaceStep);
  EXPECT_EQ(r.lateralIntention, 0);
  // Following the pace, the lane is looked at once a second at most.
  j.action = JA_Rien;
  j.laneTimer = 0.0f;
  r.lateralIntention = -1;
  j.ChangeLane(kRaceStep);
  EXPECT_EQ(r.lateralIntention, -1);
}

TEST_F(JockeyAITest, WeightsAndEasingOff) {
  Runner& r = Racing(kRaceTrotRidden, 2);
  JockeyAI& j = *r.jockey;
  const struct {
    float tendency;
    int32_t intention;
    float exposure;
    float gait, shelter, recovery;
  } cases[] = {{0.1f, 0, 0.0f, 1, 0, 0}, {0.0f, 1, 0.0f, 1, 0, 0}, {0.0f, 0, 0.8f, 0, 1, 0}, {0.05f, 0, 0.5f, 0, 0, 1}};
  for (const auto& c : cases) {
    r.stats.paceBreakTendency = c.tendency;
    r.lateralIntention = c.intention;
    r.exposure = c.exposure;
    r.stats.shelterWeight = 0.0f;
    j.SetWeights();
    EXPECT_EQ(r.stats.gaitWeight, c.gait) << (&c - cases);
    EXPECT_EQ(r.stats.shelterWeight, c.shelter) << (&c - cases);
    EXPECT_EQ(r.stats.recoveryWeight, c.recovery) << (&c - cases);
  }
  r.stats.SetEffort(0.5f);
  r.stats.targetSpeed = 15.0f;
  r.stats.paceBreakTendency = 0.49f;
  j.EaseOff();
  EXPECT_EQ(r.stats.effort, 0.5f);
  EXPECT_EQ(r.stats.targetSpeed, 15.0f);
  r.stats.paceBreakTendency = 0.5f;
  j.EaseOff();
  EXPECT_FLOAT_EQ(r.stats.effort, 0.4f);
  EXPECT_EQ(r.stats.targetSpeed, 0.0f);
}

// A finished runner's jockey asks for nothing more.
TEST_F(JockeyAITest, FinishedRunnerRests) {
  Runner& r = Racing(kRaceGallop, 2);
  r.finished = 1;
  r.stats.SetEffort(0.8f);
  r.jockey->action = JA_Sprinte;
  r.jockey->Execute(kRaceStep);
  EXPECT_EQ(r.stats.effort, 0.0f);
  EXPECT_EQ(r.stats.pendingStrokes, 0);
}
