#pragma once
// One level of detail of an animation as drawables: its modules, its
// bounding box and sphere, and a draw block of two records:
//
//   0 {GC_LoadWorldMatrix, level matrix}
//   1 {GC_Call, the first module's draw block}
//
// The level matrix is the identity with the level's first frame vector as
// its translation, so the block draws the level at its place. Record 1 is
// the tail behind which an owner may link further chains.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/GraphicCommand.h"

class MemoryBlock;
class MaterialSet;
class ModuleInstance;
class MultiApiGraphic;
struct LightSet;
struct SceneLod;
struct SceneObjectOptions;

class LodInstance {
public:
  explicit LodInstance(MemoryBlock* block);
  ~LodInstance();
  LodInstance(const LodInstance&) = delete;
  LodInstance& operator=(const LodInstance&) = delete;

  bool Build(MultiApiGraphic* renderer, SceneLod* level, MaterialSet* materials, LightSet* lights,
             const SceneObjectOptions& options, bool hardware);
  // Every module shows its frame of time (seconds).
  void PlayFrames(float time);

  GraphicCommand* DrawBlock() { return draw_; }
  GraphicCommand* GetTailCommand() { return &draw_[1]; }
  GraphicCommand* UploadHead() { return &uploadHead_; }
  GraphicCommand* ReleaseHead() { return &releaseHead_; }
  int32_t ModuleCount() const { return moduleCount_; }
  ModuleInstance* Module(int32_t i) const;
  SceneLod* Source() const { return source_; }

  // The box corners relative to the centre, the centre (in the object's
  // space) and the radius of the sphere around the box.
  Vector3 boxMin;
  Vector3 boxMax;
  Vector3 centre;
  float radius = 0.0f;
  // The size on screen the last culling pass found (0 until culled).
  float projectedSize = 0.0f;
  int32_t frameCount = 0;
  Matrix4 levelMatrix;

private:
  void Free();

  MemoryBlock* block_;
  SceneLod* source_ = nullptr;
  ModuleInstance* modules_ = nullptr;
  int32_t moduleCount_ = 0;
  GraphicCommand draw_[2];
  GraphicCommand uploadHead_;
  GraphicCommand releaseHead_;
};
