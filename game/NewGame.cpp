// The new-game procedure: from the game's fixed data and the player's choices
// to a playable world.
#include "game/NewGame.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/Adverts.h"
#include "game/Auctions.h"
#include "game/GameRow.h"
#include "game/NewGameCalendar.h"
#include "game/NewGamePopulation.h"
#include "game/PreSeason.h"
#include "game/RaceEntries.h"
#include "game/SeasonResults.h"
#include "game/StableData.h"
#include "game/StaffManagement.h"
#include "game/WeekSimulation.h"
#include "game/ZDServer.h"
#include "script/ScriptArgList.h"

const char* const kNewGameColumns[] = {
    "Batiments.fkIDBatimentBase.Batiments_DB.Type",
    "Lieux.NbBox_fois2",
    "Lieux.fkIDBat1",
    "Lieux.fkIDBat2",
    "Lieux.fkIDBat3",
    "Lieux.LevelBat1",
    "Lieux.LevelBat2",
    "Lieux.LevelBat3",
    "Ecurie.fkIDCouleurFond1",
    "Ecurie.fkIDCouleurFond2",
    "Ecurie.fkIDCouleurFond3",
    "Ecurie.fkIDCouleurDessin1",
    "Ecurie.fkIDCouleurDessin2",
    "Ecurie.fkIDCouleurDessin3",
    "Ecurie.fkIDDessin1",
    "Ecurie.fkIDDessin2",
    "Ecurie.fkIDDessin3",
    "Ecurie_TuneDeDepart.Tune_Paris",
    "GameInfo.bNewGameProc",
    nullptr,
};

