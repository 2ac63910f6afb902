// The drawing order of a scene's meshes (SceneBuilder::SortMeshes).
#include "core/Log.h"
#include "scene/SceneData.h"
#include "tools/SceneBuilder.h"

namespace {

int32_t FirstMaterial(const SceneMesh& mesh) {
  const SceneElement* element = mesh.Element(0);
  return element ? element->materialIndex : -1;
}

// The order of two meshes: negative when p comes first, positive when q
// does, 0 when the order does not care.
int CompareMeshes(const SceneData& scene, const SceneMesh& p, const SceneMesh& q) {
  const int32_t pn = p.ElementCount();
  const int32_t qn = q.ElementCount();
  if (pn == 0 || qn == 0 || (pn != 1 && qn != 1)) return 0;
  const int32_t a = FirstMaterial(p);
  const int32_t b = FirstMaterial(q);
  const SceneMaterial* ma = scene.GetMaterial(a);
  const SceneMaterial* mb = scene.GetMaterial(b);
  if (pn == 1 && ma && ma->kind == 3) return 1;
  if (qn == 1 && mb && mb->kind == 3) return -1;
  if (pn != qn) return 0;
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

void SceneBuilder::SortMeshes(int skip) {
  const int32_t n = scene_.meshes.Count();
  if (skip || n == 0) return;
  // The order is not a strict weak ordering (a mesh without elements ties
  // with every other), which a library sort may not be given. An insertion
  // sort takes any comparison safely and keeps tied meshes in their order.
  SceneMesh** meshes = scene_.meshes.Items();
  for (int32_t i = 1; i < n; ++i) {
    SceneMesh* moving = meshes[i];
    int32_t j = i;
    while (j > 0 && CompareMeshes(scene_, *moving, *meshes[j - 1]) < 0) {
      meshes[j] = meshes[j - 1];
      --j;
    }
    meshes[j] = moving;
  }
}
