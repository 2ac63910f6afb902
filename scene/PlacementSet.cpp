/*
 * Builds placement sets, which load another scene file and copy chosen animations from it into the
 * current scene. Resolve loads the source and points each reference at the source animation with
 * the same name. It then renumbers the materials those animations use into the target scene,
 * bringing each material and its textures over the first time it is used. Last, each placement
 * appends its copy. References hold source pointers only during Resolve and are cleared before the
 * source is deleted.
 */
#include "scene/PlacementSet.h"

#include "scene/SceneAlloc.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneData.h"

PlacementReference::~PlacementReference() { SceneFree(block, name); }

PlacementSet::~PlacementSet() {
  placements.Clear(block);
  references.Clear(block);
  SceneFree(block, sourceName);
}

bool PlacementSet::SetSourceName(const char* text) {
  return SceneReplaceText(block, &sourceName, text);
}

PlacementReference* PlacementSet::AddReference(const char* text) {
  PlacementReference* reference = SceneNew<PlacementReference>(block, block);
  if (!reference) return nullptr;
  reference->name = SceneCopyText(block, text);
  // The reference is destroyed when either its name copy or the list append fails, so a null
  // return leaves the list unchanged.
  if ((text && !reference->name) || !references.Append(block, reference)) {
    SceneDelete(block, reference);
    return nullptr;
  }
  return reference;
}

Placement* PlacementSet::AddPlacement() {
  Placement* placement = SceneNew<Placement>(block, block);
  if (placement && !placements.Append(block, placement)) {
    SceneDelete(block, placement);
    return nullptr;
  }
  return placement;
}

bool Placement::Apply(SceneData& scene, const SceneAnimation* referenced) const {
  if (!referenced) return false;
  // Adds a new animation named like the source, which CopyFrom then fills with a deep copy.
  const int32_t index = scene.AddAnimation(referenced->name);
  SceneAnimation* copy = scene.GetAnimation(index);
  if (!copy || !copy->CopyFrom(*referenced)) return false;
  // Only grid placements are deformed here, level by level; other kinds leave the copy as the
  // source had it.
  if (kind == kGrid)
    for (int32_t i = 0; i < copy->LevelCount(); ++i) grid.Deform(*copy->Level(i));
  return true;
}

namespace {

// Index in scene of the source texture's twin, added when missing; -1 when
// memory runs out.
int32_t BringTexture(SceneData& scene, const SceneTexture& source) {
  int32_t index = scene.FindTexture(source.name);
  if (index >= 0) return index;
  index = scene.AddTexture(source.name, source.tag);
  SceneTexture* texture = scene.GetTexture(index);
  // A texture missing from scene is added under the source's name and tag and gets its frames
  // copied; the lookup by name keeps a texture shared by several materials from being added twice.
  if (!texture || !texture->CopyFrames(source)) return -1;
  return index;
}

// Index in scene of the source material's twin; a material added here gets
// its stages with the texture indices renumbered to scene's textures.
int32_t BringMaterial(SceneData& scene, SceneData& source, int32_t sourceIndex) {
  const SceneMaterial* material = source.GetMaterial(sourceIndex);
  int32_t index = scene.FindMaterial(material->name);
  if (index >= 0) return index;
  index = scene.AddMaterial(material->name);
  SceneMaterial* copy = scene.GetMaterial(index);
  if (!copy) return -1;
  copy->CopySettings(*material);
  // Only stages whose texture index names a source texture are renumbered.
  for (int32_t s = 0; s < copy->stageCount; ++s) {
    MaterialStage* stage = copy->Stage(s);
    const SceneTexture* texture = source.GetTexture(stage->textureIndex);
    if (!texture) continue;
    const int32_t textureIndex = BringTexture(scene, *texture);
    if (textureIndex < 0) return -1;
    stage->textureIndex = textureIndex;
  }
  return index;
}

}  // namespace

bool PlacementSet::Resolve(SceneData& scene, const char* textureDirectory) const {
  SceneData* source = SceneNew<SceneData>(block, block);
  if (!source) return false;
  bool ok = true;
  // The source loads one nesting level deeper than scene, and a zero return means success; when
  // loading fails, ok stays true and nothing is resolved.
  if (source->LoadNested(sourceName, textureDirectory, 1, scene.LoadDepth() + 1) == 0) {
    for (int32_t r = 0; r < references.Count(); ++r) {
      PlacementReference* reference = references.At(r);
      reference->animation = source->GetAnimation(source->FindAnimation(reference->name));
    }
    // Material numbers of the source become this scene's, once for each
    // distinct animation and once for each source material.
    int32_t* materialMap = static_cast<int32_t*>(
        SceneAllocArray(block, static_cast<size_t>(source->GetMaterialCount() + 1), 4));
    ok = materialMap != nullptr;
    // -2 marks a source material not yet brought over and -1 is BringMaterial's failure, so any
    // other value is a scene index; the spare slot means a source with no materials still gets an
    // allocation.
    for (int32_t i = 0; ok && i < source->GetMaterialCount(); ++i) materialMap[i] = -2;
    for (int32_t r = 0; ok && r < references.Count(); ++r) {
      const SceneAnimation* animation = references.At(r)->animation;
      bool seen = false;
      // An animation already remapped for an earlier reference is skipped, because remapping its
      // items again would read scene indices as source indices.
      for (int32_t k = 0; k < r && !seen; ++k) seen = references.At(k)->animation == animation;
      if (!animation || seen) continue;
      for (int32_t l = 0; ok && l < animation->LevelCount(); ++l) {
        const SceneLod* level = animation->Level(l);
        for (int32_t m = 0; ok && m < level->ModuleCount(); ++m) {
          SceneModule* module = level->Module(m);
          for (int32_t item = 0; ok && item < module->itemCount; ++item) {
            const int32_t from = module->itemMaterials[item];
            // Items whose material number lies outside the source's materials are set to -1.
            if (from < 0 || from >= source->GetMaterialCount()) {
              module->itemMaterials[item] = -1;
              continue;
            }
            if (materialMap[from] == -2) materialMap[from] = BringMaterial(scene, *source, from);
            ok = materialMap[from] >= 0;
            // The source module is rewritten in place, so the copies Apply makes later already
            // carry scene material numbers.
            module->itemMaterials[item] = materialMap[from];
          }
        }
      }
    }
    SceneFree(block, materialMap);
    // Placements run in order, so their animations are appended to scene in placement order; a
    // placement whose index finds no reference, or a reference without an animation, is skipped.
    for (int32_t p = 0; ok && p < placements.Count(); ++p) {
      const Placement* placement = placements.At(p);
      const PlacementReference* reference = references.At(placement->referenceIndex);
      if (!reference || !reference->animation) continue;
      if (!placement->Apply(scene, reference->animation)) ok = false;
    }
  }
  // Cleared on every path, because the source scene and all its animations are deleted next.
  for (int32_t r = 0; r < references.Count(); ++r) references.At(r)->animation = nullptr;
  SceneDelete(block, source);
  return ok;
}
