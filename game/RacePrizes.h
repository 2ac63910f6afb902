#pragma once
// Prize money of a finished race: the first six places share the race's
// prize (0.5, 0.2, 0.12, 0.08, 0.06 and 0.04), paid to the horse, its jockey
// and its stable, and the race's result is written into the calendar.
#include <cstdint>

class ZDServer;

// "Resultat_Course" of a runner disqualified for breaking its gait (its
// "Temps" is then the no-time value, kNoTime).
constexpr int32_t kResultDisqualified = 3;

// True when the current race's entry (row in mode) was disqualified: it
// ends after every finisher, wins no prize and no bet.
bool EntryDisqualified(ZDServer& server, int32_t row, int32_t mode);

// Pays the current race's prizes from the entries' "Classement", counts the
// race in every runner's record, writes the horses, stables and jockeys of
// the first six places into the race's calendar row (0 for a stand-in) and
// marks the race row done. A stand-in's prize goes to its horse and jockey
// only; a disqualified runner is paid nothing and named in no place.
void DistributePrizes(ZDServer& server);
