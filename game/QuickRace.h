#pragma once
// Quick results of races nobody watches, the player's jockeys' comments
// after a race, and the hippodromes' track records.
//
// A quick result does not run the race simulation: each runner's place is
// drawn from its class against the race's level (through the table of
// chances "ChancesDePlace"), its preferences, the ground and its jockey;
// only the first seven places are drawn, the runners one after the other in
// an order drawn for the race.
#include <cstdint>

class Join;
class ZDServer;

// The places a quick result draws.
constexpr int32_t kQuickPlaces = 7;

// Places the first "NbInsc" entries of the current race ("Classement", 0 for
// a runner that gets no place; no two get the same one) and offers each
// horse's time per kilometre to the hippodrome's record.
void QuickRaceResult(ZDServer& server);

// The place a runner of a quick result counts for wherever every runner
// needs one (the odds' mean places, the horse's last race): its own, or one
// behind the last place drawn among the first n entries of place's rows
// when it got none.
int32_t QuickPlaceCounted(Join& place, int32_t n, int32_t index);

// The horses of the current race's entries take the quick result as their
// last race: their place (QuickPlaceCounted) and the number of runners.
void WriteQuickLastRace(ZDServer& server);

// After a race, for each entry of a player: its result class
// ("Resultat_Course": 0 won, 1 placed 2 to 6, 2 beyond), unless the scripts
// set it to 3, and the jockey's comments chosen at random among those that
// fit the player's three race orders. Every entry gets the difference of
// temperament of its horse and jockey. Returns the number of entries.
int32_t JockeyComment(ZDServer& server);

// The hippodrome's "Record" takes the time when it is better (lower).
void UpdateTrackRecord(ZDServer& server, int32_t hippodromeKey, float time);
