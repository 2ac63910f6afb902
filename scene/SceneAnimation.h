#pragma once
// An animated object of a scene: named, with properties, a duration at which
// playback wraps, and levels of detail, finest first.
#include <cstdint>

#include "scene/SceneList.h"
#include "scene/SceneLod.h"
#include "scene/SceneProperty.h"

class MemoryBlock;

struct SceneAnimation {
  MemoryBlock* block;
  SceneList<SceneProperty> properties;
  char* name = nullptr;
  char* secondName = nullptr;
  float duration = 0.0f;
  SceneList<SceneLod> levels;

  explicit SceneAnimation(MemoryBlock* owner) : block(owner) {}
  ~SceneAnimation();
  SceneAnimation(const SceneAnimation&) = delete;
  SceneAnimation& operator=(const SceneAnimation&) = delete;

  bool SetName(const char* text);
  bool SetSecondName(const char* text);
  void SetDuration(float seconds) { duration = seconds; }
  // Creates count new levels (the old ones are destroyed).
  bool SetLevelCount(int32_t count);
  SceneLod* Level(int32_t i) const { return levels.At(i); }
  int32_t LevelCount() const { return levels.Count(); }
  bool SetPropertyCount(int32_t count);
  SceneProperty* Property(const char* propertyName) const;
  // A deep copy: names, duration, properties and levels.
  bool CopyFrom(const SceneAnimation& source);
};
