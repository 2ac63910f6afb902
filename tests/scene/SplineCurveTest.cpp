// Course curves checked against an independent model of the curve
// (spline_reference.py), which also writes the scene file they load.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/core/TestPaths.h"
#include "SceneTestSupport.h"
#include "core/MemoryBlock.h"
#include "scene/SplineCurve.h"

namespace {

// The model's output: each line's words after the first, by the line's
// first words.
struct Reference {
  // Keys map to every row printed under them; a multimap keeps repeated keys, and equal keys stay
  // in the order the model printed them.
  std::multimap<std::string, std::vector<double>> rows;
  bool loaded = false;

  explicit Reference(const std::string& file) {
    // Without python3 the constructor returns early, so loaded stays false and the caller skips
    // rather than fails.
    if (std::system("python3 -c 'import struct' >/dev/null 2>&1") != 0) return;
    const std::string command =
        "python3 '" + zdtest::SourceDir() + "/tests/scene/spline_reference.py' '" + file + "'";
    // The script is given the file path and writes the scene file there as well as printing its
    // rows, so it must run before anything opens that file.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      std::istringstream in(line);
      std::string key;
      in >> key;
      std::vector<double> values;
      std::string word;
      while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
      rows.emplace(key, values);
    }
    // A nonzero exit from the script, or no rows at all, leaves loaded false.
    loaded = ::pclose(pipe) == 0 && !rows.empty();
  }
  std::vector<std::vector<double>> All(const std::string& key) const {
    std::vector<std::vector<double>> out;
    auto range = rows.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
  }
};

// The tolerance is relative with a floor of 1e-6, so an expected 0 still allows a tiny error; for
// an expected 2.0 at 1e-5 it is 2e-5 + 1e-6 = 2.1e-5.
void ExpectNear(float actual, double expected, double relative) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * relative + 1e-6) << expected;
}

TEST(SplineCurve, MatchesTheIndependentModel) {
  ScratchDir dir;
  Reference ref(dir / "course.msh");
  if (!ref.loaded) GTEST_SKIP() << "python3 missing";
  SplineCurve curve((dir / "course.msh").c_str(), nullptr, nullptr, 0, 0.0f);
  ASSERT_TRUE(curve.IsUsable());
  // The model's course has 9 samples over length 80, that is 8 gaps of 10, and a step of 0.1.
  ASSERT_EQ(curve.sampleCount, 9);
  EXPECT_EQ(curve.length, 80.0f);
  EXPECT_EQ(curve.spacing, 10.0f);
  EXPECT_EQ(curve.step, 0.1f);

  for (const auto& row : ref.All("zone")) EXPECT_EQ(curve.zone[int(row[0])], int(row[1])) << row[0];
  for (const auto& row : ref.All("used")) EXPECT_EQ(curve.zoneUsed[int(row[0])], int(row[1]));
  // There is one curvature row more than there are samples, so the entry past the last sample is
  // compared too.
  ASSERT_EQ(ref.All("curvature").size(), 10u);
  for (const auto& row : ref.All("curvature")) ExpectNear(curve.curvature[int(row[0])], row[1], 1e-5);
  // This entry is pinned to FLT_MAX apart from the model's rows.
  EXPECT_EQ(curve.curvature[7], FLT_MAX);
  ASSERT_EQ(ref.All("effort").size(), 9u);
  for (const auto& row : ref.All("effort")) EXPECT_EQ(curve.effort[int(row[0])], float(row[1])) << row[0];
  ASSERT_EQ(curve.markCount, 2);
  for (const auto& row : ref.All("mark")) EXPECT_EQ(curve.marks[int(row[0])], float(row[1]));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(curve.spare[i], 0.0f);

  // The NaN repairs, in place in the section.
  EXPECT_EQ(curve.curve[1][0][4], Vector3(40, 0, 0));
  // The second repair copies the entry before it, and the third sets the entry to the origin.
  EXPECT_EQ(curve.curve[0][1][5], curve.curve[0][1][4]);
  EXPECT_EQ(curve.curve[1][2][6], Vector3(0, 0, 0));

  for (const auto& row : ref.All("sample")) {
    // v starts at -1, so a Sample that writes nothing cannot match the model.
    float v = -1.0f;
    curve.Sample(float(row[0]), &v);
    SCOPED_TRACE(row[0]);
    ExpectNear(v, row[1], 1e-5);
  }
  for (const auto& row : ref.All("point")) {
    Vector3 p1, p0;
    curve.GetPoints(float(row[0]), &p1, &p0);
    // A second word of 0 selects the value written through the last pointer, and any other value
    // selects the first.
    const Vector3& p = row[1] == 0 ? p0 : p1;
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(p, Vector3(float(row[2]), float(row[3]), float(row[4])));
  }
  for (const auto& row : ref.All("dir")) {
    Vector3 d1, d0;
    curve.GetDirections(float(row[0]), &d1, &d0);
    const Vector3& d = row[1] == 0 ? d0 : d1;
    SCOPED_TRACE(row[0]);
    ExpectNear(d.x, row[2], 1e-6);
    ExpectNear(d.y, row[3], 1e-6);
    ExpectNear(d.z, row[4], 1e-6);
  }
}

