// The new-game procedure on the sample new-game database: a whole career
// world (stables, horses with pedigrees and race histories, jockeys, staff,
// the year's calendar, the pre-season and the loading screen's notices), the
// cup games, and the guard that makes a game database a world only once.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/NewGame.h"
#include "gui/GuiManager.h"
#include "platform/CrtRandom.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/game/ForeignKeys.h"
#include "tests/game/StableFixture.h"

namespace {

std::string NewGameDatabase() { return SourceRoot() + "/data/game/NewGame.bdb"; }

class NewGameTest : public StableFixture {
protected:
  // The sample game database stays loaded; the new-game database is loaded
  // beside it and becomes the server's game database.
  void SetUp() override {
    StableFixture::SetUp();
    sample_ = db_;
    const int32_t handle = rig_->databases.CreateDatabase("New game");
    ASSERT_TRUE(rig_->databases.AsDatabase(handle)->Load(NewGameDatabase().c_str())) << NewGameDatabase();
    db_ = handle;
    server().Create_C_Joins(db_);
    ASSERT_EQ(server().MissingColumnCount(), 0);
  }
  void TearDown() override {
    rig_.reset();
    gui_.reset();
    program_.reset();
    StableFixture::TearDown();
  }

  // The server is rebuilt on a script program and GUI whose root notes every
  // "Loading" notice, with the texts of "Local DB".
  void UseLoadingScreen() {
    {
      WorkingFolder here(folder_.path);
      std::filesystem::copy_file(TestScript("loading.bnd"), folder_ / "loading.bnd");
      program_ = std::make_unique<Parser>("loading.bnd", "loading.bxe", 0x8000, 4096, 4096, nullptr, true);
    }
    ASSERT_TRUE(program_->Ok());
    gui_ = std::make_unique<GuiManager>();
    gui_->Bind(program_->Program());
    program_->RegisterNative(this, "NoteProgress", &NoteProgress);
    rig_->server.reset();
    rig_->server = std::make_unique<ZDServer>(nullptr, &rig_->console, &rig_->databases, program_.get(),
                                              &rig_->random, &rig_->shell, gui_.get(), 1);
    UseTexts();
    ASSERT_EQ(program_->Call("Main", 0, nullptr, nullptr), 0);
  }
  static int NoteProgress(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
    auto* self = static_cast<NewGameTest*>(holder);
    self->texts_.push_back(NativeText(vm, 0));
    self->progress_.push_back(NativeFloat(vm, 1));
    result->SetInt(0);
    return 0;
  }

  // The keys of the live rows of a table.
  std::vector<int32_t> Keys(const char* tableName) {
    std::vector<int32_t> keys;
    Table& t = table(tableName);
    for (int32_t r = 0; r < t.GetNumRows(); ++r)
      if (!t.IsRowDeleted(r)) keys.push_back(t.RowToKey(r));
    return keys;
  }
  bool Exists(const char* tableName, int32_t key) {
    Table& t = table(tableName);
    const int32_t row = t.KeyToRow(key);
    return row >= 0 && !t.IsRowDeleted(row);
  }
  // Every reference the server follows resolves (0 is none).
  void ExpectForeignKeysResolve(bool places = true) {
    for (const std::string& broken : gamecheck::BrokenForeignKeys(db(), true, places)) ADD_FAILURE() << broken;
  }

  int32_t sample_ = 0;
  // A cup database of that game type: no stables yet, the cups' races from
  // key 10000 on, 30 jockeys, the player's horse (among the keys the new
  // horses take) entered with one of them.
  static constexpr int32_t kPlayerHorse = 20;
  void MakeCupDatabase(int32_t type) {
    Set("GameInfo", 1, {{"GameType", type}});
    Empty("Ecurie");
    for (int32_t race : {10001, 10002, 10003})
      Add("Planning_Annee", race,
          {{"eEvenementType", 2}, {"fkIDCategorie", 2}, {"eGroupe", 1}, {"fkIDPiste", 1}, {"Crs_Gain", 8000},
           {"Crs_GainMin", 0}, {"Crs_GainMax", 30000}});
    Add("Chevaux", kPlayerHorse, {{"fkIDEcurie", 1}, {"fkIDRace", 1}, {"Age", 3}, {"fkIDNiveauCourse", 1}});
    for (int32_t jockey = 1; jockey <= 30; ++jockey) Add("Jockeys", jockey, {{"Experience", 40}, {"bLibre", 1}});
    Add("CurrentRace_Inscriptions", 1, {{"fkIDCheval", kPlayerHorse}, {"fkIDJockey", 1}, {"fkIDJoueur", 1}});
  }

