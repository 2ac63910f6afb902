/*
 * Owns the race scene's sound objects in one managed memory block. Groups, sounds and categories
 * sit in arrays that are reserved once and filled by index, while emitters sit in an array that
 * can grow. ActivateEmitters enters existing emitters into a distance list. Update drives the
 * listed emitters and, from time to time, sorts them by distance to the listener, activating those
 * within reach and stopping the rest. The listener setters store into one record and post it whole
 * to the sound interface.
 */
#include "sound/SoundWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sound/SoundCategory.h"
#include "sound/SoundGroup.h"
#include "sound/SoundMultiAPI.h"
#include "sound/WorldSound.h"
#include "sound/WorldSoundEmitter.h"

namespace {

template <typename T>
T** NewPlaces(MemoryBlock* block, int32_t n) {
  // Every place starts null, which is how the Create functions tell an empty place from a taken
  // one; n <= 0 gives null, so the Reserve caller records a count of 0.
  if (n <= 0) return nullptr;
  T** p = static_cast<T**>(block->Alloc(sizeof(T*) * static_cast<size_t>(n)));
  if (p)
    for (int32_t i = 0; i < n; ++i) p[i] = nullptr;
  return p;
}

template <typename T>
void DeleteIn(MemoryBlock* block, T* object) {
  // The destructor runs by hand because the object was built with placement new in the block.
  if (!object) return;
  object->~T();
  block->Free(object);
}

}  // namespace

SoundWorld::SoundWorld(SoundMultiAPI* api) : block_(MEMBLOCK_MANAGED, kBlockSize, "Sound World Block"), api_(api) {
  // listener_ is zero-filled, so the default orientation is front (0,0,1), top (0,1,0).
  listener_.front[2] = 1.0f;
  listener_.top[1] = 1.0f;
}

SoundWorld::~SoundWorld() {
  for (int32_t i = 0; i < nodeCount_; ++i) block_.Free(nodes_[i]);
  block_.Free(nodes_);
  for (int32_t i = 0; i < emitterCount_; ++i) delete emitters_[i];
  block_.Free(emitters_);
  for (int32_t i = 0; i < categoryCount_; ++i) DeleteIn(&block_, categories_[i]);
  block_.Free(categories_);
  for (int32_t i = 0; i < groupCount_; ++i) DeleteIn(&block_, groups_[i]);
  block_.Free(groups_);
  // Each sound's sample is released through SC_DestroySound, with handle -1, before the sound
  // object goes; empty places are skipped.
  for (int32_t i = 0; i < soundCount_; ++i) {
    if (!sounds_[i]) continue;
    if (api_) {
      SoundParams p;
      p.handle = -1;
      p.sample = sounds_[i]->Sample();
      api_->PostCommand(SC_DestroySound, &p);
    }
    DeleteIn(&block_, sounds_[i]);
  }
  block_.Free(sounds_);
}

void SoundWorld::ReserveGroups(int32_t n) {
  // Reserving is one-shot: a second call, or a negative n, leaves the array as it is.
  if (groups_ || n < 0) return;
  groups_ = NewPlaces<SoundGroup>(&block_, n);
  groupCount_ = groups_ ? n : 0;
}

SoundGroup* SoundWorld::CreateGroup(int32_t i) {
  // Refuses before reserving, out of range or on a taken place, so one index never gets two
  // groups.
  if (!groups_ || i < 0 || i >= groupCount_ || groups_[i]) return nullptr;
  void* memory = block_.Alloc(sizeof(SoundGroup));
  if (!memory) return nullptr;
  groups_[i] = new (memory) SoundGroup(&block_);
  return groups_[i];
}

SoundGroup* SoundWorld::GetGroup(int32_t i) const {
  return groups_ && i >= 0 && i < groupCount_ ? groups_[i] : nullptr;
}

SoundGroup* SoundWorld::FindGroup(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < groupCount_; ++i)
    if (groups_[i] && std::strcmp(groups_[i]->Description(), name) == 0) return groups_[i];
  return nullptr;
}

void SoundWorld::ReserveSounds(int32_t n) {
  if (sounds_ || n < 0) return;
  sounds_ = NewPlaces<WorldSound>(&block_, n);
  soundCount_ = sounds_ ? n : 0;
}

WorldSound* SoundWorld::CreateSound(int32_t i) {
  if (!sounds_ || i < 0 || i >= soundCount_ || sounds_[i]) return nullptr;
  void* memory = block_.Alloc(sizeof(WorldSound));
  if (!memory) return nullptr;
  sounds_[i] = new (memory) WorldSound(&block_);
  return sounds_[i];
}

WorldSound* SoundWorld::GetSound(int32_t i) const {
  return sounds_ && i >= 0 && i < soundCount_ ? sounds_[i] : nullptr;
}

void SoundWorld::ReserveCategories(int32_t n) {
  if (categories_ || n < 0) return;
  categories_ = NewPlaces<SoundCategory>(&block_, n);
  categoryCount_ = categories_ ? n : 0;
}

