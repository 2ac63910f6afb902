// The end of the week's racing: the meeting's races that nobody watched run
// on their own fields and settle their bets; the week's races the player
// takes no part in are filled, given a quick result and their prizes in one
// go, without the race simulation.
#include "core/Log.h"
#include "database/Join.h"
#include "database/Table.h"
#include "game/BetSettlement.h"
#include "game/QuickRace.h"
#include "game/RaceEntries.h"
#include "game/RacePrizes.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

#include <set>
#include <vector>

namespace {

// The races of a meeting are the rows 1 to 12 of "CurrentRace_Desc".
constexpr int32_t kMeetingRows = 12;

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

// The races of the week's meeting that were filled and have not run: each
// runs now on its own field (the players' horses and bets included), pays
// its prizes and settles the bets placed on it, as if it had been watched.
// Without a race world a race gets the quick result instead. Returns the
// keys of all the meeting's races, which have now run once and are not run
// again with the week's other races.
std::set<int32_t> FinishMeeting(ZDServer& s) {
  std::set<int32_t> meeting;
  Join& race = s.Col(GameColumn::CurrentRace_Desc_fkIDCourse);
  Join& done = s.Col(GameColumn::CurrentRace_Desc_bDone);
  for (int32_t row = 1; row <= kMeetingRows; ++row) {
    const int32_t key = race.GetInt(row, ROW_KEY);
    if (key == 0) continue;
    meeting.insert(key);
    if (done.GetInt(row, ROW_KEY) != 0 || s.PlayMeetingRace(row)) continue;
    s.SetCurrentRaceRow(row);
    QuickRaceResult(s);
    DistributePrizes(s);
    Reunions_CalculeGains(s);
  }
  return meeting;
}

}  // namespace

void Ecurie_SimuleCoursesNonJouees(ZDServer& server) {
  ZDServer& s = server;
  const std::set<int32_t> meeting = FinishMeeting(s);
  const int32_t week = s.Col(GameColumn::GameInfo_CurrentWeek).GetInt(0, ROW_INDEX);
  s.FilterCalendar(kEventRace, week, ZDServer::kNoCondition, ZDServer::kNoCondition, ZDServer::kNoCondition);
  Join& calendar = s.Col(GameColumn::SubsetPlanningAnnee_Planning_Annee_Planning_ID);
  std::vector<int32_t> races;
  for (int32_t i = 0; i < calendar.GetNumRows(); ++i) races.push_back(calendar.GetInt(i, ROW_INDEX));
  Log("Num courses %i\n", static_cast<int32_t>(races.size()));

  int32_t simulated = 0;
  for (int32_t race : races) {
    if (meeting.count(race) != 0) continue;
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
