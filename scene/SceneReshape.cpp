// The operations that reshape a loaded scene: default animations built from
// meshes, the merge into one "World" animation, bounds and the release of
// source geometry.
#include <algorithm>
#include <cstring>

#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"

namespace {

// One level holding mesh as its only frame: box, frame vector and a frame
// module named moduleName.
bool AddMeshFrame(SceneLod* level, SceneModule* module, const SceneMesh& mesh) {
  level->SetBox(mesh.boxMin, mesh.boxMax);
  if (!level->AppendFrameVector(mesh.centre)) return false;
  // A mesh whose elements do not fit the module's items is left out of the
  // module; the level keeps its frame vector.
  module->AddFrameFromMesh(mesh);
  return true;
}

// Axis-aligned bounds grown one point at a time; lo and hi have no meaning until any is true, so
// callers check any first.
struct BoxBuilder {
  bool any = false;
  Vector3 lo, hi;
  void Add(const Vector3& p) {
    if (!any) {
      // The first point seeds both corners; later points only widen them.
      lo = hi = p;
      any = true;
      return;
    }
    lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
};

}  // namespace

bool SceneData::CreateDefaultAnimation(const char* animationName, const char* moduleName,
                                       float framesPerSecond) {
  // With no meshes nothing is built, and the call still reports success.
  if (meshes.Count() == 0) return true;
  const int32_t index = AddAnimation(animationName);
  SceneAnimation* animation = GetAnimation(index);
  if (!animation || !animation->SetLevelCount(1)) return false;
  // The duration is the mesh count times framesPerSecond: 4 meshes at 25 give 100.
  animation->SetDuration(static_cast<float>(meshes.Count()) * framesPerSecond);
  SceneLod* level = animation->Level(0);
  level->SetFrameRate(framesPerSecond);
  SceneModule* module = level->AddModule();
  if (!module || !module->SetName(moduleName) || !module->SetKind(SceneModule::kFrames)) return false;
  for (int32_t i = 0; i < meshes.Count(); ++i)
    if (!AddMeshFrame(level, module, *meshes.At(i))) return false;
  // The meshes are cleared only after every frame was added. The frame tables are built
  // afterwards.
  meshes.Clear(block);
  return module->BuildFrameTables();
}

bool SceneData::MeshesToAnimations() {
  for (int32_t i = 0; i < meshes.Count(); ++i) {
    const SceneMesh& mesh = *meshes.At(i);
    // Each mesh becomes its own animation with one level and one frames module, both named after
    // the mesh.
    SceneAnimation* animation = GetAnimation(AddAnimation(mesh.name));
    if (!animation || !animation->SetLevelCount(1)) return false;
    SceneLod* level = animation->Level(0);
    SceneModule* module = level->AddModule();
    if (!module || !module->SetName(mesh.name) || !module->SetKind(SceneModule::kFrames) ||
        !AddMeshFrame(level, module, mesh) || !module->BuildFrameTables())
      return false;
  }
  // Reached only when every mesh was converted; an earlier failure returns with the meshes still
  // present.
  meshes.Clear(block);
  return true;
}

bool SceneData::MergeIntoWorld() {
  int32_t levelCount = 0;
  // levelCount ends as the largest level count of any animation. A level with more than one frame
  // makes the merge stop at once with success and nothing changed.
  for (int32_t a = 0; a < animations.Count(); ++a) {
    const SceneAnimation* animation = animations.At(a);
    levelCount = std::max(levelCount, animation->LevelCount());
    for (int32_t l = 0; l < animation->LevelCount(); ++l)
      if (animation->Level(l)->frameCount > 1) return true;
  }
  SceneAnimation* world = SceneNew<SceneAnimation>(block, block);
  // The world gets as many levels as the deepest animation. At deeper levels, animations for which
  // Level gives null are skipped below.
  bool ok = world && world->SetName("World") && world->SetLevelCount(levelCount);
  for (int32_t j = 0; ok && j < levelCount; ++j) {
    SceneLod* level = world->Level(j);
    level->SetFrameRate(25.0f);
    // Each world level holds a single frame vector at the origin, at 25 frames per second.
    ok = level->AppendFrameVector(Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t a = 0; ok && a < animations.Count(); ++a) {
      const SceneLod* from = animations.At(a)->Level(j);
      if (!from) continue;
      const Vector3 offset = from->Position();
      for (int32_t m = 0; ok && m < from->ModuleCount(); ++m) {
        SceneModule* copy = level->AddModule();
        ok = copy && copy->CopyFrom(*from->Module(m));
        if (!ok) break;
        // A module not yet in matrix form gets at least one frame and is converted, so that the
        // level's position can be folded into its first matrix.
        if (copy->kind != SceneModule::kMatrices) {
          if (copy->frameCount < 1) copy->SetFrameCount(1);
          ok = copy->SetKind(SceneModule::kMatrices) && copy->BuildFrameTables();
        }
        // The source level's position is added to row 3, columns 0 to 2, of the first matrix. A
        // position of (1, 0, 2) turns (3, 3, 3) there into (4, 3, 5).
        if (Matrix4* first = copy->Matrix(0)) {
          first->m[3][0] += offset.x;
          first->m[3][1] += offset.y;
          first->m[3][2] += offset.z;
        }
      }
    }
  }
  // On failure only the partly built world is deleted; the original animations stay in place.
  if (!ok) {
    SceneDelete(block, world);
    return false;
  }
  // The originals are dropped only once the world is complete, and the world then becomes the only
  // animation.
  animations.Clear(block);
  if (!animations.Append(block, world)) {
    SceneDelete(block, world);
    return false;
  }
  ComputeBounds();
  return true;
}

void SceneData::ComputeBounds() {
  for (int32_t i = 0; i < meshes.Count(); ++i) {
    SceneMesh* mesh = meshes.At(i);
    // A mesh is recentred only when ComputeBox succeeds.
    if (mesh->ComputeBox()) mesh->Recentre();
  }
  for (int32_t a = 0; a < animations.Count(); ++a) {
    SceneAnimation* animation = animations.At(a);
    for (int32_t l = 0; l < animation->LevelCount(); ++l) {
      SceneLod* level = animation->Level(l);
      BoxBuilder box;
      for (int32_t m = 0; m < level->ModuleCount(); ++m) {
        const SceneModule* module = level->Module(m);
        // Points of matrix modules are moved by their first matrix. Other modules contribute their
        // raw positions.
        const Matrix4* matrix = module->kind == SceneModule::kMatrices ? module->Matrix(0) : nullptr;
        for (int32_t f = 0; f < module->frameTableCount; ++f) {
          const ModuleFrame& frame = module->frames[f];
          if (!frame.vertexPointers) continue;
          for (int32_t item = 0; item < frame.itemCount; ++item) {
            const uint8_t* vertex = frame.vertexPointers[item];
            const int32_t stride = module->ItemStride(item);
            // The position is read from the first 12 bytes of each vertex, and the pointer
            // advances by the item's stride. An item with a null vertex pointer adds nothing.
            for (int32_t k = 0; vertex && k < frame.vertexCounts[item]; ++k, vertex += stride) {
              Vector3 p;
              std::memcpy(&p, vertex, 12);
              box.Add(matrix ? matrix->TransformPoint(p) : p);
            }
          }
        }
      }
      // A level that yielded no points keeps its previous box.
      if (box.any) level->SetBox(box.lo, box.hi);
    }
  }
}

void SceneData::ReleaseSourceGeometry(int releaseAll) {
  for (int32_t a = 0; a < animations.Count(); ++a) {
    SceneAnimation* animation = animations.At(a);
    for (int32_t l = 0; l < animation->LevelCount(); ++l) {
      SceneLod* level = animation->Level(l);
      for (int32_t m = 0; m < level->ModuleCount(); ++m) {
        SceneModule* module = level->Module(m);
        // Faces of transparent kinds stay for sorting.
        bool keepFaces = false;
        // When releaseAll is nonzero the loop does not run, so faces are released everywhere.
        // Otherwise it stops at the first item whose material kind lies in 3 to 9.
        for (int32_t item = 0; !releaseAll && item < module->itemCount && !keepFaces; ++item) {
          const SceneMaterial* material = GetMaterial(module->itemMaterials[item]);
          keepFaces = material && material->kind >= 3 && material->kind <= 9;
        }
        module->ReleaseSourceGeometry(keepFaces);
      }
    }
  }
}
