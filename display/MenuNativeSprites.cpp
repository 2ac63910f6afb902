// The natives of graphs and 3D sprites: creating them, a graph's data,
// range and line width, and a 3D sprite's mesh, moves, scale and rotations.
#include <cstdint>

#include "core/Log.h"
#include "display/Material.h"
#include "display/MenuEngine.h"
#include "display/MenuEngineNatives.h"
#include "display/MeshInstance.h"
#include "display/MeshKit.h"
#include "display/Sprite3D.h"
#include "display/SpriteGraph.h"
#include "script/NativeFunction.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

using Kind = MenuEngineNatives::Kind;

MenuEngineNatives& H(void* holder) { return *static_cast<MenuEngineNatives*>(holder); }
int32_t IntArg(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberInt(); }
float FloatArg(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberFloat(); }

// This does the same as SpriteArg in MenuNativeCalls.cpp: resolve as a sprite, then dynamic_cast
// to the class the native needs, logging on a mismatch.
template <class T>
T* SpriteArg(void* h, ScriptMachine& vm, int32_t i, const char* native) {
  auto* object = static_cast<DisplayObject*>(H(h).Resolve(vm.Arg(i)->Handle(), Kind::Sprite, native));
  if (object == nullptr) return nullptr;
  T* sprite = dynamic_cast<T*>(object);
  if (sprite == nullptr) Log("MenuEngine: %s: the sprite is not of the kind this native needs\n", native);
  return sprite;
}

// An optional object argument: 0 is accepted as none; a bad handle sets
// *bad.
template <class T>
T* OptionalArg(void* h, ScriptMachine& vm, int32_t i, Kind kind, const char* native, bool* bad) {
  // Handle 0 returns before `*bad` is written, so callers must set it to false first; both
  // creation natives do. A nonzero handle that fails to resolve sets it to true.
  uint32_t handle = vm.Arg(i)->Handle();
  if (handle == 0) return nullptr;
  auto* object = static_cast<T*>(H(h).Resolve(handle, kind, native));
  *bad = object == nullptr;
  return object;
}

#define NATIVE(name) int name(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r)

NATIVE(NewSpriteGraph) {
  r->SetObjectHandle(0);
  // The engine is read before the material but checked after it, so a bad material handle means no
  // graph is made, even when an engine exists.
  MenuEngine* e = H(h).Engine();
  bool bad = false;
  auto* m = OptionalArg<Material>(h, vm, 0, Kind::Material, "NewSpriteGraph", &bad);
  if (e == nullptr || bad) return 0;
  SpriteGraph* graph = e->NewSpriteGraph();
  if (graph == nullptr) return 0;
  if (m != nullptr) graph->SetMaterial(m);
  // Like other sprites, a graph's handle has no owner kit.
  r->SetObjectHandle(H(h).HandleFor(graph, Kind::Sprite, nullptr));
  return 0;
}
NATIVE(NewSprite3D) {
  r->SetObjectHandle(0);
  MenuEngine* e = H(h).Engine();
  bool bad = false;
  auto* mesh = OptionalArg<MeshInstance>(h, vm, 0, Kind::Mesh, "NewSprite3D", &bad);
  if (e == nullptr || bad) return 0;
  Sprite3D* sprite = e->NewSprite3D();
  if (sprite == nullptr) return 0;
  if (mesh != nullptr) sprite->SetMesh(mesh);
  r->SetObjectHandle(H(h).HandleFor(sprite, Kind::Sprite, nullptr));
  return 0;
}

NATIVE(GraphClearData) {
  r->SetInt(0);
  if (auto* g = SpriteArg<SpriteGraph>(h, vm, 0, "GraphClearData")) g->ClearData();
  return 0;
}
NATIVE(GraphAddData) {
  r->SetInt(0);
  if (auto* g = SpriteArg<SpriteGraph>(h, vm, 0, "GraphAddData")) g->AddData(FloatArg(vm, 1), FloatArg(vm, 2));
  return 0;
}
NATIVE(GraphSetRange) {
  r->SetInt(0);
  if (auto* g = SpriteArg<SpriteGraph>(h, vm, 0, "GraphSetRange"))
    g->SetRange(FloatArg(vm, 1), FloatArg(vm, 2), FloatArg(vm, 3), FloatArg(vm, 4));
  return 0;
}
NATIVE(GraphSetWidth) {
  r->SetInt(0);
  if (auto* g = SpriteArg<SpriteGraph>(h, vm, 0, "GraphSetWidth"))
    g->SetWidth(FloatArg(vm, 1) * MenuEngine::GetUnitScale());
  return 0;
}

