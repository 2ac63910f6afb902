/*
 * Manages an animation's owned names, properties and levels in its block, and deep-copies one
 * animation into another by rebuilding each part in turn.
 */
#include "scene/SceneAnimation.h"

#include "scene/SceneAlloc.h"

SceneAnimation::~SceneAnimation() {
  properties.Clear(block);
  levels.Clear(block);
  SceneFree(block, secondName);
  SceneFree(block, name);
}

bool SceneAnimation::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

bool SceneAnimation::SetSecondName(const char* text) {
  return SceneReplaceText(block, &secondName, text);
}

bool SceneAnimation::SetLevelCount(int32_t count) {
  levels.Clear(block);
  if (count <= 0) return count == 0;
  // Reserving first lets the appends run without regrowing; a failure partway leaves the levels
  // made so far in the list.
  if (!levels.Reserve(block, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    SceneLod* level = SceneNew<SceneLod>(block, block);
    if (!level || !levels.Append(block, level)) {
      SceneDelete(block, level);
      return false;
    }
  }
  return true;
}

bool SceneAnimation::SetPropertyCount(int32_t count) {
  return ::SetPropertyCount(block, properties, count);
}

SceneProperty* SceneAnimation::Property(const char* propertyName) const {
  return FindProperty(properties, propertyName);
}

bool SceneAnimation::CopyFrom(const SceneAnimation& source) {
  // Stops at the first failure and leaves the copy partly filled; the levels are recreated with
  // the source's count before each one is copied.
  if (!SetName(source.name) || !SetSecondName(source.secondName)) return false;
  duration = source.duration;
  if (!CopyProperties(block, properties, source.properties)) return false;
  if (!SetLevelCount(source.LevelCount())) return false;
  for (int32_t i = 0; i < source.LevelCount(); ++i)
    if (!Level(i)->CopyFrom(*source.Level(i))) return false;
  return true;
}
