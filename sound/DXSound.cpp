/*
 * Opens, tears down and feeds the back end's output. Init opens the OpenAL device, falling back to
 * the default one, and allocates from block_ the fixed tables of samples, emitters, one-shots and
 * positioned-sound pools. EnumerateDevices lists the outputs, and ProcessCommands routes each
 * batch of command records to the handlers of DXSoundPlayback.cpp and DXSoundMusic.cpp. Init
 * always starts with Shutdown, so a second Init releases everything the first one built. Work on
 * sources or the listener first makes device_'s context current.
 */
#include "sound/DXSound.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/Log.h"
#include "sound/SoundDeviceInfo.h"
#include "sound/SoundParams.h"
#include "sound/SoundVolume.h"

namespace {

constexpr uint32_t kDXSoundLog = 16;

template <typename T>
T* AllocArray(MemoryBlock* block, int32_t count) {
  // A count of zero or less gives null, not an empty array, which is why Init accepts null pools
  // only when poolSize_ is 0; every element is value-initialised, so pointer arrays start null and
  // flag arrays start at 0.
  if (count <= 0) return nullptr;
  T* p = static_cast<T*>(block->Alloc(sizeof(T) * static_cast<size_t>(count)));
  if (p)
    for (int32_t i = 0; i < count; ++i) new (p + i) T();
  return p;
}

void CopyText(char* out, size_t size, const char* text) {
  // Copies at most size - 1 bytes and always terminates, so a longer text is cut; size must be at
  // least 1.
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = '\0';
}

}  // namespace

DXSound::DXSound(ScriptVM* program, void* window) : SoundMultiAPI(program, window) {
  // The queue of pending plays lives from construction to destruction, across any number of Init
  // and Shutdown calls; Shutdown only clears its entries.
  pending_ = AllocArray<PendingPlay>(&block_, pendingCapacity_);
  text_ = static_cast<char*>(block_.Alloc(kTextBufferSize));
  if (text_) text_[0] = '\0';
}

DXSound::~DXSound() {
  // Shutdown still writes pending_, so it must run before the queue is freed.
  Shutdown();
  block_.Free(pending_);
  pending_ = nullptr;
  block_.Free(text_);
  text_ = nullptr;
}

void DXSound::Shutdown() {
  if (pending_)
    for (int32_t i = 0; i < pendingCapacity_; ++i) pending_[i] = PendingPlay();
  pendingCount_ = 0;
  if (initialised_) {
    // The music stream and the sources belong to this device's context, which must be current
    // while they are released.
    device_.MakeCurrent();
    FreeMusic();
    FreePlayback();
  }
  initialised_ = false;
  device_.Close();
}

bool DXSound::OpenOutput(const char* name) {
  // A loopback output ignores the name.
  bool ok = outputKind_ == kOutputLoopback ? device_.OpenLoopback(kMixRate) : device_.Open(name, kMixRate);
  if (ok) LogCaps();
  return ok;
}

void DXSound::LogCaps() {
  // The output has no hardware buffers to count; what it can play at once
  // stands in for them: every source for all buffers, the mono sources for
  // the static ones and for 3D, the stereo sources for streaming.
  platform::AlDeviceCaps caps = device_.Caps();
  int32_t all = caps.monoSources + caps.stereoSources;
  LogLevel(kDXSoundLog, "<DXSound>\t\t2D device caps :\n");
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing all buffers : %i.\n", all);
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing static buffers : %i.\n", caps.monoSources);
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing streaming buffers : %i.\n", caps.stereoSources);
  LogLevel(kDXSoundLog, "<DXSound>\t\t3D device caps :\n");
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing all buffers : %i.\n", caps.monoSources);
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing static buffers : %i.\n", caps.monoSources);
  LogLevel(kDXSoundLog, "<DXSound>\t\t\thardware mixing streaming buffers : %i.\n", caps.monoSources);
  LogLevel(kDXSoundLog, "<DXSound>\t\tconclusion :\n");
  // The verdict reads only the source counts: no mono sources is the weakest case, mono sources
  // without stereo ones the middle case.
  if (caps.monoSources == 0)
    LogLevel(kDXSoundLog, "<DXSound>\t\t\tthis device is most likely a poor ISA board without memory :(\n");
  else if (caps.stereoSources == 0)
    LogLevel(kDXSoundLog, "<DXSound>\t\t\tthis device is most likely a poor ISA board but it has memory\n");
  else
    LogLevel(kDXSoundLog, "<DXSound>\t\t\tthis device is most likely a PCI board\n");
}

