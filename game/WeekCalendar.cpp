// The calendar of the week: the next week and year with the year-end jockey
// turnover and rankings, the month, and the frost and rain of the new week.
#include <cstdint>
#include <set>

#include "database/DatabaseObject.h"
#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/Buildings.h"
#include "game/GameMessages.h"
#include "game/Generators.h"
#include "game/JockeyRemoval.h"
#include "game/SeasonResults.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/WeekSteps.h"
#include "game/ZDServer.h"

namespace {

constexpr int32_t kWeekFive = 5;
constexpr int32_t kWeekThirty = 30;
constexpr int32_t kSeasonText = 129;
constexpr int32_t kMidSeasonText = 130;

// Building types that frost and rain concern.
constexpr int32_t kWeatherTypeA = 14;
constexpr int32_t kWeatherTypeB = 15;
constexpr int32_t kWeatherTypeC = 16;
// Texts when frost or rain begins: the player has type 16 and 14 or 15, only
// 14 or 15, only 16. Then the text when it ends.
constexpr int32_t kFrostTexts[3] = {169, 357, 358};
constexpr int32_t kRainTexts[3] = {170, 359, 360};
constexpr int32_t kFairAgainText = 171;

// The jockeys a meeting or the player's agenda counts on.
std::set<int32_t> EngagedJockeys(ZDServer& server) {
  std::set<int32_t> engaged;
  if (Table* agenda = stable::SourceTable(server, GameColumn::Agenda_fkIDJockey)) {
    Join& jockey = server.Col(GameColumn::Agenda_fkIDJockey);
    for (int32_t i = 0; i < agenda->GetNumRows(); ++i)
      if (!agenda->IsRowDeleted(i)) engaged.insert(jockey.GetInt(i, ROW_INDEX));
  }
  server.FilterEntries(0);
  Join& entered = server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJockey);
  const int32_t entries = entered.GetNumRows();
  for (int32_t i = 0; i < entries; ++i) engaged.insert(entered.GetInt(i, ROW_INDEX));
  engaged.erase(0);
  return engaged;
}

// The text for the weather that begins, by the buildings it concerns; 0 for
// none.
int32_t WeatherBeginsText(const int32_t (&texts)[3], bool typeAorB, bool typeC) {
  if (typeC && typeAorB) return texts[0];
  if (typeAorB) return texts[1];
  if (typeC) return texts[2];
  return 0;
}

}  // namespace

void JockeyTurnover(ZDServer& server) {
  Table* jockeys = stable::SourceTable(server, GameColumn::Jockeys_Jockeys_ID);
  if (jockeys == nullptr) return;
  const int32_t n = jockeys->GetNumRows();
  // q = the smallest integer not below n x 0.1.
  const int32_t q = static_cast<int32_t>((static_cast<int64_t>(n) + 9) / 10);
  for (int32_t i = 0; i < q; ++i) CreateRandomJockey(server, sim::RandomInt(1, 5), 1, 0);

  const std::set<int32_t> engaged = EngagedJockeys(server);
  DatabaseObject* game = stable::GameDatabaseObject(server);
  for (int32_t i = 0; i < q; ++i) {
    // A draw falls among the first n rows and is drawn again while it names
    // an engaged jockey; with no free jockey left there, the turnover stops.
    bool anyFree = false;
    for (int32_t r = 0; r < n && r < jockeys->GetNumRows() && !anyFree; ++r)
      anyFree = !jockeys->IsRowDeleted(r) && engaged.count(jockeys->RowToKey(r)) == 0;
    if (!anyFree) break;
    int32_t row = 0;
    do {
      row = sim::RandomInt(0, n - 1);
    } while (row >= jockeys->GetNumRows() || jockeys->IsRowDeleted(row) ||
             engaged.count(jockeys->RowToKey(row)) != 0);
    // His places and ranking go with him: the next jockey of his key (a
    // stand-in of the coming meetings) starts with no past.
    DeleteJockey(server, jockeys->RowToKey(row));
    if (game != nullptr) game->Update();
  }
}

