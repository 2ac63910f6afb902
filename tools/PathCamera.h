#pragma once
// A camera that travels along a course curve beside the runners. Its frame
// (rows side, up, across, origin) stands at a position along the curve,
// half way between the curve's two sides; the eye and the target are fixed
// offsets in that frame. The position follows a target position smoothly:
// each update brings it the fraction k / (k + 1) of the way, k growing with
// the time step, the speed and the speed factor. With the camera base's
// second word at 0 the frame also turns with the curve.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "scene/Camera.h"

class SplineCurve;

class PathCamera : public Camera {
public:
  // On curve (not owned; null counts as a curve without samples), placed at
  // position 4.
  explicit PathCamera(const SplineCurve* curve);

  // Position and target position become x; the frame is laid at x and the
  // eye placed, with no velocity.
  void SetPosition(float x);
  // The target position moves by step when it stays within the curve
  // (0 to its length, both included).
  void MoveTarget(float step);
  // Brings the position towards the target position, lays the frame there
  // and places the eye; the velocity follows (over dt, or dt x speed when
  // the frame turns). Nothing happens on a curve without samples.
  void Update(float dt, float speed) override;

  void SetMinimumDistance(float value) { minimumDistance = value; }
  // The speed factor moves by step when the result is above 0.0001.
  void StepSpeedFactor(float step);
  // Distance between the eye offset and the target offset.
  float OffsetDistance() const;

  Matrix4 frame;
  const SplineCurve* curve;
  float distance = 0.0f;
  float azimuth = 0.0f;
  float polarAngle = 0.0f;
  float minimumDistance = 0.01f;
  float speedFactor = 0.2f;
  float position = 4.0f;
  float targetPosition = 4.0f;
  Vector3 localUp{0.0f, 1.0f, 0.0f};
  Vector3 eyeOffset{0.0f, 13.0f, -31.7f};
  Vector3 targetOffset{0.0f, 6.087f, 0.0f};

protected:
  bool HasSamples() const;
  // Target, eye and up from the offsets through the frame, then the view.
  void PlaceEye();
  // Half the sum of the two curves' unit tangents, and of their points, at x.
  Vector3 MeanTangent(float x) const;
  Vector3 MeanPoint(float x) const;
};
