#pragma once
// The sound back end. It opens one output with a fixed mix format (16-bit
// stereo at 22050 samples per second), keeps up to 128 loaded mono samples
// in memory and plays them once without position (8 places), or on emitter
// slots (32 slots of up to 6 sounds each), either in a plain buffer whose
// level it sets from the distance to the listener itself, or in a buffer the
// output places in 3D. Play requests are collected during the frame and
// started by Update, which also commits the listener, reaps finished sounds
// and keeps the music streaming. Music is a shuffled playlist of the mp3
// files of one folder.
//
// The output is OpenAL: a playback device, or on request a loopback device
// whose mix the caller pulls with Render (tests, machines without a sound
// card).
#include <cstddef>
#include <cstdint>

#include "platform/al/AlDevice.h"
#include "platform/al/AlMusicStream.h"
#include "sound/SoundMultiAPI.h"

class AttenuatedSoundInstance;
class Sound3DInstance;
class SoundInstance;
struct EmitterSlot;
struct SoundDeviceGuid;
struct SoundDeviceInfo;
struct SoundListener;
struct SoundParams;
struct SoundSample;

// The bare name of a music file: the part of path after its last "/" or "\"
// and before its last ".", cut to fit size bytes with its terminator.
void Mp3BareName(const char* path, char* out, size_t size);

struct PendingPlay {
  SoundInstance* instance = nullptr;
  int32_t sample = -1;
  int32_t loop = 0;
};

class DXSound : public SoundMultiAPI {
public:
  static constexpr int32_t kSampleSlots = 128;
  static constexpr int32_t kEmitterSlots = 32;
  static constexpr int32_t kOneShotPlaces = 8;
  static constexpr int32_t kPendingCapacity = 256;
  static constexpr int32_t kMixRate = 22050;
  static constexpr int32_t kTextBufferSize = 1024;

  enum OutputKind : int32_t { kOutputDevice = 0, kOutputLoopback = 1 };

  DXSound(ScriptVM* program, void* window);
  ~DXSound() override;

  // The output the next Init opens (a playback device by default).
  void SetOutputKind(OutputKind kind) { outputKind_ = kind; }
  // Opens the device (null or all-zero id: the default one; an id no device
  // has, or a device that does not open, falls back to the default) with the
  // 3D quality level (0 to 3) and n places in each pool of positioned sounds.
  // 1 on success; 0 leaves the back end silent.
  int32_t Init(const SoundDeviceGuid* device, int32_t quality, int32_t poolSize);
  bool Initialised() const { return initialised_; }
  int32_t IsInitialized() const override { return initialised_ ? 1 : 0; }

  // Lists the output devices (the default one first); returns their number.
  int32_t EnumerateDevices();
  // Device i of the last enumeration, or null.
  SoundDeviceInfo* GetDevice(int32_t i);

  int32_t InitMp3Player(const char* folder) override;
  void ProcessCommands(SoundCommand* first) override;
  void Update() override;
  int32_t IsMp3Ended() override;
  int32_t NextMp3() override;

  // The seed of the playlist shuffle (the current time unless set before
  // InitMp3Player).
  void SetShuffleSeed(uint32_t seed) {
    shuffleSeed_ = seed;
    shuffleSeedSet_ = true;
  }

  // Loopback output: mixes frames stereo frames into out. False otherwise.
  bool Render(int16_t* out, int32_t frames);
  platform::AlDevice& Output() { return device_; }

  // What the back end holds (tests, diagnostics).
  int32_t LoadedCount() const { return loadedCount_; }
  const SoundSample* Sample(int32_t index) const;
  int32_t EmitterCount() const { return emitterCount_; }
  const EmitterSlot* Emitter(int32_t index) const;
  bool EmitterFree(int32_t index) const;
  int32_t BusyOneShots() const;
  int32_t Busy3D() const;
  int32_t BusyAttenuated() const;
  int32_t PendingCount() const { return pendingCount_; }
  int32_t Mp3Level() const { return mp3Level_; }
  int64_t Mp3StopPosition() const { return mp3StopPosition_; }
  platform::AlMusicStream& Music() { return music_; }

private:
  bool OpenOutput(const char* name);
  void LogCaps();
  void Shutdown();

  // Samples and sounds (DXSoundPlayback.cpp).
  void LoadSound(SoundParams* p);
  void DestroySound(SoundParams* p);
  void CreateEmitter(SoundParams* p);
  void ReleaseEmitter(SoundParams* p);
  void SetEmitterPosition(SoundParams* p);
  void SetEmitterVelocity(SoundParams* p);
  void PlayOneShot(SoundParams* p);
  void PlayOnEmitter(SoundParams* p, int32_t loop);
  void SetListenerPosition(const SoundListener* l);
  void SetListenerVelocity(const SoundListener* l);
  void SetListenerOrientation(const SoundListener* l);
  bool SampleLoaded(int32_t index) const;
  bool QueuePlay(SoundInstance* instance, int32_t sample, int32_t loop);
  void StartPendingPlays();
  void Reap();
  void FreePlayback();

  // Music (DXSoundMusic.cpp).
  void AddMp3(const char* name);
  void PlayMp3File(const char* name);
  void GetMp3FileName(SoundParams* p);
  void RunMusicCommand(int32_t code, SoundParams* p);
  void FreeMusic();

  bool initialised_ = false;
  OutputKind outputKind_ = kOutputDevice;
  platform::AlDevice device_;
  int32_t quality_ = 0;
  float listenerPosition_[3] = {0, 0, 0};

  SoundSample** samples_ = nullptr;
  int32_t loadedCount_ = 0;

  int32_t emitterCapacity_ = kEmitterSlots;
  int32_t emitterCount_ = 0;
  EmitterSlot** emitters_ = nullptr;
  int32_t* emitterFree_ = nullptr;

  int32_t oneShotCapacity_ = kOneShotPlaces;
  SoundInstance** oneShots_ = nullptr;
  int32_t* oneShotFree_ = nullptr;

  int32_t poolSize_ = 0;
  Sound3DInstance** pool3D_ = nullptr;
  int32_t* pool3DFree_ = nullptr;
  AttenuatedSoundInstance** poolAttenuated_ = nullptr;
  int32_t* poolAttenuatedFree_ = nullptr;

  int32_t pendingCapacity_ = kPendingCapacity;
  int32_t pendingCount_ = 0;
  PendingPlay* pending_ = nullptr;

  // Music.
  platform::AlMusicStream music_;
  bool musicReady_ = false;
  int32_t playlistCapacity_ = 0;
  int32_t playlistCount_ = 0;
  int32_t currentMp3_ = 0;
  int64_t mp3StopPosition_ = 0;
  char** playlist_ = nullptr;
  int32_t mp3Level_ = 0;
  uint32_t shuffleSeed_ = 0;
  bool shuffleSeedSet_ = false;
  char* text_ = nullptr;
};
