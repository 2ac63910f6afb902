#include <string>

#include "core/ChunkReader.h"
#include "scene/SceneData.h"
#include "tests/tools/SceneSamples.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneFileWriter.h"
#include "tools/SceneMerge.h"

namespace {

// The other scene: textures "shared" and "bark", materials "shared" (on
// "bark") and "leaf" (on "shared"), animation "tree" (one level, key 0, a
// frame module whose items use both materials), animation "lamp" with a
// level of key 2, samples and a sector.
void BuildOther(SceneData& other) {
  SceneBuilder build(other);
  SceneTexture* shared = other.GetTexture(other.AddTexture("shared", 3));
  shared->SetFrameCount(1);
  shared->SetFrame(0, "shared.tga");
  SceneTexture* bark = other.GetTexture(other.AddTexture("bark", 8));
  bark->SetFrameCount(2);
  bark->SetFrame(0, "bark1.tga");
  bark->SetFrame(1, "bark2.tga");
  bark->SetFlag(1);
  SceneMaterial* sharedMaterial = other.GetMaterial(other.AddMaterial("shared"));
  sharedMaterial->stages[0].textureIndex = 1;
  SceneMaterial* leaf = other.GetMaterial(other.AddMaterial("leaf"));
  leaf->kind = 3;
  leaf->SetStageCount(2);
  leaf->stages[0].textureIndex = 0;
  leaf->stages[0].operation = 9;
  leaf->stages[0].wrapV = 1;
  leaf->stages[1].textureIndex = 1;

  SceneAnimation* tree = other.GetAnimation(other.AddAnimation("tree"));
  SceneLod* level = tree->Level(AddLevel(*tree, 0));
  level->AppendFrameVector(Vector3());
  level->AppendFrameVector(Vector3());
  scenesamples::BuildFrameModule(*level->AddModule());  // items use materials 0 and 1
  SceneAnimation* lamp = other.GetAnimation(other.AddAnimation("lamp"));
  AddLevel(*lamp, 2);

  build.AddActorObject("park", "bench", "creak", Vector3(1, 0, 0), 1.0f);
  build.AddActorObject("park", "fountain", "splash", Vector3(2, 0, 0), 2.0f);
}

std::string WriteOther(const ScratchDir& dir) {
  SceneData other(nullptr);
  BuildOther(other);
  const std::string file = dir / "other.msh";
  EXPECT_EQ(SceneFileWriter::Save(other, file.c_str(), 0), 0);
  return file;
}

TEST(SceneMerge, RecordsJoinWithTheirIndicesRenumbered) {
  ScratchDir dir;
  const std::string file = WriteOther(dir);
  SceneData scene(nullptr);
  SceneBuilder build(scene);
  scene.AddTexture("mine", 0);
  scene.AddTexture("shared", 0);
  scene.GetMaterial(scene.AddMaterial("mine"))->kind = 1;
  SceneMaterial* kept = scene.GetMaterial(scene.AddMaterial("shared"));
  kept->kind = 4;
  build.FindOrAddActorSample("splash");
  SceneAnimation* lamp = scene.GetAnimation(scene.AddAnimation("lamp"));
  AddLevel(*lamp, 5);
  AddLevel(*lamp, 0);

  ASSERT_EQ(MergeSceneFile(scene, file.c_str()), 0);

  // Samples: "splash" was here, "creak" is added.
  ASSERT_EQ(scene.GetActorSampleCount(), 2);
  EXPECT_STREQ(scene.GetActorSample(1)->name, "creak");
  ASSERT_EQ(scene.GetActorSectorCount(), 1);
  const ActorSector* park = scene.GetActorSector(0);
  EXPECT_STREQ(park->name, "park");
  ASSERT_EQ(park->ObjectCount(), 2);
  EXPECT_EQ(park->Object(0)->intValue, 1);  // creak
  EXPECT_EQ(park->Object(1)->intValue, 0);  // splash
  EXPECT_EQ(park->Object(1)->floatValue, 2.0f);

  // Textures: "shared" exists, "bark" is added with its frames and flag.
  ASSERT_EQ(scene.GetTextureCount(), 3);
  SceneTexture* bark = scene.GetTexture(2);
  EXPECT_STREQ(bark->name, "bark");
  EXPECT_EQ(bark->tag, 0);  // the word is not kept in a file
  EXPECT_EQ(bark->flag, 1);
  ASSERT_EQ(bark->frameCount, 2);
  EXPECT_STREQ(bark->FrameName(1), "bark2.tga");

  // Materials: "shared" stays as it was; "leaf" is added on this scene's
  // textures.
  ASSERT_EQ(scene.GetMaterialCount(), 3);
  EXPECT_EQ(kept->kind, 4);
  EXPECT_EQ(kept->stages[0].textureIndex, 0);
  const SceneMaterial* leaf = scene.GetMaterial(2);
  EXPECT_STREQ(leaf->name, "leaf");
  EXPECT_EQ(leaf->kind, 3);
  ASSERT_EQ(leaf->stageCount, 2);
  EXPECT_EQ(leaf->stages[0].textureIndex, 1);  // shared
  EXPECT_EQ(leaf->stages[0].operation, 9);
  EXPECT_EQ(leaf->stages[0].wrapV, 1);
  EXPECT_EQ(leaf->stages[1].textureIndex, 2);  // bark

  // Animations: "tree" is new; its items take this scene's materials. The
  // other "lamp" level joins the existing "lamp", levels sorted by key.
  ASSERT_EQ(scene.GetAnimationCount(), 2);
  const SceneAnimation* tree = scene.GetAnimation(1);
  EXPECT_STREQ(tree->name, "tree");
  const SceneModule* module = tree->Level(0)->Module(0);
  EXPECT_EQ(module->itemMaterials[0], 1);  // shared
  EXPECT_EQ(module->itemMaterials[1], 2);  // leaf
  EXPECT_EQ(module->frameTableCount, 2);
  ASSERT_EQ(lamp->LevelCount(), 3);
  EXPECT_EQ(lamp->Level(0)->intValue, 0);
  EXPECT_EQ(lamp->Level(1)->intValue, 2);
  EXPECT_EQ(lamp->Level(2)->intValue, 5);
}

// Textures and materials that all exist are not added, but the animations
// still take this scene's material numbers.
TEST(SceneMerge, ExistingMaterialsStillRenumberTheAnimations) {
  ScratchDir dir;
  const std::string file = WriteOther(dir);
  SceneData scene(nullptr);
  scene.AddTexture("bark", 0);
  scene.AddTexture("shared", 0);
  scene.AddMaterial("leaf");
  scene.AddMaterial("x");
  scene.AddMaterial("shared");
  ASSERT_EQ(MergeSceneFile(scene, file.c_str()), 0);
  EXPECT_EQ(scene.GetTextureCount(), 2);
  EXPECT_EQ(scene.GetMaterialCount(), 3);
  const SceneModule* module = scene.GetAnimation(scene.FindAnimation("tree"))->Level(0)->Module(0);
  EXPECT_EQ(module->itemMaterials[0], 2);
  EXPECT_EQ(module->itemMaterials[1], 0);
}

// Both scenes hold an animation of that name with one level of the same
// key: the other's is added as a second animation of the name.
TEST(SceneMerge, SameSingleLevelAddsASecondAnimation) {
  ScratchDir dir;
  const std::string file = WriteOther(dir);
  SceneData scene(nullptr);
  SceneAnimation* tree = scene.GetAnimation(scene.AddAnimation("tree"));
  AddLevel(*tree, 0);
  ASSERT_EQ(MergeSceneFile(scene, file.c_str()), 0);
  ASSERT_EQ(scene.GetAnimationCount(), 3);
  EXPECT_STREQ(scene.GetAnimation(1)->name, "tree");
  EXPECT_EQ(tree->LevelCount(), 1);
  EXPECT_EQ(scene.GetAnimation(1)->Level(0)->ModuleCount(), 1);
}

TEST(SceneMerge, UnreadableFileLeavesTheScene) {
  ScratchDir dir;
  SceneData scene(nullptr);
  scene.AddMaterial("only");
  LogCapture log;
  EXPECT_EQ(MergeSceneFile(scene, (dir / "missing.msh").c_str()), 1);
  WriteWholeFile(dir / "junk.msh", "not a scene file at all");
  EXPECT_EQ(MergeSceneFile(scene, (dir / "junk.msh").c_str()), ChunkReader::kDamaged);
  EXPECT_EQ(scene.GetMaterialCount(), 1);
  EXPECT_EQ(scene.GetTextureCount(), 0);
  EXPECT_EQ(scene.GetAnimationCount(), 0);
}

}  // namespace
