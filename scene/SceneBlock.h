#pragma once
// A self-contained scene with its own projection and frustum culling: the
// projection (54.4 degrees, aspect 4/3, near 1, far 1300) in a 2 MB block
// "3D Scene Block", and a scene object in a 10 MB block named after the
// file, built with materials and default animations and uploaded at once.
//
// Cull links the draw block of every visible animation's finest level
// behind the projection's chain, so that executing the projection's chain
// sets the projection and view matrices and draws what is in view.
#include <cstdint>

#include "core/MemoryBlock.h"
#include "render/GraphicCommand.h"

class MultiApiGraphic;
class SceneObject;
struct Projection;

class SceneBlock {
public:
  static constexpr int32_t kBlockSize = 0x200000;
  static constexpr int32_t kSceneBlockSize = 0xA00000;
  static constexpr const char* kBlockName = "3D Scene Block";

  SceneBlock(const char* fileName, MultiApiGraphic* renderer, int32_t textureFormat,
             int32_t textureDetail, int multiStage, uint32_t stageFlags, int sort);
  ~SceneBlock();
  SceneBlock(const SceneBlock&) = delete;
  SceneBlock& operator=(const SceneBlock&) = delete;

  // Relinks the visible animations behind the projection's third record and
  // returns the last linked record (the third record when nothing is in
  // view); its next is cleared.
  GraphicCommand* Cull();

  // Null only when the blocks could not hold them.
  Projection* GetProjection() const { return projection_; }
  SceneObject* Object() const { return object_; }
  // The head of the block's display list (null without a projection).
  GraphicCommand* Chain() const;

private:
  MemoryBlock block_;
  Projection* projection_ = nullptr;
  MemoryBlock sceneBlock_;
  SceneObject* object_ = nullptr;
};
