/*
 * Stores one named value whose kind tag records whether the int, float or text field was last set.
 * Free helpers rebuild a property list from a count, search it by name and copy it. CopyProperties
 * first fills the list with blank properties through SetPropertyCount, then copies each source
 * property into the one at the same index.
 */
#include "scene/SceneProperty.h"

#include "scene/SceneAlloc.h"

SceneProperty::~SceneProperty() {
  SceneFree(block, name);
  SceneFree(block, text);
}

bool SceneProperty::SetName(const char* value) { return SceneReplaceText(block, &name, value); }

void SceneProperty::SetInt(int32_t value) {
  intValue = value;
  kind = kInt;
}

void SceneProperty::SetFloat(float value) {
  floatValue = value;
  kind = kFloat;
}

bool SceneProperty::SetText(const char* value) {
  if (!SceneReplaceText(block, &text, value)) return false;
  kind = kText;
  return true;
}

bool SceneProperty::CopyFrom(const SceneProperty& source) {
  // Every value field and the text are copied whatever the kind, so the copy matches the source
  // field for field.
  if (!SetName(source.name) || !SceneReplaceText(block, &text, source.text)) return false;
  kind = source.kind;
  intValue = source.intValue;
  floatValue = source.floatValue;
  return true;
}

bool SetPropertyCount(MemoryBlock* block, SceneList<SceneProperty>& list, int32_t count) {
  list.Clear(block);
  // A negative count leaves the list empty and reports failure; zero leaves it empty and succeeds.
  if (count <= 0) return count == 0;
  if (!list.Reserve(block, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    SceneProperty* p = SceneNew<SceneProperty>(block, block);
    if (!p || !list.Append(block, p)) {
      SceneDelete(block, p);
      return false;
    }
  }
  return true;
}

SceneProperty* FindProperty(const SceneList<SceneProperty>& list, const char* name) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (SceneNamesEqual(list.At(i)->name, name)) return list.At(i);
  return nullptr;
}

bool CopyProperties(MemoryBlock* block, SceneList<SceneProperty>& list,
                    const SceneList<SceneProperty>& source) {
  if (!SetPropertyCount(block, list, source.Count())) return false;
  for (int32_t i = 0; i < source.Count(); ++i)
    if (!list.At(i)->CopyFrom(*source.At(i))) return false;
  return true;
}
