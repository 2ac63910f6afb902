/*
 * Each emitter's Update reads the race view once per frame and places the emitter. Then, when it
 * is active and bound to a group, it asks the group for a sound of a category and plays it.
 * Category indices are looked up by name while still unset, and a name that is not found leaves
 * that category skipped. Looping categories start once and are marked in started_; one-shot gait
 * and walk sounds are spaced by per-category countdown timers.
 */
#include "race/HorseSoundEmitters.h"

#include "platform/CrtRandom.h"
#include "race/RaceViewState.h"
#include "sound/SoundCategory.h"
#include "sound/SoundGroup.h"
#include "sound/SoundPlayRequest.h"

namespace {

// Race types 3 and 4 count as trot and every other type as gallop; this picks both the category
// names and the delay factors.
bool IsTrot(int32_t raceType) { return raceType == 3 || raceType == 4; }

void ToFloats(const Vector3& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

}  // namespace

float GaitSoundEmitter::MinimumDelay(int32_t raceType) { return IsTrot(raceType) ? 1.0f : 0.46f; }

float GaitSoundEmitter::GaitDelay(int32_t raceType, float referenceSpeed, float speed) {
  // Example with reference speed 12: a gallop gives k = 0.05, so speed 10 gives 0.5 s and speed 12
  // gives 0.4, raised to 0.46. A trot gives k = 0.1, so speed 10 gives 1.0 and speed 12 gives 0.8,
  // raised to 1.0. At speed 20 or more the delay is zero or negative, so the minimum applies.
  float k = referenceSpeed * (1.0f / 12.0f) * (IsTrot(raceType) ? 0.1f : 0.05f);
  float delay = (20.0f - speed) * k;
  float minimum = MinimumDelay(raceType);
  return delay < minimum ? minimum : delay;
}

void GaitSoundEmitter::Update(float dt, int32_t) {
  if (!view_) return;
  int32_t raceType = view_->RaceType();
  // Lookup runs only while both indices are unset, so finding one category stops further lookups
  // even if the other was not found.
  if (gaitCategory_ < 0 && walkCategory_ < 0 && group_) {
    gaitCategory_ = group_->FindCategory(IsTrot(raceType) ? "cheval trot" : "cheval galop");
    walkCategory_ = group_->FindCategory("pas lent");
    minimumDelay_ = MinimumDelay(raceType);
  }
  FollowedHorse horse;
  if (!view_->GetFollowedHorse(&horse)) return;
  float p[3], v[3];
  ToFloats(horse.position, p);
  ToFloats(Vector3{horse.heading.x * horse.speed, horse.heading.y * horse.speed, horse.heading.z * horse.speed}, v);
  SetPosition(p);
  SetVelocity(v);
  if (!active_ || !group_) return;
  SoundPlayRequest request;
  if (horse.speed > 0.0f) {
    // Phase 2 suppresses hoof beats. The timer is rearmed only when a sound actually played, so a
    // failed pick or play retries on the next frame.
    if (horse.phase != 2 && gaitCategory_ >= 0 && gaitCategory_ < categoryCount_ && timers_[gaitCategory_] <= 0.0f) {
      request.category = gaitCategory_;
      if (group_->PickSound(&request) && Play(request)) {
        float delay = GaitDelay(raceType, horse.gaitReferenceSpeed, horse.speed);
        timers_[gaitCategory_] = delay < minimumDelay_ ? minimumDelay_ : delay;
      }
    }
  } else if (walkCategory_ >= 0 && walkCategory_ < categoryCount_) {
    request.category = walkCategory_;
    // A timer at exactly zero draws a silent random wait of Next() scaled by 15/32767 seconds.
    // Once that wait runs below zero, a walk sound plays and the timer takes the request's own
    // delay.
    if (timers_[walkCategory_] == 0.0f) {
      group_->PickSound(&request);  // drawn and discarded
      timers_[walkCategory_] = static_cast<float>(platform::VisualRandom().Next()) * (1.0f / 32767.0f) * 15.0f;
    } else if (timers_[walkCategory_] < 0.0f) {
      if (group_->PickSound(&request) && Play(request)) timers_[walkCategory_] = request.delay;
    }
  }
  // Every category's timer counts down each frame, including categories this emitter never plays.
  for (int32_t i = 0; i < categoryCount_; ++i) timers_[i] -= dt;
}

void AmbianceSoundEmitter::Update(float, int32_t) {
  if (!view_) return;
  if (fieldCategory_ < 0 && group_)
    fieldCategory_ = group_->FindCategory(IsTrot(view_->RaceType()) ? "cheval fond trot" : "cheval fond galop");
  float p[3], v[3];
  Vector3 velocity = view_->FieldVelocity();
  ToFloats(view_->FieldCentre(), p);
  ToFloats(velocity, v);
  SetPosition(p);
  SetVelocity(v);
  float s = view_->FieldSpread();
  // Example: a spread of 100 gives distances 15 and 501; a spread of 400 gives 0, which is raised
  // to 0.5.
  float minimum = 20.0f - 0.05f * s;
  SetMinDistance(minimum < 0.5f ? 0.5f : minimum);
  SetMaxDistance(500.0f + 0.01f * s);
  if (!active_ || !group_ || velocity.Length() <= 0.0f) return;
  if (fieldCategory_ < 0 || fieldCategory_ >= categoryCount_) return;
  SoundCategory* category = group_->GetCategory(fieldCategory_);
  if (!category || !category->Loop() || started_[fieldCategory_]) return;
  SoundPlayRequest request;
  request.category = fieldCategory_;
  if (group_->PickSound(&request) && Play(request)) started_[fieldCategory_] = 1;
}

void StartSoundEmitter::Update(float, int32_t) {
  if (!view_) return;
  previous_ = current_;
  // previous_ keeps last frame's value, so one-shot sounds fire only on the frame the race time
  // first reaches 10 s.
  current_ = view_->RaceTime() >= 10.0f ? 1 : 0;
  float p[3];
  ToFloats(view_->StartPoint(), p);
  SetPosition(p);
  if (!active_ || !group_) return;
  // Only categories present in both the emitter and the group are visited.
  int32_t n = categoryCount_ < group_->CategoryCount() ? categoryCount_ : group_->CategoryCount();
  for (int32_t i = 0; i < n; ++i) {
    SoundCategory* category = group_->GetCategory(i);
    if (!category) continue;
    SoundPlayRequest request;
    request.category = i;
    if (category->Loop()) {
      if (!started_[i] && group_->PickSound(&request) && Play(request)) started_[i] = 1;
    } else if (previous_ == 0 && current_ == 1) {
      if (group_->PickSound(&request)) Play(request);
    }
  }
}

void RainSoundEmitter::Update(float, int32_t) {
  if (!view_) return;
  Vector3 eye = view_->CameraEye();
  // The height is zeroed so the rain sits on the ground plane under the eye.
  const float p[3] = {eye.x, 0.0f, eye.z};
  SetPosition(p);
  if (!active_ || !group_) return;
  int32_t n = categoryCount_ < group_->CategoryCount() ? categoryCount_ : group_->CategoryCount();
  for (int32_t i = 0; i < n; ++i) {
    SoundCategory* category = group_->GetCategory(i);
    if (!category || !category->Loop() || started_[i]) continue;
    SoundPlayRequest request;
    request.category = i;
    if (group_->PickSound(&request) && Play(request)) started_[i] = 1;
  }
}
