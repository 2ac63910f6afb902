// The course of a race on the sample courses: start mark, race length,
// width, rail side, wind, ground, box, checkpoints and hurdles from the
// database, and points, headings and curvature along the course checked
// against the stadium each sample course is drawn from.
#include <cmath>
#include <numbers>

#include "core/MemoryBlock.h"
#include "scene/SplineCurve.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// A sample course as its generator describes it: a stadium of two straights
// of length s joined by half circles; r the radius of the reference curve
// (curve 1); curve 0 lies `offset` along the outward normal; run twice round
// from loop length `start`; mirrored (z negated) when the rail is on curve 1.
struct Stadium {
  double s;
  double r;
  double offset;
  bool mirror;
  double start;

  double Perimeter() const { return 2.0 * s + 2.0 * std::numbers::pi * r; }
  // Point of curve c at course distance x, its unit tangent and the signed
  // curvature of curve 1 (0 on a straight).
  void At(double x, int c, double p[3], double t[3], double* curvature) const {
    const double arc = std::numbers::pi * r;
    double u = std::fmod(start + x, Perimeter());
    double px, pz, tx, tz, nx, nz;
    *curvature = 0.0;
    if (u < s) {
      px = -s / 2 + u, pz = -r, tx = 1, tz = 0, nx = 0, nz = -1;
    } else if (u < s + arc) {
      const double a = -std::numbers::pi / 2 + (u - s) / r;
      nx = std::cos(a), nz = std::sin(a), px = s / 2 + r * nx, pz = r * nz, tx = -nz, tz = nx;
      *curvature = 1.0 / r;
    } else if (u < 2 * s + arc) {
      px = s / 2 - (u - s - arc), pz = r, tx = -1, tz = 0, nx = 0, nz = 1;
    } else {
      const double a = std::numbers::pi / 2 + (u - 2 * s - arc) / r;
      nx = std::cos(a), nz = std::sin(a), px = -s / 2 + r * nx, pz = r * nz, tx = -nz, tz = nx;
      *curvature = 1.0 / r;
    }
    if (c == 0) px += offset * nx, pz += offset * nz;
    if (mirror) pz = -pz, tz = -tz, *curvature = -*curvature;
    p[0] = px, p[1] = 0, p[2] = pz;
    t[0] = tx, t[1] = 0, t[2] = tz;
  }
  // Whether the pieces around x lie wholly on one straight or one bend.
  bool AwayFromJoins(double x) const {
    const double arc = std::numbers::pi * r;
    const double u = std::fmod(start + x, Perimeter());
    for (double join : {0.0, s, s + arc, 2 * s + arc, Perimeter()})
      if (std::fabs(u - join) < 12.0) return false;
    return true;
  }
};

Stadium CourseOf(double straight, double innerRadius, double width, bool railOnCurve0) {
  Stadium st;
  st.s = straight;
  st.r = railOnCurve0 ? innerRadius + width : innerRadius;
  st.offset = railOnCurve0 ? -width : width;
  st.mirror = !railOnCurve0;
  st.start = std::fmod(0.8 * straight - 3100.0 + 10.0 * st.Perimeter(), st.Perimeter());
  return st;
}

}  // namespace

class TrackSplineTest : public RaceWorldFixture {
protected:
  std::unique_ptr<TrackSpline> Track(int32_t race) {
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", race}});
    return std::make_unique<TrackSpline>(&block_, &server(), race);
  }
  void TearDown() override { RaceWorldFixture::TearDown(); }
  MemoryBlock block_{MEMBLOCK_MANAGED, 0x100000, "track test"};
};

