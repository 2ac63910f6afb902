#pragma once
// The choices a scene object is built with (the arguments of its
// constructor): texture format and detail, materials, default animations,
// uploading at once, progress reports, stages, mip levels, sampler flags,
// the texture path mode, sorting of transparent faces and the merge into
// one world animation.
#include <cstdint>

class SceneProgress;

struct SceneObjectOptions {
  // 16 makes every texture 16-bit ARGB 4444, anything else 32-bit ARGB.
  int32_t textureFormat = 1;
  // 0, 1 and 2 drop 3, 2 and 1 top mip levels; other values none.
  int32_t textureDetail = 3;
  // Without materials the elements draw with no material set.
  bool useMaterials = true;
  // A scene without animations gets one animation of all its meshes (set)
  // or one animation per mesh (clear).
  bool defaultAnimation = false;
  // Upload at construction and release at destruction.
  bool executeNow = false;
  SceneProgress* progress = nullptr;
  // Clear limits every material to one stage.
  bool multiStage = true;
  bool mipmaps = true;
  // Bits 0x40 (filtering) and 8 (linear mip filter) go into every stage's
  // sampler flags; without bit 8, 0x400000 (anisotropic) does.
  uint32_t stageFlags = 72;
  int32_t pathMode = 1;
  // Elements with blended materials get per-face sort records.
  bool sortTransparent = true;
  // Every animation merged into one "World" animation after loading.
  bool merge = false;
};
