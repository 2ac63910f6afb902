// Quick race results, jockey comments and track records. The current race is
// row 1 of "CurrentRace_Desc", naming calendar race 30: group 1 with a prize
// at the bottom of the group's range (race level 0) at hippodrome 1.
#include <cmath>
#include <set>
#include <vector>

#include "game/QuickRace.h"
#include "game/RaceEntries.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr int32_t kRace = 30;

class QuickRaceTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Add("Planning_Annee", kRace,
        {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 1},
         {"Crs_Gain", 5000}, {"eTypeCrs", 1}, {"Distance_Crs", 2}});
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", kRace}, {"NbInsc", 0}});
    server().SetCurrentRaceRow(1);
    // Chances of a place: none up to a difference of 0.5, certain (7 / 7
    // per place) beyond.
    Empty("ChancesDePlace");
    Add("ChancesDePlace", 1, {{"Difference", 0.5}, {"Rate", 0.0}});
    Add("ChancesDePlace", 2, {{"Difference", 10.0}, {"Rate", 7.0}});
    Add("Jockeys", 20, {{"Experience", 50}, {"Comportement", 50}});
  }

  // A runner: strong ones are of class 5 (far above the race), weak ones of
  // class 1 with no head start.
  int32_t AddRunner(int32_t horse, bool strong) {
    const double carac = strong ? 90 : 30;
    Add("Chevaux", horse,
        {{"fkIDEcurie", 2}, {"Age", 5}, {"fkIDRace", 1}, {"PuissanceCarac", carac}, {"Endurance", carac},
         {"Acceleration", carac}, {"Comportement", 50}});
    const int32_t entry = AddEntry(server(), kRace, horse, 20, 0);
    Set("CurrentRace_Desc", 1, {{"NbInsc", Int("CurrentRace_Desc", 1, "NbInsc") + 1}});
    return entry;
  }
  int32_t Place(int32_t entry) { return Int("CurrentRace_Inscriptions", entry, "Classement"); }
};

TEST_F(QuickRaceTest, NoRunnersPlacesNobody) {
  const int32_t entry = AddRunner(100, true);
  Set("CurrentRace_Inscriptions", entry, {{"Classement", 4}});
  Set("CurrentRace_Desc", 1, {{"NbInsc", 0}});
  const float record = Float("Hippodromes", 1, "Record");
  QuickRaceResult(server());
  EXPECT_EQ(Place(entry), 4);
  EXPECT_FLOAT_EQ(Float("Hippodromes", 1, "Record"), record);
}

TEST_F(QuickRaceTest, SevenPlacesAtMostAndEachOnce) {
  // Ten runners that each draw a place for certain: seven of them share
  // places 1 to 7, the other three go without (and do not loop for ever).
  std::vector<int32_t> entries;
  for (int32_t h = 100; h < 110; ++h) entries.push_back(AddRunner(h, true));
  for (uint32_t seed : {1u, 2u, 99u}) {
    platform::CrtSrand(seed);
    QuickRaceResult(server());
    std::set<int32_t> places;
    int32_t without = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const int32_t p = Place(entries[i]);
      if (p == 0) {
        ++without;
        continue;
      }
      EXPECT_TRUE(p >= 1 && p <= 7) << "runner " << i << " place " << p;
      EXPECT_TRUE(places.insert(p).second) << "place " << p << " given twice";
    }
    EXPECT_EQ(places.size(), 7u) << "seed " << seed;
    EXPECT_EQ(without, 3) << "seed " << seed;
  }
}

// Runners of the same chances win as often whatever their start number and
// whatever the order in which they were entered: in a field of eight of the
// same class, every runner wins about an eighth of the races that have a
// winner, the last entered and the last start number included. (Placed in
// the order they were entered, the first would win nearly every race and
// the last none.) The fields: start numbers the other way round from the
// entries; and start numbers in entry order with the player's entry last,
// entered after the others and given the last start number.
TEST_F(QuickRaceTest, NeitherTheStartNumberNorTheEntryOrderGivesAnEdge) {
  constexpr int32_t kRunners = 8;
  constexpr int32_t kRaces = 2000;
  struct Field {
    const char* name;
    bool reversed;     // start numbers from kRunners down to 1
    bool playerLast;   // the last entry is the player's
  };
  const Field fields[] = {{"start numbers against the entry order", true, false},
                          {"the player's entry last, with the last start number", false, true}};
  int32_t horse = 100;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    Empty("CurrentRace_Inscriptions");
    Set("CurrentRace_Desc", 1, {{"NbInsc", 0}});
    std::vector<int32_t> entries;
    for (int32_t h = 0; h < kRunners; ++h) {
      entries.push_back(AddRunner(horse++, true));
      Set("CurrentRace_Inscriptions", entries.back(), {{"ClassementGrille", field.reversed ? kRunners - h : h + 1}});
    }
    if (field.playerLast) Set("CurrentRace_Inscriptions", entries.back(), {{"fkIDJoueur", 1}});
    std::vector<int32_t> wins(kRunners, 0);
    int32_t won = 0;
    for (int32_t race = 0; race < kRaces; ++race) {
      platform::CrtSrand(static_cast<uint32_t>(race + 1));
      QuickRaceResult(server());
      for (int32_t i = 0; i < kRunners; ++i)
        if (Place(entries[static_cast<size_t>(i)]) == 1) {
          ++wins[static_cast<size_t>(i)];
          ++won;
        }
    }
    ASSERT_GT(won, kRaces / 2);
    ASSERT_LE(won, kRaces);
    // Four spreads of an eighth of the races won.
    const double share = static_cast<double>(won) / kRunners;
    const double spread = std::sqrt(share * (1.0 - 1.0 / kRunners));
    for (int32_t i = 0; i < kRunners; ++i)
      EXPECT_NEAR(wins[static_cast<size_t>(i)], share, 4.0 * spread) << "entry " << i;
  }
}

