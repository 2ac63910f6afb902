/*
 * Actors are allocated from a memory block, with the general heap as fallback, and each actor
 * destroys the animation controller it holds. SetPosition also moves the actor's emitter. The
 * animated kind copies the actor's position into its controller's world matrix before advancing
 * the animation each frame.
 */
#include "race/Actor.h"

#include <new>

#include "core/MemoryBlock.h"
#include "scene/AnimationController.h"
#include "sound/WorldSoundEmitter.h"

void* Actor::operator new(size_t size, MemoryBlock* block) {
  void* p = block ? block->Alloc(size) : nullptr;
  // If the block is null or full, the actor comes from MemNew instead.
  return p ? p : MemNew(size);
}

void Actor::operator delete(void* p) { MemDelete(p); }

void Actor::operator delete(void* p, MemoryBlock*) { MemDelete(p); }

Actor::~Actor() {
  if (animation_) {
    // The controller was placement-constructed in raw memory, so its destructor is run explicitly
    // before the memory is released.
    animation_->~AnimationController();
    MemDelete(animation_);
    animation_ = nullptr;
  }
}

void Actor::Update(float, int32_t) {}

void Actor::SetEmitter(WorldSoundEmitter* emitter) {
  if (emitter) emitter_ = emitter;
}

void Actor::SetAnimation(AnimationController* controller) {
  if (!controller) return;
  animation_ = controller;
  animation_->SetAnimation(0, 0.0f);
}

void Actor::SetPosition(const Vector3& p) {
  position_ = p;
  if (emitter_) {
    const float v[3] = {p.x, p.y, p.z};
    emitter_->SetPosition(v);
  }
}

void AnimatedActor::Update(float dt, int32_t steps) {
  if (animation_) {
    animation_->worldMatrix.m[3][0] = position_.x;
    animation_->worldMatrix.m[3][1] = position_.y;
    animation_->worldMatrix.m[3][2] = position_.z;
    // The animation advances by dt times steps; for example, dt 0.02 with 2 steps advances it by
    // 0.04.
    animation_->Advance(0, dt * static_cast<float>(steps));
  }
  if (emitter_) emitter_->Update(dt, steps);
}
