/*
 * Eases the lens and the aim towards their goals at a rate of dt per update, then rebuilds the
 * view and velocity.
 */
#include "scene/ZoomCamera.h"

#include <cmath>

ZoomCamera::ZoomCamera()
    : narrowCot(1.0f / static_cast<float>(std::tan(0.08726646502812703))),
      wideCot(1.0f / static_cast<float>(std::tan(0.43982299705756606))) {
  cot = wideCot;
}

void ZoomCamera::Update(float dt, float speed) {
  const float d = (targetPosition - eye).Length();
  const float wanted = d > 45.0f ? narrowCot : wideCot;
  cot += (wanted - cot) * dt;
  // Follows 90% of the target's motion since the last update, then closes the remaining gap by dt.
  target = target + (targetPosition - previousTarget) * 0.9f;
  target = target + (targetPosition - target) * dt;
  previousTarget = targetPosition;
  BuildViewMatrix();
  UpdateVelocity(dt);
}
