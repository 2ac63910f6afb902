// Race world on the game server: a whole race computed at once (as the
// server's whole-race simulation and the odds' quick runs do), and single
// running steps of a full field of 20, on the sample database and courses;
// and the race view of a player (a client frame, loading) on the sample
// content.
// Run from the source folder, or with ZD_SOURCE_DIR set to it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/DbgConsole.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Table.h"
#include "game/RaceDescriptor.h"
#include "game/ZDServer.h"
#include "net/NetManager.h"
#include "platform/CrtRandom.h"
#include "race/HorseModels.h"
#include "race/RaceTypes.h"
#include "race/Runner.h"
#include "race/RunnerFlow.h"
#include "race/WorldClient.h"
#include "race/WorldServer.h"
#include "render/RecordingGraphic.h"
#include "script/RandomSeeder.h"

namespace {

struct Sample {
  Dbg_Console console{nullptr, nullptr, "bench_race", 16384, 0, 0};
  NetManager net;
  DatabaseManager databases{&net};
  RandomSeeder random{7};
  Schell shell{128};
  std::unique_ptr<ZDServer> server;
  Database* game = nullptr;
  bool ok = false;

  Sample() {
    const char* root = std::getenv("ZD_SOURCE_DIR");
    const std::string folder = std::string(root != nullptr ? root : ".") + "/data";
    databases.SetNumQuery(40);
    server = std::make_unique<ZDServer>(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
    const int32_t handle = databases.CreateDatabase("Game DB");
    game = databases.AsDatabase(handle);
    ok = game->Load((folder + "/game/Game.bdb").c_str()) && chdir(folder.c_str()) == 0;
    server->Create_C_Joins(handle);
  }
  ~Sample() { server.reset(); }

  // Race 1 as a race of that type with n entries (the sample's four, then
  // copies of its horses).
  void Prepare(int32_t type, int32_t n) {
    game->SetIntData("Planning_Annee.eTypeCrs", ROW_KEY, 1, type);
    Table* entries = game->GetDatabaseTableByName("CurrentRace_Inscriptions");
    for (int32_t key = 5; key <= n && key <= kMaxRunners; ++key) {
      if (entries->KeyToRow(key) < 0) entries->AddRow(key);
      game->SetIntData("CurrentRace_Inscriptions.fkIDCourse", ROW_KEY, key, 1);
      game->SetIntData("CurrentRace_Inscriptions.fkIDCheval", ROW_KEY, key, 1 + key % 10);
      game->SetIntData("CurrentRace_Inscriptions.fkIDJockey", ROW_KEY, key, 1 + key % 5);
      game->SetIntData("CurrentRace_Inscriptions.fkIDJoueur", ROW_KEY, key, 0);
      game->SetIntData("CurrentRace_Inscriptions.ClassementGrille", ROW_KEY, key, key);
    }
    game->SetIntData("CurrentRace_Desc.NbInsc", ROW_KEY, 1, n);
  }

  std::unique_ptr<WorldServer> Make(int32_t n) {
    descriptor.databases = &databases;
    descriptor.entryCount = static_cast<uint8_t>(n);
    auto world = std::make_unique<WorldServer>(&descriptor, 0, nullptr, server.get());
    world->SetupStart();
    world->SetSimulationMode(1);
    return world;
  }

  RaceDescriptor descriptor;
};

Sample& TheSample() {
  static Sample sample;
  return sample;
}

void BM_WholeRace(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
    return;
  }
  const int32_t type = static_cast<int32_t>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  s.Prepare(type, n);
  int64_t steps = 0;
  for (auto _ : state) {
    platform::CrtSrand(1);
    auto world = s.Make(n);
    while (world->GetRaceState() != kStateFinished && world->GetRaceTime() < 1200.0f) {
      world->Tick(kRaceStep, 1);
      ++steps;
    }
    benchmark::DoNotOptimize(world->GetRaceTime());
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeRace)->Args({kRaceGallop, 4})->Args({kRaceTrotHarness, 4})->Args({kRaceGallop, 20})
    ->Unit(benchmark::kMillisecond);

// One running step of a field of 20 in the thick of the race.
void BM_RunningStep(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
    return;
  }
  s.Prepare(kRaceGallop, kMaxRunners);
  platform::CrtSrand(1);
  auto world = s.Make(kMaxRunners);
  while (world->GetRaceState() == kStateStart || world->GetRaceTime() < 40.0f) world->Tick(kRaceStep, 1);
  for (auto _ : state) world->Update(kRaceStep);
}
BENCHMARK(BM_RunningStep);

}  // namespace

