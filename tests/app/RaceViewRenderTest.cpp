// The race as a player sees it, drawn headless by the OpenGL renderer on the
// sample content: the sky above the horizon, the course under the runners,
// the silks where the race screens put a runner's label, rain in a wet race,
// the start car in a trot start and hurdles in a hurdle race. Each check
// probes the screenshot where the race view projects the object, with
// tolerances on the colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/Directory.h"
#include "database/Table.h"
#include "game/RaceSimulation.h"
#include "platform/CrtRandom.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "tests/app/GameNativesFixture.h"
#include "tests/app/RaceViewShot.h"

namespace {

const char* kScript =
    "extern func void StartRace(i32x isServer);\n"
    "extern func void ConnectWorldRace(i32x player, i32x client);\n"
    "extern func void SetCameraMode(i32x mode, i32x on);\n"
    "extern func i32x Pick(f32x x, f32x y);\n"
    "class Gui_Component;\n"
    "extern func Gui_Component NewObject(Interface i);\n"
    "extern func i32x ManagerComponent(Gui_Component c);\n"
    "var Gui_Component root;\n"
    "func i32x OnRaceFinished() { return 1; }\n"
    "interface Root { OnRaceFinished RaceFinished; }\n"
    "export func i32x Start() { StartRace(1); ConnectWorldRace(1, 0); return 1; }\n"
    "export func i32x Shot() { TakeScreenshot(); return 1; }\n"
    "export func i32x Track(i32x on) { SetCameraMode(0, on); return 1; }\n"
    "export func i32x PickAt(f32x x, f32x y) { return Pick(x, y); }\n";

using racetest::Shot;

class RaceViewRenderTest : public gamenativestest::GameNativesFixture {
protected:
  // The game on a copy of the sample content, its current race of that
  // type on that course in that weather, started and connected.
  std::unique_ptr<GameApp> StartRace(int32_t type, int32_t track, float weather) {
    if (!racetest::CopyRaceContent(folder_.path)) return nullptr;
    auto app = Start(kScript, gamenativestest::kNativeDeclarations,
                     "  root = NewObject(Root);\n"
                     "  ManagerComponent(root);\n");
    if (app == nullptr) return nullptr;
    Database& game = Game(*app);
    Table* players = game.GetDatabaseTableByName("Joueurs");
    std::vector<int32_t> others;
    for (int32_t row = 0; players != nullptr && row < players->GetNumRows(); ++row)
      if (players->RowToKey(row) != 1) others.push_back(players->RowToKey(row));
    for (int32_t key : others) players->DeleteRow(key, ROW_KEY);
    if (players != nullptr) players->DeleteNow();
    app->server->SetActorPorts(0, 0);
    const int32_t race = app->server->CurrentRaceId();
    game.SetIntData("Planning_Annee.eTypeCrs", ROW_KEY, race, type);
    game.SetIntData("Planning_Annee.fkIDPiste", ROW_KEY, race, track);
    game.SetFloatData("CurrentRace_Desc.Meteo", ROW_KEY, app->server->CurrentRaceRow(), weather);
    platform::CrtSrand(4242);
    ScriptValue result;
    EXPECT_EQ(app->script->Call("Start", 0, nullptr, &result), 0);
    if (app->raceWorld == nullptr) return nullptr;
    return app;
  }

  static void Frames(GameApp& app, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      app.dt = 0.02f;
      app.RaceFrame(1);
      app.ServerTick(1);
    }
  }

  Shot Screenshot(GameApp& app) {
    ScriptValue result;
    EXPECT_EQ(app.script->Call("Shot", 0, nullptr, &result), 0);
    // Screenshots go to the folder the program started in.
    const std::string file =
        std::string(GetStartDirectory()) + "/Screenshot" + std::to_string(shots_++) + ".tga";
    Shot shot = racetest::ReadScreenshot(file);
    racetest::KeepForViewing(file);
    std::error_code e;
    std::filesystem::remove(file, e);
    return shot;
  }

  int32_t shots_ = 0;
};

