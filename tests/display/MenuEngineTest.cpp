/*
 * Checks the menu engine's set-up. Before Init it reports fixed start values and has neither a
 * head chain nor a free sprite slot. Init copies the pool sizes, viewport and lens distances, and
 * places a camera whose screen plane maps pixel for pixel onto clip space. A second Init, a null
 * renderer or an empty pool is refused. The fixture's head chain is read record by record, then
 * run after another chain to show that it restores the 2D state.
 */
#include <cmath>

#include "DisplayTestSupport.h"
#include "core/Stopwatch.h"
#include "platform/Clock.h"
#include "tests/core/LogCapture.h"

TEST(MenuEngineSetUp, StartValuesBeforeAndAfterInit) {
  MenuEngine engine;
  EXPECT_EQ(engine.SurfaceFormat(), 32);
  EXPECT_EQ(engine.MultiStage(), 1);
  EXPECT_EQ(engine.DefaultColourShadingMode(), 17u);
  EXPECT_EQ(engine.DefaultAlphaShadingMode(), 17u);
  EXPECT_EQ(engine.DefaultBlendingMode(), 4);
  EXPECT_EQ(engine.HeadChain(), nullptr);
  EXPECT_EQ(engine.FindFreeSpriteSlot(), -1);

  RecordingGraphic renderer;
  ViewportDesc viewport;
  viewport.width = 800;
  viewport.height = 600;
  // The arguments are read back below: 512 kit slots, 131072 sprite slots, surface format 16, near
  // 10, far 3000, and 0, which MultiStage then reports.
  ASSERT_TRUE(engine.Init(&renderer, viewport, 512, 131072, 16, 10.0f, 3000.0f, 0));
  EXPECT_EQ(engine.ScreenVertexFormat(), kVertexFormatScreen);
  EXPECT_EQ(engine.LocalVertexFormat(), kVertexFormat3D);
  EXPECT_EQ(engine.SurfaceFormat(), 16);
  EXPECT_EQ(engine.MultiStage(), 0);
  EXPECT_EQ(engine.SpriteCapacity(), 131072);
  EXPECT_EQ(engine.KitCapacity(), 512);
  EXPECT_EQ(engine.GetViewportWidth(), 800);
  EXPECT_EQ(engine.GetViewportHeight(), 600);
  EXPECT_EQ(MenuEngine::GetUnitScale(), 1.0f);
  EXPECT_EQ(engine.VideoRecord()->fileName[0], '\0');
  EXPECT_EQ(engine.CursorRecord()->material, nullptr);

  // The camera sits so that one unit of the screen plane is one pixel.
  const Camera* camera = engine.LayerCamera();
  EXPECT_FLOAT_EQ(camera->eye.x, 400.0f);
  EXPECT_FLOAT_EQ(camera->eye.y, 300.0f);
  EXPECT_NEAR(camera->eye.z, -898.4f, 0.05f);
  EXPECT_NEAR(engine.Lens()->aspect, 1.3333f, 1e-4f);
  EXPECT_EQ(engine.Lens()->nearZ, 10.0f);
  EXPECT_EQ(engine.Lens()->farZ, 3000.0f);
  EXPECT_EQ(engine.Lens()->view.m[3][0], camera->view.m[3][0]);
  // A point of the screen plane lands on the pixel grid: x = 0 goes to the
  // left edge of clip space, x = 800 to the right edge.
  for (float x : {0.0f, 800.0f}) {
    const Vector3 v = engine.Lens()->view.TransformPoint(Vector3(x, 300.0f, 0.0f));
    // Going by the head's SetView values -400 -300 898.4, x = 800 lands at 400 at a depth of about
    // 898.4, so a result of 1 needs cot ≈ 2.246; x = 0 lands at -400 and gives -1.
    EXPECT_NEAR(v.x * engine.Lens()->cot / v.z, x == 0.0f ? -1.0f : 1.0f, 1e-4f);
  }

  // A second Init is refused and changes nothing.
  LogCapture log;
  EXPECT_FALSE(engine.Init(&renderer, viewport, 4, 4, 32, 1.0f, 2.0f, 1));
  EXPECT_EQ(engine.SpriteCapacity(), 131072);
}

TEST(MenuEngineSetUp, RefusesEmptyPoolsAndMissingRenderer) {
  LogCapture log;
  RecordingGraphic renderer;
  ViewportDesc viewport;
  // There are three cases, each on a fresh engine: no renderer, zero kit slots and a negative
  // sprite count. A refused Init leaves both pools with no free slot.
  for (auto [r, kits, sprites] : {std::tuple<MultiApiGraphic*, int, int>{nullptr, 4, 4},
                                  {&renderer, 0, 4}, {&renderer, 4, -1}}) {
    MenuEngine engine;
    EXPECT_FALSE(engine.Init(r, viewport, kits, sprites, 32, 10.0f, 3000.0f, 1));
    EXPECT_EQ(engine.FindFreeSpriteSlot(), -1);
    EXPECT_EQ(engine.FindFreeKitSlot(), -1);
  }
  EXPECT_GE(log.lines, 3);
}

using MenuEngineTest = EngineFixture;

TEST_F(MenuEngineTest, HeadChainRecordsAndWhatTheyDo) {
  GraphicCommand* head = engine.HeadChain();
  const int32_t ops[] = {GC_SetViewport,   GC_SetCullMode,        GC_SetClipping,
                         GC_SetViewMatrix, GC_SetProjectionMatrix, GC_SortTransparentOff};
  GraphicCommand* c = head;
  for (int32_t op : ops) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->op, op);
    c = c->next;
  }
  EXPECT_EQ(c, nullptr);
  // The records sit in one array, so head[1] and head[2] are the cull-mode and clipping records;
  // the renderer reports their values as "SetCullMode 4" and "SetClipping 1" below.
  EXPECT_EQ(*static_cast<int32_t*>(head[1].data), 4);
  EXPECT_EQ(*static_cast<int32_t*>(head[2].data), 64);
  EXPECT_EQ(head[5].data, nullptr);

  // Run after another layer left its own states behind: the head puts back
  // the full screen, no culling, clipping, the 2D matrices and no sorting.
  ViewportDesc small;
  small.width = 100;
  small.height = 50;
  int32_t ccw = CULL_CCW, clippingOff = 0;
  GraphicCommand other[4] = {{GC_SetViewport, &small, &other[1]},
                             {GC_SetCullMode, &ccw, &other[2]},
                             {GC_SetClipping, &clippingOff, &other[3]},
                             {GC_SortTransparentOn, nullptr, nullptr}};
  renderer.Execute(other);
  renderer.ClearCalls();
  renderer.Execute(head);
  const std::vector<std::string> expected = {
      "SetViewport 0 0 800 600 0 1", "SetCullMode 4", "SetClipping 1",
      "SetView -400 -300 898.4",    "SetProjection 0 0 -10.03"};
  ASSERT_EQ(renderer.Calls().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(renderer.Calls()[i].substr(0, expected[i].size()), expected[i]) << renderer.Calls()[i];
  EXPECT_FALSE(renderer.SortingOn());
}
