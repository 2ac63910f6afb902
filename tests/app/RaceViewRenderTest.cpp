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
#include "app/GameBuild.h"
#include "app/VideoConfig.h"
#include "core/Directory.h"
#include "database/Table.h"
#include "game/RaceSimulation.h"
#include "platform/CrtRandom.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "scene/SplineCurve.h"
#include "race/WorldClient.h"
#include "render/gl/DirectXGraphic.h"
#include "tests/app/GameNativesFixture.h"
#include "tests/app/RaceViewShot.h"

namespace {

const char* kScript =
    "extern func void StartRace(i32x isServer);\n"
    "extern func void SetCameraMode(i32x mode, i32x on);\n"
    "extern func i32x Pick(f32x x, f32x y);\n"
    "class Gui_Component;\n"
    "extern func Gui_Component NewObject(Interface i);\n"
    "extern func i32x ManagerComponent(Gui_Component c);\n"
    "var Gui_Component root;\n"
    "func i32x OnRaceFinished() { return 1; }\n"
    "interface Root { OnRaceFinished RaceFinished; }\n"
    "export func i32x Start() { StartRace(1); ConnectWorldRace(1, 0, \"\"); return 1; }\n"
    "export func i32x Shot() { TakeScreenshot(); return 1; }\n"
    "export func i32x Track(i32x on) { SetCameraMode(0, on); return 1; }\n"
    "export func i32x PickAt(f32x x, f32x y) { return Pick(x, y); }\n";

using racetest::Shot;

// The debug record of "UpdateChevalInfoDEBUG": 57 slots, texts at 1, 2, 9
// to 11 and 54, the runner index an int, the rest floats; and functions
// that return slot k of a runner's record.
std::string DebugRecordScript() {
  std::string s = "typedef struct Dbg {";
  for (int k = 0; k < 57; ++k) {
    const bool text = k == 1 || k == 2 || (k >= 9 && k <= 11) || k == 54;
    s += std::string(k == 0 ? " i32x" : text ? " szx" : " f32x") + " s" + std::to_string(k) + ";";
  }
  s += " } Dbg;\n"
       "extern func void UpdateChevalInfoDEBUG(i32x runner, Dbg d);\n"
       "typedef struct Info { i32x index; i32x horse; i32x jockey; i32x controller; f32x energy; f32x initial;\n"
       "  f32x speed; f32x target; f32x adjust; f32x sx; f32x sy; f32x exposure; f32x breakTendency;\n"
       "  i32x disqualified; f32x gait; f32x recovery; f32x shelter; f32x whipFactor; f32x whip; i32x rank;\n"
       "  f32x windAngle; f32x windStrength; } Info;\n"
       "extern func void UpdateChevalInfo(i32x runner, Info i);\n"
       "export func f32x WindAngle(i32x r) { var Info i; UpdateChevalInfo(r, i); return i.windAngle; }\n"
       "export func szx DbgName(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s1; }\n"
       "export func szx DbgJockey(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s2; }\n"
       "export func szx DbgAction(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s11; }\n"
       "export func szx DbgLane(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s54; }\n"
       "export func f32x DbgEnergy(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s3; }\n"
       "export func f32x DbgWhip(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s20; }\n"
       "export func f32x DbgRail(i32x r) { var Dbg d; UpdateChevalInfoDEBUG(r, d); return d.s44; }\n"
       "export func f32x DbgJump(i32x r) { var Dbg d; d.s56 = -7.0; UpdateChevalInfoDEBUG(r, d); return d.s56; }\n";
  return s;
}

class RaceViewRenderTest : public gamenativestest::GameNativesFixture {
protected:
  // The game on a copy of the sample content, its current race of that
  // type on that course in that weather, started and connected.
  std::unique_ptr<GameApp> StartRace(int32_t type, int32_t track, float weather,
                                     GameApp::RendererMaker maker = nullptr, int32_t shadowDetail = -1) {
    if (!racetest::CopyRaceContent(folder_.path)) return nullptr;
    auto app = Start(std::string(kScript) + DebugRecordScript(), gamenativestest::kNativeDeclarations,
                     "  root = NewObject(Root);\n"
                     "  ManagerComponent(root);\n",
                     maker);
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
    if (racecourseKind_ >= 0) {
      Table* racecourses = game.GetDatabaseTableByName("Hippodromes");
      for (int32_t row = 0; racecourses != nullptr && row < racecourses->GetNumRows(); ++row)
        game.SetIntData("Hippodromes.eHippo_Race", ROW_KEY, racecourses->RowToKey(row), racecourseKind_);
    }
    if (coat_ > 0) {
      Table* horses = game.GetDatabaseTableByName("Chevaux");
      for (int32_t row = 0; horses != nullptr && row < horses->GetNumRows(); ++row)
        game.SetIntData("Chevaux.Robe", ROW_KEY, horses->RowToKey(row), coat_);
    }
    if (shadowDetail >= 0) {
      Database* local = app->LocalDatabase();
      if (local == nullptr) return nullptr;
      local->SetIntData("ConfigVideo.LOD_Shadow", ROW_KEY, local->GetIntData("Options.ConfigVideo", ROW_KEY, 1),
                        shadowDetail);
    }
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

  // The sky across the top, the course under the focused runner (sand
  // unless another ground is asked for) and its red silks where the race
  // view projects its rider.
  static void CheckSkyCourseAndSilks(WorldClient& view, const Shot& shot,
                                     bool (*isGround)(uint32_t) = racetest::IsSand) {
    const racetest::Screen screen(view.GetView(0).projection, shot);

    // The sky: blue across the top of the picture.
    int32_t sky = 0;
    for (int32_t x = 10; x < shot.width; x += 40) sky += racetest::IsSky(shot.At(x, shot.height / 20)) ? 1 : 0;
    EXPECT_GE(sky, (shot.width / 40) * 3 / 4);

    // The course under the focused runner, just behind it.
    const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
    const TrackSpline& track = view.Track();
    int32_t onGround = 0;
    int32_t probes = 0;
    for (float back : {2.5f, 3.0f, 3.5f}) {
      for (float side : {-3.0f, -1.5f}) {
        const Vector3 ground = track.PositionAt(focus.distance - back, focus.lateral + side);
        int32_t px = 0;
        int32_t py = 0;
        if (!screen.ToPixel(ground, &px, &py)) continue;
        ++probes;
        onGround += racetest::Near(shot, px, py, 1, isGround) ? 1 : 0;
      }
    }
    EXPECT_GE(probes, 3);
    EXPECT_GE(onGround * 3, probes * 2) << onGround << " of " << probes;

    // The focused runner's silks (its stable's colours are red) where the
    // race view projects its rider's back.
    Vector3 label;
    view.ProjectRunner(focus.worldTransform.Row(3) + Vector3(0.0f, 1.95f, 0.0f), &label);
    int32_t px = 0;
    int32_t py = 0;
    ASSERT_TRUE(screen.FromProjected(label, &px, &py));
    EXPECT_TRUE(racetest::Near(shot, px, py, 3, racetest::IsRed))
        << "no red silk near (" << px << ", " << py << ")";
  }

  // The back buffer of either build's renderer (the DirectX 7 build does
  // nothing for the screenshot command), kept under name for viewing.
  static Shot BackBuffer(GameApp& app, const char* name) {
    Shot shot;
    auto* renderer = dynamic_cast<DirectXGraphic*>(app.renderer);
    if (renderer == nullptr) return shot;
    shot.width = static_cast<int32_t>(app.video->width);
    shot.height = static_cast<int32_t>(app.video->height);
    shot.pixels.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
    if (!renderer->ReadBackBuffer(0, 0, shot.width, shot.height, shot.pixels.data())) return Shot();
    racetest::KeepPixelsForViewing(shot, name);
    return shot;
  }

  // Seen from a track camera far from the field, a runner keeps its colours:
  // the smaller mip levels of its textures are made from the composited
  // picture, so its rider shows its stable's red, not black, and its horse
  // is not broken into see-through dots.
  void CheckADistantRunnersSilks(GameApp::RendererMaker maker, const char* name) {
    apptest::LogLines log;
    auto app = StartRace(kRaceGallop, 2, 0.2f, maker);
    ASSERT_NE(app, nullptr) << log.text;
    WorldClient& view = *app->raceWorld;
    ScriptValue on;
    on.SetInt(1);
    ScriptValue result;
    ASSERT_EQ(app->script->Call("Track", 1, &on, &result), 0);
    Frames(*app, 650);
    ASSERT_TRUE(view.GetView(0).trackCameraMode);
    const Shot shot = BackBuffer(*app, name);
    ASSERT_TRUE(shot.Valid());
    const racetest::Screen screen(view.GetView(0).projection, shot);
    const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
    const Vector3 back = focus.worldTransform.Row(3) + Vector3(0.0f, 1.95f, 0.0f);
    const float distance = (back - view.ActiveCamera(0).eye).Length();
    EXPECT_GT(distance, 40.0f);
    Vector3 label;
    view.ProjectRunner(back, &label);
    int32_t px = 0;
    int32_t py = 0;
    ASSERT_TRUE(screen.FromProjected(label, &px, &py));
    EXPECT_TRUE(racetest::Near(shot, px, py, 2, racetest::IsRed))
        << "no red silk near (" << px << ", " << py << ") " << distance << " m away";
  }

  // Every horse wears coat 14 of the sample's sixteen (a chestnut with a
  // blaze and socks, a row past the first four): the focused runner's body,
  // seen from behind, is chestnut, not the plain fallback grey nor white.
  void CheckACoatPastTheFirstFour(GameApp::RendererMaker maker, const char* name) {
    apptest::LogLines log;
    coat_ = 14;
    auto app = StartRace(kRaceGallop, 2, 0.2f, maker);
    ASSERT_NE(app, nullptr) << log.text;
    EXPECT_EQ(log.text.find("no picture for"), std::string::npos) << log.text;
    WorldClient& view = *app->raceWorld;
    Frames(*app, 650);
    const Shot shot = BackBuffer(*app, name);
    ASSERT_TRUE(shot.Valid());
    const racetest::Screen screen(view.GetView(0).projection, shot);
    const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));
    Vector3 body;
    view.ProjectRunner(focus.worldTransform.Row(3) + Vector3(0.0f, 1.3f, 0.0f), &body);
    int32_t px = 0;
    int32_t py = 0;
    ASSERT_TRUE(screen.FromProjected(body, &px, &py));
    EXPECT_TRUE(racetest::Near(shot, px, py, 4, IsChestnut)) << "no chestnut coat near (" << px << ", " << py << ")";
  }

