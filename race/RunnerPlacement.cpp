// Where a runner's 3D horse stands: its course position turned into the
// world transform of the model, its shadow's transform, the sulky wheel's
// matrix, the meshes of the current frames and the dust it raises.
#include <algorithm>
#include <cmath>

#include "race/HorseModel.h"
#include "race/RaceWorld.h"
#include "race/Runner.h"
#include "race/SmokeEmitter.h"
#include "race/TrackSpline.h"
#include "scene/SplineCurve.h"

namespace {

// a followed by b: a point moves first by a, then by b (row vectors).
Matrix4 Then(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      out.m[i][j] = sum;
    }
  }
  return out;
}

// A distance brought below the curve length by whole laps.
float WithinLap(float x, float length) {
  if (!(length > 0.0f)) return x;
  if (x >= length) x -= std::floor(x / length) * length;
  // Rounding may leave exactly the length.
  while (x >= length) x -= length;
  return x;
}

constexpr float kFrameSpan = 5.0f;
constexpr float kThird = 0.3333f;
constexpr float kShadowLift = 0.05f;
constexpr float kWheelTurn = 3.125f;
constexpr float kWheelHeight = 0.32f;
constexpr float kWheelBack = 1.314f;

}  // namespace

void Runner::PlaceModel(float dt) {
  HorseModel* horse = static_cast<HorseModel*>(model);
  if (horse == nullptr) return;
  const TrackSpline& track = world->Track();
  const SplineCurve* curve = track.GetCurve();
  if (curve == nullptr) return;

  // The course position within one lap. The runner's own distance keeps
  // counting: the smoothing compares it with the received one.
  const float length = track.GetCurveLength();
  const float at = WithinLap(distance, length);

  // Display direction: the runner's way over the ground.
  const float dirLength = std::sqrt(lateralSpeed * lateralSpeed + forwardSpeed * forwardSpeed);
  if (dirLength != 0.0f) {
    displayDirection[0] = lateralSpeed / dirLength;
    displayDirection[1] = -forwardSpeed / dirLength;
  }

  heading = track.Heading(at);
  Matrix4 turn;
  const float x = displayDirection[0];
  const float z = displayDirection[1];
  turn.SetRow(0, Vector3(z, 0.0f, x));
  turn.SetRow(2, Vector3(-x, 0.0f, z));
  const Matrix4 adjustment = Then(localOffset, turn);
  displayTransforms[2] = adjustment;

  // Course frame: the mean of both curves' points around the distance.
  Vector3 q1;
  Vector3 q0;
  for (int i = -1; i <= 1; ++i) {
    Vector3 p1;
    Vector3 p0;
    curve->GetPoints(at + static_cast<float>(i) * kFrameSpan, &p1, &p0);
    q1 = q1 + p1;
    q0 = q0 + p0;
  }
  q1 = q1 * kThird;
  q0 = q0 * kThird;
  displayVector.Normalize(q1 - q0);
  const Vector3 across = displayVector;
  Vector3 up;
  up.Normalize(heading.Cross(across));
  const Vector3 position = q1 + across * lateral;

  displayTransforms[0] = Matrix4FromRows(across, up, heading, position);
  displayTransforms[1] = Then(adjustment, Matrix4FromRows(across, up, heading, position + up * kShadowLift));
  worldTransform = Then(adjustment, displayTransforms[0]);
  horse->WorldMatrix() = worldTransform;

  // The sulky wheel turns with the ground covered.
  horse->wheelAngle -= stepDistance * kWheelTurn;
  Matrix4 wheel;
  wheel.SetRotation(0, horse->wheelAngle);
  wheel.SetRow(3, Vector3(0.0f, kWheelHeight, kWheelBack));
  horse->WheelMatrix() = Then(wheel, worldTransform);

  int32_t animation[kHorsePartCount];
  int32_t frame[kHorsePartCount];
  for (int32_t part = 0; part < kHorsePartCount; ++part) {
    animation[part] = channels[part].meshAnimation;
    frame[part] = channels[part].frame;
  }
  horse->ShowFrames(animation, frame);

  if (SmokeEmitter* dust = horse->Dust()) {
    dust->SetPeriod(std::max(0.01f, 1.0f / (speed + 0.0001f)));
    dust->SetSizeFactor(speed * 0.01f + 0.05f);
    dust->Update(dt);
  }
}

uint32_t Runner::DustColour(int32_t surface) {
  switch (surface) {
    case 1: return 0x444D31;
    case 2: return 0x7C725A;
    case 3: return 0x72727E;
    default: return 0;
  }
}

void Runner::StartModel() {
  HorseModel* horse = static_cast<HorseModel*>(model);
  if (horse == nullptr) return;
  horse->SetDustColour(DustColour(world->Track().GetSurface()));
  if (gaitTables == nullptr) return;
  for (int32_t part = 0; part < kHorsePartCount; ++part) PickAnimation(part, gaitTables[part]);
}
