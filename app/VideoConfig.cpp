/*
 * Turns the local settings into the screen size, colour and texture depth, display adapter and
 * sound device identifier, then passes them to the renderer's Init on the main window.
 * ComputeWindowSize and InitRenderer read the width and height that ReadSettings sets, so calling
 * them first uses the 640x480 defaults.
 */
#include "app/VideoConfig.h"

#include "app/GameApp.h"
#include "core/Log.h"
#include "database/DatabaseObject.h"
#include "platform/sdl/SdlWindow.h"
#include "render/MultiApiGraphic.h"

namespace {

// One setup mode: the single bit stored in the settings, and the screen size and colour depth it
// selects.
struct ScreenMode {
  int32_t bit;
  int32_t width;
  int32_t height;
  int32_t depth;
};

// Bits are compared for equality, so a combined value such as 3 matches no entry and leaves the
// size as it was.
constexpr ScreenMode kModes[] = {
    {1, 640, 480, 16},     {2, 640, 480, 32},      {4, 800, 600, 16},     {8, 800, 600, 32},
    {16, 1024, 768, 16},   {32, 1024, 768, 32},    {64, 1280, 960, 16},   {128, 1280, 960, 32},
    {1024, 1600, 1200, 16}, {2048, 1600, 1200, 32},
};

}  // namespace

VideoConfig::VideoConfig(GameApp* owner) : app(owner) {
  // Cull mode runs first, then fill mode, each pointing at its mode word here; the null next ends
  // the chain.
  startupChain[0] = GraphicCommand{GC_SetCullMode, &cullMode, &startupChain[1]};
  startupChain[1] = GraphicCommand{GC_SetFillMode, &fillMode, nullptr};
}

void VideoConfig::SetModeBits(int32_t bits) {
  for (const ScreenMode& m : kModes) {
    if (m.bit != bits) continue;
    width = m.width;
    height = m.height;
    colourDepth = m.depth;
    break;
  }
  // The viewport is reset even when no bit matched, from the size kept.
  screenViewport.x = 0;
  screenViewport.y = 0;
  screenViewport.width = static_cast<uint32_t>(width);
  screenViewport.height = static_cast<uint32_t>(height);
}

void VideoConfig::SetTextureDepth(int32_t bits) {
  if (bits == 16 || bits == 32) {
    textureDepth = bits;
    return;
  }
  Log("VideoConfig: a texture depth of %d bits is neither 16 nor 32; %d bits are kept\n", bits, textureDepth);
}

void VideoConfig::ReadSoundDevice(DatabaseObject* database) {
  if (database == nullptr) return;
  static const char* const kPaths[4] = {
      "Options.fkIDSoundDevice.SoundDevice.GUID1", "Options.fkIDSoundDevice.SoundDevice.GUID2",
      "Options.fkIDSoundDevice.SoundDevice.GUID3", "Options.fkIDSoundDevice.SoundDevice.GUID4"};
  for (int32_t i = 0; i < 4; ++i) soundDevice[i] = static_cast<uint32_t>(database->GetIntData(kPaths[i], 0, 0));
}

void VideoConfig::ReadSettings(DatabaseObject* database) {
  if (database == nullptr) return;
  // This value picks the ConfigVideo row whose TexDepth is read below.
  const int32_t configRow = database->GetIntData("Options.ConfigVideo", 1, 1);
  SetModeBits(database->GetIntData("Options.fkIDVideoMode.VideoMode.Value", 1, 1));
  SetAdapter(database->GetIntData("Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.Index", 1, 1));
  SetTextureDepth(database->GetIntData("ConfigVideo.TexDepth", 1, configRow));
  ReadSoundDevice(database);
}

void VideoConfig::ComputeWindowSize() {
  outerWidth = width;
  outerHeight = height;
}

int32_t VideoConfig::InitRenderer(MultiApiGraphic* graphic) {
  if (graphic == nullptr) return 0;
  renderer = graphic;
  const int32_t adapters = graphic->GetAdapterCount();
  // With 0 adapters reported, only a negative index is replaced; with 2 adapters, index 2 becomes
  // 0.
  if (adapter < 0 || (adapters > 0 && adapter >= adapters)) {
    Log("VideoConfig: the settings name display adapter %d of %d; the first one is used\n", adapter, adapters);
    adapter = 0;
  }
  // Without an application or window, the renderer gets a null window handle.
  void* window = app != nullptr && app->window != nullptr ? app->window->NativeHandle() : nullptr;
  return graphic->Init(adapter, fullScreen != 0 ? kFullScreenFlags : kWindowedFlags, window, colourDepth, 0,
                       kDepthBits, 0, 1, width, height, 0);
}