  ScratchDir folder_;
  std::unique_ptr<Parser> program_;
  std::unique_ptr<GuiManager> gui_;
  std::vector<std::string> texts_;
  std::vector<float> progress_;
};

// A whole career world from the sample: what it holds, that it hangs
// together, and what the loading screen was told.
TEST_F(NewGameTest, CareerGameMakesAWholeWorld) {
  UseLoadingScreen();
  platform::CrtSrand(2003);
  NewGameProc(server(), 0);
  EXPECT_EQ(Int("GameInfo", 1, "bNewGameProc"), 1);

  // The loading screen: start, horses, jockeys, then the pre-season's 53
  // notices from 0.15 to 0.75, and the end of the history.
  ASSERT_EQ(progress_.size(), 57u);
  EXPECT_EQ(texts_, std::vector<std::string>(57, "L1751"));
  EXPECT_FLOAT_EQ(progress_[0], 0.0f);
  EXPECT_FLOAT_EQ(progress_[1], 0.05f);
  EXPECT_FLOAT_EQ(progress_[2], 0.1f);
  EXPECT_FLOAT_EQ(progress_[3], 0.15f);
  EXPECT_FLOAT_EQ(progress_[55], 0.75f);
  EXPECT_FLOAT_EQ(progress_[56], 0.75f);

  // The player's place: its price paid, its buildings built, the stable
  // service nearby makes the stable's external staff cheaper.
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 400000 - 50000);
  for (int32_t slot : {1, 2, 3, 4}) EXPECT_EQ(Int("Batiments", slot, "fkIDBatiment"), 2) << slot;
  EXPECT_EQ(Int("Batiments", 5, "fkIDBatiment"), 5);
  EXPECT_EQ(Int("Batiments", 6, "fkIDBatiment"), 9);
  EXPECT_EQ(Int("Batiments", 7, "fkIDBatiment"), 0);
  EXPECT_EQ(Int("Personnel_Ext", 1, "Tarif"), 200);   // osteopath
  EXPECT_EQ(Int("Personnel_Ext", 9, "Tarif"), 240);   // farrier
  EXPECT_EQ(Int("Personnel_Ext", 8, "Tarif"), 650);   // vet: no vet nearby
  EXPECT_EQ(Int("Batiments_DB", 3, "PrixAchat"), 40000);

  // Hippodromes in the player's country: gallop rows take cities 11 on,
  // trot rows cities 1 on; the one abroad is left alone.
  for (int32_t key = 1; key <= 12; ++key) {
    const int32_t row = key - 1;
    if (row == 9) {
      EXPECT_EQ(Int("Hippodromes", key, "fkIDPays"), 0);
      continue;
    }
    EXPECT_EQ(Int("Hippodromes", key, "fkIDPays"), 1) << key;
    EXPECT_EQ(Int("Hippodromes", key, "fkszID_Ville"), 100 + (row >= 10 ? row - 9 : row + 11)) << key;
  }

