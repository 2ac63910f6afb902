#pragma once
// The season's results: annual prize money of horses, jockeys and stables
// rebuilt from the calendar's first six places, the top-ten rankings with news
// for newcomers, the jockeys' renown, experience and salaries, the stables'
// renown, the player's renown, and the objectives whose first achievement
// unlocks a reward of the multiplayer game.
#include <cstdint>

class ZDServer;

// Objective numbers the engine checks.
constexpr int32_t kObjectiveRenown90 = 1;
constexpr int32_t kObjectiveRenown70 = 2;
constexpr int32_t kObjectiveTreasury20M = 3;
constexpr int32_t kObjectiveTreasury10M = 4;
constexpr int32_t kObjectiveRecordBreed1 = 9;
constexpr int32_t kObjectiveRecordBreed2 = 10;

// Every stable's, jockey's and owned horse's "GainsAnnee" rebuilt from the
// places of the season's races. A place whose horse or jockey no longer
// exists is cleared in the calendar; the stable keeps its share.
void RecomputeAnnualGains(ZDServer& server);

// What a ranking's news item ranks ("News.DataInt2"; "DataInt1" is the place
// and "DataString1" the name).
constexpr int32_t kRankedHorses = 1;
constexpr int32_t kRankedJockeys = 2;
constexpr int32_t kRankedStables = 3;

// The rankings by annual gains: news for the horses, jockeys and stables that
// enter or climb the top ten (only when news is not 0), the new "Top10" rows,
// the jockeys' renown, experience and salaries, and the computer stables'
// renown.
void SeasonRankings(ZDServer& server, int32_t news);

// The player's renown from his buildings, staff, boarders and the standing of
// his stable; objectives 2 and 1 at 70 and 90.
void UpdateRenown(ZDServer& server);

// With difficulty 1 or 2 and the objective not yet marked reached: posts
// information 310 naming the objective's horse (difficulty 2) or jockey
// (difficulty 1), then "UnlockMulti" (objective) to the GUI root, whose
// script marks the objective reached.
void CheckObjectives(ZDServer& server, int32_t objective);

// A jockey's weekly salary for two skill values: 10 x round(0.1 x u(0.9, 1.1)
// x (75 + 10025 x ((a + b) x 0.005)^3)). One draw.
int32_t SalaryFor(float a, float b);
