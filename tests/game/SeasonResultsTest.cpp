// Annual gains, rankings with their news, jockeys' and stables' renown, the
// player's renown and the objectives.
#include <filesystem>

#include "database/TableBase.h"
#include "game/SeasonResults.h"
#include "gui/GuiManager.h"
#include "platform/CrtRandom.h"
#include "script/ScriptArgList.h"
#include "tests/game/StableFixture.h"

namespace {

class SeasonResultsTest : public StableFixture {
 protected:
  // A calendar row; places are given as {horse, jockey, stable} from first.
  struct Place {
    int32_t horse, jockey, stable;
  };
  void AddRace(int32_t key, int32_t eventType, int32_t prize, std::vector<Place> places) {
    Add("Planning_Annee", key, {{"eEvenementType", eventType}, {"Crs_Gain", prize}});
    for (size_t j = 0; j < places.size(); ++j) {
      const std::string n = std::to_string(j + 1);
      Set("Planning_Annee", key,
          {{("fkIDChev_" + n).c_str(), places[j].horse},
           {("fkIDJockey_" + n).c_str(), places[j].jockey},
           {("fkIDEcurie_" + n).c_str(), places[j].stable}});
    }
  }
  std::vector<int32_t> TopColumn(const char* column) {
    std::vector<int32_t> out;
    for (int32_t k = 1; k <= 10; ++k) out.push_back(Int("Top10", k, column));
    return out;
  }
  void SetTopColumn(const char* column, std::vector<int32_t> keys) {
    keys.resize(10, 0);
    for (int32_t k = 1; k <= 10; ++k) Set("Top10", k, {{column, keys[static_cast<size_t>(k - 1)]}});
  }
};

TEST_F(SeasonResultsTest, SalaryIsATenfoldRoundedCubicOfTheSkills) {
  // Seed 1 draws 41 first: u = 0.9 + 0.2 x 41 / 32767 = 0.90025.
  const struct {
    float a, b;
    int32_t salary;
  } cases[] = {{100, 100, 9090}, {0, 0, 70}, {50, 30, 650}, {99, 49.5f, 3760}};
  for (const auto& c : cases) {
    platform::CrtSrand(1);
    EXPECT_EQ(SalaryFor(c.a, c.b), c.salary) << c.a << " " << c.b;
  }
  // Whatever the draw, the salary stays within the +-10% band and is a
  // multiple of 10.
  for (uint32_t seed = 1; seed < 200; ++seed) {
    platform::CrtSrand(seed);
    const int32_t s = SalaryFor(100, 100);
    EXPECT_EQ(s % 10, 0);
    EXPECT_GE(s, 9090);
    EXPECT_LE(s, 11110);
  }
}

TEST_F(SeasonResultsTest, AnnualGainsComeFromTheSeasonsPlaces) {
  EmptyStable();
  Empty("Planning_Annee");
  AddHorse(1, 1, {{"GainsAnnee", 9}});
  AddHorse(3, 2);
  AddHorse(4, 1, {{"bEnPension", 1}, {"GainsAnnee", 777}});  // boarded: not cleared, still paid
  AddHorse(5, 3, {{"GainsAnnee", 50}});
  // Shares of 10001: 5000.5 -> 5001, 2000, 1200, 800, 600, 400.
  AddRace(1, 2, 10001, {{1, 1, 1}, {99, 2, 2}, {3, 42, 3}, {0, 0, 0}, {1, 0, 1}, {4, 0, 1}});
  // A sale: not a race.
  AddRace(2, 1, 100000, {{1, 1, 1}});
  // Shares of 3: 1.5 -> 2, 0.6 -> 1, then 0.
  AddRace(3, 2, 3, {{3, 2, 2}, {1, 0, 1}});
  RecomputeAnnualGains(server());

  EXPECT_EQ(Int("Chevaux", 1, "GainsAnnee"), 5001 + 600 + 1);
  EXPECT_EQ(Int("Chevaux", 3, "GainsAnnee"), 1200 + 2);
  EXPECT_EQ(Int("Chevaux", 4, "GainsAnnee"), 777 + 400);
  EXPECT_EQ(Int("Chevaux", 5, "GainsAnnee"), 0);
  EXPECT_EQ(Int("Jockeys", 1, "GainsAnnee"), 5001);
  EXPECT_EQ(Int("Jockeys", 2, "GainsAnnee"), 2000 + 2);
  EXPECT_EQ(Int("Jockeys", 3, "GainsAnnee"), 0);
  EXPECT_EQ(Int("Ecurie", 1, "GainsAnnee"), 5001 + 600 + 400 + 1);
  EXPECT_EQ(Int("Ecurie", 2, "GainsAnnee"), 2000 + 2);
  EXPECT_EQ(Int("Ecurie", 3, "GainsAnnee"), 1200);
  EXPECT_EQ(Int("Ecurie", 4, "GainsAnnee"), 0);
  // The places of a horse and a jockey that are gone are cleared; the others
  // stay.
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDChev_2"), 0);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDJockey_2"), 2);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDEcurie_2"), 2);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDJockey_3"), 0);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDChev_3"), 3);
  EXPECT_EQ(Int("Planning_Annee", 2, "fkIDChev_1"), 1);
}

