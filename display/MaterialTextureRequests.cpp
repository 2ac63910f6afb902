// A material's requests to the renderer about its texture: load a picture
// into the device texture, load one into the staging pixels only, read a
// pixel of those, and play a video into the texture.
#include <cstring>

#include "core/Log.h"
#include "display/Material.h"
#include "display/MaterialKit.h"
#include "display/MenuEngine.h"
#include "render/GraphicCommand.h"
#include "render/MaterialDesc.h"
#include "render/MultiApiGraphic.h"
#include "render/TextureDesc.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"

namespace {

MultiApiGraphic* RendererOf(const Material& material) {
  MaterialKit* kit = material.Kit();
  MenuEngine* engine = kit ? kit->Engine() : nullptr;
  return engine ? engine->Renderer() : nullptr;
}

// A copy of the record that names only the given picture.
TextureDesc CopyNaming(const TextureDesc& record, const char*& name) {
  TextureDesc copy = record;
  copy.SetNames(&name, 1);
  return copy;
}

}  // namespace

TextureDesc* Material::TextureRecord() const {
  SceneObject* scene = kit_ ? kit_->Scene() : nullptr;
  MaterialSet* set = scene ? scene->Materials() : nullptr;
  if (!set || !renderRecord_) return nullptr;
  // The scene's material conversion keeps the texture's index in the first
  // spare word of the first stage.
  return set->Texture(renderRecord_->stages[0].spare[0]);
}

void Material::LoadTexture(const char* fileName) {
  TextureDesc* record = TextureRecord();
  MultiApiGraphic* renderer = RendererOf(*this);
  const char* name = fileName ? fileName : "";
  if (!record || !renderer) {
    Log("Material::LoadTexture : material %s has no texture for %s\n", name_ ? name_ : "", name);
    return;
  }
  // The copy is dropped afterwards, so the new picture stays only in a
  // device texture the record already has. Without one (the kit is not
  // acquired) the device would make a texture that nobody could release.
  if (record->slot == -1) {
    Log("Material::LoadTexture : the texture of %s is not on the device, %s not loaded\n",
        name_ ? name_ : "", name);
    return;
  }
  TextureDesc copy = CopyNaming(*record, name);
  renderer->Command(GC_LoadTexture, &copy);
}

void Material::LoadTextureTemp(const char* fileName) {
  TextureDesc* record = TextureRecord();
  MultiApiGraphic* renderer = RendererOf(*this);
  const char* name = fileName ? fileName : "";
  if (!record || !renderer) {
    Log("Material::LoadTextureTemp : material %s has no texture for %s\n", name_ ? name_ : "", name);
    return;
  }
  TextureDesc copy = CopyNaming(*record, name);
  renderer->Command(GC_ReloadTexture, &copy);
  // The record takes what the load found (staging pixels, picture size)
  // and keeps naming its own pictures.
  const char* names[kTextureLayerCount];
  std::memcpy(names, record->names, sizeof names);
  const int32_t layerCount = record->layerCount;
  const bool named = record->nameList != nullptr;
  *record = copy;
  std::memcpy(record->names, names, sizeof names);
  record->layerCount = layerCount;
  record->nameList = named ? record->names : nullptr;
}

uint32_t Material::GetTexturePixel(int32_t x, int32_t y) {
  TextureDesc* record = TextureRecord();
  MultiApiGraphic* renderer = RendererOf(*this);
  if (!record || !renderer) {
    Log("Material::GetTexturePixel : material %s has no texture\n", name_ ? name_ : "");
    return 0;
  }
  TexturePixelRequest request;
  request.texture = record;
  request.x = x;
  request.y = y;
  renderer->Command(GC_GetTexturePixel, &request);
  return request.result;
}

int32_t Material::OpenVideo(const char* fileName) {
  TextureDesc* record = TextureRecord();
  MaterialKit* kit = kit_;
  MenuEngine* engine = kit ? kit->Engine() : nullptr;
  if (!record || !engine) {
    Log("Material::OpenVideo : material %s has no texture\n", name_ ? name_ : "");
    return 0;
  }
  return engine->OpenVideo(record, fileName);
}
