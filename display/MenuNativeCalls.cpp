// The natives themselves: each reads its arguments, resolves its object
// handles through the holder, calls one engine operation and sets the
// result.
#include <cstdint>

#include "core/Log.h"
#include "display/Area.h"
#include "display/Kit.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "display/MenuEngineNatives.h"
#include "display/MeshInstance.h"
#include "display/MeshKit.h"
#include "display/Sprite2D.h"
#include "display/Sprite2DBase.h"
#include "display/Sprite2DText.h"
#include "display/Sprite2DUT.h"
#include "render/MultiApiGraphic.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "script/NativeFunction.h"
#include "script/ScriptArray.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

using Kind = MenuEngineNatives::Kind;

// The void* every native receives is cast back to the MenuEngineNatives; Register passes `this` to
// RegisterNative along with each callback, and this cast depends on that.
MenuEngineNatives& H(void* holder) { return *static_cast<MenuEngineNatives*>(holder); }

int32_t IntArg(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberInt(); }
float FloatArg(ScriptMachine& vm, int32_t i) { return vm.Arg(i)->NumberFloat(); }
// Only the low eight bits are kept, so 300 becomes 44 (300 & 0xFF) and -1 becomes 255.
uint8_t ByteArg(ScriptMachine& vm, int32_t i) { return static_cast<uint8_t>(vm.Arg(i)->NumberInt() & 0xFF); }
// A null script text becomes "", so callers can hand the result straight to engine calls without
// checking it.
const char* TextArg(ScriptMachine& vm, int32_t i) {
  const char* t = vm.Arg(i)->Text();
  return t != nullptr ? t : "";
}

// The handle, the expected kind and the native's name all go to Resolve. The static_cast relies on
// an object resolved as `kind` really being a T; no further type check is made here.
template <class T>
T* ObjectArg(void* holder, ScriptMachine& vm, int32_t i, Kind kind, const char* native) {
  return static_cast<T*>(H(holder).Resolve(vm.Arg(i)->Handle(), kind, native));
}

// Each native that needs the engine goes through here. With no engine it logs once under the
// native's name, and the caller then returns a zero or empty result.
MenuEngine* EngineOf(void* holder, const char* native) {
  MenuEngine* e = H(holder).Engine();
  if (e == nullptr) Log("MenuEngine: %s: no menu engine\n", native);
  return e;
}

// A sprite argument of a given class; null with a log line when the handle
// names a sprite of another class.
template <class T>
T* SpriteArg(void* holder, ScriptMachine& vm, int32_t i, const char* native) {
  // When Resolve itself returns null, the function returns at once, so only the class-mismatch
  // case logs the line below.
  auto* object = ObjectArg<DisplayObject>(holder, vm, i, Kind::Sprite, native);
  if (object == nullptr) return nullptr;
  T* sprite = dynamic_cast<T*>(object);
  if (sprite == nullptr) Log("MenuEngine: %s: the sprite is not of the kind this native needs\n", native);
  return sprite;
}

// Handle-returning natives call this even after a failed lookup, passing a null object. The owner
// is the kit the object came from, or null for sprites.
void SetHandle(ScriptValue* r, void* holder, void* object, Kind kind, Kit* owner) {
  r->SetObjectHandle(H(holder).HandleFor(object, kind, owner));
}

// The unnamed int and ScriptValue* parameters are not used by any native here. `r` is the result
// slot, and every native returns 0.
#define NATIVE(name) int name(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r)

// --- Video ---------------------------------------------------------------

NATIVE(InitVideo) {
  // The result is set to 0 before the lookup, so a bad material handle still leaves the script a
  // defined value.
  r->SetInt(0);
  if (auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "InitVideo")) m->OpenVideo(TextArg(vm, 1));
  return 0;
}
NATIVE(PlayVideo) {
  r->SetInt(0);
  if (MenuEngine* e = EngineOf(h, "PlayVideo")) e->PlayVideo();
  return 0;
}
NATIVE(StopVideo) {
  r->SetInt(0);
  if (MenuEngine* e = EngineOf(h, "StopVideo")) e->StopVideo();
  return 0;
}
NATIVE(IsVideoEnded) {
  MenuEngine* e = EngineOf(h, "IsVideoEnded");
  // With no engine the script reads 0, the same value as a video that has not ended.
  r->SetInt(e != nullptr ? e->IsVideoEnded() : 0);
  return 0;
}
NATIVE(UninitVideo) {
  r->SetInt(0);
  if (MenuEngine* e = EngineOf(h, "UninitVideo")) e->CloseVideo();
  return 0;
}

