/*
 * Loads a scene file for menu materials. It strips unwanted texture flags, applies the kit's
 * dither state, and makes every material draw without depth and with alpha reference 1. It then
 * makes one Material per animation in the engine's block. Materials are reached by index or name
 * and are freed before the base kit deletes the scene object.
 */
#include "display/MaterialKit.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "display/Material.h"
#include "display/MenuEngine.h"
#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"

namespace {

// Texture flags a kit clears on loading: building mip levels and three
// device-side choices of the scene's own textures that menus do not want.
constexpr uint32_t kKitClearedTextureFlags = 0xC09;
// Menus draw kit materials over everything: no depth test, and the alpha
// test (when a material has it) passes every pixel that is not fully clear.
constexpr uint32_t kKitAlphaReference = 1;

}  // namespace

MaterialKit::MaterialKit(MenuEngine* engine, int32_t slot) : Kit(engine, slot) {}

MaterialKit::~MaterialKit() { FreeMaterials(); }

void MaterialKit::FreeMaterials() {
  if (!materials_) return;
  MemoryBlock* block = engine_ ? &engine_->Block() : nullptr;
  for (int32_t i = 0; i < materialCount_; ++i) {
    if (!materials_[i]) continue;
    materials_[i]->~Material();
    FreeFrom(block, materials_[i]);
  }
  FreeFrom(block, materials_);
  materials_ = nullptr;
  materialCount_ = 0;
}

int32_t MaterialKit::Load(const char* fileName) {
  // loaded_ is set on every path below, including the failures, so any later call ends here and
  // returns what the first call made.
  if (loaded_) {
    Log("MaterialKit::Load : the kit already holds a file, %s not loaded\n",
        fileName ? fileName : "");
    return materialCount_;
  }
  if (!MakeSceneObject(fileName, 0)) {
    Log("MaterialKit::Load : no memory for the scene of %s\n", fileName ? fileName : "");
    loaded_ = 1;
    return 0;
  }
  if (MaterialSet* set = sceneObject_->Materials()) {
    for (int32_t i = 0; i < set->TextureCount(); ++i)
      set->Texture(i)->flags &= ~kKitClearedTextureFlags;
    // The kit's dither state is applied after the mask, so a dithering request made before the
    // load still reaches the new textures.
    SetTextureDither(dithered_ != 0);
    for (int32_t i = 0; i < set->MaterialCount(); ++i) {
      MaterialDesc* m = set->Material(i);
      m->depth.mode = ZMODE_OFF;
      m->depth.apply = ZAPPLY_MODE;
      m->alphaRef = kKitAlphaReference;
    }
  }

  const int32_t count = sceneObject_->AnimationCount();
  MemoryBlock* block = &engine_->Block();
  if (count > 0) {
    materials_ = static_cast<Material**>(AllocFrom(block, sizeof(Material*) * count));
    // On this failure the scene object stays with the kit, which then has no materials.
    if (!materials_) {
      Log("MaterialKit::Load : no memory for the %d materials of %s\n", count, fileName);
      loaded_ = 1;
      return 0;
    }
    std::memset(materials_, 0, sizeof(Material*) * count);
    for (int32_t i = 0; i < count; ++i) {
      void* memory = AllocFrom(block, sizeof(Material));
      if (!memory) {
        Log("MaterialKit::Load : no memory for material %d of %s\n", i, fileName);
        break;
      }
      materials_[i] = new (memory) Material(this, block);
      // The count covers each constructed material, so FreeMaterials destroys exactly those; when
      // an allocation fails, the loop stops and the materials made earlier remain.
      materialCount_ = i + 1;
      materials_[i]->Init(sceneObject_->Animation(i));
    }
  }
  loaded_ = 1;
  return materialCount_;
}

Material* MaterialKit::GetMaterial(int32_t i) const {
  return materials_ && i >= 0 && i < materialCount_ ? materials_[i] : nullptr;
}

Material* MaterialKit::FindMaterial(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < materialCount_; ++i) {
    // Every slot below materialCount_ holds a constructed material, so it is dereferenced
    // directly.
    const char* own = materials_[i]->Name();
    if (own && std::strcmp(own, name) == 0) return materials_[i];
  }
  return nullptr;
}

void MaterialKit::SetTextureDither(bool on) {
  MaterialSet* set = sceneObject_ ? sceneObject_->Materials() : nullptr;
  if (!set) return;
  for (int32_t i = 0; i < set->TextureCount(); ++i) {
    TextureDesc* texture = set->Texture(i);
    if (on)
      texture->flags |= TEXFLAG_DITHER;
    else
      texture->flags &= ~TEXFLAG_DITHER;
  }
}

void MaterialKit::SetDithering() {
  // The flag makes repeated calls no-ops; before Load there is no scene, so only the flag changes
  // and Load applies it later.
  if (dithered_) return;
  SetTextureDither(true);
  dithered_ = 1;
}

void MaterialKit::ClearDithering() {
  if (!dithered_) return;
  SetTextureDither(false);
  dithered_ = 0;
}
