#pragma once
// The messages a window receives, in the form the engine's window procedures
// read them: a message number and two parameters packed as the game's window
// code has always read them (a position as x in the low and y in the high
// 16 bits of lparam, a key as its virtual-key number in wparam, and so on).
// The SDL back end (SdlEventPump) turns SDL's events into these; nothing
// outside platform/sdl sees an SDL type.
#include <cstdint>

namespace platform {

// Message numbers. The values are those the window code was written for.
enum WindowMessageId : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_ENTERMENULOOP = 0x0211,
  WM_EXITMENULOOP = 0x0212,
};

// WM_ACTIVATE's low word of wparam.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// Mouse messages' wparam: the buttons and modifier keys held.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// One wheel notch in WM_MOUSEWHEEL's high word of wparam.
constexpr int32_t kWheelDelta = 120;

// Key messages' lparam: bit 30 set when the key was already down (a
// repeat), bit 31 set on release; the repeat count (1) in the low word and
// the key's scan code in bits 16 to 23.
constexpr uint32_t kKeyWasDown = 0x40000000u;
constexpr uint32_t kKeyReleased = 0x80000000u;

struct WindowMessage {
  uint32_t window = 0;   // the window's id (SdlWindow::Id); 0 for every window
  uint32_t message = WM_NULL;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// Packs two 16-bit values as a message parameter (low word first).
inline int64_t MakeLParam(int32_t low, int32_t high) {
  return static_cast<int64_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                              ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
inline int32_t LowWord(uint64_t v) { return static_cast<int32_t>(v & 0xFFFFu); }
inline int32_t HighWord(uint64_t v) { return static_cast<int32_t>((v >> 16) & 0xFFFFu); }
// The signed 16-bit coordinates of a mouse message (positions left of or
// above the window are negative).
inline int32_t SignedLowWord(int64_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int32_t SignedHighWord(int64_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

}  // namespace platform
