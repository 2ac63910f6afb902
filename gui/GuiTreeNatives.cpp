/*
 * Implements the second table of GUI natives: slots and mounting, parent and ancestor queries,
 * focus, event flags, navigation links, colours and clipping, positions and sizes, the debug
 * component, keys and the cursor. Many natives are one-line wrappers around a few shared helpers.
 * Those helpers take member pointers, resolve the component with GuiComponentArg or GuiObjectArg,
 * set the neutral result and apply the operation. Positions and sizes pass through kGuiUnit in
 * both directions. RegisterGuiTreeNatives binds this table, then calls
 * RegisterGuiContainerNatives.
 */
#include "gui/GuiTreeNatives.h"

#include "core/Log.h"
#include "gui/GuiComponent.h"
#include "gui/GuiContainerNatives.h"
#include "gui/GuiManager.h"
#include "gui/GuiNativeArgs.h"
#include "gui/GuiObject.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// The holder is the manager each native was registered with, as in the first table.
GuiManager& ManagerOf(void* holder) { return *static_cast<GuiManager*>(holder); }

// An optional component argument: handle 0 is none (accepted), a stale
// handle is refused with a log line.
bool OptionalComponentArg(const char* native, const ScriptValue* args, int32_t argc, int32_t i,
                          GuiComponent** out) {
  *out = nullptr;
  // Handle 0 is read before resolving, so no component is accepted without a log line, while an
  // unknown non-zero handle is refused.
  if (GuiNativeArg(args, argc, i).Handle() == 0) return true;
  *out = GuiComponentArg(native, args, argc, i);
  return *out != nullptr;
}

// --- shared shapes ---

// A float read from a component, divided by the unit; 0 for a stale one.
int FloatOf(const char* native, float (GuiComponent::*get)() const, int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  // One helper serves the six position and size getters through a member pointer; with kGuiUnit at
  // 1, a width of 120 gives 120.0.
  GuiComponent* c = GuiComponentArg(native, args, argc, 0);
  result->SetFloat(c != nullptr ? (c->*get)() / kGuiUnit : 0.0f);
  return 0;
}

// A flag word read from a component, masked; 0 for a stale one.
int FlagOf(const char* native, uint32_t mask, int32_t argc, ScriptValue* args,
           ScriptValue* result) {
  GuiComponent* c = GuiComponentArg(native, args, argc, 0);
  // The masked bit is returned as it is rather than as 0 or 1.
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Flags() & mask) : 0);
  return 0;
}

// A component operation with no argument.
int Apply(const char* native, void (GuiComponent::*op)(), int32_t argc, ScriptValue* args,
          ScriptValue* result) {
  result->SetInt(0);
  // Used for Clip and Unclip; a stale component is logged and nothing is applied.
  if (GuiComponent* c = GuiComponentArg(native, args, argc, 0)) (c->*op)();
  return 0;
}

int SetLink(const char* native, void (GuiComponent::*set)(GuiComponent*), int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = GuiComponentArg(native, args, argc, 0);
  GuiComponent* target = nullptr;
  // The second argument may be handle 0, which sets the link to null; a stale second handle leaves
  // the link unchanged.
  if (c == nullptr || !OptionalComponentArg(native, args, argc, 1, &target)) return 0;
  (c->*set)(target);
  return 0;
}

int GetLink(const char* native, GuiComponent* (GuiComponent::*get)() const, int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  GuiComponent* c = GuiComponentArg(native, args, argc, 0);
  // A stale component, or a component without that link, gives handle 0.
  SetGuiComponentResult(result, c != nullptr ? (c->*get)() : nullptr);
  return 0;
}

int SetColour(const char* native, void (GuiComponent::*set)(uint32_t), int32_t argc,
              ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  // The colour arrives as a script int and is reinterpreted bit for bit as an ARGB word; a float
  // argument is truncated first.
  if (GuiComponent* c = GuiComponentArg(native, args, argc, 0))
    (c->*set)(static_cast<uint32_t>(GuiIntArg(args, argc, 1)));
  return 0;
}

