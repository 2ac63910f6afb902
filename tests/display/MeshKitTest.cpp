// Mesh kits: one mesh instance per animation, the level a mesh draws, its
// bounds, its frame, the world merge and the release of loaded meshes.
#include "DisplayTestSupport.h"
#include "display/MeshInstance.h"
#include "display/MeshKit.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneObject.h"
#include "tests/core/LogCapture.h"
#include "tests/scene/SceneObjectFixtures.h"

namespace {

// A level of one module whose frames draw 1, 2, ... triangles.
LevelSpec LevelOfFrames(int frames, Vector3 boxMin = Vector3(-1, -1, -1),
                        Vector3 boxMax = Vector3(1, 1, 1)) {
  ModuleSpec module;
  for (int f = 0; f < frames; ++f) {
    ItemGeometry item;
    for (int t = 0; t <= f; ++t)
      for (const Vector3& p : Triangle(static_cast<float>(t)).positions) item.positions.push_back(p);
    module.frames.push_back({item});
  }
  module.materials = {0};
  LevelSpec level;
  level.boxMin = boxMin;
  level.boxMax = boxMax;
  level.frameVectors.assign(static_cast<size_t>(frames), Vector3());
  level.modules = {module};
  return level;
}

SceneSpec MeshScene(const std::string& texture, std::vector<AnimationSpec> animations) {
  SceneSpec spec;
  spec.textures = {texture};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  spec.animations = std::move(animations);
  return spec;
}

struct MeshKitTest : EngineFixture {
  ScratchDir dir;

  std::string Write(const std::string& name, const SceneSpec& spec) {
    WriteWholeFile(dir / "skin.tga", TgaBytes(2, 2));
    WriteWholeFile(dir / name, WriteScene(spec));
    return dir / name;
  }

  // The faces the mesh's display list draws, or "none".
  std::string Drawn(MeshInstance* mesh) {
    renderer.ClearCalls();
    renderer.Execute(mesh->DisplayList());
    const std::vector<std::string> lines = LinesWith("DrawMesh");
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out.empty() ? "none" : out;
  }
};

}  // namespace

TEST_F(MeshKitTest, MeshesChooseTheirLevelClampedAndKeepTheFinestBounds) {
  // "horse": level 0 with two frames, levels 1 and 2 with one each.
  AnimationSpec horse{"horse", 1.0f,
                      {LevelOfFrames(2, Vector3(-1, -2, -3), Vector3(3, 2, 1)), LevelOfFrames(1),
                       LevelOfFrames(1)},
                      {}};
  AnimationSpec cart{"cart", 1.0f, {LevelOfFrames(1)}, {}};
  MeshKit* kit = engine.NewMeshKit(Write("horse.msh", MeshScene(dir / "skin.tga", {horse, cart})).c_str(), 0);
  ASSERT_NE(kit, nullptr);
  ASSERT_EQ(kit->MeshCount(), 2);
  EXPECT_FALSE(kit->IsWorld());
  MeshInstance* mesh = kit->FindMesh("horse");
  ASSERT_EQ(mesh, kit->GetMesh(0));
  EXPECT_EQ(kit->FindMesh("cart"), kit->GetMesh(1));
  EXPECT_EQ(kit->FindMesh("Horse"), nullptr);
  EXPECT_EQ(kit->GetMesh(2), nullptr);
  EXPECT_EQ(mesh->Kit(), kit);
  EXPECT_EQ(mesh->LevelCount(), 3);
  EXPECT_EQ(mesh->IsLoaded(), 0);
  AnimationInstance* animation = kit->Scene()->Animation(0);
  EXPECT_EQ(mesh->Animation(), animation);

  // Bounds of level 0: the box around its centre.
  EXPECT_FLOAT_EQ(mesh->centre.x, 1.0f);
  EXPECT_FLOAT_EQ(mesh->centre.y, 0.0f);
  EXPECT_FLOAT_EQ(mesh->centre.z, -1.0f);
  EXPECT_FLOAT_EQ(mesh->boxMin.x, -2.0f);
  EXPECT_FLOAT_EQ(mesh->boxMax.z, 2.0f);
  EXPECT_FLOAT_EQ(mesh->radius, std::sqrt(48.0f) / 2.0f);

  // Every element of every level normalises its normals.
  for (int32_t l = 0; l < animation->LevelCount(); ++l) {
    ModuleInstance* module = animation->Level(l)->Module(0);
    for (int32_t f = 0; f < module->ElementFrames(); ++f)
      EXPECT_EQ(module->Element(f, 0)->Mesh().normalizeNormals, 1) << l << " " << f;
  }

  // The display list sets the fill mode and calls the first module of the
  // level drawn; the level is stored as asked and used clamped.
  const struct {
    int32_t asked;
    int32_t drawn;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 0}, {3, 2}};
  for (const auto& c : cases) {
    mesh->SetLevel(c.asked);
    EXPECT_EQ(mesh->Level(), c.asked);
    EXPECT_EQ(mesh->DrawnLevel(), c.drawn);
    GraphicCommand* list = mesh->DisplayList();
    EXPECT_EQ(list[0].op, GC_SetFillMode);
    EXPECT_EQ(list[0].next, &list[1]);
    EXPECT_EQ(list[1].op, GC_Call) << c.asked;
    EXPECT_EQ(list[1].data, animation->Level(c.drawn)->Module(0)->DrawBlock()) << c.asked;
    // Choosing a level leaves the bounds of level 0.
    EXPECT_FLOAT_EQ(mesh->centre.x, 1.0f);
  }

  // Level 0 starts on its frame of time 0 (one triangle) and follows the
  // kit's animation.
  mesh->SetLevel(0);
  EXPECT_EQ(Drawn(mesh), "DrawMesh list indexed 1 faces stride 24");
  kit->Animate(1.0f / 24.0f + 0.001f);
  EXPECT_EQ(Drawn(mesh), "DrawMesh list indexed 2 faces stride 24");
  mesh->SetFillMode(2);
  renderer.ClearCalls();
  renderer.Execute(mesh->DisplayList());
  EXPECT_EQ(LinesWith("SetFillMode"), std::vector<std::string>{"SetFillMode 2"});
}

