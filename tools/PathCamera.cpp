// The path camera of the authoring tools.
#include "tools/PathCamera.h"

#include "scene/SplineCurve.h"

namespace {

const Vector3 kVertical(0.0f, 1.0f, 0.0f);

}  // namespace

// The body runs after the default member initializers, so the starting offsets are already in
// place when the frame is laid and the eye placed.
PathCamera::PathCamera(const SplineCurve* c) : curve(c) { SetPosition(4.0f); }

bool PathCamera::HasSamples() const { return curve && curve->sampleCount > 0; }

Vector3 PathCamera::MeanTangent(float x) const {
  Vector3 t1, t0;
  if (curve) curve->GetDirections(x, &t1, &t0);
  return (t1 + t0) * 0.5f;
}

Vector3 PathCamera::MeanPoint(float x) const {
  Vector3 p1, p0;
  if (curve) curve->GetPoints(x, &p1, &p0);
  return (p1 + p0) * 0.5f;
}

void PathCamera::PlaceEye() {
  target = frame.TransformPoint(targetOffset);
  eye = frame.TransformPoint(eyeOffset);
  up = frame.TransformVector(localUp);
  BuildViewMatrix();
}

void PathCamera::SetPosition(float x) {
  position = x;
  targetPosition = x;
  const Vector3 m = MeanTangent(x);
  frame.SetIdentity();
  frame.SetRow(0, m);
  frame.SetRow(1, kVertical);
  frame.SetRow(2, m.Cross(kVertical));
  frame.SetRow(3, MeanPoint(x));
  PlaceEye();
  // The previous eye equals the new eye and the velocity is zero, so the jump to x starts at rest.
  previousEye = eye;
  velocity = Vector3(0.0f, 0.0f, 0.0f);
}

void PathCamera::MoveTarget(float step) {
  if (!HasSamples()) return;
  const float moved = targetPosition + step;
  // A step that would leave the curve is dropped, not clamped: at 99.5 on a curve of length 100, a
  // step of 1 changes nothing.
  if (moved >= 0.0f && moved <= curve->length) targetPosition = moved;
}

void PathCamera::Update(float dt, float speed) {
  if (!HasSamples()) return;
  const float k = speed * speedFactor * dt / 0.0166666f;
  // With speed 1, factor 0.2 and dt of 1/60 s, k is about 0.2, so a position of 4 heading for 10
  // becomes 5.
  position = (k * targetPosition + position) / (k + 1.0f);
  float velocityStep = dt;
  if (words[1] == 0) {
    // The frame turns towards the curve's direction.
    const Vector3 m = MeanTangent(position);
    const float a = dt * speed;
    // A weighted mean of the old side row and the tangent, not renormalised; a result near zero
    // falls back to the x axis.
    const Vector3 pulled = frame.Row(0) + m * (0.2f * a);
    const float weight = 1.0f + 0.2f * a;
    Vector3 side(pulled.x / weight, pulled.y / weight, pulled.z / weight);
    if (side.Dot(side) <= 0.0001f) side = Vector3(1.0f, 0.0f, 0.0f);
    frame.SetRow(0, side);
    frame.SetRow(1, kVertical);
    frame.SetRow(2, m.Cross(kVertical));
    velocityStep = a;
  }
  frame.SetRow(3, MeanPoint(position));
  PlaceEye();
  UpdateVelocity(velocityStep);
}

void PathCamera::StepSpeedFactor(float step) {
  // Small totals are refused: at 0.2, a step of -0.2 would reach 0 and leaves the factor
  // unchanged.
  if (speedFactor + step > 0.0001f) speedFactor += step;
}

float PathCamera::OffsetDistance() const { return (eyeOffset - targetOffset).Length(); }
