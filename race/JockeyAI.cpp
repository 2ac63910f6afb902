/*
 * Drives one runner's rider each step: Update handles the start, then, for computer runners only,
 * the jump order, the opening distance and the rest. Past the opening distance, Perceive refreshes
 * gaps, neighbours and power limits every step, and Decide runs Assess, ScoreAll and Pick once the
 * decision timer reaches its interval. Assess writes terms into assessment, ScoreAll turns them
 * into four scores, and Pick sorts scoreOrder, whose pointers aim at those score fields. Execute
 * then runs the chosen Do method, ChangeLane, SetWeights and EaseOff, which write effort, target
 * speed, whip, lateral intention and weights on the runner.
 */
#include "race/JockeyAI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/CrtRandom.h"
#include "race/RaceManager.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

namespace {

// A runner this close to the rail is at the rail.
constexpr float kRailNear = 0.2f;
// A bend tighter than this radius counts as a bend.
constexpr float kBendRadius = 200.0f;
// The pace-break tendency from which the jockey stops pushing, and from
// which it eases off.
constexpr float kTendencyCare = 0.1f;
constexpr float kTendencyEaseOff = 0.5f;

// Each call advances platform::CrtRand, so the number and order of calls here decide every later
// value of that generator.
float Draw() { return static_cast<float>(platform::CrtRand()); }

}  // namespace

JockeyAI::JockeyAI(Runner* owner) : runner(owner) {
  const RaceWorld* world = owner->GetWorld();
  startReaction = world->IsTrot() ? Draw() * 3.051851e-5f : Draw() * 3.6622214e-6f + 0.08f;
  decisionInterval = Draw() * 3.051851e-5f + 2.0f;
  // The initial order is VaTrain, Sprinte, Recolle, Rabattre, so ties at the first decision
  // resolve in that order.
  scoreOrder[0] = &vaTrainScore;
  scoreOrder[1] = &sprinteScore;
  scoreOrder[2] = &recolleScore;
  scoreOrder[3] = &rabattreScore;
}

// Compares addresses: any pointer other than the first three scores maps to Rabattre.
int32_t JockeyAI::ActionOfScore(const float* score) const {
  if (score == &vaTrainScore) return JA_VaTrain;
  if (score == &recolleScore) return JA_Recolle;
  if (score == &sprinteScore) return JA_Sprinte;
  return JA_Rabattre;
}

void JockeyAI::SetBaseEffort() {
  const RaceWorld* world = runner->GetWorld();
  int32_t a = 1;
  // a is the highest level in the field, at least 1; each level below it adds 0.08 of effort.
  for (int32_t i = 0; i < world->GetRunnerCount(); ++i) a = std::max(a, world->RunnerAt(i)->stats.level);
  static constexpr float kTrot[4] = {0.25f, 0.15f, 0.14f, 0.13f};
  static constexpr float kGallop[4] = {0.6f, 0.5f, 0.49f, 0.48f};
  const int32_t p = runner->stats.preferredPlace;
  float b;
  // A trotter with preferredPlace 1 in a field topped by level 4, being level 2 itself, gets 0.15
  // + 2 * 0.08 = 0.31.
  if (p >= 0 && p <= 3)
    b = world->IsTrot() ? kTrot[p] : kGallop[p];
  else
    b = world->IsTrot() ? 0.2f : 0.55f;
  runner->stats.SetEffort(b + static_cast<float>(a - runner->stats.level) * 0.08f);
}

