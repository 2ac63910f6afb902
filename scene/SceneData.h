#pragma once
// The in-memory content of one scene file: textures, materials, meshes,
// animated objects with levels of detail and modules, lights, actor samples
// and sectors, the course spline, placement sets, name lists, paths and a
// small table. Plain records, all allocated from the MemoryBlock handed in
// (the system heap when null) and all owned by the scene.
//
// A scene is created empty, filled by Load, reshaped at most once by its
// runtime owner (default animations, merge, bounds) and destroyed with
// everything it holds.
#include <cstddef>
#include <cstdint>

#include "scene/ActorRecords.h"
#include "scene/NameList.h"
#include "scene/PlacementSet.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneLight.h"
#include "scene/SceneList.h"
#include "scene/SceneMaterial.h"
#include "scene/SceneMesh.h"
#include "scene/ScenePath.h"
#include "scene/SceneSpline.h"
#include "scene/SceneTable.h"
#include "scene/SceneTexture.h"

class MemoryBlock;

class SceneData {
public:
  explicit SceneData(MemoryBlock* block);
  ~SceneData();
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // Reads a scene file (relative to directory, null for none). pathMode 2
  // takes the texture directory as the start directory + "/" + the file's
  // directory part without its drive or share; any other mode the file's
  // directory part unchanged. Returns 0, the error of ChunkReader::Open, or
  // ChunkReader::kDamaged for a file that breaks the format (logged with the
  // file and offset). A failed load leaves the scene as it was, apart from
  // its file name.
  int Load(const char* fileName, const char* directory, int pathMode);
  // Load from size bytes in memory; label stands for the file name (texture
  // directory, log lines). data must stay alive during the call only.
  int LoadBuffer(const char* label, const void* data, size_t size, int pathMode);
  // Load as the source of a placement set nested depth levels deep.
  int LoadNested(const char* fileName, const char* directory, int pathMode, int depth);
  int LoadDepth() const { return loadDepth_; }

  // Index of the first record named exactly name, -1 when none.
  int32_t FindAnimation(const char* name) const;
  int32_t FindMaterial(const char* name) const;
  int32_t FindTexture(const char* name) const;
  // Append a new record with that name and return its index (-1 when memory
  // runs out).
  int32_t AddAnimation(const char* name);
  int32_t AddMaterial(const char* name);
  int32_t AddTexture(const char* name, int32_t tag);

  SceneAnimation* GetAnimation(int32_t i) const { return animations.At(i); }
  int32_t GetAnimationCount() const { return animations.Count(); }
  SceneMaterial* GetMaterial(int32_t i) const { return materials.At(i); }
  int32_t GetMaterialCount() const { return materials.Count(); }
  SceneTexture* GetTexture(int32_t i) const { return textures.At(i); }
  int32_t GetTextureCount() const { return textures.Count(); }
  SceneMesh* GetMesh(int32_t i) const { return meshes.At(i); }
  int32_t GetMeshCount() const { return meshes.Count(); }
  SceneLight* GetLight(int32_t i) const { return lights.At(i); }
  int32_t GetLightCount() const { return lights.Count(); }
  // Replaces the lights by count fresh ones.
  bool SetLightCount(int32_t count);
  SceneSpline* GetSpline() const { return spline; }
  // Sets whether Load skips the spline's six coefficient chunks.
  void SkipSplineGeometry(int flag) { skipSplineGeometry = flag; }
  ActorSample* GetActorSample(int32_t i) const { return actorSamples.At(i); }
  int32_t GetActorSampleCount() const { return actorSamples.Count(); }
  ActorSector* GetActorSector(int32_t i) const { return actorSectors.At(i); }
  int32_t GetActorSectorCount() const { return actorSectors.Count(); }
  MemoryBlock* Block() const { return block; }
  const char* FileName() const { return fileName; }

  // One animation built from every mesh as one frame each (see
  // SceneReshape.cpp). Nothing happens without meshes.
  bool CreateDefaultAnimation(const char* animationName, const char* moduleName, float framesPerSecond);
  // One animation per mesh, named after it.
  bool MeshesToAnimations();
  // Every animation merged into one "World" animation, when no level has
  // more than one frame; then ComputeBounds.
  bool MergeIntoWorld();
  // Meshes recentred on their boxes; every level's box over its geometry.
  void ComputeBounds();
  // Frees the modules' source geometry once the renderer holds copies.
  void ReleaseSourceGeometry(int releaseAll);

  MemoryBlock* block;
  char* fileName = nullptr;
  SceneList<SceneTexture> textures;
  SceneList<SceneMaterial> materials;
  SceneList<NameList> nameLists;
  SceneList<ScenePath> paths;
  SceneList<SceneMesh> meshes;
  SceneList<SceneAnimation> animations;
  SceneList<ActorSample> actorSamples;
  SceneList<ActorSector> actorSectors;
  SceneList<SceneLight> lights;
  SceneSpline* spline;
  int32_t skipSplineGeometry = 0;
  SceneTable* table = nullptr;
  SceneList<PlacementSet> placementSets;
  // Select per-module load options that do nothing in the game.
  int32_t optionWords[3] = {0, 0, 0};

private:
  friend class SceneFileReader;
  int loadDepth_ = 0;
};
