#pragma once
// The course spline section of a scene: a length, two curves given per
// sample as three coefficient vectors (P, L, Q: position, linear and
// quadratic coefficient), marks along the curve and named markers.
#include <cstdint>

#include "core/Vector3.h"

class MemoryBlock;

struct SplineMarker {
  float position = 0.0f;
  char* name = nullptr;
  MemoryBlock* block = nullptr;
};

struct SceneSpline {
  MemoryBlock* block;
  float length = 0.0f;
  int32_t pointCount = 0;
  int32_t markCount = 0;
  int32_t markCapacity = 0;
  float* marks = nullptr;
  int32_t markerCount = 0;
  int32_t markerCapacity = 0;
  SplineMarker* markers = nullptr;
  // curve[c][k]: curve c's coefficient k (0 P, 1 L, 2 Q), pointCount vectors.
  Vector3* curve[2][3] = {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}};

  explicit SceneSpline(MemoryBlock* owner) : block(owner) {}
  ~SceneSpline();
  SceneSpline(const SceneSpline&) = delete;
  SceneSpline& operator=(const SceneSpline&) = delete;

  // Reallocates all six coefficient arrays, zeroed, when count differs from
  // the point count.
  bool SetPointCount(int32_t count);
  // The coefficient array of a chunk identifier 84 to 89 (84 P, 86 L, 88 Q of
  // curve 0; 85 P, 87 L, 89 Q of curve 1), or null.
  Vector3* CoefficientsOfChunk(uint32_t id) const;
  // Drops the marks and makes room for count new ones.
  bool SetMarkCount(int32_t count);
  bool AppendMark(float position);
  // Drops the markers and makes room for count new ones.
  bool SetMarkerCount(int32_t count);
  bool AppendMarker(float position, const char* text);
  // Moves the whole section into this one and leaves source empty.
  void TakeFrom(SceneSpline& source);

private:
  void FreePoints();
  void FreeMarkers();
};
