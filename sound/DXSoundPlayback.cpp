// Samples, emitter slots, one-shots and the per-frame work of the back end.
#include <cstring>
#include <new>

#include "core/Log.h"
#include "sound/DSoundBufferSet.h"
#include "sound/DXSound.h"
#include "sound/EmitterSlot.h"
#include "sound/SoundInstance.h"
#include "sound/SoundParams.h"
#include "sound/SoundSample.h"
#include "sound/WaveFile.h"

namespace {

constexpr uint32_t kDXSoundLog = 16;

}  // namespace

const SoundSample* DXSound::Sample(int32_t index) const {
  // Samples are looked up over all 128 slots, emitters only over the slots created so far.
  if (!samples_ || index < 0 || index >= kSampleSlots) return nullptr;
  return samples_[index];
}

const EmitterSlot* DXSound::Emitter(int32_t index) const {
  if (!emitters_ || index < 0 || index >= emitterCount_) return nullptr;
  return emitters_[index];
}

bool DXSound::EmitterFree(int32_t index) const {
  // An emitter slot not yet created also reads as free, since Init sets every flag of the capacity
  // to 1.
  return emitterFree_ && index >= 0 && index < emitterCapacity_ && emitterFree_[index] != 0;
}

int32_t DXSound::BusyOneShots() const {
  int32_t n = 0;
  for (int32_t i = 0; oneShotFree_ && i < oneShotCapacity_; ++i) n += oneShotFree_[i] == 0;
  return n;
}

int32_t DXSound::Busy3D() const {
  int32_t n = 0;
  for (int32_t i = 0; pool3DFree_ && i < poolSize_; ++i) n += pool3DFree_[i] == 0;
  return n;
}

int32_t DXSound::BusyAttenuated() const {
  int32_t n = 0;
  for (int32_t i = 0; poolAttenuatedFree_ && i < poolSize_; ++i) n += poolAttenuatedFree_[i] == 0;
  return n;
}

bool DXSound::SampleLoaded(int32_t index) const {
  // loadedCount_ counts loads since Init, and DestroySound does not lower it; because LoadSound
  // always takes the lowest empty slot, every filled slot lies below that count, so the bound
  // rejects only indices never filled.
  return samples_ && index >= 0 && index < loadedCount_ && index < kSampleSlots && samples_[index] != nullptr;
}

void DXSound::LoadSound(SoundParams* p) {
  int32_t slot = -1;
  // The lowest empty slot is taken, so slots emptied by DestroySound are reused first.
  for (int32_t i = 0; i < kSampleSlots; ++i) {
    if (!samples_[i]) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return;
  WaveFile wave(&block_);
  if (wave.Open(p->name, nullptr, WaveFile::kModeRead) != WAVE_OK) return;
  // Only mono samples load: a stereo sound has no place in the world.
  if (!wave.Format() || wave.Format()->channels > 1) return;
  void* memory = block_.Alloc(sizeof(SoundSample));
  if (!memory) return;
  SoundSample* sample = new (memory) SoundSample();
  sample->block = &block_;
  std::memcpy(&sample->format, wave.Format(), sizeof(WaveFormat));
  sample->dataSize = wave.DataSize();
  // An empty data chunk still gets one byte, so a loaded sample never has a null data pointer.
  sample->data = static_cast<uint8_t*>(block_.Alloc(sample->dataSize ? sample->dataSize : 1));
  if (!sample->data) {
    block_.Free(sample);
    return;
  }
  // The size kept is what was actually read, which can be less than the size the file declared.
  sample->dataSize = static_cast<uint32_t>(wave.Read(sample->data, sample->dataSize));
  samples_[slot] = sample;
  LogLevel(kDXSoundLog, "<DXSound>\t\tLoaded WaveFile <%s> into SampleIndex %i\n", p->name, slot);
  ++loadedCount_;
  // p->sample is written only on success; on any failure it keeps whatever the caller put there.
  p->sample = slot;
}

void DXSound::DestroySound(SoundParams* p) {
  int32_t i = p->sample;
  if (!samples_ || i < 0 || i >= kSampleSlots || !samples_[i]) return;
  // The slot becomes empty and LoadSound can reuse it; loadedCount_ stays as it was.
  block_.Free(samples_[i]->data);
  block_.Free(samples_[i]);
  samples_[i] = nullptr;
}

void DXSound::CreateEmitter(SoundParams* p) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < emitterCount_; ++i) {
    if (emitterFree_[i]) {
      chosen = i;
      break;
    }
  }
  // A new slot is made only when no created slot is free, up to emitterCapacity_ (32); slots are
  // never taken away again before FreePlayback.
  if (chosen < 0 && emitterCount_ < emitterCapacity_) {
    void* memory = block_.Alloc(sizeof(EmitterSlot));
    if (!memory) {
      p->handle = -1;
      return;
    }
    EmitterSlot* slot = new (memory) EmitterSlot();
    slot->owner = this;
    slot->block = &block_;
    slot->index = emitterCount_;
    emitters_[emitterCount_] = slot;
    chosen = emitterCount_++;
  }
  if (chosen < 0) {
    p->handle = -1;
    return;
  }
  EmitterSlot* slot = emitters_[chosen];
  // A reused slot keeps the position of its last use until SetEmitterPosition is called.
  slot->minDistance = p->value;
  slot->maxDistance = p->maxDistance;
  emitterFree_[chosen] = 0;
  p->handle = chosen;
}

