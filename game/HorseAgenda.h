#pragma once
// A horse's race entries in the agenda ("Agenda" rows of event type 2), and
// how far ahead their race is. Both the training choice (tapering before a
// race) and the weekly condition (entries an illness makes impossible) read
// them.
#include <cstdint>
#include <vector>

class ZDServer;

// "Agenda.eEvenementType" of a race entry.
constexpr int32_t kAgendaRaceEntry = 2;

// The row indexes of the horse's live race entries whose race names a row of
// "Planning_Annee", in row order.
std::vector<int32_t> HorseRaceEntryRows(ZDServer& server, int32_t horse);

// The week of the entry's race ("Planning_Annee.Semaine"), plus 52 when it is
// before the current week, so that races of next year come after this week.
int32_t RaceEntryWeek(ZDServer& server, int32_t agendaRow, int32_t currentWeek);
