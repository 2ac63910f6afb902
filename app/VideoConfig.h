#pragma once
// What the game needs to open its window and, later, its 3D device: the
// screen mode chosen in the setup (size and colour depth), the display
// adapter, the texture depth, the window's place and size, and the chosen
// sound device's identifier. Start-up fills it from the local settings and
// makes the main window from it.
//
// The renderer's part (its initialisation from these values, the start-up
// command chain of cull and fill modes, and the PC evaluation of the
// display quality) joins this class together with the renderer.
#include <cstdint>

#include "render/RenderRecords.h"

class DatabaseObject;
class GameApp;

class VideoConfig {
public:
  // Style of the main window: a frameless popup the size of the screen mode.
  static constexpr uint32_t kWindowStylePopup = 0x80000000u;

  explicit VideoConfig(GameApp* owner);

  // Width, height and colour depth from a mode bit (below); any other value
  // leaves them. Then the screen viewport becomes (0, 0, width, height).
  //   1 640x480x16    2 640x480x32    4 800x600x16    8 800x600x32
  //   16 1024x768x16  32 1024x768x32  64 1280x960x16  128 1280x960x32
  //   1024 1600x1200x16               2048 1600x1200x32
  void SetModeBits(int32_t bits);
  void SetTextureDepth(int32_t bits) { textureDepth = bits; }
  void SetAdapter(int32_t index) { adapter = index; }
  // The four words of the chosen sound device's identifier, from
  // "Options.fkIDSoundDevice.SoundDevice.GUID1" to "...GUID4" at the first
  // row of Options.
  void ReadSoundDevice(DatabaseObject* database);
  // The window's outer size: the popup window has no frame, so it is the
  // screen mode's size.
  void ComputeWindowSize();

  GameApp* app;
  int32_t cullMode = 1;
  int32_t fillMode = 1;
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