namespace {

// Calendar rows below this key are the career game's; a cup's races have
// keys from it on.
constexpr int32_t kFirstCupRaceKey = 10000;
// "Batiments_DB.Type" of boxes: a place builds one slot per two boxes.
constexpr int32_t kBoxesType = 4;
// External staff types of a stable's services and of the vet's.
constexpr int32_t kStableServiceTypes[2] = {1, 2};
constexpr int32_t kVetServiceType = 3;
// Staff candidates of a new career game: lads, maintenance staff,
// secretaries.
struct StaffCandidates {
  int32_t type;
  int32_t count;
};
constexpr StaffCandidates kStaffCandidates[3] = {{kStaffLad, 25}, {kStaffMaintenance, 15}, {kStaffSecretary, 10}};
// The place when the game has no player, and the one a place of 0 stands for.
constexpr int32_t kPlaceWithoutPlayer = 3;
constexpr int32_t kDefaultPlace = 1;
// Hippodromes of this kind keep their country and city.
constexpr int32_t kForeignHippodrome = 3;
constexpr int32_t kTrotHippodrome = 1;
// The sale announced after the pre-season: its row index among the
// calendar's sales.
constexpr int32_t kFirstAnnouncedSale = 3;
// Tables a cup game does not use.
constexpr const char* kCupUnusedTables[] = {
    "Gen_NomChevaux", "Batiments_DB", "Gen_NomHumain",   "Gen_NomEcurie",  "Personnel_Int", "Batiments",
    "ProblemeSante",  "SaveSlots",    "Planning_Proprio", "Personnel_Ext", "Annonces",
};
// Sizes the cup entries' lists must have.
constexpr int32_t kTemporaryOddsSize = 3;
constexpr int32_t kCharacteristicRanksSize = 5;

// Progress of the loading screen.
constexpr float kProgressStart = 0.0f;
constexpr float kProgressHorses = 0.05f;
constexpr float kProgressJockeys = 0.1f;
constexpr float kProgressHistory = 0.75f;

void UpdateGame(ZDServer& server) {
  if (DatabaseObject* game = stable::GameDatabaseObject(server)) game->Update();
}

// ("Loading", the loading text, progress) to the GUI root.
void PostLoading(ZDServer& server, float progress) {
  ScriptArgList* notice = server.NoticeArguments();
  if (notice == nullptr) return;
  notice->At(0)->SetString("Loading");
  notice->At(1)->SetString(stable::LocalString(server, kLoadingText));
  notice->At(2)->SetFloat(progress);
  notice->SetCount(3);
  server.PostNotice(*notice);
}

int32_t Clamp(int64_t v) { return stable::ClampMoney(v); }

// ---------------------------------------------------------------- cup games

// Keeps the cup's races and puts them into the current races; sets the
// players' starting money.
void PrepareCup(ZDServer& server, DatabaseObject& game, int32_t type, int32_t cup) {
  if (Table* calendar = stable::SourceTable(server, GameColumn::Planning_Annee_Planning_ID)) {
    for (int32_t i = 0; i < calendar->GetNumRows(); ++i)
      if (!calendar->IsRowDeleted(i) && calendar->RowToKey(i) < kFirstCupRaceKey) calendar->DeleteRow(i, ROW_INDEX);
  }
  UpdateGame(server);
  server.Col(GameColumn::GameInfo_fkIDCoupe).SetInt(0, ROW_INDEX, cup);

  Join& cups = server.Col(GameColumn::Coupe_NumeroDeCoupe);
  Join& races = server.Col(GameColumn::Coupe_fkIDCourse);
  Join& current = server.Col(GameColumn::CurrentRace_Desc_fkIDCourse);
  int32_t slot = 1;
  for (int32_t i = 0; i < cups.GetNumRows(); ++i)
    if (cups.GetInt(i, ROW_INDEX) == cup) current.SetInt(slot++, ROW_KEY, races.GetInt(i, ROW_INDEX));

  Join& treasury = server.Col(GameColumn::Joueurs_Tresorerie);
  const int32_t players = server.GetPlayerCount();
  if (type == kCupGame) {
    for (int32_t i = 0; i < players; ++i) treasury.SetInt(i, ROW_INDEX, 0);
    return;
  }
  if (type != kCupGameWithBets) return;
  Join stake(&game, "Ecurie_TuneDeDepart.Tune_Paris");
  if (players < 2) {
    const int32_t difficulty = server.Col(GameColumn::GameInfo_Difficulty).GetInt(0, ROW_INDEX);
    treasury.SetInt(0, ROW_INDEX, stake.GetInt(difficulty, ROW_INDEX));
  } else {
    const int32_t money = stake.GetInt(1, ROW_INDEX);
    for (int32_t i = 0; i < players; ++i) treasury.SetInt(i, ROW_INDEX, money);
  }
}

// The cup's entries are made and everything the cup does not need goes.
void TrimToCup(ZDServer& server) {
  server.FilterEntries(0);
  const int32_t race = server.CurrentRaceId();
  Join& entryRace = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDCourse);
  Join& odds = server.Col(GameColumn::CurrentRace_Inscriptions_Cote_Temporaire_flist);
  Join& ranks = server.Col(GameColumn::CurrentRace_Inscriptions_Classements_Caracs_ilist);
  Join& entryStable = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDEcurie);
  Join& entryPlayer = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  for (int32_t i = 0; i < entryRace.GetNumRows(); ++i) {
    entryRace.SetInt(i, ROW_INDEX, race);
    odds.SetListSize(i, ROW_INDEX, kTemporaryOddsSize);
    ranks.SetListSize(i, ROW_INDEX, kCharacteristicRanksSize);
    entryStable.SetInt(i, ROW_INDEX, entryPlayer.GetInt(i, ROW_INDEX));
  }
  Ecurie_CreeListeInscriptions(server, 0, 0, 0, 1);

  // The horses and jockeys that run.
  std::vector<int32_t> runners;
  std::vector<int32_t> riders;
  server.FilterEntries(0);
  Join& horse = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval);
  Join& jockey = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey);
  for (int32_t i = 0; i < horse.GetNumRows(); ++i) {
    runners.push_back(horse.GetInt(i, ROW_INDEX));
    riders.push_back(jockey.GetInt(i, ROW_INDEX));
  }
  auto named = [](const std::vector<int32_t>& keys, int32_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  auto keepOnly = [&](Table* table, const std::vector<int32_t>& keys) {
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->GetNumRows(); ++i)
      if (!table->IsRowDeleted(i) && !named(keys, table->RowToKey(i))) table->DeleteRow(i, ROW_INDEX);
  };
  keepOnly(stable::SourceTable(server, GameColumn::Chevaux_Cheval_ID), runners);
  keepOnly(stable::SourceTable(server, GameColumn::Jockeys_Jockeys_ID), riders);

  std::vector<int32_t> cupRaces;
  Join& cupRace = server.Col(GameColumn::Coupe_fkIDCourse);
  for (int32_t i = 0; i < cupRace.GetNumRows(); ++i) cupRaces.push_back(cupRace.GetInt(i, ROW_INDEX));
  keepOnly(stable::SourceTable(server, GameColumn::Planning_Annee_Planning_ID), cupRaces);

  if (DatabaseObject* game = stable::GameDatabaseObject(server)) {
    for (const char* name : kCupUnusedTables)
      if (TableBase* table = game->GetTableByName(name)) table->DeleteAllRows();
  }
  UpdateGame(server);
}

// ---------------------------------------------------------------- career game