// --- Viewport --------------------------------------------------------------

NATIVE(GetViewportWidth) {
  MenuEngine* e = EngineOf(h, "GetViewportWidth");
  r->SetInt(e != nullptr ? e->GetViewportWidth() : 0);
  return 0;
}
NATIVE(GetViewportHeight) {
  MenuEngine* e = EngineOf(h, "GetViewportHeight");
  r->SetInt(e != nullptr ? e->GetViewportHeight() : 0);
  return 0;
}

// --- Kits ------------------------------------------------------------------

NATIVE(LoadMaterialKit) {
  MenuEngine* e = EngineOf(h, "LoadMaterialKit");
  // With no engine the kit is null, and that null still goes through SetHandle.
  MaterialKit* kit = e != nullptr ? e->NewMaterialKit(TextArg(vm, 0)) : nullptr;
  SetHandle(r, h, kit, Kind::Kit, kit);
  return 0;
}
// Shared by LoadMeshKit (world 0) and LoadMeshWorldKit (world 1). The flag is passed to NewMeshKit
// unchanged.
int LoadMesh(void* h, ScriptMachine& vm, ScriptValue* r, int32_t world, const char* native) {
  MenuEngine* e = EngineOf(h, native);
  MeshKit* kit = e != nullptr ? e->NewMeshKit(TextArg(vm, 0), world) : nullptr;
  SetHandle(r, h, kit, Kind::Kit, kit);
  return 0;
}
NATIVE(LoadMeshKit) { return LoadMesh(h, vm, r, 0, "LoadMeshKit"); }
NATIVE(LoadMeshWorldKit) { return LoadMesh(h, vm, r, 1, "LoadMeshWorldKit"); }
NATIVE(DeleteKit) {
  r->SetInt(0);
  auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "DeleteKit");
  if (kit == nullptr) return 0;
  // ForgetKit runs while the kit is still alive, so the holder can drop what it keeps for it
  // before the kit's own engine, not the holder's, deletes it. Swapping these two lines would hand
  // ForgetKit a freed pointer.
  H(h).ForgetKit(kit);
  kit->Engine()->DeleteKit(kit);
  return 0;
}
NATIVE(LoadKit) {
  r->SetInt(0);
  // Acquire here and Release in ReleaseKit both take the renderer of the kit's own engine.
  if (auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "LoadKit")) kit->Acquire(kit->Engine()->Renderer());
  return 0;
}
NATIVE(ReleaseKit) {
  r->SetInt(0);
  if (auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "ReleaseKit")) kit->Release(kit->Engine()->Renderer());
  return 0;
}
NATIVE(FindMaterial) {
  // A kit handle that names a mesh kit gives null from this dynamic_cast without a log line, and
  // the script then gets a handle for a null material.
  auto* kit = dynamic_cast<MaterialKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "FindMaterial"));
  Material* m = kit != nullptr ? kit->FindMaterial(TextArg(vm, 1)) : nullptr;
  // The material's handle is recorded against the kit it was found in.
  SetHandle(r, h, m, Kind::Material, kit);
  return 0;
}
NATIVE(FindMesh) {
  auto* kit = dynamic_cast<MeshKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "FindMesh"));
  MeshInstance* m = kit != nullptr ? kit->FindMesh(TextArg(vm, 1)) : nullptr;
  SetHandle(r, h, m, Kind::Mesh, kit);
  return 0;
}
NATIVE(GetNumMeshes) {
  auto* kit = dynamic_cast<MeshKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "GetNumMeshes"));
  r->SetInt(kit != nullptr ? kit->MeshCount() : 0);
  return 0;
}
NATIVE(GetMeshIndex) {
  auto* kit = dynamic_cast<MeshKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "GetMeshIndex"));
  // The index goes to GetMesh as the script gave it; no range check is made here.
  MeshInstance* m = kit != nullptr ? kit->GetMesh(IntArg(vm, 1)) : nullptr;
  SetHandle(r, h, m, Kind::Mesh, kit);
  return 0;
}
NATIVE(GetMeshName) {
  auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "GetMeshName");
  // A mesh with a null name reads as "".
  r->SetString(m != nullptr && m->Name() != nullptr ? m->Name() : "");
  return 0;
}
NATIVE(GetTexture) {
  auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "GetTexture");
  // Kit, then its scene, then the scene's material set: a null anywhere in this chain leaves `set`
  // null.
  MaterialSet* set = kit != nullptr && kit->Scene() != nullptr ? kit->Scene()->Materials() : nullptr;
  int32_t index = IntArg(vm, 1);
  TextureDesc* t = nullptr;
  // With TextureCount 4, index 3 is taken, while 4 or -1 log and return a null texture handle. No
  // log is written when the kit itself did not resolve.
  if (set != nullptr && index >= 0 && index < set->TextureCount())
    t = set->Texture(index);
  else if (kit != nullptr)
    Log("MenuEngine: GetTexture: the kit has no texture %d\n", index);
  SetHandle(r, h, t, Kind::Texture, kit);
  return 0;
}
// Written without the macro; unlike the macro natives, this one and RemoveDithering never touch
// the result slot. Non-material kits are ignored silently.
int ActiveDithering(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  auto* kit = dynamic_cast<MaterialKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "ActiveDithering"));
  if (kit != nullptr) kit->SetDithering();
  return 0;
}
int RemoveDithering(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  auto* kit = dynamic_cast<MaterialKit*>(ObjectArg<Kit>(h, vm, 0, Kind::Kit, "RemoveDithering"));
  if (kit != nullptr) kit->ClearDithering();
  return 0;
}
NATIVE(DisableZBuffer) {
  r->SetInt(0);
  if (auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "DisableZBuffer")) kit->DisableZBuffer();
  return 0;
}
NATIVE(EnableZBuffer) {
  r->SetInt(0);
  if (auto* kit = ObjectArg<Kit>(h, vm, 0, Kind::Kit, "EnableZBuffer")) kit->EnableZBuffer();
  return 0;
}