int32_t DXSound::Init(const SoundDeviceGuid* guid, int32_t quality, int32_t poolSize) {
  Shutdown();
  quality_ = quality;

  std::string name;
  // By example: a null or all-zero id is known with an empty name and tries the default once; an
  // id matching an output name tries that device and, if it fails, the default; an id matching
  // none, or any id on loopback, skips the first try and opens the default.
  bool known = guid == nullptr || guid->IsZero();
  if (!known && outputKind_ == kOutputDevice) {
    for (const std::string& n : platform::AlDevice::OutputNames()) {
      if (SoundDeviceGuid::FromName(n.c_str()) == *guid) {
        name = n;
        known = true;
        break;
      }
    }
  }
  // A device that is gone or does not open gives way to the default one.
  bool opened = known && OpenOutput(name.empty() ? nullptr : name.c_str());
  // There is no second try when the first one already was the default, since it would fail the
  // same way.
  if (!opened && (!known || !name.empty())) opened = OpenOutput(nullptr);
  if (!opened) return 0;

  samples_ = AllocArray<SoundSample*>(&block_, kSampleSlots);
  loadedCount_ = 0;
  emitters_ = AllocArray<EmitterSlot*>(&block_, emitterCapacity_);
  emitterFree_ = AllocArray<int32_t>(&block_, emitterCapacity_);
  emitterCount_ = 0;
  oneShots_ = AllocArray<SoundInstance*>(&block_, oneShotCapacity_);
  oneShotFree_ = AllocArray<int32_t>(&block_, oneShotCapacity_);
  // A negative pool size counts as 0, which leaves the four pool arrays null.
  poolSize_ = std::max(poolSize, 0);
  pool3D_ = AllocArray<Sound3DInstance*>(&block_, poolSize_);
  pool3DFree_ = AllocArray<int32_t>(&block_, poolSize_);
  poolAttenuated_ = AllocArray<AttenuatedSoundInstance*>(&block_, poolSize_);
  poolAttenuatedFree_ = AllocArray<int32_t>(&block_, poolSize_);
  // A partial failure frees whatever was allocated and closes the device, leaving initialised_
  // false.
  if (!samples_ || !emitters_ || !emitterFree_ || !oneShots_ || !oneShotFree_ ||
      (poolSize_ > 0 && (!pool3D_ || !pool3DFree_ || !poolAttenuated_ || !poolAttenuatedFree_))) {
    FreePlayback();
    device_.Close();
    return 0;
  }
  // 1 marks a free place; AllocArray left every flag at 0, which would read as all busy.
  for (int32_t i = 0; i < emitterCapacity_; ++i) emitterFree_[i] = 1;
  for (int32_t i = 0; i < oneShotCapacity_; ++i) oneShotFree_[i] = 1;
  for (int32_t i = 0; i < poolSize_; ++i) pool3DFree_[i] = poolAttenuatedFree_[i] = 1;

  listenerPosition_[0] = listenerPosition_[1] = listenerPosition_[2] = 0.0f;
  musicReady_ = false;
  playlistCapacity_ = playlistCount_ = currentMp3_ = 0;
  mp3StopPosition_ = 0;
  initialised_ = true;
  return 1;
}

