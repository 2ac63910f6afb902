/*
 * Builds sampled course data from a scene's spline section. The constructor loads the scene and
 * borrows its coefficient arrays and marks. It then repairs NaN samples and fills the zone,
 * curvature and effort tables in that order. Sample, GetPoints and GetDirections map a distance to
 * a sample index and fraction through Locate, then read the tables or evaluate the quadratic
 * pieces there; they give zeros when the curve is not usable. SlopeEffortFactor weights each
 * sample's spacing by its slope for the effort table.
 */
#include "scene/SplineCurve.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"

// The factor is piecewise linear in the slope. For example, g = 0.1 gives 2.0 and g = -0.1 gives
// 0.7. Slopes of 0.3 or more give 3, and slopes of -0.3 or less give 0.1.
float SlopeEffortFactor(float g) {
  if (g >= 0.3f) return 3.0f;
  if (g >= 0.15f) return g * 3.3333f + 1.25f;
  if (g >= 0.0f) return g * 10.0f + 1.0f;
  if (g > -0.3f) return g * 3.0f + 1.0f;
  return 0.1f;
}

SplineCurve::SplineCurve(const char* name, const char* directory, MemoryBlock* owner, int skipGeometry,
                         float user)
    : userValue(user), block(owner) {
  scene = SceneNew<SceneData>(block, block);
  if (!scene || !scene->GetSpline()) {
    Log("(%s) offset 0: no memory for the spline\n", name ? name : "");
    return;
  }
  if (skipGeometry) scene->SkipSplineGeometry(1);
  // A file that cannot be read leaves the section empty; the curve is built
  // from whatever the scene holds.
  scene->Load(name, directory, 1);

  spline = scene->GetSpline();
  length = spline->length;
  sampleCount = spline->pointCount;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) curve[c][k] = spline->curve[c][k];
  step = 0.1f;
  // A course needs two samples and a positive length; anything less cannot
  // be sampled (the spacing would be undefined) and stays at rest.
  usable_ = sampleCount >= 2 && length > 0.0f && std::isfinite(length);
  if (usable_) {
    // For example, 11 samples over a length of 100 give a samplesPerUnit of 0.1 and a spacing of
    // 10.
    samplesPerUnit = static_cast<float>(sampleCount - 1) / length;
    spacing = length / static_cast<float>(sampleCount - 1);
  } else if (!skipGeometry) {
    Log("(%s) the spline has %d samples over a length of %g: it cannot be sampled\n", name ? name : "",
        sampleCount, static_cast<double>(length));
  }

  const size_t n = static_cast<size_t>(sampleCount);
  // A curve with no samples still gets one-entry tables. Curvature has one more entry than there
  // are samples.
  zone = static_cast<int32_t*>(SceneAllocArray(block, n ? n : 1, sizeof(int32_t)));
  curvature = static_cast<float*>(SceneAllocArray(block, n + 1, sizeof(float)));
  effort = static_cast<float*>(SceneAllocArray(block, n ? n : 1, sizeof(float)));
  spare = static_cast<float*>(SceneAllocArray(block, n ? n : 1, sizeof(float)));
  if (!zone || !curvature || !effort || !spare) {
    Log("(%s) no memory for the spline's tables\n", name ? name : "");
    usable_ = false;
    // On failure the curve is treated as empty, so the table builders below do nothing.
    sampleCount = 0;
    for (auto& c : curve)
      for (auto& k : c) k = nullptr;
  }

  RepairNaNs();
  if (zone) BuildZones();
  // Default marks are added when none were loaded: a length of 1000 gives marks at 200 and 600.
  if (spline->markCount == 0) {
    spline->AppendMark(200.0f);
    spline->AppendMark(length - 400.0f);
  }
  markCount = spline->markCount;
  marks = spline->marks;
  if (curvature) BuildCurvature();
  if (effort) BuildEffort();
}

SplineCurve::~SplineCurve() {
  SceneDelete(block, scene);
  SceneFree(block, curvature);
  SceneFree(block, spare);
  SceneFree(block, effort);
  SceneFree(block, zone);
}