void JockeyAI::Update(float dt) {
  Runner& r = *runner;
  const RaceWorld& world = *r.GetWorld();
  // Both timers run before the start check, so a galloper's decisionTimer measures the time since
  // construction.
  decisionTimer += dt;
  whipTimer += dt;

  // The start: a trotter leaves the car a little faster by its reaction, a
  // galloper leaves the stalls once its reaction time has passed.
  if (!r.started) {
    if (world.IsTrot()) {
      // A controlled runner takes its startOrder in place of the drawn reaction; a trotter starts
      // in its first update.
      const float v = (r.controller != 0 ? r.startOrder : startReaction) + RaceWorld::kCarSpeed;
      r.effectiveSpeed = v;
      r.speed = v / (1.0f + r.boost);
      r.MarkStarted();
    } else {
      // A controlled galloper with startOrder 0.4 leaves after 0.5 - 0.2 = 0.3 s; startOrder 1
      // leaves at once.
      const float threshold = r.controller != 0 ? 0.5f - 0.5f * r.startOrder : startReaction;
      if (decisionTimer > threshold)
        r.MarkStarted();
      else
        return;
    }
  }
  // From here on, only computer runners are handled.
  if (r.controller != 0) return;

  if (world.Track().GetObstacleCount() > 0 && r.jumpStrength == 0.0f) {
    // Given once, while jumpStrength is still 0; any lower value is raised to 0.94, and each unit
    // of experience adds 0.01.
    const float s = std::clamp(Draw() * 1.83111e-5f - 0.3f + experience * 0.01f, 0.94f, 1.0f);
    r.JumpOrder(s);
  }

  // Before the opening distance, the decision timer stays at 0, so the first decision comes a full
  // interval later; no action is executed.
  if (r.GetDistanceRun() < world.GetOpeningDistance()) {
    action = JA_Rabattre;
    decisionTimer = 0.0f;
    return;
  }

  Perceive();
  // Perception runs every step, so the actions carried out between decisions see fresh gaps and
  // powers.
  if (decisionTimer >= decisionInterval) Decide();
  Execute(dt);
}

void JockeyAI::Perceive() {
  Runner& r = *runner;
  RaceManager& manager = r.GetWorld()->Manager();
  const float hw = r.GetWorld()->GetHalfWidth();
  const Runner* leader = manager.GetLeader();
  // Positive when behind the leader; 0 when there is no leader.
  gapToLeader = leader != nullptr ? leader->distance - r.distance : 0.0f;
  affordablePower = r.SustainablePower(reserveFraction);
  fullPower = r.SustainablePower(0.0f);
  // The upper and lower limits scale the affordable power, which holds reserveFraction back, while
  // fullPower holds nothing back.
  upperPower = upperPowerFactor * affordablePower;
  lowerPower = affordablePower * lowerPowerFactor;
  Runner* unused = nullptr;
  // A side of 1 looks toward the rail; Assess uses -1 for the other side.
  railClearance = manager.GetSideClearance(1, &r, &unused);
  gapInside = manager.FindNeighbour(1.0f, &r, 2.0f * hw, &neighbourInside);
  gapOutside = manager.FindNeighbour(1.0f, &r, -2.0f * hw, &neighbourOutside);
  gapAhead = manager.FindNeighbour(1.0f, &r, 0.0f, &neighbourAhead);
  railDistance = r.GetDistanceToRail();
}

void JockeyAI::Decide() {
  // Subtracting the interval keeps the overshoot, so decisions do not drift later step by step.
  decisionTimer -= decisionInterval;
  // Cleared at each decision; Rabattre and ChangeLane set it again.
  runner->lateralIntention = 0;
  Assess();
  ScoreAll();
  action = Pick();
}

