// A new career game of full size from the sample new-game database: the
// whole procedure (calendar, 150 stables, 1800 horses with pedigrees, 100
// jockeys, staff, a season of quick races, the first sale and the adverts),
// and its two big parts alone: the horses with their pedigrees, and the
// pre-season on a world made beforehand.
// Run from the source folder, or with ZD_SOURCE_DIR set to it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "game/NewGame.h"
#include "game/NewGamePopulation.h"
#include "game/PreSeason.h"
#include "game/ZDServer.h"
#include "net/NetManager.h"
#include "platform/CrtRandom.h"
#include "script/RandomSeeder.h"

namespace {

// An application's objects with the sample new-game database loaded and
// bound, the generator seeded.
struct NewGameRig {
  Dbg_Console console{nullptr, nullptr, "bench_game_newgame", 16384, 0, 0};
  NetManager net;
  DatabaseManager databases{&net};
  RandomSeeder random{7};
  Schell shell{128};
  std::unique_ptr<ZDServer> server;
  bool ok = false;

  NewGameRig() {
    const char* root = std::getenv("ZD_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/data/game/NewGame.bdb";
    databases.SetNumQuery(40);
    server = std::make_unique<ZDServer>(nullptr, &console, &databases, nullptr, &random, &shell, nullptr, 0);
    const int32_t handle = databases.CreateDatabase("Game DB");
    ok = databases.AsDatabase(handle)->Load(path.c_str());
    server->SetGameDatabase(handle);
    server->Create_C_Joins(handle);
    platform::CrtSrand(2003);
  }
  ~NewGameRig() { server.reset(); }
};

void BM_NewCareerGame(benchmark::State& state) {
  SetLogMask(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<NewGameRig>();
    if (!rig->ok) {
      state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
      return;
    }
    state.ResumeTiming();
    NewGameProc(*rig->server, 0);
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewCareerGame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorldHorsesAndPedigrees(benchmark::State& state) {
  SetLogMask(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<NewGameRig>();
    if (!rig->ok) {
      state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
      return;
    }
    state.ResumeTiming();
    CreateWorldHorses(*rig->server);
    AssignWorldPedigrees(*rig->server);
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorldHorsesAndPedigrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pre-season of a world made by the procedure (which has played one
// already: the second season costs the same).
void BM_PreSeason(benchmark::State& state) {
  SetLogMask(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<NewGameRig>();
    if (!rig->ok) {
      state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
      return;
    }
    NewGameProc(*rig->server, 0);
    state.ResumeTiming();
    PreSeason(*rig->server);
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreSeason)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
