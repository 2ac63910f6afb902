#pragma once
// The quick simulation the odds are computed from: the current race run on
// the server's own race simulation, to its finish, without prizes, results
// or notices.
#include "game/OddsAndTips.h"

class RaceQuickSimulation : public QuickSimulation {
public:
  // Creates the race simulation, runs it in steps of 0.2 s without result
  // recording and destroys it; the entries' "Classement" holds the places.
  void Run(ZDServer& server) override;
};
