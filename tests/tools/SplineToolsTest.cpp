#include <cmath>
#include <limits>

#include "scene/SceneData.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SplineProfile.h"
#include "tools/SplineSampling.h"

namespace {

// Three samples; curve 1 holds P.y = 10, 20, 30, L.y = 1, 2, 3, Q.y = 0.5,
// 0.25, 0.125; curve 0's points lie 3-4-5 away from curve 1's.
void BuildSpline(SceneSpline& spline) {
  spline.length = 200.0f;
  spline.SetPointCount(3);
  const float p[3] = {10, 20, 30}, l[3] = {1, 2, 3}, q[3] = {0.5f, 0.25f, 0.125f};
  for (int i = 0; i < 3; ++i) {
    spline.curve[1][0][i] = Vector3(0, p[i], 0);
    spline.curve[1][1][i] = Vector3(9, l[i], 9);
    spline.curve[1][2][i] = Vector3(9, q[i], 9);
    spline.curve[0][0][i] = Vector3(3, p[i] + 4, 0);
    spline.curve[0][1][i] = Vector3(i, i, i);
  }
}

TEST(SplineSampling, HeightAndSlope) {
  SceneSpline spline(nullptr);
  BuildSpline(spline);
  EXPECT_EQ(SplineHeightAt(spline, 1.0f), 30.0f);
  EXPECT_EQ(SplineSlopeAt(spline, 1.0f), 3.0f);
  EXPECT_EQ(SplineHeightAt(spline, 0.0f), 10.0f);
  EXPECT_EQ(SplineSlopeAt(spline, 0.0f), 1.0f);
  // t = 0.999: segment 1 near its end.
  const float x = 2.0f * 0.999f;
  const float f = x - 1.0f;
  EXPECT_EQ(SplineHeightAt(spline, 0.999f), f * f * 0.25f + f * 2.0f + 20.0f);
  EXPECT_EQ(SplineSlopeAt(spline, 0.999f), 2.0f * f * 0.25f + 2.0f);
  EXPECT_EQ(SplineHeightAt(spline, 0.25f), 0.25f * 0.5f + 0.5f * 1.0f + 10.0f);
  // Outside 0..1 the nearest end; not a number the start.
  EXPECT_EQ(SplineHeightAt(spline, 7.0f), 30.0f);
  EXPECT_EQ(SplineHeightAt(spline, -2.0f), 10.0f);
  EXPECT_EQ(SplineHeightAt(spline, std::numeric_limits<float>::quiet_NaN()), 10.0f);
}

TEST(SplineSampling, SampleValues) {
  SceneSpline spline(nullptr);
  BuildSpline(spline);
  EXPECT_EQ(SplineGradientAt(spline, 1), 2.0f * 2.0f / 200.0f);
  EXPECT_EQ(SplineGapAt(spline, 2), 5.0f);
  EXPECT_EQ(SplineHeightAtSample(spline, 2), 30.0f);
  EXPECT_EQ(SplineHeightAtSample(spline, 3), 0.0f);
  EXPECT_EQ(SplineGradientAt(spline, -1), 0.0f);
  Vector3 c0, c1;
  SplineLinearCoefficients(spline, 0.6f, &c0, &c1);
  EXPECT_EQ(c0.x, 1.0f);
  EXPECT_EQ(c1.y, 2.0f);
  SplineLinearCoefficients(spline, 1.0f, nullptr, &c1);
  EXPECT_EQ(c1.y, 3.0f);
  SceneSpline empty(nullptr);
  EXPECT_EQ(SplineHeightAt(empty, 0.5f), 0.0f);
  EXPECT_EQ(SplineSlopeAt(empty, 1.0f), 0.0f);
  EXPECT_EQ(SplineGapAt(empty, 0), 0.0f);
}

TEST(SplineSampling, KeysSortAndMarkersAdd) {
  SceneSpline spline(nullptr);
  for (float mark : {30.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f, 20.0f}) spline.AppendMark(mark);
  EXPECT_EQ(AddSplineMarker(spline, 50.0f, "late"), 0);
  EXPECT_EQ(AddSplineMarker(spline, 5.0f, "early"), 1);
  EXPECT_EQ(AddSplineMarker(spline, 50.0f, "later"), 2);
  SortSplineKeys(spline);
  EXPECT_EQ(spline.marks[0], 10.0f);
  EXPECT_EQ(spline.marks[1], 20.0f);
  EXPECT_EQ(spline.marks[2], 30.0f);
  EXPECT_TRUE(std::isnan(spline.marks[3]));
  EXPECT_STREQ(spline.markers[0].name, "early");
  EXPECT_STREQ(spline.markers[1].name, "late");
  EXPECT_STREQ(spline.markers[2].name, "later");
}

// n samples whose gradient (n - 1) L.y / length is gradient(i).
template <class Gradient>
void BuildSlopes(SceneSpline& spline, int32_t n, float length, Gradient gradient) {
  spline.length = length;
  spline.SetPointCount(n);
  for (int32_t i = 0; i < n; ++i) spline.curve[1][1][i].y = gradient(i) * length / static_cast<float>(n - 1);
}

const float kClasses[] = {-0.1f, 0.0f, 0.1f};

// Length 250: two resampled values; classes 0.05 up to sample 4 and -0.05
// after; smoothing 1 gives windows of 5 samples.
TEST(SplineProfile, TwoValuesOverTwoHundredFifty) {
  SceneData scene(nullptr);
  SceneSpline& spline = *scene.spline;
  BuildSlopes(spline, 10, 250.0f, [](int32_t i) { return i < 5 ? 0.05f : -0.05f; });
  SplineProfile profile(nullptr, &scene);
  ASSERT_TRUE(profile.Build(spline, 1, kClasses, 3));
  ASSERT_EQ(profile.KeyCount(), 2);
  EXPECT_EQ(profile.Distance(0), 0.0f);
  EXPECT_EQ(profile.Value(0), 0.05f);
  EXPECT_EQ(profile.Distance(1), 250.0f);
  EXPECT_EQ(profile.Value(1), -0.05f);
}

// Length 2000: twenty values in windows of ten samples; runs must be
// longer than (20 / 2) / 5 = 2 values to make keys; the last key is at the
// length.
TEST(SplineProfile, RunsBecomeKeys) {
  SceneData scene(nullptr);
  SceneSpline& spline = *scene.spline;
  BuildSlopes(spline, 20, 2000.0f, [](int32_t i) { return i < 10 ? -0.5f : 0.5f; });
  SplineProfile profile(nullptr, &scene);
  ASSERT_TRUE(profile.Build(spline, 1, kClasses, 3));
  ASSERT_EQ(profile.KeyCount(), 3);
  EXPECT_EQ(profile.Distance(0), 0.0f);
  EXPECT_EQ(profile.Value(0), -0.1f);  // below every class: the first class
  EXPECT_EQ(profile.Distance(1), 1000.0f);
  EXPECT_EQ(profile.Value(1), 0.1f);  // above every class: the last class
  EXPECT_EQ(profile.Distance(2), 2000.0f);
  EXPECT_EQ(profile.Value(2), 0.1f);
  // A rebuild starts from nothing.
  ASSERT_TRUE(profile.Build(spline, 1, kClasses, 3));
  EXPECT_EQ(profile.KeyCount(), 3);
}

TEST(SplineProfile, ShortOrEmptySplines) {
  SceneData scene(nullptr);
  SceneSpline& spline = *scene.spline;
  SplineProfile profile(nullptr, &scene);
  LogCapture log;
  EXPECT_FALSE(profile.Build(spline, 0, kClasses, 3));
  EXPECT_EQ(profile.KeyCount(), 0);
  // Shorter than 100: one value over all samples, one key at 0.
  BuildSlopes(spline, 4, 50.0f, [](int32_t) { return 0.05f; });
  ASSERT_TRUE(profile.Build(spline, 0, kClasses, 3));
  ASSERT_EQ(profile.KeyCount(), 1);
  EXPECT_EQ(profile.Distance(0), 0.0f);
  EXPECT_EQ(profile.Value(0), 0.05f);
  // More smoothing than samples: windows of one sample; runs of any length
  // make keys, and the last run's key at 200 comes before the closing one.
  BuildSlopes(spline, 4, 400.0f, [](int32_t i) { return i < 2 ? 0.05f : -0.05f; });
  ASSERT_TRUE(profile.Build(spline, 10, kClasses, 3));
  ASSERT_EQ(profile.KeyCount(), 3);
  EXPECT_EQ(profile.Value(0), 0.05f);
  EXPECT_EQ(profile.Distance(1), 200.0f);
  EXPECT_EQ(profile.Value(1), -0.05f);
  EXPECT_EQ(profile.Distance(2), 400.0f);
  EXPECT_EQ(profile.Value(2), -0.05f);
  EXPECT_FALSE(profile.Build(spline, 0, kClasses, 0));
  EXPECT_EQ(profile.KeyCount(), 0);
}

}  // namespace
