/*
 * Works out the owner's own weekly time for one player and answers whether a key stands in the
 * human player's slots. Ecurie_UpdatePlanningJoueur counts the player's stable horses, his staff
 * and his built building slots. From these it writes the minimum time for each kind of work and
 * derives the time tokens. It empties filled slots until they fit the tokens, then stores each
 * list's filled count and the tokens left. Every value written through OwnerRow passes through
 * stable::ClampMoney first.
 */
#include "game/OwnerPlanning.h"

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kSlotsPerList = 3;
constexpr int32_t kListCount = 4;

// The slots of "Planning_Proprio", by list and then slot.
constexpr GameColumn kOwnerSlots[kListCount][kSlotsPerList] = {
    {GameColumn::Planning_Proprio_fkIDCheval_Alim1, GameColumn::Planning_Proprio_fkIDCheval_Alim2,
     GameColumn::Planning_Proprio_fkIDCheval_Alim3},
    {GameColumn::Planning_Proprio_fkIDCheval_Train1, GameColumn::Planning_Proprio_fkIDCheval_Train2,
     GameColumn::Planning_Proprio_fkIDCheval_Train3},
    {GameColumn::Planning_Proprio_fkIDCheval_Manage1, GameColumn::Planning_Proprio_fkIDCheval_Manage2,
     GameColumn::Planning_Proprio_fkIDCheval_Manage3},
    {GameColumn::Planning_Proprio_fkIDCheval_Bat1, GameColumn::Planning_Proprio_fkIDCheval_Bat2,
     GameColumn::Planning_Proprio_fkIDCheval_Bat3},
};
constexpr GameColumn kOwnerTokens[kListCount] = {
    GameColumn::Planning_Proprio_Jetons_Alim, GameColumn::Planning_Proprio_Jetons_Train,
    GameColumn::Planning_Proprio_Jetons_Manage, GameColumn::Planning_Proprio_Jetons_Bat};

// Reads and writes of one "Planning_Proprio" row.
struct OwnerRow {
  ZDServer& server;
  int32_t key;
  int32_t Int(GameColumn column) const { return server.Col(column).GetInt(key, ROW_KEY); }
  void Set(GameColumn column, int64_t value) const {
    // Every write of a row goes through ClampMoney, so counts and token budgets are held to the
    // same range as money.
    server.Col(column).SetInt(key, ROW_KEY, stable::ClampMoney(value));
  }
};

}  // namespace

// Reads the human player's row whatever player is being planned, so it only answers for that one
// player.
int32_t IsOwnerManaged(ZDServer& server, int32_t list, int32_t key) {
  if (key == 0 || list < 0 || list >= kListCount) return 0;
  for (GameColumn slot : kOwnerSlots[list])
    if (server.Col(slot).GetInt(stable::kHumanPlayer, ROW_KEY) == key) return 1;
  return 0;
}

void Ecurie_UpdatePlanningJoueur(ZDServer& server, int32_t playerKey) {
  if (!stable::RowExists(server, GameColumn::Joueurs_Joueur_ID, playerKey)) return;
  // The filter is reset before the stable is set, so the horse count is that stable's horses
  // alone.
  server.ResetHorseFilter();
  server.horseFilter.stable = server.Col(GameColumn::Joueurs_fkIDEcurie).GetInt(playerKey, ROW_KEY);
  server.FilterHorses();
  const int64_t horses = static_cast<int64_t>(stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID).size());
  server.FilterStaff(playerKey);
  const int64_t staff =
      static_cast<int64_t>(stable::VisibleKeys(server, GameColumn::Personnel_Int_Personnel_Int_ID).size());
  int64_t buildings = 0;
  Join& built = server.Col(GameColumn::Batiments_fkIDBatiment);
  // A building slot counts only when it holds a building (a nonzero fkIDBatiment); empty slots add
  // nothing.
  for (int32_t slot : stable::VisibleKeys(server, GameColumn::Batiments_Batiments_ID))
    buildings += built.GetInt(slot, ROW_KEY) != 0 ? 1 : 0;

  // Example: 20 horses, 5 staff and 3 buildings give 2 * 30 - 15 - 3 = 42, so 4 tokens; 50 or more
  // horses soon make it zero or negative.
  const int64_t budget = 2 * (50 - horses) - 3 * staff - buildings;
  const OwnerRow owner{server, playerKey};
  owner.Set(GameColumn::Planning_Proprio_TpsMini_Alim, horses);
  owner.Set(GameColumn::Planning_Proprio_TpsMini_Train, horses);
  owner.Set(GameColumn::Planning_Proprio_TpsMini_Manage, 3 * staff);
  owner.Set(GameColumn::Planning_Proprio_TpsMini_Bat, buildings);
  // Integer division truncates (42 gives 4, 9 gives 0), and a budget of zero or less gives no
  // tokens at all, so every slot gets emptied.
  const int32_t tokens = budget > 0 ? static_cast<int32_t>(budget / 10) : 0;

  // The slots in the order the tokens are given: first slots of the four
  // lists, then the second ones, then the third; the ones past the tokens
  // are emptied, the last first.
  int32_t filled = 0;
  for (int32_t s = 0; s < kSlotsPerList; ++s)
    for (int32_t l = 0; l < kListCount; ++l) filled += owner.Int(kOwnerSlots[l][s]) != 0 ? 1 : 0;
  // Example with 4 tokens and six filled slots (list 0 slots 1-3, list 1 slots 1-2, list 3 slot
  // 1): list 0's third slot goes first, then list 1's second, leaving four.
  for (int32_t s = kSlotsPerList - 1; s >= 0 && filled > tokens; --s) {
    for (int32_t l = kListCount - 1; l >= 0 && filled > tokens; --l) {
      if (owner.Int(kOwnerSlots[l][s]) == 0) continue;
      owner.Set(kOwnerSlots[l][s], 0);
      --filled;
    }
  }
  // Recounted after the trimming, so each list's tokens match the slots that survived.
  for (int32_t l = 0; l < kListCount; ++l) {
    int32_t count = 0;
    for (GameColumn slot : kOwnerSlots[l]) count += owner.Int(slot) != 0 ? 1 : 0;
    owner.Set(kOwnerTokens[l], count);
  }
  // Never negative: the trimming leaves filled at most tokens; fewer filled slots than tokens
  // leave the difference to spend.
  owner.Set(GameColumn::Planning_Proprio_BudgetJeton, tokens - filled);
}
