/*
 * Creates a projection and a scene object in two separate MemoryBlocks. On each Cull, it rebuilds
 * the list behind the projection's third record from the finest levels that pass the projection's
 * sphere test.
 */
#include "scene/SceneBlock.h"

#include "core/Log.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/Projection.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneObject.h"

SceneBlock::SceneBlock(const char* fileName, MultiApiGraphic* renderer, int32_t textureFormat,
                       int32_t textureDetail, int multiStage, uint32_t stageFlags, int sort)
    : block_(MEMBLOCK_SYSTEM, kBlockSize, kBlockName),
      sceneBlock_(MEMBLOCK_SYSTEM, kSceneBlockSize, fileName) {
  // Either allocation may fail; the failure is logged and the matching pointer stays null, which
  // Chain and Cull check for.
  projection_ = SceneNew<Projection>(&block_);
  if (projection_) projection_->Set(54.4f, 1.3333334f, 1.0f, 1300.0f);
  object_ = SceneNew<SceneObject>(&sceneBlock_, &sceneBlock_, renderer, fileName, textureFormat,
                                  textureDetail, 1, 1, 1, nullptr, multiStage, 1, stageFlags, 1,
                                  sort, 0);
  if (!projection_ || !object_)
    Log("SceneBlock : no memory for the scene block of %s\n", fileName ? fileName : "");
}

SceneBlock::~SceneBlock() {
  // Each object is destroyed with the block it came from.
  SceneDelete(&sceneBlock_, object_);
  SceneDelete(&block_, projection_);
}

GraphicCommand* SceneBlock::Chain() const { return projection_ ? projection_->Chain() : nullptr; }

GraphicCommand* SceneBlock::Cull() {
  if (!projection_) return nullptr;
  // Links replace the third record's next, not its data, so the scene chain stored there stays
  // set; an animation that is skipped leaves the previous tail in place.
  GraphicCommand* last = &projection_->commands[2];
  for (int32_t a = 0; object_ && a < object_->AnimationCount(); ++a) {
    LodInstance* level = object_->Animation(a)->Level(0);
    if (!level || !projection_->TestSphere(level->centre, level->radius)) continue;
    last->next = level->DrawBlock();
    last = level->GetTailCommand();
  }
  last->next = nullptr;
  return last;
}
