// The weekly management tick: the order of the week's steps, and the small
// steps that need no file of their own (messages, record objectives, the
// calendar's postponed weeks).
#include "game/WeekSimulation.h"

#include <vector>

#include "database/DatabaseObject.h"
#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/Adverts.h"
#include "game/Auctions.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/HorseCondition.h"
#include "game/HorseTraining.h"
#include "game/OwnerPlanning.h"
#include "game/RaceEntries.h"
#include "game/SeasonResults.h"
#include "game/StableData.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"

namespace {

// Used after the week's deletions and again as the week's last step, so that changes to the game
// database are made final; when stable::GameDatabaseObject finds no object, nothing is updated.
void UpdateGameDatabase(ZDServer& server) {
  if (DatabaseObject* game = stable::GameDatabaseObject(server)) game->Update();
}

// The horses of the breed, owned or not, not boarded, not ghosts.
std::vector<int32_t> HorsesOfBreed(ZDServer& server, int32_t breed) {
  // The reset drops any criteria left by an earlier step's filter, so only the breed and the
  // cleared owned-only flag differ from the reset values.
  server.ResetHorseFilter();
  server.horseFilter.ownedOnly = 0;
  server.horseFilter.breed = breed;
  server.FilterHorses();
  // The keys come from the rows the horse subset shows after FilterHorses, so the caller must not
  // refilter before it uses them.
  return stable::VisibleKeys(server, GameColumn::Chevaux_Cheval_ID);
}

// Key of the horse with the lowest value of the column (the first of equal
// ones), 0 when there is none.
int32_t Fastest(ZDServer& server, const std::vector<int32_t>& horses, GameColumn record) {
  std::vector<stable::Ranked> ranked = stable::RankBy(server, horses, record);
  // With false the sort is ascending, so front() holds the lowest record time.
  stable::SortRanked(ranked, false);
  return ranked.empty() ? 0 : ranked.front().key;
}

}  // namespace

WeekStart ReadWeekStart(ZDServer& server) {
  WeekStart start;
  start.week = server.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  start.year = server.Col(GameColumn::GameInfo_CurrentYear).GetInt(0, ROW_INDEX);
  start.offset = server.Col(GameColumn::GameInfo_OffsetPlanning).GetInt(0, ROW_INDEX);
  start.place = server.Col(GameColumn::Joueurs_fkIDLieu).GetInt(0, ROW_INDEX);
  // The place is a key, so its country is looked up by key (ROW_KEY), while the GameInfo and
  // Joueurs values come from row index 0.
  start.country = server.Col(GameColumn::Lieux_fkIDPays).GetInt(start.place, ROW_KEY);
  return start;
}

void SelectHorses(ZDServer& server, int32_t ghost, int32_t boarding, int32_t ownedOnly, int32_t stable) {
  // Clearing first means the criteria not passed here fall back to their reset values instead of
  // those of the last filter.
  server.ResetHorseFilter();
  server.horseFilter.ghost = ghost;
  server.horseFilter.boarding = boarding;
  server.horseFilter.ownedOnly = ownedOnly;
  server.horseFilter.stable = stable;
  server.FilterHorses();
}

void PurgeMessages(ZDServer& server) {
  if (Table* informations = stable::SourceTable(server, GameColumn::Informations_bToutNeuf)) {
    Join& fresh = server.Col(GameColumn::Informations_bToutNeuf);
    // The loop runs over the table's whole row count and checks IsRowDeleted, so rows already
    // marked deleted are passed over.
    const int32_t n = informations->GetNumRows();
    for (int32_t i = 0; i < n; ++i) {
      if (informations->IsRowDeleted(i)) continue;
      // A message is first seen with the flag set: that week only clears it, and the next week's
      // call deletes it, so each message lasts two ticks.
      if (fresh.GetInt(i, ROW_INDEX) == 0)
        informations->DeleteRow(i, ROW_INDEX);
      else
        fresh.SetInt(i, ROW_INDEX, 0);
    }
  }
  if (Table* news = stable::SourceTable(server, GameColumn::News_eType)) {
    const int32_t n = news->GetNumRows();
    for (int32_t i = 0; i < n; ++i)
      if (!news->IsRowDeleted(i)) news->DeleteRow(i, ROW_INDEX);
  }
  // Both tables' deletions are made final in one update.
  UpdateGameDatabase(server);
}

