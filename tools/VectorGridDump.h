#pragma once
// Reading and printing the points of a placement's vector grid.
#include <cstdint>

#include "core/Vector3.h"

struct VectorGrid;

// Copies point (i, j, k) (entry i + nx x (j + ny x k)) into out. False, with
// out unchanged, outside the grid or for a grid without points.
bool GetGridPoint(const VectorGrid& grid, int32_t i, int32_t j, int32_t k, Vector3& out);
// Logs every point as "(x,y,z):", i outermost and k innermost: a line break
// after each run of k, "-- " and a line break after each i.
void DumpVectorGrid(const VectorGrid& grid);
