/*
 * Race scenery that turns to face the race view's wind and plays its animation faster in stronger
 * wind, with a small random jitter. RaceActorWorld builds one for behaviour 2 and hands it the
 * view it reads the wind from.
 */
#include "race/RaceActor.h"

#include <cmath>
#include <numbers>

#include "platform/CrtRandom.h"
#include "race/RaceViewState.h"
#include "scene/AnimationController.h"
#include "sound/WorldSoundEmitter.h"

float RaceActor::WindSpeed(float strength) {
  float s = strength * 0.5f;
  // Halves the strength and clamps it into 1 to 2: strength 3 gives 1.5, 6 or more gives 2, 1
  // gives 1.
  return s < 1.0f ? 1.0f : (s > 2.0f ? 2.0f : s);
}

float RaceActor::WindAngle(const Vector3& wind) {
  Vector3 w;
  w.Normalize(wind);
  // Rounding in Normalize can leave x just past ±1, where acos returns NaN.
  float a = std::acos(w.x < -1.0f ? -1.0f : (w.x > 1.0f ? 1.0f : w.x));
  // acos covers only 0 to pi, so a negative z mirrors the angle: wind (0, 0, -1) gives 3pi/2.
  return w.z < 0.0f ? 2.0f * std::numbers::pi_v<float> - a : a;
}

void RaceActor::Update(float dt, int32_t steps) {
  Vector3 wind = view_ ? view_->Wind() : Vector3();
  // Visual only: the jitter draws from the visual generator.
  float r = static_cast<float>(platform::VisualRandom().Next());
  float speed = WindSpeed(wind.Length()) + (r / 32767.0f - 0.5f) * 0.25f;
  orientation_.SetRotation(1, WindAngle(wind));
  if (animation_) {
    // Only the first update advances the animation by a random start time.
    if (firstUpdate_) {
      float start = static_cast<float>(platform::VisualRandom().Next()) * 0.00076296274f;
      animation_->Advance(0, start);
      firstUpdate_ = 0;
    }
    animation_->worldMatrix = orientation_;
    // Translation goes into row 3 after the orientation copy, which would otherwise overwrite it.
    animation_->worldMatrix.m[3][0] = position_.x;
    animation_->worldMatrix.m[3][1] = position_.y;
    animation_->worldMatrix.m[3][2] = position_.z;
    animation_->Advance(0, static_cast<float>(steps) * speed * dt);
  }
  if (emitter_) emitter_->Update(dt, steps);
}

Actor* RaceActorWorld::CreateActor(int32_t behaviour) {
  if (behaviour == 2) return new (Block()) RaceActor(Block(), view_);
  return ActorWorld::CreateActor(behaviour);
}
