// Race entries: handicaps, entries, filling a race with computer horses,
// stand-ins, weather and a start grid, a meeting's races, and the purge after
// the meeting. The scenario race is key 20 of the calendar, a galop race
// (category 2: ages 3 to 10) at hippodrome 1 (country 1) in week 30.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "game/RaceEntries.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr int32_t kRace = 20;

class RaceEntriesTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Set("GameInfo", 1, {{"GameType", 0}, {"CurrentWeek", 30}});
    Add("Planning_Annee", kRace,
        {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eSurface", 1},
         {"Crs_GainRate", 100}, {"eGroupe", 2}, {"Distance_Crs", 2}, {"Crs_GainMin", 10000},
         {"Crs_GainMax", 100000}, {"eTypeCrs", 1}, {"fkIDTypeJournee_Crs", 1}, {"Semaine", 30},
         {"IndexReunion", 7}});
    // Nine horses that qualify: annual gains, strength (power, endurance and
    // acceleration alike) and total gains.
    const int32_t qualifying[9][4] = {
        {101, 500, 40, 20000}, {102, 100, 50, 30000}, {103, 900, 60, 40000},
        {104, 300, 70, 50000}, {105, 700, 45, 60000}, {106, 200, 55, 70000},
        {107, 800, 65, 80000}, {108, 600, 35, 90000}, {109, 400, 75, 15000}};
    for (const auto& h : qualifying) {
      AddHorse(h[0], 2 + h[0] % 3, 5, h[3]);
      Set("Chevaux", h[0],
          {{"GainsAnnee", h[1]}, {"PuissanceCarac", h[2]}, {"Endurance", h[2]}, {"Acceleration", h[2]}});
    }
    // And some that do not: the player's, a ghost, one that raced lately,
    // one too old, one too rich, a trotter, one boarded.
    AddHorse(110, 1, 5, 20000);
    AddHorse(111, 2, 5, 20000);
    Set("Chevaux", 111, {{"bFantome", 1}});
    AddHorse(112, 2, 5, 20000);
    Set("Chevaux", 112, {{"DernCrs_Sem", 3}});
    AddHorse(113, 2, 11, 20000);
    AddHorse(114, 2, 5, 100000);
    AddHorse(115, 2, 5, 20000);
    Set("Chevaux", 115, {{"fkIDRace", 2}});
    AddHorse(116, 2, 5, 20000);
    Set("Chevaux", 116, {{"bEnPension", 1}});
    for (int32_t j = 11; j <= 17; ++j) Add("Jockeys", j, {{"Experience", 50}});
  }

  void AddHorse(int32_t key, int32_t stable, int32_t age, int32_t gains) {
    Add("Chevaux", key,
        {{"fkIDEcurie", stable}, {"Age", age}, {"fkIDRace", 1}, {"Gains", gains}, {"DernCrs_Sem", 10},
         {"fkIDVente_Type", 4}, {"fkIDNiveauCourse", 1}});
  }

  // The entries of a race, by key.
  std::vector<int32_t> Entries(int32_t race) {
    std::vector<int32_t> keys;
    Table& t = table("CurrentRace_Inscriptions");
    for (int32_t r = 0; r < t.GetNumRows(); ++r) {
      const int32_t key = t.RowToKey(r);
      if (key > 0 && Int("CurrentRace_Inscriptions", key, "fkIDCourse") == race) keys.push_back(key);
    }
    return keys;
  }
  std::set<int32_t> Horses(int32_t race) {
    std::set<int32_t> horses;
    for (int32_t e : Entries(race)) horses.insert(Int("CurrentRace_Inscriptions", e, "fkIDCheval"));
    return horses;
  }
  // The start grid numbers of a race's entries must be 1 to n.
  void ExpectGrid(int32_t race) {
    std::vector<int32_t> grid;
    for (int32_t e : Entries(race)) grid.push_back(Int("CurrentRace_Inscriptions", e, "ClassementGrille"));
    std::sort(grid.begin(), grid.end());
    for (size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(grid[i], static_cast<int32_t>(i) + 1);
  }
  // An entry of the player for the race, as the scripts make one.
  int32_t AddPlayerEntry(int32_t race, int32_t horse, int32_t jockey) {
    const int32_t key = AddEntry(server(), race, horse, jockey, 0);
    Set("CurrentRace_Inscriptions", key, {{"fkIDJoueur", 1}});
    return key;
  }
};