// --- Mesh instances ----------------------------------------------------------

NATIVE(GetMeshWidth) {
  auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "GetMeshWidth");
  // Width and height are multiplied by the unit scale, but depth at GetMeshDepth is the raw box
  // extent. Example: a box from x = -2 to 3 with scale 0.5 gives 2.5.
  r->SetFloat(m != nullptr ? (m->boxMax.x - m->boxMin.x) * MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(GetMeshHeight) {
  auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "GetMeshHeight");
  r->SetFloat(m != nullptr ? (m->boxMax.y - m->boxMin.y) * MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(GetMeshDepth) {
  auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "GetMeshDepth");
  r->SetFloat(m != nullptr ? m->boxMax.z - m->boxMin.z : 0.0f);
  return 0;
}
NATIVE(GetMeshNumLod) {
  auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "GetMeshNumLod");
  r->SetInt(m != nullptr ? m->LevelCount() : 0);
  return 0;
}
NATIVE(SetMeshLod) {
  r->SetInt(0);
  // Any value is stored; MeshInstance::DrawnLevel clamps it when the level is drawn.
  if (auto* m = ObjectArg<MeshInstance>(h, vm, 0, Kind::Mesh, "SetMeshLod")) m->SetLevel(IntArg(vm, 1));
  return 0;
}

// --- Materials ---------------------------------------------------------------

