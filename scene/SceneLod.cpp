/*
 * Manages one level's storage inside its block: its list of modules, which is rebuilt whole or
 * appended one at a time, and a growable array of frame vectors. CopyFrom builds a deep copy out
 * of those same setters.
 */
#include "scene/SceneLod.h"

#include <cstring>

#include "scene/SceneAlloc.h"

SceneLod::~SceneLod() {
  modules.Clear(block);
  SceneFree(block, frames);
}

bool SceneLod::SetModuleCount(int32_t count) {
  modules.Clear(block);
  // Old modules are destroyed first. A negative count then fails and a zero count succeeds, and
  // both leave the level with no modules.
  if (count <= 0) return count == 0;
  // The exact count is reserved so the appends below never reallocate; a failure part way through
  // keeps the modules made so far.
  if (!modules.Reserve(block, count)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!AddModule()) return false;
  return true;
}

SceneModule* SceneLod::AddModule() {
  SceneModule* module = SceneNew<SceneModule>(block, block);
  if (!module) return nullptr;
  // The new module takes the level's current frame count, so SetFrameCount has to run before
  // modules are added if they are to match.
  module->SetFrameCount(frameCount);
  if (!modules.Append(block, module)) {
    SceneDelete(block, module);
    return nullptr;
  }
  return module;
}

bool SceneLod::SetFrameCount(int32_t count) {
  if (count < 0) return false;
  // The new array is allocated before the old one is freed, so a failed call keeps the old frames
  // and counts.
  Vector3* fresh = nullptr;
  if (count > 0 && !(fresh = static_cast<Vector3*>(
                         SceneAllocArray(block, static_cast<size_t>(count), sizeof(Vector3)))))
    return false;
  SceneFree(block, frames);
  frames = fresh;
  frameCount = frameCapacity = count;
  return true;
}

bool SceneLod::AppendFrameVector(const Vector3& v) {
  if (frameCount == frameCapacity) {
    if (frameCount == INT32_MAX) return false;
    // Capacity doubles with a floor of 32: the first append makes room for 32, and the 33rd makes
    // room for 64.
    const int32_t grown = SceneGrownCapacity(frameCapacity, frameCount + 1);
    Vector3* fresh = static_cast<Vector3*>(
        SceneAllocArray(block, static_cast<size_t>(grown), sizeof(Vector3)));
    if (!fresh) return false;
    if (frameCount) std::memcpy(fresh, frames, static_cast<size_t>(frameCount) * sizeof(Vector3));
    SceneFree(block, frames);
    frames = fresh;
    frameCapacity = grown;
  }
  frames[frameCount++] = v;
  return true;
}

bool SceneLod::CopyFrom(const SceneLod& source) {
  intValue = source.intValue;
  boxMin = source.boxMin;
  boxMax = source.boxMax;
  frameRate = source.frameRate;
  // The frame storage is sized first and then filled; modules are copied after it, each through
  // its own CopyFrom.
  if (!SetFrameCount(source.frameCount)) return false;
  if (frameCount) std::memcpy(frames, source.frames, static_cast<size_t>(frameCount) * sizeof(Vector3));
  if (!SetModuleCount(source.ModuleCount())) return false;
  for (int32_t i = 0; i < source.ModuleCount(); ++i)
    if (!Module(i)->CopyFrom(*source.Module(i))) return false;
  return true;
}
