// A race started from the game's script on the sample game: the host makes
// the race and its own race view, the race frames step, cull and draw the
// view, the race reaches its finish ("RaceFinished" in the script), and
// stopping the race releases the race and the view. The race natives answer
// from the running view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/GameApp.h"
#include "database/Table.h"
#include "game/RaceSimulation.h"
#include "platform/CrtRandom.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "tests/app/GameNativesFixture.h"

namespace {

constexpr uint32_t kSeed = 12345;

const char* kRaceScript =
    "extern func void StartRace(i32x isServer);\n"
    "extern func void ForceStopRace();\n"
    "extern func f32x GetClientRaceSpeed();\n"
    "extern func f32x GetRaceTime();\n"
    "extern func f32x GetRaceClock();\n"
    "extern func f32x GetRaceDistanceDone(i32x runner);\n"
    "extern func f32x GetRaceDistanceTotal();\n"
    "extern func f32x GetNextObstacleDistance(i32x runner);\n"
    "extern func f32x GetCravacheReserve(i32x runner);\n"
    "extern func i32x Pick(f32x x, f32x y);\n"
    "extern func i32x GetCameraFocus(i32x camera);\n"
    "extern func i32x SetCameraFocus(i32x camera, i32x runner);\n"
    "extern func void CameraChangeFocus(i32x delta);\n"
    "extern func i32x SetInfluenceClient(i32x runner, f32x x, f32x y);\n"
    "extern func void MouseMoveCamera(f32x dx, f32x dy, f32x dz);\n"
    "typedef struct Count { i32x n; } Count;\n"
    "typedef struct Course { i32x runner; f32x distance; f32x lateral; } Course;\n"
    "typedef struct Minimap { f32x x; f32x y; } Minimap;\n"
    "typedef struct Info { i32x index; i32x horse; i32x jockey; i32x controller; f32x energy; f32x initial;\n"
    "  f32x speed; f32x target; f32x adjust; f32x sx; f32x sy; f32x exposure; f32x breakTendency;\n"
    "  i32x disqualified; f32x gait; f32x recovery; f32x shelter; f32x whipFactor; f32x whip; i32x rank;\n"
    "  f32x windAngle; f32x windStrength; } Info;\n"
    "extern func void GetPreRaceCourseInfo(Count c);\n"
    "extern func void GetRaceCourseInfo(Course c);\n"
    "extern func void GetChevalMinimapPosition(Minimap m);\n"
    "extern func void UpdateChevalInfo(i32x runner, Info i);\n"
    "class Gui_Component;\n"
    "extern func Gui_Component NewObject(Interface i);\n"
    "extern func i32x ManagerComponent(Gui_Component c);\n"
    "var Gui_Component root;\n"
    "func i32x OnRaceFinished() { println(\"race finished\"); return 1; }\n"
    "interface Root { OnRaceFinished RaceFinished; }\n"
    "export func i32x Start() { StartRace(1); ConnectWorldRace(1, 0, \"\"); return 1; }\n"
    "export func i32x Stop() { ForceStopRace(); return 1; }\n"
    "export func f32x Speed() { return GetClientRaceSpeed(); }\n"
    "export func f32x Time() { return GetRaceTime(); }\n"
    "export func f32x Clock() { return GetRaceClock(); }\n"
    "export func f32x Done(i32x r) { return GetRaceDistanceDone(r); }\n"
    "export func f32x Total() { return GetRaceDistanceTotal(); }\n"
    "export func f32x Obstacle(i32x r) { return GetNextObstacleDistance(r); }\n"
    "export func f32x Whip(i32x r) { return GetCravacheReserve(r); }\n"
    "export func i32x PickAt(f32x x, f32x y) { return Pick(x, y); }\n"
    "export func i32x Focus() { return GetCameraFocus(0); }\n"
    "export func i32x Follow(i32x r) { return SetCameraFocus(0, r); }\n"
    "export func i32x Ahead(i32x d) { CameraChangeFocus(d); return GetCameraFocus(0); }\n"
    "export func i32x Influence(i32x r) { return SetInfluenceClient(r, 0.5, -0.25); }\n"
    "export func i32x Orbit(f32x dx, f32x dy, f32x dz) { MouseMoveCamera(dx, dy, dz); return 1; }\n"
    "export func i32x Runners() { var Count c; c.n = -1; GetPreRaceCourseInfo(c); return c.n; }\n"
    "export func f32x CourseDistance(i32x r) { var Course c; c.runner = r; c.distance = -1.0;\n"
    "  GetRaceCourseInfo(c); return c.distance; }\n"
    "export func f32x CourseLateral(i32x r) { var Course c; c.runner = r; c.lateral = -99.0;\n"
    "  GetRaceCourseInfo(c); return c.lateral; }\n"
    "export func f32x MinimapX() { var Minimap m; m.x = -1.0; GetChevalMinimapPosition(m); return m.x; }\n"
    "export func i32x InfoHorse(i32x r) { var Info i; i.horse = -1; UpdateChevalInfo(r, i); return i.horse; }\n"
    "export func i32x InfoRank(i32x r) { var Info i; i.rank = -1; UpdateChevalInfo(r, i); return i.rank; }\n"
    "export func f32x InfoWhip(i32x r) { var Info i; i.whip = -1.0; UpdateChevalInfo(r, i); return i.whip; }\n";

ScriptValue Int(int32_t v) {
  ScriptValue value;
  value.SetInt(v);
  return value;
}

ScriptValue Float(float v) {
  ScriptValue value;
  value.SetFloat(v);
  return value;
}

ScriptValue CallScript(GameApp& app, const char* name, std::vector<ScriptValue> args = {}) {
  ScriptValue result;
  EXPECT_EQ(app.script->Call(name, static_cast<int32_t>(args.size()), args.data(), &result), 0) << name;
  return result;
}

class RaceStartTest : public gamenativestest::GameNativesFixture {
protected:
  std::unique_ptr<GameApp> StartGame() {
    std::error_code e;
    std::filesystem::create_directories(folder_ / "msh/hippo", e);
    std::filesystem::copy(apptest::SourceDir() + "/data/msh/hippo/splines", folder_ / "msh/hippo/splines", e);
    EXPECT_FALSE(e) << e.message();
    auto app = Start(kRaceScript, gamenativestest::kNativeDeclarations,
                     "  root = NewObject(Root);\n"
                     "  ManagerComponent(root);\n");
    if (app == nullptr) return nullptr;
    // A game of one player: the race waits for no other machine.
    Table* players = Game(*app).GetDatabaseTableByName("Joueurs");
    EXPECT_NE(players, nullptr);
    if (players == nullptr) return nullptr;
    std::vector<int32_t> others;
    for (int32_t row = 0; row < players->GetNumRows(); ++row)
      if (players->RowToKey(row) != 1) others.push_back(players->RowToKey(row));
    for (int32_t key : others) players->DeleteRow(key, ROW_KEY);
    players->DeleteNow();
    EXPECT_EQ(app->server->GetPlayerCount(), 1);
    app->server->SetActorPorts(0, 0);
    app->appState->Get();
    platform::CrtSrand(kSeed);
    return app;
  }

