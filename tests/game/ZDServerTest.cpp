// The game server object: what it makes for itself and what it takes from
// the application, its race state operations, its notices to the scripts and
// the order of its destruction.
#include <filesystem>
#include <memory>

#include "core/DbgConsole.h"
#include "gui/GuiManager.h"
#include "net/ActorClient.h"
#include "net/NetManager.h"
#include "game/RaceSimulation.h"
#include "script/RandomSeeder.h"
#include "core/Schell.h"
#include "script/ScriptArgList.h"
#include "script/NativeFunction.h"
#include "script/ScriptVM.h"
#include "script/TimerLib.h"
#include "platform/Clock.h"
#include "tests/game/GameServerFixture.h"

namespace {

// A race client actor that records its ticks.
struct RecordingActor : ActorClient {
  // Each Tick call appends its time step here, so a test can count and check the calls the server
  // forwards.
  std::vector<float> ticks;
  // When set, the destructor sets the flag, letting a test see that the server deleted an actor it
  // was handed.
  bool* deleted = nullptr;
  explicit RecordingActor(NetManager* manager) : ActorClient(manager) {}
  ~RecordingActor() override {
    if (deleted != nullptr) *deleted = true;
  }
  void Tick(float seconds) override { ticks.push_back(seconds); }
  // Snapshots are ignored; only ticks are recorded.
  void ApplySnapshot(int32_t, const uint8_t*, uint32_t) override {}
};

class ZDServerTest : public GameServerFixture {};

// When the application passes every object, the server makes none of its own: each Own accessor
// returns null, each Get accessor returns the object passed in, and no compiled script file is
// written.
TEST_F(ZDServerTest, TakesEverythingTheApplicationGives) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder);
  AppConsole console;
  NetManager net;
  DatabaseManager databases(&net);
  // The server leaves the query count of a given manager at 40; a stand-alone server's own manager
  // has 128.
  databases.SetNumQuery(40);
  Parser program("ZDServer/ZDServer.bnd", "game.bxe", 0x8000, 4096, 4096, nullptr, true);
  ASSERT_TRUE(program.Ok()) << program.Report();
  GuiManager gui;
  gui.Bind(program.Program());
  RandomSeeder random(7);
  Schell shell(128);
  {
    ZDServer server(nullptr, &console, &databases, &program, &random, &shell, &gui, 1);
    server.SetNetManager(&net);
    EXPECT_EQ(server.OwnConsole(), nullptr);
    EXPECT_EQ(server.OwnNetManager(), nullptr);
    EXPECT_EQ(server.OwnDatabaseManager(), nullptr);
    EXPECT_EQ(server.OwnGuiManager(), nullptr);
    EXPECT_EQ(server.OwnScriptProgram(), nullptr);
    EXPECT_EQ(server.OwnTimers(), nullptr);
    EXPECT_EQ(server.GetConsole(), &console);
    // The given console becomes the log sink while the server lives.
    EXPECT_EQ(GetLogSink(), &console);
    EXPECT_EQ(server.GetDatabaseManager(), &databases);
    EXPECT_EQ(server.GetScriptProgram(), &program);
    EXPECT_EQ(server.GetGuiManager(), &gui);
    EXPECT_EQ(server.GetNetManager(), &net);
    EXPECT_EQ(server.GetRandom(), &random);
    EXPECT_EQ(server.GetShell(), &shell);
    EXPECT_EQ(databases.GetNumQuery(), 40);
    EXPECT_EQ(server.IsRaceServer(), 0);
    EXPECT_EQ(server.GetGameSpeed(), 0.0f);
    EXPECT_EQ(server.GetRaceDescriptor().entryCount, 1);
    EXPECT_EQ(server.GetPlayerMapping(), 1);
    EXPECT_EQ(server.JoinsBound(), 0);
    EXPECT_STREQ(server.WorldOverride(), "");
    EXPECT_STREQ(server.SplineOverride(), "");
    EXPECT_FALSE(std::filesystem::exists("ZandrelServer.bxe"));
    // Before Create_C_Joins every working subset handle is 0, but the query slots are already
    // fixed at 24 plus the enum value.
    for (int32_t i = 0; i < kWorkingSubsetCount; ++i) {
      EXPECT_EQ(server.WorkingSubsetHandle(static_cast<WorkingSubset>(i)), 0);
      EXPECT_EQ(server.WorkingSubsetQuerySlot(static_cast<WorkingSubset>(i)), 24 + i);
    }
    // Nothing bound yet: the accessors reach no cell, and nothing breaks.
    EXPECT_EQ(server.GetPlayerCount(), 0);
    EXPECT_EQ(server.CurrentRaceId(), 0);
    // These calls run with no database bound; they only have to return without crashing, and
    // FormattedStrings stays null.
    server.SetCurrentRaceRow(3);
    server.Tick(0.02f, 1);
    server.SetGameSpeed(2.0f);
    server.FilterHorses();
    EXPECT_EQ(server.FormattedStrings(), nullptr);
  }
  // The given objects outlive the server untouched.
  EXPECT_EQ(databases.GetNumActiveDatabases(), 0);
}

