/*
 * Builds the column entries from the X-macro list in the same order as the GameColumn enumerators,
 * so an enumerator's value is its index. It also defines the two null-terminated path lists the
 * header declares.
 */
#include "game/GameColumns.h"

#include <cstddef>

namespace {

const GameColumnInfo kColumns[] = {
#define ZD_GAME_COLUMN(name, on, kind, path) {#name, path, BindTarget::on, ColumnKind::kind},
#include "game/GameColumnList.h"
#undef ZD_GAME_COLUMN
};

static_assert(sizeof(kColumns) / sizeof(kColumns[0]) == static_cast<size_t>(kGameColumnCount));

}  // namespace

const GameColumnInfo& GetGameColumnInfo(GameColumn column) {
  const int32_t i = static_cast<int32_t>(column);
  // Any value outside the list, GameColumn::Count included, reads entry 0 instead of past the end
  // of the array.
  return kColumns[(i >= 0 && i < kGameColumnCount) ? i : 0];
}

const char* const kFilterOnlyColumns[] = {
    "Chevaux_Names.Sexe",          "Chevaux_Names.Race",          "Chevaux_Names.Age",
    "CommentaireJockey.Place1",    "CommentaireJockey.Place2",    "CommentaireJockey.Place3",
    "CommentaireJockey.Resultat_Course",
    nullptr,
};

const char* const kLateBoundColumns[] = {
    "Paris.Cote_Bookmaker4",
    "Paris.Cote_Bookmaker5",
    "Paris.Cote_Bookmaker6",
    nullptr,
};