// Sets or clears bits of one event's flag word.
int EventBit(const char* native, uint32_t bit, bool on, int32_t argc, ScriptValue* args,
             ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = GuiComponentArg(native, args, argc, 0);
  if (c == nullptr) return 0;
  // The event number is checked before the flag word is read or written: -1, or kGuiEventCount
  // itself, is refused with a log line.
  int32_t e = GuiIntArg(args, argc, 1);
  if (e < 0 || e >= kGuiEventCount) {
    Log("Gui: %s: there is no event %d\n", native, e);
    return 0;
  }
  uint32_t flags = c->EventFlags(e);
  // Only the given bit changes; the rest of the event's flag word is kept.
  c->SetEventFlags(e, on ? (flags | bit) : (flags & ~bit));
  return 0;
}

int SlotOp(const char* native, void (GuiObject::*op)(int32_t), int32_t argc, ScriptValue* args,
           ScriptValue* result) {
  result->SetInt(0);
  // GuiObjectArg refuses a component that is not a GUI object, so slot operations only reach
  // objects.
  if (GuiObject* o = GuiObjectArg(native, args, argc, 0)) (o->*op)(GuiIntArg(args, argc, 1));
  return 0;
}

// --- slots and mounting ---

GUI_NATIVE(SetComponentNumber) {
  result->SetInt(0);
  GuiObject* o = GuiObjectArg("SetComponentNumber", args, argc, 0);
  // Asking for fewer slots than exist succeeds and changes nothing; a failure is logged here as
  // well as by the object.
  if (o != nullptr && !o->SetComponentNumber(GuiIntArg(args, argc, 1)))
    Log("Gui: SetComponentNumber: no memory for the slots\n");
  return 0;
}

GUI_NATIVE(MountComponent) {
  // -1: refused (as a mount into a full block or of a mounted child).
  result->SetInt(-1);
  // A stale object or child leaves -1; otherwise the result is the slot MountFirstFree chose, or
  // its -1.
  GuiObject* o = GuiObjectArg("MountComponent", args, argc, 0);
  if (o == nullptr) return 0;
  if (GuiComponent* c = GuiComponentArg("MountComponent", args, argc, 1))
    result->SetInt(o->MountFirstFree(c));
  return 0;
}

GUI_NATIVE(MountComponentWithId) {
  // The result is always 0, so a refused mount is reported only by MountAt's log line.
  result->SetInt(0);
  GuiObject* o = GuiObjectArg("MountComponentWithId", args, argc, 0);
  if (o == nullptr) return 0;
  if (GuiComponent* c = GuiComponentArg("MountComponentWithId", args, argc, 1))
    o->MountAt(c, GuiIntArg(args, argc, 2));
  return 0;
}

GUI_NATIVE(UnmountComponent) {
  GuiObject* o = GuiObjectArg("UnmountComponent", args, argc, 0);
  // The child taken out is returned, or handle 0 for an empty slot, a slot out of range or a stale
  // object.
  SetGuiComponentResult(result, o != nullptr ? o->Unmount(GuiIntArg(args, argc, 1)) : nullptr);
  return 0;
}

GUI_NATIVE(GetComponentNumber) {
  GuiObject* o = GuiObjectArg("GetComponentNumber", args, argc, 0);
  result->SetInt(o != nullptr ? o->SlotCount() : 0);
  return 0;
}

GUI_NATIVE(GetComponent) {
  GuiObject* o = GuiObjectArg("GetComponent", args, argc, 0);
  SetGuiComponentResult(result, o != nullptr ? o->GetComponent(GuiIntArg(args, argc, 1)) : nullptr);
  return 0;
}

GUI_NATIVE(GetId) {
  GuiComponent* c = GuiComponentArg("GetId", args, argc, 0);
  // A component without a parent gives -1, whatever its Slot() holds.
  result->SetInt(c != nullptr && c->Parent() != nullptr ? c->Slot() : -1);
  return 0;
}

GUI_NATIVE(GetParent) {
  GuiComponent* c = GuiComponentArg("GetParent", args, argc, 0);
  SetGuiComponentResult(result, c != nullptr ? c->Parent() : nullptr);
  return 0;
}

