/*
 * Holds one view's lens, its matrices and the command records that head its display list. Set or
 * SetLensFromCamera feed cot and aspect into Update, which derives the projection matrix and the
 * plane normals that TestSphere culls against.
 */
#include "scene/Projection.h"

#include <cmath>

#include "scene/Camera.h"

void Projection::Set(float fov, float aspectRatio, float nearDistance, float farDistance) {
  // fov x pi/360 is half the angle in radians: fov 90 gives tan(pi/4) = 1, so cot = 1.
  cot = 1.0f / std::tan(fov * 3.1415927f * 0.0027777778f);
  aspect = aspectRatio;
  nearZ = nearDistance;
  farZ = farDistance;
  commands[0] = GraphicCommand{GC_SetProjectionMatrix, &projection, &commands[1]};
  commands[1] = GraphicCommand{GC_SetViewMatrix, &view, &commands[2]};
  commands[2] = GraphicCommand{GC_Call, nullptr, nullptr};
  camera.SetIdentity();
  Update();
}

void Projection::Update() {
  // After the divide by w = z, depth maps view z = nearZ to 0 and z = farZ to 1: with near 1 and
  // far 1300, z = 1300 gives (1300 x 1300/1299 - 1300/1299) / 1300 = 1.
  const float depth = farZ / (farZ - nearZ);
  projection = Matrix4();
  projection.m[0][0] = cot;
  projection.m[1][1] = cot * aspect;
  projection.m[2][2] = depth;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -nearZ * farZ / (farZ - nearZ);
  projection.m[3][3] = 0.0f;
  lensScale = Matrix4();
  lensScale.m[0][0] = cot;
  lensScale.m[1][1] = cot * aspect;
  // The normals are unit length: with cot = 1 the side normal is (0.7071, 0.7071), a plane at 45
  // degrees.
  const float h = 1.0f / std::sqrt(cot * cot + 1.0f);
  sideNormal[0] = cot * h;
  sideNormal[1] = h;
  const float inverseAspect = 1.0f / aspect;
  const float l = 1.0f / std::sqrt(cot * cot + inverseAspect * inverseAspect);
  topNormal[0] = -cot * l;
  topNormal[1] = inverseAspect * l;
}

void Projection::SetCamera(const CameraBase& source) {
  view = source.view;
  camera = source.camera;
}

void Projection::SetLensFromCamera(const CameraBase& source) {
  cot = source.cot;
  aspect = source.aspect;
  Update();
}

bool Projection::TestSphere(const Vector3& centre, float radius, Vector3* viewCentre) const {
  return TestSphere(centre, radius, nullptr, nullptr, nullptr, viewCentre);
}

bool Projection::TestSphere(const Vector3& centre, float radius, float* size, float* squaredDistance,
                            const float* limit, Vector3* viewCentre) const {
  const Vector3 v = view.TransformPoint(centre);
  if (viewCentre) *viewCentre = v;
  const float r = -radius;
  const float sx = sideNormal[0], sz = sideNormal[1];
  const float tx = topNormal[0], ty = topNormal[1];
  // Each expression is the centre's signed distance from one plane, positive on the inside; the
  // sphere is out only when that distance falls below -radius.
  if (v.z * sz + v.x * sx < r) return false;
  if (v.z * sz - v.x * sx < r) return false;
  if (v.z - nearZ < r) return false;
  if (farZ - v.z < r) return false;
  if (limit && *limit - v.z < r) return false;
  if (v.y * tx + v.z * ty < r) return false;
  if (v.z * ty - v.y * tx < r) return false;
  if (squaredDistance) *squaredDistance = v.x * v.x + v.y * v.y + v.z * v.z;
  if (size) *size = std::fabs(v.z) < 1.0f ? cot * radius : cot * radius / std::fabs(v.z);
  return true;
}
