#pragma once
// Sampling of a scene's course spline on its second curve (curve 1: the
// P, L and Q coefficient vectors per sample, the height being y), and the
// ordering of its marks and markers.
//
// With n samples, a parameter t in 0..1 falls on segment i = (n - 1) t
// truncated at f = (n - 1) t - i; t = 1.0 exactly is the last sample. A
// parameter outside 0..1 (or not a number) is taken as the nearest end; a
// spline without samples gives 0 everywhere, as does a sample index outside
// the samples.
#include <cstdint>

#include "core/Vector3.h"

struct SceneSpline;

// f^2 Q1[i].y + f L1[i].y + P1[i].y.
float SplineHeightAt(const SceneSpline& spline, float t);
// 2 f Q1[i].y + L1[i].y.
float SplineSlopeAt(const SceneSpline& spline, float t);
// (n - 1) L1[i].y / length; 0 for a spline without length.
float SplineGradientAt(const SceneSpline& spline, int32_t i);
// Curve 0's and curve 1's L at the parameter's segment; either output may
// be null.
void SplineLinearCoefficients(const SceneSpline& spline, float t, Vector3* curve0, Vector3* curve1);
// The distance between the two curves' points at sample i.
float SplineGapAt(const SceneSpline& spline, int32_t i);
// P1[i].y.
float SplineHeightAtSample(const SceneSpline& spline, int32_t i);
// Marks ascending; markers by position ascending (equal positions keep
// their order).
void SortSplineKeys(SceneSpline& spline);
// Appends a marker; returns its index, -1 when memory runs out.
int32_t AddSplineMarker(SceneSpline& spline, float position, const char* name);
