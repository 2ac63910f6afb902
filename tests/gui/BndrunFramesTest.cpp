// bndrun running event-driven scripts: after the entry returns, frames go
// on while a timer is live or for the seconds given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/TestPaths.h"

namespace {

// Status stays -1 when popen fails or when the process did not end with a normal exit, so a crash
// never passes as exit code 0.
struct RunResult {
  std::string printed;  // the print statements' values, one per line
  int status = -1;
};

class BndrunFramesTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripts_ = zdtest::SourceDir() + "/tests/gui/scripts/";
    bndrun_ = zdtest::ProgramPath("bndrun");
  }

  RunResult Run(const std::string& arguments) {
    RunResult r;
    // Stderr is merged into the pipe, so printed values from either stream are collected; the
    // program path is wrapped in single quotes so a path with spaces stays one shell word.
    std::string command = "'" + bndrun_ + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string s = line;
      // Only lines that start with "Sortie: " are kept, minus those 8 characters; the newline
      // stays, so printed holds one value per line. A line longer than the buffer arrives in
      // pieces, and only its first piece carries the prefix.
      if (s.rfind("Sortie: ", 0) == 0) r.printed += s.substr(8);
    }
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  std::string scripts_;
  std::string bndrun_;
};

TEST_F(BndrunFramesTest, FramesRunWhileATimerIsLive) {
  RunResult r = Run("'" + scripts_ + "root_timer.bnd'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.printed, "hello world\n1\n2\n3\n");
}

TEST_F(BndrunFramesTest, FramesRunForTheSecondsGiven) {
  RunResult r = Run("'" + scripts_ + "loop_delete.bnd' --seconds 0.2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.printed, "1\n0.000000\n2\n3\ndestroyed\n");
}

TEST_F(BndrunFramesTest, ABadSecondsArgumentIsRefused) {
  // A missing, negative or non-numeric value after --seconds must all end the run with exit status
  // 3.
  EXPECT_EQ(Run("'" + scripts_ + "loop_delete.bnd' --seconds").status, 3);
  EXPECT_EQ(Run("'" + scripts_ + "loop_delete.bnd' --seconds -1").status, 3);
  EXPECT_EQ(Run("'" + scripts_ + "loop_delete.bnd' --seconds x").status, 3);
}

}  // namespace
