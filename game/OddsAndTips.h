#pragma once
// Odds and tips of the current race. The final odds come from five quick
// simulations of the race itself; tipsters' predictions come from the same
// runs; the runners are ranked by their characteristics. During the last
// minutes before the start the pool odds shown drift from intermediate
// targets towards the final odds, and the bookmakers' odds are refreshed at
// a few random moments.
#include <cstdint>

class ZDServer;

// Runs one simulation of the current race to its finish without paying
// prizes or telling the scripts, leaving each entry's place in
// "CurrentRace_Inscriptions.Classement". Race control provides it (it
// creates the race's simulation, runs it in steps of 0.2 s and destroys it).
class QuickSimulation {
public:
  virtual ~QuickSimulation() = default;
  virtual void Run(ZDServer& server) = 0;
};

// Tips ("Pronostiques") and final odds ("Cote_Finale") of the current race's
// entries from five simulation runs: the mean place of each entry, turned
// into odds from about 2 for the favourite up. The runs record no result:
// each entry's place, times, race orders and pace-break mark are as they
// were before them.
void Reunions_CreeClassementsTuyaux(ZDServer& server, QuickSimulation& simulation);

// Mean places within the field give odds from about 0.06 (the favourite of
// twenty) to 55.0625 (d = 100); the bounds hold the final odds finite and
// positive whatever places a simulation gave, so that bets and the screens
// never see a negative, infinite or undefined price: odds below the least
// (and odds that are no number) are the least, odds above the most the most.
constexpr float kLeastOdds = 0.05f;
constexpr float kMostOdds = 55.0625f;
float BoundOdds(float odds);

// Each entry's positions among the race's runners by power, current
// endurance, acceleration, annual gains and its jockey's annual gains (1 for
// the highest) into "Classements_Caracs_ilist".
void Reunions_CreeClassementsCaracs(ZDServer& server);

// The three intermediate odds targets of every entry of the entries' working
// subset, and the moments of the bookmakers' refreshes (from 15 to 170
// seconds before the start). Returns the index of the last of them.
int32_t Reunions_InitialisationParis(ZDServer& server);

// One step of the odds drift, seconds before the start: at 180, 120 and 60
// the pool odds jump to the next target and the drift narrows; in between
// they wander around the target, and at a bookmakers' moment their odds
// follow. Each entry's "Variation_CotePariMutuel" tells whether its pool
// odds rose (+1), fell (-1) or stayed (0).
void Reunions_ModifieCote(ZDServer& server, int32_t seconds);
