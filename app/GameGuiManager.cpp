#include "app/GameGuiManager.h"

#include "display/MenuEngine.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlWindow.h"

void GameGuiManager::AttachDisplay(MenuEngine* menuEngine, platform::SdlWindow* window) {
  menuEngine_ = menuEngine;
  window_ = window;
  const int32_t clientWidth = window != nullptr ? window->ClientWidth() : 0;
  const int32_t clientHeight = window != nullptr ? window->ClientHeight() : 0;
  SetScale(1.0f, 1.0f);
  if (menuEngine != nullptr) {
    const float width = static_cast<float>(menuEngine->GetViewportWidth());
    const float height = static_cast<float>(menuEngine->GetViewportHeight());
    SetScreenSize(width, height);
    // A client area without size (a minimised window) keeps the scale 1.
    if (clientWidth > 0 && clientHeight > 0)
      SetScale(width / static_cast<float>(clientWidth), height / static_cast<float>(clientHeight));
    CursorHooks hooks;
    hooks.setPosition = &MoveMouseCursor;
    hooks.show = &ShowCursor;
    hooks.context = menuEngine;
    SetCursorHooks(hooks);
  } else {
    SetScreenSize(static_cast<float>(clientWidth), static_cast<float>(clientHeight));
    SetCursorHooks(CursorHooks());
  }
}

int GameGuiManager::GetKeyState(int32_t key) {
  if (key <= 0) return 0;
  return platform::IsVirtualKeyDown(static_cast<uint32_t>(key)) ? 1 : 0;
}

void GameGuiManager::SetCursorPos(int32_t x, int32_t y) {
  if (window_ == nullptr) return;
  const int32_t clientX = static_cast<int32_t>(static_cast<float>(x) / ScaleX());
  const int32_t clientY = static_cast<int32_t>(static_cast<float>(y) / ScaleY());
  platform::WarpCursor(*window_, clientX, clientY);
  // The base disarms the next mouse move: the warp causes one.
  GuiManager::SetCursorPos(x, y);
}

void GameGuiManager::MoveMouseCursor(void* context, int32_t x, int32_t y) {
  static_cast<MenuEngine*>(context)->SetMousePosition(x, y);
}

// The pointer over the window: the system's is hidden (the game draws its
// own), then the device is asked to show its cursor, which on this device
// is the drawn one and never the system's.
void GameGuiManager::ShowCursor(void* context) {
  platform::ShowSystemPointer(false);
  static_cast<MenuEngine*>(context)->ShowSystemCursor();
}
