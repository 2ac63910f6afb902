// The menu engine in the game application: set up on the renderer over the
// screen of the settings, updated in every menu and race frame (a sprite
// changed since the last frame is rebuilt in the next one), its head chain
// opening the 2D layer of every frame, and the game drawn headless on the
// OpenGL device with the layer's matrices set in every frame and nothing
// left behind at the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/MemoryBlock.h"
#include "database/Database.h"
#include "display/DisplayObject.h"
#include "display/MenuEngine.h"
#include "render/RecordingGraphic.h"
#include "render/gl/DirectXGraphic.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::GameFolder;
using apptest::LogLines;

MultiApiGraphic* MakeRecording(MemoryBlock& block) { return NewInBlock<RecordingGraphic>(block); }

// A sprite that counts its rebuilds (the counter outlives it: the shutdown
// deletes sprites still in the pool).
class CountingSprite : public DisplayObject {
public:
  CountingSprite(MenuEngine* engine, int32_t slot, int32_t* rebuilds)
      : DisplayObject(engine, slot), rebuilds_(rebuilds) {}
  void SetColor(uint32_t) override {}
  void Rotate(float, float, float) override {}
  void ReleaseDeviceData() override {}
  void BuildIndices() override {}
  void Rebuild() override {
    ++*rebuilds_;
    dirty_ = 0;
  }

private:
  int32_t* rebuilds_;
};

CountingSprite* AddSprite(MenuEngine& engine, int32_t* rebuilds) {
  const int32_t slot = engine.FindFreeSpriteSlot();
  if (slot < 0) return nullptr;
  auto* sprite = new (&engine.Block()) CountingSprite(&engine, slot, rebuilds);
  return static_cast<CountingSprite*>(engine.StoreSprite(sprite, false));
}

// The frame brackets, presents and the 2D layer's matrices of a recording.
std::vector<std::string> LayerCalls(const RecordingGraphic& r) {
  std::vector<std::string> out;
  for (const std::string& c : r.Calls()) {
    if (c == "BeginFrame" || c == "EndFrame" || c == "Present") out.push_back(c);
    if (c.rfind("SetView ", 0) == 0) out.push_back("SetView");
    if (c.rfind("SetProjection ", 0) == 0) out.push_back("SetProjection");
  }
  return out;
}

class GameAppMenuEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_FALSE(folder_.path.empty());
    SKIP_WITHOUT_OPENGL();
    folder_.WriteScript(apptest::EntryScript());
  }

  GameFolder folder_;
};

// The screen and the surface format come from the settings; the pools and
// the lens are the game's.
TEST_F(GameAppMenuEngineTest, TheMenuEngineIsSetUpOnTheRendererOverTheScreen) {
  struct Case {
    const char* name;
    bool settings;
    int32_t surfaceFormat;  // written into the sample's device row; -1 leaves it
    uint32_t width;
    uint32_t height;
    int32_t expectedFormat;
  };
  const Case cases[] = {
      {"sample", true, -1, 800, 600, 32},
      {"16-bit textures", true, 16, 800, 600, 16},
      // Nothing to read: the default screen and a format of 0, which the
      // scene loads take as their usual 32-bit textures.
      {"no settings", false, -1, 640, 480, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_ / "Database");
    if (c.settings) {
      ASSERT_TRUE(folder_.CopySampleSettings());
      if (c.surfaceFormat >= 0) {
        Database db(nullptr);
        const std::string file = folder_ / "Database/Local.bdb";
        ASSERT_TRUE(db.Load(file.c_str()));
        ASSERT_TRUE(db.SetIntData("VideoDevice.SurfaceFormat", ROW_KEY, 1, c.surfaceFormat));
        ASSERT_TRUE(db.Save(file.c_str(), 0));
      }
    }
    GameApp app;
    app.SetRendererMaker(&MakeRecording);
    ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
    MenuEngine* engine = app.menuEngine;
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Renderer(), app.renderer);
    const ViewportDesc& v = engine->Viewport();
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.y, 0u);
    EXPECT_EQ(v.width, c.width);
    EXPECT_EQ(v.height, c.height);
    EXPECT_EQ(engine->SurfaceFormat(), c.expectedFormat);
    EXPECT_EQ(engine->KitCapacity(), 512);
    EXPECT_EQ(engine->SpriteCapacity(), 131072);
    EXPECT_EQ(engine->MultiStage(), 1);
    ASSERT_NE(engine->HeadChain(), nullptr);
    ASSERT_NE(engine->Lens(), nullptr);
    EXPECT_FLOAT_EQ(engine->Lens()->nearZ, 10.0f);
    EXPECT_FLOAT_EQ(engine->Lens()->farZ, 3000.0f);
    // One unit of the screen plane is one pixel: the camera stands back
    // (w/2) / tan(24 degrees) from the middle of the screen.
    ASSERT_NE(engine->LayerCamera(), nullptr);
    const float w = static_cast<float>(c.width);
    EXPECT_FLOAT_EQ(engine->LayerCamera()->eye.x, w / 2.0f);
    EXPECT_FLOAT_EQ(engine->LayerCamera()->eye.y, static_cast<float>(c.height) / 2.0f);
    EXPECT_NEAR(engine->LayerCamera()->eye.z, -(w / 2.0f) / std::tan(0.41887903f), 1e-3);
  }
}