BENCHMARK_MAIN();

// The race view of a player: one client frame of a field of 20 (the smoothed
// runners animated and placed, the cameras, culling and the render pass on
// the recording renderer), and the loading of a race view and of a horse
// set, on the sample content.
void BM_ClientRaceFrame(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
    return;
  }
  s.Prepare(kRaceGallop, kMaxRunners);
  RaceWorldHooks hooks = s.server->GetRaceWorldHooks();
  hooks.viewFlow = WorldClientFlow;
  s.server->SetRaceWorldHooks(hooks);
  RegisterRunnerFlow();
  platform::CrtSrand(1);
  auto world = s.Make(kMaxRunners);
  WorldServer::SetDefaultFlowFactory(nullptr);
  RecordingGraphic renderer;
  RaceDescriptor view = s.descriptor;
  view.farClip = 1000.0f;
  view.shadowDetail = 1;
  view.horseDetail = 3;
  WorldClient client(&view, &renderer, nullptr, 0, nullptr, s.server.get());
  world->SetLocalClient(&client);
  // Into the thick of the race, the view following it.
  ReplicatedActor* flow = world->GetFlow();
  int32_t step = 0;
  // The server's step and its snapshots, outside the timing.
  const auto serve = [&] {
    world->Tick(kRaceStep, 1);
    if (step++ % WorldServer::kDefaultSendPeriod == 0 && flow->Serialize(world->GetRaceTime()))
      client.Flow()->ApplyLocalSnapshotFrom(*flow);
  };
  while (world->GetRaceState() == kStateStart || world->GetRaceTime() < 40.0f) {
    serve();
    client.Step(kRaceStep, 1);
  }
  int64_t drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    serve();
    renderer.ClearCalls();
    state.ResumeTiming();
    client.Step(kRaceStep, 1);
    client.CullObjects();
    client.Render();
    drawn += client.Horses()->ViewRunnerCount(0);
  }
  state.counters["runners drawn"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
  world->SetLocalClient(nullptr);
}
// 40 s of racing after the first 40.
BENCHMARK(BM_ClientRaceFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LoadRaceView(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
    return;
  }
  s.Prepare(kRaceGallop, kMaxRunners);
  RecordingGraphic renderer;
  RaceDescriptor view = s.descriptor;
  view.databases = &s.databases;
  view.entryCount = kMaxRunners;
  view.farClip = 1000.0f;
  view.horseDetail = 3;
  for (auto _ : state) {
    platform::CrtSrand(1);
    WorldClient client(&view, &renderer, nullptr, 0, nullptr, s.server.get());
    benchmark::DoNotOptimize(client.WorldScene());
    renderer.ClearCalls();
  }
}
BENCHMARK(BM_LoadRaceView)->Unit(benchmark::kMillisecond);

void BM_LoadHorseSet(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
    return;
  }
  RecordingGraphic renderer;
  RaceDescriptor view;
  view.entryCount = kMaxRunners;
  view.raceType = static_cast<int32_t>(state.range(0));
  view.sulky = view.raceType == kRaceTrotHarness ? 1 : 0;
  view.horseDetail = 3;
  for (auto _ : state) {
    HorseModels horses(&view, &renderer, false);
    renderer.Execute(horses.LoadChain());
    benchmark::DoNotOptimize(horses.Mesh(0));
    renderer.ClearCalls();
  }
}
BENCHMARK(BM_LoadHorseSet)->Arg(kRaceGallop)->Arg(kRaceTrotHarness)->Unit(benchmark::kMillisecond);
