// Scene objects over their life: uploading at once with progress reports
// and the release of the scene's copy of the geometry, files that cannot be
// loaded, default animations and the merge, shared and second light sets,
// world scenes, and everything returning to a managed block.
#include <gtest/gtest.h>

#include "SceneObjectFixtures.h"
#include "core/MemoryBlock.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/ModuleInstance.h"
#include "scene/RenderElement.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "scene/SceneProgress.h"
#include "scene/WorldScene.h"

std::string FullSceneForTests();

namespace {

using Calls = std::vector<std::string>;

struct CountingProgress : SceneProgress {
  int steps = 0, elements = 0, done = 0;
  void Callback() override { ++steps; }
  void Done() override { ++done; }
  void ElementBuilt() override { ++elements; }
};

// A renderer whose second mesh upload finds no device buffer.
class SecondUploadFails : public CapsRecordingGraphic {
protected:
  void DeviceUploadMesh(MeshBuffer& mesh, bool indexed) override {
    if (++uploads_ == 2) {
      mesh.slot = -1;
      mesh.bufferFlags &= ~MESHFLAG_DEVICE_BUFFER;
      return;
    }
    CapsRecordingGraphic::DeviceUploadMesh(mesh, indexed);
  }

private:
  int uploads_ = 0;
};

// A textured material; one level holding a frame module of two frames (one
// item each) and a matrix module with one item.
SceneSpec SmallScene(const std::string& texture) {
  SceneSpec spec;
  spec.textures = {texture};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  ModuleSpec legs;
  legs.name = "legs";
  legs.frames = {{Triangle(0)}, {Triangle(1)}};
  legs.materials = {0};
  ModuleSpec body;
  body.name = "body";
  body.matrixModule = true;
  body.matrices.resize(2);
  body.frames = {{Triangle(0)}};
  body.materials = {0};
  LevelSpec level;
  level.frameVectors = {Vector3(), Vector3()};
  level.modules = {legs, body};
  spec.animations = {AnimationSpec{"walk", 2.0f, {level}, {}}};
  return spec;
}

// Meshes named mesh0, mesh1, ... of one triangle each, centred at x = 10 i.
std::string MeshesFile(int count) {
  SceneFileBuilder b;
  b.Begin(1).Count(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string name = "mesh" + std::to_string(i);
    const std::string vertices = Vertices24({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    b.Begin(16, name.c_str()).Vec3Chunk(17, 10.0f * i, 0, 0).Vec3Chunk(18, -1, -1, -1).Vec3Chunk(19, 1, 1, 1);
    b.Begin(20).Count(1).Begin(32).IntChunk(35, 0);
    b.Begin(34).Count(3).Bytes(vertices.data(), vertices.size()).ListEnd().End();
    b.Begin(33).Count(1).Bytes(Faces({0, 1, 2}).data(), 6).ListEnd().End();
    b.End().ListEnd().End();
    b.End();
  }
  b.ListEnd().End();
  return b.Finish();
}

struct SceneObjectLifecycle : testing::Test {
  ScratchDir dir;
  std::string texture = dir / "wood.tga";
  std::string file = dir / "small.msh";
  SceneObjectLifecycle() {
    WriteWholeFile(texture, TgaBytes(4, 2));
    WriteWholeFile(file, WriteScene(SmallScene(texture)));
  }
};

TEST_F(SceneObjectLifecycle, UploadsAtOnceAndReleasesAtTheEnd) {
  CapsRecordingGraphic renderer;
  CountingProgress progress;
  {
    SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 1, &progress, 1, 1, 72, 1, 1, 0);
    EXPECT_EQ(renderer.Calls(), (Calls{"UploadMesh 0 indexed 3 vertices", "UploadMesh 1 indexed 3 vertices",
                                       "UploadMesh 2 indexed 3 vertices", "CreateTexture 0 4x2",
                                       "UploadTexture 0"}));
    // One step before each element and each texture, one report per
    // element built, and the end.
    EXPECT_EQ(progress.steps, 4);
    EXPECT_EQ(progress.elements, 3);
    EXPECT_EQ(progress.done, 1);

    // The renderer processes vertices in hardware: the scene's copy of the
    // vertices is gone, the faces stay for the release command.
    LodInstance* level = object.Animation(0)->Level(0);
    for (int32_t m = 0; m < 2; ++m) {
      ModuleInstance* module = level->Module(m);
      EXPECT_EQ(module->Source()->vertexData, nullptr);
      EXPECT_NE(module->Source()->faces, nullptr);
      EXPECT_EQ(module->Element(0, 0)->Mesh().vertices, nullptr);
      EXPECT_NE(module->Element(0, 0)->Mesh().indices, nullptr);
    }
    // The meshes draw from their device buffers.
    renderer.ClearCalls();
    renderer.Execute(level->DrawBlock());
    Calls draws;
    for (const std::string& line : renderer.Calls())
      if (line.rfind("DrawMesh", 0) == 0) draws.push_back(line);
    EXPECT_EQ(draws.size(), 2u);
    renderer.ClearCalls();
  }
  EXPECT_EQ(renderer.Calls(), (Calls{"ReleaseMesh 0 indexed", "ReleaseMesh 1 indexed", "ReleaseMesh 2 indexed",
                                     "ReleaseTexture 0"}));
  EXPECT_EQ(progress.steps, 8);
  // The renderer no longer remembers the object's lights and material.
  EXPECT_EQ(renderer.CurrentLights(), nullptr);
  EXPECT_EQ(renderer.CurrentMaterial(), nullptr);
}

TEST_F(SceneObjectLifecycle, GeometryStaysWhereTheDeviceHoldsNoCopy) {
  // Without hardware vertex processing nothing goes into device buffers and
  // the scene keeps its geometry.
  CapsRecordingGraphic software;
  software.caps.transformAndLighting = 0;
  {
    SceneObject object(nullptr, &software, file.c_str(), 1, 3, 1, 0, 1, nullptr, 1, 1, 72, 1, 1, 0);
    EXPECT_EQ(software.Calls(), (Calls{"CreateTexture 0 4x2", "UploadTexture 0"}));
    ModuleInstance* legs = object.Animation(0)->Level(0)->Module(0);
    EXPECT_NE(legs->Source()->vertexData, nullptr);
    EXPECT_EQ(legs->Element(0, 0)->Mesh().bufferFlags & MESHFLAG_DEVICE_BUFFER, 0u);
    EXPECT_EQ(legs->Element(0, 0)->Mesh().slot, -1);
  }

  // A module whose mesh found no device buffer keeps its geometry (it is
  // drawn from memory); the other module's goes.
  SecondUploadFails renderer;
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 1, nullptr, 1, 1, 72, 1, 1, 0);
  LodInstance* level = object.Animation(0)->Level(0);
  EXPECT_NE(level->Module(0)->Source()->vertexData, nullptr);
  EXPECT_NE(level->Module(0)->Element(1, 0)->Mesh().vertices, nullptr);
  EXPECT_EQ(level->Module(1)->Source()->vertexData, nullptr);
  renderer.ClearCalls();
  object.Animate(0.05f);  // frame 1: the mesh drawn from memory
  renderer.Execute(level->DrawBlock());
  Calls draws;
  for (const std::string& line : renderer.Calls())
    if (line.rfind("DrawMesh", 0) == 0) draws.push_back(line);
  EXPECT_EQ(draws.size(), 2u);
}

TEST_F(SceneObjectLifecycle, UnreadableFilesGiveEmptyObjects) {
  CapsRecordingGraphic renderer;
  std::string damaged = WriteScene(SmallScene(texture));
  damaged.resize(damaged.size() / 2);
  WriteWholeFile(dir / "damaged.msh", damaged);
  const std::string names[] = {dir / "missing.msh", dir / "damaged.msh"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    LogCapture log;
    renderer.ClearCalls();
    {
      SceneObject object(nullptr, &renderer, name.c_str(), 1, 3, 1, 1, 1, nullptr, 1, 1, 72, 1, 1, 1);
      EXPECT_FALSE(object.Loaded());
      EXPECT_EQ(object.AnimationCount(), 0);
      EXPECT_EQ(object.UploadChain(), nullptr);
      EXPECT_EQ(object.Materials()->TextureCount(), 0);
      object.Animate(1.0f);
      object.ShareLights(&object);
    }
    EXPECT_TRUE(renderer.Calls().empty());
    EXPECT_NE(log.text.find("could not be loaded"), std::string::npos);
  }
}

TEST_F(SceneObjectLifecycle, ScenesOfMeshesGetAnimations) {
  CapsRecordingGraphic renderer;
  WriteWholeFile(dir / "meshes.msh", MeshesFile(3));
  const std::string meshes = dir / "meshes.msh";
  {
    // Default animation: one animation of every mesh as a frame.
    SceneObject object(nullptr, &renderer, meshes.c_str(), 1, 3, 1, 1, 0, nullptr, 1, 1, 72, 1, 1, 0);
    ASSERT_EQ(object.AnimationCount(), 1);
    AnimationInstance* animation = object.Animation(0);
    EXPECT_STREQ(animation->Name(), "animation");
    EXPECT_EQ(animation->Duration(), 72.0f);
    ASSERT_EQ(animation->LevelCount(), 1);
    EXPECT_EQ(animation->Level(0)->frameCount, 3);
    ModuleInstance* module = animation->Level(0)->Module(0);
    EXPECT_EQ(module->ElementFrames(), 3);
    EXPECT_EQ(module->FramesPerSecond(), 24.0f);
    EXPECT_FLOAT_EQ(module->SecondsPerFrame(), 1.0f / 24.0f);
  }
  {
    // Otherwise one animation per mesh, named after it, at its centre.
    SceneObject object(nullptr, &renderer, meshes.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
    ASSERT_EQ(object.AnimationCount(), 3);
    EXPECT_STREQ(object.Animation(2)->Name(), "mesh2");
    EXPECT_EQ(object.Animation(2)->Duration(), 0.0f);
    EXPECT_EQ(object.Animation(2)->Level(0)->levelMatrix.m[3][0], 20.0f);
    // A rate of 0 plays frame 0 at one second per frame.
    EXPECT_EQ(object.Animation(2)->Level(0)->Module(0)->SecondsPerFrame(), 1.0f);
  }
  {
    // Merged, a scene of meshes has one "World" animation without levels:
    // nothing to draw.
    SceneObject object(nullptr, &renderer, meshes.c_str(), 1, 3, 1, 1, 0, nullptr, 1, 1, 72, 1, 1, 1);
    ASSERT_EQ(object.AnimationCount(), 1);
    EXPECT_STREQ(object.Animation(0)->Name(), "World");
    EXPECT_EQ(object.Animation(0)->LevelCount(), 0);
    EXPECT_EQ(object.Animation(0)->UploadChain(), nullptr);
  }
}

TEST_F(SceneObjectLifecycle, MergedAnimationsBecomeOneWorld) {
  SceneSpec spec;
  for (float x : {5.0f, 7.0f}) {
    ModuleSpec module;
    module.frames = {{Triangle()}};
    module.materials = {0};
    LevelSpec level;
    level.frameVectors = {Vector3(x, 0, 0)};
    level.modules = {module};
    spec.animations.push_back(AnimationSpec{"a", 0.0f, {level}, {}});
  }
  WriteWholeFile(dir / "two.msh", WriteScene(spec));
  const std::string two = dir / "two.msh";
  CapsRecordingGraphic renderer;
  SceneObject object(nullptr, &renderer, two.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 1);
  ASSERT_EQ(object.AnimationCount(), 1);
  LodInstance* level = object.Animation(0)->Level(0);
  ASSERT_EQ(level->ModuleCount(), 2);
  // Each module became a matrix module placed where its level was.
  EXPECT_TRUE(level->Module(1)->IsMatrixModule());
  renderer.Execute(level->DrawBlock());
  const Calls& calls = renderer.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetWorld 5 0 0"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetWorld 7 0 0"), calls.end());
}