void DXSound::ReleaseEmitter(SoundParams* p) {
  int32_t h = p->handle;
  // A negative handle is ignored; any other handle, even one out of range, is reset to -1.
  if (h < 0) return;
  if (h < emitterCount_ && emitters_[h]) {
    EmitterSlot* slot = emitters_[h];
    for (SoundInstance* instance : slot->places)
      if (instance) instance->Stop();
    // The slot stays busy until Reap empties its places and sets its free flag, so CreateEmitter
    // cannot hand it out again within the same frame.
    slot->release = 1;
  }
  p->handle = -1;
}

void DXSound::SetEmitterPosition(SoundParams* p) {
  int32_t h = p->handle;
  if (h < 0 || h >= emitterCount_ || !emitters_[h]) return;
  EmitterSlot* slot = emitters_[h];
  // The position is kept in the slot so that sounds started on it later are placed there too;
  // velocity is not kept and reaches only the sounds already in place.
  std::memcpy(slot->position, p->position, sizeof(slot->position));
  for (SoundInstance* instance : slot->places)
    if (instance) instance->SetPosition(slot->position);
}

void DXSound::SetEmitterVelocity(SoundParams* p) {
  int32_t h = p->handle;
  if (h < 0 || h >= emitterCount_ || !emitters_[h]) return;
  for (SoundInstance* instance : emitters_[h]->places)
    if (instance) instance->SetVelocity(p->velocity);
}

void DXSound::SetListenerPosition(const SoundListener* l) {
  // This copy feeds the back end's own distance attenuation in Update.
  std::memcpy(listenerPosition_, l->position, sizeof(listenerPosition_));
  device_.SetListenerPosition(l->position);
}

void DXSound::SetListenerVelocity(const SoundListener* l) { device_.SetListenerVelocity(l->velocity); }

void DXSound::SetListenerOrientation(const SoundListener* l) { device_.SetListenerOrientation(l->front, l->top); }

bool DXSound::QueuePlay(SoundInstance* instance, int32_t sample, int32_t loop) {
  // Callers ignore the result: a dropped play leaves its instance in place unplayed, and Reap
  // frees it as not playing.
  if (pendingCount_ >= pendingCapacity_) return false;
  pending_[pendingCount_++] = {instance, sample, loop};
  return true;
}

