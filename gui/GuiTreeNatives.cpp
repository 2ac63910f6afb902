#include "gui/GuiTreeNatives.h"

#include "core/Log.h"
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "gui/GuiObject.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// Script units per screen unit: the GUI's screen units are the script's.
// Positions and sizes taken are multiplied by it, those given back divided.
constexpr float kUnit = 1.0f;

#define GUI_NATIVE(fn) \
  int fn(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result)

const ScriptValue& Arg(const ScriptValue* args, int32_t argc, int32_t i) {
  static const ScriptValue kNone;
  return i < argc ? args[i] : kNone;
}

GuiManager& ManagerOf(void* holder) { return *static_cast<GuiManager*>(holder); }

// The component argument i names; null with a log line for a stale or
// unknown handle.
GuiComponent* ComponentArg(const char* native, const ScriptValue* args, int32_t argc, int32_t i) {
  uint32_t handle = Arg(args, argc, i).Handle();
  GuiComponent* c = GuiManager::ResolveComponent(handle);
  if (c == nullptr) Log("Gui: %s: component %u does not exist\n", native, handle);
  return c;
}

// A GUI object argument; null with a log line for anything else.
GuiObject* ObjectArg(const char* native, const ScriptValue* args, int32_t argc, int32_t i) {
  GuiComponent* c = ComponentArg(native, args, argc, i);
  if (c == nullptr) return nullptr;
  if (!c->IsObject()) {
    Log("Gui: %s: component %u is not a GUI object\n", native, c->Handle());
    return nullptr;
  }
  return static_cast<GuiObject*>(c);
}

// An optional component argument: handle 0 is none (accepted), a stale
// handle is refused with a log line.
bool OptionalComponentArg(const char* native, const ScriptValue* args, int32_t argc, int32_t i,
                          GuiComponent** out) {
  *out = nullptr;
  if (Arg(args, argc, i).Handle() == 0) return true;
  *out = ComponentArg(native, args, argc, i);
  return *out != nullptr;
}

// A number argument as a float (an int is converted).
float FloatArg(const ScriptValue* args, int32_t argc, int32_t i) {
  const ScriptValue& v = Arg(args, argc, i);
  if (v.Type() == SVT_FLOAT) return v.Float();
  if (v.Type() == SVT_INT) return static_cast<float>(v.Int());
  return 0.0f;
}

// A number argument as an int (a float is truncated toward zero).
int32_t IntArg(const ScriptValue* args, int32_t argc, int32_t i) {
  const ScriptValue& v = Arg(args, argc, i);
  if (v.Type() == SVT_FLOAT) return static_cast<int32_t>(v.Float());
  if (v.Type() == SVT_INT) return v.Int();
  return 0;
}

void SetComponentResult(ScriptValue* result, const GuiComponent* c) {
  result->SetObjectHandle(c != nullptr ? c->Handle() : 0);
}

// --- shared shapes ---

// A float read from a component, divided by the unit; 0 for a stale one.
int FloatOf(const char* native, float (GuiComponent::*get)() const, int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  GuiComponent* c = ComponentArg(native, args, argc, 0);
  result->SetFloat(c != nullptr ? (c->*get)() / kUnit : 0.0f);
  return 0;
}

// A flag word read from a component, masked; 0 for a stale one.
int FlagOf(const char* native, uint32_t mask, int32_t argc, ScriptValue* args,
           ScriptValue* result) {
  GuiComponent* c = ComponentArg(native, args, argc, 0);
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Flags() & mask) : 0);
  return 0;
}

// A component operation with no argument.
int Apply(const char* native, void (GuiComponent::*op)(), int32_t argc, ScriptValue* args,
          ScriptValue* result) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg(native, args, argc, 0)) (c->*op)();
  return 0;
}

int SetLink(const char* native, void (GuiComponent::*set)(GuiComponent*), int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg(native, args, argc, 0);
  GuiComponent* target = nullptr;
  if (c == nullptr || !OptionalComponentArg(native, args, argc, 1, &target)) return 0;
  (c->*set)(target);
  return 0;
}

int GetLink(const char* native, GuiComponent* (GuiComponent::*get)() const, int32_t argc,
            ScriptValue* args, ScriptValue* result) {
  GuiComponent* c = ComponentArg(native, args, argc, 0);
  SetComponentResult(result, c != nullptr ? (c->*get)() : nullptr);
  return 0;
}

int SetColour(const char* native, void (GuiComponent::*set)(uint32_t), int32_t argc,
              ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg(native, args, argc, 0))
    (c->*set)(static_cast<uint32_t>(IntArg(args, argc, 1)));
  return 0;
}

