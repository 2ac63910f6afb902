/*
 * Builds cameras from an eye, a target and an up direction. BuildViewMatrix derives a camera
 * matrix and inverts it into the view matrix, and SetFromTransform reads eye, target and up back
 * out of another camera's matrix.
 */
#include "scene/Camera.h"

#include <cmath>

CameraBase::CameraBase() : cot(1.0f / static_cast<float>(std::tan(0.4747295830688169))) {}

Camera::Camera() { eye = Vector3(0.0f, 0.0f, -1.0f); }

void Camera::SetFromTransform(const CameraBase& other) {
  camera = other.camera;
  eye = camera.Row(3);
  target = eye + camera.Row(2);
  up = camera.Row(1);
}

void Camera::Update(float dt, float speed) { UpdateVelocity(dt); }

void Camera::UpdateVelocity(float dt) {
  if (dt > 0.001f)
    velocity = Vector3((eye.x - previousEye.x) / dt, (eye.y - previousEye.y) / dt, (eye.z - previousEye.z) / dt);
  else
    velocity = Vector3(0.0f, 0.0f, 0.0f);
  previousEye = eye;
}

void Camera::BuildViewMatrix() {
  const Vector3 previousForward = camera.Row(2);
  camera.SetIdentity();
  Vector3 forward = target - eye;
  const float distance = forward.Length();
  if (static_cast<double>(distance) >= 0.0001)
    forward = Vector3(forward.x / distance, forward.y / distance, forward.z / distance);
  else
    forward = previousForward;
  Vector3 right = up.Cross(forward);
  right.Normalize(right);
  // Up is recomputed from forward and right, so the rows are perpendicular even when the given up
  // is not perpendicular to forward.
  const Vector3 upward = forward.Cross(right);
  camera.SetRow(0, right);
  camera.SetRow(1, upward);
  camera.SetRow(2, forward);
  camera.SetRow(3, eye);
  InvertAffineMatrix(&view, camera);
}
