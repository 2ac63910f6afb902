#pragma once
// Shared pieces of the tools tests: a working directory that is also the
// start directory while a test runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/Directory.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"

// Runs with the working directory (and the start directory) set to dir, and
// puts both back afterwards.
struct WorkingDirectory {
  std::string saved;
  explicit WorkingDirectory(const std::string& dir) {
    char buf[4096];
    saved = ::getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(::chdir(dir.c_str()), 0);
    SaveStartDirectory();
  }
  ~WorkingDirectory() {
    EXPECT_EQ(::chdir(saved.c_str()), 0);
    SaveStartDirectory();
  }
};
