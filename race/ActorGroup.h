#pragma once
// The actors of one actor sector of the race scene.
#include <cstdint>

class Actor;
class MemoryBlock;

class ActorGroup {
public:
  explicit ActorGroup(MemoryBlock* block) : block_(block) {}
  // Deletes its actors.
  ~ActorGroup();
  ActorGroup(const ActorGroup&) = delete;
  ActorGroup& operator=(const ActorGroup&) = delete;

  // n empty places (once; n >= 0).
  void Reserve(int32_t n);
  // For 0 <= i < count and a non-null actor; the group owns it.
  void SetActor(int32_t i, Actor* actor);
  Actor* GetActor(int32_t i) const { return i >= 0 && i < count_ ? actors_[i] : nullptr; }
  int32_t Count() const { return count_; }

private:
  int32_t count_ = 0;
  Actor** actors_ = nullptr;
  MemoryBlock* block_;
};
