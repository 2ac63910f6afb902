#pragma once
// What the scene reader's fuzz target does with one input, shared with the
// test that replays kept inputs (tests/scene/SceneRegressionTest.cpp).
//
// The input is read as a scene file into a scene that already holds a
// material: a refused file must leave that scene as it was. A file that reads
// is reshaped the ways its owners reshape scenes (default animation or one
// animation per mesh, the merge into "World", bounds, release of source
// geometry), each on a fresh copy of the load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scene/SceneData.h"

namespace scenefuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads every vertex and face the frame tables point at.
inline void Walk(const SceneData& scene) {
  volatile uint32_t sink = 0;
  for (int32_t a = 0; a < scene.GetAnimationCount(); ++a) {
    const SceneAnimation* animation = scene.GetAnimation(a);
    for (int32_t l = 0; l < animation->LevelCount(); ++l) {
      const SceneLod* level = animation->Level(l);
      for (int32_t m = 0; m < level->ModuleCount(); ++m) {
        const SceneModule* module = level->Module(m);
        for (int32_t f = 0; f < module->frameTableCount; ++f) {
          const ModuleFrame& frame = module->frames[f];
          for (int32_t item = 0; item < frame.itemCount; ++item) {
            const size_t bytes = static_cast<size_t>(frame.vertexCounts[item]) *
                                 static_cast<size_t>(module->ItemStride(item));
            const uint8_t* v = frame.vertexPointers ? frame.vertexPointers[item] : nullptr;
            for (size_t k = 0; v && k < bytes; k += 4) sink = sink + v[k];
            const uint16_t* faces = frame.facePointers ? frame.facePointers[item] : nullptr;
            for (int32_t k = 0; faces && k < frame.faceCounts[item] * 3; ++k) {
              Check(faces[k] < frame.vertexCounts[item]);
              sink = sink + faces[k];
            }
          }
        }
      }
    }
  }
  for (int32_t t = 0; t < scene.GetTextureCount(); ++t) {
    SceneTexture* texture = scene.GetTexture(t);
    for (int32_t f = 0; f < texture->frameCount; ++f)
      if (const char* path = texture->FramePath(f)) sink = sink + static_cast<uint32_t>(std::strlen(path));
  }
}

// False when the file is refused.
inline bool Load(const uint8_t* data, size_t size, int reshape) {
  SceneData scene(nullptr);
  scene.AddMaterial("kept");
  if (scene.LoadBuffer("fuzz.msh", data, size, 1) != 0) {
    Check(scene.GetMaterialCount() == 1 && scene.GetAnimationCount() == 0 && scene.GetMeshCount() == 0);
    return false;
  }
  Walk(scene);
  switch (reshape) {
    case 1: Check(scene.CreateDefaultAnimation("animation", "module", 24.0f)); break;
    case 2: Check(scene.MeshesToAnimations()); break;
    case 3: Check(scene.MergeIntoWorld()); break;
    default: scene.ComputeBounds(); break;
  }
  Walk(scene);
  scene.ReleaseSourceGeometry(reshape & 1);
  Walk(scene);
  return true;
}

inline void Run(const uint8_t* data, size_t size) {
  for (int reshape = 0; reshape < 4; ++reshape)
    if (!Load(data, size, reshape)) return;
}

}  // namespace scenefuzz
