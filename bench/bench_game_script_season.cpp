// The game's own season script played with no window: data/scripts/season.bnd
// makes a career world from the sample new-game database and plays its
// weeks through the game server's natives (the races nobody watches, the
// adverts, the horse sales, the breeding, the week simulation), as
//   bndrun data/scripts/season.bnd --game data/game/NewGame.bdb
// plays it. The script's loops over the tables, its calls and its texts run
// in the interpreter beside the natives they call, so a change to the
// interpreter shows here on the game's own code. Entry "Main" plays 52
// weeks, "Short" 4.
// Each iteration compiles the script and loads the database afresh (not
// timed), then times the entry. The season is seeded by the script
// (randomize) and by the server's generator: every iteration must print the
// same lines, or the benchmark fails. Run from the source folder, or with
// ZD_SOURCE_DIR set to it. The instructions of the timed entries alone
// (three seasons), with valgrind's callgrind:
//   --toggle-collect='Parser::Call*' build/bin/bench_game_script_season
//   --benchmark_filter=BM_SeasonScript/0
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Schell.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseNatives.h"
#include "gui/GuiManager.h"
#include "net/NetManager.h"
#include "programs/BndrunGame.h"
#include "script/Parser.h"
#include "script/ScriptLimits.h"
#include "script/ScriptValue.h"
#include "script/StandardNatives.h"

namespace {

std::string SourceRoot() {
  const char* root = std::getenv("ZD_SOURCE_DIR");
  return root != nullptr ? root : ".";
}

// What the script and the server print, folded into a hash (FNV-1a) and
// counted.
struct PrintedLines {
  uint64_t hash = 1469598103934665603ull;
  int64_t lines = 0;
  static void Observe(const char* text, void* context) {
    auto* self = static_cast<PrintedLines*>(context);
    for (const char* c = text; *c != '\0'; ++c) self->hash = (self->hash ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
    ++self->lines;
  }
};

// The objects bndrun makes for a script with --game, in its order (each
// ends before those it refers to): the program compiled from the source,
// the standard natives, the shell, the GUI, the network and database
// managers with the database natives, and the game server on them.
struct ScriptSeason {
  Parser parser;
  ScriptStdLib standard;
  Schell shell{128};
  GuiManager gui;
  NetManager net;
  DatabaseManager databases{&net};
  std::unique_ptr<DatabaseNatives> databaseNatives;
  BndrunGame game;
  bool ok = false;

  explicit ScriptSeason(const std::string& root)
      : parser((root + "/data/scripts/season.bnd").c_str(), "", kGameScriptSizes.codeCapacity,
               kGameScriptSizes.globals, kGameScriptSizes.stackSlots, nullptr, true) {
    if (!parser.Ok()) return;
    standard.Register(*parser.Program());
    gui.Bind(parser.Program());
    databaseNatives = std::make_unique<DatabaseNatives>(parser.Program(), &databases);
    ok = game.Open((root + "/data/game/NewGame.bdb").c_str(), parser, databases, net, gui, shell);
  }
};

// Plays the entry named by the benchmark's argument: 52 weeks (0) or 4 (1).
void BM_SeasonScript(benchmark::State& state) {
  const char* entry = state.range(0) == 0 ? "Main" : "Short";
  const std::string root = SourceRoot();
  SetDebugOutputToStderr(false);
  SetLogMask(0xFFFFFFFFu);
  uint64_t firstHash = 0;
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrintedLines printed;
    SetDebugOutputObserver(&PrintedLines::Observe, &printed);
    {
      auto season = std::make_unique<ScriptSeason>(root);
      if (!season->ok) {
        SetDebugOutputObserver(nullptr, nullptr);
        state.SkipWithError("the season script or the sample game database did not load (set ZD_SOURCE_DIR)");
        return;
      }
      ScriptValue result;
      state.ResumeTiming();
      const int status = season->parser.Call(entry, 0, nullptr, &result);
      state.PauseTiming();
      if (status != 0) {
        SetDebugOutputObserver(nullptr, nullptr);
        state.SkipWithError("the season script failed");
        return;
      }
    }
    SetDebugOutputObserver(nullptr, nullptr);
    if (firstHash == 0) firstHash = printed.hash;
    if (printed.hash != firstHash) {
      state.SkipWithError("the season played differently from its first run");
      return;
    }
    lines = printed.lines;
    state.ResumeTiming();
  }
  state.counters["printed_lines"] = static_cast<double>(lines);
  state.counters["printed_hash_low"] = static_cast<double>(firstHash & 0xFFFFFFu);
  SetLogMask(0);
}
BENCHMARK(BM_SeasonScript)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonScript)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
