// The game application in a scratch game folder, headless: its start-up and
// shutdown order, the values handed to "ZDConstructor", the device flags in
// the settings file, missing and damaged settings or scripts, the window's
// messages, and the main loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/FrameTimer.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "database/Database.h"
#include "game/RaceSimulation.h"
#include "game/ZDServer.h"
#include "platform/Clock.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlWindow.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::GameFolder;
using apptest::LogLines;
using apptest::StepTrace;

const std::vector<std::string> kStartup = {
    "network manager", "log mask",       "console",         "start-up values",  "command line",
    "local settings",  "video configuration", "main window", "shell library",   "script program",
    "file natives",    "network natives", "timer library",  "timer natives",    "database natives",
    "sound",           "sound device",   "renderer",        "menu engine",      "GUI manager",
    "standard natives", "shell natives", "menu engine set-up", "GUI binding",   "game natives",
    "device flags 0",  "renderer initialisation",
    "window shown",    "start-up render states",            "first clear",      "random seeder",
    "game server",     "server natives", "ZDConstructor",
};

const std::vector<std::string> kShutdown = {
    "detach window",
    "device flags 1",
    "ZandrelDestructor",
    "delete frame timer",
    "delete application state",
    "delete video configuration",
    "delete GUI manager",
    "delete game server",
    "delete database manager",
    "delete standard natives",
    "delete server natives",
    "delete game natives",
    "delete file natives",
    "delete database natives",
    "delete timer library",
    "delete menu engine",
    "delete renderer",
    "delete script program",
    "delete network natives",
    "delete network manager",
    "delete shell library",
    "delete random seeder",
    "delete sound",
    "delete console",
    "close window",
    "delete memory block",
};

// The two device flags as the settings file holds them.
struct Flags {
  int32_t sound = -1;
  int32_t graphic = -1;
};

Flags FlagsInFile(const std::string& file) {
  Database db(nullptr);
  Flags f;
  if (!db.Load(file.c_str())) return f;
  f.sound = db.GetIntData("Options.bInit_SoundDevice", 0, 0);
  f.graphic = db.GetIntData("Options.bInit_GraphicDevice", 0, 0);
  return f;
}

class GameAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::UseHeadlessDrivers();
    ASSERT_FALSE(folder_.path.empty());
    SKIP_WITHOUT_OPENGL();
  }

  GameFolder folder_;
};

TEST_F(GameAppTest, StartUpAndShutdownRunInTheirOrder) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  LogLines log;
  StepTrace trace;
  auto* app = new GameApp();
  ASSERT_EQ(app->Init(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(trace.steps, kStartup);
  // No command line: the defaults.
  EXPECT_TRUE(log.Has("ctor 0|1||||0\n")) << log.text;
  EXPECT_TRUE(app->LocalSettingsLoaded());
  EXPECT_EQ(app->video->width, 800);  // the sample's 800 x 600 in 32 bits
  EXPECT_EQ(app->video->colourDepth, 32);
  ASSERT_NE(app->window, nullptr);
  EXPECT_TRUE(app->window->IsShown());
  EXPECT_EQ(app->window->ClientWidth(), 800);
  EXPECT_EQ(app->inactive, 0);
  trace.steps.clear();
  delete app;
  EXPECT_EQ(trace.steps, kShutdown);
  EXPECT_TRUE(log.Has("dtor\n"));
  // The console wrote its log file, named after the title.
  EXPECT_NE(apptest::ReadFile(folder_ / "Zandrel.log").find("** Param : **"), std::string::npos);
}

TEST_F(GameAppTest, TheCommandLineReachesTheConstructorScript) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  LogLines log;
  GameApp app;
  ASSERT_EQ(app.Init(nullptr, nullptr, "-host -join 10.0.0.9 -login \"Jean Morel\" -password s3cret -mode 3 -world w",
                     1),
            0);
  EXPECT_TRUE(log.Has("ctor 1|0|10.0.0.9|Jean Morel|s3cret|3\n")) << log.text;
  // The logged command line hides the password.
  EXPECT_TRUE(log.Has("** Param : -host -join 10.0.0.9 -login Jean Morel -password **** -mode 3 -world w**"))
      << log.text;
  ASSERT_NE(app.worldName, nullptr);
  EXPECT_STREQ(app.worldName, "w");
  EXPECT_EQ(app.splineName, nullptr);
}