void DXSound::PlayOneShot(SoundParams* p) {
  int32_t s = p->sample;
  if (!SampleLoaded(s)) return;
  int32_t place = -1;
  for (int32_t i = 0; i < oneShotCapacity_; ++i) {
    if (oneShotFree_[i]) {
      place = i;
      break;
    }
  }
  if (place < 0) return;
  SoundSample* sample = samples_[s];
  // One-shots are unpositioned sets of one buffer; the sound only starts in Update.
  DSoundBufferSet* set =
      DSoundBufferSet::Create(&block_, sample->data, sample->dataSize, &sample->format, false, 1);
  if (!set) return;
  void* memory = block_.Alloc(sizeof(SoundInstance));
  if (!memory) {
    DSoundBufferSet::Destroy(set);
    return;
  }
  SoundInstance* instance = new (memory) SoundInstance(&block_, SOUND_ONESHOT, -1, -1);
  instance->Attach(set);
  oneShots_[place] = instance;
  oneShotFree_[place] = 0;
  QueuePlay(instance, s, 0);
}

void DXSound::PlayOnEmitter(SoundParams* p, int32_t loop) {
  int32_t h = p->handle;
  if (h < 0 || h >= emitterCount_ || !emitters_[h]) return;
  if (!SampleLoaded(p->sample)) return;
  EmitterSlot* slot = emitters_[h];
  int32_t place = -1;
  for (int32_t i = 0; i < slot->capacity; ++i) {
    if (!slot->places[i]) {
      place = i;
      break;
    }
  }
  if (place < 0) return;

  // By example: flag 1 at quality 2 goes to the 3D pool; flag 1 at quality 0, or any other flag,
  // goes to the attenuated pool. When the chosen pool is full, the play is dropped rather than
  // moved to the other pool.
  bool hardware = p->flag == 1 && quality_ != 0;
  int32_t* freeFlags = hardware ? pool3DFree_ : poolAttenuatedFree_;
  int32_t index = -1;
  for (int32_t i = 0; i < poolSize_; ++i) {
    if (freeFlags[i]) {
      index = i;
      break;
    }
  }
  if (index < 0) return;

  SoundSample* sample = samples_[p->sample];
  // The output chooses its own 3D rendering; the quality level only decides
  // which sounds it places (levels 1 to 3) and which the back end attenuates.
  DSoundBufferSet* set =
      DSoundBufferSet::Create(&block_, sample->data, sample->dataSize, &sample->format, hardware, 1);
  if (!set) return;
  SoundInstance* instance = nullptr;
  if (hardware) {
    void* memory = block_.Alloc(sizeof(Sound3DInstance));
    if (memory) {
      auto* i3 = new (memory) Sound3DInstance(&block_, index, h);
      pool3D_[index] = i3;
      instance = i3;
    }
  } else {
    void* memory = block_.Alloc(sizeof(AttenuatedSoundInstance));
    if (memory) {
      auto* ia = new (memory) AttenuatedSoundInstance(&block_, index, h);
      poolAttenuated_[index] = ia;
      instance = ia;
    }
  }
  if (!instance) {
    DSoundBufferSet::Destroy(set);
    return;
  }
  // The pool place is claimed only once the instance exists, so a failed allocation leaves the
  // pool as it was.
  freeFlags[index] = 0;
  instance->Attach(set);
  slot->places[place] = instance;
  // Distances and position are set before the play is queued, so the sound starts with the slot's
  // current placement.
  instance->SetMinDistance(slot->minDistance);
  instance->SetMaxDistance(slot->maxDistance);
  instance->SetPosition(slot->position);
  QueuePlay(instance, p->sample, loop);
}

void DXSound::Update() {
  SoundMultiAPI::Update();
  if (!initialised_) return;
  device_.MakeCurrent();

  for (int32_t i = 0; i < poolSize_; ++i) {
    // Attenuated sounds get their level from listenerPosition_ as last set by a command; 3D sounds
    // are only silenced past their maximum distance.
    if (poolAttenuated_[i]) poolAttenuated_[i]->Attenuate(listenerPosition_);
    if (pool3D_[i]) pool3D_[i]->MuteBeyondMaximum(listenerPosition_);
  }
  // The listener is committed before the queued plays start, so new sounds begin with this frame's
  // listener.
  device_.CommitListener();
  StartPendingPlays();
  // Reap runs after the plays start, so a sound started this frame is seen as playing and kept.
  Reap();
  if (musicReady_) music_.Pump();
}

