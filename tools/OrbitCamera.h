#pragma once
// A path camera whose eye orbits and pans around its target point in the
// path camera's moving frame. The eye offset is held as a distance, an
// azimuth and a polar angle (from the up axis) around the target offset;
// the orbit operations change only the offsets, which take effect at the
// next update or placement.
#include <cstdint>

#include "tools/PathCamera.h"

class OrbitCamera : public PathCamera {
public:
  explicit OrbitCamera(const SplineCurve* curve) : PathCamera(curve) {}

  // Steps the distance (never below the minimum distance), the azimuth (at
  // most 0.2 a call, wrapping at +-pi) and the polar angle (at most 0.2 a
  // call, kept within 0.05 and pi - 0.05), then rebuilds the local up and
  // the eye offset. Nothing changes while the eye sits on the target.
  void Orbit(float distanceStep, float azimuthStep, float polarStep);
  void Tilt(float step) { Orbit(0.0f, 0.0f, -step); }
  void Turn(float step) { Orbit(0.0f, step, 0.0f); }
  void Zoom(float step) { Orbit(step, 0.0f, 0.0f); }
  // Zooms by distanceStep, then moves eye and target together: vertical
  // across the view in the plane of the local up, side along local up x
  // the view direction.
  void Pan(float side, float vertical, float distanceStep);

  int32_t word = 0;
};
