#include "app/SetupSources.h"

#include "app/SetupLanguage.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "render/gl/DirectXGraphic.h"
#include "sound/DXSound.h"

namespace {

// The capacities of the renderer that only enumerates.
constexpr int32_t kEnumerationTextures = 8;
constexpr int32_t kEnumerationBuffers = 8;

// The enumeration renderer with a hidden OpenGL window beside it for as long
// as it lives. The renderer describes an adapter from a context of its own
// that it makes and drops at once; without a window that keeps the OpenGL
// library in use, SDL would unload the driver right after, before it can be
// kept loaded (platform::KeepLoadedLibraries), and leak checkers would then
// report the driver's allocations as lost by unloaded code.
class EnumerationRenderer : public DirectXGraphic {
public:
  EnumerationRenderer() : DirectXGraphic(kEnumerationTextures, kEnumerationBuffers) {
    videoStarted_ = platform::StartVideo();
    if (videoStarted_) keeper_.Create("", 0, 0, 1, 1, nullptr, nullptr, platform::SdlWindow::kOpenGL);
  }
  ~EnumerationRenderer() override {
    keeper_.Destroy();
    if (videoStarted_) platform::StopVideo();
  }

private:
  bool videoStarted_ = false;
  platform::SdlWindow keeper_;
};

}  // namespace

DXSoundDevices::DXSoundDevices() : sound_(std::make_unique<DXSound>(nullptr, nullptr)) {}

DXSoundDevices::~DXSoundDevices() = default;

int32_t DXSoundDevices::Enumerate() { return sound_->EnumerateDevices(); }

const SoundDeviceInfo* DXSoundDevices::Device(int32_t i) { return sound_->GetDevice(i); }

SetupEnvironment DefaultSetupEnvironment() {
  SetupEnvironment environment;
  environment.makeRenderer = []() -> std::unique_ptr<MultiApiGraphic> {
    return std::make_unique<EnumerationRenderer>();
  };
  environment.dxVersion = 0;
  environment.makeSound = []() -> std::unique_ptr<SetupSoundDevices> { return std::make_unique<DXSoundDevices>(); };
  environment.userLanguage = [] { return UserLanguageId(); };
  environment.afterVideoEnumeration = [] { platform::KeepLoadedLibraries(); };
  return environment;
}
