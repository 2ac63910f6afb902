// The year's calendar of a new career game from the sample new-game
// database's templates: which weeks get meetings of which kind, what each
// race takes from its template, and the prize formulas (hand-worked cases).
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/NewGameCalendar.h"
#include "game/SimRandom.h"
#include "platform/CrtRandom.h"
#include "tests/game/RaceFixture.h"

namespace {

struct PrizeCase {
  int32_t minimum, maximum, gains, rate;
  float factor;
  int32_t prize;
};

TEST(NewRacePrizeTest, FollowsTheCountryAndTheTemplateWithinTheGroup) {
  const PrizeCase cases[] = {
      // 15000 x 110 / 100 - 4000 = 12500; 60 x 12500 / 1000 = 750.
      {4000, 15000, 110, 60, 1.0f, 11500},
      {4000, 15000, 110, 60, 1.1f, 12250},
      // 10 x 12500 x 0.75 / 1000 = 93.75 -> 94.
      {4000, 15000, 110, 10, 0.75f, 4940},
      // 1246.875 -> 1247: above the group's maximum.
      {4000, 15000, 110, 95, 1.05f, 15000},
      // A poor country: below the group's minimum.
      {10000, 20000, 40, 50, 1.0f, 10000},
      {10000, 20000, 0, 50, 1.0f, 10000},
      // 20000 x 100 / 100 - 10000 = 10000; 5 x 10000 x 1.25 / 1000 = 62.5 -> 63.
      {10000, 20000, 100, 5, 1.25f, 10630},
      // Products past the int range do not wrap.
      {1000000, 2000000000, 200, 100, 1.0f, 2000000000},
  };
  for (const PrizeCase& c : cases)
    EXPECT_EQ(NewRacePrize(c.minimum, c.maximum, c.gains, c.rate, c.factor), c.prize)
        << c.minimum << " " << c.maximum << " " << c.gains << " " << c.rate << " " << c.factor;
}

struct RangeCase {
  int32_t previous, maximum, rate;
  float low, high;
  int32_t minimum, maximumOut;
};

TEST(NewRacePrizeTest, RangeAroundTheTemplatesRate) {
  const RangeCase cases[] = {
      {30000, 120000, 80, 0.5f, 1.5f, 30000, 120000},
      {30000, 120000, 95, 0.5f, 1.5f, 30000, 120000},
      // 60 x 90000 / 100 + 30000 = 84000.
      {30000, 120000, 60, 0.75f, 1.5f, 63000, 126000},
      // 11 x 30000 / 100 = 3300; a rate of 10 or less has no minimum.
      {0, 30000, 11, 0.5f, 1.25f, 1650, 4125},
      {0, 30000, 10, 0.5f, 1.25f, 0, 3750},
      // Integer division: 33 x 1001 / 100 = 330.
      {0, 1001, 33, 0.5f, 1.5f, 165, 495},
  };
  for (const RangeCase& c : cases) {
    const PrizeRange range = NewRacePrizeRange(c.previous, c.maximum, c.rate, c.low, c.high);
    EXPECT_EQ(range.minimum, c.minimum) << c.rate;
    EXPECT_EQ(range.maximum, c.maximumOut) << c.rate;
  }
}

class NewGameCalendarTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    db_ = rig_->databases.CreateDatabase("New game");
    const std::string path = SourceRoot() + "/data/game/NewGame.bdb";
    ASSERT_TRUE(rig_->databases.AsDatabase(db_)->Load(path.c_str())) << path;
    server().Create_C_Joins(db_);
    ASSERT_EQ(server().MissingColumnCount(), 0);
  }

  struct Race {
    int32_t key, week, category, group, meeting;
  };
  std::vector<Race> Races() {
    std::vector<Race> races;
    Table& t = table("Planning_Annee");
    for (int32_t r = 0; r < t.GetNumRows(); ++r) {
      const int32_t key = t.RowToKey(r);
      if (t.IsRowDeleted(r) || Int("Planning_Annee", key, "eEvenementType") != 2) continue;
      races.push_back({key, Int("Planning_Annee", key, "Semaine"), Int("Planning_Annee", key, "fkIDCategorie"),
                       Int("Planning_Annee", key, "eGroupe"), Int("Planning_Annee", key, "IndexReunion")});
    }
    return races;
  }
  // Weeks that got meetings of the kind (1 gallop, 2 trot).
  std::set<int32_t> Weeks(const std::vector<Race>& races, int32_t breed) {
    std::set<int32_t> weeks;
    for (const Race& r : races)
      if ((r.category >= 8 && r.category <= 14) == (breed == 2)) weeks.insert(r.week);
    return weeks;
  }
  void Country(int32_t gallop, int32_t trot, int32_t breakInWinter) {
    Set("Pays", 1, {{"NbCoursesGalop", gallop}, {"NbCoursesTrot", trot}, {"Inactivite", breakInWinter}});
  }
};

