#pragma once
// Where the setup takes its lists from: a renderer used only to enumerate
// the display adapters with their modes and capabilities, the sound output
// devices, and the user's language. The game uses the real ones; tests hand
// in their own.
#include <cstdint>
#include <functional>
#include <memory>

class DXSound;
class MultiApiGraphic;
struct SoundDeviceInfo;

// The sound output devices, enumerated once.
class SetupSoundDevices {
public:
  virtual ~SetupSoundDevices() = default;
  // Lists the devices; returns their number.
  virtual int32_t Enumerate() = 0;
  // Device i of the enumeration, null out of range.
  virtual const SoundDeviceInfo* Device(int32_t i) = 0;
};

// The sound back end's device list (an object without script program and
// window, made only to enumerate).
class DXSoundDevices : public SetupSoundDevices {
public:
  DXSoundDevices();
  ~DXSoundDevices() override;
  int32_t Enumerate() override;
  const SoundDeviceInfo* Device(int32_t i) override;

private:
  std::unique_ptr<DXSound> sound_;
};

struct SetupEnvironment {
  // The enumeration renderer; null means no display adapter can be listed.
  std::function<std::unique_ptr<MultiApiGraphic>()> makeRenderer;
  // 0 for the game's renderer, 1 for the DirectX 7 build's.
  int32_t dxVersion = 0;
  // The sound device list; null means no sound device.
  std::function<std::unique_ptr<SetupSoundDevices>()> makeSound;
  // The user's default language as a Windows language id.
  std::function<uint32_t()> userLanguage;
  // Run after the display adapters were enumerated (the real environment
  // keeps the graphics driver loaded, see platform::KeepLoadedLibraries).
  std::function<void()> afterVideoEnumeration;
};

// The game's environment: the OpenGL renderer with 8 textures and 8
// buffers, the OpenAL devices, the language of the user's locale.
SetupEnvironment DefaultSetupEnvironment();
