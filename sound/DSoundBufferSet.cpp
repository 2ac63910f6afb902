/*
 * Builds, plays and frees a set of output buffers that each hold the same sample, all carved from
 * one memory block. Create places the set, then its pointer array, then each buffer into the
 * block. On any failure it hands the part-built set to Destroy, which relies on unfilled entries
 * being null. Play picks one buffer to start, while Stop and IsPlaying look only at buffer 0.
 */
#include "sound/DSoundBufferSet.h"

#include <new>

#include "core/BlockMemory.h"
#include "platform/CrtRandom.h"
#include "sound/WaveFormat.h"

DSoundBufferSet* DSoundBufferSet::Create(MemoryBlock* block, const void* data, uint32_t size,
                                         const WaveFormat* format, bool positioned, int32_t count) {
  if (!data || !format || count < 1 || format->formatTag != kWaveFormatPcm) return nullptr;
  void* memory = AllocFrom(block, sizeof(DSoundBufferSet));
  if (!memory) return nullptr;
  DSoundBufferSet* set = new (memory) DSoundBufferSet();
  set->block_ = block;
  set->size_ = size;
  set->buffers_ = static_cast<platform::AlSoundBuffer**>(AllocFrom(block, sizeof(platform::AlSoundBuffer*) * count));
  if (!set->buffers_) {
    Destroy(set);
    return nullptr;
  }
  // Every entry is nulled before count_ is set, so a failure at buffer i lets Destroy walk all
  // count_ entries and skip the ones never built; while buffers_ is missing, count_ stays 0 and
  // Destroy frees only the set.
  for (int32_t i = 0; i < count; ++i) set->buffers_[i] = nullptr;
  set->count_ = count;
  for (int32_t i = 0; i < count; ++i) {
    void* b = AllocFrom(block, sizeof(platform::AlSoundBuffer));
    if (!b) {
      Destroy(set);
      return nullptr;
    }
    set->buffers_[i] = new (b) platform::AlSoundBuffer();
    if (!set->buffers_[i]->Create(format->channels, format->bitsPerSample, static_cast<int32_t>(format->samplesPerSec),
                                  data, size, positioned)) {
      Destroy(set);
      return nullptr;
    }
  }
  return set;
}

void DSoundBufferSet::Destroy(DSoundBufferSet* set) {
  if (!set) return;
  MemoryBlock* block = set->block_;
  if (set->buffers_) {
    for (int32_t i = 0; i < set->count_; ++i) {
      if (!set->buffers_[i]) continue;
      set->buffers_[i]->~AlSoundBuffer();
      FreeFrom(block, set->buffers_[i]);
    }
    FreeFrom(block, set->buffers_);
  }
  set->~DSoundBufferSet();
  FreeFrom(block, set);
}

bool DSoundBufferSet::Play(bool loop) {
  if (count_ < 1) return false;
  int32_t chosen = -1;
  for (int32_t i = 0; i < count_; ++i) {
    if (!buffers_[i]->IsPlaying()) {
      chosen = i;
      break;
    }
  }
  // When every buffer is busy, one is restarted at random; with a count of 1, as the engine uses,
  // this is always buffer 0.
  if (chosen < 0) chosen = platform::VisualRandom().Next() % count_;
  return buffers_[chosen]->Play(loop);
}

void DSoundBufferSet::Stop() {
  if (count_ > 0) buffers_[0]->Stop();
}

bool DSoundBufferSet::IsPlaying() const { return count_ > 0 && buffers_[0]->IsPlaying(); }
