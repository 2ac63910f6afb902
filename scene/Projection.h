#pragma once
// The lens and matrices of one 3D view, and the three commands that head the
// view's display list: set the projection matrix, set the view matrix, then
// call the scene's chain (which the view's owner puts in the third record's
// data word).
#include "core/Matrix4.h"
#include "render/GraphicCommand.h"

class CameraBase;

struct Projection {
  // 1 / tan(fov / 2) of the horizontal field of view.
  float cot = 1.0f;
  // Width over height; the vertical scale is cot x aspect.
  float aspect = 1.0f;
  float nearZ = 1.0f;
  float farZ = 1000.0f;
  // Normals of the left and right planes in the view's x-z plane, and of the
  // top and bottom planes in its y-z plane.
  float sideNormal[2] = {0.0f, 0.0f};
  float topNormal[2] = {0.0f, 0.0f};
  Matrix4 view;
  Matrix4 camera;
  Matrix4 projection;
  // diag(cot, cot x aspect, 1, 1).
  Matrix4 lensScale;
  GraphicCommand commands[3];

  // fov in degrees. Builds the command records (the scene call empty), sets
  // the camera matrix to identity and updates.
  void Set(float fov, float aspectRatio, float nearDistance, float farDistance);
  // Recomputes the projection and lens-scale matrices and the plane normals
  // from cot, aspect, near and far.
  void Update();
  // Copies the camera's view and camera matrices.
  void SetCamera(const CameraBase& source);
  // Copies the camera's cot and aspect, then updates.
  void SetLensFromCamera(const CameraBase& source);
  // The frustum test of a sphere: its centre goes into view space through
  // the view matrix (into *viewCentre when given), and the sphere is out of
  // view when it lies wholly beyond one of the six planes (a sphere that
  // just touches a plane is in view).
  bool TestSphere(const Vector3& centre, float radius, Vector3* viewCentre = nullptr) const;
  // The same test with a further plane at the view depth *limit (when
  // given), and for a sphere in view: its projected size (cot x radius /
  // |depth|, cot x radius within one unit of the eye plane) and its squared
  // distance from the eye. Outputs may be null.
  bool TestSphere(const Vector3& centre, float radius, float* size, float* squaredDistance, const float* limit,
                  Vector3* viewCentre = nullptr) const;
  // The head of the view's display list.
  GraphicCommand* Chain() { return &commands[0]; }
  void SetSceneChain(GraphicCommand* chain) { commands[2].data = chain; }
};
