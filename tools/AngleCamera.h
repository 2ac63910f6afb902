#pragma once
// A free camera for looking around a scene: steered by a yaw and a pitch
// angle (radians) and moved along its own right, up and forward axes.
// The matrices are rebuilt from the angles only by BuildFromAngles (and
// Update, which calls it).
#include "scene/Camera.h"

class AngleCamera : public CameraBase {
public:
  AngleCamera() = default;

  // Camera matrix rows from the angles: right = (cos y, 0, -sin y), up =
  // (sin y sin p, cos p, cos y sin p), forward = (sin y cos p, -sin p,
  // cos y cos p), position = eye; the view matrix is its inverse.
  void BuildFromAngles();
  // The angles, eye and previous eye back from the camera matrix.
  void AnglesFromMatrix();
  // Another camera's camera matrix, aspect and cot, then the angles from it.
  void CopyFrom(const CameraBase& other);
  // BuildFromAngles, then the velocity over dt (the speed is ignored).
  void Update(float dt, float speed) override;
  // Slot of the camera base: the same as CopyFrom.
  void SetFromTransform(const CameraBase& other) override { CopyFrom(other); }

  // Steps below 0.005 in magnitude are ignored; the angle is brought back
  // into [-pi, pi] by one turn.
  void StepYaw(float step);
  void StepPitch(float step);
  void ResetPitch() { pitch = 0.0f; }

  // previous eye = eye; eye moves d along the camera matrix's right, up or
  // forward row. Move does the three in that order.
  void MoveRight(float d);
  void MoveUp(float d);
  void MoveForward(float d);
  void Move(float right, float upward, float forward);

  float yaw = 0.0f;
  float pitch = 0.0f;

private:
  void MoveAlong(int row, float d);
};