void DXSound::StartPendingPlays() {
  // The first pass resets the counter of every queued instance, so an instance queued several
  // times in one frame plays at most playsAllowed times; both passes stop at the first entry
  // without an instance.
  for (int32_t i = 0; i < pendingCount_ && pending_[i].instance; ++i) pending_[i].instance->playsThisUpdate = 0;
  for (int32_t i = 0; i < pendingCount_ && pending_[i].instance; ++i) {
    PendingPlay& entry = pending_[i];
    SoundInstance* instance = entry.instance;
    // A slot released in this frame stays silent: its queued plays do not
    // start.
    int32_t s = instance->Slot();
    bool released = s >= 0 && s < emitterCount_ && emitters_[s] && emitters_[s]->release;
    if (!released && instance->playsThisUpdate < instance->playsAllowed) {
      instance->Set()->Play(entry.loop == 1);
      ++instance->playsThisUpdate;
    }
    // Each entry is cleared once handled, and the queue is emptied whether or not its plays
    // started.
    entry = PendingPlay();
  }
  pendingCount_ = 0;
}

void DXSound::Reap() {
  for (int32_t i = 0; i < oneShotCapacity_; ++i) {
    // Only the first finished one-shot is freed per call, so with all 8 places finished it takes 8
    // Updates to empty them.
    if (oneShotFree_[i] || !oneShots_[i]) continue;
    if (!oneShots_[i]->IsPlaying()) {
      SoundInstance::Delete(oneShots_[i]);
      oneShots_[i] = nullptr;
      oneShotFree_[i] = 1;
      break;
    }
  }
  for (int32_t s = 0; s < emitterCount_; ++s) {
    EmitterSlot* slot = emitters_[s];
    if (!slot) continue;
    for (SoundInstance*& instance : slot->places) {
      if (!instance) continue;
      // A released slot gives back every sound it held, finished or not.
      if (instance->IsPlaying() && !slot->release) continue;
      // The instance's kind tells which pool its index belongs to.
      int32_t pool = instance->PoolIndex();
      if (instance->Kind() == SOUND_3D) {
        pool3D_[pool] = nullptr;
        pool3DFree_[pool] = 1;
      } else {
        poolAttenuated_[pool] = nullptr;
        poolAttenuatedFree_[pool] = 1;
      }
      SoundInstance::Delete(instance);
      instance = nullptr;
    }
    // A released slot gets its free flag back only after every place has been emptied above.
    if (slot->release) {
      emitterFree_[s] = 1;
      slot->release = 0;
    }
  }
}

void DXSound::FreePlayback() {
  for (int32_t i = 0; oneShots_ && i < oneShotCapacity_; ++i) SoundInstance::Delete(oneShots_[i]);
  for (int32_t i = 0; pool3D_ && i < poolSize_; ++i) SoundInstance::Delete(pool3D_[i]);
  for (int32_t i = 0; poolAttenuated_ && i < poolSize_; ++i) SoundInstance::Delete(poolAttenuated_[i]);
  for (int32_t i = 0; emitters_ && i < emitterCount_; ++i) block_.Free(emitters_[i]);
  for (int32_t i = 0; samples_ && i < kSampleSlots; ++i) {
    if (!samples_[i]) continue;
    block_.Free(samples_[i]->data);
    block_.Free(samples_[i]);
  }
  block_.Free(oneShots_);
  block_.Free(oneShotFree_);
  block_.Free(pool3D_);
  block_.Free(pool3DFree_);
  block_.Free(poolAttenuated_);
  block_.Free(poolAttenuatedFree_);
  block_.Free(emitters_);
  block_.Free(emitterFree_);
  block_.Free(samples_);
  oneShots_ = nullptr;
  oneShotFree_ = nullptr;
  pool3D_ = nullptr;
  pool3DFree_ = nullptr;
  poolAttenuated_ = nullptr;
  poolAttenuatedFree_ = nullptr;
  emitters_ = nullptr;
  emitterFree_ = nullptr;
  samples_ = nullptr;
  // The counts go back to 0 along with the arrays, so the accessors' loops see no entries until
  // the next Init.
  emitterCount_ = 0;
  loadedCount_ = 0;
  poolSize_ = 0;
}