NATIVE(GetNumArea) {
  auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "GetNumArea");
  r->SetInt(m != nullptr ? m->AreaCount() : 0);
  return 0;
}
NATIVE(SetMapSize) {
  r->SetInt(0);
  if (auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "SetMapSize"))
    m->SetMapSize(FloatArg(vm, 1), FloatArg(vm, 2));
  return 0;
}
// The area a material's character map gives to the code argument.
const Area* AreaArg(void* h, ScriptMachine& vm, const char* native) {
  auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, native);
  return m != nullptr ? m->GetArea(ByteArg(vm, 1)) : nullptr;
}
NATIVE(GetAreaWidth) {
  const Area* a = AreaArg(h, vm, "GetAreaWidth");
  // Areas are stored in pixels and divided by the unit scale here, whereas mesh sizes are
  // multiplied by it. Example: width 64 with scale 2 gives 32. The Pix variants return the raw
  // value.
  r->SetFloat(a != nullptr ? a->width / MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(GetAreaHeight) {
  const Area* a = AreaArg(h, vm, "GetAreaHeight");
  r->SetFloat(a != nullptr ? a->height / MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(GetAreaWidthPix) {
  const Area* a = AreaArg(h, vm, "GetAreaWidthPix");
  r->SetFloat(a != nullptr ? a->width : 0.0f);
  return 0;
}
NATIVE(GetAreaHeightPix) {
  const Area* a = AreaArg(h, vm, "GetAreaHeightPix");
  r->SetFloat(a != nullptr ? a->height : 0.0f);
  return 0;
}
NATIVE(ReadMapIndex) {
  r->SetInt(0);
  if (auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "ReadMapIndex")) m->ReadMapIndex(TextArg(vm, 1));
  return 0;
}
NATIVE(LoadTexture) {
  r->SetInt(0);
  if (auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "LoadTexture")) m->LoadTexture(TextArg(vm, 1));
  return 0;
}
NATIVE(LoadTextureTemp) {
  r->SetInt(0);
  if (auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "LoadTextureTemp"))
    m->LoadTextureTemp(TextArg(vm, 1));
  return 0;
}
NATIVE(GetTexturePixel) {
  auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "GetTexturePixel");
  // The pixel comes back as an int32 cast of whatever GetTexturePixel returns; the two ints are
  // passed in the order given.
  r->SetInt(m != nullptr ? static_cast<int32_t>(m->GetTexturePixel(IntArg(vm, 1), IntArg(vm, 2))) : 0);
  return 0;
}
// Argument 1 is a script record of 25 values: the picture's file name, six
// layer names and three groups of six floats (hues, saturations, lightness
// offsets). The texture takes the colourize values; the names are used for
// this one load only, so that the record never keeps pointers to script
// texts or to storage of this call.
int UpdateTexture(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  auto* t = ObjectArg<TextureDesc>(h, vm, 0, Kind::Texture, "UpdateTexture");
  if (t == nullptr) return 0;
  // Argument 1 is read as a VM array of ScriptValues. It must be the start of an array and hold at
  // least 25 values before values[24] can be read.
  auto* values = static_cast<const ScriptValue*>(vm.Arg(1)->VmObject());
  if (values == nullptr || !ScriptArrayIsStart(values) || ScriptArrayTable::Count(values) < 25) {
    Log("MenuEngine: UpdateTexture: the second argument is not a record of 25 values\n");
    return 0;
  }
  // The engine is checked only after the record, so a bad record logs even when there is no
  // engine.
  MenuEngine* e = EngineOf(h, "UpdateTexture");
  MultiApiGraphic* g = e != nullptr ? e->Renderer() : nullptr;
  if (g == nullptr) return 0;
  const char* file = values[0].Text() != nullptr ? values[0].Text() : "";
  const char* list[1] = {file};
  const char** savedList = t->nameList;
  const char* savedNames[kTextureLayerCount];
  // The layout is 0 file, 1–6 names, 7–12 hues, 13–18 saturations and 19–24 lightness. With the
  // six layers the record assumes, k = 5 reads values 6, 12, 18 and 24.
  for (int k = 0; k < kTextureLayerCount; ++k) {
    savedNames[k] = t->names[k];
    const char* name = values[1 + k].Text();
    t->names[k] = name != nullptr ? name : "";
    // The colourize values are not restored afterwards, so they stay on the texture after this
    // call; only the names and the list are swapped back.
    t->colourize[k][0] = values[7 + k].Float();
    t->colourize[k][1] = values[13 + k].Float();
    t->colourize[k][2] = values[19 + k].Float();
  }
  t->nameList = list;
  // Restoring the pointers straight after Command requires that the renderer reads the names
  // during this call only.
  g->Command(GC_LoadTexture, t);
  t->nameList = savedList;
  for (int k = 0; k < kTextureLayerCount; ++k) t->names[k] = savedNames[k];
  return 0;
}

