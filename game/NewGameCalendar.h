#pragma once
// The race calendar of a new career game. The first 13 rows of
// "Planning_Annee" are templates, one for each of the first 13 weeks; each
// is repeated every 13 weeks through the year. A week of a template gets
// gallop and trot meetings as often as the country's share of races of that
// kind allows (a country with a winter break races only from week 5 to 43):
// a week that gets a kind gets four meetings, groups 1 to 4, of seven races,
// one for each category of the kind. The templates are then deleted.
#include <cstdint>

class ZDServer;

// Number of template rows at the head of the calendar.
constexpr int32_t kCalendarTemplates = 13;
// Races of a meeting (one per category of the kind) and meetings of a week
// that gets a kind (groups 1 to 4).
constexpr int32_t kRacesPerMeeting = 7;
constexpr int32_t kMeetingsPerSlot = 4;

// A race's prize money: with the group's prize range [minimum, maximum], the
// country's gains factor (percent), the template's gain rate and its random
// variation factor: minimum + 10 x round(rate x (maximum x gains / 100 -
// minimum) x factor / 1000), held within the group's range.
int32_t NewRacePrize(int32_t minimum, int32_t maximum, int32_t gains, int32_t rate, float factor);

// A race's range of prize money shown to the player: the group's maximum
// gains H and the previous group's L; a rate of 80 or more gives [L, H], a
// lower one a range around r x (H - L) / 100 + L scaled by the two draws
// (0.5 to 0.85 for the minimum, 1.05 to 1.6 for the maximum), with a
// minimum of 0 for a rate of 10 or less.
struct PrizeRange {
  int32_t minimum;
  int32_t maximum;
};
PrizeRange NewRacePrizeRange(int32_t previousMaximum, int32_t maximum, int32_t rate, float lowDraw,
                             float highDraw);

// Builds the year's meetings for the country from the templates, then
// deletes the templates and updates the game database.
void BuildYearCalendar(ZDServer& server, int32_t country);
