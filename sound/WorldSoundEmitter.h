#pragma once
// A point of the race scene that sounds play from. Bound to one sound group,
// it plays one sound of each category again and again (or keeps a looping
// one running) while it is active, that is while the listener is near
// enough. It takes an emitter slot of the back end at its first play and
// gives it back when it stops. The race's own emitters derive from it.
//
// Emitters are made in a memory block (operator new with the block) and
// deleted through their virtual destructor.
#include <cstddef>
#include <cstdint>

#include "sound/SoundParams.h"

class MemoryBlock;
class SoundGroup;
class SoundMultiAPI;
struct SoundPlayRequest;

class WorldSoundEmitter {
public:
  static void* operator new(size_t size, MemoryBlock* block);
  static void operator delete(void* p);
  static void operator delete(void* p, MemoryBlock* block);

  WorldSoundEmitter(SoundMultiAPI* api);
  // Gives its back-end slot back.
  virtual ~WorldSoundEmitter();
  WorldSoundEmitter(const WorldSoundEmitter&) = delete;
  WorldSoundEmitter& operator=(const WorldSoundEmitter&) = delete;

  // Plays what is due this frame; dt in seconds.
  virtual void Update(float dt, int32_t steps);

  void SetGroup(SoundGroup* group) { group_ = group; }
  SoundGroup* Group() const { return group_; }
  // Sizes the timers and started flags to the group's categories.
  void PrepareCategories();
  void SetPosition(const float p[3]);
  void SetVelocity(const float v[3]);
  void SetMinDistance(float d);
  void SetMaxDistance(float d);
  const float* GetPosition() const { return params_.position; }
  float GetMaxDistance() const { return params_.maxDistance; }
  void Activate() { active_ = 1; }
  bool Active() const { return active_ != 0; }
  // Releases the back-end slot and stops playing until activated again.
  void Stop();
  // Posts a play of the request's sample: 1, or 0 when nothing was posted.
  int32_t Play(const SoundPlayRequest& request);

  int32_t Handle() const { return params_.handle; }
  int32_t CategoryCount() const { return categoryCount_; }
  float Timer(int32_t i) const { return i >= 0 && i < categoryCount_ ? timers_[i] : 0.0f; }
  int32_t Started(int32_t i) const { return i >= 0 && i < categoryCount_ ? started_[i] : 0; }

protected:
  void FreeCategories();

  SoundMultiAPI* api_;
  MemoryBlock* block_;
  int32_t categoryCount_ = 0;
  float* timers_ = nullptr;
  int32_t* started_ = nullptr;
  SoundGroup* group_ = nullptr;
  int32_t active_ = 0;
  SoundParams params_;
};