// With null console, database manager, script program and GUI manager, the server creates each of
// them itself and wires them together: its database manager uses its own net manager and its GUI
// manager is bound to its own program.
TEST_F(ZDServerTest, StandsAloneWithItsOwnManagersConsoleAndScript) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder);
  RandomSeeder random(7);
  Schell shell(128);
  {
    ZDServer server(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1);
    ASSERT_NE(server.OwnConsole(), nullptr);
    EXPECT_EQ(server.GetConsole(), server.OwnConsole());
    EXPECT_EQ(GetLogSink(), server.OwnConsole());
    // The own console writes a log file, which is still present as ZDServer.log after the server
    // is gone.
    EXPECT_TRUE(server.OwnConsole()->HasLogFile());
    ASSERT_NE(server.OwnNetManager(), nullptr);
    EXPECT_EQ(server.GetNetManager(), server.OwnNetManager());
    ASSERT_NE(server.OwnDatabaseManager(), nullptr);
    EXPECT_EQ(server.GetDatabaseManager(), server.OwnDatabaseManager());
    EXPECT_EQ(server.GetDatabaseManager()->GetNumQuery(), 128);
    EXPECT_EQ(server.GetDatabaseManager()->GetNetManager(), server.OwnNetManager());
    ASSERT_NE(server.OwnGuiManager(), nullptr);
    EXPECT_EQ(server.GetGuiManager(), server.OwnGuiManager());
    ASSERT_NE(server.OwnScriptProgram(), nullptr);
    EXPECT_EQ(server.GetScriptProgram(), server.OwnScriptProgram());
    EXPECT_TRUE(server.OwnScriptProgram()->Ok()) << server.OwnScriptProgram()->Report();
    // The own program is compiled from the server script placed in the working folder, which
    // leaves ZandrelServer.bxe there.
    EXPECT_EQ(server.OwnScriptProgram()->GetOrigin(), Parser::ORIGIN_COMPILED);
    EXPECT_TRUE(std::filesystem::exists("ZandrelServer.bxe"));
    ASSERT_NE(server.OwnTimers(), nullptr);
    EXPECT_EQ(server.OwnTimers()->SlotCount(), 4);
    EXPECT_EQ(server.GetGuiManager()->Program(), server.OwnScriptProgram()->Program());

    // Every library's natives are bound on the own program.
    ScriptVM* vm = server.OwnScriptProgram()->Program();
    // These names come from different script libraries, and each has to be present in the program
    // image with a callback bound.
    for (const char* name : {"strlen", "DestroyTimer", "Database_Find", "Database_BeginSynchronize",
                             "LocalServer_Create", "NewObject", "Create_C_Joins", "GetGameSpeed"}) {
      const int32_t index = vm->Image().FindNative(name);
      ASSERT_GE(index, 0) << name;
      EXPECT_NE(vm->Image().Native(static_cast<uint32_t>(index))->Callback(), nullptr) << name;
    }

    // The server natives reach this server.
    Parser& program = *server.GetScriptProgram();
    ScriptValue rate = Int(56000);
    // Calling the script function Bauds with one argument returns 0 and sets the net connection
    // rate on this server instance.
    ASSERT_EQ(program.Call("Bauds", 1, &rate, nullptr), 0);
    EXPECT_EQ(server.GetNetConnectionBauds(), 56000);

    // The server's tick advances its own timers: a one-shot timer fires and
    // frees its slot.
    platform::ManualClock clock(1000);
    clock.Install();
    TimerLib& timers = *server.OwnTimers();
    // Create returns a positive id for the new timer, and the one-shot timer frees its slot once
    // the server's tick has fired it.
    ASSERT_GT(timers.Create(5.0f, 0, 0), 0);
    EXPECT_EQ(timers.ActiveCount(), 1);
    clock.Advance(10);
    server.Tick(0.02f, 1);
    EXPECT_EQ(timers.ActiveCount(), 0);
    // The manual clock is uninstalled before the server and its timers are destroyed.
    clock.Uninstall();
  }
  // Destroying the stand-alone server clears the log sink it had set.
  EXPECT_EQ(GetLogSink(), nullptr);
  EXPECT_TRUE(std::filesystem::exists("ZDServer.log"));
}

