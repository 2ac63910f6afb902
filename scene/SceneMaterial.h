#pragma once
// A material of a scene: a kind and up to three texture stages. The stage
// values are turned into renderer states by the scene objects.
#include <cstdint>

class MemoryBlock;

struct MaterialStage {
  int32_t textureIndex = 0;
  // The two colour arguments.
  int32_t colorArg1 = 1;
  int32_t colorArg2 = 3;
  int32_t operation = 0;
  int32_t wrapU = 0;
  int32_t wrapV = 0;
  // Texture-coordinate generation.
  int32_t texCoordGen = 0;
};

struct SceneMaterial {
  static constexpr int32_t kMaxStages = 3;

  MemoryBlock* block;
  char* name = nullptr;
  int32_t stageCount = 1;
  MaterialStage stages[kMaxStages];
  int32_t kind = 0;

  explicit SceneMaterial(MemoryBlock* owner);
  ~SceneMaterial();
  SceneMaterial(const SceneMaterial&) = delete;
  SceneMaterial& operator=(const SceneMaterial&) = delete;

  // Replaces the name.
  bool SetName(const char* text);
  // Stage i (0 to 2), or null.
  MaterialStage* Stage(int32_t i) { return i >= 0 && i < kMaxStages ? &stages[i] : nullptr; }
  // Clamped to 0..3.
  void SetStageCount(int32_t count);
  // Stages, stage count and kind of another material (the name is left
  // alone).
  void CopySettings(const SceneMaterial& source);
};
