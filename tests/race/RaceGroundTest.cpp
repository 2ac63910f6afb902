// What a race shows of its ground, on the sample worlds: under every runner
// of every sample race the topmost ground the world draws is its own
// course's, not that of another course of the same racecourse, and every
// hurdle of a hurdle race spans its own track between its rails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "scene/SceneData.h"
#include "scene/SceneMaterial.h"
#include "scene/SceneMesh.h"
#include "scene/SceneTexture.h"
#include "scene/SplineCurve.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// The worlds' rails stand this far outside each edge of their course (the
// race content's world recipe).
constexpr float kRailOutside = 1.5f;

// The picture each course surface ("Pistes.eSurface") is drawn with.
const std::map<int32_t, std::string> kSurfacePictures = {
    {1, "piste_herbe.tga"}, {2, "sable.tga"}, {3, "cendree.tga"}};

using FaceVisitor = std::function<void(const Vector3 (&corners)[3], const std::string& picture)>;

// Every face of the first frame of every animation's first level, placed
// where the scene puts it, with the picture of its material's first stage.
void ForEachFace(const SceneData& scene, const FaceVisitor& visit) {
  for (int32_t a = 0; a < scene.GetAnimationCount(); ++a) {
    const SceneAnimation* animation = scene.GetAnimation(a);
    if (animation->LevelCount() == 0) continue;
    const SceneLod* level = animation->Level(0);
    for (int32_t m = 0; m < level->ModuleCount(); ++m) {
      const SceneModule* module = level->Module(m);
      const ModuleFrame* frame = module->Frame(0);
      if (frame == nullptr) continue;
      Matrix4 place;
      if (module->kind == SceneModule::kMatrices && module->matrixCount > 0) place = module->matrices[0];
      for (int32_t i = 0; i < frame->itemCount; ++i) {
        const SceneMaterial* material = scene.GetMaterial(module->itemMaterials[i]);
        SceneTexture* texture = material != nullptr ? scene.GetTexture(material->stages[0].textureIndex) : nullptr;
        const char* name = texture != nullptr ? texture->FrameName(0) : nullptr;
        const std::string picture = name != nullptr ? name : "";
        const int32_t stride = VertexStride(module->itemLayouts[i]);
        const uint16_t* faces = frame->facePointers[i];
        for (int32_t f = 0; f < frame->faceCounts[i]; ++f) {
          Vector3 corners[3];
          for (int32_t k = 0; k < 3; ++k) {
            Vector3 p;
            std::memcpy(&p.x, frame->vertexPointers[i] + static_cast<size_t>(faces[3 * f + k]) * stride,
                        3 * sizeof(float));
            corners[k] = place.TransformPoint(p) + level->Position();
          }
          visit(corners, picture);
        }
      }
    }
  }
}

// The file name of a picture path.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture of the topmost face over (x, z), what a camera above sees
// there ("" where there is none).
std::string GroundPicture(const SceneData& scene, float x, float z) {
  float top = -1e30f;
  std::string picture;
  ForEachFace(scene, [&](const Vector3 (&c)[3], const std::string& name) {
    const float area = (c[1].x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (c[1].z - c[0].z);
    if (std::fabs(area) < 1e-6f) return;  // upright: the rails
    const float u = ((c[1].x - x) * (c[2].z - z) - (c[2].x - x) * (c[1].z - z)) / area;
    const float v = ((c[2].x - x) * (c[0].z - z) - (c[0].x - x) * (c[2].z - z)) / area;
    const float w = 1.0f - u - v;
    // A point on the edge two faces share belongs to both.
    constexpr float kEdge = -1e-4f;
    if (u < kEdge || v < kEdge || w < kEdge) return;
    const float y = u * c[0].y + v * c[1].y + w * c[2].y;
    if (y > top) {
      top = y;
      picture = FileName(name);
    }
  });
  return picture;
}

}  // namespace

class RaceGroundTest : public RaceWorldFixture {
protected:
  // The world scene of the world's race, loaded as the race view loads it.
  static void LoadWorld(const RaceWorld& world, SceneData* scene) {
    char folder[128];
    ASSERT_TRUE(world.GetWorldFolder(folder, sizeof folder, 0));
    ASSERT_EQ(scene->Load(folder, nullptr, 1), 0) << folder;
  }
};