  // One frame of the race as the loop draws it: the view by a 20 ms frame,
  // then one server tick.
  static void RaceFrame(GameApp& app) {
    app.dt = 0.02f;
    app.RaceFrame(1);
    app.ServerTick(1);
  }
};

TEST_F(RaceStartTest, AHostRaceRunsOnScreenToItsFinishAndStops) {
  apptest::LogLines log;
  auto app = StartGame();
  ASSERT_NE(app, nullptr) << log.text;
  ZDServer& server = *app->server;

  CallScript(*app, "Start");
  ASSERT_NE(app->raceWorld, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  EXPECT_EQ(server.GetRaceView(), &view);
  ASSERT_NE(server.GetRaceSimulation(), nullptr);
  EXPECT_EQ(server.IsRaceServer(), 1);
  EXPECT_EQ(app->appState->Get(), AppState::kRace);
  EXPECT_TRUE(log.Has("Player 1 take control of horse ")) << log.text;
  EXPECT_GT(view.GetRunnerCount(), 1);

  int32_t frames = 0;
  int32_t drawn = 0;
  float viewTime = 0.0f;
  while (!log.Has("race finished\n") && frames < 20000) {
    RaceFrame(*app);
    ++frames;
    if (view.Horses() != nullptr && view.RunnerVisible(view.GetCameraFocus(0))) ++drawn;
    viewTime = view.GetRaceTime();
  }
  EXPECT_TRUE(log.Has("race finished\n")) << "after " << frames << " frames";
  EXPECT_EQ(server.GetRaceSimulation(), nullptr);
  // The view smoothed the race it was sent and drew the followed runner.
  EXPECT_GT(viewTime, 10.0f);
  EXPECT_GT(drawn, 0);
  EXPECT_GT(view.DisplayRunner(0)->distance, 100.0f);

  // The finished race is still shown until the scripts stop it.
  RaceFrame(*app);
  EXPECT_EQ(app->raceWorld, &view);
  CallScript(*app, "Stop");
  EXPECT_EQ(app->raceWorld, nullptr);
  EXPECT_EQ(server.GetRaceView(), nullptr);
  EXPECT_EQ(server.GetRaceActor(), nullptr);
  EXPECT_EQ(app->appState->Get(), AppState::kMenus);
  app->MenuFrame(1);

  // The race has run: "StartRace" refuses it, with a log line, and makes
  // neither a race nor a view.
  CallScript(*app, "Start");
  EXPECT_EQ(app->raceWorld, nullptr);
  EXPECT_EQ(server.GetRaceSimulation(), nullptr);
  EXPECT_TRUE(log.Has("StartRace: race row 1 has already been run; a race runs once")) << log.text;
  CallScript(*app, "Stop");
}

// A race left running when the application ends is released with it.
TEST_F(RaceStartTest, ARaceStillRunningIsReleasedAtShutdown) {
  apptest::LogLines log;
  auto app = StartGame();
  ASSERT_NE(app, nullptr) << log.text;
  CallScript(*app, "Start");
  ASSERT_NE(app->raceWorld, nullptr);
  for (int32_t i = 0; i < 50; ++i) RaceFrame(*app);
  // Starting again replaces the race and its view.
  CallScript(*app, "Start");
  ASSERT_NE(app->raceWorld, nullptr);
  EXPECT_EQ(app->server->GetRaceView(), app->raceWorld);
  for (int32_t i = 0; i < 5; ++i) RaceFrame(*app);
  app.reset();
}

TEST_F(RaceStartTest, TheRaceNativesAnswerFromTheRunningView) {
  apptest::LogLines log;
  auto app = StartGame();
  ASSERT_NE(app, nullptr) << log.text;

  // Without a race view.
  EXPECT_EQ(CallScript(*app, "PickAt", {Float(0.0f), Float(0.0f)}).Int(), 1);
  EXPECT_EQ(CallScript(*app, "Focus").Int(), 0);
  EXPECT_EQ(CallScript(*app, "Follow", {Int(3)}).Int(), 3);
  EXPECT_EQ(CallScript(*app, "Time").Float(), 0.0f);
  EXPECT_EQ(CallScript(*app, "Clock").Float(), 0.0f);
  EXPECT_EQ(CallScript(*app, "Runners").Int(), -1);
  EXPECT_EQ(CallScript(*app, "InfoHorse", {Int(0)}).Int(), -1);

  CallScript(*app, "Start");
  ASSERT_NE(app->raceWorld, nullptr) << log.text;
  // The race's clock stands at 0 while the runners wait for the off, then
  // runs from the off: the time the results give.
  float off = -1.0f;
  for (int32_t i = 0; i < 1500; ++i) {
    RaceFrame(*app);
    const WorldClient& running = *app->raceWorld;
    bool away = false;
    for (int32_t r = 0; r < running.GetRunnerCount(); ++r) away = away || running.DisplayRunner(r)->phase != kPhaseStart;
    if (!away) {
      ASSERT_EQ(CallScript(*app, "Clock").Float(), 0.0f) << i;
    }
    if (away && off < 0.0f) off = running.GetClientRaceTime();
  }
  ASSERT_GT(off, 0.0f);
  EXPECT_FLOAT_EQ(CallScript(*app, "Clock").Float(), CallScript(*app, "Time").Float() - off);
  WorldClient& view = *app->raceWorld;
  const int32_t n = view.GetRunnerCount();
  ASSERT_GE(n, 3);
  Runner& r1 = *view.RunnerAt(1);
  const TrackSpline& track = view.Track();

  struct Case {
    const char* name;
    std::vector<ScriptValue> args;
    float expected;
  };
  const Case floats[] = {
      {"Speed", {}, view.GetRaceSpeed()},
      {"Time", {}, view.GetClientRaceTime()},
      {"Done", {Int(1)}, r1.distance - track.GetStartMark()},
      {"Total", {}, track.GetRaceLength()},
      {"Obstacle",
       {Int(1)},
       r1.nextObstacle < track.GetObstacleCount() ? track.GetObstacleDistance(r1.nextObstacle) - r1.distance : 0.0f},
      {"Whip", {Int(1)}, r1.stats.whipReserve},
      {"InfoWhip", {Int(1)}, r1.stats.whipReserve},
      {"CourseDistance", {Int(1)}, r1.distance},
      {"CourseLateral", {Int(1)}, r1.lateral},
      // A runner outside the race leaves the record as it was.
      {"CourseDistance", {Int(n)}, -1.0f},
      {"Whip", {Int(-1)}, 0.0f},
  };
  for (const Case& c : floats) EXPECT_FLOAT_EQ(CallScript(*app, c.name, c.args).Float(), c.expected) << c.name;
  // A runner past the post runs on round the course: the race line reads
  // the race's length, not the distance past the course's end nor below
  // zero once round.
  const int32_t phase = r1.phase;
  const float distance = r1.distance;
  for (const int32_t finished : {kPhaseFinished, kPhaseWinner}) {
    r1.phase = finished;
    r1.distance = track.GetStartMark() - 580.0f;
    EXPECT_FLOAT_EQ(CallScript(*app, "Done", {Int(1)}).Float(), track.GetRaceLength()) << finished;
  }
  r1.phase = phase;
  r1.distance = distance;
  EXPECT_GT(view.GetRaceTime(), 5.0f);
  EXPECT_GT(CallScript(*app, "Done", {Int(1)}).Float(), 0.0f);

  // The race clock is the race's time: eight times faster, 100 frames of
  // 20 ms are 16 s of race.
  const float before = CallScript(*app, "Time").Float();
  app->server->SetGameSpeed(8.0f);
  for (int32_t i = 0; i < 100; ++i) RaceFrame(*app);
  EXPECT_NEAR(CallScript(*app, "Time").Float() - before, 16.0f, 0.5f);
  app->server->SetGameSpeed(1.0f);

  EXPECT_EQ(CallScript(*app, "Runners").Int(), n);
  EXPECT_EQ(CallScript(*app, "InfoHorse", {Int(1)}).Int(), r1.horseId);
  EXPECT_EQ(CallScript(*app, "InfoRank", {Int(1)}).Int(), r1.rank);
  EXPECT_EQ(CallScript(*app, "Influence", {Int(1)}).Int(), 0);
  // Nothing lies far up in the sky.
  EXPECT_EQ(CallScript(*app, "PickAt", {Float(0.0f), Float(-0.99f)}).Int(), WorldClient::kNoRunner);

  // Focus: set, then one place ahead each time, the leader wrapping to the last.
  EXPECT_EQ(CallScript(*app, "Follow", {Int(2)}).Int(), 2);
  EXPECT_EQ(view.GetCameraFocus(0), 2);
  EXPECT_EQ(CallScript(*app, "Focus").Int(), 2);
  const float minimap = CallScript(*app, "MinimapX").Float();
  EXPECT_GE(minimap, -0.5f);
  EXPECT_LE(minimap, 1.5f);
  int32_t leader = -1;
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (view.DisplayRunner(i)->rank == 1) leader = i;
    if (view.DisplayRunner(i)->rank == n) last = i;
  }
  ASSERT_GE(leader, 0);
  ASSERT_GE(last, 0);
  view.SetCameraFocus(0, leader);
  EXPECT_EQ(CallScript(*app, "Ahead", {Int(1)}).Int(), last);
  EXPECT_EQ(CallScript(*app, "Ahead", {Int(-1)}).Int(), leader);
  EXPECT_EQ(CallScript(*app, "Ahead", {Int(255)}).Int(), leader);

  // The follow camera's distance and tilt stay in their ranges.
  FollowCamera& camera = view.GetView(0).followCamera;
  CallScript(*app, "Orbit", {Float(100.0f), Float(100000.0f), Float(100000.0f)});
  EXPECT_EQ(camera.distance, 25.0f);
  EXPECT_EQ(camera.tiltAngle, 0.3f);
  EXPECT_FLOAT_EQ(camera.height, 25.0f * 0.1f + 1.2f);
  CallScript(*app, "Orbit", {Float(0.0f), Float(-100000.0f), Float(-100000.0f)});
  EXPECT_EQ(camera.distance, 4.0f);
  EXPECT_EQ(camera.tiltAngle, -1.0f);
  RaceFrame(*app);
  CallScript(*app, "Stop");
  EXPECT_EQ(app->raceWorld, nullptr);
}

}  // namespace
