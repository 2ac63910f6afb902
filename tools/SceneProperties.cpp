/*
 * Builds and reads the typed property lists declared in the header. Every add goes through
 * AddProperty, which allocates the property in the given block, names it and appends it. Any
 * failure there frees the property, logs, and leaves the list as it was. The getters look the name
 * up with FindProperty and fall back to an empty text, 0 or 0.0.
 */
#include "tools/SceneProperties.h"

#include "core/Log.h"
#include "scene/SceneAlloc.h"

SceneProperty* AddProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name) {
  SceneProperty* property = SceneNew<SceneProperty>(block, block);
  if (!property || !property->SetName(name) || !list.Append(block, property)) {
    SceneDelete(block, property);
    Log("SceneProperties: out of memory adding \"%s\"\n", name ? name : "");
    return nullptr;
  }
  return property;
}

SceneProperty* AddTextProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name,
                               const char* text) {
  SceneProperty* property = AddProperty(block, list, name);
  // A null text is stored as the empty text.
  if (property && !property->SetText(text ? text : "")) {
    Log("SceneProperties: out of memory for the text of \"%s\"\n", name ? name : "");
    // The property AddProperty just appended is the list's last, so popping it restores the list
    // before the property is freed.
    SceneDelete(block, list.PopBack());
    return nullptr;
  }
  return property;
}

SceneProperty* AddIntProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name, int32_t value) {
  SceneProperty* property = AddProperty(block, list, name);
  if (property) property->SetInt(value);
  return property;
}

SceneProperty* AddFloatProperty(MemoryBlock* block, SceneList<SceneProperty>& list, const char* name, float value) {
  SceneProperty* property = AddProperty(block, list, name);
  if (property) property->SetFloat(value);
  return property;
}

const char* GetTextProperty(const SceneList<SceneProperty>& list, const char* name) {
  const SceneProperty* property = FindProperty(list, name);
  return property && property->text ? property->text : "";
}

int32_t GetIntProperty(const SceneList<SceneProperty>& list, const char* name) {
  const SceneProperty* property = FindProperty(list, name);
  return property ? property->intValue : 0;
}

float GetFloatProperty(const SceneList<SceneProperty>& list, const char* name) {
  const SceneProperty* property = FindProperty(list, name);
  return property ? property->floatValue : 0.0f;
}
