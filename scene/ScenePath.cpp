/*
 * Releases a path's properties, points and names back to its memory block, and replaces the names
 * and the point array through that block.
 */
#include "scene/ScenePath.h"

#include "scene/SceneAlloc.h"

ScenePath::~ScenePath() {
  properties.Clear(block);
  SceneFree(block, points);
  SceneFree(block, secondName);
  SceneFree(block, name);
}

bool ScenePath::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

bool ScenePath::SetSecondName(const char* text) {
  return SceneReplaceText(block, &secondName, text);
}

bool ScenePath::SetPointCount(int32_t count) {
  if (count < 0) return false;
  Vector3* fresh = nullptr;
  if (count > 0) {
    fresh = static_cast<Vector3*>(
        SceneAllocArray(block, static_cast<size_t>(count), sizeof(Vector3)));
    if (!fresh) return false;
  }
  // The old array is freed only after the new one exists, so a failed allocation keeps the old
  // points and count.
  SceneFree(block, points);
  points = fresh;
  pointCount = count;
  return true;
}
