// The client race view over the sample race: fed by the host's server world
// through the view-flow hook, its display runners follow the server's, the
// cameras follow the focused runner, culling fills the view chains and the
// render pass reaches the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "race/HorseModels.h"
#include "race/RunnerFlow.h"
#include "race/WorldClient.h"
#include "render/RecordingGraphic.h"
#include "scene/MaterialSet.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "tests/race/RaceWorldFixture.h"

class WorldClientTest : public RaceWorldFixture {
protected:
  void SetUp() override {
    RaceWorldFixture::SetUp();
    clock_.Install();
    clock_.Set(1000);
    RaceWorldHooks hooks = server().GetRaceWorldHooks();
    hooks.viewFlow = WorldClientFlow;
    server().SetRaceWorldHooks(hooks);
  }
  void TearDown() override {
    view_.reset();
    RaceWorldFixture::TearDown();
  }

  WorldClient& MakeView(int32_t viewSetting = 0) {
    viewDescriptor_.databases = &rig_->databases;
    viewDescriptor_.entryCount = descriptor_.entryCount;
    viewDescriptor_.viewSetting = viewSetting;
    viewDescriptor_.farClip = 1000.0f;
    view_ = std::make_unique<WorldClient>(&viewDescriptor_, &renderer_, nullptr, 0, nullptr, &server());
    return *view_;
  }

  platform::ManualClock clock_;
  RecordingGraphic renderer_;
  RaceDescriptor viewDescriptor_;
  std::unique_ptr<WorldClient> view_;
};

TEST_F(WorldClientTest, HostViewFollowsTheServerRace) {
  ChooseRace(1, kRaceGallop);
  RegisterRunnerFlow();
  OpenWorld& world = MakeWorld();
  WorldServer::SetDefaultFlowFactory(nullptr);
  WorldClient& view = MakeView();
  ASSERT_EQ(view.GetRunnerCount(), 4);
  world.SetLocalClient(&view);
  EXPECT_EQ(view.ViewCount(), 1);

  // Before the first snapshot nothing moves and no runner is drawn.
  view.Step(kRaceStep, 1);
  view.CullObjects();
  EXPECT_EQ(view.GetRaceTime(), 0.0f);
  EXPECT_EQ(view.GetView(0).activeTrackCamera, 1);
  EXPECT_EQ(view.Horses()->ViewRunnerCount(0), 0);

  // The host's own view takes the server's snapshots straight from its flow,
  // as the server world's tick does through the view-flow hook.
  ReplicatedActor* serverFlow = world.GetFlow();
  ASSERT_NE(serverFlow, nullptr);
  ASSERT_EQ(server().GetRaceWorldHooks().viewFlow(&view), view.Flow());
  world.SetSimulationMode(1);
  world.SetTimeScale(1.0f);
  float worst = 0.0f;
  int32_t drawnFrames = 0;
  for (int32_t step = 1; step <= 2000 && world.GetRaceState() != kStateFinished; ++step) {
    clock_.Advance(20);
    world.Tick(kRaceStep, 1);
    if (step % WorldServer::kDefaultSendPeriod == 0) {
      ASSERT_TRUE(serverFlow->Serialize(world.GetRaceTime()));
      view.Flow()->ApplyLocalSnapshotFrom(*serverFlow);
    }
    view.Step(kRaceStep, 1);
    view.CullObjects();
    renderer_.ClearCalls();
    view.Render();
    if (view.Horses()->ViewRunnerCount(0) > 0) ++drawnFrames;
    if (step > 1000) {
      for (int32_t i = 0; i < 4; ++i)
        worst = std::max(worst, std::fabs(view.DisplayRunner(i)->distance - world.RunnerAt(i)->distance));
    }
  }
  EXPECT_GT(view.GetRaceTime(), 0.0f);
  EXPECT_LT(worst, 3.0f);
  // The follow camera looks at the focused runner from behind and above.
  const Vector3 focus = view.DisplayRunner(0)->worldTransform.Row(3);
  const Vector3 eye = view.CameraEye();
  const float gap = (eye - focus).Length();
  EXPECT_GT(gap, 5.0f);
  EXPECT_LT(gap, 12.0f);
  EXPECT_GT(eye.y, focus.y);
  // The focused runner is in view: culled in, drawn, projected near the middle and picked.
  EXPECT_GT(drawnFrames, 0);
  EXPECT_TRUE(view.RunnerVisible(0));
  Vector3 screen;
  view.ProjectRunner(focus, &screen);
  EXPECT_LT(std::fabs(screen.x), 1.0f);
  EXPECT_LT(std::fabs(screen.y), 1.0f);
  const Vector3 behind = eye + (eye - focus) * 10.0f;
  view.ProjectRunner(behind, &screen);
  EXPECT_EQ(screen.x, 5000.0f);
  EXPECT_EQ(view.Pick(100.0f, 100.0f), WorldClient::kNoRunner);
  // The render pass reached the renderer.
  EXPECT_FALSE(renderer_.Calls().empty());
  world.SetLocalClient(nullptr);
}

