#pragma once
// The music player: one mp3 file at a time, decoded as it plays and streamed
// through a queue of OpenAL buffers. Play goes on from where the file stood,
// Pause holds it there, Stop holds it at the start. The queue is refilled by
// Pump, which the owner calls once a frame; on a playback device a thread of
// the player's own pumps as well, so that the music keeps going while the
// main thread is busy (loading). Every call is safe from any thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/media/Mp3Decoder.h"

namespace platform {

class AlDevice;

class AlMusicStream {
public:
  static constexpr int kBufferCount = 4;
  static constexpr int kBufferFrames = 8192;

  AlMusicStream() = default;
  ~AlMusicStream() { Destroy(); }
  AlMusicStream(const AlMusicStream&) = delete;
  AlMusicStream& operator=(const AlMusicStream&) = delete;

  // Makes the source and its buffers on the device (whose context must be
  // current); pumpThread starts the player's own pumping thread.
  bool Create(AlDevice* device, bool pumpThread);
  void Destroy();

  // Makes path (a Linux path) the current file, stopped at its start, and
  // drops the previous one. False, with the previous file kept as it was,
  // when path cannot be decoded.
  bool Load(const char* path);
  bool HasFile() const;

  void Play();
  void Pause();
  void Stop();
  // True once the current file has been played to its end.
  bool Ended();
  // Frames of the current file played so far, and its length (-1 unknown).
  int64_t PositionFrames();
  int64_t LengthFrames();

  void Pump();

  // Level in hundredths of a decibel; positive levels amplify up to
  // OpenAL's limit.
  void SetLevel(int32_t level);
  int32_t Level() const { return level_; }

private:
  enum State { kStopped, kPlaying, kPaused };
  void PumpLocked();
  // Decodes into buffer and queues it; false at the end of the file.
  bool FillAndQueue(uint32_t buffer);
  void Unqueue();
  int32_t QueuedCount() const;
  void ThreadMain();

  mutable std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  void* context_ = nullptr;
  Mp3Decoder decoder_;
  uint32_t source_ = 0;
  uint32_t buffers_[kBufferCount] = {};
  int32_t bufferFrames_[kBufferCount] = {};
  int16_t* scratch_ = nullptr;
  State state_ = kStopped;
  bool decodeEnded_ = false;
  int64_t framesDone_ = 0;
  std::atomic<int32_t> level_{0};
};

}  // namespace platform
