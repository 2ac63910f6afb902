// bndrun on a script that never returns: --seconds, SIGTERM and SIGINT end
// it all the same, the log says where the script stopped, and the program
// ends as asked (status 0 for the time limit, the signal itself for a
// signal). The scripts loop through a jump back, or recurse through calls
// with no jump back at all; the last loops in a Destroy handler that the
// program's teardown runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"

namespace {

// Prints once, then loops for ever.
constexpr const char* kLoop =
    "export func void Main() {\n"
    "  var i32x i;\n"
    "  FOO \"looping\";\n"
    "  i = 0;\n"
    "  while (1) { i = i + 1; }\n"
    "}\n";

// Calls itself 2^60 times; its only jumps lead forward.
constexpr const char* kCallTree =
    "func void Tree(i32x n) {\n"
    "  if (n > 0) { Tree(n - 1); Tree(n - 1); }\n"
    "}\n"
    "export func void Main() {\n"
    "  FOO \"looping\";\n"
    "  Tree(60);\n"
    "}\n";

// The component made the GUI's root: its Destroy handler, which the
// program's teardown runs once the frames are over, never returns.
constexpr const char* kDestroyLoop =
    "class Gui_Component;\n"
    "extern func Gui_Component NewObject(Interface i);\n"
    "extern func i32x ManagerComponent(Gui_Component c);\n"
    "func void Spin() {\n"
    "  var i32x i;\n"
    "  i = 0;\n"
    "  while (1) { i = i + 1; }\n"
    "}\n"
    "func i32x OnDestroy() {\n"
    "  FOO \"looping\";\n"
    "  Spin();\n"
    "  return 1;\n"
    "}\n"
    "interface Keeper { OnDestroy Destroy; }\n"
    "export func void Main() { ManagerComponent(NewObject(Keeper)); }\n";

struct Case {
  const char* name;
  const char* source;
  std::vector<std::string> arguments;  // after the file
  int signal;                          // sent once it prints; 0 for none
  int exitCode;                        // -1 when it ends by the signal
  const char* logged;                  // what the log says of the stop
  const char* where;                   // the function it names
};

TEST(BndrunStopTest, AScriptThatNeverReturnsEndsByTheLimitOrASignal) {
  const std::string term = "signal " + std::to_string(SIGTERM) + " (" + strsignal(SIGTERM) + ")";
  const std::string interrupt = "signal " + std::to_string(SIGINT) + " (" + strsignal(SIGINT) + ")";
  const std::string limit = "the run's time limit";
  const Case cases[] = {
      {"loop, --seconds", kLoop, {"--seconds", "1"}, 0, 0, limit.c_str(), "in 'Main'"},
      {"call tree, --seconds", kCallTree, {"--seconds", "1"}, 0, 0, limit.c_str(), "in 'Tree'"},
      {"loop, SIGTERM", kLoop, {}, SIGTERM, -1, term.c_str(), "in 'Main'"},
      {"loop, SIGINT", kLoop, {}, SIGINT, -1, interrupt.c_str(), "in 'Main'"},
      {"call tree, SIGTERM", kCallTree, {}, SIGTERM, -1, term.c_str(), "in 'Tree'"},
      // The teardown's scripts have the seconds again, counted afresh.
      {"Destroy handler, --seconds", kDestroyLoop, {"--seconds", "1"}, 0, 0, limit.c_str(), "in 'Spin'"},
      {"Destroy handler, SIGTERM", kDestroyLoop, {}, SIGTERM, -1, term.c_str(), "in 'Spin'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    WriteWholeFile(folder / "main.bnd", c.source);
    std::vector<std::string> arguments = {"main.bnd"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.signal = c.signal;
    options.marker = "Sortie: looping";
    options.deadlineSeconds = 60;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("bndrun"), arguments, options);
    EXPECT_FALSE(r.killed) << r.Show();
    if (c.exitCode >= 0) {
      EXPECT_EQ(r.exitCode, c.exitCode) << r.Show();
    } else {
      EXPECT_EQ(r.signal, c.signal) << r.Show();
    }
    const std::string line = std::string("Script: ") + c.logged + " stopped the script at instruction ";
    EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Show();
    EXPECT_TRUE(r.Has(std::string(c.where) + "\n")) << r.Show();
  }
}

}  // namespace
