// The client race view over the sample race: fed by the host's server world
// through the view-flow hook, its display runners follow the server's, the
// cameras follow the focused runner, culling fills the view chains and the
// render pass reaches the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>

#include "platform/Clock.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/RunnerFlow.h"
#include "race/WorldClient.h"
#include "render/RecordingGraphic.h"
#include "scene/MaterialSet.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "scene/SplineCurve.h"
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

  // The server world of the chosen race with its flow, and a view (view_)
  // connected to it as the host's own.
  OpenWorld& MakeConnectedRace() {
    RegisterRunnerFlow();
    OpenWorld& world = MakeWorld();
    WorldServer::SetDefaultFlowFactory(nullptr);
    world.SetLocalClient(&MakeView());
    return world;
  }

  // Runs the server world and the view together for a number of steps,
  // the view taking the server's snapshots, then culls the view.
  void Run(OpenWorld& world, WorldClient& view, int32_t steps) {
    ReplicatedActor* serverFlow = world.GetFlow();
    world.SetSimulationMode(1);
    world.SetTimeScale(1.0f);
    for (int32_t step = 0; step < steps; ++step) {
      clock_.Advance(20);
      world.Tick(kRaceStep, 1);
      if (step % WorldServer::kDefaultSendPeriod == 0 && serverFlow->Serialize(world.GetRaceTime()))
        view.Flow()->ApplyLocalSnapshotFrom(*serverFlow);
      view.Step(kRaceStep, 1);
    }
    view.CullObjects();
  }

  // The recorded world-matrix loads ("SetWorld x y z") within reach of a
  // point, across and along (the height is not compared).
  int32_t WorldLoadsNear(const Vector3& p, float reach) const {
    int32_t n = 0;
    for (const std::string& call : renderer_.Calls()) {
      float x = 0.0f;
      float y = 0.0f;
      float z = 0.0f;
      if (std::sscanf(call.c_str(), "SetWorld %f %f %f", &x, &y, &z) == 3 && std::fabs(x - p.x) < reach &&
          std::fabs(z - p.z) < reach)
        ++n;
    }
    return n;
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

// A joining machine's view has no server world that would sort the entries:
// it takes them in grid order itself, so that its runner i is start number
// i + 1 as on the host and wears that entry's horse's coat and its stable's
// silks, whatever order the entries had before (here keys, not grid).
TEST_F(WorldClientTest, AViewWithoutAServerWorldTakesTheRunnersInGridOrder) {
  ChooseRace(1, kRaceGallop);
  server().FilterEntries(1);
  Join& grid = server().Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille);
  Join& horses = server().Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval);
  Join& ids = server().Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  ids.Sort(-1);
  ASSERT_NE(grid.GetInt(ids.GetInt(0, ROW_SORTED), ROW_KEY), 1) << "the entries must start out of grid order";
  descriptor_.entryCount = static_cast<uint8_t>(
      server().Col(GameColumn::CurrentRace_Desc_NbInsc).GetInt(server().CurrentRaceRow(), ROW_KEY));
  WorldClient& view = MakeView();
  ASSERT_GT(view.GetRunnerCount(), 1);
  for (int32_t i = 0; i < view.GetRunnerCount(); ++i) {
    EXPECT_EQ(view.RunnerAt(i)->stats.gridPlace, i + 1);
    const int32_t entry = ids.GetInt(i, ROW_SORTED);
    EXPECT_EQ(grid.GetInt(entry, ROW_KEY), i + 1);
    char line[64];
    std::snprintf(line, sizeof line, "[WorldClient] start %d: horse %d,", i + 1, horses.GetInt(entry, ROW_KEY));
    EXPECT_NE(log_->text.find(line), std::string::npos) << line << "\n" << log_->text;
  }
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
  OpenWorld& world = MakeConnectedRace();
  WorldClient& view = *view_;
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

  Run(world, view, 200);
  view.Render();
  const int32_t placed = view.PlacedDrawCount();
  view.DisplayRunner(view.GetCameraFocus(0))->stats.disqualified = 1;
  view.Render();
  EXPECT_EQ(view.PlacedDrawCount(), placed + 1);
}

