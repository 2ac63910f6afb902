/*
 * Turns a sprite map into the texture, material and mesh at one scene index. ImportSpriteMap reads
 * the rectangles through TgaTools and picks a material kind from the picture. FillSpriteScene then
 * builds the sprite vertices in a standalone element and moves them into the mesh's element only
 * after its allocations succeed. Finally it points the material's first stage at the texture.
 */
#include "tools/SpriteMapImport.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "render/picture/TgaPicture.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"
#include "tools/SceneElementBuilder.h"
#include "tools/TgaTools.h"

namespace {

// Kind of a material drawn from the picture: 1 opaque (no alpha channel),
// 2 alpha test (every alpha 0 or 255), 3 alpha blend.
int32_t MaterialKindOf(const std::string& picture) {
  TgaPicture tga;
  // Any nonzero result from GetFormat gives kind 1; otherwise the alpha check chooses between 2
  // and 3.
  if (tga.GetFormat(picture.c_str(), 0) != 0) return 1;
  return tga.IsAlphaBinary(picture.c_str(), 0) ? 2 : 3;
}

// Frame 0 of the texture becomes text, whatever it held.
bool SetFirstFrame(SceneTexture& texture, const std::string& text) {
  if (texture.frameCount == 0 && !texture.SetFrameCount(1)) return false;
  // The old string is kept so it can be put back if SetFrame fails.
  char* old = texture.fullPaths[0];
  // The slots are emptied before SetFrame, and the old string is freed here only once the new
  // frame is in place.
  texture.fullPaths[0] = nullptr;
  texture.shortNames[0] = nullptr;
  if (!texture.SetFrame(0, text.c_str())) {
    texture.fullPaths[0] = old;
    texture.shortNames[0] = old;
    return false;
  }
  SceneFree(texture.block, old);
  return true;
}

}  // namespace

bool FillSpriteScene(SceneData& scene, int32_t index, const SpriteRect* rects, int32_t count,
                     const std::string& textureName, const std::string& meshName, int32_t materialKind) {
  SceneTexture* texture = scene.GetTexture(index);
  SceneMaterial* material = scene.GetMaterial(index);
  SceneMesh* mesh = scene.GetMesh(index);
  if (!texture || !material || !mesh) {
    Log("ImportSpriteMap: the scene has no texture, material and mesh %d for %s\n", index, meshName.c_str());
    return false;
  }
  // The mesh is built aside first, so a failure leaves the scene's as it was.
  SceneElement element(mesh->block);
  element.materialIndex = index;
  // Two vertices per rectangle, so no rectangles means an empty vertex array.
  if (!element.SetVertexCount(2 * count)) {
    Log("ImportSpriteMap: no memory for the sprites of %s\n", meshName.c_str());
    return false;
  }
  // For a rectangle with left 0.25, top 0.5, right 0.5 and bottom 0.75, vertex 2k gets uv (0.25,
  // 0.5) and vertex 2k + 1 gets uv (0.5, 0.75).
  for (int32_t k = 0; k < count; ++k) {
    SourceVertex corner;
    corner.position = Vector3(-1.0f, -1.0f, -1.0f);
    corner.u = rects[k].left;
    corner.v = rects[k].top;
    SetVertex(element, 2 * k, corner);
    corner.position = Vector3(1.0f, 1.0f, 1.0f);
    corner.u = rects[k].right;
    corner.v = rects[k].bottom;
    SetVertex(element, 2 * k + 1, corner);
  }
  if (!SetFirstFrame(*texture, textureName) || !mesh->SetName(meshName.c_str()) || !mesh->SetElementCount(1)) {
    Log("ImportSpriteMap: no memory for the records of %s\n", meshName.c_str());
    return false;
  }
  SceneElement* target = mesh->Element(0);
  target->materialIndex = element.materialIndex;
  target->layout = element.layout;
  // Swapping hands the new vertex storage to the mesh without copying, and the mesh's old vertices
  // move into the local element.
  std::swap(target->vertices, element.vertices);
  std::swap(target->vertexCount, element.vertexCount);
  std::swap(target->vertexCapacity, element.vertexCapacity);
  // The box is computed only once the new vertices are in the mesh.
  mesh->ComputeBox();

  MaterialStage* stage = material->Stage(0);
  stage->textureIndex = index;
  material->kind = materialKind;
  return true;
}

bool ImportSpriteMap(SceneData& scene, int32_t index, const char* name, const char* directory, const char* prefix) {
  // The records are checked before the picture is read, so a missing one costs no file access.
  if (!name || !scene.GetTexture(index) || !scene.GetMaterial(index) || !scene.GetMesh(index)) {
    Log("ImportSpriteMap: the scene has no texture, material and mesh %d for %s\n", index, name ? name : "");
    return false;
  }
  // No folder is the current one (not the root of the file system).
  const std::string folder = directory && *directory ? directory : ".";
  TgaTools map((folder + "/Spritemap/" + name).c_str());
  std::vector<SpriteRect> rects;
  // Only the finished rectangles counted by SpriteCount are copied into one contiguous array.
  for (int32_t k = 0; k < map.SpriteCount(); ++k) rects.push_back(*map.Sprite(k));
  const size_t nameLength = std::strlen(name);
  // "tree.tga" gives "tree"; a name of four characters or fewer gives an empty mesh name.
  const std::string meshName(name, nameLength > 4 ? nameLength - 4 : 0);
  return FillSpriteScene(scene, index, rects.data(), static_cast<int32_t>(rects.size()),
                         (prefix ? prefix : "") + std::string(name), meshName, MaterialKindOf(folder + "/" + name));
}