  // 150 computer stables after the player's, 120 of them national, named in
  // turn from the 40 stable names, with an owner and silks.
  const std::vector<int32_t> stables = Keys("Ecurie");
  ASSERT_EQ(stables.size(), 151u);
  int32_t national = 0;
  for (int32_t key = 2; key <= 151; ++key) {
    ASSERT_EQ(stables[key - 1], key);
    EXPECT_EQ(Int("Ecurie", key, "fkIDPlayer"), 0);
    national += Int("Ecurie", key, "bNationale");
    EXPECT_EQ(Text("Ecurie", key, "Nom"), Text("Gen_NomEcurie", (key - 2) % 40 + 1, "Nom")) << key;
    EXPECT_NE(Text("Ecurie", key, "NomProprietaire").find(' '), std::string::npos) << key;
    std::set<int32_t> colours;
    for (int32_t i = 1; i <= 3; ++i) {
      for (const char* part : {"fkIDCouleurFond", "fkIDCouleurDessin"}) {
        const int32_t colour = Int("Ecurie", key, (part + std::to_string(i)).c_str());
        EXPECT_GE(colour, 1);
        EXPECT_LE(colour, 18);
        colours.insert(colour);
      }
      EXPECT_GE(Int("Ecurie", key, ("fkIDDessin" + std::to_string(i)).c_str()), 1);
    }
    EXPECT_LE(colours.size(), 3u) << key;
  }
  EXPECT_EQ(national, 120);

  // 1800 horses, 12 to each computer stable, 20 of every level, breed and
  // age; the horses for sale come on top without a stable.
  std::map<std::vector<int32_t>, int32_t> byKind;
  for (int32_t key = 1; key <= 1800; ++key) {
    ASSERT_TRUE(Exists("Chevaux", key)) << key;
    EXPECT_EQ(Int("Chevaux", key, "fkIDEcurie"), 2 + (key - 1) / 12) << key;
    ++byKind[{Int("Chevaux", key, "fkIDRace"), Int("Chevaux", key, "Age")}];
  }
  for (int32_t breed : {1, 2})
    for (int32_t age = breed + 1; age < breed + 10; ++age)
      EXPECT_EQ((byKind[{breed, age}]), 100) << breed << " " << age;
  for (int32_t key : Keys("Chevaux")) {
    if (key > 1800) {
      EXPECT_EQ(Int("Chevaux", key, "fkIDEcurie"), 0) << key;
    }
  }

  // Pedigrees: parents of the same breed, of the right sex, more than two
  // years older; most of the younger horses have both.
  int32_t young = 0;
  int32_t withParents = 0;
  for (int32_t key = 1; key <= 1800; ++key) {
    const int32_t breed = Int("Chevaux", key, "fkIDRace");
    const int32_t age = Int("Chevaux", key, "Age");
    const int32_t sire = Int("Chevaux", key, "fkIDPere");
    const int32_t dam = Int("Chevaux", key, "fkIDMere");
    if (age < (breed == 1 ? 7 : 8)) {
      ++young;
      withParents += sire != 0 && dam != 0 ? 1 : 0;
    } else {
      EXPECT_EQ(sire, 0) << key;
      EXPECT_EQ(dam, 0) << key;
    }
    for (auto [parent, sex] : {std::pair{sire, 1}, std::pair{dam, 2}}) {
      if (parent == 0) continue;
      EXPECT_EQ(Int("Chevaux", parent, "fkIDSexe"), sex) << key;
      EXPECT_EQ(Int("Chevaux", parent, "fkIDRace"), breed) << key;
      EXPECT_GT(Int("Chevaux", parent, "Age"), age + 2) << key;
    }
  }
  EXPECT_GT(withParents, young * 3 / 4) << withParents << " of " << young;

  // Race histories: every horse races from its first racing age, its places
  // fit its races, its gains hold this season's, it has a level and a value.
  int32_t raced = 0;
  for (int32_t key = 1; key <= 1800; ++key) {
    int32_t placed = 0;
    for (const char* column : {"NbrPremier", "NbrDeuxieme", "NbrTroisieme", "NbrQuatrieme", "NbrCinquieme",
                               "NbrSixieme"})
      placed += Int("Chevaux", key, column);
    EXPECT_LE(placed, Int("Chevaux", key, "NbrdeCourses")) << key;
    raced += Int("Chevaux", key, "NbrdeCourses") > 0 ? 1 : 0;
    EXPECT_GE(Int("Chevaux", key, "GainsAnnee"), 0) << key;
    EXPECT_GE(Int("Chevaux", key, "Gains"), Int("Chevaux", key, "GainsAnnee")) << key;
    EXPECT_GE(Int("Chevaux", key, "fkIDNiveauCourse"), 1) << key;
    EXPECT_LE(Int("Chevaux", key, "fkIDNiveauCourse"), 5) << key;
    EXPECT_GT(Int("Chevaux", key, "ValeurPrix"), 0) << key;
    EXPECT_EQ(Int("Chevaux", key, "RecordValeurPrix"), Int("Chevaux", key, "ValeurPrix")) << key;
    EXPECT_GT(Int("Chevaux", key, "RecordKm"), 0) << key;
  }
  EXPECT_GT(raced, 1700);

