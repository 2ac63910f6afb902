#include "app/GameBuild.h"

#include "app/BlockObject.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "render/gl/DirectXGraphic.h"

namespace {

// The texture capacity of the renderer that only enumerates.
constexpr int32_t kEnumerationTextures = 8;

// The DirectX 7 enumeration renderer with a hidden OpenGL window beside it
// for as long as it lives, so that the OpenGL library it probes with stays
// loaded until it is kept (platform::KeepLoadedLibraries), as the game
// build's enumeration renderer does.
class DirectX7EnumerationRenderer : public DirectXGraphic {
public:
  DirectX7EnumerationRenderer() : DirectXGraphic(kEnumerationTextures, 0, DeviceProfile::DirectX7()) {
    sdlVideoStarted_ = platform::StartVideo();
    if (sdlVideoStarted_) keeper_.Create("", 0, 0, 1, 1, nullptr, nullptr, platform::SdlWindow::kOpenGL);
  }
  ~DirectX7EnumerationRenderer() override {
    keeper_.Destroy();
    if (sdlVideoStarted_) platform::StopVideo();
  }

private:
  bool sdlVideoStarted_ = false;
  platform::SdlWindow keeper_;
};

const GameBuild kGameBuild{GameBuildKind::kGame, "GameZD", &GameApp::MakeDeviceRenderer,
                           &DefaultSetupEnvironment};
const GameBuild kDirectX7Build{GameBuildKind::kDirectX7, "GameZD7", &MakeDirectX7Renderer,
                               &DirectX7SetupEnvironment};

}  // namespace

MultiApiGraphic* MakeDirectX7Renderer(MemoryBlock& memory) {
  return NewInBlock<DirectXGraphic>(memory, DirectXGraphic::kGameTextures, 0, DeviceProfile::DirectX7());
}

SetupEnvironment DirectX7SetupEnvironment() {
  SetupEnvironment environment = DefaultSetupEnvironment();
  environment.makeRenderer = []() -> std::unique_ptr<MultiApiGraphic> {
    return std::make_unique<DirectX7EnumerationRenderer>();
  };
  environment.dxVersion = 1;
  return environment;
}

const GameBuild& GetGameBuild(GameBuildKind kind) {
  return kind == GameBuildKind::kDirectX7 ? kDirectX7Build : kGameBuild;
}
