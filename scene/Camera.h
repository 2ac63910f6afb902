#pragma once
// Cameras: a camera matrix with the rows right, up, forward and eye (in that
// order), built from an eye point, a target point and an up direction, and
// the view matrix as its inverse, with the lens (cot, aspect) that a
// projection copies.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"

class CameraBase {
public:
  CameraBase();
  virtual ~CameraBase() = default;

  // Takes another camera's camera matrix: eye = its row 3, target = eye +
  // its row 2, up = its row 1. The view matrix is not rebuilt.
  virtual void SetFromTransform(const CameraBase& other) = 0;
  // Advances the camera by dt seconds (speed is the race's time scale, which
  // these cameras ignore).
  virtual void Update(float dt, float speed) = 0;

  Matrix4 view;
  Matrix4 camera;
  Vector3 eye;
  Vector3 previousEye;
  Vector3 velocity;
  // 1 / tan of the half angle of a 54.4-degree field of view.
  float cot;
  float aspect = 1.3f;
  // Kept for the path and orbit cameras of the authoring tools.
  int32_t words[2] = {0, 1};

  // Operations of the authoring tools on every camera; they are built with
  // the tools library (tools/CameraBaseOperations.cpp), which only the
  // launcher's build carries.
  // Sets the first word to 1 (when it is 0); Disable sets it to 0.
  void Enable();
  void Disable();
  // Widens the field of view by step degrees when the result stays strictly
  // between 0.01 and 179.99 degrees; cot follows the field of view.
  void StepFieldOfView(float step);
  // cot += step, at least 0.1.
  void StepCot(float step);
};

// The plain look-at camera.
class Camera : public CameraBase {
public:
  Camera();

  void SetFromTransform(const CameraBase& other) override;
  void Update(float dt, float speed) override;
  // Rebuilds the camera and view matrices from eye, target and up. When eye
  // and target coincide the previous forward row is kept.
  void BuildViewMatrix();
  // velocity = (eye - previous eye) / dt when dt > 0.001, else 0; previous
  // eye = eye.
  void UpdateVelocity(float dt);

  Vector3 target;
  Vector3 up{0.0f, 1.0f, 0.0f};
};
