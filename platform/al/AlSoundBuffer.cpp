/*
 * Builds one OpenAL buffer from caller PCM data and one source that plays it, then keeps the
 * source's gain in step with a level and a mute flag. Create checks the format, trims the size to
 * whole frames and makes the buffer before the source, deleting the buffer if the source cannot be
 * made. Destroy detaches and deletes the source before the buffer. SetLevel and SetMuted both go
 * through ApplyGain. The setters clear OpenAL's error flag after their calls, so Create and Play
 * only see errors from their own calls.
 */
#include "platform/al/AlSoundBuffer.h"

#include <AL/al.h>

#include "platform/al/AlDevice.h"

namespace platform {

bool AlSoundBuffer::Create(int32_t channels, int32_t bits, int32_t rate, const void* data, size_t size,
                           bool positioned) {
  // Dropping what is held first means every early return below leaves the object empty.
  Destroy();
  ALenum format = 0;
  if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
  if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
  if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
  if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
  if (!format || rate <= 0 || !data) return false;
  // Bytes per frame; for example, stereo 16-bit is 2 x 2 = 4 bytes, so a size of 10 is cut to 8.
  const size_t frame = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
  size -= size % frame;
  // The size is passed to OpenAL as an ALsizei, so anything above its range is refused here.
  if (size == 0 || size > 0x7FFFFFFFu) return false;

  // Clears any pending error so each check below sees only the call just made.
  alGetError();
  ALuint buffer = 0, source = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return false;
  alBufferData(buffer, format, data, static_cast<ALsizei>(size), rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return false;
  }
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return false;
  }
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  if (positioned) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    // At the listener and never attenuated by OpenAL: the engine sets the
    // level itself.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  // Errors from the source settings are dropped; they do not fail Create.
  alGetError();
  buffer_ = buffer;
  source_ = source;
  positioned_ = positioned;
  muted_ = false;
  level_ = 0;
  ApplyGain();
  return true;
}

void AlSoundBuffer::Destroy() {
  if (source_) {
    // Stopping and detaching the source first lets the buffer be deleted, because OpenAL refuses
    // to delete a buffer that a source still uses.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
  }
  if (buffer_) alDeleteBuffers(1, &buffer_);
  alGetError();
  source_ = 0;
  buffer_ = 0;
}

bool AlSoundBuffer::Play(bool loop) {
  if (!source_) return false;
  alGetError();
  // Looping is set on every Play, so a one-shot play after a looped one does not keep looping.
  alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source_);
  return alGetError() == AL_NO_ERROR;
}

void AlSoundBuffer::Stop() {
  if (source_) alSourceStop(source_);
}

bool AlSoundBuffer::IsPlaying() const {
  if (!source_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void AlSoundBuffer::ApplyGain() {
  if (!source_) return;
  // Muting sets the gain to 0 but leaves level_ unchanged, so unmuting restores the earlier level.
  alSourcef(source_, AL_GAIN, muted_ ? 0.0f : AlLevelToGain(level_));
  alGetError();
}

void AlSoundBuffer::SetLevel(int32_t level) {
  level_ = level;
  ApplyGain();
}

void AlSoundBuffer::SetMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  ApplyGain();
}

void AlSoundBuffer::SetPosition(const float p[3]) {
  if (!source_ || !positioned_) return;
  // The engine's z points forward and OpenAL's forward is -z, so z is negated; engine (1, 2, 3)
  // becomes (1, 2, -3).
  alSource3f(source_, AL_POSITION, p[0], p[1], -p[2]);
  alGetError();
}

void AlSoundBuffer::SetVelocity(const float v[3]) {
  if (!source_ || !positioned_) return;
  alSource3f(source_, AL_VELOCITY, v[0], v[1], -v[2]);
  alGetError();
}

void AlSoundBuffer::SetMinDistance(float distance) {
  if (!source_ || !positioned_) return;
  alSourcef(source_, AL_REFERENCE_DISTANCE, distance);
  alGetError();  // a negative distance is refused and the old one kept
}

void AlSoundBuffer::SetMaxDistance(float distance) {
  if (!source_ || !positioned_) return;
  alSourcef(source_, AL_MAX_DISTANCE, distance);
  alGetError();
}

}  // namespace platform
