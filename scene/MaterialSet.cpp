/*
 * Builds the scene's textures and materials into renderer records held in block-allocated arrays,
 * plus two command chains that load and release every texture. Build frees any earlier arrays
 * first. If any allocation fails it frees everything again and reports false. Materials are
 * converted after the textures are filled, and their stages point into the texture array.
 */
#include "scene/MaterialSet.h"

#include "render/MaterialDesc.h"
#include "render/TextureDesc.h"
#include "scene/MaterialConversion.h"
#include "scene/RendererFeatures.h"
#include "scene/SceneData.h"
#include "scene/SceneObjectAlloc.h"
#include "scene/SceneObjectOptions.h"
#include "scene/SceneProgress.h"

namespace {

// The mip-skip bits of the texture detail levels 0, 1 and 2.
uint32_t DetailBits(int32_t detail) {
  // A detail level outside 0..2 adds no bits.
  switch (detail) {
    case 0:
      return 0x30000;
    case 1:
      return 0x20000;
    case 2:
      return 0x10000;
    default:
      return 0;
  }
}

// {op 1}, per texture {progress} {op}, {op 2}: 2 + 2n records, linked.
void BuildTextureChain(GraphicCommand* chain, int32_t op, TextureDesc* textures, int32_t count,
                       SceneProgress* progress) {
  // Example: 3 textures give 8 records, 0 to 7; the textures sit at 2, 4 and 6, their progress
  // records at 1, 3 and 5, and last is 7.
  const int32_t last = 2 * count + 1;
  chain[0] = GraphicCommand{GC_Reserved1, nullptr, nullptr};
  for (int32_t i = 0; i < count; ++i) {
    // Without progress the slot holds a default record, so the indices line up either way.
    chain[1 + 2 * i] = progress ? GraphicCommand{GC_Callback, static_cast<GraphicCallback*>(progress), nullptr}
                                : GraphicCommand{};
    chain[2 + 2 * i] = GraphicCommand{op, &textures[i], nullptr};
  }
  chain[last] = GraphicCommand{GC_Reserved2, nullptr, nullptr};
  // Links each record to the one after it; the last keeps the null next from its initializer.
  for (int32_t i = 0; i < last; ++i) chain[i].next = &chain[i + 1];
}

}  // namespace

MaterialSet::MaterialSet(MemoryBlock* block, MultiApiGraphic* renderer, SceneData* scene)
    : block_(block), renderer_(renderer), scene_(scene) {}

MaterialSet::~MaterialSet() { Free(); }

void MaterialSet::Free() {
  SceneDeleteArray(block_, textures_, static_cast<size_t>(textureCount_));
  SceneDeleteArray(block_, materials_, static_cast<size_t>(materialCount_));
  // The chain lengths come from textureCount_, so the counts are cleared only after these frees.
  SceneDeleteArray(block_, upload_, static_cast<size_t>(2 * textureCount_ + 2));
  SceneDeleteArray(block_, release_, static_cast<size_t>(2 * textureCount_ + 2));
  textures_ = nullptr;
  materials_ = nullptr;
  upload_ = release_ = nullptr;
  textureCount_ = materialCount_ = 0;
}

TextureDesc* MaterialSet::Texture(int32_t i) const {
  return i >= 0 && i < textureCount_ ? &textures_[i] : nullptr;
}

MaterialDesc* MaterialSet::Material(int32_t i) const {
  return i >= 0 && i < materialCount_ ? &materials_[i] : nullptr;
}

bool MaterialSet::Build(const SceneObjectOptions& options, const RendererFeatures& features) {
  Free();
  const int32_t textureCount = scene_ ? scene_->GetTextureCount() : 0;
  const int32_t materialCount = scene_ ? scene_->GetMaterialCount() : 0;
  // Even with no textures each chain has two records, so its allocation must succeed.
  const size_t chainLength = static_cast<size_t>(2 * textureCount + 2);
  textureCount_ = textureCount;
  materialCount_ = materialCount;
  textures_ = SceneNewArray<TextureDesc>(block_, static_cast<size_t>(textureCount));
  materials_ = SceneNewArray<MaterialDesc>(block_, static_cast<size_t>(materialCount));
  upload_ = SceneNewArray<GraphicCommand>(block_, chainLength);
  release_ = SceneNewArray<GraphicCommand>(block_, chainLength);
  if ((textureCount && !textures_) || (materialCount && !materials_) || !upload_ || !release_) {
    // Whatever was made is freed with the counts it was made with.
    Free();
    return false;
  }

  for (int32_t i = 0; i < textureCount; ++i) {
    SceneTexture* source = scene_->GetTexture(i);
    TextureDesc& desc = textures_[i];
    // Any format option other than ARGB4444 gives ARGB8888.
    desc.format = options.textureFormat == TEXFMT_ARGB4444 ? TEXFMT_ARGB4444 : TEXFMT_ARGB8888;
    // The full paths of the frames, as far as they are set (at most the six
    // names a texture record holds); a texture whose frames were never set
    // answers "Null.tga" for frame 0.
    const char* names[kTextureLayerCount] = {};
    int count = 0;
    // Example: frameCount 3 reads paths 0, 1 and 2, frameCount 0 still reads path 0, and a null
    // path ends the list early.
    while (count < kTextureLayerCount && (count == 0 || count < source->frameCount)) {
      const char* path = source->FramePath(count);
      if (!path) break;
      names[count++] = path;
    }
    desc.SetNames(names, count);
    desc.flags = TEXFLAG_DITHER;
    // The cube flag is set only when the source flag is on and the renderer supports cube
    // textures.
    if (source->flag && features.CubeTextures()) desc.flags |= TEXFLAG_CUBE;
    if (options.mipmaps) desc.flags |= TEXFLAG_BUILD_MIPS;
    desc.flags |= DetailBits(options.textureDetail);
    // Material stages converted below point at this slot word.
    desc.slot = -1;
  }
  for (int32_t i = 0; i < materialCount; ++i) {
    materials_[i].Init();
    ConvertSceneMaterial(*scene_->GetMaterial(i), materials_[i], textures_, textureCount, features,
                         options.multiStage, options.stageFlags);
  }
  // Both chains share the one progress callback when the options provide it.
  BuildTextureChain(upload_, GC_LoadTexture, textures_, textureCount, options.progress);
  BuildTextureChain(release_, GC_ReleaseTexture, textures_, textureCount, options.progress);
  return true;
}
