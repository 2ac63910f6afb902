// Prizes of a finished race, and the quick play of the week's races the
// player does not take part in.
#include <vector>

#include "game/RaceEntries.h"
#include "game/RacePrizes.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr int32_t kRace = 50;

class RacePrizesTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Add("Planning_Annee", kRace, {{"eEvenementType", kEventRace}, {"Crs_Gain", 12345}});
    Set("CurrentRace_Desc", 2, {{"fkIDCourse", kRace}, {"bDone", 0}});
    server().SetCurrentRaceRow(2);
  }
};

TEST_F(RacePrizesTest, FirstSixShareThePrize) {
  // Entries: place, stand-in, stable. The eighth lies beyond "NbInsc".
  const struct {
    int32_t place, dummy, stable;
  } runners[] = {{3, 0, 2}, {1, 1, 3}, {2, 0, 0}, {0, 0, 2}, {6, 0, 4}, {4, 0, 3}, {5, 0, 2}, {7, 0, 2}};
  // The prize 12345 shared in 32-bit floats, halves away from zero.
  const int32_t prizes[6] = {6173, 2469, 1481, 988, 741, 494};
  std::vector<int32_t> entries;
  int32_t horse = 200;
  for (const auto& r : runners) {
    Add("Chevaux", horse, {{"fkIDEcurie", r.stable}, {"Gains", 1000}, {"NbrdeCourses", 4}, {"DernCrs_Sem", 9}});
    Add("Jockeys", horse, {{"Gains", 100}});
    const int32_t e = AddEntry(server(), kRace, horse, horse, r.dummy);
    Set("CurrentRace_Inscriptions", e, {{"Classement", r.place}, {"Gains", -1}});
    entries.push_back(e);
    ++horse;
  }
  Set("CurrentRace_Desc", 2, {{"NbInsc", 7}});
  // A result left in the calendar from before goes.
  Set("Planning_Annee", kRace, {{"fkIDChev_6", 9}});
  const int32_t stable2 = Int("Ecurie", 2, "GainsTotaux");
  const int32_t stable3 = Int("Ecurie", 3, "GainsTotaux");
  const int32_t stable4 = Int("Ecurie", 4, "GainsTotaux");

  DistributePrizes(server());

  const char* counts[6] = {"NbrPremier", "NbrDeuxieme", "NbrTroisieme", "NbrQuatrieme", "NbrCinquieme", "NbrSixieme"};
  for (size_t i = 0; i < std::size(runners); ++i) {
    const int32_t h = 200 + static_cast<int32_t>(i);
    const int32_t q = runners[i].place;
    const bool counted = i < 7;
    const int32_t prize = counted && q >= 1 && q <= 6 ? prizes[q - 1] : 0;
    EXPECT_EQ(Int("Chevaux", h, "NbrdeCourses"), counted ? 5 : 4) << h;
    EXPECT_EQ(Int("Chevaux", h, "DernCrs_Sem"), counted ? 0 : 9) << h;
    EXPECT_EQ(Int("Chevaux", h, "Gains"), 1000 + prize) << h;
    EXPECT_EQ(Int("Jockeys", h, "Gains"), 100 + prize) << h;
    EXPECT_EQ(Int("CurrentRace_Inscriptions", entries[i], "Gains"), prize > 0 ? prize : -1) << h;
    for (int32_t p = 1; p <= 6; ++p)
      EXPECT_EQ(Int("Chevaux", h, counts[p - 1]), counted && q == p ? 1 : 0) << h << " " << counts[p - 1];
  }
  // Stables: 2 gets places 3 and 5, 3 gets place 4 (its stand-in's win is
  // not paid), 4 gets place 6; the runner without a stable pays nobody.
  EXPECT_EQ(Int("Ecurie", 2, "GainsTotaux"), stable2 + prizes[2] + prizes[4]);
  EXPECT_EQ(Int("Ecurie", 3, "GainsTotaux"), stable3 + prizes[3]);
  EXPECT_EQ(Int("Ecurie", 4, "GainsTotaux"), stable4 + prizes[5]);

  // The calendar: horse, stable and jockey per place; 0 for the stand-in.
  const int32_t horseAt[6] = {0, 202, 200, 205, 206, 204};
  const int32_t stableAt[6] = {0, 0, 2, 3, 2, 4};
  for (int32_t p = 1; p <= 6; ++p) {
    const std::string n = std::to_string(p);
    EXPECT_EQ(Int("Planning_Annee", kRace, ("fkIDChev_" + n).c_str()), horseAt[p - 1]) << p;
    EXPECT_EQ(Int("Planning_Annee", kRace, ("fkIDEcurie_" + n).c_str()), stableAt[p - 1]) << p;
    EXPECT_EQ(Int("Planning_Annee", kRace, ("fkIDJockey_" + n).c_str()), horseAt[p - 1]) << p;
  }
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 1);
}

