/*
 * Builds the scene object inside a memory block of its own sized by blockSize, handing the object
 * that block too; calls forward only while the object exists.
 */
#include "scene/WorldScene.h"

#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneObject.h"

WorldScene::WorldScene(const char* fileName, MultiApiGraphic* renderer, int32_t textureFormat,
                       int32_t textureDetail, int32_t blockSize, SceneProgress* progress,
                       int multiStage, int mipmaps, uint32_t stageFlags, int32_t pathMode, int sort)
    : block_(MEMBLOCK_SYSTEM, blockSize, fileName), renderer_(renderer) {
  object_ = SceneNew<SceneObject>(&block_, &block_, renderer, fileName, textureFormat, textureDetail,
                                  1, 0, 1, progress, multiStage, mipmaps, stageFlags, pathMode, sort, 0);
  if (!object_) Log("WorldScene : no memory for the scene object of %s\n", fileName ? fileName : "");
}

// The object is deleted through block_ before block_ itself is destroyed, since members outlive
// the destructor body.
WorldScene::~WorldScene() { SceneDelete(&block_, object_); }

void WorldScene::UseSecondLightSet() {
  if (object_) object_->UseSecondLightSet();
}
