#pragma once
// Placement sets pull animated objects out of another scene file: the set
// names the source file and the animations it references; each placement
// copies one referenced animation into this scene, either with a matrix
// (kept in the placement) or bent through a vector grid.
#include <cstdint>

#include "core/Matrix4.h"
#include "scene/SceneList.h"
#include "scene/VectorGrid.h"

class MemoryBlock;
class SceneData;
struct SceneAnimation;

struct Placement {
  enum Kind : int32_t { kNone = 0, kMatrix = 1, kGrid = 2 };

  int32_t referenceIndex = -1;
  int32_t kind = kNone;
  VectorGrid grid;
  Matrix4 matrix;
  MemoryBlock* block;

  explicit Placement(MemoryBlock* owner) : grid(owner), block(owner) {}
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // Appends to scene a copy of the referenced animation, bent through the
  // grid for a grid placement. A reference outside the list or without an
  // animation is skipped (false).
  bool Apply(SceneData& scene, const SceneAnimation* referenced) const;
};

struct PlacementReference {
  char* name = nullptr;
  // The source scene's animation while the set is being resolved; null
  // afterwards (the source scene is gone by then).
  const SceneAnimation* animation = nullptr;
  MemoryBlock* block;

  explicit PlacementReference(MemoryBlock* owner) : block(owner) {}
  ~PlacementReference();
  PlacementReference(const PlacementReference&) = delete;
  PlacementReference& operator=(const PlacementReference&) = delete;
};

struct PlacementSet {
  // How deep placement sets may pull in scenes that themselves hold
  // placement sets; a scene that names itself would otherwise load forever.
  static constexpr int kMaxNesting = 8;

  char* sourceName = nullptr;
  MemoryBlock* block;
  SceneList<Placement> placements;
  SceneList<PlacementReference> references;

  explicit PlacementSet(MemoryBlock* owner) : block(owner) {}
  ~PlacementSet();
  PlacementSet(const PlacementSet&) = delete;
  PlacementSet& operator=(const PlacementSet&) = delete;

  bool SetSourceName(const char* text);
  PlacementReference* AddReference(const char* text);
  Placement* AddPlacement();

  // Loads the source scene (relative to textureDirectory), brings the
  // materials and textures of the referenced animations into scene and
  // applies every placement in order. A source that cannot be loaded
  // resolves nothing. False only when memory runs out.
  bool Resolve(SceneData& scene, const char* textureDirectory) const;
};