GUI_NATIVE(IsAncestor) {
  result->SetInt(0);
  GuiComponent* c = GuiComponentArg("IsAncestor", args, argc, 0);
  // Both arguments are resolved before the check, so each stale one gets its own log line.
  GuiComponent* other = GuiComponentArg("IsAncestor", args, argc, 1);
  if (c == nullptr || other == nullptr) return 0;
  // The walk starts at the parent, so a component is never its own ancestor; the result is 1 when
  // the second argument lies above the first.
  for (GuiComponent* p = c->Parent(); p != nullptr; p = p->Parent()) {
    if (p == other) {
      result->SetInt(1);
      break;
    }
  }
  return 0;
}

GUI_NATIVE(GoToBackground) {
  return SlotOp("GoToBackground", &GuiObject::GoToBackground, argc, args, result);
}
GUI_NATIVE(GoToForeground) {
  return SlotOp("GoToForeground", &GuiObject::GoToForeground, argc, args, result);
}

GUI_NATIVE(IsObject) {
  GuiComponent* c = GuiComponentArg("IsObject", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsObject() : 0);
  return 0;
}

GUI_NATIVE(IsContainer) {
  GuiComponent* c = GuiComponentArg("IsContainer", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsContainer() : 0);
  return 0;
}

// --- focus and events ---

GUI_NATIVE(GiveFocus) {
  result->SetInt(0);
  GuiComponent* c = GuiComponentArg("GiveFocus", args, argc, 0);
  if (c == nullptr) return 0;
  GuiComponent* parent = c->Parent();
  // Only a GUI object parent keeps a focus slot; a component at the root or under any other parent
  // is refused.
  if (parent == nullptr || !parent->IsObject()) {
    Log("Gui: GiveFocus: component %u is not mounted in a GUI object\n", c->Handle());
    return 0;
  }
  // The object gives the child the focus along the path up to the root, unless a locked focused
  // child keeps it.
  static_cast<GuiObject*>(parent)->GiveFocus(c->Slot());
  return 0;
}

GUI_NATIVE(LockFocus) {
  result->SetInt(0);
  // While its lock is set, a focused component keeps the focus against GiveFocus until
  // UnlockFocus.
  if (GuiComponent* c = GuiComponentArg("LockFocus", args, argc, 0)) c->SetFocusLock(1);
  return 0;
}

GUI_NATIVE(UnlockFocus) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("UnlockFocus", args, argc, 0)) c->SetFocusLock(0);
  return 0;
}

GUI_NATIVE(GetFocusComponent) {
  // Without a root the result is handle 0.
  GuiComponent* root = ManagerOf(holder).RootComponent();
  GuiComponent* f = root != nullptr ? root->GetFocusComponent() : nullptr;
  // Without any focused component the root is its own focus component,
  // which scripts must not take for a focused one.
  if (f != nullptr && !(f->Flags() & GuiComponent::kFlagFocused)) f = nullptr;
  SetGuiComponentResult(result, f);
  return 0;
}

GUI_NATIVE(IsFocused) {
  return FlagOf("IsFocused", GuiComponent::kFlagFocused, argc, args, result);
}

GUI_NATIVE(ForceCallback) {
  // Only a third argument of exactly 1 sets the forced bit; any other value, 2 included, clears
  // it.
  return EventBit("ForceCallback", GuiComponent::kEventForced, GuiIntArg(args, argc, 2) == 1, argc,
                  args, result);
}

GUI_NATIVE(CatchEvent) {
  // The caught bit is only ever set here; there is no off form.
  return EventBit("CatchEvent", GuiComponent::kEventCaught, true, argc, args, result);
}

// --- navigation ---

