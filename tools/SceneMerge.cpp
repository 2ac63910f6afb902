/*
 * Loads a second scene file into a temporary scene that shares this scene's memory block, then
 * copies its records over in a fixed order that the renumbering depends on. Actor samples come
 * first, so sector objects can map their sample indices; textures come before materials, so stage
 * texture indices can map; materials come before animations, so module item materials can map.
 * Each index is mapped by taking the name of the record it points to in the other scene and
 * looking that name up here. The first stage that fails stops the run, and whatever was already
 * added stays in this scene.
 */
#include "tools/SceneMerge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"
#include "tools/SceneBuilder.h"

namespace {

// Returns the part after the last '/' or '\\': "maps/wood.tga" gives "wood.tga", a path without
// separators comes back whole, and one ending in a separator gives an empty string.
const char* WithoutDirectory(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// Linear search with SceneNamesEqual; the first match wins, so when names repeat the later records
// are never found.
template <class T>
int32_t IndexByName(const SceneList<T>& list, const char* name) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (SceneNamesEqual(list.At(i)->name, name)) return i;
  return -1;
}

class Merger {
public:
  Merger(SceneData& scene, SceneData& other) : scene_(scene), other_(other), builder_(scene) {}

  bool Run() {
    // Short-circuits, so a failed stage skips all later ones.
    return Samples() && Sectors() && Textures() && Materials() && Animations();
  }

private:
  bool Samples() {
    for (int32_t i = 0; i < other_.actorSamples.Count(); ++i)
      if (builder_.FindOrAddActorSample(other_.actorSamples.At(i)->name) < 0) return false;
    return true;
  }

  // This scene's index of the sample that other's index i names; -1 for an
  // index that names none there.
  int32_t SampleHere(int32_t i) const {
    const ActorSample* sample = other_.actorSamples.At(i);
    return sample ? IndexByName(scene_.actorSamples, sample->name) : -1;
  }

  bool Sectors() {
    MemoryBlock* block = scene_.block;
    for (int32_t s = 0; s < other_.actorSectors.Count(); ++s) {
      const ActorSector* from = other_.actorSectors.At(s);
      // Every sector of the other scene is appended, even one whose name this scene already has.
      const int32_t index = builder_.AddActorSector();
      ActorSector* sector = scene_.actorSectors.At(index);
      if (!sector || !SceneReplaceText(block, &sector->name, from->name)) return false;
      sector->position = from->position;
      sector->value = from->value;
      if (!sector->SetObjectCount(from->ObjectCount())) return false;
      for (int32_t o = 0; o < from->ObjectCount(); ++o) {
        const SectorObject* source = from->Object(o);
        SectorObject* object = sector->AddObject(o, source->name);
        if (!object) return false;
        // The object's intValue is read as a sample index of the other scene and replaced by the
        // index of the same-named sample here, which Samples has already looked up or added.
        object->intValue = SampleHere(source->intValue);
        object->position = source->position;
        object->floatValue = source->floatValue;
      }
    }
    return true;
  }

  bool Textures() {
    // Frames are named as the reader would name them for this scene's file:
    // its folder, then the file name.
    const std::string directory = scene_.fileName ? GetDirectoryPart(scene_.fileName) : "";
    for (int32_t t = 0; t < other_.textures.Count(); ++t) {
      SceneTexture* from = other_.textures.At(t);
      // A texture whose name this scene already has is kept as it is, and materials that refer to
      // it are renumbered to it.
      if (IndexByName(scene_.textures, from->name) >= 0) continue;
      const int32_t index = scene_.AddTexture(from->name, from->tag);
      SceneTexture* texture = scene_.GetTexture(index);
      from->FrameName(0);  // a texture without frames has "Null.tga"
      if (!texture || !texture->SetFrameCount(from->frameCount)) return false;
      texture->flag = from->flag;
      for (int32_t f = 0; f < from->frameCount; ++f) {
        const char* name = from->FrameName(f);
        // Only the file part of each frame is kept and joined to this scene's folder, so a frame
        // "maps/wood.tga" becomes wood.tga in that folder.
        if (!texture->SetFrame(f, directory.c_str(), WithoutDirectory(name ? name : "Null.tga"))) return false;
      }
    }
    return true;
  }

  // This scene's index of the record that other's index i names; -1 when i
  // names none there.
  template <class T>
  int32_t Renumber(const SceneList<T>& here, const SceneList<T>& there, int32_t i) const {
    const T* record = there.At(i);
    return record ? IndexByName(here, record->name) : -1;
  }