TEST_F(GameAppTest, TheDeviceFlagsAreZeroWhileTheGameRunsAndOneAfter) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  const std::string file = folder_ / "Database/Local.bdb";
  auto* app = new GameApp();
  ASSERT_EQ(app->Init(nullptr, nullptr, nullptr, 1), 0);
  Flags during = FlagsInFile(file);
  EXPECT_EQ(during.sound, 0);
  EXPECT_EQ(during.graphic, 0);
  // Saved compressed, over the same file (the names match ignoring case).
  const std::string bytes = apptest::ReadFile(file);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\xff'));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Database/local.bdb"));
  delete app;
  Flags after = FlagsInFile(file);
  EXPECT_EQ(after.sound, 1);
  EXPECT_EQ(after.graphic, 1);
  // The rest of the settings came through both saves.
  Database db(nullptr);
  ASSERT_TRUE(db.Load(file.c_str()));
  EXPECT_EQ(db.GetIntData("Options.fkIDVideoMode.VideoMode.Value", 1, 1), 8);
  EXPECT_STREQ(db.GetStringData("Local_Strings.English", 1, 1932), "Hardware Acceleration");
}

TEST_F(GameAppTest, MissingSettingsAreReportedAndTheGameRunsOnDefaults) {
  folder_.WriteScript(apptest::EntryScript());
  LogLines log;
  auto* app = new GameApp();
  ASSERT_EQ(app->Init(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(log.Has("the local settings \"Database/Local.bdb\" did not load")) << log.text;
  EXPECT_FALSE(app->LocalSettingsLoaded());
  EXPECT_EQ(app->video->width, 640);
  EXPECT_EQ(app->video->height, 480);
  delete app;
  // Nothing was written in their place.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Database"));
}

TEST_F(GameAppTest, DamagedSettingsAreReportedAndLeftAsTheyAre) {
  // The scripts save the settings as the options screen does: not over
  // the file that did not load.
  folder_.WriteScript(apptest::EntryScript(
      "  Database_Save(Database_Find(\"Local DB\"), \"Database/Local.bdb\", 0);\n",
      "extern func i32x Database_Find(szx name);\n"
      "extern func i32x Database_Save(i32x db, szx file, i32x compress);\n"));
  ASSERT_TRUE(folder_.CopySampleSettings());
  const std::string file = folder_ / "Database/Local.bdb";
  std::string bytes = apptest::ReadFile(file);
  bytes.resize(bytes.size() / 2);  // cut in the middle
  apptest::WriteFile(file, bytes);
  LogLines log;
  StepTrace trace;
  auto* app = new GameApp();
  ASSERT_EQ(app->Init(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(log.Has("did not load; the game runs on default settings")) << log.text;
  EXPECT_TRUE(log.Has("\"Database/Local.bdb\" did not load, so it is not written over")) << log.text;
  delete app;
  EXPECT_EQ(apptest::ReadFile(file), bytes);
  for (const std::string& s : trace.steps) {
    EXPECT_NE(s, "device flags 0");
    EXPECT_NE(s, "device flags 1");
  }
}

// The local settings are small: a file that states more than 4 MiB is
// refused from its header, and left as it is.
TEST_F(GameAppTest, SettingsLargerThanTheirKindAreRefusedFromTheirHeader) {
  folder_.WriteScript(apptest::EntryScript());
  ASSERT_TRUE(folder_.CopySampleSettings());
  const std::string file = folder_ / "Database/Local.bdb";
  const uint32_t header[] = {0xFFFFFFFFu, (4u << 20) + 4, 1u << 20};
  const std::string bytes = std::string(reinterpret_cast<const char*>(header), sizeof header) +
                            std::string(size_t{1} << 20, '\0');
  apptest::WriteFile(file, bytes);
  LogLines log;
  auto* app = new GameApp();
  ASSERT_EQ(app->Init(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(log.Has("raw size 4194308 is above the limit of 4194304 bytes")) << log.text;
  EXPECT_FALSE(app->LocalSettingsLoaded());
  delete app;
  EXPECT_TRUE(apptest::ReadFile(file) == bytes);
}

// A game database that the start-up script loads is one the game runs on:
// when it does not load (damaged or missing) the start-up stops with a
// message that names it, rather than run on an empty database, and a damaged
// file is left as it is. A good one lets the start-up finish.
TEST_F(GameAppTest, AGameDatabaseThatDoesNotLoadStopsTheStartUp) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript(
      "  Database_Load(Database_Constructor(\"Game DB\"), \"game/Game.bdb\");\n",
      "extern func i32x Database_Constructor(szx name);\n"
      "extern func i32x Database_Load(i32x db, szx file);\n"));
  const std::string file = folder_ / "game/Game.bdb";
  const std::string good = apptest::ReadFile(apptest::SourceDir() + "/data/game/NewGame.bdb");
  ASSERT_FALSE(good.empty());
  const struct {
    const char* what;
    std::string bytes;  // none: the file is missing
  } cases[] = {{"good", good}, {"cut", good.substr(0, good.size() / 2)}, {"noise", std::string(64, '\xAA')},
               {"missing", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    if (!c.bytes.empty()) apptest::WriteFile(file, c.bytes);
    LogLines log;
    auto* app = new GameApp();
    const int started = app->Init(nullptr, nullptr, nullptr, 1);
    delete app;
    if (c.bytes == good) {
      EXPECT_EQ(started, 0) << log.text;
      continue;
    }
    EXPECT_EQ(started, -1);
    EXPECT_TRUE(log.Has("GameZD: the game database \"game/Game.bdb\" did not load; the game cannot run without it"))
        << log.text;
    if (!c.bytes.empty()) {
      EXPECT_EQ(apptest::ReadFile(file), c.bytes);
    }
  }
}

TEST_F(GameAppTest, AMissingScriptStopsTheStartUp) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  LogLines log;
  StepTrace trace;
  auto* app = new GameApp();
  EXPECT_EQ(app->Init(nullptr, nullptr, nullptr, 1), -1);
  EXPECT_TRUE(log.Has("GameZD: no game script: \"Zandrel.bxe\" does not load and \"scripts/game.bnd\" does not "
                      "compile"))
      << log.text;
  ASSERT_FALSE(trace.steps.empty());
  EXPECT_EQ(trace.steps.back(), "shell library");
  trace.steps.clear();
  delete app;
  // The shutdown runs over what exists, without the script's destructor.
  const std::vector<std::string> expected = {
      "detach window",         "device flags 1",          "delete frame timer",
      "delete application state", "delete video configuration", "delete database manager",
      "delete script program", "delete network manager",  "delete shell library",
      "delete console",        "close window",            "delete memory block",
  };
  EXPECT_EQ(trace.steps, expected);
}

TEST_F(GameAppTest, AScriptThatDoesNotCompileStopsTheStartUp) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript("export func void ZDConstructor( {\n");
  LogLines log;
  GameApp app;
  EXPECT_EQ(app.Init(nullptr, nullptr, nullptr, 1), -1);
  EXPECT_TRUE(log.Has("scripts/game.bnd(1): error")) << log.text;
  EXPECT_TRUE(log.Has("GameZD: no game script"));
}

TEST_F(GameAppTest, TheCompiledScriptIsLoadedWhenPresent) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  {
    GameApp first;
    ASSERT_EQ(first.Init(nullptr, nullptr, nullptr, 1), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(folder_ / "Zandrel.bxe"));
  // The names of its functions beside it, read with it.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Zandrel.bxe.names"));
  std::filesystem::remove(folder_ / "scripts/game.bnd");
  LogLines log;
  GameApp second;
  ASSERT_EQ(second.Init(nullptr, nullptr, "-mode 2", 1), 0);
  EXPECT_TRUE(log.Has("ctor 0|1||||2\n"));
  EXPECT_FALSE(log.Has("Zandrel.bxe.names:")) << log.text;
}

// The game never compiles over its own script: with no compiled file, and
// the compiled file or its names file a link to the script, the start-up
// compiles the script and runs it from memory, writes nothing through the
// link and says so.
TEST_F(GameAppTest, TheStartUpNeverCompilesOverItsScript) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  const std::string script = apptest::ReadFile(folder_ / "scripts/game.bnd");
  for (const char* link : {"Zandrel.bxe", "Zandrel.bxe.names"}) {
    SCOPED_TRACE(link);
    std::filesystem::remove(folder_ / "Zandrel.bxe");
    std::filesystem::remove(folder_ / "Zandrel.bxe.names");
    std::filesystem::create_symlink("scripts/game.bnd", folder_ / link);
    LogLines log;
    {
      GameApp app;
      ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0) << log.text;
      EXPECT_TRUE(log.Has("ctor 0|1||||"));
    }
    EXPECT_TRUE(log.Has(std::string(link) + " is the input file ")) << log.text;
    EXPECT_TRUE(log.Has("scripts/game.bnd; nothing is written")) << log.text;
    EXPECT_EQ(apptest::ReadFile(folder_ / "scripts/game.bnd"), script);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / link));
    // Neither file is written: the other one is not made either.
    const std::string other = std::string(link) == "Zandrel.bxe" ? "Zandrel.bxe.names" : "Zandrel.bxe";
    EXPECT_FALSE(std::filesystem::exists(folder_ / other));
  }
}

