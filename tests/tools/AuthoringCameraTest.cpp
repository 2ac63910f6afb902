// The authoring cameras: field-of-view and enable operations of every camera,
// the yaw and pitch camera, the path camera on a course curve and the orbit
// camera around its target, checked against positions worked out by hand on
// a straight course and on one that turns a right angle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene/Camera.h"
#include "scene/SplineCurve.h"
#include "tests/core/ScratchDir.h"
#include "tests/scene/SceneFileBuilder.h"
#include "tools/AngleCamera.h"
#include "tools/OrbitCamera.h"
#include "tools/PathCamera.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

::testing::AssertionResult Near(const Vector3& actual, double x, double y, double z, double tolerance = 1e-4) {
  if (std::fabs(actual.x - x) <= tolerance && std::fabs(actual.y - y) <= tolerance &&
      std::fabs(actual.z - z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                       << "), expected (" << x << ", " << y << ", " << z << ")";
}

double FovOf(const CameraBase& c) { return 2.0 * std::atan(1.0 / c.cot) * 180.0 / kPi; }

// A course of 11 samples over length 100 (spacing 10). Curve 1 runs from the
// origin along +z; with `turn` it turns to +x at sample 5 (z = 50). Curve 0
// lies 20 units towards -x of curve 1 everywhere.
std::string Course(bool turn) {
  std::vector<Vector3> p1, l1;
  for (int i = 0; i < 11; ++i) {
    if (!turn || i <= 5)
      p1.push_back(Vector3(0.0f, 0.0f, 10.0f * float(i)));
    else
      p1.push_back(Vector3(10.0f * float(i - 5), 0.0f, 50.0f));
    l1.push_back(!turn || i < 5 ? Vector3(0.0f, 0.0f, 10.0f) : Vector3(10.0f, 0.0f, 0.0f));
  }
  SceneFileBuilder b;
  b.Begin(4).FloatChunk(81, 100.0f);
  for (uint32_t id = 84; id <= 89; ++id) {
    b.Begin(id).Count(11);
    for (int i = 0; i < 11; ++i) {
      Vector3 v;  // Q stays 0
      if (id == 84) v = p1[size_t(i)] + Vector3(-20.0f, 0.0f, 0.0f);
      if (id == 85) v = p1[size_t(i)];
      if (id == 86 || id == 87) v = l1[size_t(i)];
      b.Vec3(v.x, v.y, v.z);
    }
    b.ListEnd().End();
  }
  b.Begin(90).Count(2).Floats({10.0f, 90.0f}).ListEnd().End();
  b.End();
  return b.Finish();
}

struct CourseFile {
  ScratchDir dir;
  std::unique_ptr<SplineCurve> curve;
  explicit CourseFile(bool turn) {
    const std::string path = dir / "course.msh";
    WriteWholeFile(path, Course(turn));
    curve = std::make_unique<SplineCurve>(path.c_str(), nullptr, nullptr, 0, 0.0f);
  }
};

}  // namespace

TEST(AuthoringCamera, EnableWordFieldOfViewAndCot) {
  Camera camera;
  EXPECT_EQ(camera.words[0], 0);
  camera.Enable();
  EXPECT_EQ(camera.words[0], 1);
  camera.words[0] = 5;
  camera.Enable();  // only a 0 becomes 1
  EXPECT_EQ(camera.words[0], 5);
  camera.Disable();
  EXPECT_EQ(camera.words[0], 0);
  EXPECT_EQ(camera.words[1], 1);

  // The start lens is 54.4 degrees; steps that would leave (0.01, 179.99)
  // keep it.
  EXPECT_NEAR(FovOf(camera), 54.4, 1e-4);
  const struct {
    float step;
    double fov;
  } steps[] = {{200.0f, 54.4}, {10.0f, 64.4}, {0.0f, 64.4}, {-64.395f, 64.4}, {115.6f, 64.4},
               {-60.0f, 4.4}, {175.5f, 179.9}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    camera.StepFieldOfView(s.step);
    EXPECT_NEAR(FovOf(camera), s.fov, 1e-3);
  }

  camera.cot = 1.5f;
  camera.StepCot(0.25f);
  EXPECT_FLOAT_EQ(camera.cot, 1.75f);
  camera.StepCot(-1.65f);  // 0.1 and below become 0.1
  EXPECT_FLOAT_EQ(camera.cot, 0.1f);
  camera.StepCot(-3.0f);
  EXPECT_FLOAT_EQ(camera.cot, 0.1f);
}

TEST(AuthoringCamera, AngleCameraBuildsItsMatricesFromTheAngles) {
  AngleCamera camera;
  camera.eye = Vector3(1.0f, 2.0f, 3.0f);
  camera.yaw = float(kPi / 2);
  camera.BuildFromAngles();
  // A quarter turn: looking along +x, right towards -z.
  EXPECT_TRUE(Near(camera.camera.Row(0), 0, 0, -1));
  EXPECT_TRUE(Near(camera.camera.Row(1), 0, 1, 0));
  EXPECT_TRUE(Near(camera.camera.Row(2), 1, 0, 0));
  EXPECT_TRUE(Near(camera.camera.Row(3), 1, 2, 3));
  EXPECT_TRUE(Near(camera.view.TransformPoint(Vector3(6.0f, 2.0f, 3.0f)), 0, 0, 5));
  EXPECT_TRUE(Near(camera.view.TransformPoint(Vector3(1.0f, 2.0f, 1.0f)), 2, 0, 0));

  // Pitch 30 degrees down from yaw 0.
  camera.yaw = 0.0f;
  camera.pitch = float(kPi / 6);
  camera.BuildFromAngles();
  EXPECT_TRUE(Near(camera.camera.Row(1), 0, std::cos(kPi / 6), 0.5));
  EXPECT_TRUE(Near(camera.camera.Row(2), 0, -0.5, std::cos(kPi / 6)));

  // The angles come back from the matrix, in every quarter.
  for (const auto& angles : {std::pair{0.3f, 0.2f}, {-1.2f, -0.4f}, {2.5f, 1.0f}, {-2.9f, -1.3f}}) {
    AngleCamera c;
    c.eye = Vector3(4.0f, 5.0f, 6.0f);
    c.yaw = angles.first;
    c.pitch = angles.second;
    c.BuildFromAngles();
    c.yaw = c.pitch = 9.0f;
    c.eye = c.previousEye = Vector3();
    c.AnglesFromMatrix();
    EXPECT_NEAR(c.yaw, angles.first, 1e-5);
    EXPECT_NEAR(c.pitch, angles.second, 1e-5);
    EXPECT_TRUE(Near(c.eye, 4, 5, 6));
    EXPECT_TRUE(Near(c.previousEye, 4, 5, 6));
  }

  // Rounding past 1 gives an angle, not a NaN.
  AngleCamera rounded;
  rounded.camera.m[0][0] = 1.0000001f;
  rounded.camera.m[1][1] = 1.0000001f;
  rounded.AnglesFromMatrix();
  EXPECT_EQ(rounded.yaw, 0.0f);
  EXPECT_EQ(rounded.pitch, 0.0f);

  // Copied from a look-at camera (through the camera base's slot too).
  Camera lookAt;
  lookAt.eye = Vector3(0.0f, 0.0f, -10.0f);
  lookAt.target = Vector3(-10.0f, 0.0f, -10.0f);
  lookAt.BuildViewMatrix();
  lookAt.cot = 2.0f;
  lookAt.aspect = 1.5f;
  AngleCamera copy;
  static_cast<CameraBase&>(copy).SetFromTransform(lookAt);
  EXPECT_NEAR(copy.yaw, -kPi / 2, 1e-5);
  EXPECT_NEAR(copy.pitch, 0.0, 1e-5);
  EXPECT_TRUE(Near(copy.eye, 0, 0, -10));
  EXPECT_EQ(copy.cot, 2.0f);
  EXPECT_EQ(copy.aspect, 1.5f);
}

TEST(AuthoringCamera, AngleCameraStepsAndMoves) {
  AngleCamera camera;
  const struct {
    float from, step, to;
  } yaws[] = {{3.0f, 0.004f, 3.0f}, {3.0f, -0.0049f, 3.0f}, {3.0f, 0.5f, 3.5f - 6.2831855f},
              {-3.0f, -0.5f, -3.5f + 6.2831855f}, {1.0f, 0.005f, 1.005f}, {0.0f, -3.1415927f, -3.1415927f}};
  for (const auto& y : yaws) {
    camera.yaw = y.from;
    camera.StepYaw(y.step);
    EXPECT_FLOAT_EQ(camera.yaw, y.to) << y.from << " " << y.step;
    camera.pitch = y.from;
    camera.StepPitch(y.step);
    EXPECT_FLOAT_EQ(camera.pitch, y.to);
  }
  camera.ResetPitch();
  EXPECT_EQ(camera.pitch, 0.0f);

  camera.yaw = 0.0f;
  camera.BuildFromAngles();
  camera.Move(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(Near(camera.eye, 1, 2, 3));
  // The previous eye is the one before the last of the three moves; the
  // matrices wait for the next build.
  EXPECT_TRUE(Near(camera.previousEye, 1, 2, 0));
  EXPECT_TRUE(Near(camera.camera.Row(3), 0, 0, 0));
  camera.Update(0.5f, 7.0f);
  EXPECT_TRUE(Near(camera.camera.Row(3), 1, 2, 3));
  EXPECT_TRUE(Near(camera.velocity, 0, 0, 6));
  EXPECT_TRUE(Near(camera.previousEye, 1, 2, 3));
  camera.yaw = float(kPi / 2);
  camera.BuildFromAngles();
  camera.MoveRight(2.0f);  // right is -z now
  EXPECT_TRUE(Near(camera.eye, 1, 2, 1));
  camera.MoveUp(-1.0f);
  camera.MoveForward(0.5f);
  EXPECT_TRUE(Near(camera.eye, 1.5, 1, 1));
  camera.Update(0.001f, 1.0f);
  EXPECT_TRUE(Near(camera.velocity, 0, 0, 0));
}

TEST(AuthoringCamera, PathCameraBesideAStraightCourse) {
  CourseFile course(false);
  ASSERT_TRUE(course.curve->IsUsable());
  PathCamera camera(course.curve.get());
  // Placed at 4: the frame's side is the course direction (+z), across is
  // side x up = -x, the origin half way between the curves (x = -10).
  EXPECT_EQ(camera.position, 4.0f);
  EXPECT_EQ(camera.targetPosition, 4.0f);
  EXPECT_TRUE(Near(camera.frame.Row(0), 0, 0, 1));
  EXPECT_TRUE(Near(camera.frame.Row(1), 0, 1, 0));
  EXPECT_TRUE(Near(camera.frame.Row(2), -1, 0, 0));
  EXPECT_TRUE(Near(camera.frame.Row(3), -10, 0, 4));
  // Eye offset (0, 13, -31.7) and target offset (0, 6.087, 0) in the frame.
  EXPECT_TRUE(Near(camera.eye, 21.7, 13, 4));
  EXPECT_TRUE(Near(camera.target, -10, 6.087, 4));
  EXPECT_TRUE(Near(camera.up, 0, 1, 0));
  EXPECT_TRUE(Near(camera.previousEye, 21.7, 13, 4));
  EXPECT_TRUE(Near(camera.velocity, 0, 0, 0));
  const double reach = std::sqrt(31.7 * 31.7 + 6.913 * 6.913);
  EXPECT_TRUE(Near(camera.camera.Row(2), -31.7 / reach, -6.913 / reach, 0));
  EXPECT_TRUE(Near(camera.view.TransformPoint(camera.target), 0, 0, reach, 1e-3));
  EXPECT_NEAR(camera.OffsetDistance(), reach, 1e-4);

  // One sixth of the way each 1/60 s at speed 1 (k = 0.2).
  camera.MoveTarget(60.0f);
  EXPECT_EQ(camera.targetPosition, 64.0f);
  const float dt = 0.0166666f;
  camera.Update(dt, 1.0f);
  EXPECT_NEAR(camera.position, 14.0, 1e-4);
  EXPECT_TRUE(Near(camera.eye, 21.7, 13, 14));
  EXPECT_TRUE(Near(camera.target, -10, 6.087, 14));
  EXPECT_TRUE(Near(camera.velocity, 0, 0, 10.0 / dt, 0.01));
  // Twice the speed: k = 0.4, two sevenths of the rest.
  camera.Update(dt, 2.0f);
  EXPECT_NEAR(camera.position, 14.0 + (64.0 - 14.0) * 0.4 / 1.4, 1e-3);

  // The target stays within the course, its ends included.
  camera.MoveTarget(40.0f);
  EXPECT_EQ(camera.targetPosition, 64.0f);
  camera.MoveTarget(36.0f);
  EXPECT_EQ(camera.targetPosition, 100.0f);
  camera.MoveTarget(-100.5f);
  EXPECT_EQ(camera.targetPosition, 100.0f);
  camera.MoveTarget(-100.0f);
  EXPECT_EQ(camera.targetPosition, 0.0f);

  // Settings.
  camera.StepSpeedFactor(-0.2f);  // 0 is not above 0.0001
  EXPECT_FLOAT_EQ(camera.speedFactor, 0.2f);
  camera.StepSpeedFactor(0.1f);
  EXPECT_FLOAT_EQ(camera.speedFactor, 0.3f);
  camera.SetMinimumDistance(2.5f);
  EXPECT_EQ(camera.minimumDistance, 2.5f);
}

TEST(AuthoringCamera, PathCameraFrameTurnsWithTheCourse) {
  CourseFile course(true);
  PathCamera camera(course.curve.get());
  camera.SetPosition(20.0f);
  EXPECT_TRUE(Near(camera.eye, 21.7, 13, 20));
  camera.MoveTarget(40.0f);
  camera.words[1] = 0;  // the frame turns
  camera.Update(1.0f, 1.0f);
  // k = 0.2 / 0.0166666; the position lands past the turn (sample 5).
  const double k = 0.2 / double(0.0166666f);
  const double x = (k * 60.0 + 20.0) / (k + 1.0);
  ASSERT_NEAR(camera.position, x, 1e-3);
  ASSERT_GT(x, 50.0);
  // Side pulled a fifth of the way towards the new direction (+x); up
  // vertical; across from the new direction: +x x up = +z.
  EXPECT_TRUE(Near(camera.frame.Row(0), 0.2 / 1.2, 0, 1.0 / 1.2));
  EXPECT_TRUE(Near(camera.frame.Row(1), 0, 1, 0));
  EXPECT_TRUE(Near(camera.frame.Row(2), 0, 0, 1));
  // Origin half way between the curves after the turn: (x - 50 - 10, 0, 50).
  const double ox = x - 50.0 - 10.0;
  EXPECT_TRUE(Near(camera.frame.Row(3), ox, 0, 50, 1e-3));
  EXPECT_TRUE(Near(camera.eye, ox, 13, 50 - 31.7, 1e-3));
  EXPECT_TRUE(Near(camera.target, ox, 6.087, 50, 1e-3));
  // The velocity over dt x speed = 1.
  EXPECT_TRUE(Near(camera.velocity, ox - 21.7, 0, 50 - 31.7 - 20, 1e-3));

  // A side pulled to nothing becomes +x: (0, 0, -0.2) + 0.2 x (0, 0, 1).
  camera.SetPosition(20.0f);
  camera.frame.SetRow(0, Vector3(0.0f, 0.0f, -0.2f));
  camera.Update(1.0f, 1.0f);
  ASSERT_LT(camera.position, 50.0f);
  EXPECT_EQ(camera.frame.Row(0), Vector3(1.0f, 0.0f, 0.0f));
}

TEST(AuthoringCamera, PathCameraWithoutACourseStaysPut) {
  for (bool file : {false, true}) {
    ScratchDir dir;
    std::unique_ptr<SplineCurve> missing;
    if (file) missing = std::make_unique<SplineCurve>((dir / "none.msh").c_str(), nullptr, nullptr, 0, 0.0f);
    PathCamera camera(missing.get());
    EXPECT_EQ(camera.position, 4.0f);
    camera.MoveTarget(10.0f);
    EXPECT_EQ(camera.targetPosition, 4.0f);
    const Vector3 eye = camera.eye;
    camera.Update(0.5f, 1.0f);
    EXPECT_EQ(camera.position, 4.0f);
    EXPECT_EQ(camera.eye, eye);
  }
}

TEST(AuthoringCamera, OrbitCameraStepsDistanceAzimuthAndPolarAngle) {
  CourseFile course(false);
  OrbitCamera camera(course.curve.get());
  EXPECT_EQ(camera.word, 0);
  // The start offsets: 31.7 behind and 6.913 above the target, azimuth -pi/2.
  const double d0 = std::sqrt(31.7 * 31.7 + 6.913 * 6.913);
  const double polar0 = std::acos(6.913 / d0);
  camera.Orbit(0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(camera.distance, d0, 1e-4);
  EXPECT_NEAR(camera.polarAngle, polar0, 1e-5);
  EXPECT_NEAR(camera.azimuth, -kPi / 2, 1e-5);
  EXPECT_TRUE(Near(camera.eyeOffset, 0, 13, -31.7));
  EXPECT_TRUE(Near(camera.localUp, 0, 1, 0));

  // A turn of 0.5 is limited to 0.2.
  camera.Turn(0.5f);
  const double az = -kPi / 2 + 0.2;
  EXPECT_NEAR(camera.azimuth, az, 1e-5);
  EXPECT_TRUE(Near(camera.eyeOffset, std::sin(polar0) * std::cos(az) * d0, 6.087 + std::cos(polar0) * d0,
                   std::sin(polar0) * std::sin(az) * d0));

  // Azimuths wrap at +-(pi - 0.01): past the edge, restart at the other end
  // and walk in.
  auto place = [&camera](double azimuth, double polar, double d) {
    camera.eyeOffset = camera.targetOffset + Vector3(float(std::sin(polar) * std::cos(azimuth) * d),
                                                     float(std::cos(polar) * d),
                                                     float(std::sin(polar) * std::sin(azimuth) * d));
  };
  place(3.1, kPi / 2, 10.0);
  camera.Orbit(0.0f, 0.1f, 0.0f);
  EXPECT_NEAR(camera.azimuth, -3.1415927 + 0.1, 1e-5);
  place(-3.1, kPi / 2, 10.0);
  camera.Orbit(0.0f, -0.1f, 0.0f);
  EXPECT_NEAR(camera.azimuth, 3.1415927 - 0.1, 1e-5);
  place(-3.1, kPi / 2, 10.0);
  camera.Orbit(0.0f, -0.3f, 0.0f);  // limited to -0.2
  EXPECT_NEAR(camera.azimuth, 3.1415927 - 0.2, 1e-5);

  // The polar angle stays within 0.05 and pi - 0.05.
  place(1.0, 0.1, 10.0);
  camera.Orbit(0.0f, 0.0f, -0.09f);  // to 0.01, then back up by 0.09
  EXPECT_NEAR(camera.polarAngle, 0.1, 1e-5);
  EXPECT_GE(camera.polarAngle, 0.05f);
  place(1.0, 3.05, 10.0);
  camera.Orbit(0.0f, 0.0f, 0.1f);
  EXPECT_NEAR(camera.polarAngle, 3.05, 1e-5);
  place(1.0, 1.0, 10.0);
  camera.Tilt(0.5f);  // tilt = polar step of -0.5, limited to -0.2
  EXPECT_NEAR(camera.polarAngle, 0.8, 1e-5);
  // A step too small to walk back in ends at the edge instead of looping.
  place(1.0, 0.03, 10.0);
  camera.Orbit(0.0f, 0.0f, -1e-9f);
  EXPECT_NEAR(camera.polarAngle, 0.05, 1e-6);

  // Straight above the target: azimuth 0 and a local up leaning to +x.
  place(0.0, 0.0, 10.0);
  camera.Orbit(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(camera.azimuth, 0.0f);
  EXPECT_EQ(camera.polarAngle, 0.0f);
  EXPECT_TRUE(Near(camera.localUp, std::sqrt(0.5), std::sqrt(0.5), 0));
  EXPECT_TRUE(Near(camera.eyeOffset, 0, 16.087, 0));

  // Distance: a shortening below the minimum is refused; a lengthening goes
  // on in steps until it reaches the minimum.
  place(1.0, 1.0, 10.0);
  camera.Zoom(-9.995f);
  EXPECT_NEAR(camera.distance, 10.0, 1e-4);
  camera.Zoom(-9.0f);
  EXPECT_NEAR(camera.distance, 1.0, 1e-4);
  camera.SetMinimumDistance(50.0f);
  camera.Zoom(5.0f);
  EXPECT_NEAR(camera.distance, 51.0, 1e-4);
  EXPECT_NEAR((camera.eyeOffset - camera.targetOffset).Length(), 51.0, 1e-3);

  // The eye on the target: nothing to orbit.
  camera.eyeOffset = camera.targetOffset;
  camera.Orbit(1.0f, 0.1f, 0.1f);
  EXPECT_EQ(camera.eyeOffset, camera.targetOffset);
}

TEST(AuthoringCamera, OrbitCameraPansAndTheNextUpdatePlacesTheEye) {
  CourseFile course(false);
  OrbitCamera camera(course.curve.get());
  // Vertical pan: across the view direction r = (0, -6.913, 31.7) in the
  // plane of the local up: normalise(r x (up x r)) = (0, 31.7, 6.913) / |r|.
  const double reach = std::sqrt(31.7 * 31.7 + 6.913 * 6.913);
  camera.Pan(0.0f, 2.0f, 0.0f);
  const double vy = 2.0 * 31.7 / reach, vz = 2.0 * 6.913 / reach;
  EXPECT_TRUE(Near(camera.eyeOffset, 0, 13 + vy, -31.7 + vz));
  EXPECT_TRUE(Near(camera.targetOffset, 0, 6.087 + vy, vz));
  // Side pan: along up x r = +x.
  camera.Pan(3.0f, 0.0f, 0.0f);
  EXPECT_TRUE(Near(camera.eyeOffset, 3, 13 + vy, -31.7 + vz));
  EXPECT_TRUE(Near(camera.targetOffset, 3, 6.087 + vy, vz));
  // Distance through the pan: the eye moves away from the target.
  camera.Pan(0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(camera.OffsetDistance(), reach + 1.0, 1e-3);
  EXPECT_NEAR(camera.distance, reach + 1.0, 1e-3);

  // The offsets take effect at the next update: frame rows side (0, 0, 1),
  // up, across (-1, 0, 0), origin (-10, 0, 4).
  const Vector3 before = camera.eye;
  const Vector3 eo = camera.eyeOffset, to = camera.targetOffset;
  EXPECT_TRUE(Near(before, 21.7, 13, 4));
  camera.Update(0.0166666f, 1.0f);
  EXPECT_TRUE(Near(camera.eye, -10 - eo.z, eo.y, 4 + eo.x, 1e-3));
  EXPECT_TRUE(Near(camera.target, -10 - to.z, to.y, 4 + to.x, 1e-3));
}
