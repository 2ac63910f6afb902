// The renderer in the game application: its place in the start-up and the
// shutdown, the commands of the start-up and of every frame, a renderer that
// does not initialise, the PC evaluation after a setup, and the game drawn
// headless on the OpenGL device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/BlockObject.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "database/Database.h"
#include "platform/sdl/SdlWindow.h"
#include "render/RecordingGraphic.h"
#include "render/gl/DirectXGraphic.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::GameFolder;
using apptest::LogLines;
using apptest::StepTrace;

MultiApiGraphic* MakeRecording(MemoryBlock& block) { return NewInBlock<RecordingGraphic>(block); }

// A device that cannot be made.
class FailingGraphic : public RecordingGraphic {
public:
  int32_t Init(int32_t, uint32_t, void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) override {
    return 0;
  }
};
MultiApiGraphic* MakeFailing(MemoryBlock& block) { return NewInBlock<FailingGraphic>(block); }

// A machine without hardware transform, 1500 thousand vertices a second and
// 8 MB of textures, whose device has no filtering features.
class SlowMachineGraphic : public RecordingGraphic {
public:
  int32_t EvaluatePC(PcEvaluation* record) override {
    record->hardwareTnL = 0;
    record->vertexRate = 1500;
    record->textureMemory = 8.0f;
    return 0;
  }
  void GetDeviceCaps(DeviceCaps* caps) override {
    RecordingGraphic::GetDeviceCaps(caps);
    caps->textureFeatures = 0;
  }
};
MultiApiGraphic* MakeSlowMachine(MemoryBlock& block) { return NewInBlock<SlowMachineGraphic>(block); }

// The frame-level lines of a recording: frames, presents and clears.
std::vector<std::string> FrameCalls(const RecordingGraphic& r) {
  std::vector<std::string> out;
  for (const std::string& c : r.Calls())
    if (c == "BeginFrame" || c == "EndFrame" || c == "Present" || c.rfind("Clear ", 0) == 0 ||
        c.rfind("Init ", 0) == 0 || c.rfind("SetCullMode", 0) == 0 || c.rfind("SetFillMode", 0) == 0)
      out.push_back(c);
  return out;
}

class GameAppRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_FALSE(folder_.path.empty());
    ASSERT_TRUE(folder_.CopySampleSettings());
    folder_.WriteScript(apptest::EntryScript());
  }

  GameFolder folder_;
};

TEST_F(GameAppRendererTest, TheStartUpPreparesTheDeviceAndEveryFrameIsPresented) {
  GameApp app;
  app.SetRendererMaker(&MakeRecording);
  // The start-up chain's words are 1 and 1, what a fresh device has: the
  // renderer's state cache sends nothing for them. Other words show where
  // the chain runs.
  app.video->cullMode = 2;
  app.video->fillMode = 2;
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  auto* r = static_cast<RecordingGraphic*>(app.renderer);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(app.video->renderer, app.renderer);
  // Full screen in the sample's mode, then cull and fill modes, then a
  // black clear of colour and depth.
  EXPECT_EQ(FrameCalls(*r), (std::vector<std::string>{"Init 0 0x3 800x600 32 bits", "SetCullMode 2",
                                                      "SetFillMode 2", "Clear 3 0x00000000 1 0"}));
  const ClearValues& clear = r->CurrentClearValues();
  EXPECT_EQ(clear.colour, 0u);
  EXPECT_EQ(clear.z, 1.0f);
  EXPECT_EQ(clear.flags, CLEAR_COLOUR | CLEAR_DEPTH);

  // Menu frames present at their end; a race frame at its start.
  r->ClearCalls();
  app.MenuFrame(1);
  app.MenuFrame(1);
  app.RaceFrame(1);
  app.MenuFrame(1);
  const std::vector<std::string> menu = {"Clear 2 0x00000000 1 0", "BeginFrame", "EndFrame", "Present"};
  const std::vector<std::string> race = {"Present", "Clear 2 0x00000000 1 0", "BeginFrame", "EndFrame"};
  // The first frame's 2D layer switches culling off; it stays off.
  const std::vector<std::string> first = {"Clear 2 0x00000000 1 0", "BeginFrame", "SetCullMode 4", "EndFrame",
                                          "Present"};
  std::vector<std::string> expected;
  for (const auto* frame : {&first, &menu, &race, &menu}) expected.insert(expected.end(), frame->begin(), frame->end());
  EXPECT_EQ(FrameCalls(*r), expected);

  // The loop draws one presented frame per turn.
  r->ClearCalls();
  RunLimit limit;
  limit.frames = 3;
  app.SetRunLimit(limit);
  EXPECT_EQ(app.RunLoop(), 0);
  const auto calls = FrameCalls(*r);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Present"), 3);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginFrame"), 3);
}

