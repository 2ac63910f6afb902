// The race calendar of a new career game, built from the calendar templates.
#include "game/NewGameCalendar.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "database/DatabaseObject.h"
#include "database/Table.h"
#include "game/GameRow.h"
#include "game/Generators.h"
#include "game/SimRandom.h"
#include "game/StableData.h"
#include "game/ZDServer.h"

namespace {

// The two kinds of meeting, gallop first.
struct Kind {
  int32_t breed;
  int32_t firstCategory;
  GameColumn countryRate;   // races of the kind, percent
  GameColumn countryGains;  // gains factor of the kind, percent
  GameColumn surface;       // column of "Surface_PreProcess"
  GameColumn track;         // the template's track for the kind
  int32_t plainType;        // race type of a template of type 0
  int32_t otherType;        // race type of any other template
};
constexpr Kind kKinds[2] = {
    {kBreedGallop, 1, GameColumn::Pays_NbCoursesGalop, GameColumn::Pays_GainsGalop,
     GameColumn::Surface_PreProcess_eSurface_Galop, GameColumn::Planning_Annee_fkIDTrotGallopPoss1, 1, 2},
    {kBreedTrot, 8, GameColumn::Pays_NbCoursesTrot, GameColumn::Pays_GainsTrot,
     GameColumn::Surface_PreProcess_eSurface_Trot, GameColumn::Planning_Annee_fkIDTrotPistePoss1, 4, 3},
};

// Gallop races of this type are run by categories 100 above the flat ones.
constexpr int32_t kObstacleType = 2;
constexpr int32_t kObstacleCategoryOffset = 100;
// The first four races of a meeting are of this kind of day.
constexpr int32_t kLeadingRaces = 4;
constexpr int32_t kLeadingDayType = 5;
// Weeks apart of a template's repetitions.
constexpr int32_t kRepeatWeeks = 13;
constexpr int32_t kRepeats = 4;
// Weeks raced in a country with a winter break.
constexpr int32_t kFirstActiveWeek = 5;
constexpr int32_t kLastActiveWeek = 43;
// The distance columns of a category by the template's distance code.
constexpr GameColumn kDistances[5] = {GameColumn::Categorie_Dist_TC, GameColumn::Categorie_Dist_C,
                                      GameColumn::Categorie_Dist_M, GameColumn::Categorie_Dist_L,
                                      GameColumn::Categorie_Dist_TL};

struct Template {
  int32_t row;
  int32_t week;
  int32_t type;
  int32_t surface;
  int32_t distance;
  int32_t gainRate;
  float variation;
  int32_t tracks[2];  // gallop, trot
};

// How often a kind has been given a week and how often it was considered.
struct KindCount {
  int32_t taken = 0;
  int32_t considered = 0;
};

class CalendarBuilder {
public:
  CalendarBuilder(ZDServer& server, Table& calendar, int32_t country)
      : s_(server), calendar_(calendar), country_(country) {}

