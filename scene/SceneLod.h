#pragma once
// One level of detail of an animation: its modules, one vector per frame
// (the first is the level's position), a box and a frame rate.
#include <cstdint>

#include "core/Vector3.h"
#include "scene/SceneList.h"
#include "scene/SceneModule.h"

class MemoryBlock;

struct SceneLod {
  MemoryBlock* block;
  SceneList<SceneModule> modules;
  int32_t intValue = 0;
  int32_t frameCount = 0;
  int32_t frameCapacity = 0;
  Vector3* frames = nullptr;
  Vector3 boxMin;
  Vector3 boxMax;
  float frameRate = 0.0f;

  explicit SceneLod(MemoryBlock* owner) : block(owner) {}
  ~SceneLod();
  SceneLod(const SceneLod&) = delete;
  SceneLod& operator=(const SceneLod&) = delete;

  // Creates count new modules, each taking the level's frame count.
  bool SetModuleCount(int32_t count);
  // Appends a new module with the level's frame count; null when memory runs
  // out.
  SceneModule* AddModule();
  SceneModule* Module(int32_t i) const { return modules.At(i); }
  int32_t ModuleCount() const { return modules.Count(); }
  // Zeroed storage for count frame vectors (the old ones dropped).
  bool SetFrameCount(int32_t count);
  bool AppendFrameVector(const Vector3& v);
  // The first frame vector, (0, 0, 0) without frames.
  Vector3 Position() const { return frameCount > 0 ? frames[0] : Vector3(); }
  void SetBox(const Vector3& lo, const Vector3& hi) {
    boxMin = lo;
    boxMax = hi;
  }
  void SetFrameRate(float rate) { frameRate = rate; }
  // A deep copy of another level (its modules, frame vectors, box, rate).
  bool CopyFrom(const SceneLod& source);
};
