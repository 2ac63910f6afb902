#pragma once
// The keyboard and mouse as the game asks about them between messages:
// whether a key (by its virtual-key number) is down now, and moving the
// mouse cursor to a point of a window.
#include <cstdint>

namespace platform {

class SdlWindow;

// Virtual-key numbers of the mouse buttons.
enum MouseButtonKey : uint32_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
};

// Mouse button bits of MouseButtonsDown.
enum : uint32_t {
  kMouseLeft = 0x1,
  kMouseMiddle = 0x2,
  kMouseRight = 0x4,
};

// True when the key with this virtual-key number is down, as the last
// pumped events left the keyboard and the mouse.
bool IsVirtualKeyDown(uint32_t virtualKey);

// The same test on a given state: keyState holds one byte per SDL scancode
// (non-zero = down, as SDL_GetKeyboardState gives it), keyCount entries;
// mouseButtons the kMouse* bits.
bool IsVirtualKeyDownIn(uint32_t virtualKey, const uint8_t* keyState, int32_t keyCount, uint32_t mouseButtons);

// The kMouse* bits of the buttons down now.
uint32_t MouseButtonsDown();

// Moves the mouse cursor to a client point of the window (the window then
// receives the move as a WM_MOUSEMOVE). False without a window.
bool WarpCursor(SdlWindow& window, int32_t x, int32_t y);

// The system's mouse pointer, hidden (or shown again) wherever it is over
// one of the program's windows; elsewhere the desktop shows its own. A game
// that draws its own pointer hides it, so that one pointer is seen.
void ShowSystemPointer(bool show);
bool SystemPointerShown();

}  // namespace platform
