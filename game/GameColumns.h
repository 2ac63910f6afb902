#pragma once
// Names for the column accessors of the game server and the working subsets
// they may be bound on. The list itself is GameColumnList.h.
#include <cstdint>

// The nine working subsets of the game database, in their order of creation.
enum class WorkingSubset : int32_t {
  SubsetPlanning = 0,
  SubsetPersoInt,
  SubsetChevaux,
  SubsetInsc,
  SubsetPlanningAnnee,
  SubsetGenNomChevaux,
  SubsetCommentaireJockey,
  SubsetJockeyInsc,
  SubsetChevauxNoms,
};
constexpr int32_t kWorkingSubsetCount = 9;

// What an accessor is bound on: the game database itself, or a working subset.
enum class BindTarget : int32_t {
  Database = -1,
  SubsetPlanning = 0,
  SubsetPersoInt,
  SubsetChevaux,
  SubsetInsc,
  SubsetPlanningAnnee,
  SubsetGenNomChevaux,
  SubsetCommentaireJockey,
  SubsetJockeyInsc,
  SubsetChevauxNoms,
};

// How the server reads and writes a column.
enum class ColumnKind : int32_t { Int, Float, String, IntList, FloatList };

enum class GameColumn : int32_t {
#define ZD_GAME_COLUMN(name, on, kind, path) name,
#include "game/GameColumnList.h"
#undef ZD_GAME_COLUMN
  Count
};
constexpr int32_t kGameColumnCount = static_cast<int32_t>(GameColumn::Count);

// "Pays.fkszVille_1" to "Pays.fkszVille_20".
constexpr int32_t kCityColumnCount = 20;
constexpr const char* kCityColumnFormat = "Pays.fkszVille_%i";

struct GameColumnInfo {
  const char* name;  // the enumerator's name
  const char* path;
  BindTarget on;
  ColumnKind kind;
};

// The entry of a column; a value outside the list gives the first entry.
const GameColumnInfo& GetGameColumnInfo(GameColumn column);

// Columns that the working subsets' filters name without binding an
// accessor on them; a game database must hold them too. Null-terminated.
extern const char* const kFilterOnlyColumns[];

// Float columns that the bet settlement binds only when it first needs them
// (ZDServer's late accessors); a game database must hold them too.
// Null-terminated.
extern const char* const kLateBoundColumns[];
