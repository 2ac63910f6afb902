// The authoring tools' operations on every camera: the enable word and the
// field of view stepped in degrees or through its cotangent.
#include <cmath>

#include "scene/Camera.h"

void CameraBase::Enable() {
  if (words[0] == 0) words[0] = 1;
}

void CameraBase::Disable() { words[0] = 0; }

void CameraBase::StepFieldOfView(float step) {
  float fov = 2.0f * std::atan(1.0f / cot) * 180.0f / 3.1415927f;
  const float stepped = fov + step;
  if (step != 0.0f && stepped > 0.01f && stepped < 179.99f) fov = stepped;
  cot = 1.0f / std::tan(fov * 3.1415927f / 360.0f);
}

void CameraBase::StepCot(float step) {
  cot += step;
  if (cot <= 0.1f) cot = 0.1f;
}
