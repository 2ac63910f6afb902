// Window input: the main window's messages turned into GUI events sent to
// the root component, with arrow-key navigation of the focus before a key
// press is sent.
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "platform/sdl/WindowMessage.h"
#include "script/ScriptArgList.h"

namespace {
// NavigateByArrow compares these key codes against the wParam of a key message.
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
}  // namespace

// Every key is reported as 0.
int GuiManager::GetKeyState(int32_t) { return 0; }

// This moves nothing itself. It only disarms mouse moves, so the next WM_MOUSEMOVE updates the
// stored position but sends no event.
void GuiManager::SetCursorPos(int32_t, int32_t) { mouseMoveArmed_ = 0; }

// Values fill arguments 1 onward of the event's prebuilt message, and argument 0 is left as it is.
// Values beyond the message's length are dropped: a message of 3 arguments takes at most 2.
// Without a root the message is filled but not sent.
void GuiManager::SendEvent(int32_t e, const int32_t* values, int32_t count) {
  ScriptArgList& message = eventMessages_[ClampEvent(e)];
  for (int32_t i = 0; i < count && i + 1 < static_cast<int32_t>(message.Count()); ++i)
    message.At(i + 1)->SetInt(values[i]);
  if (root_ != nullptr) root_->SendMessage(message);
}

void GuiManager::NavigateByArrow(uint32_t key) {
  if (root_ == nullptr) return;
  GuiComponent* f = root_->GetFocusComponent();
  // With no focus, or a focus-locked one, arrows do not move focus.
  if (f == nullptr || f->FocusLock()) return;
  GuiComponent* n = nullptr;
  switch (key) {
    case kVkLeft: n = f->GetLeftComponent(); break;
    case kVkUp: n = f->GetUpComponent(); break;
    case kVkRight: n = f->GetRightComponent(); break;
    case kVkDown: n = f->GetDownComponent(); break;
    default: return;
  }
  // Focus moves through the neighbour's parent, by the neighbour's slot, and only when that parent
  // is an object. Otherwise nothing happens.
  if (n != nullptr && n->Parent() != nullptr && n->Parent()->IsObject())
    static_cast<GuiObject*>(n->Parent())->GiveFocus(n->Slot());
}

int GuiManager::HandleWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam) {
  using namespace platform;
  // Without a root every message is ignored, including WM_SIZE, so the scale is not updated.
  if (root_ == nullptr) return 0;
  // Button and wheel events use the position stored by the last WM_MOUSEMOVE, read before the
  // switch, not this message's lparam.
  const int32_t x = mouseX_, y = mouseY_;
  switch (message) {
    case WM_SIZE: {
      // A minimised window reports a zero size: the scale stays as it was
      // until the next size.
      int32_t w = LowWord(static_cast<uint64_t>(lparam));
      int32_t h = HighWord(static_cast<uint64_t>(lparam));
      // With screenRect_[2] = 800 and a width of 400, scaleX_ becomes 2, so window x 100 maps to
      // 200.
      if (screenRect_[2] > 0 && w > 0 && h > 0) {
        scaleX_ = screenRect_[2] / static_cast<float>(w);
        scaleY_ = screenRect_[3] / static_cast<float>(h);
      }
      return 0;
    }
    case WM_SETCURSOR:
      if (cursorHooks_.show != nullptr) cursorHooks_.show(cursorHooks_.context);
      return 1;
    case WM_KEYDOWN:
    case 0x0104: {  // WM_SYSKEYDOWN
      uint32_t key = static_cast<uint32_t>(wparam);
      // Navigation runs first, so the root receives the key-down with focus already moved.
      NavigateByArrow(key);
      int32_t v[2] = {static_cast<int32_t>(key), LowWord(static_cast<uint64_t>(lparam))};
      SendEvent(GUIEVENT_KEYDOWN, v, 2);
      return 0;
    }
    case WM_KEYUP:
    case 0x0105: {  // WM_SYSKEYUP
      int32_t v[1] = {static_cast<int32_t>(wparam)};
      SendEvent(GUIEVENT_KEYUP, v, 1);
      return 0;
    }
    case WM_CHAR: {
      // This fills the message directly, skipping SendEvent and ClampEvent: argument 1 gets the
      // low byte of wparam as a one-character string, and argument 2 gets the low word of lparam.
      ScriptArgList& m = eventMessages_[GUIEVENT_CHAR];
      char text[2] = {static_cast<char>(wparam & 0xFF), 0};
      m.At(1)->SetString(text);
      m.At(2)->SetInt(LowWord(static_cast<uint64_t>(lparam)));
      root_->SendMessage(m);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Signed words keep positions left of or above the window negative.
      int32_t cx = SignedLowWord(lparam), cy = SignedHighWord(lparam);
      if (cursorHooks_.setPosition != nullptr)
        cursorHooks_.setPosition(cursorHooks_.context, cx, cy);
      // The scale turns window pixels into screen coordinates; the cast truncates toward zero.
      mouseX_ = static_cast<int32_t>(static_cast<float>(cx) * scaleX_);
      mouseY_ = static_cast<int32_t>(static_cast<float>(cy) * scaleY_);
      if (!mouseMoveArmed_) {
        // The move the manager's own cursor placement caused.
        mouseMoveArmed_ = 1;
        return 0;
      }
      int32_t v[2] = {mouseX_, mouseY_};
      SendEvent(GUIEVENT_MOUSEMOVE, v, 2);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      int32_t b = message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2;
      int32_t v[3] = {x, y, b};
      SendEvent(GUIEVENT_MOUSEDOWN, v, 3);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      int32_t b = message == WM_LBUTTONUP ? 0 : message == WM_RBUTTONUP ? 1 : 2;
      int32_t v[3] = {x, y, b};
      SendEvent(GUIEVENT_MOUSEUP, v, 3);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // A left double click sends a mouse-down before the double click. Right and middle double
      // clicks send only the double click.
      int32_t v[3] = {x, y, 0};
      SendEvent(GUIEVENT_MOUSEDOWN, v, 3);
      SendEvent(GUIEVENT_MOUSEDBLCLICK, v, 3);
      return 0;
    }
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      int32_t v[3] = {x, y, message == WM_RBUTTONDBLCLK ? 1 : 2};
      SendEvent(GUIEVENT_MOUSEDBLCLICK, v, 3);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel delta is the signed high word of wparam, so 0xFF88 becomes -120.
      int32_t v[3] = {x, y, static_cast<int16_t>((wparam >> 16) & 0xFFFF)};
      SendEvent(GUIEVENT_MOUSEROLL, v, 3);
      return 0;
    }
    default:
      return 0;
  }
}