SoundCategory* SoundWorld::CreateCategory(int32_t i) {
  if (!categories_ || i < 0 || i >= categoryCount_ || categories_[i]) return nullptr;
  void* memory = block_.Alloc(sizeof(SoundCategory));
  if (!memory) return nullptr;
  categories_[i] = new (memory) SoundCategory(&block_);
  return categories_[i];
}

SoundCategory* SoundWorld::GetCategory(int32_t i) const {
  return categories_ && i >= 0 && i < categoryCount_ ? categories_[i] : nullptr;
}

void SoundWorld::ReserveEmitters(int32_t n) {
  // Only grows: Realloc keeps the existing emitters, and the new places are nulled below.
  if (n <= emitterCount_) return;
  auto** grown = static_cast<WorldSoundEmitter**>(block_.Realloc(emitters_, sizeof(WorldSoundEmitter*) * n));
  if (!grown) return;
  for (int32_t i = emitterCount_; i < n; ++i) grown[i] = nullptr;
  emitters_ = grown;
  emitterCount_ = n;
}

WorldSoundEmitter* SoundWorld::CreateEmitter(int32_t i) {
  if (i < 0 || i >= emitterCount_ || emitters_[i]) return nullptr;
  emitters_[i] = new (&block_) WorldSoundEmitter(api_);
  return emitters_[i];
}

void SoundWorld::SetEmitter(int32_t i, WorldSoundEmitter* emitter) {
  if (!emitter || i < 0 || i >= emitterCount_ || emitters_[i]) return;
  emitters_[i] = emitter;
}

WorldSoundEmitter* SoundWorld::GetEmitter(int32_t i) const {
  return i >= 0 && i < emitterCount_ ? emitters_[i] : nullptr;
}

void SoundWorld::ActivateEmitters(int32_t n) {
  // nodeSlots_ counts the places earlier calls looked at, so each call scans only new places; an
  // emitter created in a place already looked at is not entered later, so emitters must exist
  // before their places are activated.
  if (n <= nodeSlots_) return;
  auto** grown = static_cast<DistanceNode**>(block_.Realloc(nodes_, sizeof(DistanceNode*) * n));
  if (!grown) return;
  nodes_ = grown;
  // The list holds the emitters that exist; an empty place gets no node.
  for (int32_t i = nodeSlots_; i < n; ++i) {
    WorldSoundEmitter* emitter = GetEmitter(i);
    if (!emitter) continue;
    void* memory = block_.Alloc(sizeof(DistanceNode));
    // When the allocation fails, the emitter is left out, yet its place still counts as looked at.
    if (!memory) continue;
    nodes_[nodeCount_++] = new (memory) DistanceNode{emitter, 0.0f};
    emitter->PrepareCategories();
  }
  nodeSlots_ = n;
}

void SoundWorld::SetListenerPosition(const float p[3]) {
  std::memcpy(listener_.position, p, sizeof(listener_.position));
  if (api_) api_->PostCommand(SC_SetListenerPosition, &listener_);
}

void SoundWorld::SetListenerVelocity(const float v[3]) {
  std::memcpy(listener_.velocity, v, sizeof(listener_.velocity));
  if (api_) api_->PostCommand(SC_SetListenerVelocity, &listener_);
}

void SoundWorld::SetListenerOrientation(const float front[3], const float top[3]) {
  std::memcpy(listener_.front, front, sizeof(listener_.front));
  std::memcpy(listener_.top, top, sizeof(listener_.top));
  if (api_) api_->PostCommand(SC_SetListenerOrientation, &listener_);
}

void SoundWorld::Update(float dt, int32_t steps) {
  accumulatedSteps_ += steps;
  // The first call skips the emitters' own updates and sorts at once. Later calls update every
  // emitter and sort only when at least 2 steps have gathered: steps of 1 sort on every second
  // call, steps of 2 or more on every call.
  if (!firstUpdate_) {
    for (int32_t i = 0; i < nodeCount_; ++i) nodes_[i]->emitter->Update(dt, steps);
    if (accumulatedSteps_ < 2) return;
  }
  for (int32_t i = 0; i < nodeCount_; ++i) {
    const float* p = nodes_[i]->emitter->GetPosition();
    float dx = p[0] - listener_.position[0];
    float dy = p[1] - listener_.position[1];
    float dz = p[2] - listener_.position[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A position that is not a number is out of reach (and sorts last).
    nodes_[i]->distance = d >= 0.0f ? d : INFINITY;
  }
  // Nearest first; equal distances keep their order, so every run is the
  // same.
  std::stable_sort(nodes_, nodes_ + nodeCount_,
                   [](const DistanceNode* a, const DistanceNode* b) { return a->distance < b->distance; });
  for (int32_t i = 0; i < nodeCount_; ++i) {
    WorldSoundEmitter* emitter = nodes_[i]->emitter;
    // Strictly greater: an emitter exactly at its maximum distance (say 50 of 50) is stopped, and
    // so is one at an INFINITY distance.
    if (emitter->GetMaxDistance() > nodes_[i]->distance)
      emitter->Activate();
    else
      emitter->Stop();
  }
  accumulatedSteps_ = 0;
  firstUpdate_ = 0;
}