int32_t DXSound::EnumerateDevices() {
  FreeDevices();
  devices_ = AllocArray<SoundDeviceInfo*>(&block_, kMaxDevices);
  if (!devices_) return 0;
  std::vector<std::string> names;
  names.push_back("");  // the default device, with the all-zero id
  for (const std::string& n : platform::AlDevice::OutputNames()) names.push_back(n);
  for (const std::string& n : names) {
    // The list holds 16 devices; later ones are not recorded.
    if (deviceCount_ >= kMaxDevices) break;
    platform::AlDevice probe;
    // Each candidate is really opened at the mix rate; one that does not open is left out of the
    // list.
    if (!probe.Open(n.empty() ? nullptr : n.c_str(), kMixRate)) continue;
    platform::AlDeviceCaps caps = probe.Caps();
    void* memory = block_.Alloc(sizeof(SoundDeviceInfo));
    if (!memory) break;
    SoundDeviceInfo* info = new (memory) SoundDeviceInfo();
    // The default device has no name in the list, so its description is the name the opened device
    // reports.
    CopyText(info->description, sizeof(info->description), n.empty() ? probe.Name() : n.c_str());
    CopyText(info->module, sizeof(info->module), "OpenAL");
    info->primary8Bit = info->primary16Bit = info->primaryMono = info->primaryStereo = 1;
    info->secondary8Bit = info->secondary16Bit = info->secondaryMono = info->secondaryStereo = 1;
    // Counted as in LogCaps: every source for the mixing buffers, the mono sources for the 3D
    // buffers.
    info->maxHardwareMixingBuffers = static_cast<uint32_t>(caps.monoSources + caps.stereoSources);
    info->freeHardware3DBuffers = static_cast<uint32_t>(caps.monoSources);
    info->guid = SoundDeviceGuid::FromName(n.c_str());
    devices_[deviceCount_++] = info;
  }
  // The probes leave no context current: give ours back.
  device_.MakeCurrent();
  return deviceCount_;
}

SoundDeviceInfo* DXSound::GetDevice(int32_t i) {
  if (!devices_ || i < 0 || i >= deviceCount_ || i >= kMaxDevices) return nullptr;
  return devices_[i];
}

bool DXSound::Render(int16_t* out, int32_t frames) { return device_.Render(out, frames); }

void DXSound::ProcessCommands(SoundCommand* first) {
  if (!initialised_) return;
  device_.MakeCurrent();
  // Commands run in list order and take effect at once, except plays, which are only queued here
  // and started by Update.
  for (SoundCommand* c = first; c; c = c->next) {
    // p and l are two views of the same record; each case uses the one its code carries.
    auto* p = static_cast<SoundParams*>(c->params);
    auto* l = static_cast<const SoundListener*>(c->params);
    // The music transport codes take no record; every other code needs one.
    bool transport = c->code >= SC_NextMp3 && c->code <= SC_PauseMp3;
    if (!c->params && !transport) continue;
    switch (c->code) {
      case SC_SetValue: userValue_ = p->flag; break;
      case SC_LoadSound: LoadSound(p); break;
      case SC_CreateEmitter: CreateEmitter(p); break;
      case SC_ReleaseEmitter: ReleaseEmitter(p); break;
      case SC_DestroySound: DestroySound(p); break;
      case SC_PlaySound: PlayOneShot(p); break;
      case SC_Play3DSound: PlayOnEmitter(p, 0); break;
      case SC_Play3DSoundLoop: PlayOnEmitter(p, 1); break;
      case SC_SetEmitterPosition: SetEmitterPosition(p); break;
      case SC_SetEmitterVelocity: SetEmitterVelocity(p); break;
      case SC_SetListenerPosition: SetListenerPosition(l); break;
      case SC_SetListenerVelocity: SetListenerVelocity(l); break;
      case SC_SetListenerOrientation: SetListenerOrientation(l); break;
      case SC_AddMp3:
      case SC_NextMp3:
      case SC_PlayMp3:
      case SC_StopMp3:
      case SC_PauseMp3:
      case SC_SetMp3Volume:
      case SC_GetMp3Volume:
      case SC_GetMp3FileName:
      case SC_GetNumLoadedMp3:
      case SC_GetCurrentMp3Index: RunMusicCommand(c->code, p); break;
      case SC_SetGlobalVolume:
        p->value = std::clamp(p->value, 0.0f, 1.0f);
        // std::clamp passes a NaN through, since every comparison with it is false; a NaN compares
        // unequal to itself, so this test turns it into silence.
        if (p->value != p->value) p->value = 0.0f;
        device_.SetMasterLevel(VolumeFactorToLevel(p->value));
        break;
      case SC_GetGlobalVolume: p->value = VolumeLevelToFactor(device_.MasterLevel()); break;
      default:
        // Pan, frequency and volume of single sounds, stops, copies and the
        // unnumbered codes do nothing here.
        break;
    }
  }
}
