#include "scene/VectorGrid.h"

#include <cmath>
#include <cstring>

#include "scene/SceneAlloc.h"
#include "scene/SceneLod.h"

VectorGrid::~VectorGrid() { SceneFree(block, points); }

bool VectorGrid::SetSize(int32_t x, int32_t y, int32_t z) {
  if (x < 1 || y < 1 || z < 1) return false;
  const uint64_t count = static_cast<uint64_t>(x) * static_cast<uint64_t>(y) * static_cast<uint64_t>(z);
  if (count > (uint64_t{1} << 31)) return false;
  Vector3* fresh = static_cast<Vector3*>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(Vector3)));
  if (!fresh) return false;
  SceneFree(block, points);
  points = fresh;
  nx = x;
  ny = y;
  nz = z;
  return true;
}

Vector3* VectorGrid::Point(int32_t x, int32_t y, int32_t z) const {
  if (!points || x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz) return nullptr;
  return &points[(static_cast<int64_t>(z) * ny + y) * nx + x];
}

namespace {

// The cell index (lower corner) and the fraction towards the upper corner
// along one axis of n points. An index that reaches n - 1 becomes n - 2 with
// the fraction 1, so the last cell takes the top edge. Beyond the lower edge
// the first cell extends linearly (a negative fraction). An axis of one point
// has one position; a value that is not finite (a flat grid axis) counts as
// the lower edge.
void AxisCell(float value, float lo, float hi, int32_t n, int32_t* index, float* fraction) {
  if (n < 2) {
    *index = 0;
    *fraction = 0.0f;
    return;
  }
  float u = static_cast<float>(n - 1) * (value - lo) / (hi - lo);
  if (!std::isfinite(u)) u = 0.0f;
  int32_t i;
  if (u >= static_cast<float>(n - 1)) {
    *index = n - 2;
    *fraction = 1.0f;
    return;
  }
  i = u < 0.0f ? 0 : static_cast<int32_t>(u);
  if (i >= n - 1) {
    *index = n - 2;
    *fraction = 1.0f;
    return;
  }
  *index = i;
  *fraction = u - static_cast<float>(i);
}

}  // namespace

Vector3 VectorGrid::Map(const Vector3& p) const {
  if (!points) return p;
  int32_t ix, iy, iz;
  float fx, fy, fz;
  AxisCell(p.x, minimum.x, maximum.x, nx, &ix, &fx);
  AxisCell(p.y, minimum.y, maximum.y, ny, &iy, &fy);
  AxisCell(p.z, minimum.z, maximum.z, nz, &iz, &fz);
  const int32_t jx = nx > 1 ? ix + 1 : ix;
  const int32_t jy = ny > 1 ? iy + 1 : iy;
  const int32_t jz = nz > 1 ? iz + 1 : iz;
  auto at = [&](int32_t x, int32_t y, int32_t z) { return *Point(x, y, z); };
  auto lerp = [](const Vector3& a, const Vector3& b, float t) { return a * (1.0f - t) + b * t; };
  const Vector3 x00 = lerp(at(ix, iy, iz), at(jx, iy, iz), fx);
  const Vector3 x10 = lerp(at(ix, jy, iz), at(jx, jy, iz), fx);
  const Vector3 x01 = lerp(at(ix, iy, jz), at(jx, iy, jz), fx);
  const Vector3 x11 = lerp(at(ix, jy, jz), at(jx, jy, jz), fx);
  return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

void VectorGrid::Deform(SceneLod& level) const {
  if (!points) return;
  const Vector3 origin = level.Position();
  for (int32_t m = 0; m < level.ModuleCount(); ++m) {
    SceneModule* module = level.Module(m);
    for (int32_t f = 0; f < module->frameTableCount; ++f) {
      const ModuleFrame& frame = module->frames[f];
      if (!frame.vertexPointers) continue;
      for (int32_t item = 0; item < frame.itemCount; ++item) {
        uint8_t* vertex = frame.vertexPointers[item];
        const int32_t stride = module->ItemStride(item);
        for (int32_t k = 0; vertex && k < frame.vertexCounts[item]; ++k, vertex += stride) {
          Vector3 p;
          std::memcpy(&p, vertex, 12);
          const Vector3 moved = Map(p + origin) - origin;
          std::memcpy(vertex, &moved, 12);
        }
      }
    }
  }
}
