#pragma once
// The sounds of the race scene: groups of categories of samples, the
// emitters that play them and the one listener. Each frame the emitters play
// what is due; every second step the emitters are sorted by their distance
// to the listener and those within their maximum distance are activated, the
// others stopped.
#include <cstdint>

#include "core/MemoryBlock.h"
#include "sound/SoundParams.h"

class SoundCategory;
class SoundGroup;
class SoundMultiAPI;
class WorldSound;
class WorldSoundEmitter;

class SoundWorld {
public:
  static constexpr int32_t kBlockSize = 128 * 1024;

  struct DistanceNode {
    WorldSoundEmitter* emitter;
    float distance;
  };

  explicit SoundWorld(SoundMultiAPI* api);
  // Stops and deletes the emitters, deletes the groups and categories, and
  // has the back end free every sample of the world's sounds.
  virtual ~SoundWorld();
  SoundWorld(const SoundWorld&) = delete;
  SoundWorld& operator=(const SoundWorld&) = delete;

  void ReserveGroups(int32_t n);
  SoundGroup* CreateGroup(int32_t i);
  SoundGroup* GetGroup(int32_t i) const;
  SoundGroup* FindGroup(const char* name) const;
  int32_t GroupCount() const { return groupCount_; }

  void ReserveSounds(int32_t n);
  WorldSound* CreateSound(int32_t i);
  WorldSound* GetSound(int32_t i) const;
  int32_t SoundCount() const { return soundCount_; }

  void ReserveCategories(int32_t n);
  SoundCategory* CreateCategory(int32_t i);
  SoundCategory* GetCategory(int32_t i) const;
  int32_t CategoryCount() const { return categoryCount_; }

  // Grows the emitter array to n places.
  void ReserveEmitters(int32_t n);
  WorldSoundEmitter* CreateEmitter(int32_t i);
  // Takes an emitter made elsewhere (owned from now on) into an empty place.
  void SetEmitter(int32_t i, WorldSoundEmitter* emitter);
  WorldSoundEmitter* GetEmitter(int32_t i) const;
  int32_t EmitterCount() const { return emitterCount_; }
  // Enters the emitters of places up to n - 1 that are not yet in the
  // distance list.
  void ActivateEmitters(int32_t n);
  int32_t ActiveListLength() const { return nodeCount_; }
  const DistanceNode* Node(int32_t i) const { return i >= 0 && i < nodeCount_ ? nodes_[i] : nullptr; }

  void SetListenerPosition(const float p[3]);
  void SetListenerVelocity(const float v[3]);
  void SetListenerOrientation(const float front[3], const float top[3]);
  const SoundListener& Listener() const { return listener_; }

  void Update(float dt, int32_t steps);

  MemoryBlock* Block() { return &block_; }
  SoundMultiAPI* Api() const { return api_; }

private:
  MemoryBlock block_;
  SoundMultiAPI* api_;
  int32_t firstUpdate_ = 1;
  WorldSoundEmitter** emitters_ = nullptr;
  int32_t emitterCount_ = 0;
  DistanceNode** nodes_ = nullptr;
  int32_t nodeCount_ = 0;
  int32_t nodeSlots_ = 0;  // the emitter places the list has looked at
  WorldSound** sounds_ = nullptr;
  int32_t soundCount_ = 0;
  SoundCategory** categories_ = nullptr;
  int32_t categoryCount_ = 0;
  SoundGroup** groups_ = nullptr;
  int32_t groupCount_ = 0;
  int32_t accumulatedSteps_ = 0;
  SoundListener listener_{};
};
