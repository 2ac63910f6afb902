// Matrices, projections and the look-at, follow and zoom cameras.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/Camera.h"
#include "scene/FollowCamera.h"
#include "scene/Projection.h"
#include "scene/ZoomCamera.h"

namespace {

void ExpectVectorNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Matrix4, RotationsTranslationsAndInverse) {
  const float quarter = 1.5707964f;
  Matrix4 y;
  y.SetRotation(1, quarter);
  ExpectVectorNear(y.TransformPoint(Vector3(0, 0, 1)), Vector3(1, 0, 0));
  Matrix4 x;
  x.SetRotation(0, quarter);
  ExpectVectorNear(x.TransformPoint(Vector3(0, 1, 0)), Vector3(0, 0, 1));
  Matrix4 z;
  z.SetRotation(2, quarter);
  ExpectVectorNear(z.TransformPoint(Vector3(1, 0, 0)), Vector3(0, 1, 0));
  EXPECT_EQ(z.m[3][3], 1.0f);

  // b acts first: translate by (5, 0, 0), then turn about Y.
  Matrix4 move;
  move.SetRow(3, Vector3(5, 0, 0));
  Matrix4 both;
  both.MultiplyAffine(y, move);
  ExpectVectorNear(both.TransformPoint(Vector3(0, 0, 0)), Vector3(0, 0, -5));
  // The same matrix as an operand.
  Matrix4 self = move;
  self.MultiplyAffine(y, self);
  ExpectVectorNear(self.TransformPoint(Vector3(0, 0, 0)), Vector3(0, 0, -5));

  Matrix4 inverse;
  ASSERT_TRUE(InvertAffineMatrix(&inverse, both));
  ExpectVectorNear(inverse.TransformPoint(both.TransformPoint(Vector3(1, 2, 3))), Vector3(1, 2, 3));
  // A matrix with a determinant of magnitude 0.0001 or less leaves the
  // destination as it was.
  Matrix4 flat;
  flat.m[0][0] = 0.01f;
  flat.m[1][1] = 0.01f;
  flat.m[2][2] = 1.0f;
  Matrix4 kept = move;
  EXPECT_FALSE(InvertAffineMatrix(&kept, flat));
  EXPECT_EQ(kept.m[3][0], 5.0f);
}

TEST(Projection, LensMatricesPlanesAndChain) {
  Projection p;
  p.Set(54.4f, 1.3333334f, 1.0f, 1300.0f);
  EXPECT_FLOAT_EQ(p.cot, 1.0f / std::tan(27.2f * 3.14159265f / 180.0f));
  EXPECT_EQ(p.projection.m[0][0], p.cot);
  EXPECT_EQ(p.projection.m[1][1], p.cot * 1.3333334f);
  EXPECT_EQ(p.projection.m[2][2], 1300.0f / 1299.0f);
  EXPECT_EQ(p.projection.m[2][3], 1.0f);
  EXPECT_EQ(p.projection.m[3][2], -1300.0f / 1299.0f);
  EXPECT_EQ(p.projection.m[3][3], 0.0f);
  EXPECT_EQ(p.lensScale.m[1][1], p.cot * 1.3333334f);
  EXPECT_EQ(p.lensScale.m[2][2], 1.0f);
  EXPECT_NEAR(std::hypot(p.sideNormal[0], p.sideNormal[1]), 1.0, 1e-6);
  EXPECT_NEAR(std::hypot(p.topNormal[0], p.topNormal[1]), 1.0, 1e-6);
  EXPECT_LT(p.topNormal[0], 0.0f);
  // The side planes meet the view's x-z plane along the lens's edges:
  // x = z / cot lies on the plane.
  EXPECT_NEAR(p.sideNormal[0] * -1.0f + p.sideNormal[1] * p.cot, 0.0f, 1e-6f);

  GraphicCommand* chain = p.Chain();
  EXPECT_EQ(chain->op, GC_SetProjectionMatrix);
  EXPECT_EQ(chain->data, &p.projection);
  EXPECT_EQ(chain->next->op, GC_SetViewMatrix);
  EXPECT_EQ(chain->next->data, &p.view);
  GraphicCommand* call = chain->next->next;
  EXPECT_EQ(call->op, GC_Call);
  EXPECT_EQ(call->data, nullptr);
  EXPECT_EQ(call->next, nullptr);
  GraphicCommand scene{GC_Present, nullptr, nullptr};
  p.SetSceneChain(&scene);
  EXPECT_EQ(call->data, &scene);

  ZoomCamera zoom;
  zoom.aspect = 2.0f;
  p.SetLensFromCamera(zoom);
  EXPECT_EQ(p.cot, zoom.wideCot);
  EXPECT_EQ(p.projection.m[1][1], zoom.wideCot * 2.0f);
}

