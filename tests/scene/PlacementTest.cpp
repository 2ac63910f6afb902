// Placement sets: animations pulled out of another scene file with their
// materials and textures, placed by matrix or bent through a vector grid.
#include <gtest/gtest.h>

#include <unistd.h>

#include "SceneTestSupport.h"

namespace {

void WriteTexture(SceneFileBuilder& b, const char* name, const char* file) {
  b.Begin(65, name).Count(1).Begin(66).Begin(69).CountedText(file).End().End().ListEnd().End();
}

// One level at position, one frame module of one triangle per material.
void WriteAnimation(SceneFileBuilder& b, const char* name, const Vector3& position,
                    std::initializer_list<int32_t> materials) {
  std::string vertices;
  std::string counts, faceCounts;
  for (size_t i = 0; i < materials.size(); ++i) {
    vertices += Vertices24({{0.25f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.25f, 1, 0}});
    counts += Ints({3});
    faceCounts += Ints({1});
  }
  std::string faces;
  for (size_t i = 0; i < materials.size(); ++i) faces += Faces({0, 1, 2});
  b.Begin(176, name).FloatChunk(179, 1.0f).Begin(177).Count(1).Begin(192);
  b.Begin(196).Count(1).Vec3(position.x, position.y, position.z).ListEnd().End();
  b.Begin(197).Count(1).Begin(208, "part");
  b.Begin(209).Count(static_cast<uint32_t>(materials.size()));
  for (int32_t m : materials) b.Begin(32).IntChunk(35, m).End();
  b.ListEnd().End();
  b.Begin(213).Count(static_cast<uint32_t>(materials.size())).Bytes(faces.data(), faces.size()).ListEnd().End();
  b.Begin(212).Count(static_cast<uint32_t>(vertices.size())).Bytes(vertices.data(), vertices.size()).ListEnd().End();
  b.Begin(211).Bytes(faceCounts.data(), faceCounts.size()).End();
  b.Begin(210).Bytes(counts.data(), counts.size()).End();
  b.End().ListEnd().End();
  b.End().ListEnd().End().End();
}

std::string SourceScene() {
  SceneFileBuilder b;
  b.Begin(2).Count(2);
  WriteTexture(b, "bark", "bark.tga");
  WriteTexture(b, "leaf", "leaf.tga");
  b.ListEnd().End();
  b.Begin(3).Count(2);
  b.Begin(48, "wood").IntChunk(49, 1).IntChunk(51, 0).End();
  b.Begin(48, "green").IntChunk(51, 1).End();
  b.ListEnd().End();
  b.Begin(8).Count(2);
  WriteAnimation(b, "oak", Vector3(5, 0, 0), {0, 1});
  WriteAnimation(b, "pine", Vector3(0.25f, 0, 0), {1});
  b.ListEnd().End();
  return b.Finish();
}

void WritePlacements(SceneFileBuilder& b, const char* source) {
  b.Begin(9).Count(1).Begin(16, source);
  b.Begin(18).Count(3).Empty(48, "oak").Empty(48, "pine").Empty(48, "missing").ListEnd().End();
  b.Begin(17).Count(4);
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  b.Begin(32).Begin(33).Bytes(matrix, 64).End().IntChunk(35, 0).End();
  // A 2 x 2 x 2 grid over the unit cube whose points sit at twice their
  // corners: it scales by two.
  b.Begin(32).Begin(34).Int(2).Int(2).Int(2);
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) b.Vec3(2.0f * x, 2.0f * y, 2.0f * z);
  b.End().Vec3Chunk(36, 0, 0, 0).Vec3Chunk(37, 1, 1, 1).IntChunk(35, 1).End();
  b.Begin(32).IntChunk(35, 2).End();  // a reference without an animation
  b.Begin(32).IntChunk(35, 7).End();  // outside the references
  b.ListEnd().End();
  b.End().ListEnd().End();
}

