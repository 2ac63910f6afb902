/*
 * Owns a spline section's six coefficient arrays, its growable mark and marker arrays and the
 * marker names, all allocated from one memory block. SetPointCount rebuilds the six arrays
 * together so they share pointCount. Each Set…Count method resets an array to a given capacity,
 * and the matching Append method grows the array when it is full. TakeFrom moves every buffer from
 * another section and leaves that section empty.
 */
#include "scene/SceneSpline.h"

#include <cstring>
#include <utility>

#include "scene/SceneAlloc.h"
#include "scene/SceneList.h"

SceneSpline::~SceneSpline() {
  FreePoints();
  FreeMarkers();
  SceneFree(block, marks);
}

void SceneSpline::FreePoints() {
  for (auto& c : curve)
    for (auto& k : c) {
      SceneFree(block, k);
      // Each pointer is nulled so that a later FreePoints or destructor call does not free
      // released arrays again.
      k = nullptr;
    }
  pointCount = 0;
}

void SceneSpline::FreeMarkers() {
  for (int32_t i = 0; i < markerCount; ++i) SceneFree(block, markers[i].name);
  SceneFree(block, markers);
  markers = nullptr;
  markerCount = markerCapacity = 0;
}

bool SceneSpline::SetPointCount(int32_t count) {
  // An equal count returns early and keeps the existing coefficients.
  if (count == pointCount) return true;
  if (count < 0) return false;
  FreePoints();
  if (count == 0) return true;
  for (auto& c : curve)
    for (auto& k : c) {
      k = static_cast<Vector3*>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(Vector3)));
      if (!k) {
        // A failed allocation frees the arrays already made, leaving the section with no points.
        FreePoints();
        return false;
      }
    }
  pointCount = count;
  return true;
}

Vector3* SceneSpline::CoefficientsOfChunk(uint32_t id) const {
  if (id < 84 || id > 89) return nullptr;
  // id - 84 picks the curve by parity and the coefficient by half. For example, 87 gives k = 3,
  // which is curve 1, coefficient 1 (L).
  const uint32_t k = id - 84;
  return curve[k % 2][k / 2];
}

bool SceneSpline::SetMarkCount(int32_t count) {
  SceneFree(block, marks);
  marks = nullptr;
  markCount = markCapacity = 0;
  // A negative count leaves no marks and reports failure.
  if (count <= 0) return count == 0;
  marks = static_cast<float*>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(float)));
  if (!marks) return false;
  markCapacity = count;
  return true;
}

bool SceneSpline::AppendMark(float position) {
  if (markCount == markCapacity) {
    if (markCount == INT32_MAX) return false;
    // SceneGrownCapacity chooses a capacity for at least markCount + 1 marks. The existing marks
    // are copied before the old array is freed, so a failed allocation keeps them.
    const int32_t grown = SceneGrownCapacity(markCapacity, markCount + 1);
    float* fresh = static_cast<float*>(SceneAllocArray(block, static_cast<size_t>(grown), sizeof(float)));
    if (!fresh) return false;
    if (markCount) std::memcpy(fresh, marks, static_cast<size_t>(markCount) * sizeof(float));
    SceneFree(block, marks);
    marks = fresh;
    markCapacity = grown;
  }
  marks[markCount++] = position;
  return true;
}

bool SceneSpline::SetMarkerCount(int32_t count) {
  FreeMarkers();
  if (count <= 0) return count == 0;
  markers = static_cast<SplineMarker*>(
      SceneAllocArray(block, static_cast<size_t>(count), sizeof(SplineMarker)));
  if (!markers) return false;
  markerCapacity = count;
  return true;
}

bool SceneSpline::AppendMarker(float position, const char* text) {
  if (markerCount == markerCapacity) {
    if (markerCount == INT32_MAX) return false;
    const int32_t grown = SceneGrownCapacity(markerCapacity, markerCount + 1);
    SplineMarker* fresh = static_cast<SplineMarker*>(
        SceneAllocArray(block, static_cast<size_t>(grown), sizeof(SplineMarker)));
    if (!fresh) return false;
    // Markers are copied bytewise, which moves their name pointers into the new array without
    // copying the strings.
    if (markerCount) std::memcpy(fresh, markers, static_cast<size_t>(markerCount) * sizeof(SplineMarker));
    SceneFree(block, markers);
    markers = fresh;
    markerCapacity = grown;
  }
  char* copy = SceneCopyText(block, text);
  // A null text stores a null name. Only a failed copy of a non-null text fails, and then
  // markerCount is unchanged.
  if (text && !copy) return false;
  markers[markerCount++] = SplineMarker{position, copy, block};
  return true;
}

void SceneSpline::TakeFrom(SceneSpline& source) {
  FreePoints();
  FreeMarkers();
  // Our own buffers are released before source's pointers are taken. Source's fields are cleared
  // afterwards, so its destructor frees none of the moved buffers.
  SceneFree(block, marks);
  length = source.length;
  pointCount = source.pointCount;
  markCount = source.markCount;
  markCapacity = source.markCapacity;
  marks = source.marks;
  markerCount = source.markerCount;
  markerCapacity = source.markerCapacity;
  markers = source.markers;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) {
      curve[c][k] = source.curve[c][k];
      source.curve[c][k] = nullptr;
    }
  source.length = 0.0f;
  source.pointCount = 0;
  source.markCount = source.markCapacity = 0;
  source.marks = nullptr;
  source.markerCount = source.markerCapacity = 0;
  source.markers = nullptr;
}
