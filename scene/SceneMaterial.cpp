/*
 * Sets up, renames and copies a material's stage settings, with the stage count kept inside the
 * fixed array of three stages.
 */
#include "scene/SceneMaterial.h"

#include "scene/SceneAlloc.h"

SceneMaterial::SceneMaterial(MemoryBlock* owner) : block(owner) {
  // Stages 1 and 2 start with a second colour argument of 4; stage 0 keeps the struct default of
  // 3.
  stages[1].colorArg2 = 4;
  stages[2].colorArg2 = 4;
}

SceneMaterial::~SceneMaterial() { SceneFree(block, name); }

bool SceneMaterial::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

void SceneMaterial::SetStageCount(int32_t count) {
  // Values out of range are clamped rather than refused: -1 gives 0 and 5 gives 3.
  stageCount = count < 0 ? 0 : count > kMaxStages ? kMaxStages : count;
}

void SceneMaterial::CopySettings(const SceneMaterial& source) {
  stageCount = source.stageCount;
  for (int32_t i = 0; i < kMaxStages; ++i) stages[i] = source.stages[i];
  kind = source.kind;
}
