#pragma once
// A lattice of nx x ny x nz displaced points between two corners (x fastest,
// then y, then z). Placing an animation through a grid bends its geometry:
// every vertex moves to the trilinear blend of the grid points around it.
#include <cstdint>

#include "core/Vector3.h"

class MemoryBlock;
struct SceneLod;

struct VectorGrid {
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t nz = 0;
  Vector3* points = nullptr;
  Vector3 minimum;
  Vector3 maximum;
  MemoryBlock* block;

  explicit VectorGrid(MemoryBlock* owner) : block(owner) {}
  ~VectorGrid();
  VectorGrid(const VectorGrid&) = delete;
  VectorGrid& operator=(const VectorGrid&) = delete;

  // Zeroed storage for x x y x z points (each at least 1); false when the
  // sizes are out of range or memory runs out.
  bool SetSize(int32_t x, int32_t y, int32_t z);
  int64_t PointCount() const { return points ? int64_t{nx} * ny * nz : 0; }
  Vector3* Point(int32_t x, int32_t y, int32_t z) const;
  // The position p (in the level's frame, i.e. after adding the level's
  // position) takes in the bent space.
  Vector3 Map(const Vector3& p) const;
  // Moves every vertex of every item of every frame of every module of the
  // level through the grid. A grid without points changes nothing.
  void Deform(SceneLod& level) const;
};
