#pragma once
// A scene file made drawable: the scene is loaded into the object's memory
// block, its textures and materials become renderer records (MaterialSet),
// its lights two light sets (LightBlock), and every module of every level of
// every animation drawables with command chains (AnimationInstance,
// LodInstance, ModuleInstance, RenderElement).
//
// The object's upload chain holds one GC_Call per animation (its levels'
// elements: vertex shaders and mesh buffers), the material set's upload
// chain loads the textures; the release chains undo both. Each level's draw
// block draws it. An object built to upload at once runs both upload chains
// in its constructor and both release chains in its destructor; otherwise
// its owner runs them.
//
// A file that cannot be loaded gives an empty object: no animations,
// nothing to draw.
#include <cstdint>

#include "render/GraphicCommand.h"
#include "scene/LightBlock.h"
#include "scene/RendererFeatures.h"
#include "scene/SceneObjectOptions.h"

class AnimationInstance;
class MaterialSet;
class MemoryBlock;
class MultiApiGraphic;
class SceneData;
class SceneProgress;

class SceneObject {
public:
  // The default animation that a scene without animations gets when the
  // default-animation flag is set.
  static constexpr const char* kDefaultAnimationName = "animation";
  static constexpr const char* kDefaultModuleName = "module";
  static constexpr float kDefaultFramesPerSecond = 24.0f;

  SceneObject(MemoryBlock* block, MultiApiGraphic* renderer, const char* fileName,
              int32_t textureFormat, int32_t textureDetail, int useMaterials, int defaultAnimation,
              int executeNow, SceneProgress* progress, int multiStage, int mipmaps,
              uint32_t stageFlags, int32_t pathMode, int sortTransparent, int merge);
  SceneObject(MemoryBlock* block, MultiApiGraphic* renderer, const char* fileName,
              const SceneObjectOptions& options);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // Every module of every level of every animation shows its frame of time
  // (seconds).
  void Animate(float time);
  // Every module uses the first light set of other, with as many lights on
  // as that set holds.
  void ShareLights(SceneObject* other);
  // The finest level's modules of every animation use this object's second
  // light set.
  void UseSecondLightSet();
  // Frees the scene's copy of the geometry of every module whose meshes are
  // all in device buffers (faces stay: releasing an indexed mesh needs its
  // index array, and transparent meshes re-sort them). The meshes keep
  // drawing from their buffers.
  void ReleaseSourceGeometry();

  int32_t AnimationCount() const { return animationCount_; }
  AnimationInstance* Animation(int32_t i) const;
  SceneData* Scene() const { return scene_; }
  MaterialSet* Materials() const { return materials_; }
  LightBlock& Lights() { return lights_; }
  MultiApiGraphic* Renderer() const { return renderer_; }
  MemoryBlock* Block() const { return block_; }
  GraphicCommand* UploadChain() const { return upload_; }
  GraphicCommand* ReleaseChain() const { return release_; }
  const SceneObjectOptions& Options() const { return options_; }
  const RendererFeatures& Features() const { return features_; }
  // False when the file could not be loaded or memory ran out while the
  // drawables were built (the object then draws what could be built).
  bool Loaded() const { return loaded_; }

private:
  void Build(const char* fileName);
  bool BuildInstances();
  void FreeInstances();
  void ForgetRendererState();

  MemoryBlock* block_;
  MultiApiGraphic* renderer_;
  SceneObjectOptions options_;
  RendererFeatures features_;
  SceneData* scene_ = nullptr;
  MaterialSet* materials_ = nullptr;
  LightBlock lights_;
  AnimationInstance* animations_ = nullptr;
  int32_t animationCount_ = 0;
  GraphicCommand* upload_ = nullptr;
  GraphicCommand* release_ = nullptr;
  bool loaded_ = false;
};