TEST(Placement, AnimationsArrivePlacedWithTheirMaterials) {
  ScratchDir dir;
  WriteWholeFile(dir / "trees.msh", SourceScene());
  SceneFileBuilder b;
  b.Begin(2).Count(1);
  WriteTexture(b, "leaf", "own_leaf.tga");
  b.ListEnd().End();
  b.Begin(3).Count(1).Begin(48, "other").End().ListEnd().End();
  WritePlacements(b, "trees.msh");
  SceneData scene(nullptr);
  ASSERT_EQ(LoadFile(scene, dir, "world.msh", b.Finish()), 0);

  ASSERT_EQ(scene.GetAnimationCount(), 2);
  const SceneAnimation* oak = scene.GetAnimation(0);
  const SceneAnimation* pine = scene.GetAnimation(1);
  EXPECT_STREQ(oak->name, "oak");
  EXPECT_EQ(oak->duration, 1.0f);
  EXPECT_STREQ(pine->name, "pine");

  // Materials added by name, textures added unless one of that name exists.
  ASSERT_EQ(scene.GetMaterialCount(), 3);
  EXPECT_STREQ(scene.GetMaterial(1)->name, "wood");
  EXPECT_EQ(scene.GetMaterial(1)->kind, 1);
  EXPECT_STREQ(scene.GetMaterial(2)->name, "green");
  ASSERT_EQ(scene.GetTextureCount(), 2);
  EXPECT_STREQ(scene.GetTexture(1)->name, "bark");
  // The source is opened in this scene's texture directory; its own texture
  // directory comes from the name it is given.
  EXPECT_STREQ(scene.GetTexture(1)->FramePath(0), "bark.tga");
  EXPECT_EQ(scene.GetMaterial(1)->stages[0].textureIndex, 1);
  EXPECT_EQ(scene.GetMaterial(2)->stages[0].textureIndex, 0);  // the scene's own "leaf"
  const SceneModule* oakPart = oak->Level(0)->Module(0);
  EXPECT_EQ(oakPart->itemMaterials[0], 1);
  EXPECT_EQ(oakPart->itemMaterials[1], 2);
  EXPECT_EQ(pine->Level(0)->Module(0)->itemMaterials[0], 2);

  // The matrix placement leaves the copy as it was; the grid bends it:
  // vertex q of a level at v becomes 2 (q + v) - v.
  EXPECT_EQ(PositionAt(oakPart->Frame(0)->vertexPointers[0]), Vector3(0.25f, 0.5f, 0));
  const ModuleFrame* bent = pine->Level(0)->Module(0)->Frame(0);
  EXPECT_EQ(PositionAt(bent->vertexPointers[0]), Vector3(0.75f, 1.0f, 0));
  EXPECT_EQ(PositionAt(bent->vertexPointers[0] + 48), Vector3(0.75f, 2.0f, 0));

  // The set stays with its placements; its references no longer point into
  // the source scene, which is gone.
  ASSERT_EQ(scene.placementSets.Count(), 1);
  const PlacementSet* set = scene.placementSets.At(0);
  EXPECT_STREQ(set->sourceName, "trees.msh");
  ASSERT_EQ(set->placements.Count(), 4);
  EXPECT_EQ(set->placements.At(0)->kind, Placement::kMatrix);
  EXPECT_EQ(set->placements.At(0)->matrix.m[3][1], 8.0f);
  EXPECT_EQ(set->placements.At(1)->kind, Placement::kGrid);
  EXPECT_EQ(set->references.At(0)->animation, nullptr);
}

TEST(Placement, MissingSourcePlacesNothing) {
  ScratchDir dir;
  SceneFileBuilder b;
  WritePlacements(b, "absent.msh");
  SceneData scene(nullptr);
  ASSERT_EQ(LoadFile(scene, dir, "world.msh", b.Finish()), 0);
  EXPECT_EQ(scene.GetAnimationCount(), 0);
  EXPECT_EQ(scene.placementSets.Count(), 1);
}

TEST(Placement, SceneThatPlacesItselfStops) {
  ScratchDir dir;
  SceneFileBuilder b;
  b.Begin(8).Count(1);
  WriteAnimation(b, "oak", Vector3(), {0});
  b.ListEnd().End();
  WritePlacements(b, "loop.msh");
  WriteWholeFile(dir / "loop.msh", b.Finish());
  // Opened by its bare name from its own folder, the file finds itself at
  // every level.
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  LogCapture log;
  SceneData scene(nullptr);
  const int result = scene.Load("loop.msh", nullptr, 1);
  ASSERT_EQ(::chdir(saved), 0);
  ASSERT_EQ(result, 0);
  EXPECT_NE(log.text.find("nested more than"), std::string::npos) << log.text;
  // Its own "oak" and the placed copy of the source's first "oak".
  ASSERT_EQ(scene.GetAnimationCount(), 2);
  EXPECT_STREQ(scene.GetAnimation(1)->name, "oak");
}

TEST(Placement, SelfPlacingSetsCannotMultiplyTheLoads) {
  // Four sets that each name the file itself would load it 4^8 times.
  ScratchDir dir;
  SceneFileBuilder b;
  b.Begin(9).Count(4);
  for (int i = 0; i < 4; ++i) b.Begin(16, "many.msh").End();
  b.ListEnd().End();
  WriteWholeFile(dir / "many.msh", b.Finish());
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  LogCapture log;
  SceneData scene(nullptr);
  const int result = scene.Load("many.msh", nullptr, 1);
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(result, 0);
  EXPECT_NE(log.text.find("more than 256 scenes"), std::string::npos);
  EXPECT_LT(log.lines, 2000);
}

TEST(Placement, GridMapsEdgesAndFlatAxes) {
  VectorGrid grid(nullptr);
  ASSERT_TRUE(grid.SetSize(3, 1, 2));
  for (int z = 0; z < 2; ++z)
    for (int x = 0; x < 3; ++x) *grid.Point(x, 0, z) = Vector3(10.0f * x, 5.0f, 100.0f * z);
  grid.minimum = Vector3(0, 0, 0);
  grid.maximum = Vector3(2, 0, 1);
  // Inside, on the top edge, past the top edge and below the grid.
  EXPECT_EQ(grid.Map(Vector3(0.5f, 3, 0.5f)), Vector3(5, 5, 50));
  EXPECT_EQ(grid.Map(Vector3(2, 0, 1)), Vector3(20, 5, 100));
  EXPECT_EQ(grid.Map(Vector3(9, 0, 3)), Vector3(20, 5, 100));
  EXPECT_EQ(grid.Map(Vector3(-1, 0, 0)), Vector3(-10, 5, 0));
  EXPECT_EQ(grid.Point(3, 0, 0), nullptr);
  EXPECT_FALSE(grid.SetSize(0, 1, 1));
}

}  // namespace
