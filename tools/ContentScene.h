#pragma once
// A scene file being generated from a recipe: textures (picture files in
// the scene file's own folder), materials, one sun light, static meshes
// that become one animation each (recentred on their boxes, for culling),
// and animations built frame by frame from meshes kept in the model's own
// coordinates (drawn by a transform the game sets).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/ContentMesh.h"

class MemoryBlock;
class SceneData;

class ContentScene {
public:
  ContentScene();
  ~ContentScene();
  ContentScene(const ContentScene&) = delete;
  ContentScene& operator=(const ContentScene&) = delete;

  // A texture of one picture file, named like it; its index.
  int32_t Texture(const char* file);
  // A material of kind (0 opaque, 2 alpha-tested, 3 alpha-blended) whose one
  // stage modulates the texture, repeated across the face, by the lit
  // vertex colour; its index.
  int32_t Material(const char* name, int32_t texture, int32_t kind = 0);
  // A directional light (the scene's first) falling along direction.
  void Sun(const Vector3& direction);
  // A static mesh; it becomes an animation of that name when saved.
  bool Static(const char* name, const ContentMesh& mesh);
  // An animation of one level and one frame module, a frame per mesh, played
  // at framesPerSecond.
  bool Animation(const char* name, const std::vector<ContentMesh>& frames, float framesPerSecond);
  // An actor placement of sampleName in sector sectorName.
  bool Actor(const char* sectorName, const char* objectName, const char* sampleName, const Vector3& position,
             float radius);

  // Finishes the scene (statics to animations, bounds) and writes it; 0 when
  // written (the scene writer's code otherwise). compress writes the packed
  // form.
  int Save(const std::string& fileName, bool compress);
  SceneData& Scene() { return *scene_; }

private:
  std::unique_ptr<MemoryBlock> block_;
  std::unique_ptr<SceneData> scene_;
  std::vector<std::string> staticNames_;
};
