#pragma once
// The textures and materials of a scene as renderer records: one
// TextureDesc per scene texture, one MaterialDesc per scene material, and
// the chains that load the textures into the device and release them.
//
// Upload chain: {GC_Reserved1}, then per texture {GC_Callback progress, or
// a no-op} {GC_LoadTexture, texture}, then {GC_Reserved2}. The release chain
// is the same with GC_ReleaseTexture.
#include <cstdint>

#include "render/GraphicCommand.h"

class MemoryBlock;
class MultiApiGraphic;
class SceneData;
struct MaterialDesc;
struct RendererFeatures;
struct SceneObjectOptions;
struct TextureDesc;

class MaterialSet {
public:
  MaterialSet(MemoryBlock* block, MultiApiGraphic* renderer, SceneData* scene);
  ~MaterialSet();
  MaterialSet(const MaterialSet&) = delete;
  MaterialSet& operator=(const MaterialSet&) = delete;

  // Converts the scene's textures and materials; false (and an empty set)
  // when memory runs out.
  bool Build(const SceneObjectOptions& options, const RendererFeatures& features);

  int32_t TextureCount() const { return textureCount_; }
  TextureDesc* Texture(int32_t i) const;
  int32_t MaterialCount() const { return materialCount_; }
  MaterialDesc* Material(int32_t i) const;
  GraphicCommand* UploadChain() const { return upload_; }
  GraphicCommand* ReleaseChain() const { return release_; }

private:
  void Free();

  MemoryBlock* block_;
  MultiApiGraphic* renderer_;
  SceneData* scene_;
  TextureDesc* textures_ = nullptr;
  int32_t textureCount_ = 0;
  MaterialDesc* materials_ = nullptr;
  int32_t materialCount_ = 0;
  GraphicCommand* upload_ = nullptr;
  GraphicCommand* release_ = nullptr;
};
