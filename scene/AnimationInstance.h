#pragma once
// An animation of a scene object: its levels of detail (finest first), its
// duration, and upload and release chains of one GC_Call record per level.
#include <cstdint>

#include "render/GraphicCommand.h"

class LodInstance;
class MaterialSet;
class MemoryBlock;
class MultiApiGraphic;
struct LightSet;
struct SceneAnimation;
struct SceneObjectOptions;
struct SceneProperty;

// The animation property whose value the object keeps as its culling
// descriptor.
constexpr const char* kCullingDescriptorProperty = "brim_cm2_cullingdesc";

class AnimationInstance {
public:
  explicit AnimationInstance(MemoryBlock* block);
  ~AnimationInstance();
  AnimationInstance(const AnimationInstance&) = delete;
  AnimationInstance& operator=(const AnimationInstance&) = delete;

  bool Build(MultiApiGraphic* renderer, SceneAnimation* animation, MaterialSet* materials,
             LightSet* lights, const SceneObjectOptions& options, bool hardware);
  void PlayFrames(float time);

  int32_t LevelCount() const { return levelCount_; }
  LodInstance* Level(int32_t i) const;
  float Duration() const { return duration_; }
  const char* Name() const { return name_; }
  // The culling-descriptor property, or null when the animation has none.
  const SceneProperty* CullingDescriptor() const { return cullingDescriptor_; }
  GraphicCommand* UploadChain() { return upload_; }
  GraphicCommand* ReleaseChain() { return release_; }
  SceneAnimation* Source() const { return source_; }

private:
  void Free();

  MemoryBlock* block_;
  SceneAnimation* source_ = nullptr;
  LodInstance* levels_ = nullptr;
  int32_t levelCount_ = 0;
  float duration_ = 0.0f;
  const char* name_ = nullptr;
  const SceneProperty* cullingDescriptor_ = nullptr;
  GraphicCommand* upload_ = nullptr;
  GraphicCommand* release_ = nullptr;
};
