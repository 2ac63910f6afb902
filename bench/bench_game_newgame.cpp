// A new career game of full size from the sample new-game database: the
// whole procedure (calendar, 150 stables, 1800 horses with pedigrees, 100
// jockeys, staff, a season of quick races, the first sale and the adverts),
// and its two big parts alone: the horses with their pedigrees, and the
// pre-season on a world made beforehand.
// Run from the source folder, or with ZD_SOURCE_DIR set to it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/NewGameRig.h"
#include "game/NewGamePopulation.h"
#include "game/PreSeason.h"

namespace {

BENCHMARK(BM_NewCareerGame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorldHorsesAndPedigrees(benchmark::State& state) {
  TimeOnNewRigs(state, [](NewGameRig&) {}, [](NewGameRig& rig) {
    CreateWorldHorses(*rig.server);
    AssignWorldPedigrees(*rig.server);
  });
}
BENCHMARK(BM_WorldHorsesAndPedigrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pre-season of a world made by the procedure (which has played one
// already: the second season costs the same).
void BM_PreSeason(benchmark::State& state) {
  TimeOnNewRigs(state, [](NewGameRig& rig) { NewGameProc(*rig.server, 0); },
                [](NewGameRig& rig) { PreSeason(*rig.server); });
}
BENCHMARK(BM_PreSeason)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
