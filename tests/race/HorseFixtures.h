#pragma once
// Small horse, rider, sulky and wheel scenes for the 3D horse tests, written
// as scene files into a scratch folder that becomes the working folder
// while a test runs (the horse set names its files relative to it).
//
// Every animation has one level with one frame module; frame f, item i is
// one triangle whose first vertex lies at x = 100 f + i, so a test can tell
// which element a draw command got.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/RaceDescriptor.h"
#include "render/MeshBuffer.h"
#include "tests/core/LogCapture.h"
#include "tests/scene/SceneObjectFixtures.h"

namespace horsetest {

struct MeshAnimation {
  std::string name;
  int32_t frames = 2;
};

inline SceneSpec HorseScene(const std::vector<MeshAnimation>& animations, int32_t items) {
  SceneSpec spec;
  spec.materials = {MaterialSpec{"m0", 0, {}}};
  for (const MeshAnimation& a : animations) {
    ModuleSpec module;
    module.name = "module";
    for (int32_t f = 0; f < a.frames; ++f) {
      std::vector<ItemGeometry> frame;
      for (int32_t i = 0; i < items; ++i) frame.push_back(Triangle(100.0f * f + i));
      module.frames.push_back(frame);
    }
    module.materials.assign(static_cast<size_t>(items), 0);
    LevelSpec level;
    level.frameVectors.assign(static_cast<size_t>(a.frames), Vector3());
    level.modules = {module};
    spec.animations.push_back(AnimationSpec{a.name, 1.0f, {level}, {}});
  }
  return spec;
}

// The x of the first vertex of a mesh drawn from memory (-1 without one).
inline float FirstX(const MeshBuffer* mesh) {
  if (!mesh || !mesh->vertices) return -1.0f;
  float x;
  std::memcpy(&x, mesh->vertices, 4);
  return x;
}

// A scratch folder that is the working folder while the fixture lives.
struct WorkingFolder {
  ScratchDir dir;
  std::string saved;
  WorkingFolder() {
    saved = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path);
  }
  ~WorkingFolder() { std::filesystem::current_path(saved); }
  // Writes bytes at a relative path, making its folders.
  void Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(dir.path) / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path.string(), bytes);
  }
  void WriteScene(const std::string& relative, const SceneSpec& spec) const {
    Write(relative, ::WriteScene(spec));
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(dir.path) / relative);
  }
};

inline RaceDescriptor Descriptor(int32_t raceType, int32_t runners, int32_t horseDetail = 3) {
  RaceDescriptor d;
  d.raceType = raceType;
  d.sulky = raceType == 4 ? 1 : 0;
  d.entryCount = static_cast<uint8_t>(runners);
  d.horseDetail = horseDetail;
  d.textureDepth = 32;
  d.horseTextureDetail = 3;
  d.weather = 0.8f;  // wet: no dust unless a test asks for it
  return d;
}

}  // namespace horsetest
