#pragma once
// The game's GUI manager: the GUI manager of the main window. Beside the
// base manager it knows the window and the menu engine: the GUI's screen is
// the menu engine's viewport, window coordinates are scaled from the client
// area to it, the mouse cursor the renderer draws follows the window's
// mouse moves, keys are read from the keyboard and the scripts can move the
// system cursor.
#include <cstdint>

#include "gui/GuiManager.h"

class MenuEngine;

namespace platform {
class SdlWindow;
}

class GameGuiManager : public GuiManager {
public:
  GameGuiManager() = default;

  // After Bind: the screen from the menu engine's viewport (0 x 0 without
  // one, else the client area), the scale viewport / client area when both
  // exist, and the cursor hooks to the menu engine. Either may be null.
  void AttachDisplay(MenuEngine* menuEngine, platform::SdlWindow* window);

  // 1 when the key (a virtual-key number, mouse buttons 1, 2 and 4
  // included) is down, else 0.
  int GetKeyState(int32_t key) override;
  // Moves the system cursor to the client point (x / scale x, y / scale y),
  // truncated, and swallows the mouse move this causes; nothing without a
  // window.
  void SetCursorPos(int32_t x, int32_t y) override;

  MenuEngine* Engine() const { return menuEngine_; }
  platform::SdlWindow* Window() const { return window_; }

private:
  static void MoveMouseCursor(void* context, int32_t x, int32_t y);
  static void ShowCursor(void* context);

  MenuEngine* menuEngine_ = nullptr;
  platform::SdlWindow* window_ = nullptr;
};