TEST_F(GameAppTest, TheWindowProcedureHandlesActivationAndClose) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  GameApp app;
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  platform::WindowMessage m;
  m.window = app.window->Id();
  m.message = platform::WM_ACTIVATE;
  m.wparam = platform::WA_INACTIVE;
  EXPECT_EQ(platform::DispatchWindowMessage(m), 0);
  EXPECT_EQ(app.inactive, 1);
  m.wparam = platform::WA_CLICKACTIVE | (1u << 16);  // the high word does not matter
  platform::DispatchWindowMessage(m);
  EXPECT_EQ(app.inactive, 0);
  EXPECT_EQ(app.appState->Get(), AppState::kMenus);
  m.message = platform::WM_CLOSE;
  m.wparam = 0;
  EXPECT_EQ(platform::DispatchWindowMessage(m), 0);
  EXPECT_EQ(app.appState->Get(), AppState::kQuit);
  EXPECT_TRUE(app.window->Exists());  // the window stays until the shutdown
}

TEST_F(GameAppTest, TheLoopDrawsTheFramesAskedForAndQuits) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  LogLines log;
  GameApp app;
  RunLimit limit;
  limit.frames = 5;
  app.SetRunLimit(limit);
  EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(app.FramesDrawn(), 5);
  EXPECT_EQ(app.appState->state, AppState::kQuit);
}