// A runner disqualified for a pace break (result 3, no time) ends after
// every finisher; in a field of five its place is one the prize pays, but it
// is paid nothing, counts no place and stands in no place of the calendar.
TEST_F(RacePrizesTest, ADisqualifiedRunnerIsPaidNothing) {
  const struct {
    int32_t place;
    bool disqualified;
  } runners[] = {{1, false}, {2, false}, {3, false}, {5, true}, {4, true}};
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t horse = 300 + i;
    Add("Chevaux", horse, {{"fkIDEcurie", 2}, {"Gains", 1000}});
    Add("Jockeys", horse, {{"Gains", 100}});
    const int32_t e = AddEntry(server(), kRace, horse, horse, 0);
    Set("CurrentRace_Inscriptions", e, {{"Classement", runners[i].place}});
    if (runners[i].disqualified) {
      Set("CurrentRace_Inscriptions", e, {{"Resultat_Course", kResultDisqualified}, {"Temps", kNoTime}});
    }
    entries.push_back(e);
  }
  Set("CurrentRace_Desc", 2, {{"NbInsc", 5}});

  DistributePrizes(server());

  for (int32_t i = 0; i < 5; ++i) {
    const int32_t horse = 300 + i;
    EXPECT_EQ(Int("Chevaux", horse, "NbrdeCourses"), 1) << horse;
    if (!runners[i].disqualified) {
      EXPECT_GT(Int("Chevaux", horse, "Gains"), 1000) << horse;
      continue;
    }
    EXPECT_EQ(Int("Chevaux", horse, "Gains"), 1000) << horse;
    EXPECT_EQ(Int("Jockeys", horse, "Gains"), 100) << horse;
    EXPECT_EQ(Int("CurrentRace_Inscriptions", entries[i], "Gains"), 0) << horse;
    EXPECT_EQ(Int("Chevaux", horse, "NbrQuatrieme") + Int("Chevaux", horse, "NbrCinquieme"), 0) << horse;
  }
  EXPECT_EQ(Int("Planning_Annee", kRace, "fkIDChev_4"), 0);
  EXPECT_EQ(Int("Planning_Annee", kRace, "fkIDChev_5"), 0);
  EXPECT_EQ(Int("Planning_Annee", kRace, "fkIDChev_3"), 302);
}

TEST_F(RacePrizesTest, GainsStayWithinTheIntRange) {
  Set("Planning_Annee", kRace, {{"Crs_Gain", 2147483647}});
  Add("Chevaux", 200, {{"fkIDEcurie", 2}, {"Gains", 2000000000}});
  const int32_t e = AddEntry(server(), kRace, 200, 1, 0);
  Set("CurrentRace_Inscriptions", e, {{"Classement", 1}});
  Set("CurrentRace_Desc", 2, {{"NbInsc", 1}});
  DistributePrizes(server());
  EXPECT_EQ(Int("Chevaux", 200, "Gains"), 2147483647);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", e, "Gains"), 1073741824);
}

