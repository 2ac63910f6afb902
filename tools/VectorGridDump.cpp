/*
 * Reads single grid points through VectorGrid::Point, treating a null result as outside the grid,
 * and logs the whole grid in i, j, k order.
 */
#include "tools/VectorGridDump.h"

#include "core/Log.h"
#include "scene/VectorGrid.h"

bool GetGridPoint(const VectorGrid& grid, int32_t i, int32_t j, int32_t k, Vector3& out) {
  const Vector3* point = grid.Point(i, j, k);
  if (!point) return false;
  out = *point;
  return true;
}

void DumpVectorGrid(const VectorGrid& grid) {
  // A grid without points logs nothing, not even separators.
  if (grid.PointCount() == 0) return;
  for (int32_t i = 0; i < grid.nx; ++i) {
    for (int32_t j = 0; j < grid.ny; ++j) {
      for (int32_t k = 0; k < grid.nz; ++k) {
        const Vector3* p = grid.Point(i, j, k);
        Log("(%.3g,%.3g,%.3g):", p->x, p->y, p->z);
      }
      Log("\n");
    }
    Log("-- \n");
  }
}
