#pragma once
// A named path of points with properties (a scene's path section).
#include <cstdint>

#include "core/Vector3.h"
#include "scene/SceneList.h"
#include "scene/SceneProperty.h"

class MemoryBlock;

struct ScenePath {
  MemoryBlock* block;
  char* name = nullptr;
  char* secondName = nullptr;
  int32_t intValue = 0;
  int32_t pointCount = 0;
  Vector3* points = nullptr;
  SceneList<SceneProperty> properties;

  explicit ScenePath(MemoryBlock* owner) : block(owner) {}
  ~ScenePath();
  ScenePath(const ScenePath&) = delete;
  ScenePath& operator=(const ScenePath&) = delete;

  bool SetName(const char* text);
  bool SetSecondName(const char* text);
  // Zeroed storage for count points (the old ones dropped).
  bool SetPointCount(int32_t count);
};
