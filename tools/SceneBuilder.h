#pragma once
// Building and editing a scene in memory before it is written to a scene
// file: named records added to the scene's lists and found again, actor
// objects placed into actor sectors, sector bounds, the drawing order of
// meshes, the option words, the table and the spline length.
//
// Every record comes from the scene's memory block and every name is
// copied there. Finds compare names exactly (case-sensitive), the first
// match wins, and give -1 when nothing matches; adds give the new record's
// index, or -1 when memory runs out.
#include <cstdint>

#include "core/Vector3.h"

class SceneData;
struct NameList;
struct PlacementSet;
struct SceneAnimation;
struct ScenePath;
struct SceneTable;

class SceneBuilder {
public:
  explicit SceneBuilder(SceneData& scene) : scene_(scene) {}

  int32_t AddLight(const char* name);
  int32_t FindLight(const char* name) const;
  int32_t AddMesh(const char* name);
  int32_t FindMesh(const char* name) const;

  // A placement set named after its source scene file.
  int32_t AddPlacementSet(const char* name);
  int32_t FindPlacementSet(const char* name) const;
  PlacementSet* GetPlacementSet(int32_t i) const;
  int32_t GetPlacementSetCount() const;

  int32_t AddNameList(const char* name);
  int32_t FindNameList(const char* name) const;
  NameList* GetNameList(int32_t i) const;
  int32_t GetNameListCount() const;

  int32_t AddPath(const char* name);
  int32_t FindPath(const char* name) const;
  ScenePath* GetPath(int32_t i) const;
  int32_t GetPathCount() const;

  // The sample of that name, appended when missing (the list grows to
  // twice its capacity, at least 16, when one more would fill it).
  int32_t FindOrAddActorSample(const char* name);
  int32_t FindActorSample(const char* name) const;
  int32_t GetActorSampleCount() const;
  // A new sector without a name.
  int32_t AddActorSector();
  // Puts an object into the first sector named sectorName (a new sector of
  // that name when there is none), with the index of the sample named
  // sampleName (added when missing). Returns the object's index in its
  // sector.
  int32_t AddActorObject(const char* sectorName, const char* objectName, const char* sampleName,
                         const Vector3& position, float radius);
  // Every sector's position becomes the middle of the box around its
  // objects' spheres, its radius half the box's largest side. A sector
  // without objects keeps its position and radius.
  void ComputeSectorBounds();

  // Orders the meshes for drawing (unless skip is set): one-element meshes
  // with a kind-3 material after the others, one-element meshes grouped by
  // material. Meshes that the order calls equal keep their relative order.
  void SortMeshes(int skip);

  // The three option words that select module operations doing nothing in
  // the game: the first is switched on, the second and third take a value.
  void EnableOptions();
  void SetSecondOption(int32_t value);
  void SetThirdOption(int32_t value);

  // Replaces the scene's table by one of entryCount zeroed entries per
  // list, returned for filling; null when memory runs out.
  SceneTable* SetTable(int32_t entryCount);
  void SetSplineLength(float length);

  SceneData& Scene() const { return scene_; }

private:
  SceneData& scene_;
};

// A level of detail with the given key (its level number), appended to the
// animation; returns its index, -1 when memory runs out.
int32_t AddLevel(SceneAnimation& animation, int32_t key);
// A name appended to a placement set's references; returns its index.
int32_t AddPlacementName(PlacementSet& set, const char* name);
int32_t GetPlacementNameCount(const PlacementSet& set);
