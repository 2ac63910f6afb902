// bndrun: runs a script program.
//
//   bndrun FILE [ENTRY] [--seconds S] [--db FILE.bdb]
//
// FILE is a compiled script (".bxe") or a source (".bnd"), which is compiled
// first, in memory (nothing is written). The natives of the
// standard, timer, shell, file, GUI and network libraries are bound, then
// the exported entry ENTRY (default "Main", no arguments) runs. After it
// returns, frames of 20 ms run (the network manager's update, the GUI
// manager's update, the timers' tick) for as long as the script holds a live
// timer or network connection or server. --seconds S bounds the run instead:
// S seconds from the entry's start, the entry included, so that an entry
// that never returns is stopped when they have passed (at a jump back or a
// call; the log says where). SIGINT and SIGTERM stop a running script the
// same way; the program then ends by that signal. The log, print statements included, goes to stdout, a line at a
// time so that a program reading it sees each line when it is written.
// The database natives, those that send and synchronise databases over
// connections included, work on one database manager; --db loads a database
// file into it before the entry runs, as the manager's first database (handle
// 1), named by the file's name without its folder ("Database_Find").
// --game loads a game database the same way and binds a game server with its
// natives on the program (BndrunGame.h), so that a script with no window can
// play a career game.
// --help prints the usage on stdout. Exits 0 when the entry ran or the
// seconds given ran out, 1 on a missing file, a compile or load error (the
// database's too), 2 on a run-time error, 3 on a bad command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BndrunGame.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "core/Schell.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "gui/GuiManager.h"
#include "net/DatabaseSyncNatives.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "platform/Clock.h"
#include "platform/ProgramSignals.h"
#include "database/DatabaseNatives.h"
#include "script/FileNatives.h"
#include "script/Parser.h"
#include "script/ScriptLimits.h"
#include "script/ScriptStop.h"
#include "script/ScriptStopTimer.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "script/ScriptValue.h"
#include "script/ShellNatives.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"