  bool Materials() {
    for (int32_t m = 0; m < other_.materials.Count(); ++m) {
      const SceneMaterial* from = other_.materials.At(m);
      // A material whose name already exists here is kept unchanged, and its incoming stages are
      // dropped.
      if (IndexByName(scene_.materials, from->name) >= 0) continue;
      SceneMaterial* material = scene_.GetMaterial(scene_.AddMaterial(from->name));
      if (!material) return false;
      material->kind = from->kind;
      material->SetStageCount(from->stageCount);
      for (int32_t s = 0; s < material->stageCount; ++s) {
        const MaterialStage& source = from->stages[s];
        MaterialStage& stage = material->stages[s];
        stage.wrapU = source.wrapU;
        stage.wrapV = source.wrapV;
        stage.colorArg1 = source.colorArg1;
        stage.colorArg2 = source.colorArg2;
        stage.operation = source.operation;
        stage.texCoordGen = source.texCoordGen;
        // Textures has already run, so any texture the stage names exists here; an index outside
        // the other scene's list becomes -1.
        stage.textureIndex = Renumber(scene_.textures, other_.textures, source.textureIndex);
      }
    }
    return true;
  }

  // Items of modules whose count tables have rows take this scene's
  // material numbers.
  void RenumberItems(SceneLod& level) {
    for (int32_t m = 0; m < level.ModuleCount(); ++m) {
      SceneModule* module = level.Module(m);
      if (module->WordsPerItem() < 1) continue;
      // An index naming no material in the other scene becomes -1.
      for (int32_t item = 0; item < module->itemCount; ++item)
        module->itemMaterials[item] = Renumber(scene_.materials, other_.materials, module->itemMaterials[item]);
    }
  }

  bool CopyAsNewAnimation(const SceneAnimation& from) {
    SceneAnimation* copy = scene_.GetAnimation(scene_.AddAnimation(from.name));
    if (!copy || !copy->CopyFrom(from)) return false;
    for (int32_t l = 0; l < copy->LevelCount(); ++l) RenumberItems(*copy->Level(l));
    return true;
  }

  bool Animations() {
    for (int32_t a = 0; a < other_.animations.Count(); ++a) {
      const SceneAnimation* from = other_.animations.At(a);
      SceneAnimation* existing = scene_.GetAnimation(scene_.FindAnimation(from->name));
      // Two single-level animations with the same key are kept apart as two animations, rather
      // than stacked as two levels of one key.
      const bool sameSingleLevel = existing && existing->LevelCount() == 1 && from->LevelCount() == 1 &&
                                   existing->Level(0)->intValue == from->Level(0)->intValue;
      if (!existing || sameSingleLevel) {
        if (!CopyAsNewAnimation(*from)) return false;
        continue;
      }
      for (int32_t l = 0; l < from->LevelCount(); ++l) {
        const SceneLod* source = from->Level(l);
        // Otherwise every incoming level is added to the existing animation under its own key,
        // duplicate keys included.
        SceneLod* level = existing->Level(AddLevel(*existing, source->intValue));
        if (!level || !level->CopyFrom(*source)) return false;
        RenumberItems(*level);
      }
    }
    // Levels in key order, ties keeping their order.
    for (int32_t a = 0; a < scene_.animations.Count(); ++a) {
      SceneAnimation* animation = scene_.animations.At(a);
      SceneLod** levels = animation->levels.Items();
      if (levels)
        std::stable_sort(levels, levels + animation->LevelCount(),
                         [](const SceneLod* x, const SceneLod* y) { return x->intValue < y->intValue; });
    }
    return true;
  }

  SceneData& scene_;
  SceneData& other_;
  SceneBuilder builder_;
};

}  // namespace

int MergeSceneFile(SceneData& scene, const char* fileName) {
  // The temporary scene lives in this scene's block and is deleted on every path out.
  SceneData* other = SceneNew<SceneData>(scene.block, scene.block);
  if (!other) {
    Log("(%s) merge: out of memory\n", fileName ? fileName : "");
    return -1;
  }
  const int loaded = other->Load(fileName, nullptr, 1);
  if (loaded != 0) {
    SceneDelete(scene.block, other);
    return loaded;
  }
  const bool ok = Merger(scene, *other).Run();
  SceneDelete(scene.block, other);
  // Records merged before the failure stay in the scene; nothing is rolled back.
  if (!ok) {
    Log("(%s) merge: out of memory, the merge is incomplete\n", fileName);
    return -1;
  }
  return 0;
}
