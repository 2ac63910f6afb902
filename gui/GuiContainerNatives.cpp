/*
 * Script natives that let a program build and drive GUI containers. Each native first writes a
 * default result (int 0 or a null handle), so every early return hands the script that value. It
 * then gets its container through GuiContainerArg, which logs and yields null for a stale handle
 * or a component of another kind. Hotspots and offsets enter through GuiUnitArg, multiplied by
 * kGuiUnit, and the hotspot getters divide by the same factor. Sprite handles are converted both
 * ways by the manager's MenuEngineNatives holder. RegisterGuiContainerNatives installs the table
 * with the manager as holder, which is why every native can cast holder back to GuiManager.
 */
#include "gui/GuiContainerNatives.h"

#include "core/Log.h"
#include "display/DisplayObject.h"
#include "display/MenuEngineNatives.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "gui/GuiNativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// Value 0 of the arguments must be an int; its Word() becomes the component's interface. Any other
// type leaves the null handle already written.
GUI_NATIVE(NewContainer) {
  result->SetObjectHandle(0);
  const ScriptValue& interface = GuiNativeArg(args, argc, 0);
  if (interface.Type() != SVT_INT) {
    Log("Gui: NewContainer: the interface argument is not an interface\n");
    return 0;
  }
  // holder is the GuiManager passed to RegisterGuiContainerNatives, so the new component is
  // allocated in that manager's memory block.
  GuiContainer* c = CreateGuiComponent<GuiContainer>(*static_cast<GuiManager*>(holder));
  if (c == nullptr) {
    Log("Gui: NewContainer: no memory for a component\n");
    return 0;
  }
  c->SetInterface(&vm, interface.Word(), nullptr);
  SetGuiComponentResult(result, c);
  return 0;
}

// Both alignments go through GuiIntArg: a float argument is passed through TruncateToInt, and a
// missing one gives 0.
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

// Both coordinates are multiplied by kGuiUnit before they are stored. A missing argument gives 0,
// so that axis is set to 0 rather than left alone.
GUI_NATIVE(SetHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetHotspot", args, argc, 0)) {
    c->SetXHotspot(GuiUnitArg(args, argc, 1));
    c->SetYHotspot(GuiUnitArg(args, argc, 2));
  }
  return 0;
}

GUI_NATIVE(SetXHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetXHotspot", args, argc, 0))
    c->SetXHotspot(GuiUnitArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(SetYHotspot) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetYHotspot", args, argc, 0))
    c->SetYHotspot(GuiUnitArg(args, argc, 1));
  return 0;
}

GUI_NATIVE(GetXHotspot) {
  GuiContainer* c = GuiContainerArg("GetXHotspot", args, argc, 0);
  // Divides by kGuiUnit, the inverse of the GuiUnitArg scaling that the setters apply, so the
  // script gets a value in its own units.
  result->SetFloat(c != nullptr ? c->XHotspot() / kGuiUnit : 0.0f);
  return 0;
}

GUI_NATIVE(GetYHotspot) {
  GuiContainer* c = GuiContainerArg("GetYHotspot", args, argc, 0);
  result->SetFloat(c != nullptr ? c->YHotspot() / kGuiUnit : 0.0f);
  return 0;
}

GUI_NATIVE(SetOffset) {
  result->SetInt(0);
  if (GuiContainer* c = GuiContainerArg("SetOffset", args, argc, 0))
    c->SetOffset(GuiUnitArg(args, argc, 1), GuiUnitArg(args, argc, 2));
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
  // The ARGB colour is returned with its bits unchanged. The default 0xFFFFFFFF therefore reads as
  // -1 in the script.
  result->SetInt(c != nullptr ? static_cast<int32_t>(c->Colour()) : 0);
  return 0;
}

GUI_NATIVE(GetScale) {
  GuiContainer* c = GuiContainerArg("GetScale", args, argc, 0);
  result->SetFloat(c != nullptr ? c->Scale() : 0.0f);
  return 0;
}

// The holder that names sprites; null with a log line when none was given.
MenuEngineNatives* SpriteNames(void* holder, const char* native) {
  MenuEngineNatives* names = static_cast<GuiManager*>(holder)->SpriteNames();
  if (names == nullptr) Log("Gui: %s: no menu engine names the sprites\n", native);
  return names;
}

GUI_NATIVE(AttachSprite) {
  result->SetInt(0);
  GuiContainer* c = GuiContainerArg("AttachSprite", args, argc, 0);
  if (c == nullptr) return 0;
  // Handle() of argument 1; 0 is the value a script uses for "no sprite".
  uint32_t handle = GuiNativeArg(args, argc, 1).Handle();
  // Sprite 0 only deletes the sprite shown so far.
  if (handle == 0) {
    c->AttachSprite(nullptr);
    return 0;
  }
  MenuEngineNatives* names = SpriteNames(holder, "AttachSprite");
  if (names == nullptr) return 0;
  // Resolve checks that the handle names a sprite. On a null result the container keeps the sprite
  // it already shows.
  auto* sprite = static_cast<DisplayObject*>(
      names->Resolve(handle, MenuEngineNatives::Kind::Sprite, "AttachSprite"));
  if (sprite != nullptr) c->AttachSprite(sprite);
  return 0;
}

GUI_NATIVE(GetSprite) {
  result->SetObjectHandle(0);
  GuiContainer* c = GuiContainerArg("GetSprite", args, argc, 0);
  // A missing container, no sprite, or no names holder all leave the null handle written above.
  if (c == nullptr || c->Sprite() == nullptr) return 0;
  if (MenuEngineNatives* names = SpriteNames(holder, "GetSprite"))
    result->SetObjectHandle(
        names->HandleFor(c->Sprite(), MenuEngineNatives::Kind::Sprite, nullptr));
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

// The string is the name scripts call the native by, and it may differ from the C++ function
// behind it.
const NativeEntry kNatives[] = {
    {"NewContainer", NewContainer}, {"SetAlign", SetAlign},       {"SetScale", SetScale},
    {"SetHotspot", SetHotspot},     {"SetXHotspot", SetXHotspot}, {"SetYHotspot", SetYHotspot},
    {"GetXHotspot", GetXHotspot},   {"GetYHotspot", GetYHotspot}, {"SetOffset", SetOffset},
    {"VAlign", VAlign},             {"HAlign", HAlign},           {"GetColor", GetColor},
    {"GetScale", GetScale},         {"AttachSprite", AttachSprite}, {"GetSprite", GetSprite},
};

}  // namespace

void RegisterGuiContainerNatives(ScriptVM& program, GuiManager& manager) {
  // &manager is stored as each native's holder; the natives cast it back to GuiManager.
  for (const NativeEntry& n : kNatives) program.Image().RegisterNative(&manager, n.name, n.callback);
}