TEST_F(SeasonResultsTest, RankingNewsAnnounceNewcomersAndClimbers) {
  EmptyStable();
  const int32_t gains[6] = {600, 500, 400, 300, 200, 100};
  for (int32_t k = 1; k <= 6; ++k) {
    AddHorse(k, 2, {{"fkIDNiveauCourse", 5}, {"GainsAnnee", gains[k - 1]}});
    ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, k, ("H" + std::to_string(k)).c_str()));
  }
  AddHorse(7, 2, {{"fkIDNiveauCourse", 4}, {"GainsAnnee", 9000}});                     // not the top level
  AddHorse(8, 2, {{"fkIDNiveauCourse", 5}, {"GainsAnnee", 9000}, {"bEnPension", 1}});  // boarded
  Empty("Jockeys");
  for (int32_t k = 1; k <= 3; ++k) Add("Jockeys", k, {{"GainsAnnee", 40 - 10 * k}});
  Set("Ecurie", 1, {{"GainsAnnee", 100}});
  Set("Ecurie", 2, {{"GainsAnnee", 200}});
  Set("Ecurie", 3, {{"GainsAnnee", 300}});
  Set("Ecurie", 4, {{"GainsAnnee", 400}});
  // Last ranking: horse 6 first, 2 second, 3 third, 1 fifth.
  SetTopColumn("fkIDCheval", {6, 2, 3, 9, 1});
  SetTopColumn("fkIDJockey", {1, 2, 3});
  SetTopColumn("fkIDEcurie", {4, 3, 2, 1});

  SeasonRankings(server(), 1);
  // 1 climbs from fifth to first; 2 and 3 keep their places; 4 and 5 are
  // new; 6 drops.
  EXPECT_EQ(News(), (std::vector<std::string>{"176:0:H1", "176:0:H4", "176:0:H5"}));
  EXPECT_EQ(Int("News", table("News").RowToKey(1), "DataInt1"), 4);
  EXPECT_EQ(TopColumn("fkIDCheval"), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
  EXPECT_EQ(TopColumn("fkIDJockey"), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(TopColumn("fkIDEcurie"), (std::vector<int32_t>{4, 3, 2, 1, 0, 0, 0, 0, 0, 0}));

  // The year-end ranking posts no news; the new top ten is stored.
  Empty("News");
  Set("Chevaux", 6, {{"GainsAnnee", 1000}});
  SeasonRankings(server(), 0);
  EXPECT_TRUE(News().empty());
  EXPECT_EQ(TopColumn("fkIDCheval")[0], 6);
}

// Each ranking's news names what is ranked and the place it took: a horse,
// a jockey and a stable that each enter the top ten are told apart.
TEST_F(SeasonResultsTest, RankingNewsNameWhatIsRankedAndItsPlace) {
  EmptyStable();
  AddHorse(1, 2, {{"fkIDNiveauCourse", 5}, {"GainsAnnee", 500}});
  AddHorse(2, 2, {{"fkIDNiveauCourse", 5}, {"GainsAnnee", 900}});
  ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, 1, "Horse One"));
  ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, 2, "Horse Two"));
  Empty("Jockeys");
  Add("Jockeys", 1, {{"GainsAnnee", 30}});
  Add("Jockeys", 2, {{"GainsAnnee", 20}});
  ASSERT_TRUE(db().SetStringData("Jockeys.Nom", ROW_KEY, 2, "Rose Dupuis"));
  for (int32_t k = 1; k <= 4; ++k) Set("Ecurie", k, {{"GainsAnnee", 100 * k}});
  ASSERT_TRUE(db().SetStringData("Ecurie.Nom", ROW_KEY, 1, "Player Stable"));
  // Last ranking: horse 2 first, jockey 1 first, stables 4, 3, 2: the
  // newcomers are horse 1 (second), jockey 2 (second) and stable 1 (fourth).
  SetTopColumn("fkIDCheval", {2});
  SetTopColumn("fkIDJockey", {1});
  SetTopColumn("fkIDEcurie", {4, 3, 2});
  Empty("News");

  SeasonRankings(server(), 1);
  const struct {
    int32_t kind;
    int32_t place;
    const char* name;
  } expected[] = {{kRankedHorses, 2, "Horse One"}, {kRankedJockeys, 2, "Rose Dupuis"}, {kRankedStables, 4, "Player Stable"}};
  ASSERT_EQ(table("News").GetNumRows(), static_cast<int32_t>(std::size(expected)));
  for (int32_t i = 0; i < table("News").GetNumRows(); ++i) {
    const auto& e = expected[i];
    const int32_t key = table("News").RowToKey(i);
    EXPECT_EQ(Int("News", key, "DataInt2"), e.kind) << e.name;
    EXPECT_EQ(Int("News", key, "DataInt1"), e.place) << e.name;
    EXPECT_STREQ(db().GetStringData("News.DataString1", ROW_KEY, key), e.name);
  }
}

