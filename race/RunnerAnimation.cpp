// The animations of a runner's 3D horse: three channels (body, rider,
// sulky) playing in step, their choice by the runner's phase and speed, and
// the jump animation of display runners before a hurdle.
#include <algorithm>
#include <cmath>

#include "platform/CrtRandom.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"

namespace {

// Animation choices are visual only: they draw from the visual generator so
// that showing a race never changes its result.
float Unit() { return static_cast<float>(platform::VisualRandom().Next()) / 32767.0f; }
int Draw() { return platform::VisualRandom().Next(); }

// A display runner starts its jump this far before the hurdle.
constexpr float kJumpLead = 2.0f;
// Racing animations play as if the runner went at least this fast.
constexpr float kMinAnimationSpeed = 4.0f;

}  // namespace

void Runner::StartAnimation(int32_t channel, GaitEntry* table, int32_t animationIndex) {
  if (channel < 0 || channel >= kHorsePartCount) return;
  RunnerAnimationChannel& c = channels[channel];
  c.current = animationIndex;
  c.pending = animationIndex;
  c.meshAnimation = table != nullptr && animationIndex >= 0 && animationIndex < kGaitCount
                        ? table[animationIndex].animation
                        : 0;
  c.time = 0.0f;
  c.frame = 0;
}

void Runner::PickAnimation(int32_t channel, GaitEntry* table) {
  if (channel < 0 || channel >= kHorsePartCount) return;
  // The end of a jump animation ends the jump.
  const int32_t rider = channels[kHorsePartRider].current;
  if (rider == kGaitJump || rider == kGaitHalfFall) phase = kPhaseRacing;

  int32_t chosen = kGaitSlow;
  switch (phase) {
    case kPhaseStart:
      if (!world->IsTrot()) {
        if (channel == kHorsePartRider) {
          chosen = channels[kHorsePartHorse].current;
        } else {
          const float r = Unit();
          if (r < 0.15f) {
            chosen = kGaitWaitingA;
          } else if (r < 0.3f) {
            chosen = kGaitWaitingB;
          } else {
            chosen = kGaitWaitingPose;
            // The waiting pose plays at a rate of its own for every horse.
            if (gaitTables != nullptr) {
              const float rate = static_cast<float>(Draw()) * 1.22074e-5f + 0.8f;
              gaitTables[kHorsePartHorse][kGaitWaitingPose].framesPerSecond = rate;
              gaitTables[kHorsePartRider][kGaitWaitingPose].framesPerSecond = rate;
            }
          }
        }
      }
      break;
    case kPhaseRacing:
    case kPhaseFinished:
    case kPhaseWinner: {
      if (channel == kHorsePartRider && stats.strokesShown < stats.strokesGiven) {
        ++stats.strokesShown;
        chosen = kGaitWhip;
        break;
      }
      if (channel == kHorsePartRider && phase == kPhaseWinner && Unit() < 0.4f) {
        chosen = kGaitVictoryA + Draw() % 2;
        break;
      }
      chosen = kGaitFast;
      if (gaitTables != nullptr) {
        for (int32_t g = kGaitSlow; g <= kGaitFast; ++g) {
          if (gaitTables[kHorsePartHorse][g].referenceSpeed >= speed) {
            chosen = g;
            break;
          }
        }
      }
      break;
    }
    case kPhaseJumping:
      chosen = controller != 0 || Unit() < 0.8f ? kGaitJump : kGaitHalfFall;
      break;
    default:
      chosen = kGaitSlow;
      break;
  }
  StartAnimation(channel, table, chosen);
}

void Runner::Animate(float dt) {
  if (gaitTables == nullptr) return;
  float advance = dt;
  if (phase == kPhaseRacing || phase == kPhaseFinished || phase == kPhaseWinner) {
    const int32_t body = channels[kHorsePartHorse].current;
    const float base = body >= 0 && body < kGaitCount ? gaitTables[kHorsePartHorse][body].referenceSpeed : 0.0f;
    // An entry without a base speed plays at its own rate (the formula
    // divides by it).
    if (base > 0.0f) advance = dt / base * std::max(std::fabs(speed), kMinAnimationSpeed);
  }
  for (int32_t part = 0; part < kHorsePartCount; ++part) {
    RunnerAnimationChannel& c = channels[part];
    GaitEntry* table = gaitTables[part];
    c.time += advance;
    // A new animation may come with each wrap; a few wraps a frame at most
    // are real, the bound only stops an entry without frames from looping.
    for (int32_t guard = 0; guard < 64; ++guard) {
      if (c.current < 0 || c.current >= kGaitCount) break;
      const GaitEntry& e = table[c.current];
      if (e.frameCount <= 0 || !(e.framesPerSecond > 0.0f)) {
        c.frame = 0;
        c.fraction = 0.0f;
        break;
      }
      const float f = c.time * e.framesPerSecond;
      c.frame = static_cast<int32_t>(f);
      c.fraction = f - static_cast<float>(c.frame);
      if (c.frame < e.frameCount) break;
      c.time -= static_cast<float>(e.frameCount) / e.framesPerSecond;
      c.frame -= e.frameCount;
      PickAnimation(part, table);
      // The next animation starts from its first frame.
      c.fraction = 0.0f;
      break;
    }
  }
}

void Runner::SetPhase(int32_t newPhase) {
  if (phase == kPhaseJumping || newPhase == kPhaseJumping) return;
  phase = newPhase;
  if (newPhase != kPhaseRacing || gaitTables == nullptr) return;
  for (int32_t part = 0; part < kHorsePartCount; ++part) PickAnimation(part, gaitTables[part]);
}

void Runner::CheckJump() {
  if (phase == kPhaseJumping) return;
  const TrackSpline& track = world->Track();
  if (nextObstacle >= track.GetObstacleCount()) return;
  if (!(track.GetObstacleDistance(nextObstacle) - kJumpLead < distance)) return;
  ++nextObstacle;
  phase = kPhaseJumping;
  if (gaitTables == nullptr) return;
  PickAnimation(kHorsePartHorse, gaitTables[kHorsePartHorse]);
  PickAnimation(kHorsePartRider, gaitTables[kHorsePartRider]);
}
