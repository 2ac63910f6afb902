/*
 * Wraps one OpenAL device and its context. Open and OpenLoopback first close any earlier device
 * and quiet the backends' standard-error output, then build the context through MakeContext, which
 * makes it current and sets the distance model and a listener gain of 1. Listener setters only
 * copy into member arrays; CommitListener and SetMasterLevel make this context current and pass
 * the values to OpenAL. The loopback entry points are looked up once and shared by OpenLoopback
 * and Render.
 */
#include "platform/al/AlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

// Levels are hundredths of a decibel, so gain is 10^(level/2000): -600 gives 10^-0.3, about 0.5,
// and 0 gives 1. Positive levels give gains above 1.
float AlLevelToGain(int32_t level) {
  if (level <= kAlLevelSilent) return 0.0f;
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

namespace {

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

struct LoopbackFunctions {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  bool ok = false;
};

// A function-local static runs the lookup once, on first use. ok is set only when all three entry
// points were found. Render relies on loopback_, which OpenLoopback sets only after checking ok.
const LoopbackFunctions& Loopback() {
  static LoopbackFunctions f = [] {
    LoopbackFunctions r;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return r;
    r.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    r.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    r.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    r.ok = r.open && r.supported && r.render;
    return r;
  }();
  return f;
}

// A list of zero-terminated names ended by an empty one.
std::vector<std::string> SplitList(const ALCchar* list) {
  // A null list gives an empty vector; each step skips one name and its terminator.
  std::vector<std::string> out;
  while (list && *list) {
    out.emplace_back(list);
    list += std::strlen(list) + 1;
  }
  return out;
}

bool EnumerateAll() { return alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE; }

// ALSA's error handler, which says nothing.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Before OpenAL first looks for a device: on a machine without one, OpenAL
// Soft and the ALSA library it opens would each write their failures to the
// standard error, several lines for every device tried; the game's log says
// in one line that it has no sound device. OpenAL's own log stays as the
// user sets it (ALSOFT_LOGLEVEL); the ALSA library is reached by name, as
// OpenAL Soft reaches it, so that nothing links it here.
void QuietBackends() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The final 0 keeps a value the user already set.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    // Without the ALSA library there is nothing to quiet.
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
  });
}

}  // namespace

AlDevice::~AlDevice() { Close(); }

std::vector<std::string> AlDevice::OutputNames() {
  QuietBackends();
  if (EnumerateAll()) return SplitList(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
  return SplitList(alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
}

// context_ is set only on success. A failure leaves device_ open for the caller to Close. The last
// alGetError clears errors left by the setup calls.
bool AlDevice::MakeContext(const int* attributes) {
  ALCcontext* ctx = alcCreateContext(Dev(device_), attributes);
  if (!ctx) return false;
  context_ = ctx;
  alcMakeContextCurrent(ctx);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
  alGetError();
  return true;
}

bool AlDevice::Open(const char* name, int32_t rate) {
  Close();
  QuietBackends();
  // An empty name is passed as null, which asks OpenAL for its default device.
  ALCdevice* dev = alcOpenDevice(name && *name ? name : nullptr);
  if (!dev) return false;
  device_ = dev;
  const int attributes[] = {ALC_FREQUENCY, rate, 0};
  if (!MakeContext(attributes)) {
    Close();
    return false;
  }
  // The name the opened device reports, so the default device is named too.
  const ALCchar* real =
      alcGetString(dev, EnumerateAll() ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
  name_ = real ? real : "";
  // The granted rate may differ from the request; if the query leaves the value untouched, the
  // requested rate is kept.
  ALCint frequency = rate;
  alcGetIntegerv(dev, ALC_FREQUENCY, 1, &frequency);
  rate_ = frequency;
  return true;
}

bool AlDevice::OpenLoopback(int32_t rate) {
  Close();
  QuietBackends();
  const LoopbackFunctions& f = Loopback();
  if (!f.ok) return false;
  ALCdevice* dev = f.open(nullptr);
  if (!dev) return false;
  device_ = dev;
  loopback_ = true;
  // Only 16-bit stereo is asked for, matching Render's two int16 values per frame.
  if (!f.supported(dev, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
    Close();
    return false;
  }
  const int attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                            ALC_FREQUENCY, rate, 0};
  if (!MakeContext(attributes)) {
    Close();
    return false;
  }
  name_ = "Loopback";
  // A loopback device mixes at exactly the format it was given, so the requested rate is the real
  // one.
  rate_ = rate;
  return true;
}

// Unbinds the context only when it is current, and destroys it before the device. Resets every
// field except the listener arrays, so a closed device reports rate 0, an empty name and level 0.
void AlDevice::Close() {
  if (context_) {
    if (alcGetCurrentContext() == Ctx(context_)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
  context_ = nullptr;
  device_ = nullptr;
  loopback_ = false;
  rate_ = 0;
  name_.clear();
  masterLevel_ = 0;
}

AlDeviceCaps AlDevice::Caps() const {
  AlDeviceCaps caps;
  // All zeros when no device is open.
  if (!device_) return caps;
  ALCint mono = 0, stereo = 0;
  alcGetIntegerv(Dev(device_), ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(Dev(device_), ALC_STEREO_SOURCES, 1, &stereo);
  caps.monoSources = mono;
  caps.stereoSources = stereo;
  return caps;
}

void AlDevice::MakeCurrent() {
  if (context_ && alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

bool AlDevice::Render(int16_t* out, int32_t frames) {
  if (!loopback_ || !device_ || !out || frames <= 0) return false;
  MakeCurrent();
  // out must hold 2 x frames values.
  Loopback().render(Dev(device_), out, frames);
  return true;
}

void AlDevice::SetListenerPosition(const float p[3]) { std::memcpy(position_, p, sizeof(position_)); }

void AlDevice::SetListenerVelocity(const float v[3]) { std::memcpy(velocity_, v, sizeof(velocity_)); }

void AlDevice::SetListenerOrientation(const float front[3], const float top[3]) {
  std::memcpy(orientation_, front, 3 * sizeof(float));
  std::memcpy(orientation_ + 3, top, 3 * sizeof(float));
}

void AlDevice::CommitListener() {
  if (!context_) return;
  MakeCurrent();
  alListener3f(AL_POSITION, position_[0], position_[1], -position_[2]);
  alListener3f(AL_VELOCITY, velocity_[0], velocity_[1], -velocity_[2]);
  const float orientation[6] = {orientation_[0], orientation_[1], -orientation_[2],
                                orientation_[3], orientation_[4], -orientation_[5]};
  alListenerfv(AL_ORIENTATION, orientation);
  alGetError();  // a degenerate orientation is refused and the old one kept
}

// Open and OpenLoopback begin with Close, which resets the stored level to 0, matching the gain of
// 1 that MakeContext sets.
void AlDevice::SetMasterLevel(int32_t level) {
  masterLevel_ = level;
  if (!context_) return;
  MakeCurrent();
  alListenerf(AL_GAIN, AlLevelToGain(level));
  alGetError();
}

}  // namespace platform