TEST_F(QuickRaceTest, OnlyTheFirstNbInscRunnersAreDrawnAndOldPlacesGo) {
  std::vector<int32_t> entries;
  for (int32_t h = 100; h < 104; ++h) entries.push_back(AddRunner(h, h % 2 == 0));
  for (int32_t e : entries) Set("CurrentRace_Inscriptions", e, {{"Classement", 9}});
  Set("CurrentRace_Desc", 1, {{"NbInsc", 3}});
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    platform::CrtSrand(seed);
    QuickRaceResult(server());
    std::set<int32_t> places;
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t p = Place(entries[i]);
      EXPECT_TRUE(p >= 0 && p <= 7);
      if (p != 0) {
        EXPECT_TRUE(places.insert(p).second);
      }
    }
    // The strong runners (first and third) always get a place.
    EXPECT_NE(Place(entries[0]), 0);
    EXPECT_NE(Place(entries[2]), 0);
    EXPECT_EQ(Place(entries[3]), 9);
  }
}

TEST_F(QuickRaceTest, TrackRecordOnlyImproves) {
  const struct {
    float record;
    float time;
    float kept;
  } cases[] = {{71.5f, 70.0f, 70.0f}, {71.5f, 72.0f, 71.5f}, {71.5f, 71.5f, 71.5f}, {0.0f, 60.0f, 0.0f}};
  for (const auto& c : cases) {
    Set("Hippodromes", 1, {{"Record", c.record}});
    UpdateTrackRecord(server(), 1, c.time);
    EXPECT_FLOAT_EQ(Float("Hippodromes", 1, "Record"), c.kept) << c.record << " " << c.time;
  }
  UpdateTrackRecord(server(), 999, 1.0f);  // no such hippodrome: nothing
}

TEST_F(QuickRaceTest, QuickResultOffersTimesToTheRecord) {
  Set("Hippodromes", 1, {{"Record", 1.0e9}});
  AddRunner(100, true);
  QuickRaceResult(server());
  const float record = Float("Hippodromes", 1, "Record");
  EXPECT_LT(record, 1.0e9f);
  // A class-5 horse in a gallop race of type 1: about 1000 x 55 to 77 s.
  EXPECT_GT(record, 40000.0f);
  EXPECT_LT(record, 90000.0f);
}

TEST_F(QuickRaceTest, JockeyCommentsFitThePlayersOrders) {
  Empty("CommentaireJockey");
  // Rows: text, place 1, place 2, place 3, result.
  const int32_t comments[][5] = {
      {501, 1, 2, 0, 0},  // won after orders 1 and 2
      {502, 0, 0, 3, 0},  // won with order 3
      {503, 1, 2, 7, 1},  // placed after orders 1 and 2
      {504, 0, 0, 3, 1},  // placed with order 3
      {505, 1, 2, 9, 2},  // beyond after orders 1 and 2
      {506, 0, 0, 3, 2},  // beyond with order 3
      {507, 0, 0, 3, 3},  // the scripts' result with order 3
      {508, 1, 0, 0, 3},  // the scripts' result with order 1 and no order 3
  };
  int32_t key = 1;
  for (const auto& c : comments)
    Add("CommentaireJockey", key++,
        {{"fkIDformatedCommentaire", c[0]}, {"Place1", c[1]}, {"Place2", c[2]}, {"Place3", c[3]},
         {"Resultat_Course", c[4]}});

  const struct {
    int32_t place;
    int32_t result;  // before
    int32_t o3;
    int32_t expectResult;
    int32_t expect1;
    int32_t expect2;
  } cases[] = {
      {1, 0, 3, 0, 501, 502},  {2, 0, 3, 1, 503, 504}, {6, 2, 3, 1, 503, 504}, {7, 0, 3, 2, 505, 506},
      {0, 1, 3, 2, 505, 506},  {4, 3, 3, 3, 507, 0},   {4, 3, 0, 3, 508, 0},
  };
  std::vector<int32_t> entries;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int32_t entry = AddRunner(100 + static_cast<int32_t>(i), false);
    Set("CurrentRace_Inscriptions", entry,
        {{"fkIDJoueur", 1}, {"Classement", cases[i].place}, {"Resultat_Course", cases[i].result},
         {"Place1", 1}, {"Place2", 2}, {"Place3", cases[i].o3}});
    entries.push_back(entry);
  }
  // A computer runner gets no comment but its temperament difference.
  const int32_t computer = AddRunner(120, false);
  Set("Chevaux", 120, {{"Comportement", 20}});
  Set("CurrentRace_Inscriptions", computer, {{"Classement", 1}, {"fkIDformatedCommentaire1", 77}});

  EXPECT_EQ(JockeyComment(server()), static_cast<int32_t>(std::size(cases)) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(Int("CurrentRace_Inscriptions", entries[i], "Resultat_Course"), c.expectResult) << i;
    EXPECT_EQ(Int("CurrentRace_Inscriptions", entries[i], "fkIDformatedCommentaire1"), c.expect1) << i;
    EXPECT_EQ(Int("CurrentRace_Inscriptions", entries[i], "fkIDformatedCommentaire2"), c.expect2) << i;
  }
  EXPECT_EQ(Int("CurrentRace_Inscriptions", computer, "fkIDformatedCommentaire1"), 77);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", computer, "Resultat_Course"), 0);
  EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", computer, "DifferenceComportement"), 30.0f);
  EXPECT_FLOAT_EQ(Float("CurrentRace_Inscriptions", entries[0], "DifferenceComportement"), 0.0f);
}

}  // namespace
