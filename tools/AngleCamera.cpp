// The yaw and pitch camera of the authoring tools.
#include "tools/AngleCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;

// acos of a value that rounding may have pushed just past 1 in magnitude.
float SafeAcos(float v) { return std::acos(std::clamp(v, -1.0f, 1.0f)); }

float StepAngle(float angle, float step) {
  if (std::fabs(step) < 0.005f) return angle;
  angle += step;
  // One turn is added or taken, never more: 3.0 + 0.5 = 3.5 is above pi and becomes 3.5 - 6.2832 =
  // -2.7832.
  if (angle > kPi)
    angle -= kTurn;
  else if (angle < -kPi)
    angle += kTurn;
  return angle;
}

}  // namespace

void AngleCamera::BuildFromAngles() {
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  camera.SetIdentity();
  camera.SetRow(0, Vector3(cy, 0.0f, -sy));
  camera.SetRow(1, Vector3(sy * sp, cp, cy * sp));
  camera.SetRow(2, Vector3(sy * cp, -sp, cy * cp));
  camera.SetRow(3, eye);
  InvertAffineMatrix(&view, camera);
}

void AngleCamera::AnglesFromMatrix() {
  const Vector3 right = camera.Row(0), upward = camera.Row(1), forward = camera.Row(2);
  // right.x is cos yaw, which fixes yaw only up to sign; right.z is -sin yaw, so a positive value
  // means a negative yaw.
  yaw = SafeAcos(right.x);
  if (right.z > 0.0f) yaw = -yaw;
  // Likewise upward.y is cos pitch and forward.y is -sin pitch.
  pitch = SafeAcos(upward.y);
  if (forward.y > 0.0f) pitch = -pitch;
  eye = camera.Row(3);
  // Setting the previous eye too makes the next Update report zero velocity instead of a jump from
  // an older eye.
  previousEye = eye;
}

void AngleCamera::CopyFrom(const CameraBase& other) {
  camera = other.camera;
  aspect = other.aspect;
  cot = other.cot;
  AnglesFromMatrix();
}

void AngleCamera::Update(float dt, float speed) {
  BuildFromAngles();
  // The velocity as the look-at camera computes it.
  if (dt > 0.001f)
    velocity = Vector3((eye.x - previousEye.x) / dt, (eye.y - previousEye.y) / dt, (eye.z - previousEye.z) / dt);
  else
    velocity = Vector3(0.0f, 0.0f, 0.0f);
  // The next Update measures from this eye.
  previousEye = eye;
}

void AngleCamera::StepYaw(float step) { yaw = StepAngle(yaw, step); }
void AngleCamera::StepPitch(float step) { pitch = StepAngle(pitch, step); }

void AngleCamera::MoveAlong(int row, float d) {
  previousEye = eye;
  // The row comes from the camera matrix as last built, so stepped angles change the direction of
  // moves only after BuildFromAngles or Update.
  eye = eye + camera.Row(row) * d;
}

void AngleCamera::MoveRight(float d) { MoveAlong(0, d); }
void AngleCamera::MoveUp(float d) { MoveAlong(1, d); }
void AngleCamera::MoveForward(float d) { MoveAlong(2, d); }

void AngleCamera::Move(float right, float upward, float forward) {
  MoveRight(right);
  MoveUp(upward);
  MoveForward(forward);
}
