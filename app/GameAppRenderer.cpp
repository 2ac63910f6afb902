// The renderer's place in the application: made after the sound, its device
// initialised from the video configuration once the device flags are saved,
// and its first states and clear sent after the window is shown.
#include <cstring>

#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "platform/sdl/SdlVideo.h"
#include "render/MultiApiGraphic.h"
#include "render/gl/DirectXGraphic.h"

MultiApiGraphic* GameApp::MakeDeviceRenderer(MemoryBlock& memory) {
  return NewInBlock<DirectXGraphic>(memory, kRendererTextures, kRendererBuffers);
}

// The renderer, with its mouse cursor sized from the screen width.
bool GameApp::CreateRenderer() {
  renderer = rendererMaker_ != nullptr ? rendererMaker_(block) : MakeDeviceRenderer(block);
  if (renderer == nullptr) {
    Log("GameZD: the renderer could not be made; the game stops\n");
    return false;
  }
  renderer->SetCursorSize(video->width);
  return true;
}

// The device for the screen mode on the main window. Without it the game
// cannot show anything: the start-up ends.
bool GameApp::InitRendererDevice() {
  if (video->InitRenderer(renderer) == 0) {
    Log("GameZD: the renderer did not initialise a %d x %d device in %d bits on the \"%s\" video driver; the "
        "game stops\n",
        video->width, video->height, video->colourDepth, platform::VideoDriverName());
    return false;
  }
  // So do the driver's libraries that the device loaded.
  platform::KeepLoadedLibraries();
  DeviceInfo info;
  info.adapter = video->adapter;
  renderer->GetDeviceInfo(&info);
  Log("GameZD: drawing %d x %d in %d bits on \"%s\" (%s)\n", video->width, video->height, video->colourDepth,
      info.description, info.driver);
  // Only a screen makes the present wait; a headless driver's does not.
  const char* driver = platform::VideoDriverName();
  paceFrames_ = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  return true;
}

// Cull counter-clockwise faces, solid fill.
void GameApp::RunStartupRenderStates() { renderer->Execute(video->StartupChain()); }

// Black, depth 1.0, stencil 0, colour and depth cleared.
void GameApp::ClearFirstFrame() {
  ClearValues values;
  values.colour = 0;
  values.z = 1.0f;
  values.stencil = 0.0f;
  values.flags = CLEAR_COLOUR | CLEAR_DEPTH;
  renderer->Command(GC_SetClearValues, &values);
  renderer->Command(GC_Clear);
}
