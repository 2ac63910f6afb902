// Scene files become scene objects: textures, materials and lights as
// renderer records, every module of every level as drawables, and the
// upload, release and draw chains as the recording renderer sees them.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneObjectFixtures.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneObject.h"

namespace {

using Calls = std::vector<std::string>;

struct SceneObjectTest : testing::Test {
  ScratchDir dir;
  CapsRecordingGraphic renderer;

  std::string Write(const SceneSpec& spec, const std::string& name = "object.msh") {
    WriteWholeFile(dir / name, WriteScene(spec));
    return dir / name;
  }
  Calls Run(GraphicCommand* chain) {
    renderer.ClearCalls();
    renderer.Execute(chain);
    return renderer.Calls();
  }
};

// One textured material, one animation with one level at (10, 0, 0) holding
// a frame module of two frames (one triangle, then two) and a matrix module
// of two matrices (the second moves x by 3).
SceneSpec TwoModuleScene(const std::string& texture) {
  SceneSpec spec;
  spec.textures = {texture};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  ModuleSpec frames;
  frames.name = "legs";
  frames.frames = {{Triangle(0)}, {ItemGeometry{{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                                 Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}}}};
  frames.materials = {0};
  ModuleSpec body;
  body.name = "body";
  body.matrixModule = true;
  body.matrices.resize(2);
  body.matrices[1].m[3][0] = 3.0f;
  body.frames = {{Triangle(0)}};
  body.materials = {0};
  LevelSpec level;
  level.frameVectors = {Vector3(10, 0, 0), Vector3(11, 0, 0)};
  level.modules = {frames, body};
  spec.animations = {AnimationSpec{"walk", 2.0f, {level}, {}}};
  return spec;
}

TEST_F(SceneObjectTest, ChainsUploadDrawAndRelease) {
  WriteWholeFile(dir / "wood.tga", TgaBytes(2, 2));
  const std::string file = Write(TwoModuleScene(dir / "wood.tga"));
  {
    SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
    ASSERT_TRUE(object.Loaded());
    // Built to upload later: nothing was sent.
    EXPECT_TRUE(renderer.Calls().empty());
    ASSERT_EQ(object.AnimationCount(), 1);
    EXPECT_EQ(Run(object.UploadChain()), (Calls{"UploadMesh 0 indexed 3 vertices",
                                                "UploadMesh 1 indexed 6 vertices",
                                                "UploadMesh 2 indexed 3 vertices"}));
    EXPECT_EQ(Run(object.Materials()->UploadChain()), (Calls{"CreateTexture 0 2x2", "UploadTexture 0"}));

    // The level block places the level at its first frame vector; the frame
    // module shows frame 0, the matrix module pushes its first matrix.
    LodInstance* level = object.Animation(0)->Level(0);
    EXPECT_EQ(Run(level->DrawBlock()),
              (Calls{"SetWorld 10 0 0", "DefineLights 1 count 0", "ApplyMaterial blend 4 cull 1 stages 1",
                     "DrawMesh list indexed 1 faces stride 24", "SetWorld 10 0 0",
                     "ApplyMaterial blend 4 cull 1 stages 1", "DrawMesh list indexed 1 faces stride 24",
                     "SetWorld 10 0 0"}));
    // 0.05 s at 24 frames per second is frame 1 of both modules.
    object.Animate(0.05f);
    const Calls second = Run(level->DrawBlock());
    EXPECT_EQ(std::count(second.begin(), second.end(), "DrawMesh list indexed 2 faces stride 24"), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), "SetWorld 13 0 0"), 1);

    EXPECT_EQ(Run(object.ReleaseChain()),
              (Calls{"ReleaseMesh 0 indexed", "ReleaseMesh 1 indexed", "ReleaseMesh 2 indexed"}));
    EXPECT_EQ(Run(object.Materials()->ReleaseChain()), Calls{"ReleaseTexture 0"});
    renderer.ClearCalls();
  }
  // An object that uploads later leaves the release to its owner.
  EXPECT_TRUE(renderer.Calls().empty());
}

}  // namespace