  // 100 jockeys, 20 of each level (skills from 30 + 10 x (level - 1)).
  int32_t realJockeys = 0;
  std::map<int32_t, int32_t> jockeyLevels;
  for (int32_t key : Keys("Jockeys")) {
    if (Int("Jockeys", key, "bBidon") != 0) continue;
    ++realJockeys;
    ++jockeyLevels[(static_cast<int32_t>(Float("Jockeys", key, "Experience")) - 30) / 10 + 1];
  }
  EXPECT_EQ(realJockeys, 100);
  for (int32_t level = 1; level <= 5; ++level) EXPECT_GE(jockeyLevels[level], 1) << level;

  // Staff candidates: 25 lads, 15 maintenance staff, 10 secretaries, and
  // those the staff adverts offer; nobody employs any.
  std::map<int32_t, int32_t> staffTypes;
  for (int32_t key : Keys("Personnel_Int")) {
    EXPECT_EQ(Int("Personnel_Int", key, "fkIDJoueur"), 0) << key;
    ++staffTypes[Int("Personnel_Int", key, "Type")];
  }
  int32_t offered = 0;
  for (int32_t key : Keys("Annonces")) offered += Int("Annonces", key, "eType") == 3 ? 1 : 0;
  EXPECT_GE(staffTypes[1], 25);
  EXPECT_GE(staffTypes[4], 15);
  EXPECT_GE(staffTypes[3], 10);
  EXPECT_EQ(static_cast<int32_t>(Keys("Personnel_Int").size()), 50 + offered);

