#pragma once
// ProgramStarter on posix_spawn: the program runs in its own process with
// the argument vector as given, in the requested folder, with every
// descriptor above stderr closed, an empty signal mask and default signal
// actions. A program that is missing or cannot be run fails the start with
// its errno (glibc reports the exec's failure from posix_spawn), for the
// caller to report. A waited program's exit status is
// returned; a program not waited for keeps running on its own.
#include "launcher/ProgramStarter.h"

class SpawnProgramStarter : public ProgramStarter {
public:
  ProgramOutcome Start(const ProgramRequest& request) override;
};