TEST_F(RaceEntriesTest, HandicapByGainsAndRaceType) {
  // Prize range 10000 to 100000 (middle 55000); the other types give
  // (gains - 10000) / 90000 * 6.6666665 - 1, at least 0, truncated.
  const struct {
    int32_t gains;
    int32_t type;
    int32_t handicap;
  } cases[] = {{54999, 4, 0},  {55000, 4, 25}, {0, 4, 0},     {5000, 1, 0},   {10000, 1, 0},
               {23500, 1, 0},  {37000, 1, 1},  {55000, 2, 2},  {100000, 1, 5}, {280000, 3, 19},
               {-50000, 1, 0}, {2147483647, 1, 159071}};
  for (const auto& c : cases) {
    Set("Chevaux", 101, {{"Gains", c.gains}});
    EXPECT_EQ(RaceHandicap(server(), kRace, 101, c.type), c.handicap) << c.gains << " type " << c.type;
  }
  // An empty prize range handicaps nobody; an unknown race likewise.
  Set("Planning_Annee", kRace, {{"Crs_GainMax", 10000}});
  EXPECT_EQ(RaceHandicap(server(), kRace, 101, 1), 0);
  EXPECT_EQ(RaceHandicap(server(), 999, 101, 1), 0);
}

TEST_F(RaceEntriesTest, AddEntryTakesTheHorsesStableAndTheJockey) {
  Set("Jockeys", 11, {{"bLibre", 1}});
  const int32_t key = AddEntry(server(), kRace, 104, 11, 1);
  ASSERT_GT(key, 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", key, "fkIDCourse"), kRace);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", key, "fkIDCheval"), 104);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", key, "fkIDEcurie"), 2 + 104 % 3);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", key, "fkIDJockey"), 11);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", key, "bBidon"), 1);
  EXPECT_EQ(db().GetListSizeData("CurrentRace_Inscriptions.Cote_Temporaire_flist", ROW_KEY, key), 3);
  EXPECT_EQ(db().GetListSizeData("CurrentRace_Inscriptions.Classements_Caracs_ilist", ROW_KEY, key), 5);
  EXPECT_EQ(Int("Jockeys", 11, "bLibre"), 0);
}

TEST_F(RaceEntriesTest, FillRaceChoosesPoorThenStrongThenRichHorses) {
  const int32_t playerEntry = AddPlayerEntry(kRace, 1, 1);
  FillRace(server(), kRace, 2, 0, 0);

  // Country 1 races gallop at 40 %, so seven computer horses are wanted:
  // four by annual gains ascending (102, 106, 104, 109), one by strength
  // (107), two by gains descending (108, 105).
  EXPECT_EQ(Horses(kRace), (std::set<int32_t>{1, 102, 104, 105, 106, 107, 108, 109}));
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), 8);
  ExpectGrid(kRace);

  // Each computer horse has its own free, real jockey; the player's keeps
  // his.
  std::set<int32_t> jockeys;
  for (int32_t e : Entries(kRace)) {
    const int32_t jockey = Int("CurrentRace_Inscriptions", e, "fkIDJockey");
    EXPECT_TRUE(jockeys.insert(jockey).second) << "jockey " << jockey << " rides twice";
    EXPECT_NE(jockey, 4) << "a stand-in jockey was chosen";
    EXPECT_EQ(Int("Jockeys", jockey, "bLibre"), 0);
    const int32_t horse = Int("CurrentRace_Inscriptions", e, "fkIDCheval");
    EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", e, "Temps"), 1200000.0f);
    EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", e, "AuKm"), 1200000.0f);
    // A handicap day: every entry carries its handicap.
    EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "Handicap"), RaceHandicap(server(), kRace, horse, 1));
    if (e != playerEntry) {
      EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "bBidon"), 0);
      EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "fkIDEcurie"), 2 + horse % 3);
    }
  }
  EXPECT_EQ(Int("CurrentRace_Inscriptions", playerEntry, "fkIDJockey"), 1);

  // Weather of week 30 in a country of precipitations 3: (0.008 to 0.012)
  // x 40; galop surface 1 is of class 1: heaviness = rain x 100 x fraction.
  const float rain = Float("CurrentRace_Desc", 2, "Meteo");
  EXPECT_GE(rain, 0.008f * 40 - 1e-6f);
  EXPECT_LE(rain, 0.012f * 40 + 1e-6f);
  const float heaviness = Float("Planning_Annee", kRace, "Surface_Lourdeur");
  EXPECT_GE(heaviness, 0.0f);
  EXPECT_LE(heaviness, rain * 100.0f);
  for (const char* wind : {"Vent_X", "Vent_Z"}) {
    EXPECT_LE(std::fabs(Float("CurrentRace_Desc", 2, wind)), 2.8285f) << wind;
  }
}

