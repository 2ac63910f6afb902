#pragma once
// A live object of the race scene made from an actor placement: a position,
// an optional sound emitter (owned by the sound world) and an optional
// animation controller (owned by the actor). The base kind and the static
// kind do nothing per frame; the animated kind plays its animation.
//
// Actors are made in the actor world's memory block and deleted through
// their virtual destructor.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

class AnimationController;
class MemoryBlock;
class WorldSoundEmitter;

class Actor {
public:
  static void* operator new(size_t size, MemoryBlock* block);
  static void operator delete(void* p);
  static void operator delete(void* p, MemoryBlock* block);

  explicit Actor(MemoryBlock* block) : block_(block) {}
  // Destroys the animation controller; the emitter stays with the sound world.
  virtual ~Actor();
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  virtual void Update(float dt, int32_t steps);

  // Null is ignored.
  void SetEmitter(WorldSoundEmitter* emitter);
  // Takes the controller (null ignored) and starts animation 0 at time 0.
  void SetAnimation(AnimationController* controller);
  // Also places the emitter when there is one.
  void SetPosition(const Vector3& p);
  const Vector3& GetPosition() const { return position_; }
  WorldSoundEmitter* Emitter() const { return emitter_; }
  AnimationController* Animation() const { return animation_; }
  MemoryBlock* Block() const { return block_; }

protected:
  MemoryBlock* block_;
  WorldSoundEmitter* emitter_ = nullptr;
  AnimationController* animation_ = nullptr;
  Vector3 position_;
};

class StaticActor : public Actor {
public:
  using Actor::Actor;
};

// Plays animation 0 again and again at the actor's position, then updates
// its emitter (which the sound world updates as well).
class AnimatedActor : public Actor {
public:
  using Actor::Actor;
  void Update(float dt, int32_t steps) override;
};
