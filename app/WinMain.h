#pragma once
// The game program's entry: runs the setup when asked, makes the script
// values' memory block, then the game application, and returns its exit
// code: 0 after a normal quit, -1 when the start-up failed.
#include "app/GameApp.h"

struct GameBuild;

// commandLine: the program's arguments as one line (words separated by
// blanks, a quoted group one word). limit (may be null) bounds the run.
// build (null: the game build) gives the renderer of the game and of the
// setup's device list.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand,
            const RunLimit* limit = nullptr, const GameBuild* build = nullptr);
