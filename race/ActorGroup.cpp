/*
 * Owns a fixed array of actor pointers, sized once by Reserve from the block or the heap. SetActor
 * deletes the actor a slot held before storing the new one.
 */
#include "race/ActorGroup.h"

#include "core/MemoryBlock.h"
#include "race/Actor.h"

ActorGroup::~ActorGroup() {
  for (int32_t i = 0; i < count_; ++i) delete actors_[i];
  if (actors_) MemDelete(actors_);
}

void ActorGroup::Reserve(int32_t n) {
  if (actors_ || n <= 0) return;
  void* p = block_ ? block_->Alloc(sizeof(Actor*) * static_cast<size_t>(n)) : nullptr;
  if (!p) p = MemNew(sizeof(Actor*) * static_cast<size_t>(n));
  if (!p) return;
  actors_ = static_cast<Actor**>(p);
  for (int32_t i = 0; i < n; ++i) actors_[i] = nullptr;
  count_ = n;
}

void ActorGroup::SetActor(int32_t i, Actor* actor) {
  if (i < 0 || i >= count_ || !actor) return;
  delete actors_[i];
  actors_[i] = actor;
}
