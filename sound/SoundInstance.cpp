/*
 * Computes distance-based levels and forwards position, velocity and distance changes to an
 * instance's buffer set, skipping each forward when the set or its first buffer is missing.
 * Attenuated instances get their level from the listener distance through Attenuate. 3D instances
 * pass positions and distances to the buffer and keep their own copies for MuteBeyondMaximum.
 * Instances are destroyed with Delete, which runs the virtual destructor and returns the memory to
 * the block.
 */
#include "sound/SoundInstance.h"

#include <cmath>

#include "core/BlockMemory.h"
#include "sound/DSoundBufferSet.h"
#include "sound/SoundVolume.h"

namespace {

float Distance(const float a[3], const float b[3]) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

int32_t AttenuationLevel(float d, float minDistance, float maxDistance) {
  if (d > maxDistance) return kSoundLevelSilent;
  if (d < minDistance) return 0;
  float range = maxDistance - minDistance;
  // Equal distances leave no ramp (and a distance that is not a number no
  // level): only "inside" or "outside".
  if (!(range > 0.0f) || !std::isfinite(d)) return d <= minDistance ? 0 : kSoundLevelSilent;
  // Example: min 1 and max 11 give range 10 and inner 1000; d = 6 gives ramp 6000 and level -5000,
  // d = 1 gives 0, and d = 11 gives -10000.
  float inner = 10000.0f * minDistance / range;
  float ramp = std::trunc(10000.0f * d / range);
  float level = std::trunc(inner - ramp);
  if (!(level >= kSoundLevelSilent)) return kSoundLevelSilent;
  if (level > 0.0f) return 0;
  return static_cast<int32_t>(level);
}

SoundInstance::SoundInstance(MemoryBlock* block, int32_t kind, int32_t poolIndex, int32_t slot)
    : block_(block), kind_(kind), poolIndex_(poolIndex), slot_(slot) {}

SoundInstance::~SoundInstance() { DSoundBufferSet::Destroy(set_); }

void SoundInstance::Attach(DSoundBufferSet* set) { set_ = set; }

bool SoundInstance::IsPlaying() const { return set_ && set_->IsPlaying(); }

void SoundInstance::Stop() {
  if (set_) set_->Stop();
}

void SoundInstance::Delete(SoundInstance* instance) {
  if (!instance) return;
  // block_ is read before the destructor runs because the object is gone afterwards; the explicit
  // destructor call pairs with construction in block memory.
  MemoryBlock* block = instance->block_;
  instance->~SoundInstance();
  FreeFrom(block, instance);
}

void AttenuatedSoundInstance::SetPosition(const float p[3]) {
  position_[0] = p[0];
  position_[1] = p[1];
  position_[2] = p[2];
}

void AttenuatedSoundInstance::Attenuate(const float listener[3]) {
  // The listener is recorded even when there is no buffer to set.
  lastListener_[0] = listener[0];
  lastListener_[1] = listener[1];
  lastListener_[2] = listener[2];
  if (!set_ || !set_->Buffer(0)) return;
  set_->Buffer(0)->SetLevel(AttenuationLevel(Distance(position_, listener), minDistance_, maxDistance_));
}

void Sound3DInstance::SetVelocity(const float v[3]) {
  if (set_ && set_->Buffer(0)) set_->Buffer(0)->SetVelocity(v);
}

void Sound3DInstance::SetPosition(const float p[3]) {
  position_[0] = p[0];
  position_[1] = p[1];
  position_[2] = p[2];
  if (set_ && set_->Buffer(0)) set_->Buffer(0)->SetPosition(p);
}

void Sound3DInstance::SetMinDistance(float d) {
  minDistance_ = d;
  if (set_ && set_->Buffer(0)) set_->Buffer(0)->SetMinDistance(d);
}

void Sound3DInstance::SetMaxDistance(float d) {
  maxDistance_ = d;
  if (set_ && set_->Buffer(0)) set_->Buffer(0)->SetMaxDistance(d);
}

void Sound3DInstance::MuteBeyondMaximum(const float listener[3]) {
  if (set_ && set_->Buffer(0)) set_->Buffer(0)->SetMuted(Distance(position_, listener) > maxDistance_);
}