// A second server built in the same folder compiles the script again even though a compiled file
// exists, so the garbage written into that file is never loaded.
TEST_F(ZDServerTest, CompilesItsScriptAtEveryStart) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder);
  RandomSeeder random(7);
  Schell shell(8);
  { ZDServer first(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1); }
  // A stale compiled file is never what runs.
  WriteWholeFile(folder / "ZandrelServer.bxe", "not a compiled script");
  ZDServer second(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1);
  ASSERT_NE(second.OwnScriptProgram(), nullptr);
  EXPECT_EQ(second.OwnScriptProgram()->GetOrigin(), Parser::ORIGIN_COMPILED);
}

// Without a server script the own program exists but is not Ok, the log reports that it did not
// compile, and the database side still binds every column.
TEST_F(ZDServerTest, MissingServerScriptIsReportedAndTheServerStillRuns) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  RandomSeeder random(7);
  Schell shell(8);
  ZDServer server(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1);
  ASSERT_NE(server.OwnScriptProgram(), nullptr);
  EXPECT_FALSE(server.OwnScriptProgram()->Ok());
  EXPECT_NE(log_->text.find("did not compile"), std::string::npos);
  const int32_t db = LoadSample(*server.GetDatabaseManager());
  server.Create_C_Joins(db);
  EXPECT_EQ(server.MissingColumnCount(), 0);
}

// With the own script flag at 0 there is no program, no timers and no compiled file, but the
// server still makes its own database manager.
TEST_F(ZDServerTest, WithoutOwnScriptFlagMakesNoProgram) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder);
  RandomSeeder random(7);
  Schell shell(8);
  ZDServer server(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 0);
  EXPECT_EQ(server.GetScriptProgram(), nullptr);
  EXPECT_EQ(server.OwnTimers(), nullptr);
  EXPECT_NE(server.OwnDatabaseManager(), nullptr);
  EXPECT_FALSE(std::filesystem::exists("ZandrelServer.bxe"));
}