NATIVE(SetMouseMaterial) {
  r->SetInt(0);
  auto* m = ObjectArg<Material>(h, vm, 0, Kind::Material, "SetMouseMaterial");
  // The engine is looked up only once the material has resolved, so a bad handle never also logs
  // "no menu engine".
  MenuEngine* e = m != nullptr ? EngineOf(h, "SetMouseMaterial") : nullptr;
  if (e != nullptr) e->SetMouseMaterial(m);
  return 0;
}

// --- Sprite creation -----------------------------------------------------------

template <class T>
int NewMaterialSprite(void* h, ScriptMachine& vm, ScriptValue* r, T* (MenuEngine::*make)(), const char* native) {
  // Shared by NewSprite2D and NewSprite2DUT. `make` is the MenuEngine member that builds the
  // sprite, and the result stays handle 0 on every failure path.
  r->SetObjectHandle(0);
  MenuEngine* e = EngineOf(h, native);
  if (e == nullptr) return 0;
  // The material is read first so that a bad handle makes no sprite.
  uint32_t materialHandle = vm.Arg(0)->Handle();
  Material* m = nullptr;
  // Handle 0 means no material. A nonzero handle must resolve, or no sprite is made.
  if (materialHandle != 0) {
    m = ObjectArg<Material>(h, vm, 0, Kind::Material, native);
    if (m == nullptr) return 0;
  }
  T* sprite = (e->*make)();
  if (sprite == nullptr) return 0;
  if (m != nullptr) sprite->SetMaterial(m);
  // Sprites get handles with no owner kit.
  SetHandle(r, h, sprite, Kind::Sprite, nullptr);
  return 0;
}
NATIVE(NewSprite2D) { return NewMaterialSprite(h, vm, r, &MenuEngine::NewSprite2D, "NewSprite2D"); }
NATIVE(NewSprite2DUT) { return NewMaterialSprite(h, vm, r, &MenuEngine::NewSprite2DUT, "NewSprite2DUT"); }

// --- 2D sprites ------------------------------------------------------------------

