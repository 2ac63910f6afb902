/*
 * Scans the agenda for one horse's race entries. It also places an entry's race week on a rolling
 * year, measured from the current week.
 */
#include "game/HorseAgenda.h"

#include "database/DatabaseTypes.h"
#include "database/Join.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

std::vector<int32_t> HorseRaceEntryRows(ZDServer& server, int32_t horse) {
  std::vector<int32_t> rows;
  // Keys of zero or below match nothing, so the result is empty.
  if (horse <= 0) return rows;
  Join& horses = server.Col(GameColumn::Agenda_fkIDCheval);
  Join& types = server.Col(GameColumn::Agenda_eEvenementType);
  Join& races = server.Col(GameColumn::Agenda_fkIDPlanningAnnee);
  const int32_t n = horses.GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    // A row marked deleted reads 0 everywhere and drops out here.
    if (horses.GetInt(i, ROW_INDEX) != horse || types.GetInt(i, ROW_INDEX) != kAgendaRaceEntry) continue;
    // An entry whose race key names no row of Planning_Annee is dropped, so every row returned
    // reaches an existing race.
    if (!stable::RowExists(server, GameColumn::Planning_Annee_Planning_ID, races.GetInt(i, ROW_INDEX))) continue;
    rows.push_back(i);
  }
  return rows;
}

int32_t RaceEntryWeek(ZDServer& server, int32_t agendaRow, int32_t currentWeek) {
  const int32_t race = server.Col(GameColumn::Agenda_fkIDPlanningAnnee).GetInt(agendaRow, ROW_INDEX);
  const int32_t week = server.Col(GameColumn::Planning_Annee_Semaine).GetInt(race, ROW_KEY);
  // For example, at current week 40 a race of week 5 gives 57, while a race of week 40 or later
  // keeps its own week.
  return week < currentWeek ? week + 52 : week;
}
