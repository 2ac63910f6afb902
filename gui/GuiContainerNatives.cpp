#include "gui/GuiContainerNatives.h"

#include "core/Log.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "gui/GuiNativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// Script units per screen unit (see the tree natives).
constexpr float kUnit = 1.0f;

#define GUI_NATIVE(fn) \
  int fn(void* holder, ScriptVM* vm, int32_t argc, ScriptValue* args, ScriptValue* result)

GUI_NATIVE(NewContainer) {
  result->SetObjectHandle(0);
  const ScriptValue& interface = GuiNativeArg(args, argc, 0);
  if (interface.Type() != SVT_INT) {
    Log("Gui: NewContainer: the interface argument is not an interface\n");
    return 0;
  }
  GuiContainer* c = CreateGuiComponent<GuiContainer>(*static_cast<GuiManager*>(holder));
  if (c == nullptr) {
    Log("Gui: NewContainer: no memory for a component\n");
    return 0;
  }
  c->SetInterface(vm, interface.Word(), nullptr);
  SetGuiComponentResult(result, c);
  return 0;
}

GUI_NATIVE(SetAlign) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetAlign", args, argc, 0)) {
    c->SetHAlign(GuiIntArg(args, argc, 1));
    c->SetVAlign(GuiIntArg(args, argc, 2));
  }
  return 0;
}

GUI_NATIVE(SetScale) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetScale", args, argc, 0))
    c->SetScale(GuiFloatArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(SetHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetHotspot", args, argc, 0)) {
    c->SetXHotspot(GuiFloatArg(args, argc, 1) * kUnit);
    c->SetYHotspot(GuiFloatArg(args, argc, 2) * kUnit);
  }
  return 0;
}

GUI_NATIVE(SetXHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetXHotspot", args, argc, 0))
    c->SetXHotspot(GuiFloatArg(args, argc, 1) * kUnit);
  return 0;
}

GUI_NATIVE(SetYHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetYHotspot", args, argc, 0))
    c->SetYHotspot(GuiFloatArg(args, argc, 1) * kUnit);
  return 0;
}

GUI_NATIVE(GetXHotspot) {
  GuiContainer* c = GuiContainerArg("GetXHotspot", args, argc, 0);
  result->SetFloat(c != nullptr ? c->XHotspot() / kUnit : 0.0f);
  return 0;
}

GUI_NATIVE(GetYHotspot) {
  GuiContainer* c = GuiContainerArg("GetYHotspot", args, argc, 0);
  result->SetFloat(c != nullptr ? c->YHotspot() / kUnit : 0.0f);
  return 0;
}

GUI_NATIVE(SetOffset) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetOffset", args, argc, 0))
    c->SetOffset(GuiFloatArg(args, argc, 1) * kUnit, GuiFloatArg(args, argc, 2) * kUnit);
  return 0;
}

GUI_NATIVE(VAlign) {
  GuiContainer* c = GuiContainerArg("VAlign", args, argc, 0);
  result->SetInt(c != nullptr ? c->VAlign() : 0);
  return 0;
}

GUI_NATIVE(HAlign) {
  GuiContainer* c = GuiContainerArg("HAlign", args, argc, 0);
  result->SetInt(c != nullptr ? c->HAlign() : 0);
  return 0;
}

GUI_NATIVE(GetColor) {
  GuiContainer* c = GuiContainerArg("GetColor", args, argc, 0);
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Colour()) : 0);
  return 0;
}

GUI_NATIVE(GetScale) {
  GuiContainer* c = GuiContainerArg("GetScale", args, argc, 0);
  result->SetFloat(c != nullptr ? c->Scale() : 0.0f);
  return 0;
}

#undef GUI_NATIVE

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

const NativeEntry kNatives[] = {
    {"NewContainer", NewContainer}, {"SetAlign", SetAlign},       {"SetScale", SetScale},
    {"SetHotspot", SetHotspot},     {"SetXHotspot", SetXHotspot}, {"SetYHotspot", SetYHotspot},
    {"GetXHotspot", GetXHotspot},   {"GetYHotspot", GetYHotspot}, {"SetOffset", SetOffset},
    {"VAlign", VAlign},             {"HAlign", HAlign},           {"GetColor", GetColor},
    {"GetScale", GetScale},
};

}  // namespace

void RegisterGuiContainerNatives(ScriptVM& program, GuiManager& manager) {
  for (const NativeEntry& n : kNatives) program.RegisterNative(&manager, n.name, n.callback);
}