// What the course takes from the database, for both rail sides.
TEST_F(TrackSplineTest, CourseOfTheRace) {
  struct Case {
    int32_t race;
    float start, length, width;
    int32_t direction, surface, category;
    float heaviness;
    float box[6];
    float ratio;
  };
  const Case cases[] = {
      {1, 1300.0f, 1800.0f, 24.0f, -1, 1, 2, 40.0f, {-350, 0, -140, 350, 0, 140}, 0.05f},
      {3, 400.0f, 2700.0f, 20.0f, -1, 2, 2, 30.0f, {-245, 0, -95, 245, 0, 95}, 0.05f},
      {6, 700.0f, 2400.0f, 22.0f, 1, 3, 3, 50.0f, {-370, 0, -145, 370, 0, 145}, 0.04f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    auto track = Track(c.race);
    ASSERT_TRUE(track->IsUsable());
    EXPECT_EQ(track->GetCurveLength(), 3200.0f);
    EXPECT_EQ(track->GetStartMark(), c.start);
    EXPECT_EQ(track->GetCurve()->marks[0], c.start);
    EXPECT_EQ(track->GetFinishPost(), 3100.0f);
    EXPECT_EQ(track->GetRaceLength(), c.length);
    EXPECT_FLOAT_EQ(track->GetZoneLength(), c.length * 0.06666667f);
    EXPECT_EQ(track->GetTrackWidth(), c.width);
    EXPECT_EQ(track->GetDirection(), c.direction);
    EXPECT_EQ(track->GetSurface(), c.surface);
    EXPECT_EQ(track->GetDistanceCategory(), c.category);
    EXPECT_EQ(track->GetGroundHeaviness(), c.heaviness);
    EXPECT_EQ(track->GetWind(), Vector3(0.5f, 0.0f, -0.25f));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(track->GetBoundingBox()[i], c.box[i]) << i;
    EXPECT_EQ(track->GetCentre(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(track->GetSize(), c.box[3] - c.box[0]);
    EXPECT_EQ(track->GetMinimapRatio(), c.ratio);
    EXPECT_FLOAT_EQ(track->GetCheckpoint(0), c.start + c.length * 0.1f);
    EXPECT_FLOAT_EQ(track->GetCheckpoint(1), c.start + c.length * 0.5f);
    EXPECT_FLOAT_EQ(track->GetCheckpoint(2), c.start + c.length * 0.8f);
    EXPECT_EQ(track->GetObstacleCount(), 0);
  }
}

// Points of both curves, lanes between them, headings and curvature along
// the whole course.
TEST_F(TrackSplineTest, PositionsAlongTheCourse) {
  struct Case {
    int32_t race;
    Stadium stadium;
  };
  const Case cases[] = {{1, CourseOf(420, 110, 24, true)}, {6, CourseOf(450, 120, 22, false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    auto track = Track(c.race);
    const float width = track->GetTrackWidth();
    for (double x = 0.0; x < 3200.0; x += 23.7) {
      SCOPED_TRACE(x);
      double p1[3], p0[3], t[3], k;
      c.stadium.At(x, 1, p1, t, &k);
      c.stadium.At(x, 0, p0, t, &k);
      const Vector3 rail = track->PositionAt(static_cast<float>(x), 0.0f);
      const Vector3 edge = track->PositionAt(static_cast<float>(x), -width);
      const Vector3 middle = track->PositionAt(static_cast<float>(x), -width / 2);
      // Where a straight meets a bend one quadratic piece spans both: the
      // pieces stay within a tenth of a unit of the stadium there.
      const bool away = c.stadium.AwayFromJoins(x);
      const double tolerance = away ? 0.02 : 0.1;
      for (int i = 0; i < 3; ++i) {
        const float* a = &rail.x;
        const float* b = &edge.x;
        const float* m = &middle.x;
        EXPECT_NEAR(a[i], p1[i], tolerance);
        EXPECT_NEAR(b[i], p0[i], tolerance);
        EXPECT_NEAR(m[i], (p0[i] + p1[i]) / 2, tolerance);
      }
      const Vector3 h = track->Heading(static_cast<float>(x));
      EXPECT_NEAR(h.x, t[0], away ? 0.002 : 0.02);
      EXPECT_NEAR(h.z, t[2], away ? 0.002 : 0.02);
      EXPECT_EQ(h.y, 0.0f);
      if (away) {
        EXPECT_NEAR(track->Curvature(static_cast<float>(x)), k, 0.0002);
      }
    }
  }
}

// A hurdle reaches kHurdleLength back from its origin along its first row.
// Where its two ends fall across the track, measured from curve 1 towards
// curve 0: the placement of a hurdle standing where curve 1 is at a and
// curve 0 at b.
namespace {
void HurdleEnds(const Matrix4& m, const Vector3& a, const Vector3& b, float* nearEnd, float* farEnd) {
  Vector3 across;
  across.Normalize(b - a);
  const Vector3 origin = m.Row(3);
  const Vector3 back = origin - m.Row(0) * TrackSpline::kHurdleLength;
  *nearEnd = (back - a).Dot(across);
  *farEnd = (origin - a).Dot(across);
}
}  // namespace

// A hurdle race of 2000 has five hurdles 250 apart from 425 after the start;
// each stands across the track with its rows along the track's directions.
TEST_F(TrackSplineTest, HurdlesOfAHurdleRace) {
  auto track = Track(2);
  const float start = 1100.0f;
  ASSERT_EQ(track->GetObstacleCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const float x = start + 425.0f + 250.0f * static_cast<float>(i);
    EXPECT_EQ(track->GetObstacleDistance(i), x);
    const Matrix4& m = *track->GetObstaclePlacement(i);
    Vector3 a, b;
    track->GetCurve()->GetPoints(x, &a, &b);
    Vector3 across;
    across.Normalize(b - a);
    // The track (24) is narrower than the hurdle is long (36): the hurdle is
    // shortened to span it from a unit beyond one edge to a unit beyond the
    // other.
    EXPECT_NEAR((m.Row(0) - across * (26.0f / TrackSpline::kHurdleLength)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(m.Row(1), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.Row(2), track->Heading(x));
    // The rail is on curve 0 here: the hurdle starts one unit beyond it.
    EXPECT_EQ(m.Row(3), b + across);
    float nearEnd = 0.0f;
    float farEnd = 0.0f;
    HurdleEnds(m, a, b, &nearEnd, &farEnd);
    EXPECT_NEAR(nearEnd, -1.0f, 0.001f);
    EXPECT_NEAR(farEnd, 25.0f, 0.001f);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(m.m[r][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
  EXPECT_EQ(track->GetObstacleDistance(5), 0.0f);
  EXPECT_EQ(track->GetObstaclePlacement(-1), nullptr);

  // On a course with the rail on curve 1 a hurdle would start 34 across from
  // it, beyond the far edge of this track of 22: it starts a unit beyond
  // curve 0 and spans the track as on the other side.
  Set("Planning_Annee", 6, {{"eTypeCrs", kRaceHurdles}});
  auto other = Track(6);
  ASSERT_GT(other->GetObstacleCount(), 0);
  ASSERT_EQ(other->GetDirection(), 1);
  Vector3 a, b;
  other->GetCurve()->GetPoints(other->GetObstacleDistance(0), &a, &b);
  Vector3 across;
  across.Normalize(b - a);
  EXPECT_EQ(other->GetObstaclePlacement(0)->Row(3), b + across);
  float nearEnd = 0.0f;
  float farEnd = 0.0f;
  HurdleEnds(*other->GetObstaclePlacement(0), a, b, &nearEnd, &farEnd);
  EXPECT_NEAR(nearEnd, -1.0f, 0.001f);
  EXPECT_NEAR(farEnd, 23.0f, 0.001f);
}

// Where a hurdle's ends fall across tracks of every width, on both rail
// sides: a track of 34 or more takes the hurdle at its full length, 34
// across from curve 1 when the rail is there, a unit beyond curve 0 when the
// rail is on curve 0; a narrower one a hurdle that reaches a unit beyond
// either edge, never past the rails.
TEST(HurdlePlacementTest, AHurdleSpansItsTrack) {
  const struct {
    float width;
    int32_t direction;
    float nearEnd, farEnd;
    float length;
  } cases[] = {
      {20.0f, 1, -1.0f, 21.0f, 22.0f},  {20.0f, -1, -1.0f, 21.0f, 22.0f}, {24.0f, 1, -1.0f, 25.0f, 26.0f},
      {24.0f, -1, -1.0f, 25.0f, 26.0f}, {33.5f, 1, -1.0f, 34.5f, 35.5f},  {33.5f, -1, -1.0f, 34.5f, 35.5f},
      {34.0f, 1, -2.0f, 34.0f, 36.0f},  {34.0f, -1, -1.0f, 35.0f, 36.0f}, {40.0f, 1, -2.0f, 34.0f, 36.0f},
      {40.0f, -1, 5.0f, 41.0f, 36.0f},
  };
  // An oblique stretch of track away from the origin.
  const Vector3 a(120.0f, 0.0f, -40.0f);
  Vector3 across;
  across.Normalize(Vector3(3.0f, 0.0f, 4.0f));
  const Vector3 tangent(-across.z, 0.0f, across.x);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.direction);
    const Vector3 b = a + across * c.width;
    const Matrix4 m = HurdlePlacement(a, b, tangent, c.direction);
    float nearEnd = 0.0f;
    float farEnd = 0.0f;
    HurdleEnds(m, a, b, &nearEnd, &farEnd);
    EXPECT_NEAR(nearEnd, c.nearEnd, 0.001f);
    EXPECT_NEAR(farEnd, c.farEnd, 0.001f);
    EXPECT_NEAR(m.Row(0).Length() * TrackSpline::kHurdleLength, c.length, 0.001f);
    EXPECT_NEAR(m.Row(0).Dot(tangent), 0.0f, 1e-6f);
    EXPECT_EQ(m.Row(1), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.Row(2), tangent);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

// Race lengths at the edges: a short hurdle race has none, the number grows
// by one every 250, a race longer than the course starts at 1.
TEST_F(TrackSplineTest, HurdleCountsAndLongRaces) {
  Set("Planning_Annee", 2, {{"eTypeCrs", kRaceHurdles}});
  const struct {
    int32_t distance;
    int32_t hurdles;
    float start;
  } cases[] = {{640, 0, 2460.0f}, {650, 0, 2450.0f}, {900, 1, 2200.0f}, {1149, 1, 1951.0f},
               {1150, 2, 1950.0f}, {3099, 9, 1.0f},   {5000, 9, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Set("Planning_Annee", 2, {{"Distance_Reelle", c.distance}});
    auto track = Track(2);
    EXPECT_EQ(track->GetStartMark(), c.start);
    EXPECT_EQ(track->GetRaceLength(), 3100.0f - c.start);
    EXPECT_EQ(track->GetObstacleCount(), c.hurdles);
    // Hurdles stay before the last 400 of the race, centred on the rest.
    if (c.hurdles > 0) {
      const float first = track->GetObstacleDistance(0) - c.start;
      const float last = 3100.0f - track->GetObstacleDistance(c.hurdles - 1);
      EXPECT_NEAR(first - 250.0f, last - 400.0f, 0.01f);
    }
  }
}

// Missing things: a course file that is not there gives an empty course that
// cannot be run; rows that are missing read as 0.
TEST_F(TrackSplineTest, MissingCourseAndRows) {
  Set("Pistes", 1, {});
  ASSERT_TRUE(table("Pistes").GetColumnIndex("MshName") >= 0);
  db().SetStringData("Pistes.MshName", ROW_KEY, 1, "no_such_course.msh");
  auto track = Track(1);
  EXPECT_FALSE(track->IsUsable());
  EXPECT_EQ(track->Curvature(100.0f), 0.0f);
  EXPECT_EQ(track->PositionAt(100.0f, -3.0f), Vector3());

  Set("Planning_Annee", 1, {{"fkIDPiste", 99}});
  auto none = Track(1);
  EXPECT_FALSE(none->IsUsable());
  EXPECT_EQ(none->GetDirection(), 1);
  EXPECT_EQ(none->GetObstacleCount(), 0);
  EXPECT_EQ(none->GetSize(), 0.0f);
}
