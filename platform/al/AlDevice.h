#pragma once
// An OpenAL Soft output: a playback device and its context, or a loopback
// device whose mix the caller pulls (tests, and any machine without a sound
// card). The listener is given in the engine's left-handed coordinates (x
// right, y up, z forward); the layer turns them into OpenAL's right-handed
// ones by negating z, here and in every positioned buffer.
//
// Listener changes are held until CommitListener, so that all the changes of
// one frame take effect together.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Gains in hundredths of a decibel, as the engine's volumes travel: 0 is full
// level, -10000 (and anything lower) silence.
constexpr int32_t kAlLevelSilent = -10000;
float AlLevelToGain(int32_t level);

struct AlDeviceCaps {
  int32_t monoSources = 0;    // sources that can play a mono buffer at once
  int32_t stereoSources = 0;  // sources that can play a stereo buffer at once
};

class AlDevice {
public:
  AlDevice() = default;
  ~AlDevice();
  AlDevice(const AlDevice&) = delete;
  AlDevice& operator=(const AlDevice&) = delete;

  // The names of the playback devices OpenAL offers, in its order.
  static std::vector<std::string> OutputNames();

  // Opens the named playback device (null or "": the default) with a context
  // at rate samples per second. False when either cannot be made.
  bool Open(const char* name, int32_t rate);
  // Opens a loopback device mixing 16-bit stereo at rate; Render pulls it.
  bool OpenLoopback(int32_t rate);
  void Close();
  bool IsOpen() const { return context_ != nullptr; }
  bool IsLoopback() const { return loopback_; }
  const char* Name() const { return name_.c_str(); }
  int32_t Rate() const { return rate_; }
  AlDeviceCaps Caps() const;
  // The context as an opaque pointer (the music thread binds it).
  void* Context() const { return context_; }

  // Makes this device's context the current one, when another is.
  void MakeCurrent();

  // Loopback only: mixes frames stereo frames into out (2 x frames values).
  // False on a playback device.
  bool Render(int16_t* out, int32_t frames);

  void SetListenerPosition(const float position[3]);
  void SetListenerVelocity(const float velocity[3]);
  void SetListenerOrientation(const float front[3], const float top[3]);
  // Passes the held listener changes to OpenAL.
  void CommitListener();

  // The level of everything the device plays (the listener gain).
  void SetMasterLevel(int32_t level);
  int32_t MasterLevel() const { return masterLevel_; }

private:
  bool MakeContext(const int* attributes);

  void* device_ = nullptr;
  void* context_ = nullptr;
  bool loopback_ = false;
  int32_t rate_ = 0;
  std::string name_;
  float position_[3] = {0, 0, 0};
  float velocity_[3] = {0, 0, 0};
  float orientation_[6] = {0, 0, 1, 0, 1, 0};
  int32_t masterLevel_ = 0;
};

}  // namespace platform