// Menu frames present at their end, a race frame at its start; in both the
// 2D layer opens after the frame begins with the head chain, and the engine
// rebuilds what changed since the frame before.
TEST_F(GameAppMenuEngineTest, EveryFrameUpdatesTheEngineAndOpensThe2DLayerWithItsHeadChain) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  GameApp app;
  app.SetRendererMaker(&MakeRecording);
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  auto* r = static_cast<RecordingGraphic*>(app.renderer);
  MenuEngine& engine = *app.menuEngine;

  int32_t rebuilds = 0;
  CountingSprite* sprite = AddSprite(engine, &rebuilds);
  ASSERT_NE(sprite, nullptr);
  r->ClearCalls();

  sprite->Invalidate();
  app.MenuFrame(1);
  EXPECT_EQ(rebuilds, 1);
  app.MenuFrame(1);  // nothing changed
  EXPECT_EQ(rebuilds, 1);
  sprite->Invalidate();
  app.RaceFrame(1);
  EXPECT_EQ(rebuilds, 2);
  app.MenuFrame(1);
  EXPECT_EQ(rebuilds, 2);

  const std::vector<std::string> menu = {"BeginFrame", "SetView", "SetProjection", "EndFrame", "Present"};
  const std::vector<std::string> race = {"Present", "BeginFrame", "SetView", "SetProjection", "EndFrame"};
  std::vector<std::string> expected;
  for (const auto* frame : {&menu, &menu, &race, &menu}) expected.insert(expected.end(), frame->begin(), frame->end());
  EXPECT_EQ(LayerCalls(*r), expected);

  // The head chain's states: culling off from the first frame on (the
  // renderer sends a state only when it changes), the whole screen, no
  // transparent sorting.
  const auto& calls = r->Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetCullMode 4"), 1);
  const auto cull = std::find(calls.begin(), calls.end(), "SetCullMode 4");
  EXPECT_GT(cull, std::find(calls.begin(), calls.end(), "BeginFrame"));
  EXPECT_LT(cull, std::find(calls.begin(), calls.end(), "EndFrame"));
  EXPECT_TRUE(ViewportDesc::Equals(r->CurrentViewport(), engine.Viewport()));
  EXPECT_FALSE(r->SortingOn());
}

// A renderer that notes the view matrices it is given inside each frame.
class ObservedGraphic : public DirectXGraphic {
public:
  ObservedGraphic() : DirectXGraphic(GameApp::kRendererTextures, GameApp::kRendererBuffers) {}
  int32_t framesBegun = 0;
  int32_t framesWithLayerView = 0;
  Matrix4 lastView;

protected:
  void DeviceBeginFrame() override {
    ++framesBegun;
    viewInFrame_ = false;
    DirectXGraphic::DeviceBeginFrame();
  }
  void DeviceEndFrame() override {
    if (viewInFrame_) ++framesWithLayerView;
    DirectXGraphic::DeviceEndFrame();
  }
  void DeviceSetTransform(TransformKind kind, const Matrix4& matrix) override {
    if (kind == TransformKind::kView && FrameOpen()) {
      viewInFrame_ = true;
      lastView = matrix;
    }
    DirectXGraphic::DeviceSetTransform(kind, matrix);
  }

private:
  bool viewInFrame_ = false;
};
MultiApiGraphic* MakeObserved(MemoryBlock& block) { return NewInBlock<ObservedGraphic>(block); }

// The game headless on the OpenGL device: every menu frame draws the 2D
// layer with the engine's camera, and the shutdown gives back every block's
// memory, a sprite still in the pool included.
TEST_F(GameAppMenuEngineTest, TheGameDrawsTheMenuLayerHeadlessAndFreesItAll) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  const uint32_t savedMode = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  LogLines log;
  int32_t rebuilds = 0;
  {
    GameApp app;
    app.SetRendererMaker(&MakeObserved);
    RunLimit limit;
    limit.frames = 6;
    app.SetRunLimit(limit);
    ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
    CountingSprite* sprite = AddSprite(*app.menuEngine, &rebuilds);
    ASSERT_NE(sprite, nullptr);
    sprite->Invalidate();
    EXPECT_EQ(app.RunLoop(), 0);
    EXPECT_EQ(app.FramesDrawn(), 6);
    auto* observed = static_cast<ObservedGraphic*>(app.renderer);
    EXPECT_EQ(observed->framesBegun, 6);
    EXPECT_EQ(observed->framesWithLayerView, 6);
    EXPECT_EQ(std::memcmp(&observed->lastView, &app.menuEngine->Lens()->view, sizeof(Matrix4)), 0);
    EXPECT_EQ(rebuilds, 1);
  }
  MemoryBlockGlobalMode = savedMode;
  EXPECT_FALSE(log.Has("You forgot a free")) << log.text;
  EXPECT_TRUE(log.Has("dtor\n"));
}

}  // namespace