// At shadow detail 2 every visible horse is drawn into its own shadow
// texture from the sun before the views: the texture's square, placed on
// the ground by the shadow transform, shows each ground point the texel the
// sun's projection puts there.
TEST_F(WorldClientTest, ProjectedShadowsAreDrawnFromTheSun) {
  ChooseRace(1, kRaceGallop);
  viewDescriptor_.shadowDetail = 2;
  OpenWorld& world = MakeConnectedRace();
  WorldClient& view = *view_;
  ASSERT_NE(view.Shadows()->Projected(), nullptr);
  Run(world, view, 300);
  renderer_.ClearCalls();
  view.Render();
  int32_t visible = 0;
  for (int32_t i = 0; i < view.GetRunnerCount(); ++i) {
    visible += view.RunnerVisible(i) ? 1 : 0;
    EXPECT_TRUE(view.Horses()->Model(i)->HasProjectedShadow());
  }
  ASSERT_GT(visible, 0);
  const auto count = [&](const std::string& prefix) {
    return std::count_if(renderer_.Calls().begin(), renderer_.Calls().end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("BeginRenderToTexture"), visible);
  EXPECT_EQ(count("EndRenderToTexture"), visible);

  // The mapping: a ground point of the shadow mesh (x, z) is seen by the
  // sun's projection at (x, z).
  const int32_t focus = view.GetCameraFocus(0);
  HorseModel& model = *view.Horses()->Model(focus);
  const Vector3 feet = view.DisplayRunner(focus)->displayTransforms[1].Row(3);
  EXPECT_LT((model.ShadowTransform().Row(3) - feet).Length(), 1e-4f);
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {0.5f, -0.25f}}) {
    const Vector3 ground = model.ShadowTransform().TransformPoint(Vector3(x, 0.0f, z));
    EXPECT_NEAR(ground.y, feet.y, 1e-4f);
    const Vector3 seen = model.LightProjection().TransformPoint(model.LightView().TransformPoint(ground));
    EXPECT_NEAR(seen.x, x, 1e-4f) << x << ", " << z;
    EXPECT_NEAR(seen.y, z, 1e-4f) << x << ", " << z;
    EXPECT_GT(seen.z, 0.0f);
    EXPECT_LT(seen.z, 1.0f);
  }
  // Along the sun, the picture does not move: the horse's back falls where
  // the sun casts it.
  const Vector3 sun = view.SunDirection();
  const Vector3 back = feet + Vector3(0.0f, 1.5f, 0.0f);
  const Vector3 a = model.LightView().TransformPoint(back);
  const Vector3 b = model.LightView().TransformPoint(back + sun * 1.5f);
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  // The shadow texture's square is on the ground where it is drawn.
  EXPECT_GT(WorldLoadsNear(feet, 1e-3f), 0);
}

// Every runner wears a label; the one a view focuses on wears the
// highlighted label material, and a focus change moves it.
TEST_F(WorldClientTest, TheFocusedRunnerWearsTheHighlightedLabel) {
  ChooseRace(1, kRaceGallop);
  OpenWorld& world = MakeConnectedRace();
  WorldClient& view = *view_;
  HorseModels& horses = *view.Horses();
  const auto highlightedRunners = [&] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < horses.RunnerCount(); ++i) {
      EXPECT_NE(horses.Model(i)->LabelChain(), nullptr);
      if (horses.Model(i)->LabelMaterial() == horses.LabelMaterial(true)) out.push_back(i);
      else EXPECT_EQ(horses.Model(i)->LabelMaterial(), horses.LabelMaterial(false));
    }
    return out;
  };
  EXPECT_EQ(highlightedRunners(), std::vector<int32_t>{view.GetCameraFocus(0)});
  view.SetCameraFocus(0, 2);
  EXPECT_EQ(highlightedRunners(), std::vector<int32_t>{2});

  // The labels are drawn over the visible runners, in their colours.
  Run(world, view, 300);
  renderer_.ClearCalls();
  view.Render();
  const Runner& focus = *view.DisplayRunner(2);
  ASSERT_TRUE(view.RunnerVisible(2));
  EXPECT_GT(WorldLoadsNear(focus.worldTransform.Row(3), 1e-3f), 0);
  // One label (a single face) per visible runner.
  int32_t visible = 0;
  for (int32_t i = 0; i < view.GetRunnerCount(); ++i) visible += view.RunnerVisible(i) ? 1 : 0;
  EXPECT_EQ(std::count_if(renderer_.Calls().begin(), renderer_.Calls().end(),
                          [](const std::string& c) { return c.rfind("DrawMesh list indexed 1 faces", 0) == 0; }),
            visible);
}

// On a racecourse of the kind that films its races from a vehicle, the
// camera vehicle drives beside the leader at the course's camera distance;
// on the others there is none.
TEST_F(WorldClientTest, TheCameraVehicleDrivesBesideTheLeader) {
  for (const int32_t kind : {3, 1}) {
    ChooseRace(1, kRaceGallop);
    for (int32_t racecourse : {1, 2}) Set("Hippodromes", racecourse, {{"eHippo_Race", kind}});
    OpenWorld& world = MakeConnectedRace();
    WorldClient& view = *view_;
    if (kind != 3) {
      EXPECT_EQ(view.CameraVehicle(), nullptr);
      world.SetLocalClient(nullptr);
      view_.reset();
      continue;
    }
    ASSERT_NE(view.CameraVehicle(), nullptr);
    // A camera high over the field sees the vehicle beside it.
    view.GetView(0).followCamera.height = 120.0f;
    Run(world, view, 400);
    renderer_.ClearCalls();
    view.Render();
    const Runner* leader = view.Leader();
    ASSERT_NE(leader, nullptr);
    Vector3 p1;
    view.Track().GetCurve()->GetPoints(leader->distance, &p1, nullptr);
    const float reach = 35.0f;  // "Pistes.Distance_Camera" of race 1's course
    const Vector3 vehicle = p1 + leader->displayVector * reach;
    EXPECT_GT((vehicle - leader->worldTransform.Row(3)).Length(), 10.0f);
    // Body, two wheels and the camera itself.
    EXPECT_GE(WorldLoadsNear(vehicle, 2.5f), 4) << vehicle.x << " " << vehicle.z;
    world.SetLocalClient(nullptr);
    view_.reset();
  }
}
