#pragma once
// A race course curve loaded from a scene file that holds a spline section:
// two parallel curves given as one quadratic piece per sample (P + t L + t^2
// Q for t in [0, 1)), the horizontal curvature of the main curve (curve 1)
// per sample, a cumulative effort table that weights distance by the slope
// of curve 0, a surface zone per sample and the marks along the curve.
#include <cstdint>

#include "core/Vector3.h"

class MemoryBlock;
class SceneData;
struct SceneSpline;

class SplineCurve {
public:
  // Zones of the surface.
  static constexpr int32_t kZoneNormal = 0;  // "ROUTE_NORMAL"
  static constexpr int32_t kZonePaves = 1;   // "ROUTE_PAVES"

  // Loads name from directory (path mode 1) into a scene of block; with
  // skipGeometry the coefficient chunks are skipped and the curve has no
  // samples. A file that cannot be read leaves an empty curve.
  SplineCurve(const char* name, const char* directory, MemoryBlock* block, int skipGeometry,
              float userValue);
  ~SplineCurve();
  SplineCurve(const SplineCurve&) = delete;
  SplineCurve& operator=(const SplineCurve&) = delete;

  // The curvature at distance x along the curve (clamped to [0, length]),
  // interpolated between samples. Nothing is written when out is null; a
  // curve without at least two samples and a positive length gives 0.
  void Sample(float x, float* out) const;
  // Points and unit tangents of curve 1 and curve 0 at distance x, with the
  // same clamping and indexing; either output may be null.
  void GetPoints(float x, Vector3* point1, Vector3* point0) const;
  void GetDirections(float x, Vector3* tangent1, Vector3* tangent0) const;

  // A curve that can be sampled: at least two samples and a positive length.
  bool IsUsable() const { return usable_; }

  float length = 0.0f;
  float userValue;
  int32_t sampleCount = 0;
  int32_t markCount = 0;
  const float* marks = nullptr;
  float* effort = nullptr;
  // Zeroed at construction; its owner's to use.
  float* spare = nullptr;
  float step = 0.1f;
  float samplesPerUnit = 0.0f;
  float spacing = 0.0f;
  MemoryBlock* block;
  int32_t word = 0;
  // curve[c][k]: curve c's coefficients (0 P, 1 L, 2 Q), borrowed from the
  // scene's spline section.
  Vector3* curve[2][3] = {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}};
  int32_t* zone = nullptr;
  int32_t zoneUsed[2] = {0, 0};
  // sampleCount + 1 entries; the last repeats the one before.
  float* curvature = nullptr;
  SceneData* scene = nullptr;
  SceneSpline* spline = nullptr;

private:
  // Sample index and parameter of distance x.
  void Locate(float x, int32_t* index, float* t) const;
  void RepairNaNs();
  void BuildZones();
  void BuildCurvature();
  void BuildEffort();

  bool usable_ = false;
};

// The effort factor of a slope g (rise per unit of length).
float SlopeEffortFactor(float g);
