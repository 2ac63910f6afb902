/*
 * Builds the runtime form of one scene animation: one level object per source level, plus two
 * chains of GC_Call records, linked in level order. One chain calls each level's upload head and
 * the other its release head. Free tears all of it down and runs before each build and on
 * destruction, so Build can be called again.
 */
#include "scene/AnimationInstance.h"

#include "scene/LodInstance.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObjectAlloc.h"

AnimationInstance::AnimationInstance(MemoryBlock* block) : block_(block) {}

AnimationInstance::~AnimationInstance() { Free(); }

void AnimationInstance::Free() {
  SceneDeleteArray(block_, levels_, static_cast<size_t>(levelCount_));
  SceneDeleteArray(block_, upload_, static_cast<size_t>(levelCount_));
  SceneDeleteArray(block_, release_, static_cast<size_t>(levelCount_));
  levels_ = nullptr;
  upload_ = release_ = nullptr;
  levelCount_ = 0;
}

LodInstance* AnimationInstance::Level(int32_t i) const {
  return i >= 0 && i < levelCount_ ? &levels_[i] : nullptr;
}

bool AnimationInstance::Build(MultiApiGraphic* renderer, SceneAnimation* animation,
                              MaterialSet* materials, LightSet* lights,
                              const SceneObjectOptions& options, bool hardware) {
  Free();
  source_ = animation;
  duration_ = animation->duration;
  name_ = animation->name;
  cullingDescriptor_ = animation->Property(kCullingDescriptorProperty);
  const int32_t count = animation->LevelCount();
  if (count <= 0) return true;
  const size_t n = static_cast<size_t>(count);
  levels_ = SceneNewArray<LodInstance>(block_, n, block_);
  upload_ = SceneNewArray<GraphicCommand>(block_, n);
  release_ = SceneNewArray<GraphicCommand>(block_, n);
  // The count is set before the null check so that Free destroys every array that was made.
  levelCount_ = count;
  if (!levels_ || !upload_ || !release_) {
    // Free destroys whatever was made (a failed array is null).
    Free();
    return false;
  }
  bool ok = true;
  for (int32_t l = 0; l < count; ++l) {
    // Keeping ok on the right means a failed level does not skip building the later ones, and
    // every record is linked whatever each level's result.
    ok = levels_[l].Build(renderer, animation->Level(l), materials, lights, options, hardware) && ok;
    upload_[l] = GraphicCommand{GC_Call, levels_[l].UploadHead(), l + 1 < count ? &upload_[l + 1] : nullptr};
    release_[l] = GraphicCommand{GC_Call, levels_[l].ReleaseHead(), l + 1 < count ? &release_[l + 1] : nullptr};
  }
  return ok;
}

void AnimationInstance::PlayFrames(float time) {
  for (int32_t l = 0; l < levelCount_; ++l) levels_[l].PlayFrames(time);
}