void SplineCurve::RepairNaNs() {
  // The loop starts at 2 because P is extrapolated linearly from the two previous samples. Only x
  // is tested for NaN. A P of 3 at i-2 and 5 at i-1 becomes 7. L repeats the previous sample and Q
  // is zeroed.
  for (int32_t i = 2; i < sampleCount; ++i) {
    for (int c = 0; c < 2; ++c) {
      Vector3* p = curve[c][0];
      Vector3* l = curve[c][1];
      Vector3* q = curve[c][2];
      if (std::isnan(p[i].x)) p[i] = p[i - 1] * 2.0f - p[i - 2];
      if (std::isnan(l[i].x)) l[i] = l[i - 1];
      if (std::isnan(q[i].x)) q[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
  }
}

void SplineCurve::BuildZones() {
  zoneUsed[0] = zoneUsed[1] = 0;
  int32_t current = kZoneNormal;
  int32_t pending = 0;
  for (int32_t i = 0; i < sampleCount; ++i) {
    // Sample i's distance uses length / sampleCount. At most one marker is passed per sample, and
    // each passed marker sets the zone from there on.
    const float p = static_cast<float>(i) * length / static_cast<float>(sampleCount);
    if (pending < spline->markerCount && spline->markers[pending].position < p) {
      const char* name = spline->markers[pending].name;
      // Any marker name other than "ROUTE_PAVES", including a null name, returns to the normal
      // zone.
      current = name && std::strcmp(name, "ROUTE_PAVES") == 0 ? kZonePaves : kZoneNormal;
      ++pending;
    }
    zone[i] = current;
    zoneUsed[current] = 1;
  }
}

void SplineCurve::BuildCurvature() {
  if (sampleCount < 1) return;
  const Vector3* l = curve[1][1];
  const Vector3* q = curve[1][2];
  for (int32_t i = 0; i < sampleCount; ++i) {
    // s is the squared horizontal (x, z) derivative. A zero value gives FLT_MAX curvature rather
    // than a division by zero.
    const float s = l[i].x * l[i].x + l[i].z * l[i].z;
    if (s == 0.0f)
      curvature[i] = FLT_MAX;
    else
      curvature[i] = (2.0f * q[i].z * l[i].x - 2.0f * q[i].x * l[i].z) / std::pow(s, 1.5f);
  }
  // The extra entry lets Sample interpolate with index i + 1 at the last sample.
  curvature[sampleCount] = curvature[sampleCount - 1];
}

void SplineCurve::BuildEffort() {
  if (sampleCount < 1) return;
  effort[0] = 0.0f;
  if (sampleCount < 2) return;
  const Vector3* l = curve[0][1];
  for (int32_t i = 1; i <= sampleCount - 2; ++i)
    effort[i] = effort[i - 1] + spacing * SlopeEffortFactor(l[i].y * samplesPerUnit);
  const int32_t last = sampleCount - 1;
  // The last entry reuses the previous sample's slope.
  effort[last] = effort[last - 1] + spacing * SlopeEffortFactor(l[last - 1].y * samplesPerUnit);
}

void SplineCurve::Locate(float x, int32_t* index, float* t) const {
  if (!(x > 0.0f)) x = 0.0f;  // below 0, and not a number
  if (x >= length) {
    // At the end: the last sample at its start.
    *index = sampleCount - 1;
    *t = 0.0f;
    return;
  }
  const float u = x * samplesPerUnit;
  // For example, x = 25 with samplesPerUnit 0.1 gives u = 2.5, so index 2 and t = 0.5.
  int32_t i = static_cast<int32_t>(u);
  if (i > sampleCount - 1) i = sampleCount - 1;
  *index = i;
  *t = u - static_cast<float>(i);
}

void SplineCurve::Sample(float x, float* out) const {
  if (!out) return;
  if (!usable_) {
    *out = 0.0f;
    return;
  }
  int32_t i;
  float t;
  Locate(x, &i, &t);
  *out = (1.0f - t) * curvature[i] + t * curvature[i + 1];
}

void SplineCurve::GetPoints(float x, Vector3* point1, Vector3* point0) const {
  Vector3* outs[2] = {point0, point1};
  if (!usable_) {
    for (Vector3* out : outs)
      if (out) *out = Vector3();
    return;
  }
  int32_t i;
  float t;
  Locate(x, &i, &t);
  for (int c = 0; c < 2; ++c)
    if (outs[c]) *outs[c] = curve[c][0][i] + (curve[c][1][i] + curve[c][2][i] * t) * t;
}

void SplineCurve::GetDirections(float x, Vector3* tangent1, Vector3* tangent0) const {
  Vector3* outs[2] = {tangent0, tangent1};
  if (!usable_) {
    for (Vector3* out : outs)
      if (out) *out = Vector3();
    return;
  }
  int32_t i;
  float t;
  Locate(x, &i, &t);
  for (int c = 0; c < 2; ++c) {
    if (!outs[c]) continue;
    // The derivative of the piece, L + 2 t Q, is normalized to a unit tangent.
    const Vector3 d = curve[c][1][i] + curve[c][2][i] * (2.0f * t);
    *outs[c] = d;
    outs[c]->Normalize(d);
  }
}
