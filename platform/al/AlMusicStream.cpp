/*
 * Streams a decoded MP3 through one OpenAL source with a fixed set of kBufferCount buffers. Play
 * fills and queues them. Each pump unqueues the processed buffers, adds their frame counts to
 * framesDone_ and refills them from the decoder. Play, Pause, Stop, Load, Pump and the queries
 * take mutex_, so pumping may run on the caller's thread or on an optional thread bound to the
 * device's context. PositionFrames adds the source's offset within its queue to framesDone_.
 */
#include "platform/al/AlMusicStream.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>

#include "platform/al/AlDevice.h"

namespace platform {

// Destroy runs first, so a second Create replaces the old source and thread. A failed buffer
// generation deletes the source already made. Relative at the origin with rolloff 0, the source's
// level never depends on distance. The thread starts only when ALC_EXT_thread_local_context
// exists; otherwise refills happen only in Pump or Ended called by the owner.
bool AlMusicStream::Create(AlDevice* device, bool pumpThread) {
  Destroy();
  if (!device || !device->IsOpen()) return false;
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return false;
  alGenBuffers(kBufferCount, buffers_);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &source);
    return false;
  }
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  alGetError();
  source_ = source;
  context_ = device->Context();
  scratch_ = new int16_t[kBufferFrames * 2];
  SetLevel(level_);
  if (pumpThread && alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
    quit_ = false;
    thread_ = std::thread(&AlMusicStream::ThreadMain, this);
  }
  return true;
}

// The thread is joined before the lock is taken, since its Pump takes the same lock. It sees quit_
// within about one 20 ms sleep.
void AlMusicStream::Destroy() {
  if (thread_.joinable()) {
    quit_ = true;
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (source_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBufferCount, buffers_);
    alGetError();
  }
  source_ = 0;
  for (uint32_t& b : buffers_) b = 0;
  decoder_.Close();
  delete[] scratch_;
  scratch_ = nullptr;
  state_ = kStopped;
  decodeEnded_ = false;
  framesDone_ = 0;
  context_ = nullptr;
}

void AlMusicStream::ThreadMain() {
  auto setThreadContext =
      reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
  // Without the entry point or a bound context, the thread ends at once and pumps nothing.
  if (!setThreadContext || !setThreadContext(static_cast<ALCcontext*>(context_))) return;
  while (!quit_) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  setThreadContext(nullptr);
}

void AlMusicStream::Unqueue() {
  // Rewound rather than stopped: buffers queued on a stopped source count
  // as played at once.
  alSourceRewind(source_);
  // Detaching AL_BUFFER empties the whole queue, processed or not.
  alSourcei(source_, AL_BUFFER, 0);
  alGetError();
}

int32_t AlMusicStream::QueuedCount() const {
  ALint queued = 0;
  alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
  return queued;
}

bool AlMusicStream::Load(const char* path) {
  Mp3Decoder next;
  if (!next.Open(path)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_) return false;
  Unqueue();
  decoder_.Swap(next);
  state_ = kStopped;
  decodeEnded_ = false;
  framesDone_ = 0;
  return true;
}

bool AlMusicStream::HasFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decoder_.IsOpen();
}

// Once the decoder has ended, this returns false and queues nothing. A short read (fewer than
// kBufferFrames) is still queued but marks the end, so the next call stops. Each 16-bit stereo
// frame is 4 bytes: 2 channels x 2 bytes. The frame count is recorded per buffer slot for the
// position bookkeeping in PumpLocked.
bool AlMusicStream::FillAndQueue(uint32_t buffer) {
  if (decodeEnded_) return false;
  size_t frames = decoder_.Read(scratch_, kBufferFrames);
  if (frames == 0) {
    decodeEnded_ = true;
    return false;
  }
  if (frames < static_cast<size_t>(kBufferFrames)) decodeEnded_ = true;
  alBufferData(buffer, AL_FORMAT_STEREO16, scratch_, static_cast<ALsizei>(frames * 4), decoder_.Rate());
  alSourceQueueBuffers(source_, 1, &buffer);
  for (int i = 0; i < kBufferCount; ++i)
    if (buffers_[i] == buffer) bufferFrames_[i] = static_cast<int32_t>(frames);
  alGetError();
  return true;
}

void AlMusicStream::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_ || !decoder_.IsOpen() || state_ == kPlaying) return;
  // Only from kStopped is the queue rebuilt; from kPaused the queued buffers stay and play on.
  // Filling stops at the first buffer the decoder cannot fill, so a short file may queue fewer
  // than kBufferCount.
  if (state_ == kStopped) {
    Unqueue();
    for (uint32_t buffer : buffers_)
      if (!FillAndQueue(buffer)) break;
  }
  state_ = kPlaying;
  // With nothing queued (an empty file), state becomes kPlaying without starting the source.
  if (QueuedCount() > 0) alSourcePlay(source_);
  alGetError();
}

void AlMusicStream::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_ || state_ != kPlaying) return;
  alSourcePause(source_);
  alGetError();
  state_ = kPaused;
}

void AlMusicStream::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_) return;
  Unqueue();
  // Rewound so the next Play starts the file from the beginning.
  decoder_.Rewind();
  state_ = kStopped;
  decodeEnded_ = false;
  framesDone_ = 0;
}

void AlMusicStream::Pump() {
  std::lock_guard<std::mutex> lock(mutex_);
  PumpLocked();
}

void AlMusicStream::PumpLocked() {
  if (!source_ || state_ != kPlaying) return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    // A buffer that fails to unqueue ends the loop, and its frames are not counted.
    if (alGetError() != AL_NO_ERROR) break;
    for (int i = 0; i < kBufferCount; ++i)
      if (buffers_[i] == buffer) framesDone_ += bufferFrames_[i];
    // After the decoder has ended, this queues nothing and the queue drains.
    FillAndQueue(buffer);
  }
  // A source that ran dry before the refill (the frames came too late)
  // starts again on what is queued now.
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING && QueuedCount() > 0) alSourcePlay(source_);
  alGetError();
}

bool AlMusicStream::Ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_ || !decoder_.IsOpen()) return false;
  // Pumps first so the source state reflects the latest refills. True needs the decode ended,
  // state kPlaying and the source stopped, so a paused stream never counts as ended.
  PumpLocked();
  if (!decodeEnded_ || state_ != kPlaying) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_STOPPED;
}

int64_t AlMusicStream::PositionFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_) return 0;
  ALint offset = 0;
  // The offset counts frames into the current queue, whose played buffers are already in
  // framesDone_. After two 4096-frame buffers were unqueued and 100 frames into the third, the
  // result is 8292.
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  alGetError();
  return framesDone_ + offset;
}

int64_t AlMusicStream::LengthFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return decoder_.LengthFrames();
}

void AlMusicStream::SetLevel(int32_t level) {
  // Stored even before Create, which applies it through SetLevel(level_).
  level_ = level;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_) return;
  alSourcef(source_, AL_GAIN, AlLevelToGain(level));
  alGetError();
}

}  // namespace platform
