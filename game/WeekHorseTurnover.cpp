// Horses coming and going each week: boarders whose stay is over leave,
// retiring computer horses are announced, retired and replaced, retired horses
// leave the game unless their offspring race for the player, and the horses
// the player put on sale are sold or withdrawn.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "database/DatabaseObject.h"
#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "database/TableSubset.h"
#include "game/Breeding.h"
#include "game/Budget.h"
#include "game/GameMessages.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseRemoval.h"
#include "game/HorseTransfers.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kAny = ZDServer::kNoCondition;
constexpr int32_t kAnyBoarding = 2;

constexpr int32_t kChampionNewsText = 175;
constexpr int32_t kChampionNews = 5;
constexpr int32_t kRetiredText = 343;
constexpr int32_t kSoldText = 186;
constexpr int32_t kUnsoldText = 187;
constexpr int32_t kTopLevel = 5;

void UpdateGameDatabase(ZDServer& server) {
  if (DatabaseObject* game = stable::GameDatabaseObject(server)) game->Update();
}

// Posts an information of kind 0 naming the horse; returns its row (-1 when
// none could be added).
int32_t InformAbout(ZDServer& server, int32_t textKey, const std::string& name) {
  const int32_t row = AddInformation(server, kInfoHorses, textKey);
  if (row >= 0) server.Col(GameColumn::Informations_DataString1).SetString(row, ROW_INDEX, name.c_str());
  return row;
}

// The sires and dams of the horses of the stable (not boarded, not ghosts):
// a retired horse among them has offspring there.
std::set<int32_t> ParentsIn(ZDServer& server, int32_t stableKey) {
  server.ResetHorseFilter();
  server.horseFilter.stable = stableKey;
  server.FilterHorses();
  std::set<int32_t> parents;
  Join& sire = server.Col(GameColumn::Chevaux_fkIDPere);
  Join& dam = server.Col(GameColumn::Chevaux_fkIDMere);
  for (int32_t i = 0; i < sire.GetNumRows(); ++i) {
    parents.insert(sire.GetInt(i, ROW_INDEX));
    parents.insert(dam.GetInt(i, ROW_INDEX));
  }
  return parents;
}

// The player's horses on sale (not boarded, not ghosts).
std::vector<int32_t> HorsesOnSale(ZDServer& server, int32_t stableKey) {
  server.ResetHorseFilter();
  server.horseFilter.stable = stableKey;
  server.horseFilter.saleType = kOnSale;
  server.FilterHorses();
  return stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
}

}  // namespace

int32_t ReplacementLevel(float mean) {
  if (mean <= 42.0f) return 1;
  for (int32_t k = 2; k < kTopLevel; ++k)
    if (mean <= 42.0f + 12.0f * static_cast<float>(k - 1)) return k;
  return kTopLevel;
}

void RemoveFinishedBoarders(ZDServer& server) {
  SelectHorses(server, kGhostBoardingOver, kAnyBoarding, 0, kAny);
  for (int32_t horse : stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID)) DeleteHorse(server, horse);
  UpdateGameDatabase(server);
}

void AnnounceRetiringChampions(ZDServer& server) {
  SelectHorses(server, kGhostRetiring, 0, 1, kAny);
  std::vector<stable::Ranked> ranked =
      stable::RankBy(server, stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID), GameColumn::Chevaux_Gains);
  stable::SortRanked(ranked, true);
  for (size_t i = 0; i < ranked.size() && i < kChampionNews; ++i) {
    const std::string name = GameRow(server, ranked[i].key).Text(GameColumn::Chevaux_Nom);
    const int32_t row = AddNews(server, 1, kChampionNewsText);
    if (row >= 0) server.Col(GameColumn::News_DataString1).SetString(row, ROW_INDEX, name.c_str());
  }
}