  // The year's calendar: no template left, the five sales kept, every race
  // in a meeting of seven of one week, group and kind, with its prize in its
  // group's range.
  int32_t sales = 0;
  std::map<int32_t, std::vector<int32_t>> meetings;
  for (int32_t key : Keys("Planning_Annee")) {
    EXPECT_GT(key, 13);
    if (Int("Planning_Annee", key, "eEvenementType") == 1) {
      ++sales;
      continue;
    }
    ASSERT_EQ(Int("Planning_Annee", key, "eEvenementType"), 2) << key;
    meetings[Int("Planning_Annee", key, "IndexReunion")].push_back(key);
    const int32_t group = Int("Planning_Annee", key, "eGroupe");
    EXPECT_GE(Int("Planning_Annee", key, "Crs_Gain"), Int("Gain_Course", group, "GainMin")) << key;
    EXPECT_LE(Int("Planning_Annee", key, "Crs_Gain"), Int("Gain_Course", group, "GainMax")) << key;
    EXPECT_EQ(Int("Planning_Annee", key, "SemaineReportee"), Int("Planning_Annee", key, "Semaine")) << key;
  }
  EXPECT_EQ(sales, 5);
  ASSERT_GT(meetings.size(), 100u);
  // A week of a kind has four meetings, groups 1 to 4; a meeting's races run
  // through the kind's seven categories.
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> groups;
  for (const auto& [index, races] : meetings) {
    ASSERT_EQ(races.size(), 7u) << index;
    const int32_t week = Int("Planning_Annee", races[0], "Semaine");
    const int32_t first = Int("Planning_Annee", races[0], "fkIDCategorie") % 100;
    const int32_t breed = first == 1 ? 1 : 2;
    groups[{week, breed}].push_back(Int("Planning_Annee", races[0], "eGroupe"));
    for (size_t i = 0; i < races.size(); ++i) {
      EXPECT_EQ(Int("Planning_Annee", races[i], "Semaine"), week);
      EXPECT_EQ(Int("Planning_Annee", races[i], "eGroupe"), (groups[{week, breed}].back()));
      EXPECT_EQ(Int("Planning_Annee", races[i], "fkIDCategorie") % 100, first + static_cast<int32_t>(i));
      EXPECT_EQ(Int("Planning_Annee", races[i], "fkIDTypeJournee_Crs") == 5, i < 4) << races[i];
      EXPECT_EQ(Int("Planning_Annee", races[i], "fkszIDNomCrs"), 5000 + week);
    }
  }
  for (const auto& [slot, list] : groups) EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3, 4})) << slot.first;
  // Gallop takes 40 % of the 52 weeks, trot 60 %.
  int32_t gallopWeeks = 0;
  for (const auto& [slot, list] : groups) gallopWeeks += slot.second == 1 ? 1 : 0;
  EXPECT_NEAR(gallopWeeks, 0.4 * 52, 1.0);
  EXPECT_NEAR(static_cast<int32_t>(groups.size()) - gallopWeeks, 0.6 * 52, 1.0);

  // The pre-season: back at week 0, the season's races have results, the
  // stables a past, the rankings are filled; the first sale's horses wait.
  EXPECT_EQ(Int("GameInfo", 1, "CurrentWeek"), 0);
  int32_t withResults = 0;
  int32_t races = 0;
  for (const auto& [index, keys] : meetings)
    for (int32_t key : keys) {
      ++races;
      bool placed = false;
      for (int32_t p = 1; p <= 6; ++p)
        placed = placed || Int("Planning_Annee", key, ("fkIDChev_" + std::to_string(p)).c_str()) != 0;
      withResults += placed ? 1 : 0;
    }
  EXPECT_GT(withResults, races * 9 / 10) << withResults << " of " << races;
  int32_t withPast = 0;
  for (int32_t key = 2; key <= 151; ++key) withPast += Int("Ecurie", key, "GainsTotaux") > 0 ? 1 : 0;
  EXPECT_GT(withPast, 100);
  for (int32_t key : Keys("Top10")) {
    EXPECT_NE(Int("Top10", key, "fkIDCheval"), 0);
    EXPECT_NE(Int("Top10", key, "fkIDJockey"), 0);
    EXPECT_NE(Int("Top10", key, "fkIDEcurie"), 0);
  }
  EXPECT_GT(Keys("Chevaux").size(), 1800u);
  EXPECT_GE(Keys("Annonces").size(), 40u);

  ExpectForeignKeysResolve();

  // Once made, the world is not made again.
  const size_t horses = Keys("Chevaux").size();
  NewGameProc(server(), 0);
  EXPECT_EQ(Keys("Chevaux").size(), horses);
  EXPECT_EQ(Keys("Ecurie").size(), 151u);
  EXPECT_EQ(progress_.size(), 57u);
}