TEST_F(RaceViewRenderTest, AGallopOnSandShowsSkyCourseAndSilks) {
  apptest::LogLines log;
  auto app = StartRace(kRaceGallop, 2, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  Frames(*app, 150);
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  const racetest::Screen screen(view.GetView(0).projection, shot);

  // The sky: blue across the top of the picture.
  int32_t sky = 0;
  for (int32_t x = 10; x < shot.width; x += 40) sky += racetest::IsSky(shot.At(x, shot.height / 20)) ? 1 : 0;
  EXPECT_GE(sky, (shot.width / 40) * 3 / 4);

  // The sand course under the focused runner, just behind it.
  const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
  const TrackSpline& track = view.Track();
  int32_t sand = 0;
  int32_t probes = 0;
  for (float back : {2.5f, 3.0f, 3.5f}) {
    for (float side : {-3.0f, -1.5f}) {
      const Vector3 ground = track.PositionAt(focus.distance - back, focus.lateral + side);
      int32_t px = 0;
      int32_t py = 0;
      if (!screen.ToPixel(ground, &px, &py)) continue;
      ++probes;
      sand += racetest::Near(shot, px, py, 1, racetest::IsSand) ? 1 : 0;
    }
  }
  EXPECT_GE(probes, 3);
  EXPECT_GE(sand * 3, probes * 2) << sand << " of " << probes;

  // The focused runner's silks (its stable's colours are red) where the
  // race view projects its rider's back.
  Vector3 label;
  view.ProjectRunner(focus.worldTransform.Row(3) + Vector3(0.0f, 1.95f, 0.0f), &label);
  int32_t px = 0;
  int32_t py = 0;
  ASSERT_TRUE(screen.FromProjected(label, &px, &py));
  EXPECT_TRUE(racetest::Near(shot, px, py, 3, racetest::IsRed))
      << "no red silk near (" << px << ", " << py << ")";

  // Picking at the runner's projected middle finds a runner there.
  Vector3 middle;
  view.ProjectRunner(focus.worldTransform.Row(3) + Vector3(0.0f, 1.0f, 0.0f), &middle);
  const float cot = view.GetView(0).projection.cot;
  const float aspect = view.GetView(0).projection.aspect;
  const uint8_t picked = view.Pick(middle.x * cot, middle.y * cot * aspect);
  ASSERT_NE(picked, WorldClient::kNoRunner);
  const Vector3 at = view.DisplayRunner(picked)->worldTransform.Row(3);
  EXPECT_LT((at - focus.worldTransform.Row(3)).Length(), 4.0f);
}

TEST_F(RaceViewRenderTest, HeavyRainFallsInFrontOfTheCamera) {
  apptest::LogLines log;
  int32_t streaks[2] = {0, 0};
  const float weathers[2] = {0.61f, 1.0f};
  for (int32_t k = 0; k < 2; ++k) {
    shots_ = 0;
    auto app = StartRace(kRaceGallop, 2, weathers[k]);
    ASSERT_NE(app, nullptr) << log.text;
    ASSERT_NE(app->raceWorld->Rain(), nullptr);
    Frames(*app, 60);
    const Shot shot = Screenshot(*app);
    ASSERT_TRUE(shot.Valid());
    for (int32_t y = 0; y < shot.height; ++y)
      for (int32_t x = 0; x < shot.width; ++x) streaks[k] += racetest::IsRainStreakAt(shot, x, y) ? 1 : 0;
  }
  // A drizzle leaves a few streaks, a downpour several times more.
  EXPECT_GT(streaks[1], streaks[0] * 2 + 100) << streaks[0] << " / " << streaks[1];
}

TEST_F(RaceViewRenderTest, TheStartCarLeadsATrotStart) {
  apptest::LogLines log;
  auto app = StartRace(kRaceTrotHarness, 1, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  Frames(*app, 40);
  ASSERT_NE(view.StartCar(), nullptr);
  ASSERT_TRUE(view.StartCarVisible());
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  const racetest::Screen screen(view.GetView(0).projection, shot);
  // The car's gate wings reach across the track behind it: one of them is
  // where the view puts it, in its white and red.
  const Matrix4& car = view.StartCarTransform();
  const Vector3 x = car.Row(0);
  const Vector3 hinge = car.Row(3) + Vector3(0.0f, 0.842f + 0.3f, 0.0f) - x * 0.862f - car.Row(2) * 1.93f;
  int32_t seen = 0;
  for (const Vector3& wing : {hinge - x * 7.0f, hinge + x * (1.78f + 7.0f)}) {
    int32_t px = 0;
    int32_t py = 0;
    if (!screen.ToPixel(wing, &px, &py)) continue;
    ++seen;
    EXPECT_TRUE(racetest::Near(shot, px, py, 2, racetest::IsGateWing)) << "no gate wing at (" << px << ", " << py << ")";
  }
  EXPECT_GT(seen, 0);
}

TEST_F(RaceViewRenderTest, HurdlesStandAcrossAHurdleRace) {
  apptest::LogLines log;
  auto app = StartRace(kRaceHurdles, 2, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  const TrackSpline& track = view.Track();
  ASSERT_GT(track.GetObstacleCount(), 0);
  ASSERT_NE(view.HurdleMesh(), nullptr);
  // Run until the followed runner is a little way before the first hurdle.
  int32_t frames = 0;
  while (frames < 4000) {
    const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
    if (focus.nextObstacle == 0 && track.GetObstacleDistance(0) - focus.distance < 25.0f) break;
    Frames(*app, 10);
    frames += 10;
  }
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  const racetest::Screen screen(view.GetView(0).projection, shot);
  // The hurdle's brush where the course crosses it.
  const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
  const Vector3 brush = track.PositionAt(track.GetObstacleDistance(0), focus.lateral) + Vector3(0.0f, 0.6f, 0.0f);
  int32_t px = 0;
  int32_t py = 0;
  ASSERT_TRUE(screen.ToPixel(brush, &px, &py));
  EXPECT_TRUE(racetest::Near(shot, px, py, 3, racetest::IsHurdleGreen)) << "no hurdle near (" << px << ", " << py << ")";
}

}  // namespace
