// The orbiting camera of the authoring tools.
#include "tools/OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kAzimuthEdge = 3.1315928f;  // pi - 0.01
constexpr float kPolarLow = 0.05f;
constexpr float kPolarHigh = 3.0915928f;    // pi - 0.05

// Adds step to v while v is below limit (step > 0) or above it (step < 0).
// A step so small that the walk would not end in a few thousand additions
// (or would not move v at all) ends it at the limit.
float WalkPast(float v, float step, float limit) {
  for (int i = 0; i < 4096; ++i) {
    if (step > 0.0f ? v >= limit : v <= limit) return v;
    v += step;
  }
  return (step > 0.0f ? v >= limit : v <= limit) ? v : limit;
}

}  // namespace

void OrbitCamera::Orbit(float s, float b, float x) {
  // The eye offset around the target offset as distance and angles.
  const Vector3 v = eyeOffset - targetOffset;
  distance = v.Length();
  if (!(distance > 0.0f)) return;  // eye on the target: no angles to step
  polarAngle = std::acos(std::clamp(v.y / distance, -1.0f, 1.0f));
  const float q = v.x / (std::sin(polarAngle) * distance);
  if (q >= 1.0f)
    azimuth = 0.0f;
  else if (q <= -1.0f)
    azimuth = kPi;
  else if (std::isnan(q))
    azimuth = 0.0f;  // straight above or below the target
  else
    azimuth = v.z < 0.0f ? -std::acos(q) : std::acos(q);

  if (s > 0.0f) {
    distance += s;
    distance = WalkPast(distance, s, minimumDistance);
  } else if (s < 0.0f && distance + s > minimumDistance) {
    distance += s;
  }

  if (b > 0.0f) {
    const float step = std::min(b, 0.2f);
    azimuth += step;
    if (azimuth > kAzimuthEdge) azimuth = -kPi;
    azimuth = WalkPast(azimuth, step, -kAzimuthEdge);
  } else if (b < 0.0f) {
    const float step = std::max(b, -0.2f);
    azimuth += step;
    if (azimuth < -kAzimuthEdge) azimuth = kPi;
    azimuth = WalkPast(azimuth, step, kAzimuthEdge);
  }

  if (x != 0.0f) {
    const float step = x > 0.0f ? std::min(x, 0.2f) : std::max(x, -0.2f);
    polarAngle += step;
    const float magnitude = std::fabs(step);
    polarAngle = WalkPast(polarAngle, magnitude, kPolarLow);
    polarAngle = WalkPast(polarAngle, -magnitude, kPolarHigh);
  }

  const float c = std::cos(polarAngle), sn = std::sin(polarAngle);
  if (c >= 0.999f || c < -0.999f) {
    localUp = Vector3(c, std::cos(azimuth) * sn + 1.0f, std::sin(azimuth) * sn);
    localUp.Normalize(localUp);
  } else {
    localUp = Vector3(0.0f, 1.0f, 0.0f);
  }
  eyeOffset = targetOffset + Vector3(sn * std::cos(azimuth) * distance, c * distance, sn * std::sin(azimuth) * distance);
}

void OrbitCamera::Pan(float a, float b, float c) {
  if (c != 0.0f) Orbit(c, 0.0f, 0.0f);
  if (b != 0.0f) {
    const Vector3 r = targetOffset - eyeOffset;
    const Vector3 p = localUp.Cross(r);
    Vector3 q = r.Cross(p);
    q.Normalize(q);
    q = q * b;
    eyeOffset = eyeOffset + q;
    targetOffset = targetOffset + q;
  }
  if (a != 0.0f) {
    const Vector3 r = targetOffset - eyeOffset;
    Vector3 p = localUp.Cross(r);
    p.Normalize(p);
    p = p * a;
    eyeOffset = eyeOffset + p;
    targetOffset = targetOffset + p;
  }
}