TEST_F(GameAppTest, TheScriptQuitsTheGameFromATimer) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript(
      "  root = NewObject(Root);\n"
      "  ManagerComponent(root);\n"
      "  CreateTimer2(30.0, root, 0);\n",
      "class Gui_Component;\n"
      "extern func Gui_Component NewObject(Interface i);\n"
      "extern func i32x ManagerComponent(Gui_Component c);\n"
      "extern func i32x CreateTimer2(f32x period, Gui_Component c, i32x repeat);\n"
      "extern func void QuitGame();\n"
      "extern func void ProgressLoop();\n"
      "var Gui_Component root;\n"
      "func i32x OnTimer(i32x timer) { ProgressLoop(); println(\"timer\"); QuitGame(); return 1; }\n"
      "interface Root { OnTimer Timer; }\n"));
  LogLines log;
  GameApp app;
  RunLimit limit;
  limit.frames = 3000;  // a guard: the script quits long before
  app.SetRunLimit(limit);
  EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(log.Has("timer\n")) << log.text;
  EXPECT_LT(app.FramesDrawn(), 3000);
  EXPECT_GT(app.FramesDrawn(), 0);
}

TEST_F(GameAppTest, AnInactiveWindowWaitsForMessagesBetweenFrames) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  GameApp app;
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  platform::WindowMessage m;
  m.window = app.window->Id();
  m.message = platform::WM_ACTIVATE;
  m.wparam = platform::WA_INACTIVE;
  platform::PostWindowMessage(m);
  RunLimit limit;
  limit.frames = 6;
  app.SetRunLimit(limit);
  const uint32_t start = platform::Milliseconds();
  EXPECT_EQ(app.RunLoop(), 0);
  // No busy loop: each turn waits for a message, at most a server tick.
  EXPECT_EQ(app.inactive, 1);
  EXPECT_GE(platform::Milliseconds() - start, 80u);
}