  // The chestnut coat (165, 88, 40) as lit: red well above green, green
  // well above blue.
  static bool IsChestnut(uint32_t c) {
    return racetest::R(c) > 60 && racetest::G(c) * 10 < racetest::R(c) * 7 &&
           racetest::G(c) * 10 > racetest::R(c) * 3 && racetest::B(c) * 10 < racetest::G(c) * 7;
  }

  int32_t shots_ = 0;
  // The kind every racecourse is made before the race starts (-1: as the
  // sample database has it).
  int32_t racecourseKind_ = -1;
  // The coat every horse wears (0: as the sample database has it).
  int32_t coat_ = 0;
};

TEST_F(RaceViewRenderTest, AGallopOnSandShowsSkyCourseAndSilks) {
  apptest::LogLines log;
  auto app = StartRace(kRaceGallop, 2, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  Frames(*app, 650);  // the gate has opened, the field is away
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  CheckSkyCourseAndSilks(view, shot);
  const Runner& focus = *view.DisplayRunner(view.GetCameraFocus(0));

  // Picking at the runner's projected middle finds a runner there.
  Vector3 middle;
  view.ProjectRunner(focus.worldTransform.Row(3) + Vector3(0.0f, 1.0f, 0.0f), &middle);
  const float cot = view.GetView(0).projection.cot;
  const float aspect = view.GetView(0).projection.aspect;
  const uint8_t picked = view.Pick(middle.x * cot, middle.y * cot * aspect);
  ASSERT_NE(picked, WorldClient::kNoRunner);
  const Vector3 at = view.DisplayRunner(picked)->worldTransform.Row(3);
  EXPECT_LT((at - focus.worldTransform.Row(3)).Length(), 4.0f);

  // The debug record of a runner, as the script reads it.
  const int32_t runnerIndex = view.GetCameraFocus(0);
  const Runner& received = *view.RunnerAt(runnerIndex);
  ScriptValue arg;
  arg.SetInt(runnerIndex);
  const auto slot = [&](const char* name) {
    ScriptValue out;
    EXPECT_EQ(app->script->Call(name, 1, &arg, &out), 0) << name;
    return out;
  };
  EXPECT_STREQ(slot("DbgName").Text(), received.stats.name.c_str());
  EXPECT_STREQ(slot("DbgJockey").Text(), "PATCH NOM DE JOCKEY");
  EXPECT_EQ(std::string(slot("DbgAction").Text()).rfind("JA_", 0), 0u);
  const std::string lane = slot("DbgLane").Text();
  EXPECT_TRUE(lane.rfind("CORDE ", 0) == 0 || lane.rfind("EXTERIEUR ", 0) == 0 || lane.rfind("NEUTRE 0", 0) == 0)
      << lane;
  EXPECT_FLOAT_EQ(slot("DbgEnergy").Float(), received.stats.energy);
  EXPECT_FLOAT_EQ(slot("DbgWhip").Float(), received.stats.whipReserve);
  EXPECT_FLOAT_EQ(slot("DbgRail").Float(), received.GetDistanceToRail());
  EXPECT_FLOAT_EQ(slot("DbgJump").Float(), received.jumpStrength);
  // The wind direction is measured along the main camera's own line of
  // sight: the same for every runner.
  const float wind = slot("WindAngle").Float();
  EXPECT_GE(wind, 0.339f);
  EXPECT_LE(wind, 6.2832f + 0.339f);
  arg.SetInt(runnerIndex == 0 ? 1 : 0);
  EXPECT_FLOAT_EQ(slot("WindAngle").Float(), wind);
  arg.SetInt(runnerIndex);

  // The script switches the main view to the track cameras and back.
  ScriptValue on;
  on.SetInt(1);
  ScriptValue result;
  ASSERT_EQ(app->script->Call("Track", 1, &on, &result), 0);
  EXPECT_TRUE(view.CameraMode(WorldClient::kModeTrackView0));
  Frames(*app, 5);
  EXPECT_TRUE(view.GetView(0).trackCameraMode);
  const int32_t active = view.GetView(0).activeTrackCamera;
  EXPECT_EQ(&view.ActiveCamera(0), &view.TrackCamera(active));
  EXPECT_GT((view.ActiveCamera(0).eye - view.GetView(0).followCamera.eye).Length(), 1.0f);
  on.SetInt(0);
  ASSERT_EQ(app->script->Call("Track", 1, &on, &result), 0);
  Frames(*app, 1);
  EXPECT_FALSE(view.GetView(0).trackCameraMode);
  EXPECT_EQ(&view.ActiveCamera(0), &view.GetView(0).followCamera);
}

// A gallop on the turf course of a racecourse that has a sand course too is
// seen on turf: the sand is not drawn over it under the runners.
TEST_F(RaceViewRenderTest, AGallopOnTurfIsSeenOnTurf) {
  apptest::LogLines log;
  auto app = StartRace(kRaceGallop, 1, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  ASSERT_EQ(view.Track().GetSurface(), 1);
  Frames(*app, 650);  // the gate has opened, the field is away
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  CheckSkyCourseAndSilks(view, shot, racetest::IsTurf);
}

// The DirectX 7 build's renderer (one texture stage, 16-bit colour) draws the
// same race: its back buffer is read where the screenshot command is not
// there.
TEST_F(RaceViewRenderTest, TheDirectX7BuildDrawsTheSameRace) {
  apptest::LogLines log;
  auto app = StartRace(kRaceGallop, 2, 0.2f, &MakeDirectX7Renderer);
  ASSERT_NE(app, nullptr) << log.text;
  auto* renderer = dynamic_cast<DirectXGraphic*>(app->renderer);
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(&renderer->Profile(), &DeviceProfile::DirectX7());
  WorldClient& view = *app->raceWorld;
  Frames(*app, 650);  // the gate has opened, the field is away
  const Shot shot = BackBuffer(*app, "DirectX7.tga");
  ASSERT_TRUE(shot.Valid());
  CheckSkyCourseAndSilks(view, shot);
}

// Far runners keep their silks, near ones wear every coat of the sample
// data, in both builds.
TEST_F(RaceViewRenderTest, ADistantRunnerKeepsItsSilks) { CheckADistantRunnersSilks(nullptr, "Distant.tga"); }

TEST_F(RaceViewRenderTest, TheDirectX7BuildKeepsADistantRunnersSilks) {
  CheckADistantRunnersSilks(&MakeDirectX7Renderer, "DirectX7Distant.tga");
}

TEST_F(RaceViewRenderTest, ARunnerWearsACoatPastTheFirstFour) { CheckACoatPastTheFirstFour(nullptr, "Coat.tga"); }

TEST_F(RaceViewRenderTest, TheDirectX7BuildDrawsACoatPastTheFirstFour) {
  CheckACoatPastTheFirstFour(&MakeDirectX7Renderer, "DirectX7Coat.tga");
}

// The DirectX 7 build cannot draw into textures: at shadow detail 3 its
// horses get the round shadows, and no grey silhouettes or black squares
// of shadow textures never drawn into.
TEST_F(RaceViewRenderTest, TheDirectX7BuildGivesRoundShadowsAtShadowDetail3) {
  apptest::LogLines log;
  auto app = StartRace(kRaceGallop, 2, 0.2f, &MakeDirectX7Renderer, 3);
  ASSERT_NE(app, nullptr) << log.text;
  auto* renderer = dynamic_cast<DirectXGraphic*>(app->renderer);
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(&renderer->Profile(), &DeviceProfile::DirectX7());
  EXPECT_EQ(app->server->GetRaceDescriptor().shadowDetail, 1);
  WorldClient& view = *app->raceWorld;
  EXPECT_EQ(view.Shadows()->Projected(), nullptr);
  ASSERT_NE(view.Shadows()->Simple(), nullptr);
  Frames(*app, 650);
  const Shot shot = BackBuffer(*app, "DirectX7Shadows.tga");
  ASSERT_TRUE(shot.Valid());
  int32_t silhouette = 0;
  int32_t black = 0;
  for (int32_t y = shot.height / 3; y < shot.height; ++y) {
    for (int32_t x = 0; x < shot.width; ++x) {
      const uint32_t c = shot.At(x, y);
      if (std::abs(racetest::R(c) - 173) <= 2 && std::abs(racetest::G(c) - 170) <= 2 &&
          std::abs(racetest::B(c) - 173) <= 2)
        ++silhouette;
      if (racetest::Light(c) == 0) ++black;
    }
  }
  // A horse's silhouette covers thousands of pixels of that grey; a few
  // greys of the rails and labels come near it.
  EXPECT_LT(silhouette, 200);
  EXPECT_LT(black, 20);
  CheckSkyCourseAndSilks(view, shot);
}

// At shadow detail 2 each horse is drawn from the sun into its own shadow
// texture, which the ground under it shows: the frame drawn again without
// shadows tells exactly which pixels the shadows darkened. The focused
// runner's shadow lies where the sun casts its body, darkens the ground by
// the shadow colour, and has the horse's shape, not the square its texture
// covers. The labels float over the runners, the focused one's highlighted.
TEST_F(RaceViewRenderTest, HorsesCastShapedShadowsAndWearLabels) {
  apptest::LogLines log;
  // Dry enough for no rain, wet enough for no dust: only the shadows change.
  auto app = StartRace(kRaceGallop, 2, 0.55f, nullptr, 2);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  ASSERT_NE(view.Shadows()->Projected(), nullptr);
  Frames(*app, 650);
  const Shot shaded = Screenshot(*app);
  RaceDescriptor& descriptor = app->server->GetRaceDescriptor();
  descriptor.shadowDetail = 0;
  app->RaceFrame(0);
  const Shot plain = Screenshot(*app);
  descriptor.shadowDetail = 2;
  ASSERT_TRUE(shaded.Valid());
  ASSERT_EQ(plain.width, shaded.width);
  const racetest::Screen screen(view.GetView(0).projection, shaded);

  int32_t darker = 0;
  int32_t lighter = 0;
  std::vector<uint8_t> dark(shaded.pixels.size(), 0);
  for (size_t i = 0; i < shaded.pixels.size(); ++i) {
    const int d = racetest::Light(plain.pixels[i]) - racetest::Light(shaded.pixels[i]);
    dark[i] = d > 30 ? 1 : 0;
    darker += d > 30 ? 1 : 0;
    lighter += d < -30 ? 1 : 0;
  }
  EXPECT_GT(darker, 100);
  EXPECT_LT(lighter, 10);

  const int32_t focusIndex = view.GetCameraFocus(0);
  const Runner& focus = *view.DisplayRunner(focusIndex);
  HorseModel* model = view.Horses()->Model(focusIndex);
  ASSERT_TRUE(model->HasProjectedShadow());
  // Where the sun casts the middle of the horse's body on the ground.
  const Vector3 sun = view.SunDirection();
  const Vector3 feet = focus.displayTransforms[1].Row(3);
  const Vector3 body = focus.worldTransform.Row(3) + Vector3(0.0f, 1.2f, 0.0f);
  const Vector3 cast = body + sun * ((body.y - feet.y) / -sun.y);
  int32_t cx = 0;
  int32_t cy = 0;
  ASSERT_TRUE(screen.ToPixel(cast, &cx, &cy));
  int32_t near = 0;
  int32_t ratioChecked = 0;
  for (int32_t dy = -12; dy <= 12; ++dy) {
    for (int32_t dx = -12; dx <= 12; ++dx) {
      const int32_t x = cx + dx;
      const int32_t y = cy + dy;
      if (x < 0 || y < 0 || x >= shaded.width || y >= shaded.height) continue;
      const size_t i = static_cast<size_t>(y) * shaded.width + x;
      if (dark[i] == 0) continue;
      ++near;
      // The shadow colour (two thirds) times the ground.
      const float ratio = static_cast<float>(racetest::Light(shaded.pixels[i])) /
                          static_cast<float>(std::max(1, racetest::Light(plain.pixels[i])));
      EXPECT_GT(ratio, 0.5f);
      EXPECT_LT(ratio, 0.8f);
      ++ratioChecked;
    }
  }
  EXPECT_GT(near, 20) << "no shadow near (" << cx << ", " << cy << ")";

  // The square the shadow texture covers, on the screen: only part of it is
  // darkened, in the horse's shape.
  Matrix4& place = model->ShadowTransform();
  int32_t qx[4];
  int32_t qy[4];
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(screen.ToPixel(place.TransformPoint(Vector3(corners[k][0], 0.0f, corners[k][1])), &qx[k], &qy[k]));
  const auto inside = [&](int32_t x, int32_t y) {
    int sign = 0;
    for (int k = 0; k < 4; ++k) {
      const int j = (k + 1) % 4;
      const int64_t c = int64_t(qx[j] - qx[k]) * (y - qy[k]) - int64_t(qy[j] - qy[k]) * (x - qx[k]);
      if (c == 0) continue;
      const int s = c > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
    return true;
  };
  int32_t area = 0;
  int32_t shadowed = 0;
  for (int32_t y = 0; y < shaded.height; ++y) {
    for (int32_t x = 0; x < shaded.width; ++x) {
      if (!inside(x, y)) continue;
      ++area;
      shadowed += dark[static_cast<size_t>(y) * shaded.width + x];
    }
  }
  ASSERT_GT(area, 200);
  EXPECT_GT(shadowed * 20, area) << shadowed << " of " << area;
  EXPECT_LT(shadowed * 10, area * 6) << shadowed << " of " << area;

  // The labels: the focused runner's in the highlight colour, the others'
  // in the normal one.
  const auto labelAt = [&](const Runner& runner, int32_t* px, int32_t* py) {
    Vector3 at;
    view.ProjectRunner(runner.worldTransform.Row(3) + Vector3(0.0f, WorldClient::kLabelHeight + 0.3f, 0.0f), &at);
    return screen.FromProjected(at, px, py);
  };
  const auto isColour = [](uint32_t want) {
    return [want](uint32_t c) {
      return std::abs(racetest::R(c) - racetest::R(want)) < 24 && std::abs(racetest::G(c) - racetest::G(want)) < 24 &&
             std::abs(racetest::B(c) - racetest::B(want)) < 24;
    };
  };
  int32_t lx = 0;
  int32_t ly = 0;
  ASSERT_TRUE(labelAt(focus, &lx, &ly));
  EXPECT_TRUE(racetest::Near(shaded, lx, ly, 2, isColour(HorseModels::kLabelHighlightColour)))
      << "no highlighted label at (" << lx << ", " << ly << ")";
  int32_t others = 0;
  for (int32_t i = 0; i < view.GetRunnerCount(); ++i) {
    int32_t ox = 0;
    int32_t oy = 0;
    if (i == focusIndex || !view.RunnerVisible(i) || !labelAt(*view.DisplayRunner(i), &ox, &oy)) continue;
    if (std::abs(ox - lx) < 40 && std::abs(oy - ly) < 40) continue;
    ++others;
    EXPECT_TRUE(racetest::Near(shaded, ox, oy, 2, isColour(HorseModels::kLabelColour)))
        << "no label over runner " << i << " at (" << ox << ", " << oy << ")";
  }
  EXPECT_GT(others, 0);
}

// On a racecourse of the kind that films its races from a vehicle, the
// camera vehicle (yellow) drives beside the leader at the course's camera
// distance: seen from high over the field, it is where the view puts it.
TEST_F(RaceViewRenderTest, TheCameraVehicleDrivesBesideTheField) {
  apptest::LogLines log;
  racecourseKind_ = 3;
  auto app = StartRace(kRaceGallop, 2, 0.2f);
  ASSERT_NE(app, nullptr) << log.text;
  WorldClient& view = *app->raceWorld;
  ASSERT_NE(view.CameraVehicle(), nullptr);
  view.GetView(0).followCamera.height = 100.0f;
  Frames(*app, 650);
  const Shot shot = Screenshot(*app);
  ASSERT_TRUE(shot.Valid());
  const racetest::Screen screen(view.GetView(0).projection, shot);
  const Runner* leader = view.Leader();
  ASSERT_NE(leader, nullptr);
  const TrackSpline& track = view.Track();
  Vector3 rail;
  track.GetCurve()->GetPoints(leader->distance, &rail, nullptr);
  const float reach = Game(*app).GetFloatData("Pistes.Distance_Camera", ROW_KEY, track.GetTrackId());
  ASSERT_GT(reach, 0.0f);
  const Vector3 roof = rail + leader->displayVector * reach + Vector3(0.0f, 1.4f, 0.0f);
  int32_t px = 0;
  int32_t py = 0;
  ASSERT_TRUE(screen.ToPixel(roof, &px, &py));
  const auto yellow = [](uint32_t c) {
    return racetest::R(c) > 150 && racetest::G(c) > 120 && racetest::B(c) < racetest::G(c) / 2;
  };
  EXPECT_TRUE(racetest::Near(shot, px, py, 2, yellow)) << "no camera vehicle at (" << px << ", " << py << ")";
  // Not so on the far side of the course.
  const Vector3 across = rail - leader->displayVector * reach + Vector3(0.0f, 1.4f, 0.0f);
  if (screen.ToPixel(across, &px, &py)) {
    EXPECT_FALSE(racetest::Near(shot, px, py, 2, yellow));
  }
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
    // The particle emitters seed their generator from the clock; the drops
    // fall the same way on every run of the test.
    platform::VisualRandom().Seed(4242);
    Frames(*app, 60);
    const Shot shot = Screenshot(*app);
    ASSERT_TRUE(shot.Valid());
    for (int32_t y = 0; y < shot.height; ++y)
      for (int32_t x = 0; x < shot.width; ++x) streaks[k] += racetest::IsRainStreakAt(shot, x, y) ? 1 : 0;
  }
  // A drizzle leaves a few streaks, a downpour more than twice as many
  // (2.2 to 3.3 times over the seeds tried).
  EXPECT_GT(streaks[1], streaks[0] * 2) << streaks[0] << " / " << streaks[1];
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
