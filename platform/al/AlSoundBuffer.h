#pragma once
// One playable sound: an OpenAL buffer holding a copy of PCM data and the
// source that plays it. A plain buffer plays at the listener, unpositioned;
// a 3D buffer sits in the world (engine coordinates, z forward) and OpenAL
// attenuates it by distance, inverse and clamped, from its minimum to its
// maximum distance.
#include <cstddef>
#include <cstdint>

namespace platform {

class AlSoundBuffer {
public:
  AlSoundBuffer() = default;
  ~AlSoundBuffer() { Destroy(); }
  AlSoundBuffer(const AlSoundBuffer&) = delete;
  AlSoundBuffer& operator=(const AlSoundBuffer&) = delete;

  // PCM data of channels (1 or 2) and bits (8 unsigned or 16 signed) per
  // sample at rate; a size that is not a whole number of frames is cut to
  // one. False (and nothing held) when the format is not one of these or
  // OpenAL refuses the buffer or the source. Needs a current context.
  bool Create(int32_t channels, int32_t bits, int32_t rate, const void* data, size_t size, bool positioned);
  void Destroy();

  bool Play(bool loop);
  void Stop();
  bool IsPlaying() const;

  // Level in hundredths of a decibel (0 full, -10000 silent).
  void SetLevel(int32_t level);
  int32_t Level() const { return level_; }
  // Silences the buffer without forgetting its level.
  void SetMuted(bool muted);

  // 3D buffers only; plain buffers ignore these.
  void SetPosition(const float position[3]);
  void SetVelocity(const float velocity[3]);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);

private:
  void ApplyGain();

  uint32_t buffer_ = 0;
  uint32_t source_ = 0;
  bool positioned_ = false;
  bool muted_ = false;
  int32_t level_ = 0;
};

}  // namespace platform
