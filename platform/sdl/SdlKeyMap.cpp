/*
 * Translates SDL input into the game's terms: key codes become virtual-key numbers, keys that type
 * control characters get them, and UTF-8 text becomes Windows-1252 bytes. Ranges that are
 * contiguous in SDL are mapped by offset, and the rest by a switch.
 */
#include "platform/sdl/SdlKeyMap.h"

#include <SDL2/SDL.h>

#include "platform/Cp1252.h"

namespace platform {

uint32_t VirtualKeyFromSdl(int32_t sdlKey) {
  // SDL's letter codes are the lower-case characters, so SDLK_c maps to 'A' + 2 = 'C'.
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return static_cast<uint32_t>('A' + (sdlKey - SDLK_a));
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return static_cast<uint32_t>('0' + (sdlKey - SDLK_0));
  // F1 to F12 are consecutive in both numberings: SDLK_F5 gives 0x70 + 4 = 0x74.
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(sdlKey - SDLK_F1);
  // Keypad 1 to 9 are contiguous in SDL but keypad 0 is not, so it is handled in the switch;
  // SDLK_KP_3 gives 0x60 + 1 + 2 = 0x63.
  if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<uint32_t>(sdlKey - SDLK_KP_1);
  switch (sdlKey) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    // Left and right variants, and the two Return keys, share one number, so a caller cannot tell
    // them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
  }
}

// Maps only the four keys whose characters the text input does not report, to their ASCII control
// codes.
uint32_t ControlCharacterOfKey(uint32_t virtualKey) {
  switch (virtualKey) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

// Stops at the terminating NUL or when capacity bytes are written; a capacity of 0 or less writes
// nothing.
int32_t Utf8ToWindows1252(const char* utf8, uint8_t* out, int32_t capacity) {
  if (utf8 == nullptr || out == nullptr) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  int32_t written = 0;
  while (*p != 0 && written < capacity) {
    uint32_t cp;
    int32_t extra;
    // The lead byte fixes how many continuation bytes follow, and its payload bits start the code
    // point.
    if (*p < 0x80) {
      cp = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      // Example: "é" is C3 A9; 0xC3 & 0x1F = 0x03, then (0x03 << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29
      // = 0xE9.
      cp = *p & 0x1Fu;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0Fu;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07u;
      extra = 3;
    } else {
      ++p;  // a stray continuation or invalid lead byte
      continue;
    }
    ++p;
    bool whole = true;
    for (int32_t i = 0; i < extra; ++i) {
      // The terminating NUL also fails this test, so a sequence cut off at the end never reads
      // past it.
      if ((*p & 0xC0) != 0x80) {
        whole = false;  // cut short: the next byte starts over
        break;
      }
      cp = (cp << 6) | (*p & 0x3Fu);
      ++p;
    }
    // p was left on the byte that broke the sequence, so that byte is read again as a lead byte.
    if (!whole) continue;
    const int32_t b = Cp1252ByteOfCodePoint(cp);
    // Only a positive result is written; anything else drops the character without advancing
    // written.
    if (b > 0) out[written++] = static_cast<uint8_t>(b);
  }
  return written;
}

}  // namespace platform
