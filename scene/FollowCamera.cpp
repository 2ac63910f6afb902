/*
 * Orbits the eye around the target by turning the flattened heading about the y axis through the
 * accumulated orbit angle, then tilts the camera matrix before inverting it into the view.
 */
#include "scene/FollowCamera.h"

#include <cmath>

void FollowCamera::Follow(float angleDelta, const Vector3* direction) {
  if (direction) {
    heading = Vector3(-direction->x, 0.0f, -direction->z);
    heading.Normalize(heading);
  }
  // The angle accumulates, so each call turns the eye further by angleDelta.
  orbitAngle += angleDelta;
  const float c = std::cos(orbitAngle);
  const float s = std::sin(orbitAngle);
  const Vector3 v(heading.x * c - heading.z * s, heading.y, heading.x * s + heading.z * c);
  eye = target + v * distance + up * height;
  BuildViewMatrix();
  Matrix4 tilt;
  tilt.SetRotation(0, tiltAngle);
  camera.MultiplyAffine(camera, tilt);
  InvertAffineMatrix(&view, camera);
}