// A cup game keeps its cup's races, fills them, and keeps only what its
// races need.
TEST_F(NewGameTest, CupGameKeepsOneCup) {
  MakeCupDatabase(1);
  Add("Joueurs", 2, {{"fkIDLieu", 1}, {"Tresorerie", 5000}});
  // A hippodrome whose row names no city column keeps its city.
  Set("Hippodromes", 12, {{"eHippo_Race", 2}, {"fkszID_Ville", 999}});
  platform::CrtSrand(11);
  log_->Clear();
  NewGameProc(server(), 1);

  EXPECT_EQ(Int("GameInfo", 1, "bNewGameProc"), 1);
  EXPECT_EQ(Int("GameInfo", 1, "fkIDCoupe"), 1);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 10001);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "fkIDCourse"), 10002);
  EXPECT_EQ(Int("CurrentRace_Desc", 3, "fkIDCourse"), 0);
  EXPECT_EQ(Keys("Planning_Annee"), (std::vector<int32_t>{10001, 10002, 10003}));
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 0);
  EXPECT_EQ(Int("Joueurs", 2, "Tresorerie"), 0);
  EXPECT_EQ(Int("Hippodromes", 12, "fkszID_Ville"), 999);
  EXPECT_EQ(Int("Hippodromes", 12, "fkIDPays"), 1);
  EXPECT_NE(log_->text.find("hippodrome row 11"), std::string::npos) << log_->text;

  // Stables 1 to 150; what runs stays, with its jockeys.
  EXPECT_EQ(Keys("Ecurie").size(), 150u);
  EXPECT_EQ(Keys("Ecurie").front(), 1);
  std::set<int32_t> runners;
  std::set<int32_t> riders;
  std::map<int32_t, int32_t> field;
  for (int32_t entry : Keys("CurrentRace_Inscriptions")) {
    runners.insert(Int("CurrentRace_Inscriptions", entry, "fkIDCheval"));
    riders.insert(Int("CurrentRace_Inscriptions", entry, "fkIDJockey"));
    ++field[Int("CurrentRace_Inscriptions", entry, "fkIDCourse")];
    if (Int("CurrentRace_Inscriptions", entry, "fkIDJoueur") == 1) {
      EXPECT_EQ(Int("CurrentRace_Inscriptions", entry, "fkIDEcurie"), 1);
      EXPECT_EQ(Int("CurrentRace_Inscriptions", entry, "fkIDCheval"), kPlayerHorse);
    }
  }
  EXPECT_GT(field[10001], 1);
  EXPECT_GT(field[10002], 1);
  // The player's horse stays his; the new horses go to the new stables.
  EXPECT_TRUE(runners.count(kPlayerHorse));
  EXPECT_EQ(Int("Chevaux", kPlayerHorse, "fkIDEcurie"), 1);
  const std::vector<int32_t> horses = Keys("Chevaux");
  EXPECT_EQ(std::set<int32_t>(horses.begin(), horses.end()), runners);
  for (int32_t horse : horses) {
    EXPECT_GE(Int("Chevaux", horse, "fkIDEcurie"), 1);
    EXPECT_LE(Int("Chevaux", horse, "fkIDEcurie"), 150);
  }
  for (int32_t jockey : Keys("Jockeys")) EXPECT_TRUE(riders.count(jockey)) << jockey;
  for (const char* name : {"Gen_NomChevaux", "Batiments_DB", "Gen_NomHumain", "Gen_NomEcurie", "Personnel_Int",
                           "Batiments", "Planning_Proprio", "Personnel_Ext", "Annonces"})
    EXPECT_EQ(Rows(name), 0) << name;
  // No loading screen for a cup, and the calendar was not built.
  EXPECT_EQ(Rows("Categorie"), 21);
  ExpectForeignKeysResolve(false);
}

// The cup with bets starts with the stake of the game's difficulty for one
// player, the second stake for each of two.
TEST_F(NewGameTest, CupWithBetsGivesTheStake) {
  for (int32_t players : {1, 2}) {
    if (players == 2) {
      db_ = rig_->databases.CreateDatabase("Second new game");
      ASSERT_TRUE(rig_->databases.AsDatabase(db_)->Load(NewGameDatabase().c_str()));
      server().SetGameDatabase(db_);
      Add("Joueurs", 2, {{"fkIDLieu", 1}});
    }
    MakeCupDatabase(2);
    Set("GameInfo", 1, {{"Difficulty", 2}});
    NewGameProc(server(), 2);
    EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), players == 1 ? 5000 : 10000);
    if (players == 2) {
      EXPECT_EQ(Int("Joueurs", 2, "Tresorerie"), 10000);
    }
    EXPECT_EQ(Int("CurrentRace_Desc", 1, "fkIDCourse"), 10003);
    EXPECT_EQ(Keys("Planning_Annee"), (std::vector<int32_t>{10001, 10002, 10003}));
  }
}

// The generator's output is checked in: it must be what the generator makes
// from today's schema.
TEST_F(NewGameTest, SampleIsWhatTheGeneratorMakes) {
  ScratchDir folder;
  const std::string made = folder / "NewGame.bdb";
  const std::string command =
      "python3 '" + SourceRoot() + "/tools/scripts/make_new_game_db.py' '" + made + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(ReadWholeFile(made) == ReadWholeFile(NewGameDatabase()))
      << "data/game/NewGame.bdb is stale: run tools/scripts/make_new_game_db.py";
}

