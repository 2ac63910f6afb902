/*
 * Evaluates curve 1's per-segment quadratic in y at a parameter or at a sample index, and sorts a
 * spline's marks and markers. Segment is the one mapping from a parameter to a segment and
 * fraction; the height, slope and linear-coefficient queries all share it. HasSamples and
 * ValidSample supply the zero results for a spline without samples or an index out of range.
 */
#include "tools/SplineSampling.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "scene/SceneSpline.h"

namespace {

// These index each curve's coefficient arrays: P is the value, L the linear term and Q the
// quadratic term, as in the header's formulas.
enum Coefficient { kP = 0, kL = 1, kQ = 2 };

bool HasSamples(const SceneSpline& spline) {
  // The P arrays of both curves must be present.
  return spline.pointCount > 0 && spline.curve[0][0] && spline.curve[1][0];
}

// Segment and fraction of a parameter; false when it is the last sample.
bool Segment(const SceneSpline& spline, float t, int32_t* i, float* f) {
  if (!(t > 0.0f)) t = 0.0f;  // NaN too
  if (t >= 1.0f) {
    *i = spline.pointCount - 1;
    *f = 0.0f;
    return false;
  }
  // With n = 5 and t = 0.6, x = 2.4, so i = 2 and f = 0.4 (up to float rounding).
  const float x = static_cast<float>(spline.pointCount - 1) * t;
  *i = std::min(static_cast<int32_t>(x), spline.pointCount - 1);
  *f = x - static_cast<float>(*i);
  return true;
}

// Ascending, with values that are not numbers after all others, so the sort
// is given a proper order whatever a file held.
bool Before(float a, float b) {
  if (std::isnan(b)) return !std::isnan(a);
  if (std::isnan(a)) return false;
  return a < b;
}

bool ValidSample(const SceneSpline& spline, int32_t i) { return HasSamples(spline) && i >= 0 && i < spline.pointCount; }

}  // namespace

float SplineHeightAt(const SceneSpline& spline, float t) {
  if (!HasSamples(spline)) return 0.0f;
  int32_t i = 0;
  float f = 0.0f;
  // At the last sample only P is read, so no segment past the end is evaluated.
  if (!Segment(spline, t, &i, &f)) return spline.curve[1][kP][i].y;
  return f * f * spline.curve[1][kQ][i].y + f * spline.curve[1][kL][i].y + spline.curve[1][kP][i].y;
}

float SplineSlopeAt(const SceneSpline& spline, float t) {
  if (!HasSamples(spline)) return 0.0f;
  int32_t i = 0;
  float f = 0.0f;
  // Only L is read here, for the same reason as in the height query.
  if (!Segment(spline, t, &i, &f)) return spline.curve[1][kL][i].y;
  return 2.0f * f * spline.curve[1][kQ][i].y + spline.curve[1][kL][i].y;
}

float SplineGradientAt(const SceneSpline& spline, int32_t i) {
  if (!ValidSample(spline, i) || spline.length == 0.0f) return 0.0f;
  // L.y is the rise over one segment, and a segment spans length / (n - 1) units. With n = 11,
  // length 100 and L.y = 2, the gradient is 10 · 2 / 100 = 0.2.
  return static_cast<float>(spline.pointCount - 1) * spline.curve[1][kL][i].y / spline.length;
}

void SplineLinearCoefficients(const SceneSpline& spline, float t, Vector3* curve0, Vector3* curve1) {
  if (!HasSamples(spline)) {
    if (curve0) *curve0 = Vector3();
    if (curve1) *curve1 = Vector3();
    return;
  }
  int32_t i = 0;
  float f = 0.0f;
  // The result is not needed: at t ≥ 1 the last sample's L is read.
  Segment(spline, t, &i, &f);
  if (curve0) *curve0 = spline.curve[0][kL][i];
  if (curve1) *curve1 = spline.curve[1][kL][i];
}

float SplineGapAt(const SceneSpline& spline, int32_t i) {
  if (!ValidSample(spline, i)) return 0.0f;
  return (spline.curve[0][kP][i] - spline.curve[1][kP][i]).Length();
}

float SplineHeightAtSample(const SceneSpline& spline, int32_t i) {
  return ValidSample(spline, i) ? spline.curve[1][kP][i].y : 0.0f;
}

void SortSplineKeys(SceneSpline& spline) {
  // Before keeps any NaN mark at the end.
  if (spline.marks && spline.markCount > 1) std::stable_sort(spline.marks, spline.marks + spline.markCount, Before);
  if (spline.markers && spline.markerCount > 1)
    std::stable_sort(spline.markers, spline.markers + spline.markerCount,
                     [](const SplineMarker& a, const SplineMarker& b) { return Before(a.position, b.position); });
}

int32_t AddSplineMarker(SceneSpline& spline, float position, const char* name) {
  if (!spline.AppendMarker(position, name)) {
    Log("SceneSpline: out of memory adding the marker \"%s\"\n", name ? name : "");
    return -1;
  }
  // The appended marker is the last one.
  return spline.markerCount - 1;
}
