// Odds and tips of the current race (row 1 of "CurrentRace_Desc", calendar
// race 40): final odds and tips from scripted simulation runs, rankings by
// characteristics, the intermediate targets and change times, and the drift
// before the start.
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/OddsAndTips.h"
#include "game/RaceEntries.h"
#include "tests/game/RaceFixture.h"

namespace {

constexpr int32_t kRace = 40;

// Gives the entries the places scripted for each run, and draws nothing.
struct ScriptedSimulation : QuickSimulation {
  RaceFixture* fixture = nullptr;
  std::vector<int32_t> entries;
  std::vector<std::vector<int32_t>> places;  // per run, per entry
  int32_t runs = 0;
  void Run(ZDServer& server) override {
    const std::vector<int32_t>& run = places[static_cast<size_t>(runs++)];
    for (size_t i = 0; i < entries.size(); ++i)
      server.Col(GameColumn::CurrentRace_Inscriptions_Classement).SetInt(entries[i], ROW_KEY, run[i]);
    // The race world filters the entries for itself.
    server.FilterEntries(0);
  }
};

class OddsAndTipsTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Add("Planning_Annee", kRace, {{"eEvenementType", kEventRace}, {"fkIDCategorie", 2}, {"eGroupe", 1}});
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", kRace}});
    server().SetCurrentRaceRow(1);
    Empty("Pronostiques");
    Add("Pronostiques", 1, {{"Rang", 9}});
  }
  int32_t AddRunner(int32_t horse, int32_t jockey) {
    if (!table("Chevaux").IsKey(horse)) Add("Chevaux", horse, {{"fkIDEcurie", 2}});
    return AddEntry(server(), kRace, horse, jockey, 0);
  }
  float Target(int32_t entry, int32_t i) {
    return db().GetListFloatData("CurrentRace_Inscriptions.Cote_Temporaire_flist", ROW_KEY, entry, i);
  }
  void SetTargets(int32_t entry, float a, float b, float c) {
    const char* path = "CurrentRace_Inscriptions.Cote_Temporaire_flist";
    db().SetListFloatData(path, ROW_KEY, entry, 0, a);
    db().SetListFloatData(path, ROW_KEY, entry, 1, b);
    db().SetListFloatData(path, ROW_KEY, entry, 2, c);
  }
  float Pool(int32_t e) { return Float("CurrentRace_Inscriptions", e, "Cote_ParisMutuel"); }
  float Bookmaker(int32_t e) { return Float("CurrentRace_Inscriptions", e, "Cote_ParisBookmaker"); }
  int32_t Variation(int32_t e) { return Int("CurrentRace_Inscriptions", e, "Variation_CotePariMutuel"); }
};

// The odds the final step gives for a mean place, computed in double.
double ExpectedOdds(double best, double fraction, int32_t runners, double mean) {
  const double b = 1.0 + fraction / 2.0 - best;
  const double d = (b + mean) / (runners + b) * 100.0;
  return d <= 50.0 ? 16.0 - std::pow((50.0 - d) * 0.088495575, 2) : 16.0 + std::pow((d - 50.0) * 0.125, 2);
}

