// The week's races the player takes no part in: filled, given a quick result
// and their prizes in one go, without the race simulation.
#include "core/Log.h"
#include "database/Table.h"
#include "game/QuickRace.h"
#include "game/RaceEntries.h"
#include "game/RacePrizes.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

#include <vector>

namespace {

// True when the player's agenda names a race of that meeting.
bool MeetingInAgenda(ZDServer& s, int32_t meeting) {
  Table* agenda = stable::SourceTable(s, GameColumn::Agenda_fkIDPlanningAnnee);
  if (agenda == nullptr) return false;
  Join& race = s.Col(GameColumn::Agenda_fkIDPlanningAnnee);
  for (int32_t i = 0; i < race.GetNumRows(); ++i) {
    if (agenda->IsRowDeleted(i)) continue;
    const int32_t calendar = race.GetInt(i, ROW_INDEX);
    if (calendar > 0 && s.Col(GameColumn::Planning_Annee_IndexReunion).GetInt(calendar, ROW_KEY) == meeting)
      return true;
  }
  return false;
}

}  // namespace

void Ecurie_SimuleCoursesNonJouees(ZDServer& server) {
  ZDServer& s = server;
  const int32_t week = s.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  s.FilterCalendar(kEventRace, week, ZDServer::kNoCondition, ZDServer::kNoCondition, ZDServer::kNoCondition);
  Join& calendar = s.Col(GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID);
  std::vector<int32_t> races;
  for (int32_t i = 0; i < calendar.GetNumRows(); ++i) races.push_back(calendar.GetInt(i, ROW_INDEX));
  Log("Num courses %i\n", static_cast<int32_t>(races.size()));

  int32_t simulated = 0;
  for (int32_t race : races) {
    if (MeetingInAgenda(s, s.Col(GameColumn::Planning_Annee_IndexReunion).GetInt(race, ROW_KEY))) continue;
    Ecurie_PurgeListeInscriptions(s);
    s.Col(GameColumn::CurrentRace_Desc_fkIDCourse).SetInt(0, ROW_INDEX, race);
    FillRace(s, race, 1, 0, 1);
    QuickRaceResult(s);
    DistributePrizes(s);
    s.FilterCalendar(kEventRace, week, ZDServer::kNoCondition, ZDServer::kNoCondition, ZDServer::kNoCondition);
    ++simulated;
  }
  Log("Num courses simulees %i\n", simulated);
}
