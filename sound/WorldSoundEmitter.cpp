/*
 * Plays a sound group's categories from one point in space through the back end's command queue.
 * After SetGroup, PrepareCategories sizes one timer and one started flag per category; once
 * Activate is called, each Update picks a sample per due category through the group and hands it
 * to Play. Play takes a back-end emitter slot at its first post, and every setter forwards its
 * value only while a slot is held. Stop and the destructor release the slot, and Stop also clears
 * the started flags.
 */
#include "sound/WorldSoundEmitter.h"

#include "core/BlockMemory.h"
#include "sound/SoundCategory.h"
#include "sound/SoundGroup.h"
#include "sound/SoundMultiAPI.h"
#include "sound/SoundPlayRequest.h"

// Falls back to MemNew when there is no block or the block cannot supply the bytes, so a full
// block never leaves the emitter unmade.
void* WorldSoundEmitter::operator new(size_t size, MemoryBlock* block) {
  void* p = block ? block->Alloc(size) : nullptr;
  return p ? p : MemNew(size);
}

void WorldSoundEmitter::operator delete(void* p) { MemDelete(p); }

// The language calls this matching placement form if the constructor throws inside a
// new-expression that used a block.
void WorldSoundEmitter::operator delete(void* p, MemoryBlock*) { MemDelete(p); }

WorldSoundEmitter::WorldSoundEmitter(SoundMultiAPI* api) : api_(api), block_(api ? api->Block() : nullptr) {
  // A negative handle means no back-end slot is held; the setters and Play all test it.
  params_.handle = -1;
  params_.sample = -1;
  params_.flag = 1;
  // value is the field SetMinDistance writes, so the minimum distance starts at 1 and the maximum
  // at 5.
  params_.value = 1.0f;
  params_.maxDistance = 5.0f;
  for (int i = 0; i < 3; ++i) params_.position[i] = params_.velocity[i] = 0.0f;
}

WorldSoundEmitter::~WorldSoundEmitter() {
  if (params_.handle >= 0 && api_) api_->PostCommand(SC_ReleaseEmitter, &params_);
  FreeCategories();
}

// Zeroing the count after freeing keeps Update, Stop, Timer and Started from touching the freed
// arrays.
void WorldSoundEmitter::FreeCategories() {
  FreeFrom(block_, timers_);
  FreeFrom(block_, started_);
  timers_ = nullptr;
  started_ = nullptr;
  categoryCount_ = 0;
}

void WorldSoundEmitter::PrepareCategories() {
  FreeCategories();
  int32_t n = group_ ? group_->CategoryCount() : 0;
  // A group with no categories leaves the count at 0, so Update plays nothing.
  if (n <= 0) return;
  timers_ = static_cast<float*>(AllocFrom(block_, sizeof(float) * static_cast<size_t>(n)));
  started_ = static_cast<int32_t*>(AllocFrom(block_, sizeof(int32_t) * static_cast<size_t>(n)));
  // The two arrays are kept only as a pair: if either allocation fails, both are dropped and the
  // count stays 0.
  if (!timers_ || !started_) {
    FreeCategories();
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    timers_[i] = 0.0f;
    started_[i] = 0;
  }
  categoryCount_ = n;
}

void WorldSoundEmitter::SetPosition(const float p[3]) {
  for (int i = 0; i < 3; ++i) params_.position[i] = p[i];
  if (params_.handle >= 0) api_->PostCommand(SC_SetEmitterPosition, &params_);
}

void WorldSoundEmitter::SetVelocity(const float v[3]) {
  for (int i = 0; i < 3; ++i) params_.velocity[i] = v[i];
  if (params_.handle >= 0) api_->PostCommand(SC_SetEmitterVelocity, &params_);
}

void WorldSoundEmitter::SetMinDistance(float d) {
  params_.value = d;
  if (params_.handle >= 0) api_->PostCommand(SC_SetEmitterMinDistance, &params_);
}

void WorldSoundEmitter::SetMaxDistance(float d) {
  params_.maxDistance = d;
  if (params_.handle >= 0) api_->PostCommand(SC_SetEmitterMaxDistance, &params_);
}

void WorldSoundEmitter::Stop() {
  if (!active_) return;
  if (params_.handle >= 0) api_->PostCommand(SC_ReleaseEmitter, &params_);
  // An emitter that never got a slot stops too: left active out of range,
  // it would take a slot as soon as one came free.
  active_ = 0;
  // Clearing the flags lets looping categories start again after the next Activate.
  for (int32_t i = 0; i < categoryCount_; ++i) started_[i] = 0;
}

int32_t WorldSoundEmitter::Play(const SoundPlayRequest& request) {
  if (!group_ || !active_ || !api_) return 0;
  if (params_.handle < 0) {
    // The command fills params_.handle through the pointer; a handle still negative afterwards,
    // such as when no slot is free, means nothing is played.
    api_->PostCommand(SC_CreateEmitter, &params_);
    if (params_.handle < 0) return 0;
  }
  // The setters post nothing while no slot is held, so position and velocity are sent again before
  // each play.
  api_->PostCommand(SC_SetEmitterPosition, &params_);
  api_->PostCommand(SC_SetEmitterVelocity, &params_);
  params_.sample = request.sample;
  params_.flag = 0;
  api_->PostCommand(request.loop ? SC_Play3DSoundLoop : SC_Play3DSound, &params_);
  return 1;
}

void WorldSoundEmitter::Update(float dt, int32_t) {
  if (!active_ || !group_) return;
  SoundPlayRequest request;
  // Uses the smaller of the prepared count and the group's current count, so a group that gained
  // categories after PrepareCategories never indexes past the arrays.
  int32_t n = categoryCount_ < group_->CategoryCount() ? categoryCount_ : group_->CategoryCount();
  for (int32_t i = 0; i < n; ++i) {
    SoundCategory* category = group_->GetCategory(i);
    if (!category) continue;
    request.category = i;
    if (category->Loop()) {
      // A loop is started once and then marked; a failed pick or play leaves the flag clear, so it
      // is tried again next frame.
      if (!started_[i] && group_->PickSound(&request) && Play(request)) started_[i] = 1;
    } else if (timers_[i] <= 0.0f) {
      // When the pick or play fails, the timer stays at or below 0 and the category is retried
      // next frame.
      if (group_->PickSound(&request) && Play(request)) timers_[i] = request.delay;
    }
  }
  // Runs after playing, so a delay of 2.5 with dt 0.5 becomes 2.0 in the same frame, reaches 0
  // five updates later and plays on the sixth, every 2.5 seconds.
  for (int32_t i = 0; i < categoryCount_; ++i) timers_[i] -= dt;
}
