// How a GUI object passes an event to the right child before its own
// handler is considered: mouse events to the child under the pointer (with
// hover notices, focus on a press and capture of the pressed child until the
// release, which may become a click), keyboard events to the focused child,
// focus events along the focus chain and Destroy to every child.
//
// Handlers run from inside the routing may unmount or reorder children, so
// after each send the object checks that a child is still its own before it
// remembers it as hovered, focused or captured: a pointer kept to a child
// that left would outlive the child once the manager frees it.
#include "core/TruncateToInt.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "script/ScriptArgList.h"
#include "script/ScriptValue.h"

namespace {

// A mouse coordinate of a message: ints as sent by the window input, floats
// when a script posted the event with float values.
float Coordinate(const ScriptValue* v) {
  return v->Type() == SVT_FLOAT ? v->Float() : static_cast<float>(v->Int());
}

int32_t IntValue(const ScriptValue* v) {
  return v->Type() == SVT_FLOAT ? TruncateToInt(v->Float()) : v->Int();
}

bool Inside(const GuiComponent* c, float x, float y) {
  return c->AbsX() <= x && x < c->AbsX() + c->Width() && c->AbsY() <= y &&
         y < c->AbsY() + c->Height();
}

}  // namespace

bool GuiObject::OwnsChild(const GuiComponent* child) const {
  return child != nullptr && child->Parent() == this && GetComponent(child->Slot()) == child;
}

int GuiObject::SendPointerNotice(GuiComponent* child, int32_t e, float x, float y,
                                 int32_t button) {
  ScriptArgList& notice = manager_.EventMessage(e);
  if (notice.Count() > 1) notice.At(1)->SetInt(static_cast<int32_t>(x));
  if (notice.Count() > 2) notice.At(2)->SetInt(static_cast<int32_t>(y));
  if (notice.Count() > 3) notice.At(3)->SetInt(button);
  return child->SendMessage(notice);
}

int GuiObject::RouteToHit(const ScriptArgList& message, float x, float y, bool press) {
  // The frontmost enabled, shown child under the pointer; on the way, the
  // hovered child is left when the pointer is no longer over it.
  GuiComponent* hit = nullptr;
  bool leftHovered = false;
  for (GuiComponent* c = head_; c != nullptr; c = c->NextSibling()) {
    if (!c->IsEnabled() || c->IsHidden()) continue;
    if (Inside(c, x, y)) {
      hit = c;
      break;
    }
    if (c == hovered_) leftHovered = true;
  }
  if (leftHovered && hovered_ != nullptr) {
    GuiComponent* old = hovered_;
    hovered_ = nullptr;
    SendPointerNotice(old, GUIEVENT_MOUSELEAVE, x, y, 0);
  }
  if (hit == nullptr || !OwnsChild(hit)) return 0;

  if (hit != hovered_) {
    if (hovered_ != nullptr) {
      GuiComponent* old = hovered_;
      hovered_ = nullptr;
      SendPointerNotice(old, GUIEVENT_MOUSELEAVE, x, y, 0);
    }
    if (!OwnsChild(hit)) return 0;
    hovered_ = hit;
    SendPointerNotice(hit, GUIEVENT_MOUSEENTER, x, y, 0);
    if (!OwnsChild(hit)) return 0;
  }

  if (press && hit != focused_ && focused_ != nullptr) {
    // The object's focused child stays named until the press is accepted.
    focused_->SetFlags(focused_->Flags() & ~kFlagFocused);
    focused_->SendMessage(manager_.EventMessage(GUIEVENT_LOSEFOCUS));
  }

  int result = hit->SendMessage(message);

  if (press && OwnsChild(hit)) {
    if (hit != focused_) {
      hit->SetFlags(hit->Flags() | kFlagFocused);
      if (hit->SendMessage(manager_.EventMessage(GUIEVENT_GAINFOCUS)) != 0) {
        if (OwnsChild(hit)) focused_ = hit;
      } else {
        hit->SetFlags(hit->Flags() & ~kFlagFocused);
      }
    }
    if (OwnsChild(hit)) captured_ = hit;
  }
  return result;
}

int GuiObject::FireEvent(const ScriptArgList& message) {
  if (message.Count() < 1) return 0;
  const int32_t e = message.At(0)->Int();
  // A number that names no event is the base's to refuse (with its line).
  if (GetGuiEventInfo(e) == nullptr) return GuiComponent::FireEvent(message);
  int result = 0;
  bool press = false;
  // Mouse events carry x and y (and the button for presses); a message too
  // short for them is not routed, and the own handler refuses it.
  const bool hasPoint = message.Count() >= 3;
  const float x = hasPoint ? Coordinate(message.At(1)) : 0.0f;
  const float y = hasPoint ? Coordinate(message.At(2)) : 0.0f;

  switch (e) {
    case GUIEVENT_MOUSEUP: {
      GuiComponent* captured = captured_;
      if (captured != nullptr && hasPoint) {
        result = captured->SendMessage(message);
        // Only the leaf that took the press gets the click, and only while
        // it is still this object's child.
        if (!captured->IsObject() && captured_ == captured && OwnsChild(captured) &&
            Inside(captured, x, y)) {
          int32_t button = message.Count() >= 4 ? IntValue(message.At(3)) : 0;
          result = SendPointerNotice(captured, GUIEVENT_MOUSECLICK, x, y, button);
        }
      }
      if (captured_ == captured) captured_ = nullptr;
      break;
    }
    case GUIEVENT_MOUSEDOWN:
    case GUIEVENT_MOUSEDBLCLICK:
    case GUIEVENT_MOUSECLICK:
      press = true;
      [[fallthrough]];
    case GUIEVENT_MOUSEMOVE:
      if (!hasPoint) break;
      if (captured_ != nullptr) {
        result = captured_->SendMessage(message);
        break;
      }
      result = RouteToHit(message, x, y, press);
      break;
    case GUIEVENT_MOUSEROLL:
    case GUIEVENT_MOUSEENTER:
    case GUIEVENT_MOUSELEAVE:
      if (hasPoint) result = RouteToHit(message, x, y, false);
      break;
    case GUIEVENT_KEYDOWN:
    case GUIEVENT_KEYUP:
    case GUIEVENT_CHAR:
      if (focused_ != nullptr) result = focused_->SendMessage(message);
      break;
    case GUIEVENT_GAINFOCUS:
      if (focused_ != nullptr) result = 1;
      break;
    case GUIEVENT_LOSEFOCUS:
      if (focused_ != nullptr) {
        GuiComponent* old = focused_;
        old->SetFlags(old->Flags() & ~kFlagFocused);
        result = old->SendMessage(message);
        if (focused_ == old) focused_ = nullptr;
      }
      break;
    case GUIEVENT_DESTROY:
      for (int32_t slot = 0; slot < slotCount_; ++slot) {
        GuiComponent* child = children_[slot];
        if (child == nullptr) continue;
        child->SendMessage(message);
        // Its Destroy handler may have taken it out already.
        if (children_[slot] == child) Unmount(slot);
        manager_.QueueDelete(child);
      }
      break;
    default:
      break;
  }

  const uint32_t flags = EventFlags(e);
  if (flags & kEventUnbound) return result;
  if (!(flags & kEventForced) && result != 0) return result;
  return GuiComponent::FireEvent(message);
}