TEST_F(RacePrizesTest, UnwatchedRacesArePlayedQuickly) {
  // Week 30 of a career game: races 60 and 61 of meeting 7, race 62 of
  // meeting 8, which the player's agenda names, and a sale.
  Set("GameInfo", 1, {{"GameType", 0}, {"CurrentWeek", 30}});
  for (int32_t race : {60, 61, 62}) {
    Add("Planning_Annee", race,
        {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2},
         {"Crs_Gain", 10000}, {"Semaine", 30}, {"IndexReunion", race == 62 ? 8 : 7}});
  }
  Add("Planning_Annee", 63, {{"eEvenementType", 5}, {"Semaine", 30}, {"IndexReunion", 9}});
  Add("Agenda", 1, {{"eEvenementType", 2}, {"fkIDPlanningAnnee", 62}});
  Add("Agenda", 2, {{"eEvenementType", 4}});
  // Every runner is certain of a place; twenty level-2 gallopers stand
  // ready (the seven of the first race have just raced when the second is
  // filled).
  Empty("ChancesDePlace");
  Add("ChancesDePlace", 1, {{"Difference", 100.0}, {"Rate", 7.0}});
  for (int32_t h = 300; h < 320; ++h)
    Add("Chevaux", h,
        {{"fkIDEcurie", 2 + h % 3}, {"Age", 5}, {"fkIDRace", 1}, {"DernCrs_Sem", 10}, {"fkIDVente_Type", 4},
         {"fkIDNiveauCourse", 2}, {"PuissanceCarac", 40}, {"Endurance", 40}, {"Acceleration", 40}});

  Ecurie_SimuleCoursesNonJouees(server());

  EXPECT_NE(log_->text.find("Num courses 3\n"), std::string::npos) << log_->text;
  EXPECT_NE(log_->text.find("Num courses simulees 2\n"), std::string::npos) << log_->text;
  for (int32_t race : {60, 61}) {
    EXPECT_NE(Int("Planning_Annee", race, "fkIDChev_1"), 0) << race;
    EXPECT_NE(Int("Planning_Annee", race, "fkIDChev_6"), 0) << race;
  }
  EXPECT_EQ(Int("Planning_Annee", 62, "fkIDChev_1"), 0);
  // The last race played is left in the meeting's first row, done.
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 61);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 1);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "NbInsc"), 7);
}

// The week ends with races of the meeting left unwatched: each runs on its
// own field and settles the bets placed on it; the race that was watched is
// not run again, and neither runs again among the week's other races.
TEST_F(RacePrizesTest, TheWeeksEndRunsTheMeetingsRacesLeftOnce) {
  Set("GameInfo", 1, {{"GameType", 0}, {"CurrentWeek", 30}});
  for (int32_t race : {60, 61})
    Add("Planning_Annee", race,
        {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"fkIDPiste", 1}, {"eGroupe", 2},
         {"Crs_Gain", 10000}, {"Semaine", 30}, {"IndexReunion", 7}});
  Empty("CurrentRace_Inscriptions");
  Empty("ChancesDePlace");
  Add("ChancesDePlace", 1, {{"Difference", 100.0}, {"Rate", 7.0}});
  // Race 60 was watched: its results stand. Race 61 has the player's horse
  // and his bet on it.
  Set("CurrentRace_Desc", 1, {{"fkIDCourse", 60}, {"bDone", 1}, {"NbInsc", 0}});
  Set("CurrentRace_Desc", 2, {{"fkIDCourse", 61}, {"bDone", 0}, {"NbInsc", 4}});
  Set("Planning_Annee", 60, {{"fkIDChev_1", 999}});
  for (int32_t h = 300; h < 304; ++h) {
    Add("Chevaux", h, {{"fkIDEcurie", h == 300 ? 1 : 2}, {"Age", 5}, {"fkIDRace", 1}, {"DernCrs_Sem", 10}});
    Set("CurrentRace_Inscriptions", AddEntry(server(), 61, h, 1, 0), {{"ClassementGrille", h - 299}});
  }
  Empty("Paris");
  Add("Paris", 1, {{"fkIDJoueur", 1}, {"Montant", 100}, {"TypeParis", 3}, {"fkIDCourse", 61}});
  db().SetListSizeData("Paris.Numeros_ilist", ROW_KEY, 1, 1);
  db().SetListIntData("Paris.Numeros_ilist", ROW_KEY, 1, 0, 1);
  Set("Joueurs", 1, {{"Paris_Enjeux", 0}});

  Ecurie_SimuleCoursesNonJouees(server());

  EXPECT_NE(log_->text.find("Num courses simulees 0\n"), std::string::npos) << log_->text;
  EXPECT_EQ(Int("Planning_Annee", 60, "fkIDChev_1"), 999);
  const int32_t winner = Int("Planning_Annee", 61, "fkIDChev_1");
  EXPECT_TRUE(winner >= 300 && winner < 304) << winner;
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 1);
  EXPECT_EQ(Int("Paris", 1, "bRegle"), 1);
  EXPECT_EQ(Int("Joueurs", 1, "Paris_Enjeux"), 100);
}

}  // namespace