TEST_F(SeasonResultsTest, JockeysRenownExperienceAndSalary) {
  Empty("Jockeys");
  Add("Jockeys", 1, {{"Gains", 1000}, {"GainsAnnee", 0}, {"Salaire", 777}});
  Add("Jockeys", 2, {{"Gains", 500}, {"GainsAnnee", 500}, {"Salaire", 5}});
  Add("Jockeys", 3, {{"Gains", 0}, {"GainsAnnee", 0}, {"Salaire", 123}});
  SeasonRankings(server(), 0);
  EXPECT_FLOAT_EQ(Float("Jockeys", 1, "Renom"), 99.0f);
  EXPECT_FLOAT_EQ(Float("Jockeys", 2, "Renom"), 99.0f);
  EXPECT_FLOAT_EQ(Float("Jockeys", 3, "Renom"), 0.0f);
  EXPECT_FLOAT_EQ(Float("Jockeys", 1, "Experience"), 99.0f);
  EXPECT_FLOAT_EQ(Float("Jockeys", 2, "Experience"), 49.5f);
  EXPECT_FLOAT_EQ(Float("Jockeys", 3, "Experience"), 0.0f);
  // The best earner keeps his salary; the others get the salary of their
  // renown and experience.
  EXPECT_EQ(Int("Jockeys", 1, "Salaire"), 777);
  EXPECT_GE(Int("Jockeys", 2, "Salaire"), 3760);  // 10 x round(0.09 x 4178.7)
  EXPECT_LE(Int("Jockeys", 2, "Salaire"), 4600);  // 10 x round(0.11 x 4178.7)
  const int32_t least = Int("Jockeys", 3, "Salaire");
  EXPECT_TRUE(least == 70 || least == 80) << least;

  // Nobody has earned anything: no division by zero.
  for (int32_t k = 1; k <= 3; ++k) Set("Jockeys", k, {{"Gains", 0}, {"GainsAnnee", 0}});
  SeasonRankings(server(), 0);
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(Float("Jockeys", k, "Renom"), 0.0f);
    EXPECT_FLOAT_EQ(Float("Jockeys", k, "Experience"), 0.0f);
  }
}

