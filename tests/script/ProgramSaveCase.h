#pragma once

#include <string>
#include <vector>

// One program run that saves over a file, for the tests that make its save
// fail: the program, its arguments, the file it saves over, the exit code
// it must end with and the lines it must say.
struct ProgramSaveCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  const char* target;  // the file the program saves over
  int exitCode;
  std::vector<std::string> said;
};
