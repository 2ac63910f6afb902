#pragma once
// What the race view tells the race actors and its own sound emitters each
// frame: the race type, the course's wind, the horse camera 0 follows, the
// field of runners, the race time, the start point and the active camera.
// The client race world implements it.
#include <cstdint>

#include "core/Vector3.h"

struct FollowedHorse {
  Vector3 position;
  Vector3 heading;  // unit vector along the runner's course
  float speed = 0.0f;
  int32_t phase = 0;
  // Reference speed of the runner's current entry in the 3D horses' gait table.
  float gaitReferenceSpeed = 0.0f;
};

class RaceViewState {
public:
  virtual ~RaceViewState() = default;
  // 1 flat gallop, 2 hurdles, 3 ridden trot, 4 harness trot.
  virtual int32_t RaceType() const = 0;
  virtual Vector3 Wind() const = 0;
  // False when camera 0 follows no runner.
  virtual bool GetFollowedHorse(FollowedHorse* out) const = 0;
  // Mean position and velocity of the runners; spread = standard deviation
  // of their race distances.
  virtual Vector3 FieldCentre() const = 0;
  virtual Vector3 FieldVelocity() const = 0;
  virtual float FieldSpread() const = 0;
  virtual float RaceTime() const = 0;
  // Translation of the start placement.
  virtual Vector3 StartPoint() const = 0;
  virtual Vector3 CameraEye() const = 0;
};
