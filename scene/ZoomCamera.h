#pragma once
// A camera with a fixed eye whose aim follows a target smoothly and whose
// lens narrows on far targets (more than 45 units away).
#include "scene/Camera.h"

class ZoomCamera : public Camera {
public:
  ZoomCamera();

  // The owner places the eye and sets targetPosition each frame; to jump to
  // a new target it sets previousTarget to it as well first.
  void Update(float dt, float speed) override;

  // 10-degree and 50.4-degree fields of view.
  float narrowCot;
  float wideCot;
  Vector3 previousTarget;
  Vector3 targetPosition;
};
