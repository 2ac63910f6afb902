/*
 * Builds one level of detail by recentring its box, building its modules and chaining them
 * together. Four entry records then lead into the first module's draw, upload and release chains.
 * Build frees the old modules first, so it may be called again.
 */
#include "scene/LodInstance.h"

#include "scene/ModuleInstance.h"
#include "scene/SceneLod.h"
#include "scene/SceneObjectAlloc.h"

LodInstance::LodInstance(MemoryBlock* block) : block_(block) {}

LodInstance::~LodInstance() { Free(); }

void LodInstance::Free() {
  SceneDeleteArray(block_, modules_, static_cast<size_t>(moduleCount_));
  modules_ = nullptr;
  moduleCount_ = 0;
}

ModuleInstance* LodInstance::Module(int32_t i) const {
  return i >= 0 && i < moduleCount_ ? &modules_[i] : nullptr;
}

bool LodInstance::Build(MultiApiGraphic* renderer, SceneLod* level, MaterialSet* materials,
                        LightSet* lights, const SceneObjectOptions& options, bool hardware) {
  Free();
  source_ = level;
  const Vector3 position = level->Position();
  const Vector3 lo = position + level->boxMin;
  const Vector3 hi = position + level->boxMax;
  // Example: lo (0,0,0) and hi (2,4,4) give centre (1,2,2), radius sqrt(36)/2 = 3 and a box from
  // (-1,-2,-2) to (1,2,2).
  centre = (lo + hi) * 0.5f;
  radius = (hi - lo).Length() * 0.5f;
  boxMin = lo - centre;
  boxMax = hi - centre;
  frameCount = level->frameCount;
  levelMatrix = Matrix4();
  levelMatrix.SetRow(3, position);

  bool ok = true;
  const int32_t count = level->ModuleCount();
  if (count > 0) {
    modules_ = SceneNewArray<ModuleInstance>(block_, static_cast<size_t>(count), block_);
    // On allocation failure moduleCount_ stays 0, so the loops below skip and the entry records
    // carry null chains.
    if (modules_) moduleCount_ = count;
    else ok = false;
  }
  for (int32_t m = 0; m < moduleCount_; ++m)
    ok = modules_[m].Build(renderer, level->Module(m), level->frameRate, materials, lights, options,
                           hardware) && ok;
  for (int32_t m = 0; m + 1 < moduleCount_; ++m) {
    // Record 7 of each module's draw block leads to the next module's record 0, so one call walks
    // all modules in order.
    modules_[m].DrawBlock()[ModuleInstance::kDrawBlockSize - 1].next = modules_[m + 1].DrawBlock();
    modules_[m].UploadHead()->next = modules_[m + 1].UploadHead();
    modules_[m].ReleaseHead()->next = modules_[m + 1].ReleaseHead();
  }
  const bool hasModules = moduleCount_ > 0;
  draw_[0] = GraphicCommand{GC_LoadWorldMatrix, &levelMatrix, &draw_[1]};
  draw_[1] = GraphicCommand{GC_Call, hasModules ? modules_[0].DrawBlock() : nullptr, nullptr};
  uploadHead_ = GraphicCommand{GC_Call, hasModules ? modules_[0].UploadHead() : nullptr, nullptr};
  releaseHead_ = GraphicCommand{GC_Call, hasModules ? modules_[0].ReleaseHead() : nullptr, nullptr};
  return ok;
}

void LodInstance::PlayFrames(float time) {
  for (int32_t m = 0; m < moduleCount_; ++m) modules_[m].PlayFrame(time);
}