GUI_NATIVE(SetUpComponent) {
  // The navigation setters share SetLink, so handle 0 as the second argument clears the link.
  return SetLink("SetUpComponent", &GuiComponent::SetUpComponent, argc, args, result);
}
GUI_NATIVE(SetDownComponent) {
  return SetLink("SetDownComponent", &GuiComponent::SetDownComponent, argc, args, result);
}
GUI_NATIVE(SetLeftComponent) {
  return SetLink("SetLeftComponent", &GuiComponent::SetLeftComponent, argc, args, result);
}
GUI_NATIVE(SetRightComponent) {
  return SetLink("SetRightComponent", &GuiComponent::SetRightComponent, argc, args, result);
}
GUI_NATIVE(GetUpComponent) {
  return GetLink("GetUpComponent", &GuiComponent::GetUpComponent, argc, args, result);
}
GUI_NATIVE(GetDownComponent) {
  return GetLink("GetDownComponent", &GuiComponent::GetDownComponent, argc, args, result);
}
GUI_NATIVE(GetLeftComponent) {
  return GetLink("GetLeftComponent", &GuiComponent::GetLeftComponent, argc, args, result);
}
GUI_NATIVE(GetRightComponent) {
  return GetLink("GetRightComponent", &GuiComponent::GetRightComponent, argc, args, result);
}

// --- colours and clipping ---

GUI_NATIVE(SetColor) { return SetColour("SetColor", &GuiComponent::SetColor, argc, args, result); }
GUI_NATIVE(SetModulateColor) {
  // On an object the value is combined with the inherited modulation and handed to every child.
  return SetColour("SetModulateColor", &GuiComponent::SetModulateColor, argc, args, result);
}

GUI_NATIVE(GetModulateColor) {
  GuiComponent* c = GuiComponentArg("GetModulateColor", args, argc, 0);
  // The stored modulation word comes back as an int, bit for bit.
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Modulation()) : 0);
  return 0;
}

GUI_NATIVE(Clip) { return Apply("Clip", &GuiComponent::Clip, argc, args, result); }
GUI_NATIVE(Unclip) { return Apply("Unclip", &GuiComponent::Unclip, argc, args, result); }

GUI_NATIVE(IsClipped) {
  GuiComponent* c = GuiComponentArg("IsClipped", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsClipping() : 0);
  return 0;
}

GUI_NATIVE(IsTransparent) {
  GuiComponent* c = GuiComponentArg("IsTransparent", args, argc, 0);
  result->SetInt(c != nullptr ? c->Transparent() : 0);
  return 0;
}

// --- positions and sizes ---

GUI_NATIVE(MoveTo) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("MoveTo", args, argc, 0))
    c->MoveTo(GuiUnitArg(args, argc, 1), GuiUnitArg(args, argc, 2));
  return 0;
}

GUI_NATIVE(Move) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("Move", args, argc, 0))
    c->MoveTo(c->RelX() + GuiUnitArg(args, argc, 1),
              c->RelY() + GuiUnitArg(args, argc, 2));
  return 0;
}

GUI_NATIVE(StretchTo) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("StretchTo", args, argc, 0)) {
    // StretchTo scales its sizes by kGuiUnit, while StretchToPixX and StretchToPixY below pass the
    // float on unscaled.
    c->StretchToPixX(GuiUnitArg(args, argc, 1));
    c->StretchToPixY(GuiUnitArg(args, argc, 2));
  }
  return 0;
}