// The sample new game has the layout the server follows: every reference
// resolves, the building catalogue starts with a placeholder and holds each
// type's three levels, and the external staff every managed horse names
// exist (osteopath 4, vet 8, farrier 12).
TEST_F(NewGameTest, SampleReferencesResolve) {
  Database& sample = *rig_->databases.AsDatabase(db_);
  for (const std::string& broken : gamecheck::BrokenForeignKeys(sample, true)) ADD_FAILURE() << broken;
  Table& catalogue = table("Batiments_DB");
  ASSERT_GT(catalogue.GetNumRows(), 3);
  EXPECT_EQ(Int("Batiments_DB", catalogue.RowToKey(0), "Type"), 0);
  for (int32_t r = 1; r < catalogue.GetNumRows(); ++r)
    EXPECT_EQ(Int("Batiments_DB", catalogue.RowToKey(r), "Niveau"), (r - 1) % 3 + 1) << r;
  const struct {
    int32_t key, type;
  } staff[] = {{4, 2}, {8, 3}, {12, 1}};
  for (const auto& s : staff) {
    ASSERT_TRUE(Exists("Personnel_Ext", s.key)) << s.key;
    EXPECT_EQ(Int("Personnel_Ext", s.key, "Type"), s.type) << s.key;
    EXPECT_GT(Int("Personnel_Ext", s.key, "Tarif"), 0) << s.key;
    EXPECT_GT(Int("Personnel_Ext", s.key, "Soin_Blessures"), 0) << s.key;
  }
}

// The sample game database is a game in progress: nothing changes.
TEST_F(NewGameTest, AMadeGameIsLeftAlone) {
  db_ = sample_;
  server().SetGameDatabase(db_);
  server().Create_C_Joins(db_);
  const int32_t horses = Rows("Chevaux");
  const int32_t races = Rows("Planning_Annee");
  NewGameProc(server(), 0);
  EXPECT_EQ(Rows("Chevaux"), horses);
  EXPECT_EQ(Rows("Planning_Annee"), races);
  EXPECT_EQ(Rows("Ecurie"), 4);
  EXPECT_EQ(Int("Joueurs", 1, "Tresorerie"), 250000);
}

// The script native on a stand-alone server: the handle becomes the game
// database, the argument reaches the procedure. A bare database (nothing
// but "GameInfo") is made a cup game without a fault, once.
class NewGameNativeTest : public GameServerFixture {};

TEST_F(NewGameNativeTest, NativeStoresTheDatabaseAndRunsOnce) {
  ScratchDir folder;
  WorkingFolder here(folder.path);
  PlaceServerScript(folder, "newgame_server.bnd");
  RandomSeeder random{7};
  Schell shell{8};
  ZDServer server(nullptr, nullptr, nullptr, nullptr, &random, &shell, nullptr, 1);
  ASSERT_TRUE(server.GetScriptProgram()->Ok()) << server.GetScriptProgram()->Report();
  DatabaseManager& manager = *server.GetDatabaseManager();
  const int32_t db = manager.CreateDatabase("Bare game");
  Table* info = AddTestTable(*manager.AsDatabase(db), "GameInfo", 1,
                             {{"GameType", COLUMN_INT}, {"bNewGameProc", COLUMN_INT}, {"fkIDCoupe", COLUMN_INT}});
  ASSERT_NE(info, nullptr);
  info->AddRow(1);
  info->GetColumn(1)->SetInt(0, kCupGame);

  for (int32_t argument : {7, 8}) {
    ScriptValue args[2] = {Int(db), Int(argument)};
    ScriptValue result;
    ASSERT_EQ(server.GetScriptProgram()->Call("Make", 2, args, &result), 0);
    EXPECT_EQ(server.GetGameDatabase(), db);
    EXPECT_EQ(info->GetColumn(2)->GetInt(0), 1);
    EXPECT_EQ(info->GetColumn(3)->GetInt(0), 7);
  }
}

}  // namespace
