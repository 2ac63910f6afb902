// The game whose start-up script never returns: the run limit (--seconds),
// SIGTERM and SIGINT still end it. The script is stopped where it loops,
// the log names the function and the instruction, and the game then shuts
// down in order (its destructor script runs) and exits 0. A destructor
// script that never returns is stopped the same way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/core/ChildProgram.h"

namespace {

class ScriptStopProgramTest : public apptest::GameProgramTest {
protected:
  void Prepare() override {
    ASSERT_TRUE(folder_.CopySampleSettings());
    folder_.WriteScript(apptest::EntryScript("  var i32x i;\n  i = 0;\n  while (1) { i = i + 1; }\n"));
  }
};

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  int signal;  // sent once the start-up script began; 0 for none
  std::string stoppedBy;
};

// Runs the game once with the run limit and once for each of SIGTERM and
// SIGINT, sent a second after the script printed `marker`: each run must end
// the program cleanly with a log line that names `function` as where the
// script was stopped.
void ExpectEachStopEndsTheProgram(const std::string& program, const std::string& folder, const char* marker,
                                  const std::string& function, const char* printedAfter) {
  const Case cases[] = {
      // The setup dialog that the first start shows is bounded by the same
      // limit; the script's seconds count from the game's start-up.
      {"--seconds", {"--seconds", "2"}, 0, "the run's time limit"},
      {"SIGTERM", {"--frames", "5"}, SIGTERM, "signal " + std::to_string(SIGTERM) + " (" + strsignal(SIGTERM) + ")"},
      {"SIGINT", {"--frames", "5"}, SIGINT, "signal " + std::to_string(SIGINT) + " (" + strsignal(SIGINT) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zdtest::ChildOptions options;
    options.folder = folder;
    options.env = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"};
    options.signal = c.signal;
    options.marker = marker;
    options.afterMarkerSeconds = 1;
    options.deadlineSeconds = 240;
    const zdtest::ChildRun r = zdtest::RunChild(program, c.arguments, options);
    EXPECT_FALSE(r.killed) << r.Show();
    EXPECT_EQ(r.signal, 0) << r.Show();
    EXPECT_EQ(r.exitCode, 0) << r.Show();
    EXPECT_TRUE(r.Has("Script: " + c.stoppedBy + " stopped the script at instruction ")) << r.Show();
    EXPECT_TRUE(r.Has(" in '" + function + "'\n")) << r.Show();
    if (printedAfter != nullptr) {
      EXPECT_TRUE(r.Has(printedAfter)) << r.Show();
    }
  }
}

TEST_F(ScriptStopProgramTest, AStartUpScriptThatNeverReturnsEndsByTheLimitOrASignal) {
  ExpectEachStopEndsTheProgram(program_, folder_.path, "ctor 0|1|", "ZDConstructor", "dtor");
}

// The game whose destructor script never returns: the shutdown's scripts
// have the run limit's seconds again, and a signal stops them at any time;
// the log names where, and the shutdown goes on to its end.
class ShutdownScriptStopTest : public apptest::GameProgramTest {
protected:
  void Prepare() override {
    ASSERT_TRUE(folder_.CopySampleSettings());
    folder_.WriteScript(
        "extern func void println(szx text);\n"
        "export func void ZDConstructor(i32x isNetwork, i32x isHost, szx joinAddress, szx login,\n"
        "                               szx password, i32x mode) {\n"
        "  println(\"ctor\");\n"
        "}\n"
        "export func void ZandrelDestructor() {\n"
        "  var i32x i;\n"
        "  println(\"dtor\");\n"
        "  i = 0;\n"
        "  while (1) { i = i + 1; }\n"
        "}\n");
  }
};

TEST_F(ShutdownScriptStopTest, ADestructorScriptThatNeverReturnsEndsByTheLimitOrASignal) {
  ExpectEachStopEndsTheProgram(program_, folder_.path, "dtor", "ZandrelDestructor", nullptr);
}

}  // namespace
