#pragma once
// What the game needs to open its window and its 3D device: the screen mode
// chosen in the setup (size and colour depth), the display adapter, the
// texture depth, the window's place and size, and the chosen sound device's
// identifier. Start-up fills it from the local settings, makes the main
// window from it and initialises the renderer through it; after the window
// is shown the renderer runs its start-up chain (cull and fill modes).
#include <cstdint>

#include "render/GraphicCommand.h"
#include "render/RenderRecords.h"

class DatabaseObject;
class GameApp;
class MultiApiGraphic;

class VideoConfig {
public:
  // Style of the main window: a frameless popup the size of the screen mode.
  static constexpr uint32_t kWindowStylePopup = 0x80000000u;
  // The renderer's initialisation flags: full screen with the flip swap
  // effect, or windowed.
  static constexpr uint32_t kFullScreenFlags = 3;
  static constexpr uint32_t kWindowedFlags = 0;
  static constexpr int32_t kDepthBits = 16;

  explicit VideoConfig(GameApp* owner);
  VideoConfig(const VideoConfig&) = delete;
  VideoConfig& operator=(const VideoConfig&) = delete;

  // Width, height and colour depth from a mode bit (below); any other value
  // leaves them. Then the screen viewport becomes (0, 0, width, height).
  //   1 640x480x16    2 640x480x32    4 800x600x16    8 800x600x32
  //   16 1024x768x16  32 1024x768x32  64 1280x960x16  128 1280x960x32
  //   1024 1600x1200x16               2048 1600x1200x32
  void SetModeBits(int32_t bits);
  // 16 or 32; any other value (a missing or damaged setting) leaves the
  // depth as it is, with a log line.
  void SetTextureDepth(int32_t bits);
  void SetAdapter(int32_t index) { adapter = index; }
  // The four words of the chosen sound device's identifier, from
  // "Options.fkIDSoundDevice.SoundDevice.GUID1" to "...GUID4" at the first
  // row of Options.
  void ReadSoundDevice(DatabaseObject* database);
  // The whole configuration from the local settings: mode, adapter and
  // texture depth at the Options row whose key is 1 (the texture depth from
  // the ConfigVideo row that Options names), then the sound device.
  void ReadSettings(DatabaseObject* database);
  // The window's outer size: the popup window has no frame, so it is the
  // screen mode's size.
  void ComputeWindowSize();

  // Initialises the renderer for this configuration on the application's
  // main window and remembers it: 0 for a null renderer, else what the
  // renderer's Init returns (non-zero on success). An adapter the renderer
  // does not have (settings from another machine) is replaced by the first
  // one, with a log line.
  int32_t InitRenderer(MultiApiGraphic* graphic);
  // The two commands run once after the window is shown: cull mode, then
  // fill mode, each from its word here.
  GraphicCommand* StartupChain() { return &startupChain[0]; }

  GameApp* app;
  MultiApiGraphic* renderer = nullptr;
  int32_t cullMode = 1;
  int32_t fillMode = 1;
  GraphicCommand startupChain[2];
  ViewportDesc screenViewport;
  // The smallest mode until the settings name one.
  int32_t width = 640;
  int32_t height = 480;
  int32_t colourDepth = 16;
  int32_t textureDepth = 16;
  int32_t adapter = 0;
  int32_t fullScreen = 1;
  int32_t windowX = 0;
  int32_t windowY = 0;
  int32_t outerWidth = 0;
  int32_t outerHeight = 0;
  uint32_t windowStyle = kWindowStylePopup;
  uint32_t soundDevice[4] = {};
  int32_t soundPoolSize = 16;
  int32_t sound3DQuality = 1;
};