void JockeyAI::Assess() {
  Runner& r = *runner;
  const RaceWorld& world = *r.GetWorld();
  const float L = world.GetRunnerLength();
  const float W = world.GetHalfWidth();
  const float R = world.Track().GetRaceLength();
  float* a = assessment;

  a[kExposure] = r.GetWindExposure();
  // A wind component of 4 along the heading gives 0; a component of 0 gives 0.5.
  a[kWind] = (world.Track().GetWind().Dot(r.heading) - 4.0f) * -0.125f;
  // A fatigue factor of 1 gives 0, and 1.5 gives 1.
  a[kFatigue] = (r.GetFatigueFactor() - 1.0f) * 2.0f;
  // A course without length has nothing left to run.
  a[kRemaining] = R > 0.0f ? (R - r.GetDistanceRun()) / R : 0.0f;
  // Zero at 1400 for trot and 1200 for gallop; a 2200 gallop gives 0.4.
  a[kLength] = world.IsTrot() ? (R - 1400.0f) * 0.00052631577f : (R - 1200.0f) * 0.0004f;

  // Grows with rank: with kLength 0.4, kRemaining 0.5, rank 3 and L 2.5, the gap is 0.7 * 3 + 5 =
  // 7.1, or 10.65 for harness.
  targetGap = (a[kLength] * 0.5f + a[kRemaining]) * static_cast<float>(r.rank) + 2.0f * L;
  if (world.GetRaceType() == kRaceTrotHarness) targetGap *= 1.5f;
  // Zero at or inside the target gap and 1 at twice the target or beyond; a gap of 10.65 against
  // 7.1 gives 0.5.
  a[kGapExcess] = targetGap != 0.0f ? std::clamp((gapToLeader - targetGap) / targetGap, 0.0f, 1.0f) : 0.0f;

  float railFree = 0.0f;
  float insideFree = 0.0f;
  // At the rail, the rail and inside options count as closed; a gap under its threshold counts as
  // none.
  if (railDistance > kRailNear) {
    railFree = railClearance < W ? 0.0f : railClearance;
    insideFree = gapInside < 2.0f * L ? 0.0f : gapInside;
  }
  const float outsideFree = gapOutside < 2.0f * L ? 0.0f : gapOutside;
  const float aheadFree = gapAhead < 2.0f * L ? 0.0f : gapAhead;
  Runner* unused = nullptr;
  const float awayRoom = world.Manager().GetSideClearance(-1, &r, &unused);
  const float awayFree = awayRoom < 2.0f * L ? 0.0f : awayRoom;

  float blocked = 0.0f;
  // Counts only when nothing is free ahead, adding 0.5 for each of the away side and the outside
  // that is also closed, so 0, 0.5 or 1.
  if (aheadFree == 0.0f) blocked = (awayFree == 0.0f ? 0.5f : 0.0f) + (outsideFree == 0.0f ? 0.5f : 0.0f);
  a[kBlocked] = blocked;
  // From -1 (inside closed, rail closed) to 1 (both open).
  a[kRailOption] = (railFree == 0.0f ? 0.0f : 1.0f) - (insideFree == 0.0f ? 1.0f : 0.0f);
  a[kAtRail] = railDistance <= kRailNear ? -1.0f : 0.0f;
  const float c = world.Track().Curvature(r.distance);
  const float radius = c != 0.0f ? 1.0f / c : 0.0f;
  a[kBend] = std::fabs(radius) < kBendRadius ? 1.0f : 0.0f;
  a[kPowerMargin] = r.stats.drive < affordablePower ? 1.0f : 0.0f;
  a[kSprintZone] = r.GetRemainingDistance() < sprintDistance ? 1.0f : 0.0f;
  a[kLeadOrder] = placementOrder == eJP_Lead ? 1.0f : 0.0f;
  a[kInGroup] = r.group == placementOrder ? 1.0f : 0.0f;
}

void JockeyAI::ScoreAll() {
  const float* a = assessment;
  // Blocking costs VaTrain 3 and Sprinte and Recolle 4, but never Rabattre; unblocked in the
  // sprint zone with 0.1 remaining, Sprinte scores 4.9.
  vaTrainScore = (a[kLeadOrder] + a[kSprintZone]) * 0.5f - a[kWind] - a[kBend] * 0.5f - a[kBlocked] * 3.0f +
                 a[kPowerMargin] * 4.0f + a[kFatigue] * 0.5f;
  sprinteScore = a[kSprintZone] * 5.0f - a[kRemaining] - a[kBlocked] * 4.0f;
  recolleScore = (a[kInGroup] + a[kSprintZone]) * 0.5f + a[kGapExcess] * 5.0f - a[kRemaining] - a[kLength] -
                 a[kBlocked] * 4.0f + a[kPowerMargin] * 0.5f + a[kFatigue];
  rabattreScore = a[kBend] * 2.0f + a[kAtRail] * 5.0f + a[kRailOption] * 1.5f + a[kRemaining] * 0.1f + a[kWind] +
                  a[kExposure];
}