TEST_F(NewGameCalendarTest, EveryWeekOfTheOnlyKind) {
  Country(100, 0, 0);
  BuildYearCalendar(server(), 1);
  const std::vector<Race> races = Races();
  ASSERT_EQ(races.size(), 52u * 4 * 7);
  EXPECT_EQ(Weeks(races, 1).size(), 52u);
  EXPECT_TRUE(Weeks(races, 2).empty());
  // The templates are gone; the sales keep their numbers, the meetings
  // continue them.
  for (int32_t key = 1; key <= 13; ++key) EXPECT_FALSE(table("Planning_Annee").IsKey(key)) << key;
  for (int32_t key = 14; key <= 18; ++key) EXPECT_EQ(Int("Planning_Annee", key, "IndexReunion"), key) << key;
  std::map<int32_t, std::vector<Race>> meetings;
  for (const Race& r : races) meetings[r.meeting].push_back(r);
  ASSERT_EQ(meetings.size(), 52u * 4);
  EXPECT_EQ(meetings.begin()->first, 19);
  EXPECT_EQ(meetings.rbegin()->first, 19 + 52 * 4 - 1);
  for (const auto& [index, list] : meetings) {
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0].group, (index - 19) % 4 + 1) << index;
  }
}

TEST_F(NewGameCalendarTest, WinterBreakLimitsTheWeeks) {
  // A country with a winter break races from week 5 to 43.
  Country(100, 100, 1);
  BuildYearCalendar(server(), 1);
  std::vector<Race> races = Races();
  EXPECT_EQ(races.size(), 39u * 2 * 4 * 7);
  for (int32_t breed : {1, 2}) {
    const std::set<int32_t> weeks = Weeks(races, breed);
    EXPECT_EQ(weeks.size(), 39u);
    EXPECT_EQ(*weeks.begin(), 5);
    EXPECT_EQ(*weeks.rbegin(), 43);
  }
}

TEST_F(NewGameCalendarTest, ShareOfWeeksByKind) {
  // 37 %: the first week considered is taken, then a week whenever the
  // share taken so far is at most 0.37 (19 of 52, worked by hand); no trot
  // races at all for a country without them.
  Country(37, 37, 0);
  BuildYearCalendar(server(), 1);
  EXPECT_EQ(Weeks(Races(), 1).size(), 19u);
  EXPECT_EQ(Weeks(Races(), 2).size(), 19u);
}

TEST_F(NewGameCalendarTest, RacesTakeTheirTemplate) {
  Country(100, 100, 0);
  BuildYearCalendar(server(), 1);
  // Template 3 (week 2, type 1, surface 1, long distance, rate 85, tracks 3
  // and 11), repeated in week 28, group 3.
  int32_t seen = 0;
  for (const Race& r : Races()) {
    if (r.week != 28 || r.group != 3) continue;
    ++seen;
    const bool gallop = r.category > 100;
    const int32_t plain = r.category % 100;
    EXPECT_TRUE(gallop || (plain >= 8 && plain <= 14)) << r.category;
    EXPECT_EQ(Int("Planning_Annee", r.key, "eTypeCrs"), gallop ? 2 : 3);
    EXPECT_EQ(Int("Planning_Annee", r.key, "eSurface"), gallop ? 1 : 2);
    EXPECT_EQ(Int("Planning_Annee", r.key, "fkIDPiste"), gallop ? 3 : 11);
    EXPECT_EQ(Int("Planning_Annee", r.key, "Distance_Reelle"), Int("Categorie", plain, "Dist_L"));
    EXPECT_EQ(Int("Planning_Annee", r.key, "fkszIDNomCrs"), 5028);
    EXPECT_EQ(Int("Planning_Annee", r.key, "fkIDformated_NomCrsPre"), 4002);
    // A rate of 80 or more shows the group's whole range.
    EXPECT_EQ(Int("Planning_Annee", r.key, "Crs_GainMin"), 120000);
    EXPECT_EQ(Int("Planning_Annee", r.key, "Crs_GainMax"), 400000);
    EXPECT_GE(Int("Planning_Annee", r.key, "Crs_Gain"), 30000);
    EXPECT_LE(Int("Planning_Annee", r.key, "Crs_Gain"), 100000);
    EXPECT_EQ(Int("Planning_Annee", r.key, "eEvenementType"), 2);
  }
  EXPECT_EQ(seen, 14);
}

