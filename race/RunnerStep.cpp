// One simulation step of a runner: the start phase, and the full step with
// the jockey's decisions, the whip, the pace break, the energy and drive,
// the lateral moves, the motion along the course and the hurdles.
#include <algorithm>
#include <cmath>

#include "race/JockeyAI.h"
#include "race/RaceManager.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

namespace {

// A jump lasts this long.
constexpr float kJumpTime = 1.0f;
// The first stretch of the race during which a computer runner may fall
// below the field's pace.
constexpr float kFreeStretch = 100.0f;
// A player's runner out of energy keeps this share of its drive.
constexpr float kResidualDrive = 0.025f;
// Lateral accelerations: moving on purpose, and braking a drift.
constexpr float kLateralPush = 2.0f;
constexpr float kLateralBrake = 3.0f;
constexpr float kLateralStop = 0.1f;
constexpr float kLateralLimit = 1.5f;
constexpr float kLateralLimitDisqualified = 2.5f;
// The speed the whip lifts a runner towards.
constexpr float kWhipSpeedTrot = 15.0f;
constexpr float kWhipSpeedGallop = 20.0f;

}  // namespace

void Runner::Step(float dt) {
  switch (world->GetRaceState()) {
    case kStateStart: StepStart(dt); break;
    case kStateRunning:
    case kStateFinished: StepFull(dt); break;
    default: break;
  }
}

void Runner::StepStart(float dt) {
  phase = kPhaseStart;
  speed = forwardSpeed;
  distance += dt * forwardSpeed;
}

void Runner::StepFull(float dt) {
  const TrackSpline& track = world->Track();
  const int32_t type = world->GetRaceType();
  const bool trot = world->IsTrot();

  // 1. The end of a jump: the order's strength is what the horse keeps of
  // its speed (nothing without an order).
  if (phase == kPhaseJumping) {
    jumpTime += dt;
    if (jumpTime > kJumpTime) {
      speed *= jumpStrength;
      jumpStrength = 0.0f;
      phase = kPhaseRacing;
    }
  } else {
    phase = kPhaseRacing;
  }

  // 2. The rider's decisions.
  jockey->Update(dt);

  if (finished) {
    // 3. A finished runner runs on at its own speed.
    phase = place == 1 ? kPhaseWinner : kPhaseFinished;
    lateralSpeed = 0.0f;
  } else {
    // 4.
    stats.effortTime += dt;
    heading = track.Heading(distance);

    // 5. The whip reserve comes back with the distance covered.
    stats.whipRecoveryFactor = stats.recoveryWeight * 0.25f + 0.5f;
    const float length = track.GetRaceLength();
    stats.whipRecovery =
        length > 0.0f ? (stepDistance / length) * stats.whipRecoveryFactor * stats.whipReserveMax : 0.0f;
    if (stats.whipReserve < stats.whipReserveMax)
      stats.whipReserve = std::min(stats.whipReserve + stats.whipRecovery, stats.whipReserveMax);

    // 6.
    CheckPaceBreak();

    // 7.
    if (started && !held) {
      // 8. The rider's target speed asks for the power that reaches it.
      float t = stats.speedAdjustment + stats.targetSpeed;
      const float top =
          (trot ? (controller != 0 ? 16.1f : 16.6f) : (controller != 0 ? 19.0f : 19.5f)) * topSpeedFactor;
      if (std::min(top, t) >= 0.0f) t = std::min(t, top);
      if (t != 0.0f && world->GetRaceState() == kStateRunning && world->GetStateTime() > 1.0f) {
        float d = t - speed;
        if (d > 0.03f) d += 0.5f;
        SetEffortForPower(TotalPower(2.0f * d + t, 0.0f));
      }

      // 9.
      stats.drive = DriveAt(speed);

      // 10. A computer runner keeps up with the field after the first
      // stretch, even with an empty reserve.
      const float pace = world->GetPace();
      const Runner* leader = world->Manager().GetLeader();
      const float leaderAcceleration = leader != nullptr ? std::max(0.0f, leader->acceleration) : 0.0f;
      if ((stats.energy <= 0.0f || GetRemainingDistance() <= length - kFreeStretch) && !finished &&
          controller == 0 && effectiveSpeed < pace) {
        stats.speedAdjustment = 0.0f;
        stats.targetSpeed = 0.0f;
        SetEffortForPower(TotalPower(pace, leaderAcceleration));
        stats.drive = DriveAt(pace);
      }

      // 11. A disqualified runner drifts out of the way at the pace.
      if (stats.disqualified) {
        lateralIntention =
            GetDistanceToRail() < track.GetTrackWidth() - 3.0f * world->GetHalfWidth() ? -1 : 0;
        stats.targetSpeed = 0.0f;
        stats.speedAdjustment = 0.0f;
        SetEffortForPower(TotalPower(pace, 0.0f));
        stats.drive = DriveAt(pace);
      }

      // 12. The energy pays for the drive.
      float cost = 0.0f;
      if (stats.energy > 0.0f) {
        cost = stats.drive * speed * dt / GetFatigueFactor();
        switch (type) {
          case kRaceTrotHarness: cost *= 1.1f; break;
          case kRaceTrotRidden: cost *= 1.25f; break;
          case kRaceHurdles: cost *= 1.27f; break;
          default: break;
        }
        cost = std::min(cost, stats.energy);
      } else if (controller != 0 && !finished) {
        stats.drive = MaxPower() * kResidualDrive / std::max(0.05f, speed);
      }
      stats.energy -= cost;
      if (finished) stats.drive = 0.0f;

      // 13.
      float f = stats.drive - AirDragPower(speed) - WindPower(speed) - BaseDragPower(speed);
      if (f < 0.0f) f -= 3.0f * stats.mass;
      acceleration = f / stats.mass;

      // 14.
      StepWhip(dt);

      // 15.
      speed = std::max(0.0f, speed + dt * acceleration);
      effectiveSpeed = (1.0f + boost) * speed;

      // 16.
      StepLateral(dt);
    }
  }

  // 18.
  Move(dt);

  // 19. Hurdles: a jump begins past each one.
  if (phase != kPhaseJumping && nextObstacle < track.GetObstacleCount() &&
      distance > track.GetObstacleDistance(nextObstacle)) {
    phase = kPhaseJumping;
    jumpTime = 0.0f;
    ++nextObstacle;
  }

  // 20. A player's lateral input acts for one step, whoever rides: the
  // intention of a runner its player rides is halved, and so is a player's
  // input to one his jockey rides (the jockey's own moves hold until his
  // next decision).
  if (controller != 0 || lateralFromPlayer) {
    lateralIntention /= 2;
    lateralFromPlayer = lateralIntention != 0;
  }
}