TEST_F(OddsAndTipsTest, FinalOddsAndTipsFromFiveRuns) {
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  const int32_t c = AddRunner(103, 3);
  // Odds from an earlier pricing do not count: c starts at 40.
  Set("CurrentRace_Inscriptions", c, {{"Cote_Finale", 40.0}});
  ScriptedSimulation simulation;
  simulation.entries = {a, b, c};
  simulation.places = {{1, 2, 3}, {2, 1, 3}, {1, 3, 2}, {1, 2, 3}, {3, 2, 1}};
  platform::CrtSrand(77);
  Reunions_CreeClassementsTuyaux(server(), simulation);
  EXPECT_EQ(simulation.runs, 5);

  // Mean places 8/5, 10/5 and 12/5; the tips took 3 + 3 + 3 + 1 + 1 draws
  // before the final fraction.
  platform::CrtRandom replay(77);
  for (int i = 0; i < 11; ++i) replay.Next();
  const double fraction = replay.Next() / 32767.0;
  const std::map<int32_t, double> means = {{a, 1.6}, {b, 2.0}, {c, 2.4}};
  for (const auto& [entry, mean] : means)
    EXPECT_NEAR(Float("CurrentRace_Inscriptions", entry, "Cote_Finale"), ExpectedOdds(1.6, fraction, 3, mean), 1e-3)
        << "entry " << entry;

  // The old tips are gone; each run tipped its first three (the field is
  // three), runs 4 and 5 their winner, in order of place.
  struct Tip {
    int32_t type, rank, entry;
  };
  const std::vector<Tip> expected = {{1, 1, a}, {1, 2, b}, {1, 3, c}, {2, 1, b}, {2, 2, a}, {2, 3, c},
                                     {3, 1, a}, {3, 2, c}, {3, 3, b}, {4, 1, a}, {5, 1, c}};
  Table& tips = table("Pronostiques");
  ASSERT_EQ(Rows("Pronostiques"), static_cast<int32_t>(expected.size()));
  for (int32_t r = 0; r < tips.GetNumRows(); ++r) {
    const int32_t key = tips.RowToKey(r);
    const Tip& t = expected[static_cast<size_t>(r)];
    EXPECT_EQ(Int("Pronostiques", key, "Type"), t.type) << r;
    EXPECT_EQ(Int("Pronostiques", key, "Rang"), t.rank) << r;
    EXPECT_EQ(Int("Pronostiques", key, "fkIDCurrentRace_Inscription"), t.entry) << r;
    EXPECT_EQ(Int("Pronostiques", key, "fkIDCurrentRace_Desc"), 1);
    const int32_t text = Int("Pronostiques", key, "fkIDformated");
    EXPECT_TRUE(text >= 199 && text <= 231) << text;
  }
}

// Runs given the quick result leave some runners without a place (0):
// they count behind the last place drawn, so that a runner never placed
// gets the longest odds and no tip ahead of the placed ones.
TEST_F(OddsAndTipsTest, RunnersLeftWithoutAPlaceCountBehindTheLastPlace) {
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  const int32_t c = AddRunner(103, 3);
  const int32_t d = AddRunner(104, 4);
  ScriptedSimulation simulation;
  simulation.entries = {a, b, c, d};
  simulation.places = {{1, 2, 0, 0}, {2, 1, 0, 3}, {1, 0, 0, 2}, {1, 2, 0, 0}, {2, 1, 0, 0}};
  Reunions_CreeClassementsTuyaux(server(), simulation);
  const float never = Float("CurrentRace_Inscriptions", c, "Cote_Finale");
  for (const int32_t placed : {a, b, d}) EXPECT_LT(Float("CurrentRace_Inscriptions", placed, "Cote_Finale"), never);
  EXPECT_LT(Float("CurrentRace_Inscriptions", a, "Cote_Finale"), Float("CurrentRace_Inscriptions", d, "Cote_Finale"));
  Table& tips = table("Pronostiques");
  for (int32_t r = 0; r < tips.GetNumRows(); ++r) {
    const int32_t key = tips.RowToKey(r);
    if (Int("Pronostiques", key, "Rang") == 1) {
      EXPECT_NE(Int("Pronostiques", key, "fkIDCurrentRace_Inscription"), c);
    }
  }
  // The entries keep the places the runs found them with.
  EXPECT_EQ(Int("CurrentRace_Inscriptions", c, "Classement"), 0);
}

TEST_F(OddsAndTipsTest, OneRunnerGetsOddsOf55) {
  const int32_t a = AddRunner(101, 1);
  ScriptedSimulation simulation;
  simulation.entries = {a};
  simulation.places = {{1}, {1}, {1}, {1}, {1}};
  Reunions_CreeClassementsTuyaux(server(), simulation);
  EXPECT_NEAR(Float("CurrentRace_Inscriptions", a, "Cote_Finale"), 55.0625f, 1e-3f);
  EXPECT_EQ(Rows("Pronostiques"), 5);
}