// Every race of the new game's year runs on a track of its own surface,
// gallop and trot, and every track is listed with the surface of the course
// it is drawn with (the sample course files: grass, sand, cinder).
TEST_F(NewGameCalendarTest, EveryRaceRunsOnATrackOfItsSurface) {
  const std::map<std::string, int32_t> courseSurface = {
      {"piste_gazon.msh", 1}, {"piste_sable.msh", 2}, {"piste_cendree.msh", 3}};
  Table& tracks = table("Pistes");
  ASSERT_GT(tracks.GetNumRows(), 0);
  for (int32_t r = 0; r < tracks.GetNumRows(); ++r) {
    const int32_t key = tracks.RowToKey(r);
    const auto course = courseSurface.find(Text("Pistes", key, "MshName"));
    ASSERT_NE(course, courseSurface.end()) << "track " << key << ": " << Text("Pistes", key, "MshName");
    EXPECT_EQ(Int("Pistes", key, "eSurface"), course->second) << "track " << key;
  }
  Country(100, 100, 0);
  BuildYearCalendar(server(), 1);
  std::set<std::pair<int32_t, int32_t>> seen;  // (breed, surface)
  for (const Race& r : Races()) {
    const int32_t track = Int("Planning_Annee", r.key, "fkIDPiste");
    const int32_t surface = Int("Planning_Annee", r.key, "eSurface");
    ASSERT_TRUE(tracks.IsKey(track)) << "race " << r.key << " week " << r.week;
    EXPECT_EQ(Int("Pistes", track, "eSurface"), surface)
        << "race " << r.key << " week " << r.week << " category " << r.category << " on track " << track;
    seen.insert({Int("Categorie", r.category, "Race"), surface});
  }
  // Gallop races on grass, sand and cinder; trot races on sand and cinder.
  EXPECT_EQ(seen, (std::set<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}}));
}

TEST_F(NewGameCalendarTest, FirstRaceDrawsItsPrizeThenItsRange) {
  Country(100, 0, 0);
  platform::CrtSrand(77);
  BuildYearCalendar(server(), 1);
  // The first race made is template 1's first gallop race of group 1 (key
  // 19): one draw for the prize's variation, two for the range.
  platform::CrtSrand(77);
  const float factor = 1.0f + sim::Uniform(-0.1f, 0.1f);
  const float low = sim::Uniform(0.5f, 0.85f);
  const float high = sim::Uniform(1.05f, 1.6f);
  EXPECT_EQ(Int("Planning_Annee", 19, "Crs_Gain"), NewRacePrize(4000, 15000, 110, 60, factor));
  const PrizeRange range = NewRacePrizeRange(0, 30000, 60, low, high);
  EXPECT_EQ(Int("Planning_Annee", 19, "Crs_GainMin"), range.minimum);
  EXPECT_EQ(Int("Planning_Annee", 19, "Crs_GainMax"), range.maximum);
  EXPECT_EQ(Int("Planning_Annee", 19, "fkIDCategorie"), 1);
  EXPECT_EQ(Int("Planning_Annee", 19, "fkIDTypeJournee_Crs"), 5);
  EXPECT_EQ(Int("Planning_Annee", 23, "fkIDTypeJournee_Crs"), 1);
}

}  // namespace