// Sets or clears bits of one event's flag word.
int EventBit(const char* native, uint32_t bit, bool on, int32_t argc, ScriptValue* args,
             ScriptValue* result) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg(native, args, argc, 0);
  if (c == nullptr) return 0;
  int32_t e = IntArg(args, argc, 1);
  if (e < 0 || e >= kGuiEventCount) {
    Log("Gui: %s: there is no event %d\n", native, e);
    return 0;
  }
  uint32_t flags = c->EventFlags(e);
  c->SetEventFlags(e, on ? (flags | bit) : (flags & ~bit));
  return 0;
}

int SlotOp(const char* native, void (GuiObject::*op)(int32_t), int32_t argc, ScriptValue* args,
           ScriptValue* result) {
  result->SetInt(0);
  if (GuiObject* o = ObjectArg(native, args, argc, 0)) (o->*op)(IntArg(args, argc, 1));
  return 0;
}

// --- slots and mounting ---

GUI_NATIVE(SetComponentNumber) {
  result->SetInt(0);
  GuiObject* o = ObjectArg("SetComponentNumber", args, argc, 0);
  if (o != nullptr && !o->SetComponentNumber(IntArg(args, argc, 1)))
    Log("Gui: SetComponentNumber: no memory for the slots\n");
  return 0;
}

GUI_NATIVE(MountComponent) {
  // -1: refused (as a mount into a full block or of a mounted child).
  result->SetInt(-1);
  GuiObject* o = ObjectArg("MountComponent", args, argc, 0);
  if (o == nullptr) return 0;
  if (GuiComponent* c = ComponentArg("MountComponent", args, argc, 1))
    result->SetInt(o->MountFirstFree(c));
  return 0;
}

GUI_NATIVE(MountComponentWithId) {
  result->SetInt(0);
  GuiObject* o = ObjectArg("MountComponentWithId", args, argc, 0);
  if (o == nullptr) return 0;
  if (GuiComponent* c = ComponentArg("MountComponentWithId", args, argc, 1))
    o->MountAt(c, IntArg(args, argc, 2));
  return 0;
}

GUI_NATIVE(UnmountComponent) {
  GuiObject* o = ObjectArg("UnmountComponent", args, argc, 0);
  SetComponentResult(result, o != nullptr ? o->Unmount(IntArg(args, argc, 1)) : nullptr);
  return 0;
}

GUI_NATIVE(GetComponentNumber) {
  GuiObject* o = ObjectArg("GetComponentNumber", args, argc, 0);
  result->SetInt(o != nullptr ? o->SlotCount() : 0);
  return 0;
}

GUI_NATIVE(GetComponent) {
  GuiObject* o = ObjectArg("GetComponent", args, argc, 0);
  SetComponentResult(result, o != nullptr ? o->GetComponent(IntArg(args, argc, 1)) : nullptr);
  return 0;
}

GUI_NATIVE(GetId) {
  GuiComponent* c = ComponentArg("GetId", args, argc, 0);
  result->SetInt(c != nullptr && c->Parent() != nullptr ? c->Slot() : -1);
  return 0;
}

GUI_NATIVE(GetParent) {
  GuiComponent* c = ComponentArg("GetParent", args, argc, 0);
  SetComponentResult(result, c != nullptr ? c->Parent() : nullptr);
  return 0;
}

GUI_NATIVE(IsAncestor) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg("IsAncestor", args, argc, 0);
  GuiComponent* other = ComponentArg("IsAncestor", args, argc, 1);
  if (c == nullptr || other == nullptr) return 0;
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
  GuiComponent* c = ComponentArg("IsObject", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsObject() : 0);
  return 0;
}

GUI_NATIVE(IsContainer) {
  GuiComponent* c = ComponentArg("IsContainer", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsContainer() : 0);
  return 0;
}

// --- focus and events ---

GUI_NATIVE(GiveFocus) {
  result->SetInt(0);
  GuiComponent* c = ComponentArg("GiveFocus", args, argc, 0);
  if (c == nullptr) return 0;
  GuiComponent* parent = c->Parent();
  if (parent == nullptr || !parent->IsObject()) {
    Log("Gui: GiveFocus: component %u is not mounted in a GUI object\n", c->Handle());
    return 0;
  }
  static_cast<GuiObject*>(parent)->GiveFocus(c->Slot());
  return 0;
}

GUI_NATIVE(LockFocus) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("LockFocus", args, argc, 0)) c->SetFocusLock(1);
  return 0;
}

GUI_NATIVE(UnlockFocus) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("UnlockFocus", args, argc, 0)) c->SetFocusLock(0);
  return 0;
}