TEST(Camera, LookAtBuildsRowsAndTheInverse) {
  Camera c;
  EXPECT_EQ(c.eye, Vector3(0, 0, -1));
  EXPECT_FLOAT_EQ(c.cot, 1.0f / std::tan(0.4747295830688169f));
  EXPECT_EQ(c.aspect, 1.3f);
  c.eye = Vector3(0, 0, -10);
  c.target = Vector3(0, 0, 0);
  c.BuildViewMatrix();
  EXPECT_EQ(c.camera.Row(0), Vector3(1, 0, 0));
  EXPECT_EQ(c.camera.Row(1), Vector3(0, 1, 0));
  EXPECT_EQ(c.camera.Row(2), Vector3(0, 0, 1));
  EXPECT_EQ(c.camera.Row(3), Vector3(0, 0, -10));
  ExpectVectorNear(c.view.TransformPoint(c.target), Vector3(0, 0, 10));

  Projection p;
  p.Set(48.0f, 1.0f, 10.0f, 3000.0f);
  EXPECT_EQ(p.camera.m[3][0], 0.0f);
  p.SetCamera(c);
  EXPECT_EQ(p.camera.Row(3), Vector3(0, 0, -10));
  EXPECT_EQ(p.view.m[3][2], c.view.m[3][2]);

  // Eye on the target: the forward row stays.
  c.eye = c.target;
  c.BuildViewMatrix();
  EXPECT_EQ(c.camera.Row(2), Vector3(0, 0, 1));

  // Up along the view: the right row is left near zero and the view matrix
  // keeps its old value.
  const Matrix4 before = c.view;
  c.eye = Vector3(0, -5, 0);
  c.target = Vector3(0, 0, 0);
  c.BuildViewMatrix();
  EXPECT_EQ(c.camera.Row(0), Vector3(0, 0, 0));
  EXPECT_EQ(c.view.m[3][2], before.m[3][2]);

  Camera copy;
  copy.SetFromTransform(c);
  EXPECT_EQ(copy.eye, Vector3(0, -5, 0));
  EXPECT_EQ(copy.target, Vector3(0, -4, 0));
  EXPECT_EQ(copy.up, c.camera.Row(1));
}

TEST(Camera, VelocityFromTheEyeMovement) {
  Camera c;
  c.eye = Vector3(0, 0, 0);
  c.Update(0.5f, 1.0f);
  c.eye = Vector3(1, 2, 3);
  c.Update(0.5f, 1.0f);
  EXPECT_EQ(c.velocity, Vector3(2, 4, 6));
  c.eye = Vector3(5, 5, 5);
  c.UpdateVelocity(0.001f);
  EXPECT_EQ(c.velocity, Vector3(0, 0, 0));
  EXPECT_EQ(c.previousEye, Vector3(5, 5, 5));
}

TEST(FollowCamera, BehindAboveOrbitAndTilt) {
  FollowCamera f;
  EXPECT_EQ(f.distance, 8.0f);
  EXPECT_EQ(f.height, 2.0f);
  f.target = Vector3(10, 0, 0);
  const Vector3 ahead(1, 0.5f, 0);
  f.Follow(0.0f, &ahead);
  EXPECT_EQ(f.heading, Vector3(-1, 0, 0));
  ExpectVectorNear(f.eye, Vector3(2, 2, 0));
  ExpectVectorNear(f.view.TransformPoint(f.target), Vector3(0, 0, (f.target - f.eye).Length()));

  // A quarter turn of orbit with the heading kept.
  f.Follow(1.5707964f, nullptr);
  ExpectVectorNear(f.eye, Vector3(10, 2, -8));

  // Tilt: forward turns about the camera's own right axis.
  f.tiltAngle = 0.3f;
  f.Follow(0.0f, nullptr);
  Camera plain;
  plain.eye = f.eye;
  plain.target = f.target;
  plain.BuildViewMatrix();
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  ExpectVectorNear(f.camera.Row(2), plain.camera.Row(2) * c - plain.camera.Row(1) * s);
  ExpectVectorNear(f.camera.Row(0), plain.camera.Row(0));
  EXPECT_EQ(f.camera.Row(3), plain.camera.Row(3));

  // A vertical direction leaves a zero heading: the eye goes straight up.
  FollowCamera v;
  v.target = Vector3(1, 1, 1);
  const Vector3 down(0, -1, 0);
  v.Follow(0.0f, &down);
  EXPECT_EQ(v.heading, Vector3(0, 0, 0));
  EXPECT_EQ(v.eye, Vector3(1, 3, 1));
}

TEST(ZoomCamera, NarrowsOnFarTargetsAndFollows) {
  struct Case {
    float distance;
    bool narrow;
  } cases[] = {{45.0f, false}, {45.01f, true}, {10.0f, false}, {300.0f, true}};
  for (const Case& k : cases) {
    ZoomCamera z;
    EXPECT_EQ(z.cot, z.wideCot);
    z.eye = Vector3(0, 0, 0);
    z.targetPosition = z.previousTarget = Vector3(k.distance, 0, 0);
    z.target = z.targetPosition;
    z.cot = 3.0f;
    z.Update(1.0f, 1.0f);
    EXPECT_EQ(z.cot, k.narrow ? z.narrowCot : z.wideCot) << k.distance;
  }

  // The aim takes 0.9 of the target's move, then closes dt of the gap.
  ZoomCamera z;
  z.eye = Vector3(0, 0, -20);
  z.target = Vector3(0, 0, 0);
  z.previousTarget = Vector3(0, 0, 0);
  z.targetPosition = Vector3(10, 0, 0);
  z.Update(0.5f, 1.0f);
  ExpectVectorNear(z.target, Vector3(9.5f, 0, 0));
  EXPECT_EQ(z.previousTarget, Vector3(10, 0, 0));
  EXPECT_NEAR(z.cot, z.wideCot, 1e-6f);
  ExpectVectorNear(z.camera.Row(3), Vector3(0, 0, -20));
  EXPECT_GT(z.camera.Row(2).x, 0.0f);
}

}  // namespace
