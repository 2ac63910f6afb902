// The career game's weeks, side by side on the sample new game (argument 0)
// and on the same world after ten simulated years (argument 10): an
// ordinary week of the week simulation, the year-end week, and a week's
// races that nobody watches. A new career game is measured beside them, and
// the save and load of the game database after one season, plain
// (argument 0) and packed (1).
// Each world is made once per run; a week benchmark plays the next weeks of
// its world (the weeks that are not measured are played outside the timing).
// Run from the source folder, or with ZD_SOURCE_DIR set to it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/NewGameRig.h"
#include "game/RaceEntries.h"
#include "game/WeekSimulation.h"

namespace {

// A career world of a given age, played week by week as the game does: the
// races nobody watches, then the week simulation.
struct World {
  NewGameRig rig;
  explicit World(int years) {
    if (!rig.ok) return;
    NewGameProc(*rig.server, 0);
    for (int week = 0; week < 52 * years; ++week) PlayWeek();
  }
  int32_t Week() { return rig.server->Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX); }
  void PlayWeek() {
    Ecurie_SimuleCoursesNonJouees(*rig.server);
    Ecurie_NextWeek(*rig.server);
  }
};

World& WorldOfAge(int years) {
  static std::map<int, std::unique_ptr<World>> worlds;
  std::unique_ptr<World>& world = worlds[years];
  if (!world) world = std::make_unique<World>(years);
  return *world;
}

BENCHMARK(BM_NewCareerGame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The week simulation of a week that is not the last of the year.
void BM_OrdinaryWeek(benchmark::State& state) {
  SetLogMask(0);
  World& world = WorldOfAge(static_cast<int>(state.range(0)));
  if (SkippedWithoutData(state, world.rig)) return;
  for (auto _ : state) {
    state.PauseTiming();
    if (world.Week() == 51) world.PlayWeek();
    Ecurie_SimuleCoursesNonJouees(*world.rig.server);
    state.ResumeTiming();
    Ecurie_NextWeek(*world.rig.server);
  }
}
BENCHMARK(BM_OrdinaryWeek)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(20);

// The week simulation of week 51: the year ends.
void BM_YearEndWeek(benchmark::State& state) {
  SetLogMask(0);
  World& world = WorldOfAge(static_cast<int>(state.range(0)));
  if (SkippedWithoutData(state, world.rig)) return;
  for (auto _ : state) {
    state.PauseTiming();
    while (world.Week() != 51) world.PlayWeek();
    Ecurie_SimuleCoursesNonJouees(*world.rig.server);
    state.ResumeTiming();
    Ecurie_NextWeek(*world.rig.server);
  }
}
BENCHMARK(BM_YearEndWeek)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// The races of the current week that nobody watches: filled and run quickly.
void BM_UnwatchedRaces(benchmark::State& state) {
  SetLogMask(0);
  World& world = WorldOfAge(static_cast<int>(state.range(0)));
  if (SkippedWithoutData(state, world.rig)) return;
  for (auto _ : state) {
    Ecurie_SimuleCoursesNonJouees(*world.rig.server);
    state.PauseTiming();
    Ecurie_NextWeek(*world.rig.server);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnwatchedRaces)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(20);

// The game database after one season, saved to a file and loaded back.
std::string SeasonFile(bool packed) { return std::string("bench_season") + (packed ? "_packed" : "") + ".bdb"; }

// The database of a world one season old; null (the benchmark skipped)
// without the sample data.
Database* SeasonDatabase(benchmark::State& state) {
  SetLogMask(0);
  World& world = WorldOfAge(1);
  if (SkippedWithoutData(state, world.rig)) return nullptr;
  return world.rig.databases.AsDatabase(world.rig.server->GetGameDatabase());
}

void BM_SeasonSave(benchmark::State& state) {
  Database* db = SeasonDatabase(state);
  if (db == nullptr) return;
  const bool packed = state.range(0) != 0;
  // The CPU time of every thread of the process, helpers included.
  auto processCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const double cpuBefore = processCpu();
  for (auto _ : state)
    if (!db->Save(SeasonFile(packed).c_str(), packed ? 1 : 0)) state.SkipWithError("save failed");
  state.counters["all_threads_cpu_ms"] = (processCpu() - cpuBefore) / static_cast<double>(state.iterations());
  if (std::FILE* f = std::fopen(SeasonFile(packed).c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    state.counters["file_bytes"] = static_cast<double>(std::ftell(f));
    std::fclose(f);
  }
}
BENCHMARK(BM_SeasonSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SeasonLoad(benchmark::State& state) {
  Database* db = SeasonDatabase(state);
  if (db == nullptr) return;
  const bool packed = state.range(0) != 0;
  if (!db->Save(SeasonFile(packed).c_str(), packed ? 1 : 0)) state.SkipWithError("save failed");
  for (auto _ : state) {
    Database loaded;
    if (!loaded.Load(SeasonFile(packed).c_str())) state.SkipWithError("load failed");
  }
  std::remove(SeasonFile(packed).c_str());
}
BENCHMARK(BM_SeasonLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