TEST_F(RaceEntriesTest, HeavinessOfAnUnclassedSurfaceIsTheRainItself) {
  Set("Planning_Annee", kRace, {{"eSurface", 9}});
  FillRace(server(), kRace, 2, 0, 0);
  EXPECT_FLOAT_EQ(Float("Planning_Annee", kRace, "Surface_Lourdeur"), Float("CurrentRace_Desc", 2, "Meteo"));
}

TEST_F(RaceEntriesTest, ByClassFallsBackToTheRaceLevelAndLogsTheShortage) {
  // By class (level flag): group 2 wants class 2, which 102 and 105 have, too
  // few; the fallback takes the horses of race level 2 instead.
  Set("Chevaux", 101, {{"fkIDNiveauCourse", 2}});
  Set("Chevaux", 103, {{"fkIDNiveauCourse", 2}});
  FillRace(server(), kRace, 2, 0, 1);
  EXPECT_EQ(Horses(kRace), (std::set<int32_t>{101, 103}));
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), 2);
  EXPECT_NE(log_->text.find("Cuis pauvre en chevaux mon bon monsieur, man manque 5\n"), std::string::npos)
      << log_->text;
  // Class scores were written for the candidates (class 2 of group 2).
  ExpectGrid(kRace);
}

TEST_F(RaceEntriesTest, NoHorseAtAllLeavesOnlyThePlayersEntries) {
  Set("Categorie", 2, {{"AgeMini", 20}, {"AgeMaxi", 22}});
  AddPlayerEntry(kRace, 1, 1);
  FillRace(server(), kRace, 2, 0, 0);
  EXPECT_EQ(Horses(kRace), (std::set<int32_t>{1}));
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), 1);
  EXPECT_NE(log_->text.find("man manque 7\n"), std::string::npos) << log_->text;
}

// "NbInsc" counts every entry of the race, even when the player's entries
// outnumber the field drawn; past 20 the computer's entries are withdrawn.
TEST_F(RaceEntriesTest, EntryCountIsTheRacesEntriesAtMostTwenty) {
  // 15 player entries and up to 7 computer horses, with stand-ins asked
  // for: the field drawn (at most 20) is short of them.
  for (int32_t h = 1; h <= 15; ++h) {
    Add("Chevaux", 300 + h, {{"fkIDEcurie", 1}, {"Age", 4}, {"fkIDRace", 1}});
    Add("Jockeys", 300 + h, {{"Experience", 50}});
    AddPlayerEntry(kRace, 300 + h, 300 + h);
  }
  FillRace(server(), kRace, 2, 1, 0);
  const std::vector<int32_t> entries = Entries(kRace);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), static_cast<int32_t>(entries.size()));
  EXPECT_EQ(entries.size(), 20u);
  int32_t players = 0;
  for (int32_t e : entries) players += Int("CurrentRace_Inscriptions", e, "fkIDJoueur") != 0 ? 1 : 0;
  EXPECT_EQ(players, 15);
  ExpectGrid(kRace);
  // A withdrawn horse did not race: it keeps its rest.
  std::set<int32_t> running;
  for (int32_t e : entries) running.insert(Int("CurrentRace_Inscriptions", e, "fkIDCheval"));
  for (int32_t horse = 101; horse <= 109; ++horse)
    EXPECT_EQ(Int("Chevaux", horse, "DernCrs_Sem"), running.count(horse) != 0 ? 0 : 10) << "horse " << horse;
}

TEST_F(RaceEntriesTest, HarnessHandicapsStartBehind) {
  // A harness trot race (type 4) on a handicap day: the horses whose gains
  // reach 55000 (104 to 108) start behind the others.
  for (int32_t key = 101; key <= 109; ++key) Set("Chevaux", key, {{"fkIDRace", 2}});
  Set("Categorie", 2, {{"Race", 2}});
  Set("Planning_Annee", kRace, {{"eTypeCrs", 4}});
  Set("Pays", 1, {{"NbCoursesTrot", 50}});
  FillRace(server(), kRace, 2, 0, 0);
  int32_t lastFree = 0;
  int32_t firstHandicapped = 100;
  for (int32_t e : Entries(kRace)) {
    const int32_t grid = Int("CurrentRace_Inscriptions", e, "ClassementGrille");
    if (Int("CurrentRace_Inscriptions", e, "Handicap") == 25)
      firstHandicapped = std::min(firstHandicapped, grid);
    else
      lastFree = std::max(lastFree, grid);
  }
  EXPECT_GT(lastFree, 0);
  EXPECT_LT(firstHandicapped, 100);
  EXPECT_LT(lastFree, firstHandicapped);
  ExpectGrid(kRace);
}