// The meeting screen prices a race each time it shows it: the odds are the
// same each time the same runs are made, and places no race can give (from
// a broken simulation) still give odds that are finite and positive.
TEST_F(OddsAndTipsTest, OddsPricedAgainStayTheOddsOfTheirRuns) {
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  const std::vector<std::vector<int32_t>> places = {{1, 2}, {2, 1}, {1, 2}, {1, 2}, {2, 1}};
  std::map<int32_t, float> first;
  for (int32_t pricing = 0; pricing < 4; ++pricing) {
    ScriptedSimulation simulation;
    simulation.entries = {a, b};
    simulation.places = places;
    platform::CrtSrand(5);
    Reunions_CreeClassementsTuyaux(server(), simulation);
    for (int32_t e : {a, b}) {
      const float odds = Float("CurrentRace_Inscriptions", e, "Cote_Finale");
      if (pricing == 0) first[e] = odds;
      EXPECT_EQ(odds, first[e]) << "pricing " << pricing << ", entry " << e;
    }
  }

  const std::vector<std::vector<int32_t>> broken[] = {
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {{90, 1}, {90, 1}, {90, 1}, {90, 1}, {90, 1}},
      {{2000000000, 1}, {2000000000, 1}, {2000000000, 1}, {2000000000, 1}, {2000000000, 1}},
  };
  for (const auto& runs : broken) {
    ScriptedSimulation simulation;
    simulation.entries = {a, b};
    simulation.places = runs;
    Reunions_CreeClassementsTuyaux(server(), simulation);
    for (int32_t e : {a, b}) {
      const float odds = Float("CurrentRace_Inscriptions", e, "Cote_Finale");
      EXPECT_TRUE(std::isfinite(odds) && odds > 0.0f && odds <= 55.0625f) << odds << " for places " << runs[0][0];
    }
  }
}

// The bounds of the final odds: a price below the least, or one that is no
// number at all, is the least; one above the most (infinite too) is the
// most; anything between stays as it is.
TEST_F(OddsAndTipsTest, FinalOddsAreBoundedAndNeverUndefined) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {nan, kLeastOdds}, {-nan, kLeastOdds}, {-inf, kLeastOdds}, {-3.0f, kLeastOdds}, {0.0f, kLeastOdds},
      {kLeastOdds, kLeastOdds}, {2.5f, 2.5f}, {kMostOdds, kMostOdds}, {60.0f, kMostOdds}, {inf, kMostOdds}};
  for (const auto& [odds, bounded] : cases) EXPECT_EQ(BoundOdds(odds), bounded) << odds;
}

// Each run writes what a race writes into its entries: a finisher's time,
// time per kilometre and race orders, a pace break's mark, and a second
// runner of one player losing his control. Pricing records no result: after
// the runs every entry holds what it held before, and only its odds moved.
TEST_F(OddsAndTipsTest, PricingRunsLeaveTheEntriesAsTheyWere) {
  struct MarkingSimulation : ScriptedSimulation {
    void Run(ZDServer& server) override {
      ScriptedSimulation::Run(server);
      const int32_t broke = entries[0];
      server.Col(GameColumn::CurrentRace_Inscriptions_Resultat_Course).SetInt(broke, ROW_KEY, 3);
      server.Col(GameColumn::CurrentRace_Inscriptions_Temps).SetFloat(broke, ROW_KEY, 1200000.0f);
      for (int32_t e : entries) {
        if (e != broke) server.Col(GameColumn::CurrentRace_Inscriptions_Temps).SetFloat(e, ROW_KEY, 95000.0f);
        server.Col(GameColumn::CurrentRace_Inscriptions_AuKm).SetFloat(e, ROW_KEY, 61000.0f);
        server.Col(GameColumn::CurrentRace_Inscriptions_Place1).SetInt(e, ROW_KEY, 2);
        server.Col(GameColumn::CurrentRace_Inscriptions_Place2).SetInt(e, ROW_KEY, 3);
        server.Col(GameColumn::CurrentRace_Inscriptions_Place3).SetInt(e, ROW_KEY, 4);
        server.Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).SetInt(e, ROW_KEY, 0);
      }
    }
  };
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  const int32_t c = AddRunner(103, 3);
  Set("CurrentRace_Inscriptions", a, {{"Temps", 1200000.0}, {"AuKm", 1200000.0}, {"fkIDJoueur", 1}});
  Set("CurrentRace_Inscriptions", b, {{"Temps", 1200000.0}, {"AuKm", 1200000.0}, {"fkIDJoueur", 2}});
  const char* ints[] = {"Classement", "Resultat_Course", "Place1", "Place2", "Place3", "fkIDJoueur"};
  const char* floats[] = {"Temps", "AuKm"};
  std::map<std::pair<int32_t, std::string>, double> was;
  const auto key = [](int32_t e, const char* column) { return std::make_pair(e, std::string(column)); };
  for (int32_t e : {a, b, c}) {
    for (const char* column : ints) was[key(e, column)] = Int("CurrentRace_Inscriptions", e, column);
    for (const char* column : floats) was[key(e, column)] = Float("CurrentRace_Inscriptions", e, column);
  }
  MarkingSimulation simulation;
  simulation.entries = {a, b, c};
  simulation.places = {{3, 1, 2}, {3, 2, 1}, {3, 1, 2}, {3, 1, 2}, {3, 2, 1}};
  Reunions_CreeClassementsTuyaux(server(), simulation);
  ASSERT_EQ(simulation.runs, 5);
  for (int32_t e : {a, b, c}) {
    for (const char* column : ints)
      EXPECT_EQ(Int("CurrentRace_Inscriptions", e, column), was[key(e, column)]) << "entry " << e << ", " << column;
    for (const char* column : floats)
      EXPECT_EQ(Float("CurrentRace_Inscriptions", e, column), was[key(e, column)]) << "entry " << e << ", " << column;
  }
  // The runs made the odds: the horse that broke its gait every time is the
  // outsider, and the tips name the runs' winners.
  EXPECT_GT(Float("CurrentRace_Inscriptions", a, "Cote_Finale"), Float("CurrentRace_Inscriptions", b, "Cote_Finale"));
  EXPECT_EQ(Rows("Pronostiques"), 11);
}