// A section of n samples along x with the given curve-1 linear coefficients
// and curve-0 slopes, and optional marks and markers.
std::string Section(int n, float length, const std::vector<Vector3>& l1, const std::vector<float>& slopes,
                    const std::vector<float>& marks = {},
                    const std::vector<std::pair<float, const char*>>& markers = {}) {
  SceneFileBuilder b;
  // Chunk 4 wraps the section and chunk 81 carries its length; each of chunks 84 to 89 then holds
  // n vectors.
  b.Begin(4).FloatChunk(81, length);
  for (uint32_t id = 84; id <= 89; ++id) {
    b.Begin(id).Count(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
      Vector3 v;
      // Only chunks 87 and 86 carry data; every other list holds origin vectors.
      if (id == 87) v = l1[static_cast<size_t>(i)];
      // Each slope goes in as the y of a vector whose x is 1.
      if (id == 86) v = Vector3(1, slopes[static_cast<size_t>(i)], 0);
      b.Vec3(v.x, v.y, v.z);
    }
    b.ListEnd().End();
  }
  // Optional chunk 90 lists the marks, and chunk 96 holds one chunk 224 per marker, with its
  // position and name.
  if (!marks.empty()) b.Begin(90).Count(static_cast<uint32_t>(marks.size())).Floats(marks).ListEnd().End();
  if (!markers.empty()) {
    b.Begin(96).Count(static_cast<uint32_t>(markers.size()));
    for (const auto& m : markers) b.FloatChunk(224, m.first, m.second);
    b.ListEnd().End();
  }
  b.End();
  return b.Finish();
}

TEST(SplineCurve, TwoSamplesHandWorked) {
  // n = 2, length 10: samples per unit 0.1 and spacing 10. The effort is
  // {0, spacing x f(g of sample 0)}: curve 0's L.y of 1 is a slope of 0.1,
  // f(0.1) = 2.
  ScratchDir dir;
  WriteWholeFile(dir / "two.msh", Section(2, 10.0f, {{3, 0, 4}, {0, 0, 0}}, {1.0f, 9.0f}, {5.0f}));
  SplineCurve curve((dir / "two.msh").c_str(), nullptr, nullptr, 0, 2.5f);
  EXPECT_EQ(curve.userValue, 2.5f);
  EXPECT_EQ(curve.samplesPerUnit, 0.1f);
  EXPECT_EQ(curve.spacing, 10.0f);
  EXPECT_EQ(curve.effort[0], 0.0f);
  EXPECT_EQ(curve.effort[1], 20.0f);
  ASSERT_EQ(curve.markCount, 1);
  EXPECT_EQ(curve.marks[0], 5.0f);
  // Curvature with Q = 0 is 0; the second sample's L has no horizontal part.
  EXPECT_EQ(curve.curvature[0], 0.0f);
  EXPECT_EQ(curve.curvature[1], FLT_MAX);
  EXPECT_EQ(curve.curvature[2], FLT_MAX);
  float v;
  // At position 10, the end, sampling gives curvature[1], and at -3, before the start, it gives
  // curvature[0].
  curve.Sample(10.0f, &v);
  EXPECT_EQ(v, FLT_MAX);
  curve.Sample(-3.0f, &v);
  EXPECT_EQ(v, 0.0f);
  curve.Sample(5.0f, &v);
  EXPECT_GT(v, 1e37f);  // half way to the largest float
  // A null output pointer is accepted.
  curve.Sample(5.0f, nullptr);
}

