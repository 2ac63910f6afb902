#pragma once
// The new-game procedure: turns a game database that holds only the game's
// fixed data (calendar templates, categories, countries, places, buildings,
// name lists, prize tables) and the player's choices into a playable world.
// A career game gets its prices fitted to the player's place, the race
// calendar of the year, 150 computer stables, 1800 horses with pedigrees and
// race histories, 100 jockeys, staff candidates and a season of history; a
// cup game keeps one cup of races and only what its entries need.
//
// Its progress goes to the loading screen as ("Loading", local string 1751,
// progress) notices to the GUI root. Every draw comes from the shared
// generator, so a seeded new game is always the same world.
#include <cstdint>

class ZDServer;

// "GameInfo.GameType": the career game and the two cup games (the second
// with starting money for bets).
constexpr int32_t kCareerGame = 0;
constexpr int32_t kCupGame = 1;
constexpr int32_t kCupGameWithBets = 2;

// What a new world holds.
constexpr int32_t kNewGameStables = 150;
constexpr int32_t kHorsesPerStable = 12;
constexpr int32_t kNewGameJockeysPerLevel = 20;

// Columns the procedure reads and writes besides the server's accessors;
// every game database holds them. The list ends with nullptr.
extern const char* const kNewGameColumns[];

// Runs the procedure on the server's game database (the native stores its
// handle first) with the new-game argument (the cup of a cup game). Nothing
// happens when "GameInfo.bNewGameProc" is already set; at its end the
// procedure sets it, so a game database is made a world only once.
void NewGameProc(ZDServer& server, int32_t argument);

// Deletes every horse and purges the deleted rows.
void ClearHorses(ZDServer& server);