void CheckRecordObjectives(ZDServer& server) {
  constexpr int32_t kBreeds[2] = {kBreedGallop, kBreedTrot};
  constexpr int32_t kObjectives[2] = {kObjectiveRecordBreed1, kObjectiveRecordBreed2};
  // b indexes both arrays, so breed b and objective b must stay at the same positions.
  for (int32_t b = 0; b < 2; ++b) {
    const std::vector<int32_t> horses = HorsesOfBreed(server, kBreeds[b]);
    int32_t best = Fastest(server, horses, GameColumn::Chevaux_RecordKm);
    // Example: the best "RecordKm" gallop horse is in stable 3, so the "RecordKm2" best is tried;
    // if that one is in stable 1, objective kObjectiveRecordBreed1 is checked.
    if (best == 0 || GameRow(server, best).Int(GameColumn::Chevaux_fkIDEcurie) != kStableOne)
      best = Fastest(server, horses, GameColumn::Chevaux_RecordKm2);
    if (best != 0 && GameRow(server, best).Int(GameColumn::Chevaux_fkIDEcurie) == kStableOne)
      CheckObjectives(server, kObjectives[b]);
  }
}

void UpdatePostponedWeeks(ZDServer& server) {
  constexpr int32_t any = ZDServer::kNoCondition;
  // Every condition is open, so the loop below sees every calendar row.
  server.FilterCalendar(any, any, any, any, any);
  const int32_t current = server.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  Join& week = server.Col(GameColumn::Planning_Annee_Semaine);
  Join& postponed = server.Col(GameColumn::Planning_Annee_SemaineReportee);
  for (int32_t key : stable::VisibleKeys(server, GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID)) {
    const int32_t w = week.GetInt(key, ROW_KEY);
    // Example: with current week 40, an event of week 12 gets 64 and one of week 45 keeps 45.
    postponed.SetInt(key, ROW_KEY, w < current ? w + kWeeksPerYear : w);
  }
}

void Ecurie_NextWeek(ZDServer& server) {
  // Both are read before any step, so later steps work on the week that began, even after
  // AdvanceCalendar writes the new one.
  const WeekStart start = ReadWeekStart(server);
  const HorseWeekContext horseWeek = ReadHorseWeekContext(server);

  Ecurie_PurgeListeInscriptions(server);
  UpdateHorseTraining(server);
  AutomaticCare(server, start.week, start.offset);
  DrawManagementType(server);
  Ecurie_UpdatePlanningJoueur(server, stable::kHumanPlayer);
  PurgeMessages(server);
  UpdateHorsesCondition(server, horseWeek);

  SettlePlayers(server);
  RemoveFinishedBoarders(server);
  AnnounceRetiringChampions(server);
  ReplaceRetiringHorses(server);
  RemoveRetiredHorses(server);
  SellPlayerHorses(server);

  RecomputeAnnualGains(server);
  RenewAnnonces(server, 0);
  AnnounceNextSale(server, start.week);
  UpdateRenown(server);
  CheckRecordObjectives(server);

  // The new week feeds UpdateMonth and the month feeds DrawWeather, so these three calls keep this
  // order.
  const int32_t week = AdvanceCalendar(server, start);
  const int32_t month = UpdateMonth(server, week);
  DrawWeather(server, month, start);

  SeasonRankings(server, 1);
  // Runs after AdvanceCalendar, so the weeks are compared with the new current week.
  UpdatePostponedWeeks(server);
  UpdateGameDatabase(server);
}