TEST(SplineCurve, SlopeFactorBranches) {
  const struct {
    float g, f;
  } cases[] = {{0.3f, 3.0f},   {1.0f, 3.0f},  {0.15f, 0.15f * 3.3333f + 1.25f}, {0.0f, 1.0f},
               {0.1f, 2.0f},   {-0.1f, 0.7f}, {-0.3f, 0.1f},                    {-2.0f, 0.1f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SlopeEffortFactor(c.g), c.f) << c.g;
}

TEST(SplineCurve, ZonesSwitchAfterTheirMarker) {
  // Markers at 0 (seen from sample 1 on: sample 0 is at 0 and the test is
  // strictly below) and at 5 ("ROUTE_NORMAL").
  ScratchDir dir;
  std::vector<Vector3> l(4, Vector3(1, 0, 0));
  // The marker named ROUTE_PAVES switches to zone 1, and the one named ROUTE_NORMAL back to zone
  // 0.
  WriteWholeFile(dir / "z.msh", Section(4, 12.0f, l, {0, 0, 0, 0}, {}, {{0.0f, "ROUTE_PAVES"}, {5.0f, "ROUTE_NORMAL"}}));
  SplineCurve curve((dir / "z.msh").c_str(), nullptr, nullptr, 0, 0.0f);
  ASSERT_EQ(curve.sampleCount, 4);
  // p = 0, 3, 6, 9.
  EXPECT_EQ(curve.zone[0], 0);
  // The marker at 5 is below p = 6, so sample 2 is back in zone 0.
  EXPECT_EQ(curve.zone[1], 1);
  EXPECT_EQ(curve.zone[2], 0);
  EXPECT_EQ(curve.zone[3], 0);
  // Both zones that samples fall in are flagged as used.
  EXPECT_EQ(curve.zoneUsed[0], 1);
  EXPECT_EQ(curve.zoneUsed[1], 1);
  // No marks in the section: 200 and length - 400.
  ASSERT_EQ(curve.markCount, 2);
  EXPECT_EQ(curve.marks[0], 200.0f);
  // 12 - 400 gives -388, which is kept as it is even though it is negative.
  EXPECT_EQ(curve.marks[1], -388.0f);
}

TEST(SplineCurve, SkippedGeometryKeepsMarksAndMarkers) {
  ScratchDir dir;
  std::vector<Vector3> l(3, Vector3(1, 0, 0));
  WriteWholeFile(dir / "s.msh", Section(3, 600.0f, l, {0, 0, 0}, {}, {{1.0f, "ROUTE_PAVES"}}));
  LogCapture log;
  // A fourth argument of 1 skips the samples but still reads the length, the markers and the
  // default marks.
  SplineCurve curve((dir / "s.msh").c_str(), nullptr, nullptr, 1, 0.0f);
  EXPECT_EQ(curve.sampleCount, 0);
  EXPECT_EQ(curve.length, 600.0f);
  EXPECT_FALSE(curve.IsUsable());
  EXPECT_EQ(curve.spline->markerCount, 1);
  ASSERT_EQ(curve.markCount, 2);
  // With length 600 the second default mark is 600 - 400 = 200.
  EXPECT_EQ(curve.marks[1], 200.0f);
  // Skipping the samples on purpose writes nothing to the log.
  EXPECT_EQ(log.lines, 0) << log.text;
}

TEST(SplineCurve, UnusableCurvesStayAtRest) {
  // A missing file, a single sample and a zero length: nothing divides by
  // zero, sampling gives 0 and the points the origin.
  ScratchDir dir;
  WriteWholeFile(dir / "one.msh", Section(1, 10.0f, {{1, 0, 0}}, {0}));
  WriteWholeFile(dir / "flat.msh", Section(3, 0.0f, std::vector<Vector3>(3, Vector3(1, 0, 0)), {0, 0, 0}));
  LogCapture log;
  for (const char* name : {"absent.msh", "one.msh", "flat.msh"}) {
    SCOPED_TRACE(name);
    SplineCurve curve((dir / name).c_str(), nullptr, nullptr, 0, 0.0f);
    EXPECT_FALSE(curve.IsUsable());
    EXPECT_EQ(curve.samplesPerUnit, 0.0f);
    float v = 1.0f;
    curve.Sample(3.0f, &v);
    EXPECT_EQ(v, 0.0f);
    // Both outputs start at 9s so that one left untouched would fail; the null pointer passed for
    // the other output must be accepted.
    Vector3 p(9, 9, 9), d(9, 9, 9);
    curve.GetPoints(1.0f, &p, nullptr);
    curve.GetDirections(1.0f, nullptr, &d);
    EXPECT_EQ(p, Vector3());
    EXPECT_EQ(d, Vector3());
  }
  // At least one of the three curves logs that it cannot be sampled.
  EXPECT_NE(log.text.find("cannot be sampled"), std::string::npos);
}

TEST(SplineCurve, BuiltInAManagedBlockReturnsEverything) {
  ScratchDir dir;
  std::vector<Vector3> l(5, Vector3(1, 0, 1));
  WriteWholeFile(dir / "m.msh", Section(5, 40.0f, l, {0, 0.5f, 0, 0, 0}));
  // The global mode is saved and set to managed before the block exists, and restored only after
  // the block is gone.
  const uint32_t saved = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  {
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Spline test block");
    {
      // The curve lives in an inner scope so that it is destroyed before the block's chunks are
      // counted.
      SplineCurve curve((dir / "m.msh").c_str(), nullptr, &block, 0, 0.0f);
      EXPECT_TRUE(curve.IsUsable());
      float v;
      curve.Sample(17.0f, &v);
      EXPECT_EQ(v, 0.0f);
    }
    // No chunks left in use means the curve gave back everything it took from the block.
    EXPECT_EQ(block.UsedChunkCount(), 0);
  }
  MemoryBlockGlobalMode = saved;
}

}  // namespace