void ReplaceRetiringHorses(ZDServer& server) {
  int32_t previous = 0;
  for (;;) {
    SelectHorses(server, kGhostRetiring, 0, 1, kAny);
    const std::vector<int32_t> retiring = stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
    // A horse that is still first could not be retired: stop rather than loop.
    if (retiring.empty() || retiring.front() == previous) break;
    previous = retiring.front();
    const GameRow old(server, previous);
    const int32_t breed = old.Int(GameColumn::Chevaux_fkIDRace);
    const float mean = (old.Float(GameColumn::Chevaux_PuissanceCaracInitiale) +
                        old.Float(GameColumn::Chevaux_AccelerationInitiale) +
                        old.Float(GameColumn::Chevaux_EnduranceInitiale)) /
                       3.0f;
    old.Set(GameColumn::Chevaux_bFantome, kGhostRetired);

    const int32_t horse = CreateRandomHorse(server, breed == kBreedTrot ? 3 : 2, breed, ReplacementLevel(mean), 1);
    if (horse == 0) continue;
    const bool top = GameRow(server, horse).Int(GameColumn::Chevaux_fkIDNiveauCourse) == kTopLevel;
    const int32_t owner = ChooseAIStable(server, top ? 0 : 1);
    GameRow(server, horse).Set(GameColumn::Chevaux_fkIDEcurie, owner);
    AssignPedigree(server, horse);
  }
}

void RemoveRetiredHorses(ZDServer& server) {
  SelectHorses(server, kGhostRetired, kAnyBoarding, 0, kAny);
  // What is needed of each retired horse is read while the selection shows
  // them all: the work on one horse filters the horses anew.
  struct Retired {
    int32_t key;
    int32_t stable;
    std::string name;
  };
  std::vector<Retired> retired;
  for (int32_t horse : stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID)) {
    const GameRow h(server, horse);
    retired.push_back({horse, h.Int(GameColumn::Chevaux_fkIDEcurie), h.Text(GameColumn::Chevaux_Nom)});
  }
  // Nothing below changes a horse of the player's stable that is not a
  // ghost, so their parents are read once. A deleted horse is only marked
  // until the update: queries never select it and nothing here adds a horse
  // that could take its key, so one update after the loop makes the
  // deletions final as an update after each would.
  const std::set<int32_t> parents = ParentsIn(server, stable::PlayerStable(server));
  bool deleted = false;
  for (const Retired& r : retired) {
    if (r.stable == kStableOne) {
      InformAbout(server, kRetiredText, r.name);
      Ecurie_VendChevalJoueur(server, r.key);
    }
    if (parents.count(r.key) != 0) continue;
    DeleteHorse(server, r.key);
    deleted = true;
  }
  if (deleted) UpdateGameDatabase(server);
}

int32_t PlayerSalePrice(int32_t value, double renown) {
  // value x (1.05 - 0.001 R), in thousandths so that round factors are exact.
  return sim::TruncateToInt(static_cast<double>(value) * (1050.0 - renown) / 1000.0);
}

void SellPlayerHorses(ZDServer& server) {
  const int32_t playerStable = stable::PlayerStable(server);
  const double renown = server.Col(GameColumn::Joueurs_Renom).GetFloat(stable::kHumanPlayer, ROW_KEY);
  int32_t previous = 0;
  for (;;) {
    const std::vector<int32_t> onSale = HorsesOnSale(server, playerStable);
    // A horse that is still first could not leave the sale: stop rather than loop.
    if (onSale.empty() || onSale.front() == previous) break;
    const int32_t horse = previous = onSale.front();
    const GameRow h(server, horse);
    const std::string name = h.Text(GameColumn::Chevaux_Nom);
    const int32_t value = h.Int(GameColumn::Chevaux_ValeurPrix);
    if (sim::Fraction() < 0.3 * renown + 0.7) {
      const int32_t price = PlayerSalePrice(value, renown);
      AddToTreasury(server, price, GameColumn::Joueurs_Budget_VenteChevaux, stable::kHumanPlayer);
      const int32_t row = InformAbout(server, kSoldText, name);
      if (row >= 0) server.Col(GameColumn::Informations_DataInt1).SetInt(row, ROW_INDEX, value);
      Ecurie_VendChevalJoueur(server, horse);
    } else {
      h.Set(GameColumn::Chevaux_fkIDVente_Type, 0);
      InformAbout(server, kUnsoldText, name);
    }
  }
}
