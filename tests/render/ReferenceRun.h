#pragma once
// Runs the Python reference of the picture tests and hands back its output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/TestPaths.h"

struct ReferenceRun {
  int status = -1;
  std::string out;
};

// Runs "python3 tests/render/tga_reference.py ARGS"; status -1 when it could
// not be started.
inline ReferenceRun RunTgaReference(const std::string& args) {
  ReferenceRun run;
  const std::string command =
      "python3 '" + zdtest::SourceDir() + "/tests/render/tga_reference.py' " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
