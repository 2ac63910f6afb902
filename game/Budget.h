#pragma once
// Each player's treasury and weekly budget in "Joueurs". Money that comes in
// or goes out during the week (race prizes, bets, sales, purchases, race fees,
// a loan) is booked at once into the treasury and its budget line; the
// running costs of the stable are computed once a week by
// Ecurie_UpdateBudget, with the forecast that becomes the next treasury, the
// financial situation and the financial analysis shown to the player.
#include <cstdint>

#include "game/GameColumns.h"

class ZDServer;

// The "no budget line" of AddToTreasury.
constexpr GameColumn kNoBudgetLine = GameColumn::Count;

// The week's running costs and boarding income of that player, the forecast
// ("BudgetPrevisionnel"), the week's totals, the financial situation, the
// values of his horses and buildings, the analysis texts and the advice on
// what to build. The second argument has no effect. Objectives 4 and 3 for a
// treasury above 10 and 20 million.
void Ecurie_UpdateBudget(ZDServer& server, int32_t playerKey, int32_t unused = 0);

// Clears the lines booked during the week (loan, horse sales, race prizes,
// bets, race fees, purchases) of the human player.
void Ecurie_ClearBudget(ZDServer& server);

// "Tresorerie" of that player += amount (signed); the budget line, unless
// kNoBudgetLine, += the amount's magnitude. Both stay within the int range.
void AddToTreasury(ZDServer& server, int32_t amount, GameColumn line, int32_t playerKey);
