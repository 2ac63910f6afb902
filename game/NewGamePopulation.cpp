// The computer stables, horses, pedigrees and jockeys of a new world.
#include "game/NewGamePopulation.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/NewGame.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// The first 120 of the 150 stables are marked national, the other 30 are not.
constexpr int32_t kNationalStables = 120;
// Each stable draws three colours from 1 to 18, and every part of its silks takes its background
// and pattern from those three, so one stable never shows more than three colours.
constexpr int32_t kColours = 18;
constexpr int32_t kColourChoices = 3;
constexpr int32_t kLevels = 5;
// For each level and breed, 20 horses are made at each of 9 ages; 5 levels x 2 breeds x 20 x 9
// gives the 1800 horses reserved below.
constexpr int32_t kHorsesPerAge = 20;
constexpr int32_t kAgesPerBreed = 9;
// Horses younger than this (by breed) get a sire and a dam.
constexpr int32_t kPedigreeAgeGallop = 7;
// Horses of this age or older get no sire or dam, but they can still be chosen as parents.
constexpr int32_t kPedigreeAgeTrot = 8;
// A parent is more than this many years older than its foal.
constexpr int32_t kParentAgeGap = 2;
constexpr int32_t kSexSire = 1;
constexpr int32_t kSexDam = 2;

// Live rows of the table under the accessor; 0 without it.
int32_t LiveRows(ZDServer& server, GameColumn column) {
  Table* table = stable::SourceTable(server, column);
  if (table == nullptr) return 0;
  int32_t n = 0;
  // Rows marked deleted but not yet purged are not counted, so they do not widen the ranges that
  // names and designs are drawn from.
  for (int32_t i = 0; i < table->GetNumRows(); ++i) n += table->IsRowDeleted(i) ? 0 : 1;
  return n;
}

// The horse filter open to every horse that is not a ghost, owned or not,
// boarded or not.
void SelectEveryHorse(ZDServer& server) {
  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ownedOnly = 0;
  server.FilterHorses();
}

}  // namespace

std::vector<int32_t> CreateComputerStables(ZDServer& server) {
  std::vector<int32_t> made;
  Table* stables = stable::SourceTable(server, GameColumn::Ecurie_Ecurie_ID);
  DatabaseObject* game = stable::GameDatabaseObject(server);
  if (stables == nullptr || game == nullptr) {
    Log("NewGameProc: the game database has no stables\n");
    return made;
  }
  // The colour and design columns of a stable's silks: jacket, sleeves, cap.
  Join background[3] = {Join(game, "Ecurie.fkIDCouleurFond1"), Join(game, "Ecurie.fkIDCouleurFond2"),
                        Join(game, "Ecurie.fkIDCouleurFond3")};
  Join pattern[3] = {Join(game, "Ecurie.fkIDCouleurDessin1"), Join(game, "Ecurie.fkIDCouleurDessin2"),
                     Join(game, "Ecurie.fkIDCouleurDessin3")};
  Join design[3] = {Join(game, "Ecurie.fkIDDessin1"), Join(game, "Ecurie.fkIDDessin2"),
                    Join(game, "Ecurie.fkIDDessin3")};
  // These are the numbers of pictures for each part; a drawn design runs from 1 to that number.
  const int32_t designs[3] = {LiveRows(server, GameColumn::TGA_Jockey_Casaque_Nom),
                              LiveRows(server, GameColumn::TGA_Jockey_Manche_Nom),
                              LiveRows(server, GameColumn::TGA_Jockey_Toque_Nom)};
  Join& names = server.Col(GameColumn::Gen_NomEcurie_Nom);
  const int32_t nameCount = LiveRows(server, GameColumn::Gen_NomEcurie_Nom);
  if (nameCount == 0) Log("NewGameProc: no stable names; the stables stay unnamed\n");

  for (int32_t m = 0; m < kNewGameStables; ++m) {
    const int32_t row = stables->AddRow(0);
    // If the table refuses a row, the stables made so far are returned, so callers can get fewer
    // than 150 keys.
    if (row < 0) {
      Log("NewGameProc: the stables table refused stable %d\n", m + 1);
      return made;
    }
    const GameRow stableRow(server, stables->RowToKey(row));
    made.push_back(stableRow.Key());
    // Names repeat in turn: with 100 names, stable 100 takes the same name as stable 0.
    if (nameCount > 0) stableRow.SetText(GameColumn::Ecurie_Nom, names.GetString(m % nameCount, ROW_INDEX));
    char owner[kHumanNameSize];
    GenerateHumanName(server, owner, sizeof owner);
    stableRow.SetText(GameColumn::Ecurie_NomProprietaire, owner);
    stableRow.Set(GameColumn::Ecurie_bNationale, m < kNationalStables ? 1 : 0);

    int32_t colours[kColourChoices];
    for (int32_t& colour : colours) colour = sim::Draw() % kColours + 1;
    for (int32_t i = 0; i < 3; ++i) {
      // Background and pattern are drawn on their own, so they can be the same colour.
      background[i].SetInt(stableRow.Key(), ROW_KEY, colours[sim::Draw() % kColourChoices]);
      pattern[i].SetInt(stableRow.Key(), ROW_KEY, colours[sim::Draw() % kColourChoices]);
      // Without pictures of that part the design stays 0 (the draw is made
      // all the same, so the rest of the world does not change with it).
      const int32_t draw = sim::Draw();
      design[i].SetInt(stableRow.Key(), ROW_KEY, designs[i] > 0 ? draw % designs[i] + 1 : 0);
    }
    stableRow.Set(GameColumn::Ecurie_fkIDPlayer, 0);
  }
  return made;
}

