#pragma once
// Typed properties of an animation or a path (their property lists): added
// by name with their kind and value, and read back by name.
#include <cstdint>

#include "scene/SceneList.h"
#include "scene/SceneProperty.h"

class MemoryBlock;

// Appends a property of that name without a value; null when memory runs
// out. The other adds set the kind and the value.
SceneProperty* AddProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name);
SceneProperty* AddTextProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name,
                               const char* text);
SceneProperty* AddIntProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name, int32_t value);
SceneProperty* AddFloatProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name, float value);

// The first property of that name's value: "" (a text that has none), 0 and
// 0.0 when there is no such property.
const char* GetTextProperty(const SceneList<SceneProperty>& list, const char* name);
int32_t GetIntProperty(const SceneList<SceneProperty>& list, const char* name);
float GetFloatProperty(const SceneList<SceneProperty>& list, const char* name);
