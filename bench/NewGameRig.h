#pragma once
// What the game benchmarks share: an application's objects with the sample
// new-game database loaded and bound, the generator seeded; the timing of a
// step on a new rig each iteration; and the new career game they measure
// beside their own steps. Run from the source folder, or with ZD_SOURCE_DIR
// set to it.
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
#include "game/ZDServer.h"
#include "net/NetManager.h"
#include "platform/CrtRandom.h"
#include "script/RandomSeeder.h"

struct NewGameRig {
  Dbg_Console console{nullptr, nullptr, "bench_game", 16384, 0, 0};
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
  ~NewGameRig() {
    server.reset();
    if (GetLogSink() == &console) SetLogSink(nullptr);
  }
};

// Skips the benchmark when the sample data did not load; true then.
inline bool SkippedWithoutData(benchmark::State& state, const NewGameRig& rig) {
  if (rig.ok) return false;
  state.SkipWithError("sample data not found (set ZD_SOURCE_DIR)");
  return true;
}

// Times run(rig) on a new rig each iteration. Making the rig, prepare(rig)
// before the step and dropping the rig after it are not timed.
template <typename Prepare, typename Run>
void TimeOnNewRigs(benchmark::State& state, Prepare prepare, Run run) {
  SetLogMask(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<NewGameRig>();
    if (SkippedWithoutData(state, *rig)) return;
    prepare(*rig);
    state.ResumeTiming();
    run(*rig);
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
}

// The whole new-game procedure.
inline void BM_NewCareerGame(benchmark::State& state) {
  TimeOnNewRigs(state, [](NewGameRig&) {}, [](NewGameRig& rig) { NewGameProc(*rig.server, 0); });
}
