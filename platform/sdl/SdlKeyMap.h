#pragma once
// Keys and typed text as the game's window code reads them: keys by their
// virtual-key numbers (letters and digits by their upper-case character,
// VK_RETURN 0x0D, VK_LEFT 0x25, VK_F1 0x70 ...), typed text in the
// Windows-1252 code page.
#include <cstdint>

namespace platform {

// Virtual-key numbers the map produces beyond letters and digits.
enum VirtualKey : uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
};

// The virtual key of an SDL key code (SDL_Keycode); 0 for keys the game has
// no number for.
uint32_t VirtualKeyFromSdl(int32_t sdlKey);

// The character a key types by itself when the text input does not report
// it (Return, Backspace, Tab, Escape), as the key's translation always gave
// them; 0 for other keys.
uint32_t ControlCharacterOfKey(uint32_t virtualKey);

// Converts UTF-8 text to Windows-1252 into out (at most capacity bytes, no
// terminator). Characters outside the code page and malformed sequences are
// dropped. Returns the number of bytes written.
int32_t Utf8ToWindows1252(const char* utf8, uint8_t* out, int32_t capacity);

}  // namespace platform