namespace {

bool g_faulted = false;

void WriteStdout(const char* text, void*) { std::fputs(text, stdout); }

void OnScriptError(const char*, void*) { g_faulted = true; }

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[s.size() - n + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

constexpr uint32_t kFrameMs = 20;

// Frames after the entry: each delivers the network events (messages reach
// their components' handlers), updates the GUI (Loop events, deleted
// components) and ticks the timers, then waits for the next 20 ms step.
// Until limit expires or, without one, as long as a timer, a connection or a
// server is live; never past a signal that asked the program to end.
void RunFrames(NetManager& net, GuiManager& gui, TimerLib& timers, const ScriptStopTimer* limit) {
  uint32_t next = platform::Milliseconds();
  while (!g_faulted && platform::EndSignal() == 0) {
    if (limit != nullptr ? limit->Expired() : timers.ActiveCount() == 0 && net.GetRegisteredCount() == 0)
      break;
    net.Update();
    gui.Update();
    timers.Tick();
    next += kFrameMs;
    const uint32_t after = platform::Milliseconds();
    if (static_cast<int32_t>(next - after) > 0) usleep((next - after) * 1000u);
    else next = after;
  }
}

}  // namespace

constexpr const char* kUsage = "usage: bndrun FILE.bxe|FILE.bnd [ENTRY] [--seconds S] [--db FILE.bdb] [--game FILE.bdb]\n";

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  double seconds = -1.0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") != 0) continue;
    char* end = nullptr;
    errno = 0;
    seconds = i + 1 < argc ? std::strtod(argv[i + 1], &end) : -1.0;
    if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || errno != 0 || !(seconds >= 0) ||
        seconds > 1e6) {
      std::fprintf(stderr, "bndrun: --seconds needs a number of seconds\n");
      return 3;
    }
    for (int j = i + 2; j < argc; ++j) argv[j - 2] = argv[j];
    argc -= 2;
    break;
  }
  const char* databaseFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--db") != 0) continue;
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "bndrun: --db needs a database file\n");
      return 3;
    }
    databaseFile = argv[i + 1];
    for (int j = i + 2; j < argc; ++j) argv[j - 2] = argv[j];
    argc -= 2;
    break;
  }
  const char* gameFile = nullptr;
  if (!BndrunGame::TakeOption(argc, argv, &gameFile)) return 3;
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 3;
  }
  if (!CheckInputFile("bndrun", argv[1]) || (databaseFile != nullptr && !CheckInputFile("bndrun", databaseFile)) ||
      (gameFile != nullptr && !CheckInputFile("bndrun", gameFile)))
    return 1;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SetLogMask(0xFFFFFFFFu);
  SetDebugOutputObserver(WriteStdout, nullptr);
  SetScriptErrorHook(OnScriptError, nullptr);
  platform::CatchEndSignals(&ScriptRequestStop);
  const std::string file = argv[1];
  const char* entry = argc > 2 ? argv[2] : "Main";

  // A source is compiled in memory: no compiled file is written anywhere.
  const bool source = EndsWith(file, ".bnd");
  int status = 0;
  {
    // Outlives everything below: the GUI's teardown runs the components'
    // Destroy handlers, which the limit bounds as well.
    ScriptStopTimer limit;
    Parser parser(source ? file.c_str() : "", source ? "" : file.c_str(), kGameScriptSizes.codeCapacity,
                  kGameScriptSizes.globals, kGameScriptSizes.stackSlots, nullptr, source);
    if (!parser.Ok()) {
      if (!source) std::printf("bndrun: %s is not a loadable compiled script\n", file.c_str());
      std::fflush(stdout);
      return 1;
    }
    ScriptStdLib standard;
    standard.Register(*parser.Program());
    TimerLib timers(16);
    RegisterTimerNatives(*parser.Program(), timers);
    Schell shell(128);
    RegisterShellNatives(*parser.Program(), shell);
    ScriptFileLib files;
    RegisterFileNatives(*parser.Program(), files);
    // Ends before the program: its components' data belong to the program.
    GuiManager gui;
    gui.Bind(parser.Program());
    // Ends before the GUI, whose components the connections deliver to; the
    // natives' holder ends before the manager it refers to.
    NetManager net;
    NetNatives netNatives(parser.Program(), &net);
    DatabaseManager databases(&net);
    DatabaseNatives databaseNatives(parser.Program(), &databases);
    DatabaseSyncNatives syncNatives(&databases);
    RegisterDatabaseSyncNatives(*parser.Program(), syncNatives);
    if (databaseFile != nullptr) {
      const char* slash = std::strrchr(databaseFile, '/');
      const int32_t db = databases.CreateDatabase(slash != nullptr ? slash + 1 : databaseFile);
      if (!databases.AsDatabase(db)->Load(databaseFile)) {
        std::printf("bndrun: %s is not a loadable database file\n", databaseFile);
        std::fflush(stdout);
        return 1;
      }
    }
    // Ends before the managers, the GUI and the program it binds on.
    BndrunGame game;
    if (gameFile != nullptr && !game.Open(gameFile, parser, databases, net, gui, shell)) {
      std::fflush(stdout);
      return 1;
    }
    if (seconds >= 0) limit.Arm(seconds);
    const int stopsBefore = ScriptStopCount();
    ScriptValue result;
    // A call that was stopped (the time limit, a signal) ended as asked; a
    // signal during the start-up leaves the entry out.
    const bool ran = platform::EndSignal() != 0 || parser.Call(entry, 0, nullptr, &result) == 0 ||
                     ScriptStopCount() != stopsBefore;
    if (!ran || g_faulted) status = 2;
    if (status == 0) RunFrames(net, gui, timers, seconds >= 0 ? &limit : nullptr);
    if (g_faulted) status = 2;
    // The teardown's scripts have the seconds again, counted afresh: a
    // Destroy handler that never returns is stopped as the entry would be.
    if (seconds >= 0) limit.Restart(seconds);
  }
  std::fflush(stdout);
  SetDebugOutputObserver(nullptr, nullptr);
  platform::EndBySignal();
  return status;
}