// Each sample race is run on its course's own ground: sampled every second,
// the ground under every runner is drawn with the picture of the course's
// surface. The turf course of hippo1 shares its world with the sand course,
// drawn a little above it: were they to meet, the sand would cover the turf.
// Nor may a strip of a course be left undrawn where its loop closes.
TEST_F(RaceGroundTest, EveryRunnerRunsOnItsCoursesGround) {
  const struct {
    int32_t race;
    int32_t type;
    const char* picture;
  } cases[] = {{1, kRaceGallop, "piste_herbe.tga"},
               {2, kRaceHurdles, "piste_herbe.tga"},
               {3, kRaceTrotRidden, "sable.tga"},
               {4, kRaceTrotHarness, "sable.tga"},
               {6, kRaceGallop, "cendree.tga"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.race);
    MoveRace(c.race);
    OpenWorld& world = MakeWorld();
    ASSERT_EQ(world.GetRaceType(), c.type);
    ASSERT_EQ(kSurfacePictures.at(world.Track().GetSurface()), c.picture);
    SceneData scene(nullptr);
    LoadWorld(world, &scene);
    world.SetSimulationMode(1);
    int32_t samples = 0;
    int32_t elsewhere = 0;
    std::string seen;
    for (int32_t step = 0; world.GetRaceState() != kStateFinished && step < 60000; ++step) {
      world.Tick(kRaceStep, 1);
      if (step % 50 != 0) continue;
      for (int32_t i = 0; i < world.GetRunnerCount(); ++i) {
        const Runner& r = *world.RunnerAt(i);
        const Vector3 at = world.Track().PositionAt(r.distance, r.lateral);
        const std::string picture = GroundPicture(scene, at.x, at.z);
        ++samples;
        if (picture != c.picture) {
          ++elsewhere;
          if (seen.empty()) seen = picture + " at distance " + std::to_string(r.distance);
        }
      }
    }
    EXPECT_EQ(world.GetRaceState(), kStateFinished);
    EXPECT_GT(samples, 100);
    EXPECT_EQ(elsewhere, 0) << elsewhere << " of " << samples << " samples, first " << seen;
  }
}

// Every hurdle, as long as the hurdle mesh the race view draws and placed
// where the course puts it, reaches across its whole track and ends inside
// the rails, on the turf, sand and cinder courses (rail on either curve).
TEST_F(RaceGroundTest, EveryHurdleSpansItsTrackInsideTheRails) {
  SceneData hurdle(nullptr);
  ASSERT_EQ(hurdle.Load("msh/hippo/blocks/haie_01.msh", nullptr, 1), 0);
  float lo = 1e30f;
  float hi = -1e30f;
  ForEachFace(hurdle, [&](const Vector3 (&c)[3], const std::string&) {
    for (const Vector3& p : c) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
  });
  ASSERT_LT(lo, hi);
  for (int32_t track : {1, 2, 3}) {
    SCOPED_TRACE(track);
    Set("Planning_Annee", 2, {{"fkIDPiste", track}});
    MoveRace(2);
    OpenWorld& world = MakeWorld();
    const TrackSpline& course = world.Track();
    ASSERT_GT(course.GetObstacleCount(), 0);
    for (int32_t i = 0; i < course.GetObstacleCount(); ++i) {
      SCOPED_TRACE(i);
      Vector3 a;
      Vector3 b;
      course.GetCurve()->GetPoints(course.GetObstacleDistance(i), &a, &b);
      Vector3 across;
      across.Normalize(b - a);
      const float width = (b - a).Length();
      const Matrix4& placement = *course.GetObstaclePlacement(i);
      const float one = (placement.TransformPoint(Vector3(lo, 0.0f, 0.0f)) - a).Dot(across);
      const float other = (placement.TransformPoint(Vector3(hi, 0.0f, 0.0f)) - a).Dot(across);
      // Across the whole track...
      EXPECT_LE(std::min(one, other), 0.0f);
      EXPECT_GE(std::max(one, other), width);
      // ... and no further than the rails.
      EXPECT_GE(std::min(one, other), -kRailOutside);
      EXPECT_LE(std::max(one, other), width + kRailOutside);
    }
  }
}
