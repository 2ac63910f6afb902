// The natives of viewports: creating one on a scene's display list, and
// reading and setting the list it shows. Scripts get display lists only from
// a viewport (GetSceneDL); such a handle lives as long as that viewport.
#include <cstdint>

#include "core/Log.h"
#include "display/MenuEngine.h"
#include "display/MenuEngineNatives.h"
#include "display/SpriteViewport.h"
#include "script/NativeFunction.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

using Kind = MenuEngineNatives::Kind;

MenuEngineNatives& H(void* holder) { return *static_cast<MenuEngineNatives*>(holder); }

SpriteViewport* ViewportArg(void* h, ScriptMachine& vm, int32_t i, const char* native) {
  // Resolves the handle as a sprite, then requires the SpriteViewport class; any other sprite logs
  // and gives null.
  auto* object = static_cast<DisplayObject*>(H(h).Resolve(vm.Arg(i)->Handle(), Kind::Sprite, native));
  if (object == nullptr) return nullptr;
  auto* viewport = dynamic_cast<SpriteViewport*>(object);
  if (viewport == nullptr) Log("MenuEngine: %s: the sprite is not a viewport\n", native);
  return viewport;
}

// A display-list argument: 0 is none; a bad handle sets *bad.
GraphicCommand* ListArg(void* h, ScriptMachine& vm, int32_t i, const char* native, bool* bad) {
  // This follows the same rule as OptionalArg: `*bad` is written only for a nonzero handle, so
  // callers start it at false.
  uint32_t handle = vm.Arg(i)->Handle();
  if (handle == 0) return nullptr;
  auto* list = static_cast<GraphicCommand*>(H(h).Resolve(handle, Kind::DisplayList, native));
  *bad = list == nullptr;
  return list;
}

int NewSpriteViewport(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  r->SetObjectHandle(0);
  MenuEngine* e = H(h).Engine();
  bool bad = false;
  GraphicCommand* list = ListArg(h, vm, 0, "NewSpriteViewport", &bad);
  // A display-list handle that fails to resolve means no viewport is created.
  if (e == nullptr || bad) return 0;
  SpriteViewport* viewport = e->NewSpriteViewport();
  if (viewport == nullptr) return 0;
  if (list != nullptr) viewport->SetSceneDL(list);
  r->SetObjectHandle(H(h).HandleFor(viewport, Kind::Sprite, nullptr));
  return 0;
}

int SetSceneDL(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  r->SetInt(0);
  SpriteViewport* viewport = ViewportArg(h, vm, 0, "SetSceneDL");
  bool bad = false;
  // A zero handle passes a null list to SetSceneDL. A bad one leaves the viewport's list
  // unchanged.
  GraphicCommand* list = viewport != nullptr ? ListArg(h, vm, 1, "SetSceneDL", &bad) : nullptr;
  if (viewport != nullptr && !bad) viewport->SetSceneDL(list);
  return 0;
}

int GetSceneDL(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  SpriteViewport* viewport = ViewportArg(h, vm, 0, "GetSceneDL");
  GraphicCommand* list = viewport != nullptr ? viewport->GetSceneDL() : nullptr;
  // The viewport, not a kit, is recorded as the list handle's owner.
  r->SetObjectHandle(H(h).HandleFor(list, Kind::DisplayList, viewport));
  return 0;
}

}  // namespace

// These three are registered directly, with no table.
void MenuEngineNatives::RegisterViewportNatives(ScriptVM& program) {
  program.Image().RegisterNative(this, "NewSpriteViewport", NewSpriteViewport);
  program.Image().RegisterNative(this, "SetSceneDL", SetSceneDL);
  program.Image().RegisterNative(this, "GetSceneDL", GetSceneDL);
}