TEST_F(RaceEntriesTest, StandInsFillAGroupFiveFieldOverTheAges) {
  // Group 5 and a prize rate of 400: 21 + (4 to 9) + 5 runners, held at 20.
  // Seven computer horses, so 13 stand-ins over ages 3 to 5 at distance
  // class 2: weights |a / 2 - 1/3| = 7/6, 5/3, 13/6 (sum 5) give 3 and 4,
  // and the oldest age takes the other 6.
  Set("Planning_Annee", kRace, {{"eGroupe", 5}, {"Crs_GainRate", 400}});
  Set("Categorie", 2, {{"AgeMini", 3}, {"AgeMaxi", 5}});
  const int32_t horsesBefore = Rows("Chevaux");
  const int32_t jockeysBefore = Rows("Jockeys");
  FillRace(server(), kRace, 2, 1, 0);

  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), 20);
  ASSERT_EQ(Entries(kRace).size(), 20u);
  std::map<int32_t, int32_t> ages;
  for (int32_t e : Entries(kRace)) {
    if (Int("CurrentRace_Inscriptions", e, "bBidon") == 0) continue;
    const int32_t horse = Int("CurrentRace_Inscriptions", e, "fkIDCheval");
    ++ages[Int("Chevaux", horse, "Age")];
    EXPECT_EQ(Int("Chevaux", horse, "fkIDRace"), 1);
    const int32_t stable = Int("Chevaux", horse, "fkIDEcurie");
    EXPECT_GE(stable, 2);
    EXPECT_LE(stable, 4);
    EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "fkIDEcurie"), stable);
    EXPECT_EQ(Int("Jockeys", Int("CurrentRace_Inscriptions", e, "fkIDJockey"), "bBidon"), 1);
  }
  EXPECT_EQ(ages, (std::map<int32_t, int32_t>{{3, 3}, {4, 4}, {5, 6}}));
  EXPECT_EQ(Rows("Chevaux"), horsesBefore + 13);
  EXPECT_EQ(Rows("Jockeys"), jockeysBefore + 13);
  ExpectGrid(kRace);

  // After the meeting the stand-ins go again.
  Ecurie_PurgeListeInscriptions(server());
  EXPECT_EQ(Rows("Chevaux"), horsesBefore);
  EXPECT_EQ(Rows("Jockeys"), jockeysBefore);
}

TEST_F(RaceEntriesTest, OneAgeCategoryTakesEveryStandIn) {
  Set("Planning_Annee", kRace, {{"eGroupe", 5}, {"Crs_GainRate", 400}});
  Set("Categorie", 2, {{"AgeMini", 5}, {"AgeMaxi", 5}});
  FillRace(server(), kRace, 2, 1, 0);
  int32_t dummies = 0;
  for (int32_t e : Entries(kRace)) {
    if (Int("CurrentRace_Inscriptions", e, "bBidon") == 0) continue;
    ++dummies;
    EXPECT_EQ(Int("Chevaux", Int("CurrentRace_Inscriptions", e, "fkIDCheval"), "Age"), 5);
  }
  EXPECT_EQ(dummies, 13);
  // Ages the wrong way round give no stand-in at all.
  Ecurie_PurgeListeInscriptions(server());
  Set("Categorie", 2, {{"AgeMini", 6}, {"AgeMaxi", 4}});
  FillRace(server(), kRace, 2, 1, 0);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), 0);
  EXPECT_TRUE(Entries(kRace).empty());
}

TEST_F(RaceEntriesTest, DamagedRowsNeitherOverflowNorLoop) {
  // Ages from the int range's ends, a horse whose power is not a number, a
  // country without races of the breed.
  Set("Categorie", 2, {{"AgeMini", -2147483648.0}, {"AgeMaxi", 2147483647.0}});
  Set("Chevaux", 104, {{"PuissanceCarac", std::nan("")}});
  Set("Pays", 1, {{"NbCoursesGalop", 0}});
  FillRace(server(), kRace, 2, 1, 1);
  EXPECT_NE(log_->text.find("too wide for stand-ins"), std::string::npos) << log_->text;
  for (int32_t e : Entries(kRace)) EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "bBidon"), 0);
  ExpectGrid(kRace);
}

