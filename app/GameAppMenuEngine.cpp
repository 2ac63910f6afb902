// The menu engine's place in the application: made right after the
// renderer, set up on it once the standard and shell natives exist, updated
// in every frame and its head chain run at the start of the 2D layer, and
// deleted before the renderer (its kits' scene objects make the renderer
// forget what it keeps for them).
#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "database/Database.h"
#include "display/MenuEngine.h"
#include "gui/GuiManager.h"
#include "render/MultiApiGraphic.h"

namespace {

// The texture format of the video device the settings choose; every kit's
// scene load gets it.
constexpr const char* kSurfaceFormatPath = "Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.SurfaceFormat";

}  // namespace

bool GameApp::CreateMenuEngine() {
  menuEngine = NewInBlock<MenuEngine>(block);
  if (menuEngine == nullptr) {
    Log("GameZD: the menu engine could not be made; the game stops\n");
    return false;
  }
  return true;
}

// The pools, the records and the 2D layer's lens, camera and head chain,
// over the whole screen.
bool GameApp::InitMenuEngine() {
  int32_t surfaceFormat = 0;
  if (Database* local = LocalDatabase()) surfaceFormat = local->GetIntData(kSurfaceFormatPath, 1, 1);
  if (!menuEngine->Init(renderer, video->screenViewport, kMenuKits, kMenuSprites, surfaceFormat, kMenuNearPlane,
                        kMenuFarPlane, kMenuMultiStage)) {
    Log("GameZD: the menu engine could not be set up for %u x %u with %d kits and %d sprites; the game stops\n",
        video->screenViewport.width, video->screenViewport.height, kMenuKits, kMenuSprites);
    return false;
  }
  return true;
}

// The 2D layer opens with the menu engine's head chain: full-screen
// viewport, culling off, clipping on, the layer's matrices, no sorting.
void GameApp::DrawMenuLayer() {
  if (menuEngine == nullptr || menuEngine->HeadChain() == nullptr) return;
  renderer->Execute(menuEngine->HeadChain());
  // The GUI's whole tree, over the head's 2D state.
  if (gui != nullptr && gui->RootDisplayRecord() != nullptr) renderer->Execute(gui->RootDisplayRecord());
}