// A race simulation that records how the game server steps it.
class RecordingRace : public RaceSimulation {
public:
  struct Call {
    float seconds;
    int32_t ticks;
  };
  explicit RecordingRace(std::vector<Call>* calls, int32_t finishAfter = -1)
      : calls_(calls), finishAfter_(finishAfter) {}
  void Step(float seconds, int32_t ticks) override { calls_->push_back({seconds, ticks}); }
  // Finished once finishAfter steps were made (never for -1).
  int32_t GetRaceState() const override {
    return finishAfter_ >= 0 && static_cast<int32_t>(calls_->size()) >= finishAfter_ ? kFinished : kRunning;
  }
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }

private:
  std::vector<Call>* calls_;
  int32_t finishAfter_;
};

TEST_F(GameAppTest, TheServerTickGivesTheRaceWholeTicksOf20Ms) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  GameApp app;
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  std::vector<RecordingRace::Call> calls;
  app.server->SetRaceSimulation(new RecordingRace(&calls));
  app.server->SetRaceServerFlag(1);
  app.ServerTick(3);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0].seconds, 0.02f);
  EXPECT_EQ(calls[0].ticks, 3);

  // In the race state every frame is followed by its server tick, which
  // hands on the whole 20 ms ticks of the time that passed.
  calls.clear();
  app.appState->QueueRace();
  RunLimit limit;
  limit.frames = 8;
  app.SetRunLimit(limit);
  app.frameTimer->Reset();
  const uint32_t start = platform::Milliseconds();
  EXPECT_EQ(app.RunLoop(), 0);
  const uint32_t elapsed = platform::Milliseconds() - start;
  EXPECT_EQ(app.FramesDrawn(), 8);
  ASSERT_EQ(calls.size(), 8u);
  int32_t ticks = 0;
  for (const auto& c : calls) {
    EXPECT_FLOAT_EQ(c.seconds, 0.02f);
    ticks += c.ticks;
  }
  EXPECT_GE(ticks, 1);  // 8 frames of at least 10 ms
  EXPECT_LE(ticks, static_cast<int32_t>(elapsed / 20) + 1);
}

TEST_F(GameAppTest, AFinishedRaceIsSettledAfterItsServerTick) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript(
      "  root = NewObject(Root);\n"
      "  ManagerComponent(root);\n",
      "class Gui_Component;\n"
      "extern func Gui_Component NewObject(Interface i);\n"
      "extern func i32x ManagerComponent(Gui_Component c);\n"
      "var Gui_Component root;\n"
      "func i32x OnRaceFinished() { println(\"race finished\"); return 1; }\n"
      "interface Root { OnRaceFinished RaceFinished; }\n"));
  LogLines log;
  GameApp app;
  ASSERT_EQ(app.Init(nullptr, nullptr, nullptr, 1), 0);
  std::vector<RecordingRace::Call> calls;
  app.server->SetRaceSimulation(new RecordingRace(&calls, 2));
  app.server->SetRaceServerFlag(1);
  app.ServerTick(1);
  EXPECT_NE(app.server->GetRaceSimulation(), nullptr);  // still running
  EXPECT_FALSE(log.Has("race finished\n"));
  app.ServerTick(1);
  EXPECT_EQ(app.server->GetRaceSimulation(), nullptr);
  EXPECT_TRUE(log.Has("race finished\n")) << log.text;
  app.ServerTick(2);  // no race: nothing
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace

namespace {

// With every block managed, the shutdown gives back all that the
// application's block lent: no "forgot a free" report.
TEST_F(GameAppTest, TheShutdownFreesEverythingInTheApplicationBlock) {
  ASSERT_TRUE(folder_.CopySampleSettings());
  folder_.WriteScript(apptest::EntryScript());
  const uint32_t savedMode = MemoryBlockGlobalMode;
  MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
  LogLines log;
  {
    GameApp app;
    RunLimit limit;
    limit.frames = 3;
    app.SetRunLimit(limit);
    EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 1), 0);
  }
  MemoryBlockGlobalMode = savedMode;
  EXPECT_FALSE(log.Has("You forgot a free")) << log.text;
  EXPECT_TRUE(log.Has("dtor\n"));
}

}  // namespace