GUI_NATIVE(StretchToPixX) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("StretchToPixX", args, argc, 0))
    c->StretchToPixX(GuiFloatArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(StretchToPixY) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("StretchToPixY", args, argc, 0))
    c->StretchToPixY(GuiFloatArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(Stretch) {
  result->SetInt(0);
  if (GuiComponent* c = GuiComponentArg("Stretch", args, argc, 0)) {
    // Stretch grows from the current size: a width of 100 and an offset of -20 gives 80.
    c->StretchToPixX(c->Width() + GuiUnitArg(args, argc, 1));
    c->StretchToPixY(c->Height() + GuiUnitArg(args, argc, 2));
  }
  return 0;
}

// These getters divide by the unit, the reverse of GuiUnitArg on the way in.
GUI_NATIVE(AbsPosX) { return FloatOf("AbsPosX", &GuiComponent::AbsX, argc, args, result); }
GUI_NATIVE(AbsPosY) { return FloatOf("AbsPosY", &GuiComponent::AbsY, argc, args, result); }
GUI_NATIVE(RelPosX) { return FloatOf("RelPosX", &GuiComponent::RelX, argc, args, result); }
GUI_NATIVE(RelPosY) { return FloatOf("RelPosY", &GuiComponent::RelY, argc, args, result); }
GUI_NATIVE(SizeX) { return FloatOf("SizeX", &GuiComponent::Width, argc, args, result); }
GUI_NATIVE(SizeY) { return FloatOf("SizeY", &GuiComponent::Height, argc, args, result); }

GUI_NATIVE(DebugComponent) {
  result->SetInt(0);
  // A null component clears it.
  if (GuiNativeArg(args, argc, 0).Handle() == 0) {
    ManagerOf(holder).SetDebugComponent(nullptr);
    return 0;
  }
  if (GuiComponent* c = GuiComponentArg("DebugComponent", args, argc, 0))
    ManagerOf(holder).SetDebugComponent(c);
  return 0;
}

// --- keyboard and cursor ---

GUI_NATIVE(GetKeyState) {
  // The key code is an int argument (a float one is truncated), and the state comes from the
  // manager.
  result->SetInt(ManagerOf(holder).GetKeyState(GuiIntArg(args, argc, 0)));
  return 0;
}

GUI_NATIVE(SetCursorPos) {
  result->SetInt(0);
  // Cursor coordinates are taken as ints and are not scaled by kGuiUnit.
  ManagerOf(holder).SetCursorPos(GuiIntArg(args, argc, 0), GuiIntArg(args, argc, 1));
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

// In the order of the library's table of natives.
const NativeEntry kNatives[] = {
    {"SetComponentNumber", SetComponentNumber},
    {"GiveFocus", GiveFocus},
    {"LockFocus", LockFocus},
    {"UnlockFocus", UnlockFocus},
    {"GetFocusComponent", GetFocusComponent},
    {"IsAncestor", IsAncestor},
    {"ForceCallback", ForceCallback},
    {"SetUpComponent", SetUpComponent},
    {"SetDownComponent", SetDownComponent},
    {"SetLeftComponent", SetLeftComponent},
    {"SetRightComponent", SetRightComponent},
    {"GetUpComponent", GetUpComponent},
    {"GetDownComponent", GetDownComponent},
    {"GetLeftComponent", GetLeftComponent},
    {"GetRightComponent", GetRightComponent},
    {"MountComponent", MountComponent},
    {"MountComponentWithId", MountComponentWithId},
    {"UnmountComponent", UnmountComponent},
    {"DebugComponent", DebugComponent},
    {"SetColor", SetColor},
    {"SetModulateColor", SetModulateColor},
    {"Clip", Clip},
    {"Unclip", Unclip},
    {"MoveTo", MoveTo},
    {"Move", Move},
    {"StretchTo", StretchTo},
    {"StretchToPixX", StretchToPixX},
    {"StretchToPixY", StretchToPixY},
    {"Stretch", Stretch},
    {"GoToBackground", GoToBackground},
    {"GoToForeground", GoToForeground},
    {"IsObject", IsObject},
    {"IsContainer", IsContainer},
    {"AbsPosX", AbsPosX},
    {"AbsPosY", AbsPosY},
    {"RelPosX", RelPosX},
    {"RelPosY", RelPosY},
    {"SizeX", SizeX},
    {"SizeY", SizeY},
    {"IsClipped", IsClipped},
    {"IsTransparent", IsTransparent},
    {"IsFocused", IsFocused},
    {"GetModulateColor", GetModulateColor},
    {"GetParent", GetParent},
    {"GetComponentNumber", GetComponentNumber},
    {"GetComponent", GetComponent},
    {"GetId", GetId},
    {"GetKeyState", GetKeyState},
    {"SetCursorPos", SetCursorPos},
    {"CatchEvent", CatchEvent},
};

}  // namespace

void RegisterGuiTreeNatives(ScriptVM& program, GuiManager& manager) {
  // The container natives are registered after this table, so RegisterGuiNatives ends up binding
  // all three tables.
  for (const NativeEntry& n : kNatives) program.Image().RegisterNative(&manager, n.name, n.callback);
  RegisterGuiContainerNatives(program, manager);
}
