#pragma once
// The buffers of one playing sound: N copies of a sample's data, each in its
// own output buffer, so that the same sound can overlap itself. The engine
// makes sets of one buffer.
#include <cstddef>
#include <cstdint>

#include "platform/al/AlSoundBuffer.h"

class MemoryBlock;
struct WaveFormat;

class DSoundBufferSet {
public:
  // Makes count buffers of the data (copied) in format; positioned makes 3D
  // buffers. Null when the data, the format or the output refuses (format
  // not 8- or 16-bit PCM, no data, count below 1, no memory).
  static DSoundBufferSet* Create(MemoryBlock* block, const void* data, uint32_t size, const WaveFormat* format,
                                 bool positioned, int32_t count);
  // Stops and frees every buffer and the set.
  static void Destroy(DSoundBufferSet* set);

  // Plays the first buffer that is not playing (from its first sample), or
  // a random one when all are.
  bool Play(bool loop);
  // Stops buffer 0.
  void Stop();
  // Buffer 0 is playing.
  bool IsPlaying() const;

  platform::AlSoundBuffer* Buffer(int32_t i) const { return i >= 0 && i < count_ ? buffers_[i] : nullptr; }
  int32_t Count() const { return count_; }
  uint32_t Size() const { return size_; }

private:
  DSoundBufferSet() = default;
  ~DSoundBufferSet() = default;

  MemoryBlock* block_ = nullptr;
  platform::AlSoundBuffer** buffers_ = nullptr;
  uint32_t size_ = 0;
  int32_t count_ = 0;
};