TEST_F(OddsAndTipsTest, RankingsByCharacteristics) {
  // Horses: power, current endurance, acceleration, annual gains; jockeys:
  // annual gains.
  Add("Chevaux", 101, {{"PuissanceCarac", 50}, {"EnduranceActuelle", 70}, {"Acceleration", 10}, {"GainsAnnee", 300}});
  Add("Chevaux", 102, {{"PuissanceCarac", 90}, {"EnduranceActuelle", 20}, {"Acceleration", 30}, {"GainsAnnee", 100}});
  Add("Chevaux", 103, {{"PuissanceCarac", 70}, {"EnduranceActuelle", 40}, {"Acceleration", 20}, {"GainsAnnee", 200}});
  Set("Jockeys", 1, {{"GainsAnnee", 5}});
  Set("Jockeys", 2, {{"GainsAnnee", 50}});
  Set("Jockeys", 3, {{"GainsAnnee", 500}});
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  const int32_t c = AddRunner(103, 3);
  // An entry the scripts made without the list gets one.
  db().SetListSizeData("CurrentRace_Inscriptions.Classements_Caracs_ilist", ROW_KEY, c, 0);
  Reunions_CreeClassementsCaracs(server());
  const std::map<int32_t, std::vector<int32_t>> expected = {
      {a, {3, 1, 3, 1, 3}}, {b, {1, 3, 1, 3, 2}}, {c, {2, 2, 2, 2, 1}}};
  for (const auto& [entry, positions] : expected)
    for (int32_t i = 0; i < 5; ++i)
      EXPECT_EQ(db().GetListIntData("CurrentRace_Inscriptions.Classements_Caracs_ilist", ROW_KEY, entry, i),
                positions[static_cast<size_t>(i)])
          << "entry " << entry << " characteristic " << i;
}

TEST_F(OddsAndTipsTest, TargetsAndChangeTimes) {
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  Set("CurrentRace_Inscriptions", a, {{"Cote_Finale", 4.0}});
  Set("CurrentRace_Inscriptions", b, {{"Cote_Finale", 20.0}});
  server().FilterEntries(kRace);
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    platform::CrtSrand(seed);
    const int32_t last = Reunions_InitialisationParis(server());
    const OddsDrift& drift = server().oddsDrift;
    EXPECT_EQ(last, drift.changeTimeCount - 1);
    EXPECT_EQ(drift.nextTime, last);
    EXPECT_GE(drift.changeTimeCount, 1);
    for (int32_t i = 0; i < drift.changeTimeCount; ++i) {
      EXPECT_GE(drift.changeTimes[i], 15);
      EXPECT_LE(drift.changeTimes[i], 170);
      if (i > 0) {
        EXPECT_GE(drift.changeTimes[i] - drift.changeTimes[i - 1], 15);
        EXPECT_LE(drift.changeTimes[i] - drift.changeTimes[i - 1], 135);
      }
    }
    for (auto [entry, finalOdds] : {std::pair{a, 4.0f}, std::pair{b, 20.0f}}) {
      EXPECT_GE(Target(entry, 0), finalOdds * 0.98f - 1e-4f);
      EXPECT_LE(Target(entry, 0), finalOdds * 1.02f + 1e-4f);
      EXPECT_GE(Target(entry, 1) / Target(entry, 0), 0.9f - 1e-5f);
      EXPECT_LE(Target(entry, 1) / Target(entry, 0), 1.1f + 1e-5f);
      EXPECT_GE(Target(entry, 2) / Target(entry, 1), 0.75f - 1e-5f);
      EXPECT_LE(Target(entry, 2) / Target(entry, 1), 1.25f + 1e-5f);
    }
  }
}

