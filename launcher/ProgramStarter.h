#pragma once
// Starting another program: the file to run, its argument vector (passed
// word for word, never through a shell), the folder it runs in, and whether
// the caller waits for it to end. The launcher talks to this interface so
// that its tests can record what it asks for.
#include <string>
#include <vector>

struct ProgramRequest {
  std::string path;               // the program file
  std::vector<std::string> argv;  // argv[0] first
  std::string workingDir;         // empty: the caller's current folder
  bool wait = false;              // wait until it ends
};

struct ProgramOutcome {
  int error = 0;        // 0 when the program started, else an errno value
  int pid = 0;          // the started process
  int exitStatus = -1;  // after a wait: its exit code, or 128 + the signal that ended it
};

class ProgramStarter {
public:
  virtual ~ProgramStarter() = default;
  virtual ProgramOutcome Start(const ProgramRequest& request) = 0;
};