TEST_F(RaceEntriesTest, PurgeDeletesEntriesAndStandIns) {
  // Stand-ins: horse 101 (stable 2+101%3) and 110 (the player's stable 1)
  // with stand-in jockeys 11 and 12; a real entry of 102 with jockey 13.
  Set("Jockeys", 11, {{"bBidon", 1}});
  Set("Jockeys", 12, {{"bBidon", 1}});
  AddEntry(server(), kRace, 101, 11, 1);
  AddEntry(server(), kRace, 110, 12, 1);
  AddEntry(server(), kRace, 102, 13, 0);
  AddEntry(server(), kRace, 103, 999, 1);
  server().SetCurrentRaceRow(3);
  Ecurie_PurgeListeInscriptions(server());

  EXPECT_EQ(Rows("CurrentRace_Inscriptions"), 0);
  EXPECT_FALSE(table("Chevaux").IsKey(101));
  EXPECT_FALSE(table("Chevaux").IsKey(103));
  EXPECT_TRUE(table("Chevaux").IsKey(110));
  EXPECT_TRUE(table("Chevaux").IsKey(102));
  EXPECT_FALSE(table("Jockeys").IsKey(11));
  EXPECT_FALSE(table("Jockeys").IsKey(12));
  EXPECT_TRUE(table("Jockeys").IsKey(13));
  EXPECT_EQ(server().CurrentRaceRow(), 1);
  // A career game clears the meeting's race rows.
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 0);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "NbInsc"), 0);
  EXPECT_TRUE(table("CurrentRace_Desc").IsKey(1));
}

// The tips go with the entries they name, and so does a tip whose entry
// was gone already: none is left to name the entry that takes its key next.
TEST_F(RaceEntriesTest, PurgeDeletesTheTipsWithTheirEntries) {
  Empty("Pronostiques");
  const int32_t first = AddEntry(server(), kRace, 101, 11, 0);
  const int32_t second = AddEntry(server(), kRace, 102, 12, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  Add("Pronostiques", 1, {{"fkIDCurrentRace_Desc", 1}, {"fkIDCurrentRace_Inscription", first}, {"Rang", 1}});
  Add("Pronostiques", 2, {{"fkIDCurrentRace_Desc", 1}, {"fkIDCurrentRace_Inscription", second}, {"Rang", 2}});
  Add("Pronostiques", 3, {{"fkIDCurrentRace_Desc", 2}, {"fkIDCurrentRace_Inscription", 999}, {"Rang", 1}});
  Ecurie_PurgeListeInscriptions(server());
  EXPECT_EQ(Rows("CurrentRace_Inscriptions"), 0);
  EXPECT_EQ(Rows("Pronostiques"), 0);
}

TEST_F(RaceEntriesTest, CupPurgeKeepsTheRaceRows) {
  Set("GameInfo", 1, {{"GameType", 2}});
  Ecurie_PurgeListeInscriptions(server());
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 1);
  EXPECT_EQ(Rows("CurrentRace_Inscriptions"), 0);
}

TEST_F(RaceEntriesTest, CareerMeetingFillsItsRacesAndStrikesTheAgendaEntry) {
  // Meeting 7 of week 30: races 20 and 21 of breed 1 and group 2; race 22 is
  // of another meeting, race 23 a sale.
  Add("Planning_Annee", 21,
      {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2},
       {"Crs_GainMin", 10000}, {"Crs_GainMax", 100000}, {"Semaine", 30}, {"IndexReunion", 7}});
  Add("Planning_Annee", 22,
      {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"eGroupe", 2}, {"Semaine", 30}, {"IndexReunion", 8}});
  Add("Planning_Annee", 23, {{"eEvenementType", 5}, {"fkIDCategorie", 2}, {"eGroupe", 2}, {"Semaine", 30},
                             {"IndexReunion", 7}});
  // Seven more horses that qualify: enough for two fields of seven, as a
  // horse runs one race of the meeting.
  for (int32_t key = 121; key <= 127; ++key) AddHorse(key, 2 + key % 3, 5, 20000);
  Ecurie_PurgeListeInscriptions(server());
  // The player's agenda: a training note (type 4) and two meeting entries.
  Add("Agenda", 1, {{"eEvenementType", 4}, {"fkIDPlanningAnnee", 20}});
  Add("Agenda", 2, {{"eEvenementType", 3}, {"fkIDPlanningAnnee", 22}});
  Add("Agenda", 3, {{"eEvenementType", 10}, {"fkIDPlanningAnnee", 21}});

  Ecurie_CreeListeInscriptions(server(), 7, 2, 1, 0);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 20);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "fkIDCourse"), 21);
  EXPECT_EQ(Int("CurrentRace_Desc", 3, "fkIDCourse"), 0);
  EXPECT_FALSE(Entries(20).empty());
  EXPECT_FALSE(Entries(21).empty());
  EXPECT_TRUE(Entries(22).empty());
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "NbInsc"), static_cast<int32_t>(Entries(20).size()));
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "NbInsc"), static_cast<int32_t>(Entries(21).size()));
  EXPECT_TRUE(table("Agenda").IsKey(1));
  EXPECT_TRUE(table("Agenda").IsKey(2));
  EXPECT_FALSE(table("Agenda").IsKey(3));
}

