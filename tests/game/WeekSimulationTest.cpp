// The weekly tick on the sample game database: messages, calendar, month,
// weather and postponed weeks one by one, then several whole weeks across a
// year end with the shared generator seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/Generators.h"
#include "game/WeekSimulation.h"
#include "game/WeekSteps.h"
#include "platform/CrtRandom.h"
#include "tests/game/StableFixture.h"

namespace {

class WeekSimulationTest : public StableFixture {
 protected:
  bool Exists(const char* tableName, int32_t key) { return table(tableName).KeyToRow(key) >= 0; }
  std::vector<int32_t> Keys(const char* tableName) {
    std::vector<int32_t> keys;
    Table& t = table(tableName);
    for (int32_t r = 0; r < t.GetNumRows(); ++r)
      if (!t.IsRowDeleted(r)) keys.push_back(t.RowToKey(r));
    return keys;
  }
  // The key of the horse of that name, 0 when there is none.
  int32_t HorseNamed(const std::string& name) {
    for (int32_t key : Keys("Chevaux"))
      if (Text("Chevaux", key, "Nom") == name) return key;
    return 0;
  }
  // The keys of the message rows of that text.
  std::vector<int32_t> WithText(const char* tableName, int32_t text) {
    std::vector<int32_t> keys;
    for (int32_t key : Keys(tableName))
      if (Int(tableName, key, "fkIDformated_Text") == text) keys.push_back(key);
    return keys;
  }
  WeekStart Start(int32_t week, int32_t year, int32_t offset) {
    Set("GameInfo", 1, {{"CurrentWeek", week}, {"CurrentYear", year}, {"OffsetPlanning", offset}});
    return ReadWeekStart(server());
  }
  // The state of the generator after the draws made since seeding: the
  // number of draws a step made.
  static int32_t DrawsSince(uint32_t seed) {
    platform::CrtRandom replica(seed);
    const uint32_t now = platform::ProcessRandom().State();
    for (int32_t n = 0; n < 1000; ++n) {
      if (replica.State() == now) return n;
      replica.Next();
    }
    return -1;
  }
};

TEST_F(WeekSimulationTest, InformationsLiveOneMoreWeekWhenNewNewsNone) {
  Empty("Informations");
  Empty("News");
  Add("Informations", 1, {{"bToutNeuf", 1}, {"fkIDformated_Text", 11}});
  Add("Informations", 2, {{"bToutNeuf", 0}, {"fkIDformated_Text", 12}});
  Add("News", 1, {{"fkIDformated_Text", 13}});
  PurgeMessages(server());
  EXPECT_EQ(Keys("Informations"), std::vector<int32_t>{1});
  EXPECT_EQ(Int("Informations", 1, "bToutNeuf"), 0);
  EXPECT_TRUE(Keys("News").empty());
  PurgeMessages(server());
  EXPECT_TRUE(Keys("Informations").empty());
}

TEST_F(WeekSimulationTest, MonthAndWeekInMonthFollowTheMonthsFirstWeeks) {
  // The sample's months start in weeks 0, 4, 8, 13, 17, 21, 26, 30, 35, 39,
  // 43 and 48.
  const int32_t cases[][3] = {{0, 0, 0},  {3, 0, 3},  {4, 1, 0},  {12, 2, 4},  {13, 3, 0},
                              {29, 6, 3}, {30, 7, 0}, {47, 10, 4}, {48, 11, 0}, {51, 11, 3}};
  for (const auto& c : cases) {
    Empty("Informations");
    EXPECT_EQ(UpdateMonth(server(), c[0]), c[1]) << c[0];
    EXPECT_EQ(Int("GameInfo", 1, "CurrentMonth"), c[1]) << c[0];
    EXPECT_EQ(Int("GameInfo", 1, "CurrentWeekInMonth"), c[2]) << c[0];
  }
  for (const auto& [week, text] : std::vector<std::pair<int32_t, std::string>>{{5, "129:0:"}, {30, "130:0:"}}) {
    Empty("Informations");
    UpdateMonth(server(), week);
    EXPECT_EQ(Informations(), std::vector<std::string>{text}) << week;
  }
}

TEST_F(WeekSimulationTest, WeatherIsDrawnForTheMonthAndThePlayersCountryAndGround) {
  // The player's place 1 is in country 1. Month 0 (January) has frost and
  // rain rates, month 6 (July) rain only.
  struct Case {
    int32_t month, frostRisk, rainRisk, ground;
    float rainRate;  // for month 6; < 0: the sample's
    int32_t frost, rain, draws;
  };
  platform::CrtRandom first(4242);
  const float u = static_cast<float>(first.Next()) / 32767.0f;
  const Case cases[] = {
      {0, 100, 0, 1, -1, 1, 0, 1},  // frost is certain and rain is not drawn
      {6, 100, 100, 1, -1, 0, 1, 1},  // no frost rate: only rain is drawn
      {6, 0, 0, 1, 0.0f, 0, 0, 0},   // no rate at all: nothing drawn
      // The rain rate just below the draw: the ground of type 3 adds 0.01,
      // type 2 takes 0.01 away.
      {6, 0, 0, 3, u - 0.005f, 0, 1, 1},
      {6, 0, 0, 1, u - 0.005f, 0, 0, 1},
      {6, 0, 0, 2, u + 0.005f, 0, 0, 1},
      {6, 0, 1, 2, u + 0.005f, 0, 1, 1},  // the country's precipitation adds 0.01
  };
  for (const Case& c : cases) {
    Set("Pays", 1, {{"RisquesGel", c.frostRisk}, {"Precipitations", c.rainRisk}});
    Set("Lieux", 1, {{"QualiteTerrain", c.ground}});
    Set("MeteoParMois", 7, {{"Rate_Pluie", c.rainRate < 0 ? 0.1f : c.rainRate}});
    Set("GameInfo", 1, {{"bGele", 0}, {"bPluie", 0}});
    const WeekStart start = ReadWeekStart(server());
    platform::CrtSrand(4242);
    DrawWeather(server(), c.month, start);
    SCOPED_TRACE(testing::Message() << c.month << " " << c.ground << " " << c.rainRate);
    EXPECT_EQ(Int("GameInfo", 1, "bGele"), c.frost);
    EXPECT_EQ(Int("GameInfo", 1, "bPluie"), c.rain);
    EXPECT_EQ(DrawsSince(4242), c.draws);
  }
}

TEST_F(WeekSimulationTest, WeatherMessagesNameTheBuildingsItConcerns) {
  Empty("Batiments");
  Empty("Batiments_DB");
  for (int32_t type : {14, 15, 16}) Add("Batiments_DB", type, {{"Type", type}, {"Niveau", 1}});
  struct Case {
    std::vector<int32_t> buildings;
    int32_t wasFrost, wasRain, frostRisk, rainRisk;
    int32_t text;  // 0: none
  };
  // Month 6 has no frost rate: a frost case uses month 0.
  const Case cases[] = {
      {{16, 14}, 0, 0, 100, 0, 169}, {{15}, 0, 0, 100, 0, 357}, {{16}, 0, 0, 100, 0, 358}, {{}, 0, 0, 100, 0, 0},
      {{16, 15}, 0, 0, 0, 100, 170}, {{14}, 0, 0, 0, 100, 359}, {{16}, 0, 0, 0, 100, 360}, {{}, 0, 0, 0, 100, 0},
      {{15}, 1, 0, 0, 0, 171},       {{16}, 0, 1, 0, 0, 171},   {{}, 0, 1, 0, 0, 0},
      {{16}, 1, 0, 0, 100, 0},  // frost, then rain: neither begins nor ends
  };
  for (const Case& c : cases) {
    Empty("Batiments");
    Empty("Informations");
    int32_t slot = 0;
    for (int32_t type : c.buildings) Add("Batiments", ++slot, {{"fkIDBatiment", type}});
    Set("Pays", 1, {{"RisquesGel", c.frostRisk}, {"Precipitations", c.rainRisk}});
    Set("GameInfo", 1, {{"bGele", c.wasFrost}, {"bPluie", c.wasRain}});
    // Only the weather a case asks for can come.
    Set("MeteoParMois", 1, {{"Rate_Gel", c.frostRisk != 0 ? 0.2 : 0.0}, {"Rate_Pluie", c.rainRisk != 0 ? 0.3 : 0.0}});
    DrawWeather(server(), 0, ReadWeekStart(server()));
    std::vector<std::string> expected;
    if (c.text != 0) expected.push_back(std::to_string(c.text) + ":3:");
    EXPECT_EQ(Informations(), expected) << c.text << " " << c.buildings.size();
  }
}

TEST_F(WeekSimulationTest, CalendarAdvancesWeekYearAndPlanningOffset) {
  const int32_t jockeys = Rows("Jockeys");
  EXPECT_EQ(AdvanceCalendar(server(), Start(10, 2003, 5)), 11);
  EXPECT_EQ(Int("GameInfo", 1, "CurrentYear"), 2003);
  EXPECT_EQ(Int("GameInfo", 1, "OffsetPlanning"), 6);
  EXPECT_EQ(Rows("Jockeys"), jockeys);

  EXPECT_EQ(AdvanceCalendar(server(), Start(51, 2003, 69)), 0);
  EXPECT_EQ(Int("GameInfo", 1, "CurrentWeek"), 0);
  EXPECT_EQ(Int("GameInfo", 1, "CurrentYear"), 2004);
  EXPECT_EQ(Int("GameInfo", 1, "OffsetPlanning"), 0);
}

TEST_F(WeekSimulationTest, YearEndReplacesATenthOfTheFreeJockeys) {
  // The sample's entries engage jockeys 1, 2, 3 and 5: of the five, only 4
  // is free. One new jockey comes (ceil of 5 x 0.1), jockey 4 goes.
  // Jockey 4 won a race and a third place and heads the ranking; jockey 1
  // is second of the race.
  Set("Planning_Annee", 1, {{"fkIDJockey_1", 4}, {"fkIDJockey_2", 1}});
  Set("Planning_Annee", 2, {{"fkIDJockey_3", 4}});
  Set("Top10", 1, {{"fkIDJockey", 4}});
  Set("Top10", 2, {{"fkIDJockey", 1}});
  JockeyTurnover(server());
  std::vector<int32_t> keys = Keys("Jockeys");
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_FALSE(Exists("Jockeys", 4));
  for (int32_t k : {1, 2, 3, 5}) EXPECT_TRUE(Exists("Jockeys", k)) << k;
  // His places and ranking went with him: the next jockey of his key (a
  // stand-in made for a race) has no past.
  const int32_t standIn = CreateRandomJockey(server(), 1, 0, 1);
  EXPECT_EQ(standIn, 4);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDJockey_1"), 0);
  EXPECT_EQ(Int("Planning_Annee", 2, "fkIDJockey_3"), 0);
  EXPECT_EQ(Int("Top10", 1, "fkIDJockey"), 0);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDJockey_2"), 1);
  EXPECT_EQ(Int("Top10", 2, "fkIDJockey"), 1);
  table("Jockeys").DeleteRow(standIn, ROW_KEY);
  table("Jockeys").DeleteNow();
  keys = Keys("Jockeys");

  // With every jockey of the first rows engaged the turnover stops: the
  // new jockey stays and nobody goes.
  Add("Agenda", 50, {{"eEvenementType", 10}, {"fkIDJockey", keys.back()}});
  const int32_t before = Rows("Jockeys");
  for (int32_t k : keys)
    if (k > 5) Add("Agenda", 50 + k, {{"eEvenementType", 10}, {"fkIDJockey", k}});
  JockeyTurnover(server());
  EXPECT_EQ(Rows("Jockeys"), before + 1);
}

TEST_F(WeekSimulationTest, PostponedWeeksPutPastEventsAfterTheCurrentWeek) {
  Set("GameInfo", 1, {{"CurrentWeek", 4}});
  UpdatePostponedWeeks(server());
  // The sample's events are in weeks 3, 3, 3, 5, 4 and 5.
  const int32_t expected[] = {55, 55, 55, 5, 4, 5};
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(Int("Planning_Annee", k, "SemaineReportee"), expected[k - 1]) << k;
}

// Everything the scenario notes of one week, to compare two seeded runs.
struct WeekRecord {
  int32_t week, year, offset, month, weekInMonth, frost, rain;
  std::vector<int32_t> treasuries, horses, jockeys;
  std::vector<int32_t> informations, news;
  bool operator==(const WeekRecord&) const = default;
};

class WeekScenarioTest : public WeekSimulationTest {
 protected:
  // The sample, from week 49 of 2003 with the planning offset at 68; a sale
  // in week 50; jockeys 3 and 2 first and second of a race of the season
  // and engaged in the agenda; horse 2 put on sale; last week's adverts
  // still open; a building that frost and rain concern.
  void Prepare() {
    Set("GameInfo", 1, {{"CurrentWeek", 49}, {"CurrentYear", 2003}, {"OffsetPlanning", 68}, {"bGele", 0},
                        {"bPluie", 0}});
    Set("Planning_Annee", 5, {{"Semaine", 50}});
    Set("Planning_Annee", 1, {{"fkIDJockey_1", 3}, {"fkIDJockey_2", 2}});
    Add("Agenda", 1, {{"eEvenementType", 10}, {"fkIDJockey", 3}});
    Add("Agenda", 2, {{"eEvenementType", 10}, {"fkIDJockey", 2}});
    Set("Chevaux", 2, {{"fkIDVente_Type", 2}});
    Set("Chevaux", 5, {{"fkIDVente_Type", 2}});
    Add("Personnel_Int", 20, {{"fkIDJoueur", 0}, {"Type", 1}});
    Add("Annonces", 1, {{"eType", 3}, {"fkIDformated_Text", 9999}, {"DataInt1", 20}});
    Add("Annonces", 2, {{"eType", 1}, {"fkIDformated_Text", 9999}, {"DataInt4", 5}});
    Add("Batiments_DB", 3, {{"Type", 16}, {"Niveau", 1}});
    Add("Batiments", 2, {{"fkIDBatiment", 3}});
    Add("Informations", 9001, {{"bToutNeuf", 1}});
    Add("Informations", 9002, {{"bToutNeuf", 0}});
  }
  WeekRecord Record() {
    WeekRecord r{Int("GameInfo", 1, "CurrentWeek"),  Int("GameInfo", 1, "CurrentYear"),
                 Int("GameInfo", 1, "OffsetPlanning"), Int("GameInfo", 1, "CurrentMonth"),
                 Int("GameInfo", 1, "CurrentWeekInMonth"), Int("GameInfo", 1, "bGele"),
                 Int("GameInfo", 1, "bPluie"), {}, Keys("Chevaux"), Keys("Jockeys"), {}, {}};
    for (int32_t p : {1, 2}) r.treasuries.push_back(Int("Joueurs", p, "Tresorerie"));
    for (int32_t k : Keys("Informations")) r.informations.push_back(Int("Informations", k, "fkIDformated_Text"));
    for (int32_t k : Keys("News")) r.news.push_back(Int("News", k, "fkIDformated_Text"));
    return r;
  }
};

TEST_F(WeekScenarioTest, SeveralWeeksAcrossTheYearEnd) {
  Prepare();
  platform::CrtSrand(2003);
  std::vector<WeekRecord> records;
  std::map<int32_t, std::pair<std::string, int32_t>> agesBefore;  // key -> name, age
  int32_t previousFrost = 0;
  int32_t previousRain = 0;
  const int32_t expectedWeeks[][5] = {
      // week, year, offset, month, week in month
      {50, 2003, 69, 11, 2}, {51, 2003, 0, 11, 3}, {0, 2004, 1, 0, 0}, {1, 2004, 2, 0, 1}, {2, 2004, 3, 0, 2}};
  for (int32_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    if (n == 2)  // the year-end week: the ages before it
      for (int32_t k : Keys("Chevaux"))
        if (Int("Chevaux", k, "bFantome") == 0) agesBefore[k] = {Text("Chevaux", k, "Nom"), Int("Chevaux", k, "Age")};
    Ecurie_NextWeek(server());
    const WeekRecord r = Record();
    records.push_back(r);

    EXPECT_EQ(r.week, expectedWeeks[n][0]);
    EXPECT_EQ(r.year, expectedWeeks[n][1]);
    EXPECT_EQ(r.offset, expectedWeeks[n][2]);
    EXPECT_EQ(r.month, expectedWeeks[n][3]);
    EXPECT_EQ(r.weekInMonth, expectedWeeks[n][4]);
    EXPECT_FALSE(r.frost == 1 && r.rain == 1);
    // The buildings of type 16 hear of the weather that turns.
    int32_t weatherText = 0;
    if (previousFrost == 0 && previousRain == 0 && r.frost == 1) weatherText = 358;
    if (previousFrost == 0 && previousRain == 0 && r.rain == 1) weatherText = 360;
    if ((previousFrost == 1 || previousRain == 1) && r.frost == 0 && r.rain == 0) weatherText = 171;
    for (int32_t text : {358, 360, 171})
      EXPECT_EQ(WithText("Informations", text).size(), text == weatherText ? 1u : 0u) << text;
    previousFrost = r.frost;
    previousRain = r.rain;
    // The second player's treasury is his forecast; the first player's too,
    // but for his sale.
    EXPECT_EQ(r.treasuries[1], Int("Joueurs", 2, "BudgetPrevisionnel"));
    if (n > 0) {
      EXPECT_EQ(r.treasuries[0], Int("Joueurs", 1, "BudgetPrevisionnel"));
    }

    if (n == 0) {
      // Horse 2 is sold at 1.0375 its value (renown 12.5), booked as a sale.
      const std::vector<int32_t> sold = WithText("Informations", 186);
      ASSERT_EQ(sold.size(), 1u);
      EXPECT_EQ(Text("Informations", sold[0], "DataString1"), "Belle de Mai");
      const int32_t value = Int("Informations", sold[0], "DataInt1");
      const int32_t price = static_cast<int32_t>(static_cast<int64_t>(value) * 10375 / 10000);
      EXPECT_EQ(Int("Joueurs", 1, "Budget_VenteChevaux"), price);
      EXPECT_EQ(r.treasuries[0], Int("Joueurs", 1, "BudgetPrevisionnel") + price);
      EXPECT_NE(Int("Chevaux", 2, "fkIDEcurie"), 1);
      // The adverts are renewed: what nobody answered is withdrawn.
      EXPECT_TRUE(WithText("Annonces", 9999).empty());
      EXPECT_FALSE(Exists("Personnel_Int", 20));
      EXPECT_EQ(Int("Chevaux", 5, "fkIDVente_Type"), 0);
      // The sale of week 50 is announced.
      const std::vector<int32_t> invitation = WithText("Annonces", 150);
      ASSERT_EQ(invitation.size(), 1u);
      EXPECT_EQ(Int("Annonces", invitation[0], "DataInt1"), 5);
      // The retiring computer horse is announced, retired and gone; the
      // boarder of the second player whose stay ended is gone (their keys
      // may name new horses now).
      EXPECT_EQ(WithText("News", 175).size(), 1u);
      EXPECT_EQ(HorseNamed("Fantome"), 0);
      EXPECT_EQ(HorseNamed("Perle Noire"), 0);
      // Rankings: the jockeys of the season's race are news.
      EXPECT_EQ(Int("Top10", 1, "fkIDJockey"), 3);
      EXPECT_EQ(Int("Top10", 2, "fkIDJockey"), 2);
      EXPECT_FALSE(WithText("News", 176).empty());
      EXPECT_TRUE(Exists("Informations", 9001));
      EXPECT_EQ(Int("Informations", 9001, "bToutNeuf"), 0);
      EXPECT_FALSE(Exists("Informations", 9002));
    }
    if (n == 1) {
      EXPECT_FALSE(Exists("Informations", 9001));
      // The sale's horses are made in its week.
      int32_t forSale = 0;
      for (int32_t k : Keys("Chevaux"))
        forSale += Int("Chevaux", k, "fkIDVente_Type") == 1 && Int("Chevaux", k, "fkIDEcurie") == 0 ? 1 : 0;
      EXPECT_GE(forSale, 20);
      EXPECT_LE(forSale, 25);
    }
    if (n == 2) {
      // Every horse is a year older; the old computer sire of the player's
      // horse 1 is retired but stays for its pedigree.
      int32_t aged = 0;
      for (const auto& [horse, before] : agesBefore) {
        if (!Exists("Chevaux", horse) || Text("Chevaux", horse, "Nom") != before.first) continue;
        EXPECT_EQ(Int("Chevaux", horse, "Age"), before.second + 1) << horse;
        ++aged;
      }
      EXPECT_GE(aged, 8);
      EXPECT_EQ(Int("Chevaux", 9, "bFantome"), 2);
      EXPECT_EQ(Int("Chevaux", 1, "fkIDPere"), 9);
      // One jockey in ten is replaced; the new one, with this year's gains
      // given, heads the rankings made at the year end, so the weekly
      // rankings that follow find nobody new to announce.
      EXPECT_EQ(r.jockeys.size(), records[1].jockeys.size());
      const int32_t newcomer = r.jockeys.back();
      EXPECT_GT(newcomer, 5);
      EXPECT_EQ(Int("Top10", 1, "fkIDJockey"), newcomer);
      EXPECT_EQ(Int("Top10", 2, "fkIDJockey"), 3);
      EXPECT_TRUE(WithText("News", 176).empty());
    }
    if (n == 3) {
      // The annual gains are rebuilt: jockey 3 is first again, and news.
      EXPECT_EQ(Int("Top10", 1, "fkIDJockey"), 3);
      EXPECT_FALSE(WithText("News", 176).empty());
    }
  }

  // The same seed and data give the same weeks.
  TearDown();
  SetUp();
  Prepare();
  platform::CrtSrand(2003);
  for (int32_t n = 0; n < 5; ++n) {
    Ecurie_NextWeek(server());
    EXPECT_TRUE(Record() == records[static_cast<size_t>(n)]) << n;
  }
}

}  // namespace