TEST_F(SeasonResultsTest, ComputerStablesRenownFromTheirGains) {
  const int32_t year[4] = {10, 40, 20, 30};
  const int32_t total[4] = {5, 3, 1, 2};
  for (int32_t k = 1; k <= 4; ++k) Set("Ecurie", k, {{"GainsAnnee", year[k - 1]}, {"GainsTotaux", total[k - 1]}});
  SeasonRankings(server(), 0);
  // By year: 1, 3, 4, 2 -> scores 17.33 (3), 33.67 (4), 50 (2); by total:
  // 3, 4, 2, 1 -> + 0, 16.33, 32.67, + 1.
  EXPECT_EQ(Int("Ecurie", 3, "Renom"), 18);
  EXPECT_EQ(Int("Ecurie", 4, "Renom"), 51);
  EXPECT_EQ(Int("Ecurie", 2, "Renom"), 84);
  EXPECT_EQ(Int("Ecurie", 1, "Renom"), 40);  // the player's stable: its own renown
  EXPECT_NEAR(Float("Ecurie", 3, "fScoreTemp"), 17.3333f, 1e-3);

  // A single stable: its position gets the lowest value.
  Empty("Ecurie");
  Add("Ecurie", 2, {{"GainsAnnee", 10}, {"GainsTotaux", 10}});
  SeasonRankings(server(), 0);
  EXPECT_FLOAT_EQ(Float("Ecurie", 2, "fScoreTemp"), 1.0f);
  EXPECT_EQ(Int("Ecurie", 2, "Renom"), 2);
}

TEST_F(SeasonResultsTest, PlayersRenown) {
  EmptyStable();
  Set("Lieux", 1, {{"EnvNat", 2}});  // the player's place: buildings count 1.1 times
  Add("Batiments_DB", 1, {{"BonusRenom", 10}});
  Add("Batiments_DB", 2, {{"BonusRenom", 4}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});
  Add("Batiments", 2, {{"fkIDBatiment", 2}});
  Add("Batiments", 3);
  Set("Planning_Proprio", 1, {{"fkIDCheval_Bat1", 2}});  // slot 2 looked after by the owner
  Add("Personnel_Int", 1, {{"fkIDJoueur", 1}, {"Moral", 50}});
  Add("Personnel_Int", 2, {{"fkIDJoueur", 1}, {"Moral", 70}});
  Add("Personnel_Int", 3, {{"fkIDJoueur", 2}, {"Moral", 1}});
  AddHorse(10, 1, {{"bEnPension", 1}});
  AddHorse(11, 1, {{"bEnPension", 2}});
  AddHorse(12, 1, {{"bEnPension", 1}, {"bFantome", 3}});  // stay over: not counted
  AddHorse(1, 1, {{"ValeurPrix", 100}});
  AddHorse(2, 2, {{"ValeurPrix", 200}});
  AddHorse(3, 1, {{"ValeurPrix", 300}});
  AddHorse(4, 3, {{"ValeurPrix", 400}});
  AddHorse(5, 4, {{"ValeurPrix", 50}, {"bFantome", 2}});  // a ghost: not ranked
  UpdateRenown(server());
  // Buildings 1.1 x 10 + 1.1 x 4 + (3 - 4) = 14.4; staff 0.1 x 60 = 6;
  // boarders 2; value scores 1: 0 + 2, 2: 1, 3: 3, 4: 0 -> stable 1 third of
  // four: 25 x 3 / 4; annual gains (sample) 3, 1, 2, 4 -> second: 25 x 2 / 4.
  EXPECT_FLOAT_EQ(Float("Ecurie", 1, "fScoreTemp"), 2.0f);
  EXPECT_FLOAT_EQ(Float("Ecurie", 2, "fScoreTemp"), 1.0f);
  EXPECT_FLOAT_EQ(Float("Ecurie", 3, "fScoreTemp"), 3.0f);
  EXPECT_FLOAT_EQ(Float("Ecurie", 4, "fScoreTemp"), 0.0f);
  EXPECT_NEAR(Float("Joueurs", 1, "Renom"), 14.4f + 6.0f + 2.0f + 18.75f + 12.5f, 1e-4);
  EXPECT_EQ(Int("Ecurie", 1, "Renom"), 54);
  EXPECT_TRUE(Informations().empty());
}

