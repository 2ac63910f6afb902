/*
 * Answers input questions between messages: whether a key, given by its virtual-key number, is
 * down now, where the mouse buttons stand, moving the cursor, and showing or hiding the system
 * pointer. Key tests run over SDL's keyboard state, mapping each pressed scancode through SDL's
 * keycode and VirtualKeyFromSdl, so the answer depends on the current keyboard layout.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL2/SDL.h>

#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlWindow.h"

namespace platform {

bool IsVirtualKeyDownIn(uint32_t virtualKey, const uint8_t* keyState, int32_t keyCount, uint32_t mouseButtons) {
  switch (virtualKey) {
    // Mouse virtual keys are tested against the kMouse* bits by button, not by value: VK_RBUTTON
    // is 0x02 but its bit is kMouseRight, 0x4.
    case VK_LBUTTON: return (mouseButtons & kMouseLeft) != 0;
    case VK_RBUTTON: return (mouseButtons & kMouseRight) != 0;
    case VK_MBUTTON: return (mouseButtons & kMouseMiddle) != 0;
    default: break;
  }
  // VirtualKeyFromSdl gives 0 for unmapped keys, so virtual key 0 would otherwise match any
  // unmapped key held down.
  if (virtualKey == 0 || keyState == nullptr) return false;
  // Several keys share a number (both Shift keys, the keypad's Return...):
  // any of them down counts.
  for (int32_t code = 0; code < keyCount; ++code) {
    if (keyState[code] == 0) continue;
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code));
    if (key != SDLK_UNKNOWN && VirtualKeyFromSdl(static_cast<int32_t>(key)) == virtualKey) return true;
  }
  return false;
}

uint32_t MouseButtonsDown() {
  const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
  uint32_t bits = 0;
  // Reorders SDL's button mask into the kMouse* bits, which put middle at 0x2 and right at 0x4.
  if ((state & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0) bits |= kMouseLeft;
  if ((state & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0) bits |= kMouseMiddle;
  if ((state & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0) bits |= kMouseRight;
  return bits;
}

bool IsVirtualKeyDown(uint32_t virtualKey) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return IsVirtualKeyDownIn(virtualKey, state, count, MouseButtonsDown());
}

bool WarpCursor(SdlWindow& window, int32_t x, int32_t y) {
  SDL_Window* handle = static_cast<SDL_Window*>(window.NativeHandle());
  if (handle == nullptr) return false;
  // Callers give a point of the logical client area; SDL warps in real window coordinates.
  window.LogicalToWindow(&x, &y);
  SDL_WarpMouseInWindow(handle, x, y);
  return true;
}

void ShowSystemPointer(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// False whenever video is not started; SDL_QUERY reads the state without changing it.
bool SystemPointerShown() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

}  // namespace platform