TEST_F(MeshKitTest, LoadedMeshesAreReleasedWithTheirKit) {
  AnimationSpec a{"a", 1.0f, {LevelOfFrames(1)}, {}};
  AnimationSpec b{"b", 1.0f, {LevelOfFrames(1)}, {}};
  MeshKit* kit = engine.NewMeshKit(Write("two.msh", MeshScene(dir / "skin.tga", {a, b})).c_str(), 0);
  ASSERT_EQ(kit->MeshCount(), 2);
  // Only the mesh whose load chain was sent is released.
  MeshInstance* shown = kit->GetMesh(1);
  renderer.Execute(shown->LoadChain());
  shown->SetLoaded(1);
  EXPECT_EQ(LinesWith("UploadMesh").size(), 1u);
  renderer.ClearCalls();

  engine.DeleteKit(kit);
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"ReleaseMesh 0 indexed"});
  EXPECT_EQ(engine.KitCount(), 0);
}

TEST_F(MeshKitTest, WorldKitsMergeStillScenesIntoOneAnimation) {
  AnimationSpec house{"house", 0.0f, {LevelOfFrames(1)}, {}};
  AnimationSpec tree{"tree", 0.0f, {LevelOfFrames(1)}, {}};
  const std::string still = Write("still.msh", MeshScene(dir / "skin.tga", {house, tree}));
  MeshKit* world = engine.NewMeshKit(still.c_str(), 1);
  EXPECT_TRUE(world->IsWorld());
  ASSERT_EQ(world->MeshCount(), 1);
  EXPECT_NE(world->FindMesh("World"), nullptr);
  EXPECT_EQ(engine.NewMeshKit(still.c_str(), 0)->MeshCount(), 2);

  // A level with more than one frame keeps the animations apart.
  AnimationSpec flag{"flag", 1.0f, {LevelOfFrames(2)}, {}};
  const std::string moving = Write("moving.msh", MeshScene(dir / "skin.tga", {house, flag}));
  MeshKit* notMerged = engine.NewMeshKit(moving.c_str(), 1);
  EXPECT_EQ(notMerged->MeshCount(), 2);
  EXPECT_EQ(notMerged->FindMesh("World"), nullptr);
}

TEST_F(MeshKitTest, UnreadableFileGivesAKitWithoutMeshes) {
  LogCapture log;
  MeshKit* kit = engine.NewMeshKit((dir / "missing.msh").c_str(), 1);
  ASSERT_NE(kit, nullptr);
  EXPECT_TRUE(kit->IsLoaded());
  EXPECT_EQ(kit->MeshCount(), 0);
  EXPECT_EQ(kit->FindMesh("World"), nullptr);
  EXPECT_EQ(kit->Load("again.msh"), 0);
  EXPECT_GE(log.lines, 2);
}