TEST_F(SeasonResultsTest, RenownObjectivesAt70And90) {
  EmptyStable();
  Set("Lieux", 1, {{"EnvNat", 1}});
  Empty("Ecurie");
  Add("Ecurie", 1);  // alone: 25 + 25
  Add("Batiments_DB", 1, {{"BonusRenom", 20}});
  Add("Batiments", 1, {{"fkIDBatiment", 1}});
  Set("GameInfo", 1, {{"Difficulty", 2}});
  Empty("Objectifs");
  Add("Objectifs", 1, {{"fkIDCheval", 1}});
  Add("Objectifs", 2, {{"fkIDCheval", 2}});
  AddHorse(1, 3);
  AddHorse(2, 3);
  ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, 1, "Prize One"));
  ASSERT_TRUE(db().SetStringData("Chevaux.Nom", ROW_KEY, 2, "Prize Two"));

  UpdateRenown(server());
  EXPECT_FLOAT_EQ(Float("Joueurs", 1, "Renom"), 70.0f);
  EXPECT_EQ(Informations(), (std::vector<std::string>{"310:2:Prize Two"}));

  Empty("Informations");
  Set("Batiments_DB", 1, {{"BonusRenom", 40}});
  UpdateRenown(server());
  EXPECT_EQ(Informations(), (std::vector<std::string>{"310:2:Prize Two", "310:2:Prize One"}));
}

TEST_F(SeasonResultsTest, ObjectivesByDifficulty) {
  Empty("Informations");
  Empty("Objectifs");
  Add("Objectifs", 9, {{"fkIDCheval", 1}, {"fkIDJockey", 2}});
  Add("Objectifs", 10, {{"fkIDCheval", 1}, {"fkIDJockey", 2}, {"bReachedNormal", 1}});
  const struct {
    int32_t difficulty, objective;
    std::vector<std::string> expected;
  } cases[] = {
      {2, 9, {"310:2:Eclair du Lac"}},
      {1, 9, {"310:2:Marie Caron"}},
      {0, 9, {}},
      {3, 9, {}},
      {2, 10, {}},  // already reached
      {2, 4, {}},   // not an objective of this game
  };
  for (const auto& c : cases) {
    Empty("Informations");
    Set("GameInfo", 1, {{"Difficulty", c.difficulty}});
    CheckObjectives(server(), c.objective);
    EXPECT_EQ(Informations(), c.expected) << c.difficulty << " " << c.objective;
  }
  // Nothing marks an objective reached: each check posts again.
  Set("GameInfo", 1, {{"Difficulty", 2}});
  CheckObjectives(server(), 9);
  CheckObjectives(server(), 9);
  EXPECT_EQ(Informations().size(), 2u);
}

// The informations of the game database "InformationCount" reads.
Database* gInformationsOf = nullptr;
int InformationCountNative(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  TableBase* t = gInformationsOf != nullptr ? gInformationsOf->GetTableByName("Informations") : nullptr;
  result->SetInt(t != nullptr ? t->GetNumRows() : -1);
  return 0;
}

// "UnlockMulti" reaches the script of the GUI root with the objective, once
// the information it names is there for the script to complete.
TEST_F(SeasonResultsTest, UnlockMultiReachesTheRoot) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  std::filesystem::copy_file(TestScript("objectives.bnd"), folder / "objectives.bnd");
  AppConsole console;
  NetManager net;
  DatabaseManager databases(&net);
  Parser program("objectives.bnd", "objectives.bxe", 0x8000, 4096, 4096, nullptr, true);
  ASSERT_TRUE(program.Ok());
  GuiManager gui;
  gui.Bind(program.Program());
  RegisterNote(program);
  program.RegisterNative(nullptr, "InformationCount", &InformationCountNative);
  RandomSeeder random(3);
  Schell shell(8);
  {
    ZDServer server(nullptr, &console, &databases, &program, &random, &shell, &gui, 1);
    server.Create_C_Joins(LoadSample(databases));
    ASSERT_EQ(program.Call("Main", 0, nullptr, nullptr), 0);
    Database& game = *databases.AsDatabase(server.GetGameDatabase());
    // The sample database lists the objectives by their numbers.
    ASSERT_GE(game.GetDatabaseTableByName("Objectifs")->KeyToRow(3), 0);
    ASSERT_TRUE(game.SetIntData("GameInfo.Difficulty", ROW_KEY, 1, 2));
    gInformationsOf = &game;
    const int32_t informations = game.GetTableByName("Informations")->GetNumRows();
    CheckObjectives(server, 3);
    gInformationsOf = nullptr;
    EXPECT_EQ(notes_, (std::vector<std::string>{"UnlockMulti:3", "Informations:" + std::to_string(informations + 1)}));
  }
}

}  // namespace
