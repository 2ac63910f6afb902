#pragma once
// One sound that the back end has started or is about to start: a one-shot
// heard unpositioned, a sound on an emitter whose level the back end sets
// from the distance to the listener (attenuated), or a sound that the output
// places in 3D itself. Instances live in the back end's memory block and are
// destroyed through their virtual destructor.
#include <cstdint>

class DSoundBufferSet;
class MemoryBlock;

enum SoundInstanceKind : int32_t {
  SOUND_ONESHOT = 0,
  SOUND_3D = 2,
  SOUND_ATTENUATED = 3,
};

// The level of an attenuated sound at distance d: 0 (full) up to the
// minimum distance, -10000 (silent) past the maximum, and linear in between:
// truncate(10000 x min / (max - min) - truncate(10000 x d / (max - min))).
int32_t AttenuationLevel(float distance, float minDistance, float maxDistance);

class SoundInstance {
public:
  static constexpr int32_t kPlaysAllowed = 4;

  SoundInstance(MemoryBlock* block, int32_t kind, int32_t poolIndex, int32_t slot);
  virtual ~SoundInstance();
  SoundInstance(const SoundInstance&) = delete;
  SoundInstance& operator=(const SoundInstance&) = delete;

  // Takes the buffer set (owned from now on).
  virtual void Attach(DSoundBufferSet* set);
  virtual void SetVelocity(const float v[3]) {}
  virtual void SetPosition(const float p[3]) {}
  virtual void SetMinDistance(float d) { minDistance_ = d; }
  virtual void SetMaxDistance(float d) { maxDistance_ = d; }

  int32_t Kind() const { return kind_; }
  int32_t PoolIndex() const { return poolIndex_; }
  // The emitter slot the sound plays on, -1 for a one-shot.
  int32_t Slot() const { return slot_; }
  DSoundBufferSet* Set() const { return set_; }
  bool IsPlaying() const;
  void Stop();

  int32_t playsThisUpdate = 0;
  int32_t playsAllowed = kPlaysAllowed;

  // Destroys an instance made in block.
  static void Delete(SoundInstance* instance);

protected:
  MemoryBlock* block_;
  int32_t kind_;
  int32_t poolIndex_;
  int32_t slot_;
  DSoundBufferSet* set_ = nullptr;
  float minDistance_ = 1.0f;
  float maxDistance_ = 10.0f;
};

class AttenuatedSoundInstance : public SoundInstance {
public:
  AttenuatedSoundInstance(MemoryBlock* block, int32_t poolIndex, int32_t slot)
      : SoundInstance(block, SOUND_ATTENUATED, poolIndex, slot) {}
  void SetPosition(const float p[3]) override;
  // Sets the level of the sound from its distance to the listener.
  void Attenuate(const float listener[3]);
  const float* Position() const { return position_; }

private:
  float position_[3] = {0, 0, 0};
  float lastListener_[3] = {0, 0, 0};
};

class Sound3DInstance : public SoundInstance {
public:
  Sound3DInstance(MemoryBlock* block, int32_t poolIndex, int32_t slot)
      : SoundInstance(block, SOUND_3D, poolIndex, slot) {}
  void SetVelocity(const float v[3]) override;
  void SetPosition(const float p[3]) override;
  void SetMinDistance(float d) override;
  void SetMaxDistance(float d) override;
  // Silences the sound while the listener is farther than its maximum
  // distance.
  void MuteBeyondMaximum(const float listener[3]);

private:
  float position_[3] = {0, 0, 0};
};