// The player's place: its price is paid, and building prices follow the
// country's cost of settling.
void SettleAtPlace(ZDServer& server, int32_t place, int32_t country) {
  Join& treasury = server.Col(GameColumn::Joueurs_Tresorerie);
  const int32_t price = server.Col(GameColumn::Lieux_Prix).GetInt(place, ROW_KEY);
  treasury.SetInt(0, ROW_INDEX, stable::AddMoney(treasury.GetInt(0, ROW_INDEX), -static_cast<int64_t>(price)));

  const int64_t cost = server.Col(GameColumn::Pays_CoutImplanta).GetInt(country, ROW_KEY);
  Join& prices = server.Col(GameColumn::Batiments_DB_PrixAchat);
  for (int32_t i = 0; i < prices.GetNumRows(); ++i)
    prices.SetInt(i, ROW_INDEX, Clamp(prices.GetInt(i, ROW_INDEX) * cost / 100));
}

// The buildings the place comes with: up to three kinds, boxes as one slot
// per two boxes of the place.
void BuildPlaceBuildings(ZDServer& server, DatabaseObject& game, int32_t place) {
  Join baseType(&game, "Batiments.fkIDBatimentBase.Batiments_DB.Type");
  Join boxes(&game, "Lieux.NbBox_fois2");
  Join& base = server.Col(GameColumn::Batiments_fkIDBatimentBase);
  Join& building = server.Col(GameColumn::Batiments_fkIDBatiment);
  const char* const buildingColumns[3] = {"Lieux.fkIDBat1", "Lieux.fkIDBat2", "Lieux.fkIDBat3"};
  const char* const levelColumns[3] = {"Lieux.LevelBat1", "Lieux.LevelBat2", "Lieux.LevelBat3"};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t first = Join(&game, buildingColumns[i]).GetInt(place, ROW_KEY);
    if (first == 0) break;
    const int32_t level = Join(&game, levelColumns[i]).GetInt(place, ROW_KEY);
    const int64_t copies = baseType.GetInt(first, ROW_KEY) == kBoxesType ? boxes.GetInt(place, ROW_KEY) / 2 : 1;
    const int64_t value = static_cast<int64_t>(level) + base.GetInt(first, ROW_KEY);
    for (int64_t c = 0; c < copies; ++c) {
      const int64_t key = first + c;
      // The place names more slots than the stable has: the rest is not
      // built (the slots would not exist).
      if (key > INT32_MAX ||
          !stable::RowExists(server, GameColumn::Batiments_Batiments_ID, static_cast<int32_t>(key))) {
        Log("NewGameProc: place %d names building slot %lld, which does not exist\n", place,
            static_cast<long long>(key));
        break;
      }
      building.SetInt(static_cast<int32_t>(key), ROW_KEY, Clamp(value));
    }
  }
}

// A place with a stable service or a vet nearby makes those external staff
// a fifth cheaper.
void DiscountExternalStaff(ZDServer& server, int32_t place) {
  const bool stableService = server.Col(GameColumn::Lieux_fkszID_ET_Ecurie).GetInt(place, ROW_KEY) != 0;
  const bool vet = server.Col(GameColumn::Lieux_fkszID_ET_Veterinaire).GetInt(place, ROW_KEY) != 0;
  Join& type = server.Col(GameColumn::Personnel_Ext_Type);
  Join& fee = server.Col(GameColumn::Personnel_Ext_Tarif);
  for (int32_t i = 0; i < type.GetNumRows(); ++i) {
    const int32_t t = type.GetInt(i, ROW_INDEX);
    const bool cheaper = (stableService && (t == kStableServiceTypes[0] || t == kStableServiceTypes[1])) ||
                         (vet && t == kVetServiceType);
    if (cheaper) fee.SetInt(i, ROW_INDEX, static_cast<int32_t>(static_cast<int64_t>(fee.GetInt(i, ROW_INDEX)) * 4 / 5));
  }
}

void PrepareCareer(ZDServer& server, DatabaseObject& game) {
  PostLoading(server, kProgressStart);
  const int32_t place = server.Col(GameColumn::Joueurs_fkIDLieu).GetInt(0, ROW_INDEX);
  const int32_t country = server.Col(GameColumn::Lieux_fkIDPays).GetInt(place, ROW_KEY);
  SettleAtPlace(server, place, country);
  BuildPlaceBuildings(server, game, place);
  DiscountExternalStaff(server, place);
  BuildYearCalendar(server, country);
  for (const StaffCandidates& c : kStaffCandidates)
    for (int32_t n = 0; n < c.count; ++n) CreateStaffMember(server, c.type);
  server.FilterStaff(0);
}

// ---------------------------------------------------------------- every game

