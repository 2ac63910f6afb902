#include "tools/SpriteMapImport.h"

#include <cstring>
#include <string>
#include <utility>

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
  if (tga.GetFormat(picture.c_str(), 0) != 0) return 1;
  return tga.IsAlphaBinary(picture.c_str(), 0) ? 2 : 3;
}

// Frame 0 of the texture becomes text, whatever it held.
bool SetFirstFrame(SceneTexture& texture, const std::string& text) {
  if (texture.frameCount == 0 && !texture.SetFrameCount(1)) return false;
  char* old = texture.fullPaths[0];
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

bool ImportSpriteMap(SceneData& scene, int32_t index, const char* name, const char* directory, const char* prefix) {
  SceneTexture* texture = scene.GetTexture(index);
  SceneMaterial* material = scene.GetMaterial(index);
  SceneMesh* mesh = scene.GetMesh(index);
  if (!name || !texture || !material || !mesh) {
    Log("ImportSpriteMap: the scene has no texture, material and mesh %d for %s\n", index, name ? name : "");
    return false;
  }
  // No folder is the current one (not the root of the file system).
  const std::string folder = directory && *directory ? directory : ".";
  TgaTools map((folder + "/Spritemap/" + name).c_str());

  // The mesh is built aside first, so a failure leaves the scene's as it was.
  SceneElement element(mesh->block);
  element.materialIndex = index;
  if (!element.SetVertexCount(2 * map.SpriteCount())) {
    Log("ImportSpriteMap: no memory for the sprites of %s\n", name);
    return false;
  }
  for (int32_t k = 0; k < map.SpriteCount(); ++k) {
    const SpriteRect* sprite = map.Sprite(k);
    SourceVertex corner;
    corner.position = Vector3(-1.0f, -1.0f, -1.0f);
    corner.u = sprite->left;
    corner.v = sprite->top;
    SetVertex(element, 2 * k, corner);
    corner.position = Vector3(1.0f, 1.0f, 1.0f);
    corner.u = sprite->right;
    corner.v = sprite->bottom;
    SetVertex(element, 2 * k + 1, corner);
  }

  const size_t nameLength = std::strlen(name);
  const std::string meshName(name, nameLength > 4 ? nameLength - 4 : 0);
  if (!SetFirstFrame(*texture, (prefix ? prefix : "") + std::string(name)) || !mesh->SetName(meshName.c_str()) ||
      !mesh->SetElementCount(1)) {
    Log("ImportSpriteMap: no memory for the records of %s\n", name);
    return false;
  }
  SceneElement* target = mesh->Element(0);
  target->materialIndex = element.materialIndex;
  target->layout = element.layout;
  std::swap(target->vertices, element.vertices);
  std::swap(target->vertexCount, element.vertexCount);
  std::swap(target->vertexCapacity, element.vertexCapacity);
  mesh->ComputeBox();

  MaterialStage* stage = material->Stage(0);
  stage->textureIndex = index;
  material->kind = MaterialKindOf(folder + "/" + name);
  return true;
}
