#pragma once
// A scene object in a memory block of its own, named after the scene file:
// the race world's course and sky. It is built with materials, without
// default animations (a scene of meshes gets one animation per mesh), and
// uploads at once; its destruction releases the device objects, then frees
// the object and the block.
#include <cstdint>

#include "core/MemoryBlock.h"

class MultiApiGraphic;
class SceneObject;
class SceneProgress;

class WorldScene {
public:
  WorldScene(const char* fileName, MultiApiGraphic* renderer, int32_t textureFormat,
             int32_t textureDetail, int32_t blockSize, SceneProgress* progress, int multiStage,
             int mipmaps, uint32_t stageFlags, int32_t pathMode, int sort);
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // The finest level of every animation uses the object's second light set,
  // which the owner fills.
  void UseSecondLightSet();

  // Null only when the block could not hold the object.
  SceneObject* Object() const { return object_; }
  MemoryBlock& Block() { return block_; }
  MultiApiGraphic* Renderer() const { return renderer_; }

private:
  MemoryBlock block_;
  MultiApiGraphic* renderer_;
  SceneObject* object_ = nullptr;
};