// The hippodromes of the game are those of the player's country, in its
// cities.
void PlaceHippodromes(ZDServer& server) {
  int32_t place = kPlaceWithoutPlayer;
  if (server.GetPlayerCount() > 0) {
    place = server.Col(GameColumn::Joueurs_fkIDLieu).GetInt(0, ROW_INDEX);
    if (place == 0) place = kDefaultPlace;
  }
  const int32_t country = server.Col(GameColumn::Lieux_fkIDPays).GetInt(place, ROW_KEY);
  const bool trot = server.Col(GameColumn::Pays_NbCoursesTrot).GetInt(country, ROW_KEY) != 0;
  Join& kind = server.Col(GameColumn::Hippodromes_eHippo_Race);
  Join& hippodromeCountry = server.Col(GameColumn::Hippodromes_fkIDPays);
  Join& city = server.Col(GameColumn::Hippodromes_fkszID_Ville);
  for (int32_t i = 0; i < kind.GetNumRows(); ++i) {
    const int32_t k = kind.GetInt(i, ROW_INDEX);
    if (k == kForeignHippodrome) continue;
    hippodromeCountry.SetInt(i, ROW_INDEX, country);
    // The cities of a country are its columns 1 to 20, chosen by the
    // hippodrome's row; a row outside them keeps its city.
    const int32_t column = k == kTrotHippodrome ? i - 9 : (trot ? i + 11 : i + 1);
    if (column < 1 || column > kCityColumnCount) {
      Log("NewGameProc: hippodrome row %d would take city column %d; its city is kept\n", i, column);
      continue;
    }
    city.SetInt(i, ROW_INDEX, server.CityColumn(column).GetInt(country, ROW_KEY));
  }
}

// The horse sale after the pre-season.
void AnnounceFirstSale(ZDServer& server) {
  constexpr int32_t any = ZDServer::kNoCondition;
  server.FilterCalendar(kSaleEvent, any, any, any, any);
  const int32_t sale =
      server.Col(GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID).GetInt(kFirstAnnouncedSale, ROW_INDEX);
  if (sale <= 0) {
    Log("NewGameProc: the calendar has fewer than %d sales; no sale is announced\n", kFirstAnnouncedSale + 1);
    return;
  }
  AnnounceNextSale(server, server.Col(GameColumn::Planning_Annee_Semaine).GetInt(sale, ROW_KEY));
}

}  // namespace

void ClearHorses(ZDServer& server) {
  Table* horses = stable::SourceTable(server, GameColumn::Chevaux_Cheval_ID);
  if (horses == nullptr) return;
  horses->DeleteAllRows();
  horses->DeleteNow();
}

void NewGameProc(ZDServer& server, int32_t argument) {
  DatabaseManager* manager = server.GetDatabaseManager();
  DatabaseObject* game = manager != nullptr ? manager->GetDatabase(server.GetGameDatabase()) : nullptr;
  if (game == nullptr) {
    Log("NewGameProc: handle %d names no game database\n", server.GetGameDatabase());
    return;
  }
  if (Join(game, "GameInfo.bNewGameProc").GetInt(0, ROW_INDEX) != 0) return;
  server.Create_C_Joins(server.GetGameDatabase());
  const int32_t type = server.Col(GameColumn::GameInfo_GameType).GetInt(0, ROW_INDEX);
  const bool career = type == kCareerGame;

  if (career)
    PrepareCareer(server, *game);
  else
    PrepareCup(server, *game, type, argument);

  server.ResetHorseFilter();
  server.horseFilter.boarding = 2;
  server.horseFilter.ownedOnly = 0;
  server.FilterHorses();
  server.FilterPlanning(0);
  PlaceHippodromes(server);

  const std::vector<int32_t> stables = CreateComputerStables(server);
  if (career) {
    PostLoading(server, kProgressHorses);
    ClearHorses(server);
  }
  const std::vector<int32_t> horses = CreateWorldHorses(server);
  if (career) {
    AssignWorldPedigrees(server);
    CreateWorldJockeys(server);
    PostLoading(server, kProgressJockeys);
  }
  // The new horses go to the new stables: keys 2 to 151 in a career game,
  // where stable 1 is the player's, 1 to 150 in a cup's database.
  AssignHorsesToStables(server, horses, stables);
  UpdatePostponedWeeks(server);

  if (!career) TrimToCup(server);
  if (career) {
    PreSeason(server);
    PostLoading(server, kProgressHistory);
    AnnounceFirstSale(server);
    RenewAnnonces(server, 1);
    UpdateRenown(server);
  }

  UpdateGame(server);
  Join(game, "GameInfo.bNewGameProc").SetInt(0, ROW_INDEX, 1);
}
