// The drawing order of a scene's meshes (SceneBuilder::SortMeshes).
#include <algorithm>
#include <vector>

#include "scene/SceneData.h"
#include "tools/SceneBuilder.h"

namespace {

int32_t FirstMaterial(const SceneMesh& mesh) {
  const SceneElement* element = mesh.Element(0);
  return element ? element->materialIndex : -1;
}

// A mesh of one element drawn with a kind-3 material.
bool DrawnLast(const SceneData& scene, const SceneMesh& mesh) {
  const SceneMaterial* material = mesh.ElementCount() == 1 ? scene.GetMaterial(FirstMaterial(mesh)) : nullptr;
  return material && material->kind == 3;
}

}  // namespace

// The order compares two meshes only when one of them has exactly one
// element: a one-element mesh with a kind-3 material goes after the other
// mesh, and two other one-element meshes go by material index; everything
// else ties. Ties are not transitive (a mesh without elements ties with all
// others), so no comparison sort may be given it. The same order is made
// directly: the kind-3 meshes move to the end, and the other one-element
// meshes are sorted by material among the places they hold, every other
// mesh keeping its place. Every pair that the comparison orders comes out
// in that order; tied meshes keep their relative order.
void SceneBuilder::SortMeshes(int skip) {
  const int32_t n = scene_.meshes.Count();
  if (skip || n == 0) return;
  SceneMesh** meshes = scene_.meshes.Items();
  std::stable_partition(meshes, meshes + n, [this](const SceneMesh* m) { return !DrawnLast(scene_, *m); });
  const int32_t front = static_cast<int32_t>(
      std::find_if(meshes, meshes + n, [this](const SceneMesh* m) { return DrawnLast(scene_, *m); }) - meshes);
  std::vector<int32_t> slots;
  std::vector<SceneMesh*> single;
  for (int32_t i = 0; i < front; ++i) {
    if (meshes[i]->ElementCount() != 1) continue;
    slots.push_back(i);
    single.push_back(meshes[i]);
  }
  std::stable_sort(single.begin(), single.end(),
                   [](const SceneMesh* a, const SceneMesh* b) { return FirstMaterial(*a) < FirstMaterial(*b); });
  for (size_t k = 0; k < slots.size(); ++k) meshes[slots[k]] = single[k];
}
