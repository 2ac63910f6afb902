/*
 * Turns SDL events into window messages in one process-wide deque and hands them out one at a
 * time. PeekWindowMessage pulls SDL events through Translate only when the deque is empty, so
 * posted messages, or messages left from an earlier event, leave first. One SDL event may add
 * several messages: a WM_SETCURSOR before each mouse message, or a WM_CHAR after some keys.
 * DispatchWindowMessage then finds the SdlWindow by id, or tries every window for id 0. SDL's
 * event queue is read only after VideoStarted is true.
 */
#include "platform/sdl/SdlEventPump.h"

#include <SDL2/SDL.h>

#include <deque>

#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace platform {
namespace {

// HTCLIENT: the pointer is over the client area.
constexpr int32_t kHitClient = 1;

std::deque<WindowMessage>& Pending() {
  // A function-local static, built on first use.
  static std::deque<WindowMessage> pending;
  return pending;
}

void Add(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  WindowMessage m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  Pending().push_back(m);
}

uint32_t ModifierFlags() {
  // The modifier state is read when the event is translated, not when it happened; only Shift and
  // Ctrl are reported.
  const SDL_Keymod mod = SDL_GetModState();
  uint32_t flags = 0;
  if ((mod & KMOD_SHIFT) != 0) flags |= MK_SHIFT;
  if ((mod & KMOD_CTRL) != 0) flags |= MK_CONTROL;
  return flags;
}

uint32_t ButtonFlags(uint32_t sdlButtons) {
  uint32_t flags = 0;
  if ((sdlButtons & SDL_BUTTON_LMASK) != 0) flags |= MK_LBUTTON;
  if ((sdlButtons & SDL_BUTTON_RMASK) != 0) flags |= MK_RBUTTON;
  if ((sdlButtons & SDL_BUTTON_MMASK) != 0) flags |= MK_MBUTTON;
  return flags;
}

// A pointer position in the window as the window's client point: mapped
// into the logical client area when the window has one.
int64_t ClientPoint(uint32_t windowId, int32_t x, int32_t y) {
  // When no window has this id, the raw SDL coordinates are used.
  if (SdlWindow* window = SdlWindow::FromId(windowId)) window->WindowToLogical(&x, &y);
  return MakeLParam(x, y);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  const uint32_t w = e.windowID;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Add(w, WM_ACTIVATE, WA_ACTIVE, 0);
      Add(w, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Add(w, WM_ACTIVATE, WA_INACTIVE, 0);
      Add(w, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      // The size comes from the window's client size, not from the event's data. An unknown window
      // id gives no WM_SIZE.
      if (SdlWindow* window = SdlWindow::FromId(w))
        Add(w, WM_SIZE, 0, MakeLParam(window->ClientWidth(), window->ClientHeight()));
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Add(w, WM_SIZE, 1, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (SdlWindow* window = SdlWindow::FromId(w))
        Add(w, WM_SIZE, 2, MakeLParam(window->ClientWidth(), window->ClientHeight()));
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Add(w, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Add(w, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void TranslateButton(const SDL_MouseButtonEvent& e) {
  uint32_t base;
  uint32_t mask;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      base = WM_LBUTTONDOWN;
      mask = MK_LBUTTON;
      break;
    case SDL_BUTTON_RIGHT:
      base = WM_RBUTTONDOWN;
      mask = MK_RBUTTON;
      break;
    case SDL_BUTTON_MIDDLE:
      base = WM_MBUTTONDOWN;
      mask = MK_MBUTTON;
      break;
    default:
      // Any other button, such as a side button, gives no message.
      return;
  }
  const bool down = e.state == SDL_PRESSED;
  uint32_t flags = ButtonFlags(SDL_GetMouseState(nullptr, nullptr)) | ModifierFlags();
  // The current state may not yet match this event, so the button's own bit is forced: set on a
  // press, cleared on a release.
  flags = down ? (flags | mask) : (flags & ~mask);
  // The message numbers of one button follow each other: down, up, double.
  uint32_t message = base + 1;
  // Up is base + 1. A press with an even click count gives base + 2, the double click; an odd
  // count gives base. Three quick clicks give DOWN, DBLCLK, DOWN.
  if (down) message = e.clicks >= 2 && e.clicks % 2 == 0 ? base + 2 : base;
  // The low word holds the hit-test code and the high word the message that follows.
  Add(e.windowID, WM_SETCURSOR, 0, MakeLParam(kHitClient, static_cast<int32_t>(message)));
  Add(e.windowID, message, flags, ClientPoint(e.windowID, e.x, e.y));
}

void TranslateKey(const SDL_KeyboardEvent& e) {
  const uint32_t key = VirtualKeyFromSdl(e.keysym.sym);
  if (key == 0) return;
  // Bit 0 is the repeat count of 1; bits 16 to 23 hold the low byte of SDL's scancode.
  uint32_t lparam = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFFu) << 16);
  if (e.state == SDL_PRESSED) {
    if (e.repeat != 0) lparam |= kKeyWasDown;
    Add(e.windowID, WM_KEYDOWN, key, lparam);
    // The WM_CHAR shares the key's lparam, including the repeat bit.
    if (const uint32_t c = ControlCharacterOfKey(key)) Add(e.windowID, WM_CHAR, c, lparam);
  } else {
    Add(e.windowID, WM_KEYUP, key, lparam | kKeyWasDown | kKeyReleased);
  }
}

void TranslateText(const SDL_TextInputEvent& e) {
  uint8_t bytes[sizeof e.text];
  const int32_t n = Utf8ToWindows1252(e.text, bytes, static_cast<int32_t>(sizeof bytes));
  // Every byte the conversion returns becomes one WM_CHAR with a repeat count of 1.
  for (int32_t i = 0; i < n; ++i) Add(e.windowID, WM_CHAR, bytes[i], 1);
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Window 0: Dispatch hands the close to every window.
      Add(0, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION:
      Add(e.motion.windowID, WM_SETCURSOR, 0, MakeLParam(kHitClient, WM_MOUSEMOVE));
      Add(e.motion.windowID, WM_MOUSEMOVE, ButtonFlags(e.motion.state) | ModifierFlags(),
          ClientPoint(e.motion.windowID, e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(e.button);
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0;
      int y = 0;
      const uint32_t buttons = SDL_GetMouseState(&x, &y);
      int32_t ox = 0;
      int32_t oy = 0;
      // SDL_GetMouseState gives a window-relative position. Adding ClientOrigin yields the screen
      // position that WM_MOUSEWHEEL carries.
      if (SdlWindow* window = SdlWindow::FromId(e.wheel.windowID)) window->ClientOrigin(&ox, &oy);
      int32_t notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // The notches times kWheelDelta are cut to a signed 16-bit value for the high word of
      // wparam.
      const uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelDelta));
      Add(e.wheel.windowID, WM_MOUSEWHEEL, (delta << 16) | ButtonFlags(buttons) | ModifierFlags(),
          MakeLParam(x + ox, y + oy));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key);
      break;
    case SDL_TEXTINPUT:
      TranslateText(e.text);
      break;
    default:
      break;
  }
}

}  // namespace

bool PeekWindowMessage(WindowMessage& out) {
  auto& pending = Pending();
  if (pending.empty() && VideoStarted()) {
    SDL_Event e;
    while (pending.empty() && SDL_PollEvent(&e) != 0) Translate(e);
  }
  if (pending.empty()) return false;
  out = pending.front();
  pending.pop_front();
  return true;
}

bool WaitWindowMessage(int32_t timeoutMs) {
  if (!Pending().empty()) return true;
  if (!VideoStarted()) return false;
  // The event is only waited for, not removed; the next Peek translates it.
  if (timeoutMs < 0) return SDL_WaitEvent(nullptr) != 0;
  return SDL_WaitEventTimeout(nullptr, timeoutMs) != 0;
}

int64_t DispatchWindowMessage(const WindowMessage& message) {
  if (message.window != 0) {
    SdlWindow* window = SdlWindow::FromId(message.window);
    // A message for a window id that no longer exists is dropped with result 0.
    return window != nullptr ? window->Deliver(message) : 0;
  }
  int64_t result = 0;
  // A procedure may destroy windows: walk from the end so none is skipped.
  for (int32_t i = SdlWindow::Count() - 1; i >= 0; --i)
    if (SdlWindow* window = SdlWindow::At(i)) result = window->Deliver(message);
  return result;
}

// Appended after anything already pending, but still ahead of SDL events not yet polled.
void PostWindowMessage(const WindowMessage& message) { Pending().push_back(message); }

void FlushWindowMessages() {
  Pending().clear();
  // Both queues are cleared, so no event that arrived before the flush is translated afterwards.
  if (VideoStarted()) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace platform