// An entry counts for the rest rule as soon as it is made: the second race of
// a meeting takes none of the first one's horses, real or stand-in, though
// all of them would qualify by their rest before the first race is paid.
TEST_F(RaceEntriesTest, AMeetingEntersEachHorseOnceAndStandInsOnlyAsStandIns) {
  // Race 20 of group 5 takes seven of the nine horses and 13 stand-ins; race
  // 21 takes horses of any gains, which the stand-ins and the first race's
  // horses all are.
  Set("Planning_Annee", kRace, {{"eGroupe", 5}, {"Crs_GainRate", 400}});
  Add("Planning_Annee", 21,
      {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 5},
       {"Crs_GainMin", 0}, {"Crs_GainMax", 1000000000}, {"Semaine", 30}, {"IndexReunion", 7}});
  Ecurie_PurgeListeInscriptions(server());
  Ecurie_CreeListeInscriptions(server(), 7, 5, 1, 1);

  std::map<int32_t, int32_t> entries;
  std::set<int32_t> standIns;
  for (int32_t race : {kRace, 21}) {
    ASSERT_FALSE(Entries(race).empty()) << "race " << race;
    for (int32_t e : Entries(race)) {
      const int32_t horse = Int("CurrentRace_Inscriptions", e, "fkIDCheval");
      ++entries[horse];
      if (Int("CurrentRace_Inscriptions", e, "bBidon") != 0) standIns.insert(horse);
      else EXPECT_EQ(standIns.count(horse), 0u) << "stand-in " << horse << " runs race " << race << " for real";
      EXPECT_EQ(Int("Chevaux", horse, "DernCrs_Sem"), 0) << "horse " << horse;
    }
  }
  for (const auto& [horse, count] : entries) EXPECT_EQ(count, 1) << "horse " << horse;
  // The horses left out keep their rest.
  for (int32_t horse = 101; horse <= 109; ++horse) {
    if (entries.count(horse) == 0) {
      EXPECT_EQ(Int("Chevaux", horse, "DernCrs_Sem"), 10) << "horse " << horse;
    }
  }
}

TEST_F(RaceEntriesTest, CupTypeOneCopiesPlayerEntriesIntoEveryRace) {
  Set("GameInfo", 1, {{"GameType", 1}});
  Empty("CurrentRace_Inscriptions");
  Add("Planning_Annee", 21,
      {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2}, {"Semaine", 30}});
  Add("Planning_Annee", 22,
      {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2}, {"Semaine", 30}});
  Empty("CurrentRace_Desc");
  Add("CurrentRace_Desc", 1, {{"fkIDCourse", kRace}, {"bDone", 1}});
  Add("CurrentRace_Desc", 2, {{"fkIDCourse", 21}, {"bDone", 1}});
  Add("CurrentRace_Desc", 3, {{"fkIDCourse", 22}, {"bDone", 1}});
  // The player runs horse 1 in race 20.
  AddPlayerEntry(kRace, 1, 1);

  Ecurie_CreeListeInscriptions(server(), 0, 0, 0, 0);
  for (int32_t race : {kRace, 21, 22}) {
    int32_t playerRuns = 0;
    for (int32_t e : Entries(race))
      playerRuns += Int("CurrentRace_Inscriptions", e, "fkIDJoueur") == 1 &&
                    Int("CurrentRace_Inscriptions", e, "fkIDCheval") == 1;
    EXPECT_EQ(playerRuns, 1) << "race " << race;
    ExpectGrid(race);
  }
  for (int32_t key = 1; key <= 3; ++key) EXPECT_EQ(Int("CurrentRace_Desc", key, "bDone"), 0);
}

}  // namespace