NATIVE(SetMesh) {
  r->SetInt(0);
  auto* s = SpriteArg<Sprite3D>(h, vm, 0, "SetMesh");
  // This path has no zero-means-none case. A mesh that fails to resolve leaves the sprite's
  // current mesh in place, and the mesh is looked up only for a valid 3D sprite.
  auto* m = s != nullptr ? static_cast<MeshInstance*>(H(h).Resolve(vm.Arg(1)->Handle(), Kind::Mesh, "SetMesh"))
                         : nullptr;
  if (m != nullptr) s->SetMesh(m);
  return 0;
}
NATIVE(GetMesh) {
  auto* s = SpriteArg<Sprite3D>(h, vm, 0, "GetMesh");
  MeshInstance* m = s != nullptr ? s->GetMesh() : nullptr;
  // The mesh's handle is recorded against the mesh's own kit, the same owner FindMesh uses.
  r->SetObjectHandle(H(h).HandleFor(m, Kind::Mesh, m != nullptr ? m->Kit() : nullptr));
  return 0;
}
NATIVE(MoveXY) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite3D>(h, vm, 0, "MoveXY")) s->MoveXY(FloatArg(vm, 1), FloatArg(vm, 2));
  return 0;
}
NATIVE(MoveZ) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite3D>(h, vm, 0, "MoveZ")) s->MoveZ(FloatArg(vm, 1));
  return 0;
}
NATIVE(GetZ) {
  auto* s = SpriteArg<Sprite3D>(h, vm, 0, "GetZ");
  r->SetFloat(s != nullptr ? s->GetZ() : 0.0f);
  return 0;
}
NATIVE(ScaleZ) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite3D>(h, vm, 0, "ScaleZ")) s->ScaleZ(FloatArg(vm, 1));
  return 0;
}
NATIVE(GetZScale) {
  auto* s = SpriteArg<Sprite3D>(h, vm, 0, "GetZScale");
  r->SetFloat(s != nullptr ? s->GetZScale() : 0.0f);
  return 0;
}
NATIVE(MoveWorld) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite3D>(h, vm, 0, "MoveWorld"))
    s->MoveWorld(FloatArg(vm, 1), FloatArg(vm, 2), FloatArg(vm, 3));
  return 0;
}

// Shared by the four rotation natives. `turn` is the Sprite3D member to call with the int from
// argument 1 and the float from argument 2.
int Turn(void* h, ScriptMachine& vm, ScriptValue* r, void (Sprite3D::*turn)(int32_t, float), const char* native) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite3D>(h, vm, 0, native)) (s->*turn)(IntArg(vm, 1), FloatArg(vm, 2));
  return 0;
}
NATIVE(RotateWorld) { return Turn(h, vm, r, &Sprite3D::RotateWorld, "RotateWorld"); }
NATIVE(PreRotateWorld) { return Turn(h, vm, r, &Sprite3D::PreRotateWorld, "PreRotateWorld"); }
NATIVE(RelativeRotate) { return Turn(h, vm, r, &Sprite3D::RelativeRotate, "RelativeRotate"); }
NATIVE(RelativePreRotate) { return Turn(h, vm, r, &Sprite3D::RelativePreRotate, "RelativePreRotate"); }

#undef NATIVE

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

const NativeEntry kSpriteNatives[] = {
    {"NewSpriteGraph", NewSpriteGraph}, {"NewSprite3D", NewSprite3D},
    {"GraphClearData", GraphClearData}, {"GraphAddData", GraphAddData},
    {"GraphSetRange", GraphSetRange},   {"GraphSetWidth", GraphSetWidth},
    {"SetMesh", SetMesh},               {"GetMesh", GetMesh},
    {"MoveXY", MoveXY},                 {"MoveZ", MoveZ},
    {"GetZ", GetZ},                     {"ScaleZ", ScaleZ},
    {"GetZScale", GetZScale},           {"MoveWorld", MoveWorld},
    {"RotateWorld", RotateWorld},       {"PreRotateWorld", PreRotateWorld},
    {"RelativeRotate", RelativeRotate}, {"RelativePreRotate", RelativePreRotate},
};

}  // namespace

// Called from Register after the main table.
void MenuEngineNatives::RegisterSpriteNatives(ScriptVM& program) {
  for (const NativeEntry& n : kSpriteNatives) program.Image().RegisterNative(this, n.name, n.callback);
}