TEST_F(WorldClientTest, TwoViewsSplitTheScreenAndKeepTheirOwnFocus) {
  ChooseRace(1, kRaceGallop);
  MakeWorld();
  for (int32_t setting : {1, 2}) {
    WorldClient& view = MakeView(setting);
    ASSERT_EQ(view.ViewCount(), 2);
    ViewportDesc screen;
    screen.width = 800;
    screen.height = 600;
    view.SetScreenViewport(screen);
    const ViewportDesc& a = view.GetView(0).viewport;
    const ViewportDesc& b = view.GetView(1).viewport;
    if (setting == 1) {
      EXPECT_EQ(a.width, 400u);
      EXPECT_EQ(b.x, 400u);
      EXPECT_FLOAT_EQ(view.GetView(0).projection.aspect, 2.0f / 3.0f);
      EXPECT_EQ(view.GetView(0).followCamera.distance, 5.0f);
    } else {
      EXPECT_EQ(a.height, 300u);
      EXPECT_EQ(b.y, 300u);
      EXPECT_FLOAT_EQ(view.GetView(0).projection.aspect, 8.0f / 3.0f);
      EXPECT_EQ(view.GetView(0).followCamera.height, 1.0f);
    }
    view.SetCameraFocus(1, 3);
    EXPECT_EQ(view.GetCameraFocus(1), 3);
    EXPECT_EQ(view.GetCameraFocus(0), 0);
    view_.reset();
  }
}

// The texture filter setting reaches the world's and the horses' materials:
// 1 linear, 2 linear with mipmaps, 3 anisotropic on single-stage materials;
// any other value clears the filter bits.
TEST_F(WorldClientTest, TextureFilterSetsTheMaterialsFilterBits) {
  ChooseRace(1, kRaceGallop);
  WorldClient& view = MakeView();
  ASSERT_NE(view.WorldScene(), nullptr);
  MaterialSet* world = view.WorldScene()->Materials();
  ASSERT_GT(world->MaterialCount(), 0);
  MaterialDesc* grass = world->Material(0);
  MaterialDesc* coat = view.Horses()->Material(0, HorseModels::kMaterialCoat);
  struct Case {
    int32_t setting;
    uint32_t bits;
  };
  for (const Case c : {Case{1, 0x40u}, Case{2, 0x48u}, Case{3, 0x400040u}, Case{0, 0u}, Case{1, 0x40u}}) {
    view.ApplyTextureFilter(c.setting);
    for (MaterialDesc* m : {grass, coat}) EXPECT_EQ(m->stages[0].samplerFlags & 0x400048u, c.bits) << c.setting;
  }
  // A two-stage material takes the mipmapped filter at setting 3.
  grass->stageCount = 2;
  view.ApplyTextureFilter(3);
  EXPECT_EQ(grass->stages[0].samplerFlags & 0x400048u, 0x48u);
}

// Advertising boards are seen from both sides; the sky is drawn without the
// depth buffer; the fault flag hangs over a disqualified runner.
TEST_F(WorldClientTest, BoardsSkyAndFaultFlag) {
  ChooseRace(1, kRaceGallop);
  RegisterRunnerFlow();
  OpenWorld& world = MakeWorld();
  WorldServer::SetDefaultFlowFactory(nullptr);
  WorldClient& view = MakeView();
  world.SetLocalClient(&view);
  SceneData* scene = view.WorldScene()->Scene();
  MaterialSet* materials = view.WorldScene()->Materials();
  int32_t boards = 0;
  for (int32_t i = 0; i < scene->GetMaterialCount(); ++i) {
    SceneTexture* texture = scene->GetTexture(scene->GetMaterial(i)->stages[0].textureIndex);
    const std::string name = texture != nullptr ? texture->FramePath(0) : "";
    const bool board = name.find("pub0") != std::string::npos;
    boards += board ? 1 : 0;
    EXPECT_EQ(materials->Material(i)->cullMode, board ? CULL_NONE : CULL_CCW) << name;
  }
  EXPECT_EQ(boards, 4);
  for (int32_t i = 0; i < view.Sky()->Materials()->MaterialCount(); ++i)
    EXPECT_EQ(view.Sky()->Materials()->Material(i)->depth.mode, ZMODE_OFF);

  ReplicatedActor* serverFlow = world.GetFlow();
  world.SetSimulationMode(1);
  world.SetTimeScale(1.0f);
  for (int32_t step = 0; step < 200; ++step) {
    clock_.Advance(20);
    world.Tick(kRaceStep, 1);
    if (step % WorldServer::kDefaultSendPeriod == 0 && serverFlow->Serialize(world.GetRaceTime()))
      view.Flow()->ApplyLocalSnapshotFrom(*serverFlow);
    view.Step(kRaceStep, 1);
  }
  view.CullObjects();
  view.Render();
  const int32_t placed = view.PlacedDrawCount();
  view.DisplayRunner(view.GetCameraFocus(0))->stats.disqualified = 1;
  view.Render();
  EXPECT_EQ(view.PlacedDrawCount(), placed + 1);
}