TEST_F(GameAppRendererTest, ARendererThatDoesNotInitialiseStopsTheStartUp) {
  LogLines log;
  StepTrace trace;
  auto* app = new GameApp();
  app->SetRendererMaker(&MakeFailing);
  EXPECT_EQ(app->Init(nullptr, nullptr, nullptr, 1), -1);
  EXPECT_TRUE(log.Has("GameZD: the renderer did not initialise a 800 x 600 device in 32 bits on the \"offscreen\" "
                      "video driver; the game stops"))
      << log.text;
  ASSERT_FALSE(trace.steps.empty());
  EXPECT_EQ(trace.steps.back(), "device flags 0");
  EXPECT_FALSE(app->window->IsShown());
  trace.steps.clear();
  delete app;
  // The flags, saved as 0 before the device was tried, are 1 again.
  Database db(nullptr);
  ASSERT_TRUE(db.Load((folder_ / "Database/Local.bdb").c_str()));
  EXPECT_EQ(db.GetIntData("Options.bInit_GraphicDevice", 0, 0), 1);
  EXPECT_EQ(db.GetIntData("Options.bInit_SoundDevice", 0, 0), 1);
  EXPECT_NE(std::find(trace.steps.begin(), trace.steps.end(), "delete renderer"), trace.steps.end());
  EXPECT_EQ(std::find(trace.steps.begin(), trace.steps.end(), "ZandrelDestructor") - trace.steps.begin(), 2);
}

// The automatic display quality after a start that showed the setup dialog:
// in memory first, in the file with the shutdown's save.
TEST_F(GameAppRendererTest, ThePcEvaluationWritesTheAutomaticQualityAfterASetup) {
  const std::string file = folder_ / "Database/Local.bdb";
  {
    Database db(nullptr);
    ASSERT_TRUE(db.Load(file.c_str()));
    db.SetIntData("Options.ConfigVideo", 1, 1, 3);
    ASSERT_TRUE(db.Save(file.c_str(), 0));
  }
  const char* columns[] = {"TexDepth", "TexFilter", "FarClip", "LOD_Shadow", "LOD_World", "LOD_Horse",
                           "LOD_Texture_World", "LOD_Texture_Horse"};
  auto row5 = [&](Database& db) {
    std::vector<int32_t> values;
    for (const char* c : columns) values.push_back(db.GetIntData((std::string("ConfigVideo.") + c).c_str(), 1, 5));
    return values;
  };
  const std::vector<int32_t> sample = {16, 2, 3000, 1, 3, 2, 3, 2};
  const std::vector<int32_t> slowMachine = {16, 1, 1000, 1, 1, 1, 2, 1};

  {  // No setup at this start: nothing is evaluated or written.
    LogLines log;
    GameApp app;
    app.SetRendererMaker(&MakeSlowMachine);
    RunLimit limit;
    limit.frames = 1;
    app.SetRunLimit(limit);
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_FALSE(log.Has("---- PC Eval")) << log.text;
    EXPECT_EQ(row5(*app.LocalDatabase()), sample);
    EXPECT_EQ(app.LocalDatabase()->GetIntData("Options.ConfigVideo", 1, 1), 3);
  }
  {
    LogLines log;
    GameApp app;
    app.setupShown = 1;
    app.SetRendererMaker(&MakeSlowMachine);
    RunLimit limit;
    limit.frames = 1;
    app.SetRunLimit(limit);
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(log.Has("---- PC Eval ---------\nHTnL : 0, RAM texture : 8.0, Ktris : 1500\n, ")) << log.text;
    EXPECT_EQ(row5(*app.LocalDatabase()), slowMachine);
    EXPECT_EQ(app.LocalDatabase()->GetIntData("Options.ConfigVideo", 1, 1), 5);
  }
  Database saved(nullptr);
  ASSERT_TRUE(saved.Load(file.c_str()));
  EXPECT_EQ(row5(saved), slowMachine);
  EXPECT_EQ(saved.GetIntData("Options.ConfigVideo", 1, 1), 5);
  // The other quality rows are untouched.
  EXPECT_EQ(saved.GetIntData("ConfigVideo.FarClip", 1, 1), 1000);
  EXPECT_EQ(saved.GetIntData("ConfigVideo.TexDepth", 1, 4), 32);
}

// The game on the OpenGL device, with no display: the main window takes an
// OpenGL context, the device is made in the sample's mode, frames are drawn
// and presented, and the back buffer holds the start-up's black clear with
// the pointer in its top-left corner.
TEST_F(GameAppRendererTest, TheGameDrawsOnTheOpenGLDeviceHeadless) {
  SKIP_WITHOUT_OPENGL();
  LogLines log;
  GameApp app;
  app.setupShown = 1;  // the machine is evaluated too
  RunLimit limit;
  limit.frames = 4;
  app.SetRunLimit(limit);
  EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(app.FramesDrawn(), 4);
  EXPECT_TRUE(log.Has("GameZD: drawing 800 x 600 in 32 bits on ")) << log.text;
  EXPECT_TRUE(log.Has("---- PC Eval ---------\nHTnL : ")) << log.text;
  ASSERT_NE(app.window, nullptr);
  EXPECT_NE(app.window->NativeHandle(), nullptr);
  auto* device = dynamic_cast<DirectXGraphic*>(app.renderer);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->HasDevice());
  EXPECT_FALSE(device->FrameOpen());
  std::vector<uint32_t> pixels(800u * 600u);
  ASSERT_TRUE(device->ReadBackBuffer(0, 0, 800, 600, pixels.data()));
  auto at = [&](int x, int y) { return pixels[size_t(y) * 800u + size_t(x)] & 0xFFFFFFu; };
  for (const auto& p : std::vector<std::pair<int, int>>{{400, 300}, {799, 599}, {0, 599}, {799, 0}, {100, 100}})
    EXPECT_EQ(at(p.first, p.second), 0u) << p.first << "," << p.second;
  // The pointer quad, drawn at the end of every frame, 32 pixels wide.
  EXPECT_NE(at(8, 8), 0u);
  EXPECT_EQ(at(40, 40), 0u);
}

}  // namespace