  void Build() {
    // Every existing row is numbered as a meeting of its own; new meetings
    // continue the numbering.
    Join& index = s_.Col(GameColumn::Planning_Annee_IndexReunion);
    const int32_t rows = calendar_.GetNumRows();
    for (int32_t i = 0; i < rows; ++i) index.SetInt(i, ROW_INDEX, i + 1);
    nextMeeting_ = rows + 1;

    const int32_t templateCount = std::min(rows, kCalendarTemplates);
    if (templateCount < kCalendarTemplates)
      Log("NewGameProc: the calendar holds %d rows, %d templates expected\n", rows, kCalendarTemplates);
    std::vector<Template> templates;
    for (int32_t k = 0; k < templateCount; ++k) templates.push_back(ReadTemplate(k));

    const bool winterBreak = s_.Col(GameColumn::Pays_Inactivite).GetInt(country_, ROW_KEY) != 0;
    KindCount counts[2];
    for (const Template& t : templates) {
      for (int32_t repeat = 0; repeat < kRepeats; ++repeat) {
        const int32_t week = t.week + repeat * kRepeatWeeks;
        if (winterBreak && (week < kFirstActiveWeek || week > kLastActiveWeek)) continue;
        for (int32_t kind = 0; kind < 2; ++kind) {
          const float rate =
              static_cast<float>(s_.Col(kKinds[kind].countryRate).GetInt(country_, ROW_KEY)) * 0.01f;
          if (rate == 0.0f) continue;
          KindCount& c = counts[kind];
          if (c.considered == 0 || static_cast<float>(c.taken) / static_cast<float>(c.considered) <= rate) {
            ++c.taken;
            for (int32_t group = 1; group <= kMeetingsPerSlot; ++group) AddMeeting(t, week, kKinds[kind], group);
          }
          ++c.considered;
        }
      }
    }

    for (int32_t k = 0; k < templateCount; ++k) calendar_.DeleteRow(k, ROW_INDEX);
    if (DatabaseObject* game = stable::GameDatabaseObject(s_)) game->Update();
  }

private:
  Template ReadTemplate(int32_t row) {
    auto get = [&](GameColumn c) { return s_.Col(c).GetInt(row, ROW_INDEX); };
    Template t{};
    t.row = row;
    t.week = get(GameColumn::Planning_Annee_Semaine);
    t.type = get(GameColumn::Planning_Annee_eTypeCrs);
    t.surface = get(GameColumn::Planning_Annee_eSurface);
    t.distance = get(GameColumn::Planning_Annee_Distance_Crs);
    t.gainRate = get(GameColumn::Planning_Annee_Crs_GainRate);
    t.variation = s_.Col(GameColumn::Planning_Annee_Crs_Variation).GetFloat(row, ROW_INDEX);
    t.tracks[0] = get(kKinds[0].track);
    t.tracks[1] = get(kKinds[1].track);
    return t;
  }

  void AddMeeting(const Template& t, int32_t week, const Kind& kind, int32_t group) {
    const int32_t meeting = nextMeeting_++;
    for (int32_t i = 0; i < kRacesPerMeeting; ++i) {
      const int32_t row = calendar_.AddRowFrom(calendar_, t.row, 0);
      if (row < 0) {
        Log("NewGameProc: the calendar refused a race of week %d\n", week);
        return;
      }
      AddRace(t, calendar_.RowToKey(row), week, kind, group, meeting, i);
    }
  }