int32_t JockeyAI::Pick() {
  // Largest first; equal scores keep the order the last decision left.
  std::stable_sort(scoreOrder, scoreOrder + kScoreCount, [](const float* x, const float* y) { return *x > *y; });
  // When even the best score is 0 or less, the jockey follows the pace.
  return *scoreOrder[0] > 0.0f ? ActionOfScore(scoreOrder[0]) : JA_Rien;
}

void JockeyAI::Execute(float dt) {
  // Once finished, the runner asks for no power and no lane, weight or ease-off step runs.
  if (runner->finished) {
    runner->SetEffortForPower(0.0f);
    return;
  }
  switch (action) {
    case JA_VaTrain: DoVaTrain(); break;
    case JA_Recolle: DoRecolle(); break;
    case JA_Sprinte: DoSprinte(); break;
    case JA_Rabattre: DoRabattre(); break;
    case JA_Rien: DoRien(); break;
    default: break;
  }
  // The order matters: ChangeLane may override the action's lateral intention, SetWeights reads
  // it, and EaseOff comes last to cut whatever effort the action set.
  ChangeLane(dt);
  SetWeights();
  EaseOff();
}

void JockeyAI::ClearTargets() {
  runner->stats.targetSpeed = 0.0f;
  runner->stats.speedAdjustment = 0.0f;
}

void JockeyAI::DoVaTrain() {
  ClearTargets();
  runner->SetEffortForPower(affordablePower);
}

void JockeyAI::DoSprinte() {
  Runner& r = *runner;
  ClearTargets();
  r.SetEffortForPower(fullPower);
  const float L = r.GetWorld()->GetRunnerLength();
  if (r.stats.paceBreakTendency < kTendencyCare && 2.0f * L + 2.0f < gapAhead && whipTimer >= whipInterval &&
      r.stats.pendingStrokes == 0) {
    // Styles 0, 1 and 2 give bases of 6, 5 and 4 plus a draw; any other style keeps the previous
    // interval.
    const float base = sprintStyle == 0 ? 6.0f : (sprintStyle == 1 ? 5.0f : (sprintStyle == 2 ? 4.0f : -1.0f));
    const float draw = Draw() * 9.155553e-5f;
    if (base >= 0.0f) whipInterval = draw + base;
    r.Whip();
    whipTimer = 0.0f;
  }
}

void JockeyAI::DoRecolle() {
  Runner& r = *runner;
  // Inside the target gap, the action becomes Rien until the next decision.
  if (gapToLeader < targetGap) {
    action = JA_Rien;
    DoRien();
    return;
  }
  const RaceWorld& world = *r.GetWorld();
  const Runner* leader = world.Manager().GetLeader();
  const float leaderSpeed = leader != nullptr ? leader->effectiveSpeed : 0.0f;
  const float leaderAcceleration = leader != nullptr ? std::max(0.0f, leader->acceleration) : 0.0f;
  // With a gap of 14.2 against 7.1, c = 2, capped to 1.15; a leader at 16 gives e = 18.4, then d =
  // max(pace, 18.4).
  float c = targetGap != 0.0f ? gapToLeader / targetGap : 1.0f;
  if (gapToLeader == targetGap) c += 1.0f;
  c = std::min(c, 1.15f);
  const float e = c * leaderSpeed;
  const float d = std::max(world.GetPace(), std::min(60.0f, e));
  ClearTargets();
  // If holding d needs less than lowerPower, the affordable power is used instead of the target
  // speed.
  if (r.TotalPower(d, leaderAcceleration) < lowerPower)
    r.SetEffortForPower(affordablePower);
  else
    r.stats.targetSpeed = d;
  const float L = world.GetRunnerLength();
  // Unlike the sprint, this whip ignores the whip interval and needs 2L + 4 of room ahead.
  if (2.0f * L + 4.0f <= gapAhead && r.stats.paceBreakTendency < kTendencyCare && r.stats.pendingStrokes == 0) r.Whip();
}