TEST_F(SceneObjectLifecycle, LightsSharedAndSecondSet) {
  SceneSpec spec = SmallScene(texture);
  spec.lights.resize(2);
  spec.lights[1].type = 3;
  WriteWholeFile(dir / "lit.msh", WriteScene(spec));
  const std::string lit = dir / "lit.msh";
  CapsRecordingGraphic renderer;
  SceneObject source(nullptr, &renderer, lit.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  SceneObject object(nullptr, &renderer, file.c_str(), 1, 3, 1, 0, 0, nullptr, 1, 1, 72, 1, 1, 0);
  EXPECT_EQ(source.Lights().First()->count, 2);
  object.ShareLights(&source);
  for (int32_t m = 0; m < 2; ++m) {
    const LightSelection& lights = object.Animation(0)->Level(0)->Module(m)->Lights();
    EXPECT_EQ(lights.set, source.Lights().First());
    EXPECT_EQ(lights.on[0], 1);
    EXPECT_EQ(lights.on[1], 1);
    EXPECT_EQ(lights.on[2], 0);
  }
  object.UseSecondLightSet();
  EXPECT_EQ(object.Animation(0)->Level(0)->Module(0)->Lights().set, object.Lights().Second());
}

TEST_F(SceneObjectLifecycle, WorldSceneUploadsInItsOwnBlock) {
  CapsRecordingGraphic renderer;
  {
    WorldScene world(file.c_str(), &renderer, 1, 3, 0x100000, nullptr, 1, 1, 72, 1, 1);
    ASSERT_NE(world.Object(), nullptr);
    EXPECT_EQ(world.Object()->Block(), &world.Block());
    EXPECT_EQ(world.Object()->AnimationCount(), 1);
    EXPECT_EQ(renderer.Calls().size(), 5u);  // three meshes and the texture
    world.UseSecondLightSet();
    EXPECT_EQ(world.Object()->Animation(0)->Level(0)->Module(1)->Lights().set,
              world.Object()->Lights().Second());
    renderer.ClearCalls();
  }
  EXPECT_EQ(renderer.Calls().size(), 4u);  // released
}

// Managed blocks instead of the system heap, for the tests that count what
// a block holds.
struct ManagedBlocks {
  uint32_t saved = MemoryBlockGlobalMode;
  ManagedBlocks() { MemoryBlockGlobalMode = MEMBLOCK_MANAGED; }
  ~ManagedBlocks() { MemoryBlockGlobalMode = saved; }
};

TEST_F(SceneObjectLifecycle, EverythingReturnsToTheBlock) {
  ManagedBlocks managed;
  CapsRecordingGraphic renderer;
  MemoryBlock block(MEMBLOCK_MANAGED, 4 << 20, "Scene object test block");
  {
    SceneObject object(&block, &renderer, file.c_str(), 1, 3, 1, 0, 1, nullptr, 1, 1, 72, 1, 1, 0);
    EXPECT_TRUE(object.Loaded());
    EXPECT_GT(block.UsedChunkCount(), 0);
  }
  EXPECT_EQ(block.UsedChunkCount(), 0);

  // Blocks too small at every point of the building: whatever is built
  // draws, and everything returns.
  LogCapture log;
  int short_ = 0;
  for (int32_t size = 2048; size < 48 * 1024; size += 512) {
    MemoryBlock small(MEMBLOCK_MANAGED, size, "Small scene object block");
    {
      SceneObject object(&small, &renderer, file.c_str(), 1, 3, 1, 0, 1, nullptr, 1, 1, 72, 1, 1, 0);
      if (!object.Loaded()) ++short_;
      object.Animate(0.5f);
      for (int32_t a = 0; a < object.AnimationCount(); ++a)
        for (int32_t l = 0; l < object.Animation(a)->LevelCount(); ++l)
          renderer.Execute(object.Animation(a)->Level(l)->DrawBlock());
    }
    ASSERT_EQ(small.UsedChunkCount(), 0) << size;
  }
  EXPECT_GT(short_, 0);
}


TEST_F(SceneObjectLifecycle, EverySectionOfAFullSceneBuildsAndDraws) {
  // A scene with every section (meshes, animations with frame and matrix
  // modules, lights, placements of nothing) under every combination of the
  // choices that change what is built: it builds, draws every level at
  // several times, and releases.
  WriteWholeFile(dir / "full.msh", FullSceneForTests());
  const std::string full = dir / "full.msh";
  CapsRecordingGraphic renderer;
  for (int options = 0; options < 32; ++options) {
    SCOPED_TRACE(options);
    const int materials = options & 1, defaults = (options >> 1) & 1, now = (options >> 2) & 1;
    const int sort = (options >> 3) & 1, merge = (options >> 4) & 1;
    SceneObject object(nullptr, &renderer, full.c_str(), 16, 1, materials, defaults, now, nullptr, 1, 1, 0x40,
                       2, sort, merge);
    EXPECT_TRUE(object.Loaded());
    EXPECT_GT(object.AnimationCount(), 0);
    if (!now) renderer.Execute(object.UploadChain());
    for (float time : {0.0f, 0.04f, 0.5f, 7.0f}) {
      object.Animate(time);
      for (int32_t a = 0; a < object.AnimationCount(); ++a)
        for (int32_t l = 0; l < object.Animation(a)->LevelCount(); ++l)
          renderer.Execute(object.Animation(a)->Level(l)->DrawBlock());
    }
    renderer.Command(GC_FlushTransparent);
    if (!now) renderer.Execute(object.ReleaseChain());
  }
}
}  // namespace
