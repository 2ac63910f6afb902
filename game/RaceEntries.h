#pragma once
// Race meetings: filling the races with entries before a meeting, and
// clearing them after it.
//
// The races of the meeting being run are the rows of "CurrentRace_Desc" (at
// most 12, keys 1 to 12), each naming its race in the calendar
// ("Planning_Annee"); the entries live in "CurrentRace_Inscriptions". Before
// a meeting every race gets computer horses of the right breed, age and
// class from the stables (besides the players' own entries), stand-in
// ("dummy") horses and jockeys when the field is still short, its weather,
// wind and ground, handicaps and a start grid. After the meeting the
// stand-ins are deleted again. The week's races the player takes no part in
// are filled and given a quick result in one go.
#include <cstdint>

class ZDServer;

// The most computer horses chosen for one race.
constexpr int32_t kChosenHorses = 7;
// The most runners of one race, and of races in one meeting.
constexpr int32_t kMaxRunners = 20;
constexpr int32_t kMeetingRaces = 12;
// Calendar event type of a race; agenda event types of a meeting entry.
constexpr int32_t kEventRace = 2;
constexpr int32_t kAgendaMeetingEntry = 3;
constexpr int32_t kAgendaMeetingEntry2 = 10;
// "Temps" and "AuKm" of an entry before its race is run.
constexpr float kNoTime = 1200000.0f;

// Fills the races of a meeting. In a cup game ("GameInfo.GameType" not 0)
// they are the rows of "CurrentRace_Desc"; in a career game the races of the
// current week of that breed, group and meeting index, and the player's
// agenda entry for the meeting is struck off. Every race with a key is
// filled (FillRace) and its "CurrentRace_Desc" row made ready to run; the
// database's changes are then sent to its synchronised copies.
void Ecurie_CreeListeInscriptions(ZDServer& server, int32_t meeting, int32_t group, int32_t breed,
                                  int32_t dummies);

// Fills one race: weather, ground and wind into "CurrentRace_Desc" row
// raceRow and the calendar; computer horses chosen from the stables with
// their jockeys; with dummies set, stand-ins up to the field size; then
// times, handicaps and start grid of every entry. Every entered horse has
// raced this week from then on ("DernCrs_Sem" 0), so that no later race of
// the meeting chooses it. With level set the computer horses are chosen by
// class (the race's group) instead of gains.
void FillRace(ZDServer& server, int32_t raceKey, int32_t raceRow, int32_t dummies, int32_t level);

// The handicap of a horse in a race of that type: in harness trot (type 4)
// 25 for a horse whose gains reach the middle of the race's prize range,
// else 0; otherwise the horse's share of that range in steps of 0.15.
int32_t RaceHandicap(ZDServer& server, int32_t raceKey, int32_t horseKey, int32_t raceType);

// Adds an entry of the horse (with its stable) and jockey to the race
// through the entries' working subset; the jockey is no longer free.
// Returns the entry's key (0 when the table refused the row).
int32_t AddEntry(ZDServer& server, int32_t raceKey, int32_t horseKey, int32_t jockeyKey, int32_t dummy);

// After a meeting: in a career game the "CurrentRace_Desc" rows are cleared;
// every entry is deleted, with its stand-in horse (unless the player's
// stable owns it) and stand-in jockey; the current race row is 1 again.
void Ecurie_PurgeListeInscriptions(ZDServer& server);

// Every race of the current week whose meeting the player has not entered
// is filled without stand-ins, given a quick result and its prizes.
void Ecurie_SimuleCoursesNonJouees(ZDServer& server);