void Runner::StepWhip(float dt) {
  HorseStats& w = stats;
  boost = 0.0f;
  if (w.pendingStrokes <= 0) return;
  if (w.strokeTime > w.strokeDuration) {
    if (w.pendingStrokes > 1) {
      // The next stroke takes 30 % of what is left.
      w.whipBoost = w.whipReserve * 0.3f;
      w.whipReserve -= w.whipBoost;
      w.strokeTime = 0.0f;
      --w.pendingStrokes;
    } else if (w.strokeTime > w.strokeTimeout) {
      w.strokeTime = 0.0f;
      w.pendingStrokes = 0;
    }
  }
  if (w.pendingStrokes <= 0) return;
  const float v = world->IsTrot() ? kWhipSpeedTrot : kWhipSpeedGallop;
  const float k = std::max(0.0f, v - forwardSpeed);
  const float b = 0.05f / v * k + w.whipBoost * 0.002f;
  boost = w.strokeTime < 1.0f ? b * w.strokeTime : b * (1.0f - (w.strokeTime - 1.0f) / (w.strokeTimeout - 1.0f));
  w.strokeTime += dt;
}

void Runner::StepLateral(float dt) {
  const TrackSpline& track = world->Track();
  const int32_t direction = track.GetDirection();
  if (lateralIntention != 0) {
    lateralAcceleration = kLateralPush * static_cast<float>(direction * lateralIntention);
  } else if (lateralSpeed == 0.0f) {
    lateralAcceleration = 0.0f;
  } else {
    lateralAcceleration = lateralSpeed > 0.0f ? -kLateralBrake : kLateralBrake;
  }
  lateralSpeed += dt * lateralAcceleration;
  if (lateralIntention == 0 && std::fabs(lateralSpeed) < kLateralStop) lateralSpeed = 0.0f;
  const float limit = stats.disqualified ? kLateralLimitDisqualified : kLateralLimit;
  lateralSpeed = std::clamp(lateralSpeed, -limit, limit);
  lateralSpeed = std::max(-effectiveSpeed, std::min(lateralSpeed, effectiveSpeed));

  const float gait = world->IsTrot() ? 1.0f : 1.0f - stats.gaitWeight;
  forwardSpeed = effectiveSpeed - std::fabs(lateralSpeed * 0.5f) * gait;

  // Out of the reference curve's line a runner covers more or less of the
  // course on a bend.
  const float c = track.Curvature(distance);
  const float r = c != 0.0f ? 1.0f / c : 0.0f;
  if (std::fabs(r) > track.GetTrackWidth() + 5.0f) forwardSpeed = r * forwardSpeed / (r + lateral);
}

void Runner::Move(float dt) {
  const TrackSpline& track = world->Track();
  previousDistance = distance;
  stepDistance = dt * forwardSpeed;
  distance += stepDistance;
  const float length = track.GetCurveLength();
  if (length > 0.0f && distance >= length) {
    distance -= length;
    previousDistance -= length;
  }
  lateral += dt * lateralSpeed;
  const float hw = world->GetHalfWidth();
  lateral = std::max(hw - track.GetTrackWidth(), std::min(lateral, -hw));
}