GUI_NATIVE(GetFocusComponent) {
  GuiComponent* root = ManagerOf(holder).RootComponent();
  GuiComponent* f = root != nullptr ? root->GetFocusComponent() : nullptr;
  // Without any focused component the root is its own focus component,
  // which scripts must not take for a focused one.
  if (f != nullptr && !(f->Flags() & GuiComponent::kFlagFocused)) f = nullptr;
  SetComponentResult(result, f);
  return 0;
}

GUI_NATIVE(IsFocused) { return FlagOf("IsFocused", GuiComponent::kFlagFocused, argc, args, result); }

GUI_NATIVE(ForceCallback) {
  return EventBit("ForceCallback", GuiComponent::kEventForced, IntArg(args, argc, 2) == 1, argc,
                  args, result);
}

GUI_NATIVE(CatchEvent) {
  return EventBit("CatchEvent", GuiComponent::kEventCaught, true, argc, args, result);
}

// --- navigation ---

GUI_NATIVE(SetUpComponent) {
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
  return SetColour("SetModulateColor", &GuiComponent::SetModulateColor, argc, args, result);
}

GUI_NATIVE(GetModulateColor) {
  GuiComponent* c = ComponentArg("GetModulateColor", args, argc, 0);
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Modulation()) : 0);
  return 0;
}

GUI_NATIVE(Clip) { return Apply("Clip", &GuiComponent::Clip, argc, args, result); }
GUI_NATIVE(Unclip) { return Apply("Unclip", &GuiComponent::Unclip, argc, args, result); }

GUI_NATIVE(IsClipped) {
  GuiComponent* c = ComponentArg("IsClipped", args, argc, 0);
  result->SetInt(c != nullptr ? c->IsClipping() : 0);
  return 0;
}

GUI_NATIVE(IsTransparent) {
  GuiComponent* c = ComponentArg("IsTransparent", args, argc, 0);
  result->SetInt(c != nullptr ? c->Transparent() : 0);
  return 0;
}

// --- positions and sizes ---

GUI_NATIVE(MoveTo) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("MoveTo", args, argc, 0))
    c->MoveTo(FloatArg(args, argc, 1) * kUnit, FloatArg(args, argc, 2) * kUnit);
  return 0;
}

GUI_NATIVE(Move) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("Move", args, argc, 0))
    c->MoveTo(c->RelX() + FloatArg(args, argc, 1) * kUnit,
              c->RelY() + FloatArg(args, argc, 2) * kUnit);
  return 0;
}

GUI_NATIVE(StretchTo) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("StretchTo", args, argc, 0)) {
    c->StretchToPixX(FloatArg(args, argc, 1) * kUnit);
    c->StretchToPixY(FloatArg(args, argc, 2) * kUnit);
  }
  return 0;
}

GUI_NATIVE(StretchToPixX) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("StretchToPixX", args, argc, 0))
    c->StretchToPixX(FloatArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(StretchToPixY) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("StretchToPixY", args, argc, 0))
    c->StretchToPixY(FloatArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(Stretch) {
  result->SetInt(0);
  if (GuiComponent* c = ComponentArg("Stretch", args, argc, 0)) {
    c->StretchToPixX(c->Width() + FloatArg(args, argc, 1) * kUnit);
    c->StretchToPixY(c->Height() + FloatArg(args, argc, 2) * kUnit);
  }
  return 0;
}

GUI_NATIVE(AbsPosX) { return FloatOf("AbsPosX", &GuiComponent::AbsX, argc, args, result); }
GUI_NATIVE(AbsPosY) { return FloatOf("AbsPosY", &GuiComponent::AbsY, argc, args, result); }
GUI_NATIVE(RelPosX) { return FloatOf("RelPosX", &GuiComponent::RelX, argc, args, result); }
GUI_NATIVE(RelPosY) { return FloatOf("RelPosY", &GuiComponent::RelY, argc, args, result); }
GUI_NATIVE(SizeX) { return FloatOf("SizeX", &GuiComponent::Width, argc, args, result); }
GUI_NATIVE(SizeY) { return FloatOf("SizeY", &GuiComponent::Height, argc, args, result); }

// --- keyboard and cursor ---

GUI_NATIVE(GetKeyState) {
  result->SetInt(ManagerOf(holder).GetKeyState(IntArg(args, argc, 0)));
  return 0;
}

GUI_NATIVE(SetCursorPos) {
  result->SetInt(0);
  ManagerOf(holder).SetCursorPos(IntArg(args, argc, 0), IntArg(args, argc, 1));
  return 0;
}

#undef GUI_NATIVE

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
  for (const NativeEntry& n : kNatives) program.RegisterNative(&manager, n.name, n.callback);
}
