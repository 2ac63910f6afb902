// Kit pool: slots, loading, deletion, the per-frame animation on the clock,
// and a kit's scene object with its use-counted texture upload.
#include "DisplayTestSupport.h"
#include "platform/Clock.h"
#include "render/MaterialDesc.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/SceneObject.h"
#include "tests/core/LogCapture.h"
#include "tests/scene/SceneObjectFixtures.h"

namespace {

struct CountingClock {
  uint32_t now = 0;
  int reads = 0;
  static uint32_t Read(void* context) {
    auto* self = static_cast<CountingClock*>(context);
    ++self->reads;
    return self->now;
  }
  CountingClock() { platform::SetClockSource(&Read, this); }
  ~CountingClock() { platform::SetClockSource(nullptr, nullptr); }
};

// One textured material and one animation whose module shows one triangle
// in frame 0 and two in frame 1 (24 frames a second).
SceneSpec TexturedScene(const std::string& texture) {
  SceneSpec spec;
  spec.textures = {texture};
  spec.materials = {MaterialSpec{"m0", 0, {StageSpec()}}};
  ModuleSpec module;
  module.frames = {{Triangle(0)},
                   {ItemGeometry{{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                  Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}}}};
  module.materials = {0};
  LevelSpec level;
  level.frameVectors = {Vector3(), Vector3()};
  level.modules = {module};
  spec.animations = {AnimationSpec{"spin", 2.0f, {level}, {}}};
  return spec;
}

}  // namespace

using KitPoolTest = EngineFixture;

TEST_F(KitPoolTest, KitsTakeTheLowestSlotAndLoadTheirFile) {
  TestKit* a = NewTestKit("a.msh");
  TestKit* b = NewTestKit("b.msh");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Slot(), 0);
  EXPECT_EQ(b->Slot(), 1);
  EXPECT_EQ(a->loads, 1);
  EXPECT_EQ(b->loadedName, "b.msh");
  EXPECT_EQ(engine.KitCount(), 2);
  EXPECT_EQ(engine.KitBitmap()->Words()[0], 0x3u);
  EXPECT_EQ(engine.KitAt(1), b);

  // Deleted whatever its use count.
  a->Acquire(&renderer);
  engine.DeleteKit(a);
  EXPECT_EQ(engine.KitCount(), 1);
  EXPECT_EQ(engine.KitAt(0), nullptr);
  EXPECT_EQ(engine.KitBitmap()->Words()[0], 0x2u);
  EXPECT_EQ(NewTestKit()->Slot(), 0);

  // A full pool (8 kits) gives no slot.
  for (int i = 2; i < 8; ++i) ASSERT_NE(NewTestKit(), nullptr);
  EXPECT_EQ(engine.FindFreeKitSlot(), -1);

  // Kits not held by their slot are refused.
  LogCapture log;
  EXPECT_EQ(engine.StoreKit(new (&engine.Block()) TestKit(&engine, 3), "x"), nullptr);
  TestKit stray(&engine, 3);
  engine.DeleteKit(&stray);
  EXPECT_EQ(engine.KitCount(), 8);
  EXPECT_EQ(log.lines, 2);
}

TEST_F(KitPoolTest, UpdateReadsTheClockOnlyWithKits) {
  CountingClock clock;
  NewTestSprite()->SetArea(0);
  engine.Update();
  EXPECT_EQ(clock.reads, 0);
  TestKit* kit = NewTestKit();
  engine.Update();
  EXPECT_EQ(clock.reads, 1);
  engine.DeleteKit(kit);
  engine.Update();
  EXPECT_EQ(clock.reads, 1);
}

TEST_F(KitPoolTest, SceneKitUploadsPerUseCycleAndAnimatesOnTheClock) {
  ScratchDir dir;
  WriteWholeFile(dir / "wood.tga", TgaBytes(2, 2));
  WriteWholeFile(dir / "kit.msh", WriteScene(TexturedScene(dir / "wood.tga")));
  CountingClock clock;
  TestKit* kit = NewTestKit(dir / "kit.msh", true);
  ASSERT_NE(kit->Scene(), nullptr);
  ASSERT_TRUE(kit->Scene()->Loaded());
  // Loading uploads nothing; the textures go up with the first acquire.
  EXPECT_TRUE(renderer.Calls().empty());
  EXPECT_EQ(kit->Scene()->Options().textureFormat, 32);

  kit->Acquire(&renderer);
  EXPECT_EQ(renderer.Calls(), (std::vector<std::string>{"CreateTexture 0 2x2", "UploadTexture 0"}));
  renderer.ClearCalls();
  kit->Acquire(&renderer);
  kit->Release(&renderer);
  EXPECT_TRUE(renderer.Calls().empty());
  kit->Release(&renderer);
  EXPECT_EQ(renderer.Calls(), std::vector<std::string>{"ReleaseTexture 0"});
  // Releases past the acquires are counted: the next acquire uploads
  // nothing until the count is back at 0.
  renderer.ClearCalls();
  kit->Release(&renderer);
  EXPECT_EQ(kit->UseCount(), -1);
  kit->Acquire(&renderer);
  EXPECT_TRUE(renderer.Calls().empty());
  kit->Acquire(&renderer);
  EXPECT_EQ(renderer.Calls().size(), 2u);

  // Depth buffer off and on for every material of the kit.
  MaterialDesc* material = kit->Scene()->Materials()->Material(0);
  kit->EnableZBuffer();
  EXPECT_EQ(material->depth.mode, ZMODE_TEST_WRITE);
  EXPECT_EQ(material->depth.apply, ZAPPLY_MODE);
  kit->DisableZBuffer();
  EXPECT_EQ(material->depth.mode, ZMODE_OFF);

  // The engine's update shows the frame of the clock's time: 50 ms is frame
  // 1 at 24 frames a second.
  ASSERT_EQ(kit->Scene()->AnimationCount(), 1);
  LodInstance* level = kit->Scene()->Animation(0)->Level(0);
  auto facesDrawn = [&] {
    renderer.ClearCalls();
    renderer.Execute(level->DrawBlock());
    const std::vector<std::string> lines = LinesWith("DrawMesh");
    return lines.size() == 1 ? lines[0] : std::string("none");
  };
  EXPECT_EQ(facesDrawn(), "DrawMesh list indexed 1 faces stride 24");
  clock.now = 50;
  engine.Update();
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(facesDrawn(), "DrawMesh list indexed 2 faces stride 24");
}