// Places 0 to 5 get shares adding up to 1.0; places 6 and 7, a negative place and a very large
// place all get 0.
TEST_F(ZDServerTest, PrizeShares) {
  RandomSeeder random(7);
  Schell shell(8);
  AppConsole console;
  DatabaseManager databases;
  ZDServer server(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
  const float expected[] = {0.5f, 0.2f, 0.12f, 0.08f, 0.06f, 0.04f, 0.0f, 0.0f};
  for (int32_t place = 0; place < 8; ++place) EXPECT_EQ(server.PrizeShare(place), expected[place]) << place;
  EXPECT_EQ(server.PrizeShare(-1), 0.0f);
  EXPECT_EQ(server.PrizeShare(1 << 30), 0.0f);
}

// Tick goes to the race simulation on the race server and to the race actor
// on a client; the speed is the simulation's time scale.
TEST_F(ZDServerTest, TickReachesTheSimulationOrTheActor) {
  RandomSeeder random(7);
  Schell shell(8);
  AppConsole console;
  NetManager net;
  DatabaseManager databases(&net);
  ZDServer server(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
  server.SetNetManager(&net);

  // The simulation and the actor are reused across every case, so their recordings are cleared at
  // the start of each one.
  auto* simulation = new RecordingSimulation;
  bool simulationDeleted = false;
  simulation->deleted = &simulationDeleted;
  auto* actor = new RecordingActor(&net);
  bool actorDeleted = false;
  actor->deleted = &actorDeleted;

  struct Case {
    bool withSimulation, withActor;
    int32_t raceServer;
    size_t steps, ticks;
  };
  // Simulation steps happen only when the race server flag is 1 and a simulation is set; actor
  // ticks happen only when the flag is 0 and an actor is set; every other case records nothing.
  const Case cases[] = {
      {false, false, 1, 0, 0}, {false, false, 0, 0, 0}, {true, false, 0, 0, 0}, {false, true, 1, 0, 0},
      {true, true, 1, 1, 0},   {true, true, 0, 0, 1},   {false, true, 0, 0, 1},  {true, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    simulation->steps.clear();
    actor->ticks.clear();
    server.SetRaceSimulation(c.withSimulation ? simulation : nullptr);
    server.SetRaceActor(c.withActor ? actor : nullptr);
    server.SetRaceServerFlag(c.raceServer);
    EXPECT_EQ(server.IsRaceServer(), c.raceServer);
    server.Tick(0.02f, 3);
    EXPECT_EQ(simulation->steps.size(), c.steps);
    EXPECT_EQ(actor->ticks.size(), c.ticks);
    if (!simulation->steps.empty()) {
      // The simulation receives both the time step and the step count given to Tick.
      EXPECT_EQ(simulation->steps[0].first, 0.02f);
      EXPECT_EQ(simulation->steps[0].second, 3);
    }
    if (!actor->ticks.empty()) {
      EXPECT_EQ(actor->ticks[0], 0.02f);
    }
    server.SetGameSpeed(2.5f);
    // The game speed is the simulation's time scale, so with no simulation set the speed stays 0
    // and SetGameSpeed has no visible effect.
    EXPECT_EQ(server.GetGameSpeed(), c.withSimulation ? 2.5f : 0.0f);
    // The scale goes back to 1.0 so that each case starts from the same simulation state.
    simulation->scale = 1.0f;
  }

  server.SetRaceSimulation(simulation);
  server.SetRaceActor(actor);
  // DestroyRaceObjects deletes both race objects, clears the server's pointers to them and brings
  // the reported speed back to 0.
  server.DestroyRaceObjects();
  EXPECT_TRUE(simulationDeleted);
  EXPECT_TRUE(actorDeleted);
  EXPECT_EQ(server.GetRaceSimulation(), nullptr);
  EXPECT_EQ(server.GetRaceActor(), nullptr);
  EXPECT_EQ(server.GetGameSpeed(), 0.0f);
}

TEST_F(ZDServerTest, DestructionDeletesTheRace) {
  RandomSeeder random(7);
  Schell shell(8);
  AppConsole console;
  NetManager net;
  DatabaseManager databases(&net);
  bool simulationDeleted = false, actorDeleted = false;
  {
    ZDServer server(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
    auto* simulation = new RecordingSimulation;
    simulation->deleted = &simulationDeleted;
    auto* actor = new RecordingActor(&net);
    actor->deleted = &actorDeleted;
    server.SetRaceSimulation(simulation);
    server.SetRaceActor(actor);
    // The actor registers itself with the net manager, and the server's destructor has to delete
    // it so that the registration is removed.
    EXPECT_GT(net.GetRegisteredCount(), 0);
  }
  EXPECT_TRUE(simulationDeleted);
  EXPECT_TRUE(actorDeleted);
  EXPECT_EQ(net.GetRegisteredCount(), 0);
}

// The server's notices reach the handler of the GUI root's script interface,
// on a stand-alone server and on one the application supplies.
TEST_F(ZDServerTest, NoticesReachTheRootComponent) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder);
  RandomSeeder random(7);
  Schell shell(8);
  {
    ZDServer server(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1);
    ASSERT_TRUE(server.GetScriptProgram()->Ok());
    RegisterNote(*server.GetScriptProgram());
    // No root yet: the notice goes nowhere.
    EXPECT_EQ(server.PostNotice("RaceFinished"), 0);
    EXPECT_TRUE(notes_.empty());
    ASSERT_EQ(server.GetScriptProgram()->Call("Main", 0, nullptr, nullptr), 0);
    // A notice given by name alone reaches the handler with argument 0, while an argument list
    // passes its second value, here 42.
    server.PostNotice("RaceFinished");
    ScriptArgList loading;
    loading.At(0)->SetString("Loading");
    loading.At(1)->SetInt(42);
    loading.SetCount(2);
    server.PostNotice(loading);
    EXPECT_EQ(notes_, (std::vector<std::string>{"RaceFinished:0", "Loading:42"}));
    ASSERT_NE(server.NoticeArguments(), nullptr);
  }
  notes_.clear();

  AppConsole console;
  DatabaseManager databases;
  Parser program("ZDServer/ZDServer.bnd", "game.bxe", 0x8000, 4096, 4096, nullptr, true);
  ASSERT_TRUE(program.Ok());
  GuiManager gui;
  gui.Bind(program.Program());
  // The note handler is registered on the given program before the server is built, and the notice
  // then reaches it through the given GUI manager.
  RegisterNote(program);
  {
    ZDServer server(nullptr, &console, &databases, &program, &random, &shell, &gui, 1);
    ASSERT_EQ(program.Call("Main", 0, nullptr, nullptr), 0);
    server.PostNotice("RaceFinished");
    EXPECT_EQ(notes_, (std::vector<std::string>{"RaceFinished:0"}));
  }
  // Without a GUI manager a notice goes nowhere.
  ZDServer bare(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
  EXPECT_EQ(bare.GetGuiManager(), nullptr);
  EXPECT_EQ(bare.PostNotice("RaceFinished"), 0);
}

}  // namespace
