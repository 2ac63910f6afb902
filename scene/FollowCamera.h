#pragma once
// A camera that stays behind and above a moving object and can orbit around
// it and tilt.
#include "scene/Camera.h"

class FollowCamera : public Camera {
public:
  // Places the eye around the target (which the caller sets first): the
  // heading comes from direction when given (the object's direction,
  // flattened and reversed), turned by the orbit angle, at distance behind
  // and height above; then the camera tilts about its own right axis.
  void Follow(float angleDelta, const Vector3* direction);

  float orbitAngle = 0.0f;
  float tiltAngle = 0.0f;
  float distance = 8.0f;
  float height = 2.0f;
  Vector3 heading{1.0f, 0.0f, 0.0f};
};