TEST_F(OddsAndTipsTest, DriftBeforeTheStart) {
  const int32_t a = AddRunner(101, 1);
  const int32_t b = AddRunner(102, 2);
  SetTargets(a, 3.0f, 4.0f, 6.0f);
  SetTargets(b, 10.0f, 12.0f, 15.0f);
  server().FilterEntries(kRace);
  OddsDrift& drift = server().oddsDrift;
  drift.changeTimes[0] = 100;
  drift.changeTimeCount = 1;
  drift.nextTime = 0;

  // 180: around the third target, bookmakers alike; the drift is wide.
  Reunions_ModifieCote(server(), 180);
  EXPECT_EQ(drift.target, 2);
  EXPECT_FLOAT_EQ(drift.factor, 0.04f);
  EXPECT_EQ(drift.step, 4);
  for (auto [e, third] : {std::pair{a, 6.0f}, std::pair{b, 15.0f}}) {
    EXPECT_GE(Pool(e), third * 0.75f - 1e-4f);
    EXPECT_LE(Pool(e), third * 1.25f + 1e-4f);
    EXPECT_FLOAT_EQ(Bookmaker(e), Pool(e));
    EXPECT_EQ(Variation(e), Pool(e) > 0.0f ? 1 : 0);
  }

  // In between: within step x factor of the target; the bookmakers keep
  // their odds until the change time at 100, met by the call at 109 only.
  const int32_t calls[] = {150, 110, 109, 105, 100};
  const bool refresh[] = {false, false, true, false, false};
  for (size_t i = 0; i < std::size(calls); ++i) {
    const float oldPool = Pool(a);
    const float oldBook = Bookmaker(a);
    const float x = static_cast<float>(drift.step) * drift.factor;
    Reunions_ModifieCote(server(), calls[i]);
    EXPECT_GE(Pool(a), 6.0f * (1.0f - x) - 1e-4f) << calls[i];
    EXPECT_LE(Pool(a), 6.0f * (1.0f + x) + 1e-4f) << calls[i];
    EXPECT_EQ(Variation(a), Pool(a) > oldPool ? 1 : (Pool(a) < oldPool ? -1 : 0));
    if (refresh[i])
      EXPECT_FLOAT_EQ(Bookmaker(a), Pool(a)) << calls[i];
    else
      EXPECT_FLOAT_EQ(Bookmaker(a), oldBook) << calls[i];
  }
  EXPECT_EQ(drift.nextTime, -1);

  // 120 and 60: the third, then the second target exactly.
  Reunions_ModifieCote(server(), 120);
  EXPECT_FLOAT_EQ(Pool(a), 6.0f);
  EXPECT_FLOAT_EQ(Pool(b), 15.0f);
  EXPECT_EQ(drift.target, 1);
  Reunions_ModifieCote(server(), 60);
  EXPECT_FLOAT_EQ(Pool(a), 4.0f);
  EXPECT_EQ(Variation(a), -1);
  EXPECT_EQ(drift.target, 0);
  EXPECT_FLOAT_EQ(drift.factor, 0.016f);
  EXPECT_EQ(drift.step, 4);

  // 0: nothing moves, every variation is 0.
  const float poolA = Pool(a);
  const float bookA = Bookmaker(a);
  Reunions_ModifieCote(server(), 0);
  EXPECT_FLOAT_EQ(Pool(a), poolA);
  EXPECT_FLOAT_EQ(Bookmaker(a), bookA);
  EXPECT_EQ(Variation(a), 0);
  EXPECT_EQ(Variation(b), 0);
  EXPECT_EQ(drift.step, 3);
}

}  // namespace