NATIVE(SetMaterial) {
  r->SetInt(0);
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetMaterial");
  // The material is resolved only after the sprite has, so a bad sprite handle logs just once.
  auto* m = s != nullptr ? ObjectArg<Material>(h, vm, 1, Kind::Material, "SetMaterial") : nullptr;
  if (m != nullptr) s->SetMaterial(m);
  return 0;
}
NATIVE(SetArea) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetArea")) s->SetArea(ByteArg(vm, 1));
  return 0;
}
NATIVE(GetArea) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "GetArea");
  r->SetInt(s != nullptr ? s->GetArea() : 0);
  return 0;
}
NATIVE(SetText) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetText")) s->SetText(TextArg(vm, 1));
  return 0;
}
NATIVE(GetText) {
  // Setting text accepts any Sprite2DBase, but reading it needs a Sprite2DText; other classes log
  // here and read "".
  auto* s = SpriteArg<Sprite2DText>(h, vm, 0, "GetText");
  const char* text = s != nullptr ? s->GetText() : nullptr;
  r->SetString(text != nullptr ? text : "");
  return 0;
}
NATIVE(SetFillMode) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetFillMode")) s->SetFillMode(IntArg(vm, 1));
  return 0;
}
NATIVE(SetShadingMode) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetShadingMode"))
    s->SetShadingMode(static_cast<uint32_t>(IntArg(vm, 1)), static_cast<uint32_t>(IntArg(vm, 2)), 0);
  return 0;
}
NATIVE(SetBlendingMode) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetBlendingMode")) s->SetBlendingMode(IntArg(vm, 1));
  return 0;
}
NATIVE(SetZBufferValue) {
  r->SetInt(0);
  // The Z-buffer value natives need a Sprite2D, while the Z-buffer mode natives accept any
  // Sprite2DBase.
  if (auto* s = SpriteArg<Sprite2D>(h, vm, 0, "SetZBufferValue")) s->SetZBufferValue(FloatArg(vm, 1));
  return 0;
}
NATIVE(GetZBufferValue) {
  auto* s = SpriteArg<Sprite2D>(h, vm, 0, "GetZBufferValue");
  r->SetFloat(s != nullptr ? s->GetZBufferValue() : 0.0f);
  return 0;
}
NATIVE(SetZBufferMode) {
  r->SetInt(0);
  if (auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "SetZBufferMode")) s->SetZBufferMode(IntArg(vm, 1), IntArg(vm, 2));
  return 0;
}
NATIVE(GetZBufferRWMode) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "GetZBufferRWMode");
  r->SetInt(s != nullptr ? s->GetZBufferRWMode() : 0);
  return 0;
}
NATIVE(GetZBufferCompare) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "GetZBufferCompare");
  r->SetInt(s != nullptr ? s->GetZBufferCompare() : 0);
  return 0;
}
NATIVE(PrecalcTextWidth) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "PrecalcTextWidth");
  // Text sizes are divided by the unit scale, as area sizes are.
  r->SetFloat(s != nullptr ? s->PrecalcTextWidth(TextArg(vm, 1)) / MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(PrecalcMaxTextWidth) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "PrecalcMaxTextWidth");
  r->SetFloat(s != nullptr ? s->PrecalcMaxTextWidth(TextArg(vm, 1)) / MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(PrecalcTextHeight) {
  auto* s = SpriteArg<Sprite2DBase>(h, vm, 0, "PrecalcTextHeight");
  r->SetFloat(s != nullptr ? s->PrecalcTextHeight(TextArg(vm, 1)) / MenuEngine::GetUnitScale() : 0.0f);
  return 0;
}
NATIVE(Rotate) {
  r->SetInt(0);
  // Rotate takes any sprite, with no class check beyond the handle kind.
  if (auto* s = ObjectArg<DisplayObject>(h, vm, 0, Kind::Sprite, "Rotate"))
    s->Rotate(FloatArg(vm, 1), FloatArg(vm, 2), FloatArg(vm, 3));
  return 0;
}

// --- Engine defaults and colour ----------------------------------------------------

NATIVE(SetDefaultShadingMode) {
  r->SetInt(0);
  // Negative script values wrap through the casts; -1 becomes 4294967295.
  if (MenuEngine* e = EngineOf(h, "SetDefaultShadingMode"))
    e->SetDefaultShadingMode(static_cast<uint32_t>(IntArg(vm, 0)), static_cast<uint32_t>(IntArg(vm, 1)));
  return 0;
}
NATIVE(GetDefaultColorShadingMode) {
  MenuEngine* e = EngineOf(h, "GetDefaultColorShadingMode");
  r->SetInt(e != nullptr ? static_cast<int32_t>(e->DefaultColourShadingMode()) : 0);
  return 0;
}
NATIVE(GetDefaultAlphaShadingMode) {
  MenuEngine* e = EngineOf(h, "GetDefaultAlphaShadingMode");
  r->SetInt(e != nullptr ? static_cast<int32_t>(e->DefaultAlphaShadingMode()) : 0);
  return 0;
}
NATIVE(SetDefaultBlendingMode) {
  r->SetInt(0);
  if (MenuEngine* e = EngineOf(h, "SetDefaultBlendingMode")) e->SetDefaultBlendingMode(IntArg(vm, 0));
  return 0;
}
NATIVE(GetDefaultBlendingMode) {
  MenuEngine* e = EngineOf(h, "GetDefaultBlendingMode");
  r->SetInt(e != nullptr ? e->DefaultBlendingMode() : 0);
  return 0;
}
NATIVE(HLSToRGB) {
  MenuEngine* e = EngineOf(h, "HLSToRGB");
  MultiApiGraphic* g = e != nullptr ? e->Renderer() : nullptr;
  // This needs both an engine and its renderer; otherwise it returns 0. The colour comes back cast
  // to int32.
  r->SetInt(g != nullptr ? static_cast<int32_t>(g->HLSToRGB(FloatArg(vm, 0), FloatArg(vm, 1), FloatArg(vm, 2)))
                         : 0);
  return 0;
}

#undef NATIVE

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

// Each string is the name scripts call, independent of the C++ function name; a new native needs
// its function above and an entry here.
const NativeEntry kNatives[] = {
    {"InitVideo", InitVideo},
    {"PlayVideo", PlayVideo},
    {"StopVideo", StopVideo},
    {"IsVideoEnded", IsVideoEnded},
    {"UninitVideo", UninitVideo},
    {"GetViewportWidth", GetViewportWidth},
    {"GetViewportHeight", GetViewportHeight},
    {"LoadMaterialKit", LoadMaterialKit},
    {"LoadMeshKit", LoadMeshKit},
    {"LoadMeshWorldKit", LoadMeshWorldKit},
    {"DeleteKit", DeleteKit},
    {"LoadKit", LoadKit},
    {"ReleaseKit", ReleaseKit},
    {"FindMaterial", FindMaterial},
    {"FindMesh", FindMesh},
    {"GetNumMeshes", GetNumMeshes},
    {"GetMeshIndex", GetMeshIndex},
    {"GetMeshName", GetMeshName},
    {"GetTexture", GetTexture},
    {"ActiveDithering", ActiveDithering},
    {"RemoveDithering", RemoveDithering},
    {"DisableZBuffer", DisableZBuffer},
    {"EnableZBuffer", EnableZBuffer},
    {"GetMeshWidth", GetMeshWidth},
    {"GetMeshHeight", GetMeshHeight},
    {"GetMeshDepth", GetMeshDepth},
    {"GetMeshNumLod", GetMeshNumLod},
    {"SetMeshLod", SetMeshLod},
    {"GetNumArea", GetNumArea},
    {"SetMapSize", SetMapSize},
    {"GetAreaWidth", GetAreaWidth},
    {"GetAreaHeight", GetAreaHeight},
    {"GetAreaWidthPix", GetAreaWidthPix},
    {"GetAreaHeightPix", GetAreaHeightPix},
    {"ReadMapIndex", ReadMapIndex},
    {"LoadTexture", LoadTexture},
    {"LoadTextureTemp", LoadTextureTemp},
    {"GetTexturePixel", GetTexturePixel},
    {"UpdateTexture", UpdateTexture},
    {"SetMouseMaterial", SetMouseMaterial},
    {"NewSprite2D", NewSprite2D},
    {"NewSprite2DUT", NewSprite2DUT},
    {"SetMaterial", SetMaterial},
    {"SetArea", SetArea},
    {"GetArea", GetArea},
    {"SetText", SetText},
    {"GetText", GetText},
    {"SetFillMode", SetFillMode},
    {"SetShadingMode", SetShadingMode},
    {"SetBlendingMode", SetBlendingMode},
    {"SetZBufferValue", SetZBufferValue},
    {"GetZBufferValue", GetZBufferValue},
    {"SetZBufferMode", SetZBufferMode},
    {"GetZBufferRWMode", GetZBufferRWMode},
    {"GetZBufferCompare", GetZBufferCompare},
    {"PrecalcTextWidth", PrecalcTextWidth},
    {"PrecalcMaxTextWidth", PrecalcMaxTextWidth},
    {"PrecalcTextHeight", PrecalcTextHeight},
    {"Rotate", Rotate},
    {"SetDefaultShadingMode", SetDefaultShadingMode},
    {"GetDefaultColorShadingMode", GetDefaultColorShadingMode},
    {"GetDefaultAlphaShadingMode", GetDefaultAlphaShadingMode},
    {"SetDefaultBlendingMode", SetDefaultBlendingMode},
    {"GetDefaultBlendingMode", GetDefaultBlendingMode},
    {"HLSToRGB", HLSToRGB},
};

}  // namespace

void MenuEngineNatives::Register(ScriptVM& program) {
  // The engine is cleared before registering, so engine-bound natives log and return zero until an
  // engine is set on the holder. This table, the sprite natives and the viewport natives are all
  // registered with `this` as holder.
  engine_ = nullptr;
  for (const NativeEntry& n : kNatives) program.Image().RegisterNative(this, n.name, n.callback);
  RegisterSpriteNatives(program);
  RegisterViewportNatives(program);
}
