/*
 * Plays one scene object's animations: it keeps the current animation and time and wraps the time
 * at each duration. It picks a level of detail from the projected size of the finest level's
 * sphere and links that level's tail after its own two-record chain. The callback has a level to
 * play only once SelectLevel has succeeded, and Render calls SelectLevel first.
 */
#include "scene/AnimationController.h"

#include <cmath>

#include "core/Log.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/Projection.h"
#include "scene/SceneObject.h"

namespace {

// Beyond this many subtractions the remainder is taken at once: a time far
// past the duration would otherwise take as long, or never end when d is
// below the time's float resolution.
constexpr int kMaxWrapSteps = 4096;

}  // namespace

AnimationController::AnimationController(SceneObject* object) : object_(object) {
  // The load record leads to the callback record, after which SelectLevel links the chosen level.
  chain_[0] = GraphicCommand{GC_LoadWorldMatrix, &worldMatrix, &chain_[1]};
  chain_[1] = GraphicCommand{GC_Callback, static_cast<GraphicCallback*>(this), nullptr};
}

float AnimationController::DurationOf(int32_t index) const {
  AnimationInstance* animation = object_ ? object_->Animation(index) : nullptr;
  return animation ? animation->Duration() : 0.0f;
}

float AnimationController::Wrap(float t, float d) {
  // Infinite and NaN times are returned unchanged instead of being run through the subtraction
  // loop.
  if (!std::isfinite(t)) return t;
  for (int step = 0; t >= d; ++step) {
    if (step == kMaxWrapSteps) return std::fmod(t, d);
    t -= d;
  }
  return t;
}

void AnimationController::SetAnimation(int32_t index, float time) {
  if (!object_ || !object_->Animation(index)) {
    Log("AnimationController : no animation %d\n", index);
    current_ = -1;
    return;
  }
  current_ = index;
  const float d = DurationOf(index);
  time_ = d > 0.0f ? Wrap(time, d) : time;
}

void AnimationController::Advance(int32_t next, float dt) {
  float t = time_ + dt;
  const float d = DurationOf(current_);
  // Inside the current animation, or when it has no positive duration, the time just adds up: 1.5
  // + 0.2 with a duration of 2 gives 1.7, and the animation stays the same.
  if (d <= 0.0f || t < d) {
    time_ = t;
    return;
  }
  t = Wrap(t, d);
  if (object_ && object_->Animation(next)) {
    current_ = next;
  } else {
    Log("AnimationController : no animation %d\n", next);
    current_ = -1;
  }
  const float nextDuration = DurationOf(current_);
  // The time wraps for the animation that ended and then for the next one: 2.3 in a 2-second
  // animation becomes 0.3, and becomes 0.1 if the next one lasts 0.2.
  if (nextDuration > 0.0f) t = Wrap(t, nextDuration);
  time_ = t;
}

int32_t AnimationController::ChooseLevel(float viewZ, float r, float cot, int32_t levelCount,
                                          int32_t bias) {
  if (levelCount <= 1) return 0;
  const float depth = std::fabs(viewZ);
  // Depths below 1 count as 1. For example, r = 2 at depth 10 with cot 1.5 gives a size of 0.3;
  // with 4 levels, steps is 3 / 4.8 = 0.625, which gives level 0 before the bias.
  const float size = (depth >= 1.0f ? r / depth : r) * cot;
  if (!(size > kCoarsestSize)) return levelCount - 1;
  const float steps = static_cast<float>(levelCount - 1) / (size * static_cast<float>(levelCount) * 4.0f);
  // The quotient is at most (L - 1) / (0.05 x 4 x L), well inside an int.
  int64_t level = static_cast<int64_t>(steps) + bias;
  if (level > levelCount - 1) level = levelCount - 1;
  if (level < 0) level = 0;
  return static_cast<int32_t>(level);
}

bool AnimationController::SelectLevel(const Projection& projection) {
  AnimationInstance* animation = object_ ? object_->Animation(current_) : nullptr;
  LodInstance* finest = animation ? animation->Level(0) : nullptr;
  if (!finest) return false;
  sphereCentre_ = worldMatrix.Row(3);
  sphereRadius_ = finest->radius;
  Vector3 v;
  if (!projection.TestSphere(sphereCentre_, sphereRadius_, &v)) return false;
  chosenLevel_ = ChooseLevel(v.z, sphereRadius_, projection.cot, animation->LevelCount(), levelBias);
  chosenLod_ = animation->Level(chosenLevel_);
  // Linking the chosen level's tail after the callback makes the next Execute draw that level.
  chain_[1].next = chosenLod_->GetTailCommand();
  return true;
}

void AnimationController::Render(MultiApiGraphic* renderer, const Projection& projection) {
  if (!renderer || !SelectLevel(projection)) return;
  renderer->Execute(chain_);
}

void AnimationController::Callback() {
  if (chosenLod_) chosenLod_->PlayFrames(time_);
}
