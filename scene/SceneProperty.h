#pragma once
// A named value attached to an animation or a path: an int, a float or a
// text.
#include <cstdint>

#include "scene/SceneList.h"

class MemoryBlock;

struct SceneProperty {
  enum Kind : int32_t { kUnset = 0, kInt = 1, kFloat = 2, kText = 3 };

  char* name = nullptr;
  int32_t kind = kUnset;
  MemoryBlock* block;
  int32_t intValue = 0;
  float floatValue = 0.0f;
  char* text = nullptr;

  explicit SceneProperty(MemoryBlock* owner) : block(owner) {}
  ~SceneProperty();
  SceneProperty(const SceneProperty&) = delete;
  SceneProperty& operator=(const SceneProperty&) = delete;

  bool SetName(const char* value);
  void SetInt(int32_t value);
  void SetFloat(float value);
  bool SetText(const char* value);
  bool CopyFrom(const SceneProperty& source);
};

// Replaces a property list by count fresh properties.
bool SetPropertyCount(MemoryBlock* block, SceneList<SceneProperty>& list, int32_t count);
// The first property whose name equals name, or null.
SceneProperty* FindProperty(const SceneList<SceneProperty>& list, const char* name);
// Replaces list by copies of source's properties.
bool CopyProperties(MemoryBlock* block, SceneList<SceneProperty>& list,
                    const SceneList<SceneProperty>& source);
