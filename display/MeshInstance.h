#pragma once
// A drawable mesh of a mesh kit: one animation of the kit's scene with its
// levels of detail, shown by 3D sprites. Its display list sets the fill mode
// and draws the modules of the chosen level; its load and release chains put
// the animation's meshes on the device and take them away again.
//
// The bounds are those of the finest level (level 0), read once.
#include <cstdint>

#include "core/Vector3.h"
#include "render/GraphicCommand.h"

class AnimationInstance;
class MeshKit;

class MeshInstance {
public:
  explicit MeshInstance(MeshKit* kit);
  MeshInstance(const MeshInstance&) = delete;
  MeshInstance& operator=(const MeshInstance&) = delete;

  // Takes the animation: its meshes normalise their normals (3D sprites
  // scale them), the bounds of level 0, the chains, and the first module
  // of level 0 on its frame of time 0.
  void Init(AnimationInstance* animation);
  // Stores the level as asked; the display list draws level
  // clamp (level, 0, level count - 1), or nothing without levels.
  void SetLevel(int32_t level);

  MeshKit* Kit() const { return kit_; }
  const char* Name() const { return name_; }
  AnimationInstance* Animation() const { return animation_; }
  int32_t LevelCount() const { return levelCount_; }
  int32_t Level() const { return level_; }
  // The level the display list draws (-1 without levels).
  int32_t DrawnLevel() const;
  // 1 once the load chain was sent (the 3D sprite that shows the mesh sets
  // it); the kit then sends the release chain when it is destroyed.
  int32_t IsLoaded() const { return loaded_; }
  void SetLoaded(int32_t loaded) { loaded_ = loaded; }
  int32_t FillMode() const { return fillMode_; }
  void SetFillMode(int32_t mode) { fillMode_ = mode; }

  GraphicCommand* DisplayList() { return displayList_; }
  GraphicCommand* LoadChain() { return &loadChain_; }
  GraphicCommand* ReleaseChain() { return &releaseChain_; }

  Vector3 centre;
  float radius = 0.0f;
  Vector3 boxMin;
  Vector3 boxMax;

private:
  void LinkLevel();

  MeshKit* kit_;
  const char* name_ = nullptr;
  int32_t loaded_ = 0;
  int32_t levelCount_ = 0;
  int32_t level_ = 0;
  AnimationInstance* animation_ = nullptr;
  int32_t fillMode_ = 1;
  GraphicCommand displayList_[2];
  GraphicCommand loadChain_;
  GraphicCommand releaseChain_;
};