std::vector<int32_t> CreateWorldHorses(ZDServer& server) {
  std::vector<int32_t> made;
  made.reserve(static_cast<size_t>(kLevels) * 2 * kHorsesPerAge * kAgesPerBreed);
  int32_t refused = 0;
  for (int32_t level = 1; level <= kLevels; ++level) {
    for (int32_t breed : {kBreedGallop, kBreedTrot}) {
      const int32_t firstAge = MinimumRacingAge(breed);
      // The age loop runs inside the count loop, so the returned keys cycle through all nine ages
      // 20 times for each level and breed; a block of 12 handed to one stable therefore mixes
      // ages.
      for (int32_t n = 0; n < kHorsesPerAge; ++n)
        for (int32_t age = firstAge; age < firstAge + kAgesPerBreed; ++age) {
          // A key of 0 or less means the horse was not created; it is only counted for the log.
          const int32_t horse = CreateRandomHorse(server, age, breed, level, 0);
          if (horse > 0)
            made.push_back(horse);
          else
            ++refused;
        }
    }
  }
  if (refused > 0) Log("NewGameProc: %d horses could not be created\n", refused);
  return made;
}

void AssignWorldPedigrees(ZDServer& server) {
  // The filter is opened first so that VisibleKeys below lists every horse.
  SelectEveryHorse(server);
  struct Horse {
    int32_t key;
    int32_t age;
    int32_t breed;
    int32_t sex;
    double score;
  };
  std::vector<Horse> horses;
  for (int32_t key : stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID)) {
    const GameRow h(server, key);
    horses.push_back({key, h.Int(GameColumn::Chevaux_Age), h.Int(GameColumn::Chevaux_fkIDRace),
                      h.Int(GameColumn::Chevaux_fkIDSexe), h.Float(GameColumn::Chevaux_fScoreTemp)});
  }
  // Best score first; equal scores keep the subset's order.
  std::stable_sort(horses.begin(), horses.end(), [](const Horse& a, const Horse& b) { return a.score > b.score; });

  for (size_t i = 0; i < horses.size(); ++i) {
    const Horse& foal = horses[i];
    const int32_t limit = foal.breed == kBreedGallop ? kPedigreeAgeGallop : kPedigreeAgeTrot;
    // Example: a galloper aged 3 (limit 7) gets parents; its sire must be older than 3 + 2, so
    // aged 6 or more.
    if (foal.age >= limit) continue;
    for (int32_t sex : {kSexSire, kSexDam}) {
      // Only horses after the foal in the score order are searched, so a parent's score is never
      // above its foal's.
      for (size_t j = i + 1; j < horses.size(); ++j) {
        const Horse& parent = horses[j];
        if (parent.breed != foal.breed || parent.sex != sex ||
            static_cast<int64_t>(parent.age) <= static_cast<int64_t>(foal.age) + kParentAgeGap)
          continue;
        GameRow(server, foal.key).Set(sex == kSexSire ? GameColumn::Chevaux_fkIDPere : GameColumn::Chevaux_fkIDMere,
                                      parent.key);
        // The first match for each sex is taken; a foal with no match keeps the parent it already
        // had.
        break;
      }
    }
  }
}

void CreateWorldJockeys(ZDServer& server) {
  if (Table* jockeys = stable::SourceTable(server, GameColumn::Jockeys_Jockeys_ID)) jockeys->DeleteAllRows();
  if (DatabaseObject* game = stable::GameDatabaseObject(server)) game->Update();
  // 5 levels x 20 jockeys gives 100 new jockeys.
  for (int32_t level = 1; level <= kLevels; ++level)
    for (int32_t n = 0; n < kNewGameJockeysPerLevel; ++n) CreateRandomJockey(server, level, 0, 0);
}

void AssignHorsesToStables(ZDServer& server, const std::vector<int32_t>& horses,
                           const std::vector<int32_t>& stables) {
  SelectEveryHorse(server);
  Join& owner = server.Col(GameColumn::Chevaux_fkIDEcurie);
  // With 150 stables the cap is 1800, exactly the horses made. If fewer stables were returned, the
  // horses past their blocks are left as they are.
  const size_t count = std::min(horses.size(), stables.size() * kHorsesPerStable);
  // Example: horse 25 goes to stables[2], because 25 / 12 = 2.
  for (size_t i = 0; i < count; ++i) owner.SetInt(horses[i], ROW_KEY, stables[i / kHorsesPerStable]);
}