void JockeyAI::DoRabattre() {
  Runner& r = *runner;
  // Already at the rail or without room toward it, the jockey follows the pace.
  if (railDistance <= kRailNear || railClearance <= 0.01f) {
    r.lateralIntention = 0;
    action = JA_Rien;
    DoRien();
    return;
  }
  // DoRien only sets speed or effort here; the move toward the rail is still requested below.
  if (r.stats.drive > upperPower && gapToLeader < targetGap) DoRien();
  r.lateralIntention = 1;
}

void JockeyAI::DoRien() {
  Runner& r = *runner;
  ClearTargets();
  const RaceWorld& world = *r.GetWorld();
  const Runner* leader = world.Manager().GetLeader();
  // The leader itself, or a runner in a race without a leader, uses its affordable power; the
  // others follow the faster of the pace and the leader.
  if (leader == &r || leader == nullptr)
    r.SetEffortForPower(affordablePower);
  else
    r.stats.targetSpeed = std::max(world.GetPace(), leader->effectiveSpeed);
}

void JockeyAI::ChangeLane(float dt) {
  Runner& r = *runner;
  laneTimer += dt;
  // These three actions check lanes at most once a second and may skip the check on a draw;
  // Sprinte and Rabattre check every step.
  if (action == JA_VaTrain || action == JA_Recolle || action == JA_Rien) {
    if (laneTimer < 1.0f) return;
    laneTimer = 0.0f;
    const float skip = action == JA_Recolle ? 0.7f : 0.5f;
    if (Draw() * 3.05185e-5f < skip) return;
  }
  if (neighbourAhead != nullptr) {
    // Seconds until the runner ahead is caught (none when not closing in).
    const float closing = r.effectiveSpeed - neighbourAhead->effectiveSpeed;
    // Running 2 faster with a gap of 4 gives 2 s, under 3, so the runner moves out (-1) and adds
    // 20% of its effort.
    const float t = closing != 0.0f ? gapAhead / closing : 0.0f;
    if (t > 0.0f && t < 3.0f) {
      r.lateralIntention = -1;
      r.stats.AddEffort(r.stats.effort * 0.2f);
    }
  } else if (r.lateralIntention == -1) {
    r.lateralIntention = 0;
  } else if (neighbourInside != nullptr && gapInside <= r.GetWorld()->GetRunnerLength() &&
             0.9f * r.effectiveSpeed > neighbourInside->effectiveSpeed) {
    r.lateralIntention = 0;
  }
}

void JockeyAI::SetWeights() {
  HorseStats& s = runner->stats;
  s.gaitWeight = 0.0f;
  s.shelterWeight = 0.0f;
  s.recoveryWeight = 0.0f;
  // Exactly one weight is 1, with gait first, then shelter, then recovery.
  if (s.paceBreakTendency >= kTendencyCare || runner->lateralIntention != 0)
    s.gaitWeight = 1.0f;
  else if (runner->GetWindExposure() >= 0.8f)
    s.shelterWeight = 1.0f;
  else
    s.recoveryWeight = 1.0f;
}

void JockeyAI::EaseOff() {
  HorseStats& s = runner->stats;
  // From 0.5 on, effort falls by 20% each step, compounding: 0.5, 0.4, 0.32.
  if (s.paceBreakTendency < kTendencyEaseOff) return;
  ClearTargets();
  s.AddEffort(-0.2f * s.effort);
}