  // Race number place (0 to 6) of a meeting: its category is the kind's
  // first plus place.
  void AddRace(const Template& t, int32_t key, int32_t week, const Kind& kind, int32_t group, int32_t meeting,
               int32_t place) {
    const int32_t category = kind.firstCategory + place;
    const GameRow race(s_, key);
    race.Set(GameColumn::Planning_Annee_IndexReunion, meeting);
    race.Set(GameColumn::Planning_Annee_Semaine, week);
    race.Set(GameColumn::Planning_Annee_fkszIDNomCrs,
             s_.Col(GameColumn::NomDeCourse_fkIDString).GetInt(week, ROW_INDEX));
    race.Set(GameColumn::Planning_Annee_fkIDformated_NomCrsPre,
             s_.Col(GameColumn::NomDeCoursePre_fkIDFormString).GetInt(t.week, ROW_INDEX));

    // Prize money of the group in the country, with the template's
    // variation.
    const int32_t minimum = s_.Col(GameColumn::Gain_Course_GainMin).GetInt(group, ROW_KEY);
    const int32_t maximum = s_.Col(GameColumn::Gain_Course_GainMax).GetInt(group, ROW_KEY);
    const int32_t gains = s_.Col(kind.countryGains).GetInt(country_, ROW_KEY);
    const float factor = 1.0f + sim::Uniform(-t.variation, t.variation);
    race.Set(GameColumn::Planning_Annee_Crs_Gain, NewRacePrize(minimum, maximum, gains, t.gainRate, factor));

    Join& groupMaximum = s_.Col(GameColumn::GainsMaxGrp_GainsMax);
    const int32_t high = groupMaximum.GetInt(group, ROW_KEY);
    const int32_t low = group > 1 ? groupMaximum.GetInt(group - 1, ROW_KEY) : 0;
    PrizeRange range{low, high};
    if (t.gainRate < 80) {
      const float lowDraw = sim::Uniform(0.5f, 0.85f);
      const float highDraw = sim::Uniform(1.05f, 1.6f);
      range = NewRacePrizeRange(low, high, t.gainRate, lowDraw, highDraw);
    }
    race.Set(GameColumn::Planning_Annee_Crs_GainMin, range.minimum);
    race.Set(GameColumn::Planning_Annee_Crs_GainMax, range.maximum);

    race.Set(GameColumn::Planning_Annee_eSurface, s_.Col(kind.surface).GetInt(t.surface, ROW_KEY));
    race.Set(GameColumn::Planning_Annee_eGroupe, group);
    const int32_t type = t.type != 0 ? kind.otherType : kind.plainType;
    race.Set(GameColumn::Planning_Annee_eTypeCrs, type);
    race.Set(GameColumn::Planning_Annee_fkIDCategorie,
             type == kObstacleType ? category + kObstacleCategoryOffset : category);
    // A distance code outside the five keeps the template's real distance.
    if (t.distance >= 0 && t.distance < 5)
      race.Set(GameColumn::Planning_Annee_Distance_Reelle, s_.Col(kDistances[t.distance]).GetInt(category, ROW_KEY));
    if (place < kLeadingRaces) race.Set(GameColumn::Planning_Annee_fkIDTypeJournee_Crs, kLeadingDayType);
    race.Set(GameColumn::Planning_Annee_fkIDPiste, t.tracks[kind.breed == kBreedGallop ? 0 : 1]);
  }

  ZDServer& s_;
  Table& calendar_;
  int32_t country_;
  int32_t nextMeeting_ = 1;
};

}  // namespace

int32_t NewRacePrize(int32_t minimum, int32_t maximum, int32_t gains, int32_t rate, float factor) {
  // The country's top prize of the group, above the group's minimum, in int
  // arithmetic as far as the formula goes (64 bits so that no product wraps).
  const int64_t span = static_cast<int64_t>(maximum) * gains / 100 - minimum;
  const float scaled = static_cast<float>(static_cast<int64_t>(rate) * span) * factor;
  const int64_t x = sim::RoundToInt(static_cast<double>(scaled) * 0.001);
  int64_t prize = static_cast<int64_t>(minimum) + 10 * x;
  prize = std::min<int64_t>(prize, maximum);
  prize = std::max<int64_t>(prize, minimum);
  return static_cast<int32_t>(prize);
}

PrizeRange NewRacePrizeRange(int32_t previousMaximum, int32_t maximum, int32_t rate, float lowDraw,
                             float highDraw) {
  if (rate >= 80) return {previousMaximum, maximum};
  const int64_t base =
      static_cast<int64_t>(rate) * (static_cast<int64_t>(maximum) - previousMaximum) / 100 + previousMaximum;
  PrizeRange range;
  range.minimum = sim::TruncateToInt(static_cast<float>(base) * lowDraw);
  range.maximum = sim::TruncateToInt(static_cast<float>(base) * highDraw);
  if (rate <= 10) range.minimum = 0;
  return range;
}

void BuildYearCalendar(ZDServer& server, int32_t country) {
  Table* calendar = stable::SourceTable(server, GameColumn::Planning_Annee_Planning_ID);
  if (calendar == nullptr) {
    Log("NewGameProc: the game database has no calendar\n");
    return;
  }
  CalendarBuilder(server, *calendar, country).Build();
}