int32_t AdvanceCalendar(ZDServer& server, const WeekStart& start) {
  int32_t week = start.week + 1;
  int32_t year = start.year;
  if (week >= kWeeksPerYear) {
    week = 0;
    if (year < INT32_MAX) ++year;
    JockeyTurnover(server);
    SeasonRankings(server, 0);
  }
  const int32_t offset = static_cast<int32_t>(((static_cast<int64_t>(start.offset) + 1) % kPlanningWeeks +
                                               kPlanningWeeks) % kPlanningWeeks);
  server.Col(GameColumn::GameInfo_CurrentWeek).SetInt(0, ROW_INDEX, week);
  server.Col(GameColumn::GameInfo_CurrentYear).SetInt(0, ROW_INDEX, year);
  server.Col(GameColumn::GameInfo_OffsetPlanning).SetInt(0, ROW_INDEX, offset);
  return week;
}

int32_t UpdateMonth(ZDServer& server, int32_t week) {
  Join& firstWeek = server.Col(GameColumn::SemaineParMois_Cumul);
  const int32_t months = firstWeek.GetNumRows();
  int32_t month = 0;
  while (month + 1 < months && firstWeek.GetInt(month + 1, ROW_INDEX) <= week) ++month;
  server.Col(GameColumn::GameInfo_CurrentMonth).SetInt(0, ROW_INDEX, month);
  server.Col(GameColumn::GameInfo_CurrentWeekInMonth)
      .SetInt(0, ROW_INDEX, static_cast<int32_t>(static_cast<int64_t>(week) - firstWeek.GetInt(month, ROW_INDEX)));
  if (week == kWeekFive || week == kWeekThirty) {
    const int32_t row = AddInformation(server, kInfoHorses, kSeasonText);
    if (row >= 0 && week == kWeekThirty)
      server.Col(GameColumn::Informations_fkIDformated_Text).SetInt(row, ROW_INDEX, kMidSeasonText);
  }
  return month;
}

void DrawWeather(ZDServer& server, int32_t month, const WeekStart& start) {
  const int32_t ground = server.Col(GameColumn::Lieux_QualiteTerrain).GetInt(start.place, ROW_KEY);
  const double adjust = ground == 2 ? -0.01 : (ground == 3 ? 0.01 : 0.0);
  const float frostRate = server.Col(GameColumn::MeteoParMois_Rate_Gel).GetFloat(month, ROW_INDEX);
  const float rainRate = server.Col(GameColumn::MeteoParMois_Rate_Pluie).GetFloat(month, ROW_INDEX);
  bool frost = false;
  bool rain = false;
  if (frostRate != 0.0f) {
    const double risk = server.Col(GameColumn::Pays_RisquesGel).GetInt(start.country, ROW_KEY) * 0.01;
    frost = sim::Fraction() < risk + frostRate + adjust;
  }
  if (!frost && rainRate != 0.0f) {
    const double risk = server.Col(GameColumn::Pays_Precipitations).GetInt(start.country, ROW_KEY) * 0.01;
    rain = sim::Fraction() < risk + rainRate + adjust;
  }

  Join& frozen = server.Col(GameColumn::GameInfo_bGele);
  Join& wet = server.Col(GameColumn::GameInfo_bPluie);
  const bool wasFair = frozen.GetInt(0, ROW_INDEX) == 0 && wet.GetInt(0, ROW_INDEX) == 0;
  const bool typeAorB =
      FindBuildingOfType(server, kWeatherTypeA) != 0 || FindBuildingOfType(server, kWeatherTypeB) != 0;
  const bool typeC = FindBuildingOfType(server, kWeatherTypeC) != 0;
  int32_t text = 0;
  if (wasFair && frost)
    text = WeatherBeginsText(kFrostTexts, typeAorB, typeC);
  else if (wasFair && rain)
    text = WeatherBeginsText(kRainTexts, typeAorB, typeC);
  else if (!wasFair && !frost && !rain && (typeAorB || typeC))
    text = kFairAgainText;
  if (text != 0) AddInformation(server, kInfoStable, text);
  frozen.SetInt(0, ROW_INDEX, frost ? 1 : 0);
  wet.SetInt(0, ROW_INDEX, rain ? 1 : 0);
}
