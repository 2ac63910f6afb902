#pragma once
// The natives the application itself offers the game's scripts. Its holder
// is the application: each native reaches the loop, the frames and the game
// server through it.
//
//   "QuitGame" ()                 queue the quit: the loop ends after this frame
//   "ProgressLoop" ()             draw one menu frame (a loading screen stays alive)
//   "SetLanguage" (language)      the server's string tables become
//                                 "Local_Strings.<language>" and
//                                 "Formated_Strings.<language>"
//   "ValidateConfigGFX", "Ecurie_AnalyseFinanciere", "SetBreakpoint",
//   "SetDEBUGDisplay" (any)       no effect
//
// The race natives (start, connect and stop a race, its cameras and
// runners, screenshots) and the forwarders into the game server's
// management operations join this table as the race world and those
// operations arrive.
#include <cstdint>

#include "script/NativeFunction.h"

class GameApp;
class Parser;

class GameNatives {
public:
  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // The natives in registration order.
  static const Entry* Table(int* count);

  GameNatives(Parser* program, GameApp* app);
  void Register(Parser* program);

  GameApp* App() const { return app_; }

private:
  GameApp* app_;
};
