/*
 * Builds, looks up and extends a scene's record lists, all allocated from and returned to the
 * MemoryBlock given at construction. Lookups scan by name, and each Add creates, names and appends
 * one record, returning its index.
 */
#include "scene/SceneData.h"

#include "scene/SceneAlloc.h"

SceneData::SceneData(MemoryBlock* owner)
    : block(owner), spline(SceneNew<SceneSpline>(owner, owner)) {}

// Each list is cleared with the block that allocated its records, then the spline, table and file
// name the scene owns are released.
SceneData::~SceneData() {
  textures.Clear(block);
  materials.Clear(block);
  nameLists.Clear(block);
  paths.Clear(block);
  meshes.Clear(block);
  animations.Clear(block);
  actorSamples.Clear(block);
  actorSectors.Clear(block);
  lights.Clear(block);
  placementSets.Clear(block);
  SceneDelete(block, spline);
  SceneDelete(block, table);
  SceneFree(block, fileName);
}

namespace {

template <class T>
int32_t FindByName(const SceneList<T>& list, const char* name) {
  // The first match wins, so duplicate names resolve to the lowest index; an empty list gives -1.
  for (int32_t i = 0; i < list.Count(); ++i)
    if (SceneNamesEqual(list.At(i)->name, name)) return i;
  return -1;
}

}  // namespace

int32_t SceneData::FindAnimation(const char* name) const { return FindByName(animations, name); }
int32_t SceneData::FindMaterial(const char* name) const { return FindByName(materials, name); }
int32_t SceneData::FindTexture(const char* name) const { return FindByName(textures, name); }

int32_t SceneData::AddAnimation(const char* name) {
  SceneAnimation* animation = SceneNew<SceneAnimation>(block, block);
  // Any failing step destroys the record, so the list never holds a nameless one. On success the
  // record sits last, hence Count() - 1.
  if (!animation || !animation->SetName(name) || !animations.Append(block, animation)) {
    SceneDelete(block, animation);
    return -1;
  }
  return animations.Count() - 1;
}

int32_t SceneData::AddMaterial(const char* name) {
  SceneMaterial* material = SceneNew<SceneMaterial>(block, block);
  if (!material || !material->SetName(name) || !materials.Append(block, material)) {
    SceneDelete(block, material);
    return -1;
  }
  return materials.Count() - 1;
}

int32_t SceneData::AddTexture(const char* name, int32_t tag) {
  SceneTexture* texture = SceneNew<SceneTexture>(block, block);
  if (!texture || !texture->SetName(name) || !textures.Append(block, texture)) {
    SceneDelete(block, texture);
    return -1;
  }
  // The tag is set only after the append has succeeded.
  texture->tag = tag;
  return textures.Count() - 1;
}

bool SceneData::SetLightCount(int32_t count) {
  lights.Clear(block);
  // The old lights are already gone: zero leaves an empty list and returns true, and a negative
  // count returns false.
  if (count <= 0) return count == 0;
  // A failure part way returns false with the lights appended so far still in the list.
  if (!lights.Reserve(block, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    SceneLight* light = SceneNew<SceneLight>(block, block);
    if (!light || !lights.Append(block, light)) {
      SceneDelete(block, light);
      return false;
    }
  }
  return true;
}
