// The rules of play the sample game's screens hold to, tried on prepared
// saves: a replay makes a save (a new game two weeks on with its meeting
// filled, or one that bought three horses at once), the test sets the game
// up for the rule in that save (horses of every kind, adverts, last year's
// bets, an injured horse and a lad), and a second replay continues it and
// tries what the rule forbids. The log and the saved game say what
// happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

using apptest::ProgramRun;

constexpr int32_t kPlayer = 1;

std::string Replay(const char* name) { return apptest::SourceDir() + "/tests/app/replays/" + name; }

// How often part stands in the text; the number after the first marker.
size_t Times(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int32_t After(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + marker.size());
}

int32_t Rows(Database& db, const char* table) {
  TableBase* t = db.GetTableByName(table);
  return t != nullptr ? t->GetNumRows() : 0;
}

int32_t Int(Database& db, const std::string& path, int32_t mode, int32_t row) {
  return db.GetIntData(path.c_str(), mode, row);
}

std::string Name(Database& db, int32_t horse) {
  const char* n = db.GetStringData("Chevaux.Nom", ROW_KEY, horse);
  return n != nullptr ? n : "";
}

// The horses entered in the meeting of the save.
std::set<int32_t> EnteredHorses(Database& db) {
  std::set<int32_t> horses;
  for (int32_t i = 0; i < Rows(db, "CurrentRace_Inscriptions"); ++i)
    horses.insert(Int(db, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i));
  return horses;
}

// Computer horses that may change hands: owned by a computer stable, not
// boarded, not retiring, not entered this week; keys in table order, each
// the first after the one before that passes its test.
std::vector<int32_t> PickHorses(Database& db, const std::vector<std::function<bool(int32_t)>>& tests) {
  const std::set<int32_t> entered = EnteredHorses(db);
  std::vector<int32_t> keys;
  size_t next = 0;
  for (int32_t i = 0; i < Rows(db, "Chevaux") && next < tests.size(); ++i) {
    const int32_t key = Int(db, "Chevaux.Cheval_ID", ROW_INDEX, i);
    if (Int(db, "Chevaux.fkIDEcurie", ROW_INDEX, i) <= 1 || Int(db, "Chevaux.bEnPension", ROW_INDEX, i) > 0 ||
        Int(db, "Chevaux.bFantome", ROW_INDEX, i) != 0 || Int(db, "Chevaux.Blesse", ROW_INDEX, i) != 0 ||
        Int(db, "Chevaux.Malade", ROW_INDEX, i) != 0 || Int(db, "Chevaux.bGrosse", ROW_INDEX, i) != 0 ||
        entered.count(key) != 0)
      continue;
    if (tests[next](key)) {
      keys.push_back(key);
      ++next;
    }
  }
  return keys;
}

// The planning rows of a horse in table order (its ring of weeks).
std::vector<int32_t> PlanningRows(Database& db, int32_t horse) {
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < Rows(db, "Planning"); ++i)
    if (Int(db, "Planning.fkIDCheval", ROW_INDEX, i) == horse) rows.push_back(i);
  return rows;
}

// A race row of the meeting: its key, breed and ages.
struct Race {
  int32_t key, breed, ageMin, ageMax;
};

Race MeetingRace(Database& db, int32_t row) {
  Race r{};
  r.key = Int(db, "CurrentRace_Desc.fkIDCourse", ROW_KEY, row);
  const int32_t category = Int(db, "Planning_Annee.fkIDCategorie", ROW_KEY, r.key);
  r.breed = Int(db, "Categorie.Race", ROW_KEY, category);
  r.ageMin = Int(db, "Categorie.AgeMini", ROW_KEY, category);
  r.ageMax = Int(db, "Categorie.AgeMaxi", ROW_KEY, category);
  return r;
}

// Whether a horse meets a race's breed and ages.
bool RunsIn(Database& db, const Race& race, int32_t horse) {
  const int32_t age = Int(db, "Chevaux.Age", ROW_KEY, horse);
  return Int(db, "Chevaux.fkIDRace", ROW_KEY, horse) == race.breed && age >= race.ageMin && age <= race.ageMax;
}

// An entry of the player's as the log tells it: "Zandrel: player 1 enters
// NAME as number P of N in race R, jockey J".
struct LoggedEntry {
  std::string horse;
  int32_t number = 0, runners = 0, race = 0, jockey = 0;
};

std::vector<LoggedEntry> LoggedEntries(const std::string& log) {
  std::vector<LoggedEntry> entries;
  const std::string enters = "Zandrel: player 1 enters ";
  for (size_t at = log.find(enters); at != std::string::npos; at = log.find(enters, at + 1)) {
    const std::string line = log.substr(at + enters.size(), log.find('\n', at) - at - enters.size());
    LoggedEntry e;
    const size_t number = line.find(" as number ");
    if (number == std::string::npos) continue;
    e.horse = line.substr(0, number);
    const std::string rest = line.substr(number);
    e.number = After(rest, " as number ");
    e.runners = After(rest, " of ");
    e.race = After(rest, " in race ");
    e.jockey = After(rest, ", jockey ");
    entries.push_back(e);
  }
  return entries;
}

class RulesTest : public ::testing::Test {
protected:
  explicit RulesTest(const char* program = "GameZD") : name_(program) {}

  void SetUp() override {
    program_ = apptest::BinaryDir() + "/bin/" + name_;
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << name_ << " is not built";
    SKIP_WITHOUT_OPENGL();
    ASSERT_FALSE(folder_.path.empty());
  }

  ProgramRun Run(const char* replay) {
    return apptest::RunProgram(program_, folder_.path, apptest::ReplayArguments(Replay(replay)));
  }

  std::string SaveFile() { return folder_ / "game/Save.bdb"; }

  // The sample data and the save the replay makes, loaded for editing.
  void Prepare(const char* replay) {
    apptest::CopySampleGame(folder_.path);
    const ProgramRun made = Run(replay);
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_TRUE(made.Has("Zandrel: Game saved (game/Save.bdb)")) << made.output;
    saved_ = std::make_unique<Database>();
    ASSERT_TRUE(saved_->Load(SaveFile().c_str()));
  }

  // The edited save written and continued by the replay; Saved() is then
  // the save it leaves.
  ProgramRun Continue(const char* replay) {
    EXPECT_TRUE(saved_->Save(SaveFile().c_str(), 1));
    edited_ = std::move(saved_);
    ProgramRun r = Run(replay);
    saved_ = std::make_unique<Database>();
    EXPECT_TRUE(saved_->Load(SaveFile().c_str()));
    return r;
  }

  Database& Saved() { return *saved_; }
  // The save as the test set it up (after Continue).
  Database& Edited() { return edited_ != nullptr ? *edited_ : *saved_; }

  int32_t Stable() { return Int(Edited(), "Joueurs.fkIDEcurie", ROW_KEY, kPlayer); }
  void Give(int32_t horse) { saved_->SetIntData("Chevaux.fkIDEcurie", ROW_KEY, horse, Stable()); }
  std::string NameOf(int32_t horse) { return Name(Edited(), horse); }

  void EntriesFollowTheRaceConditions();

  apptest::GameFolder folder_;
  std::string name_;
  std::string program_;
  std::unique_ptr<Database> saved_;
  std::unique_ptr<Database> edited_;
};

class RulesTest7 : public RulesTest {
protected:
  RulesTest7() : RulesTest("GameZD7") {}
};

// ------------------------------------------------------------ entries

// The stable's horses in list order: too young for race 2, a trotter, an
// injured, an ill and an in-foal horse, then two fit ones. The player
// enters the second fit one in race 1 (the horse he chose, not the first
// that can run), is refused a second runner there and gives the entry the
// next jockey; in race 2 each horse that cannot run is refused with its
// reason, and the first fit one is entered.
void RulesTest::EntriesFollowTheRaceConditions() {
  Database& db = Saved();
  const Race one = MeetingRace(db, 1), two = MeetingRace(db, 2);
  ASSERT_EQ(one.breed, two.breed);
  const int32_t fitMin = std::max(one.ageMin, two.ageMin), fitMax = std::min(one.ageMax, two.ageMax);
  ASSERT_LE(fitMin, fitMax);
  const auto age = [&](int32_t x) { return Int(db, "Chevaux.Age", ROW_KEY, x); };
  const auto breed = [&](int32_t x) { return Int(db, "Chevaux.fkIDRace", ROW_KEY, x); };
  const auto fit = [&](int32_t x) { return breed(x) == one.breed && age(x) >= fitMin && age(x) <= fitMax; };
  const std::vector<int32_t> h = PickHorses(
      db, {[&](int32_t x) { return breed(x) == two.breed && age(x) >= 0 && age(x) < two.ageMin; },
           [&](int32_t x) { return breed(x) != two.breed && age(x) >= two.ageMin && age(x) <= two.ageMax; }, fit, fit,
           [&](int32_t x) { return fit(x) && Int(db, "Chevaux.fkIDSexe", ROW_KEY, x) == 2; }, fit, fit});
  ASSERT_EQ(h.size(), 7u);
  for (int32_t horse : h) Give(horse);
  db.SetIntData("Chevaux.Blesse", ROW_KEY, h[2], 3);
  db.SetIntData("Chevaux.Malade", ROW_KEY, h[3], 2);
  db.SetIntData("Chevaux.bGrosse", ROW_KEY, h[4], 1);

  const ProgramRun r = Continue("entries_rules.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string refused = "Zandrel: player 1: entry refused: ";
  // Race 1: the horse chosen, then no second runner.
  EXPECT_TRUE(r.Has("  [H] Horse: " + NameOf(h[5]) + "\n")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: player 1 enters " + NameOf(h[6]) + " as number ")) << r.output;
  EXPECT_TRUE(r.Has(refused + "You already have a runner in this race")) << r.output;
  // Race 2: each refusal says why, on the meeting too.
  EXPECT_TRUE(r.Has(refused + NameOf(h[6]) + ": already entered this week")) << r.output;
  EXPECT_TRUE(r.Has(refused + NameOf(h[0]) + ": not of the race's age")) << r.output;
  EXPECT_TRUE(r.Has("\n  " + NameOf(h[1]) + ": not of the race's breed\n")) << r.output;
  EXPECT_TRUE(r.Has(refused + NameOf(h[2]) + ": injured")) << r.output;
  EXPECT_TRUE(r.Has(refused + NameOf(h[3]) + ": ill")) << r.output;
  EXPECT_TRUE(r.Has(refused + NameOf(h[4]) + ": in foal")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: player 1 enters " + NameOf(h[5]) + " as number ")) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: player 1 enters "), 2u) << r.output;
  EXPECT_EQ(r.output.find("Zandrel: off the screen [meeting]"), std::string::npos) << r.output;
  const int32_t first = After(r.output, " in race 1, jockey ");
  const int32_t chosen = After(r.output, "Zandrel: the entry in race 1 is ridden by jockey ");
  ASSERT_GT(chosen, 0) << r.output;
  EXPECT_NE(chosen, first);

  Database& after = Saved();
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (int32_t i = 0; i < Rows(after, "CurrentRace_Inscriptions"); ++i) {
    if (Int(after, "CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, i) != kPlayer) continue;
    const int32_t race = Int(after, "CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, i);
    entries.emplace_back(race, Int(after, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i));
    if (race == one.key) {
      EXPECT_EQ(Int(after, "CurrentRace_Inscriptions.fkIDJockey", ROW_INDEX, i), chosen);
    }
  }
  std::sort(entries.begin(), entries.end());
  const std::vector<std::pair<int32_t, int32_t>> expected = {{one.key, h[6]}, {two.key, h[5]}};
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(Int(after, "Jockeys.bLibre", ROW_KEY, chosen), 0);
}

TEST_F(RulesTest, EntriesFollowTheRaceConditionsAndThePlayerChoosesHorseAndJockey) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  EntriesFollowTheRaceConditions();
}

// The same at 640 x 480: the meeting's keys and its refusals fit the window.
TEST_F(RulesTest7, EntriesFollowTheRaceConditionsAndThePlayerChoosesHorseAndJockey) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  EntriesFollowTheRaceConditions();
}

// The start numbers of the entries of a race in the save, by entry key.
std::map<int32_t, int32_t> StartNumbers(Database& db, int32_t race) {
  std::map<int32_t, int32_t> numbers;
  for (int32_t i = 0; i < Rows(db, "CurrentRace_Inscriptions"); ++i)
    if (Int(db, "CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, i) == race)
      numbers[Int(db, "CurrentRace_Inscriptions.CurrentRace_Inscriptions_ID", ROW_INDEX, i)] =
          Int(db, "CurrentRace_Inscriptions.ClassementGrille", ROW_INDEX, i);
  return numbers;
}

// Whether the numbers are 1 to their count, each once.
bool IsWholeGrid(const std::map<int32_t, int32_t>& numbers) {
  std::set<int32_t> seen;
  for (const auto& [entry, number] : numbers) seen.insert(number);
  return seen.size() == numbers.size() && (seen.empty() || (*seen.begin() == 1 && *seen.rbegin() == static_cast<int32_t>(seen.size())));
}

// The player's entry draws its start number by lot among the race's
// entries, as the meeting's own entries draw theirs. Entered in every race
// of the meeting, the save continued afresh six times, his numbers spread
// over the whole grid: each quarter of it gets its share, and the last
// place no more than its own. The saved grids hold every number once.
TEST_F(RulesTest, ThePlayersEntryDrawsItsStartNumberOverTheWholeGrid) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  int32_t races = 0;
  for (int32_t row = 1; row <= 12; ++row) {
    const Race race = MeetingRace(db, row);
    if (race.key == 0) continue;
    ++races;
    const auto fit = [&](int32_t x) { return RunsIn(db, race, x); };
    for (int32_t horse : PickHorses(db, {fit, fit})) Give(horse);
  }
  ASSERT_GE(races, 3);

  const ProgramRun r = Continue("start_draw.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<LoggedEntry> entries = LoggedEntries(r.output);
  ASSERT_GE(entries.size(), 30u) << r.output;
  int32_t quarters[4] = {0, 0, 0, 0};
  int32_t last = 0;
  for (const LoggedEntry& e : entries) {
    ASSERT_GE(e.runners, 2) << e.horse;
    ASSERT_TRUE(e.number >= 1 && e.number <= e.runners) << e.horse << " " << e.number << " of " << e.runners;
    const double at = static_cast<double>(e.number - 1) / (e.runners - 1);
    ++quarters[std::min(3, static_cast<int32_t>(at * 4.0))];
    if (e.number == e.runners) ++last;
  }
  const int32_t n = static_cast<int32_t>(entries.size());
  for (int32_t q = 0; q < 4; ++q) EXPECT_GE(quarters[q] * 10, n) << "quarter " << q + 1 << " of the grid";
  EXPECT_LE(last * 4, n) << "the last start number";

  // The last round's entries as saved: whole grids, his entry at the
  // number it drew.
  Database& after = Saved();
  for (int32_t row = 1; row <= 12; ++row) {
    const int32_t race = MeetingRace(after, row).key;
    if (race == 0) continue;
    EXPECT_TRUE(IsWholeGrid(StartNumbers(after, race))) << "race " << row;
  }
  for (int32_t i = 0; i < Rows(after, "CurrentRace_Inscriptions"); ++i) {
    if (Int(after, "CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, i) != kPlayer) continue;
    const std::string horse = Name(after, Int(after, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i));
    const auto logged = std::find_if(entries.rbegin(), entries.rend(),
                                     [&](const LoggedEntry& e) { return e.horse == horse; });
    ASSERT_NE(logged, entries.rend()) << horse;
    EXPECT_EQ(Int(after, "CurrentRace_Inscriptions.ClassementGrille", ROW_INDEX, i), logged->number) << horse;
  }
}

// Race 1 of the meeting made a handicap day, and the player given a horse
// that fits it and has won the top of its prize range: his entry carries
// the handicap the meeting gives every entry of the race for such gains.
TEST_F(RulesTest, HisEntryOnAHandicapDayCarriesTheRaceHandicap) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race race = MeetingRace(db, 1);
  ASSERT_NE(race.key, 0);
  const auto fit = [&](int32_t x) { return RunsIn(db, race, x); };
  const std::vector<int32_t> horses = PickHorses(db, {fit});
  ASSERT_EQ(horses.size(), 1u);
  const int32_t horse = horses[0];
  Give(horse);
  db.SetIntData("Planning_Annee.fkIDTypeJournee_Crs", ROW_KEY, race.key, 1);
  const int32_t low = Int(db, "Planning_Annee.Crs_GainMin", ROW_KEY, race.key);
  const int32_t high = Int(db, "Planning_Annee.Crs_GainMax", ROW_KEY, race.key);
  ASSERT_GT(high, low);
  db.SetIntData("Chevaux.Gains", ROW_KEY, horse, high);
  const bool harness = Int(db, "Planning_Annee.eTypeCrs", ROW_KEY, race.key) == 4;
  // The whole range won: 25 in harness trot, else 6.67 - 1 steps.
  const int32_t expected = harness ? 25 : 5;

  const ProgramRun r = Continue("handicap_day.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: player 1 enters " + NameOf(horse) + " as number ")) << r.output;
  Database& after = Saved();
  int32_t entries = 0;
  for (int32_t i = 0; i < Rows(after, "CurrentRace_Inscriptions"); ++i) {
    if (Int(after, "CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, i) != kPlayer) continue;
    ++entries;
    EXPECT_EQ(Int(after, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i), horse);
    EXPECT_EQ(Int(after, "CurrentRace_Inscriptions.Handicap", ROW_INDEX, i), expected);
  }
  EXPECT_EQ(entries, 1);
}

// A horse that can run in races 1 and 2 and one of another breed. Once the
// first is entered in race 1, no horse of his can run: race 1's meeting
// tells each horse's own reason (the first is entered in this race, not
// "already entered this week"), and the entry asked in race 2 is refused
// with each horse's reason, not the first horse's for both.
TEST_F(RulesTest, NoHorseThatCanRunIsRefusedWithEachHorsesOwnReason) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race one = MeetingRace(db, 1), two = MeetingRace(db, 2);
  ASSERT_EQ(one.breed, two.breed);
  const std::vector<int32_t> h =
      PickHorses(db, {[&](int32_t x) { return RunsIn(db, one, x) && RunsIn(db, two, x); },
                      [&](int32_t x) { return Int(db, "Chevaux.fkIDRace", ROW_KEY, x) != one.breed; }});
  ASSERT_EQ(h.size(), 2u);
  for (int32_t horse : h) Give(horse);

  const ProgramRun r = Continue("no_horse_can_run.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: player 1 enters " + NameOf(h[0]) + " as number ")) << r.output;
  const std::string breed = NameOf(h[1]) + ": not of the race's breed";
  // Race 1's meeting after the entry: both reasons, the entered horse's its own.
  const std::string entered = NameOf(h[0]) + ": entered in this race";
  EXPECT_TRUE(r.Has("\n  " + entered + "; " + breed + "\n") || r.Has("\n  " + breed + "; " + entered + "\n"))
      << r.output;
  EXPECT_FALSE(r.Has(NameOf(h[0]) + ": already entered this week\n  Runners (")) << r.output;
  // Race 2: the refusal tells both horses' reasons.
  const std::string refused = "Zandrel: player 1: entry refused: ";
  const std::string week = NameOf(h[0]) + ": already entered this week";
  EXPECT_TRUE(r.Has(refused + week + "; " + breed + "\n") || r.Has(refused + breed + "; " + week + "\n"))
      << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: player 1 enters "), 1u) << r.output;
}

// The text after a key's label on the first meeting screen after from: the
// "[H] Horse: " or "[J] Jockey: " it offers; "" when there is none.
std::string MeetingKey(const std::string& log, size_t from, const std::string& key) {
  const size_t screen = log.find("== [meeting]", from);
  if (screen == std::string::npos) return "";
  const size_t end = log.find("\n== [", screen + 1);
  const size_t at = log.find("\n  " + key, screen);
  if (at == std::string::npos || at > end) return "";
  const size_t start = at + 3 + key.size();
  return log.substr(start, log.find('\n', start) - start);
}

// Two horses that can run in race 1. The player chooses the second and the
// next jockey at the meeting, leaves for the menu and continues the save
// again: the meeting offers the first horse and the first jockey, as when
// the save was first continued. He chooses them again and starts a new
// game: its first meeting offers the first free jockey of the new world (a real
// jockey, not locked, not riding in race 1), not the jockey of the other
// game's key.
TEST_F(RulesTest, AGameStartedOrContinuedForgetsTheHorseAndJockeyChosenInAnother) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race one = MeetingRace(db, 1);
  const auto fit = [&](int32_t x) {
    const int32_t age = Int(db, "Chevaux.Age", ROW_KEY, x);
    return Int(db, "Chevaux.fkIDRace", ROW_KEY, x) == one.breed && age >= one.ageMin && age <= one.ageMax;
  };
  const std::vector<int32_t> h = PickHorses(db, {fit, fit});
  ASSERT_EQ(h.size(), 2u);
  for (int32_t horse : h) Give(horse);

  const ProgramRun r = Continue("meeting_choices.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string continued = "Zandrel: game continued from ";
  const size_t first = r.output.find(continued);
  ASSERT_NE(first, std::string::npos) << r.output;
  const size_t second = r.output.find(continued, first + 1);
  ASSERT_NE(second, std::string::npos) << r.output;
  const size_t made = r.output.find("Zandrel: new game, stable ", second);
  ASSERT_NE(made, std::string::npos) << r.output;

  const std::string jockey = MeetingKey(r.output, first, "[J] Jockey: ");
  ASSERT_FALSE(jockey.empty()) << r.output;
  EXPECT_EQ(MeetingKey(r.output, first, "[H] Horse: "), NameOf(h[0])) << r.output;
  // The choices made, each time.
  EXPECT_EQ(Times(r.output, "Zandrel: the horse to enter is " + NameOf(h[1]) + "\n"), 2u) << r.output;
  const size_t chosen = r.output.find("Zandrel: the horse to enter is ", first);
  ASSERT_NE(chosen, std::string::npos) << r.output;
  const std::string next = MeetingKey(r.output, r.output.find("== [meeting]", chosen + 1) + 1, "[J] Jockey: ");
  ASSERT_FALSE(next.empty()) << r.output;
  ASSERT_NE(next, jockey) << r.output;
  // Continued again: the save's meeting as it was first offered.
  EXPECT_EQ(MeetingKey(r.output, second, "[H] Horse: "), NameOf(h[0])) << r.output;
  EXPECT_EQ(MeetingKey(r.output, second, "[J] Jockey: "), jockey) << r.output;

  // The new game, saved at its first meeting: the first free jockey of
  // race 1.
  Database& game = Saved();
  ASSERT_EQ(game.GetIntData("GameInfo.CurrentWeek", ROW_INDEX, 0), 0);
  const int32_t race = Int(game, "CurrentRace_Desc.fkIDCourse", ROW_KEY, 1);
  ASSERT_NE(race, 0);
  std::set<int32_t> riding;
  for (int32_t i = 0; i < Rows(game, "CurrentRace_Inscriptions"); ++i)
    if (Int(game, "CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, i) == race)
      riding.insert(Int(game, "CurrentRace_Inscriptions.fkIDJockey", ROW_INDEX, i));
  std::string firstFree;
  for (int32_t i = 0; i < Rows(game, "Jockeys") && firstFree.empty(); ++i)
    if (Int(game, "Jockeys.bBidon", ROW_INDEX, i) == 0 && Int(game, "Jockeys.bLocked", ROW_INDEX, i) == 0 &&
        riding.count(Int(game, "Jockeys.Jockeys_ID", ROW_INDEX, i)) == 0)
      firstFree = game.GetStringData("Jockeys.Nom", ROW_INDEX, i);
  ASSERT_FALSE(firstFree.empty());
  EXPECT_EQ(MeetingKey(r.output, made, "[J] Jockey: "), firstFree) << r.output;
}

// Three horses that can run in races 1 and 2. The player chooses the next
// horse and the second next jockey at the meeting and saves; played on, he
// enters the horse and the jockey chosen in race 1, then the next horse
// with the next jockey in race 2. Continued from that save first, the game
// keeps the save's own choices and makes the same entries.
TEST_F(RulesTest, AContinuedGameKeepsTheHorseAndJockeyChosenBeforeItsSave) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race one = MeetingRace(db, 1), two = MeetingRace(db, 2);
  ASSERT_NE(two.key, 0);
  const auto fit = [&](int32_t x) { return RunsIn(db, one, x) && RunsIn(db, two, x); };
  const std::vector<int32_t> h = PickHorses(db, {fit, fit, fit});
  ASSERT_EQ(h.size(), 3u);
  for (int32_t horse : h) Give(horse);

  const ProgramRun played = Continue("choices_play_on.txt");
  ASSERT_EQ(played.status, 0) << played.output;
  ASSERT_TRUE(Edited().Save(SaveFile().c_str(), 1));
  const ProgramRun continued = Run("choices_continued.txt");
  ASSERT_EQ(continued.status, 0) << continued.output;
  ASSERT_EQ(Times(continued.output, "Zandrel: game continued from "), 2u) << continued.output;

  const std::vector<LoggedEntry> on = LoggedEntries(played.output), again = LoggedEntries(continued.output);
  ASSERT_EQ(on.size(), 2u) << played.output;
  ASSERT_EQ(again.size(), 2u) << continued.output;
  for (size_t i = 0; i < on.size(); ++i) {
    EXPECT_EQ(again[i].race, on[i].race) << "entry " << i;
    EXPECT_EQ(again[i].horse, on[i].horse) << "entry " << i << "\n" << continued.output;
    EXPECT_EQ(again[i].jockey, on[i].jockey) << "entry " << i << "\n" << continued.output;
  }
  // The horse chosen is not the first that can run.
  EXPECT_EQ(on[0].horse, NameOf(h[1])) << played.output;
}

// ------------------------------------------------------------ market

// Five adverts: a horse entered in this week's meeting, a horse offered
// twice, the player's own horse, and one more. The player has seven horses,
// which leaves one free box place. The entered horse is not sold, the horse
// offered twice is bought once and its other advert withdrawn, his own horse
// is refused, and the last purchase finds no free box place. [H] on the
// stable opens the market, which buys nothing by itself.
TEST_F(RulesTest, TheMarketIsTheOneWayToBuyAndHoldsItsRules) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  // A runner of race 1 from a computer stable (no stand-in).
  int32_t entered = 0;
  for (int32_t i = 0; i < Rows(db, "CurrentRace_Inscriptions") && entered == 0; ++i) {
    const int32_t horse = Int(db, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i);
    if (Int(db, "CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, i) == MeetingRace(db, 1).key &&
        Int(db, "CurrentRace_Inscriptions.bBidon", ROW_INDEX, i) == 0 && Int(db, "Chevaux.fkIDEcurie", ROW_KEY, horse) > 1)
      entered = horse;
  }
  ASSERT_NE(entered, 0);
  const auto any = [](int32_t) { return true; };
  const std::vector<int32_t> h = PickHorses(db, {any, any, any, any, any, any, any, any, any});
  ASSERT_EQ(h.size(), 9u);
  const int32_t twice = h[0], own = h[1], last = h[2];
  Give(own);
  for (size_t i = 3; i < h.size(); ++i) Give(h[i]);
  const int32_t enteredStable = Int(db, "Chevaux.fkIDEcurie", ROW_KEY, entered);
  TableBase* adverts = db.GetTableByName("Annonces");
  ASSERT_NE(adverts, nullptr);
  for (int32_t i = 0; i < adverts->GetNumRows(); ++i)
    if (Int(db, "Annonces.eType", ROW_INDEX, i) == 1) adverts->DeleteRow(i, ROW_INDEX);
  adverts->DeleteNow();
  const int32_t offers[5][2] = {{entered, 1000}, {twice, 2000}, {twice, 1500}, {own, 900}, {last, 800}};
  std::vector<int32_t> keys;
  for (const auto& offer : offers) {
    const int32_t row = adverts->AddRow(0);
    ASSERT_GE(row, 0);
    keys.push_back(adverts->RowToKey(row));
    db.SetIntData("Annonces.eType", ROW_INDEX, row, 1);
    db.SetIntData("Annonces.DataInt2", ROW_INDEX, row, Int(db, "Chevaux.Age", ROW_KEY, offer[0]));
    db.SetIntData("Annonces.DataInt3", ROW_INDEX, row, offer[1]);
    db.SetIntData("Annonces.DataInt4", ROW_INDEX, row, offer[0]);
  }
  const int32_t treasury = Int(db, "Joueurs.Tresorerie", ROW_KEY, kPlayer);

  const ProgramRun r = Continue("market_rules.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t market = r.output.find("== [market] Market");
  ASSERT_NE(market, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("free box places 1", market), std::string::npos) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: " + NameOf(entered) + ": runs this week, for sale after its race")) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: answered the advert of "), 1u) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: answered the advert of " + NameOf(twice))) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: the advert " + std::to_string(keys[2]) + " of " + NameOf(twice) + " is withdrawn"))
      << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: " + NameOf(own) + ": already yours")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: No free box place")) << r.output;
  // [H]: the market between the last two stable screens, and no purchase.
  EXPECT_FALSE(r.Has("Zandrel: bought ")) << r.output;
  const size_t lastStable = r.output.rfind("== [stable]");
  ASSERT_NE(lastStable, std::string::npos) << r.output;
  const size_t before = r.output.rfind("== [stable]", lastStable - 1);
  ASSERT_NE(before, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("== [market] Market", before), r.output.find("== [market] Market", lastStable)) << r.output;

  Database& after = Saved();
  EXPECT_EQ(Int(after, "Chevaux.fkIDEcurie", ROW_KEY, twice), Stable());
  EXPECT_EQ(Int(after, "Chevaux.fkIDEcurie", ROW_KEY, entered), enteredStable);
  EXPECT_NE(Int(after, "Chevaux.fkIDEcurie", ROW_KEY, last), Stable());
  EXPECT_EQ(Int(after, "Joueurs.Tresorerie", ROW_KEY, kPlayer), treasury - 2000);
  EXPECT_EQ(Int(after, "Joueurs.Budget_Achat", ROW_KEY, kPlayer), 2000);
  EXPECT_EQ(Int(after, "Annonces.DejaRepondue", ROW_KEY, keys[2]), 1);
  EXPECT_EQ(Int(after, "Annonces.DejaRepondue", ROW_KEY, keys[4]), 0);
}

// ------------------------------------------------------------ a mare put in foal

// The stable keeps one mare of breeding age, whose week is a speed canter
// that the player decides. Put in foal, she works this week as planned (the
// weeks from the 13th of her pregnancy are marked pregnant and kept): the
// plans show her week and that she is in foal, and Right changes her week.
TEST_F(RulesTest, AMareJustPutInFoalShowsTheWorkHerWeekRunsAndThePlayerDecidesIt) {
  ASSERT_NO_FATAL_FAILURE(Prepare("stable_save.txt"));
  Database& db = Saved();
  int32_t mare = 0;
  for (int32_t i = 0; i < Rows(db, "Chevaux"); ++i) {
    if (Int(db, "Chevaux.fkIDEcurie", ROW_INDEX, i) != Stable()) continue;
    const int32_t horse = Int(db, "Chevaux.Cheval_ID", ROW_INDEX, i);
    if (mare == 0 && Int(db, "Chevaux.fkIDSexe", ROW_INDEX, i) == 2) mare = horse;
    else db.SetIntData("Chevaux.fkIDEcurie", ROW_INDEX, i, 2);
  }
  ASSERT_NE(mare, 0);
  if (Int(db, "Chevaux.Age", ROW_KEY, mare) < 3) db.SetIntData("Chevaux.Age", ROW_KEY, mare, 4);
  for (const char* column : {"Chevaux.bGrosse", "Chevaux.Blesse", "Chevaux.Malade"})
    db.SetIntData(column, ROW_KEY, mare, 0);
  const std::vector<int32_t> rows = PlanningRows(db, mare);
  ASSERT_EQ(rows.size(), 70u);
  const int32_t p = Int(db, "GameInfo.OffsetPlanning", ROW_INDEX, 0);
  const auto ahead = [&](Database& d, int32_t weeks) {
    const std::vector<int32_t> ring = PlanningRows(d, mare);
    return ring.empty() ? -1 : ring[static_cast<size_t>(p + weeks) % ring.size()];
  };
  db.SetIntData("Planning.Activite", ROW_INDEX, ahead(db, 0), 14);
  db.SetIntData("Planning.TypeEntraineur", ROW_INDEX, rows[0], 0);

  const ProgramRun r = Continue("breed_then_plan.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t bred = r.output.find("Zandrel: " + NameOf(mare) + " to ");
  ASSERT_NE(bred, std::string::npos) << r.output;
  const size_t plans = r.output.find("== [plans] Plans", bred);
  ASSERT_NE(plans, std::string::npos) << r.output;
  const size_t line = r.output.find("> " + NameOf(mare) + ": ", plans);
  ASSERT_NE(line, std::string::npos) << r.output;
  const std::string shown = r.output.substr(line, r.output.find('\n', line) - line);
  EXPECT_NE(shown.find(": speed canter ("), std::string::npos) << shown;
  EXPECT_NE(shown.find(" - In foal"), std::string::npos) << shown;
  EXPECT_FALSE(r.Has("Zandrel: refused: " + NameOf(mare))) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: plan of " + NameOf(mare) + ": activity 15")) << r.output;

  Database& after = Saved();
  EXPECT_EQ(Int(after, "Chevaux.bGrosse", ROW_KEY, mare), 1);
  ASSERT_EQ(PlanningRows(after, mare).size(), 70u);
  EXPECT_EQ(Int(after, "Planning.Activite", ROW_INDEX, ahead(after, 0)), 15);
  EXPECT_NE(Int(after, "Planning.Activite", ROW_INDEX, ahead(after, 12)), 21);
  EXPECT_EQ(Int(after, "Planning.Activite", ROW_INDEX, ahead(after, 13)), 21);
  EXPECT_EQ(Int(after, "Planning.Activite", ROW_INDEX, ahead(after, 47)), 21);
}

// ------------------------------------------------------------ keys that say why

// Another stable's horse is the market's only advert and a lad of the pool
// the staff's only advert. S on that horse's advert, B on a building slot
// and L on the lad's advert each say why they do nothing (and S reads no
// horse of key 0); H hires the lad, the cursor goes to him, and L right
// after gives him the stable's first horse; H on his line says why not.
TEST_F(RulesTest, KeysThatCannotActOnTheChosenLineSayWhyAndLAfterHActsOnTheLadHired) {
  ASSERT_NO_FATAL_FAILURE(Prepare("stable_save.txt"));
  Database& db = Saved();
  const auto any = [](int32_t) { return true; };
  const std::vector<int32_t> h = PickHorses(db, {any});
  ASSERT_EQ(h.size(), 1u);
  const int32_t other = h[0];
  int32_t lad = 0;
  for (int32_t i = 0; i < Rows(db, "Personnel_Int") && lad == 0; ++i)
    if (Int(db, "Personnel_Int.Type", ROW_INDEX, i) == 1 && Int(db, "Personnel_Int.fkIDJoueur", ROW_INDEX, i) == 0)
      lad = Int(db, "Personnel_Int.Personnel_Int_ID", ROW_INDEX, i);
  ASSERT_NE(lad, 0);
  const char* ladName = db.GetStringData("Personnel_Int.Nom", ROW_KEY, lad);
  ASSERT_NE(ladName, nullptr);
  const std::string ladText = ladName;
  TableBase* adverts = db.GetTableByName("Annonces");
  ASSERT_NE(adverts, nullptr);
  for (int32_t i = 0; i < adverts->GetNumRows(); ++i)
    if (Int(db, "Annonces.eType", ROW_INDEX, i) == 1 || Int(db, "Annonces.eType", ROW_INDEX, i) == 3)
      adverts->DeleteRow(i, ROW_INDEX);
  adverts->DeleteNow();
  const int32_t sale = adverts->AddRow(0);
  ASSERT_GE(sale, 0);
  db.SetIntData("Annonces.eType", ROW_INDEX, sale, 1);
  db.SetIntData("Annonces.DataInt2", ROW_INDEX, sale, Int(db, "Chevaux.Age", ROW_KEY, other));
  db.SetIntData("Annonces.DataInt3", ROW_INDEX, sale, 1000);
  db.SetIntData("Annonces.DataInt4", ROW_INDEX, sale, other);
  const int32_t staff = adverts->AddRow(0);
  ASSERT_GE(staff, 0);
  db.SetIntData("Annonces.eType", ROW_INDEX, staff, 3);
  db.SetIntData("Annonces.DataInt1", ROW_INDEX, staff, lad);
  db.SetIntData("Annonces.DataInt4", ROW_INDEX, staff, Int(db, "Personnel_Int.Salaire", ROW_KEY, lad));
  ASSERT_TRUE(db.SetStringData("Annonces.DataString1", ROW_INDEX, staff, ladText.c_str()));
  const int32_t otherSale = Int(db, "Chevaux.fkIDVente_Type", ROW_KEY, other);
  const int32_t otherStable = Int(db, "Chevaux.fkIDEcurie", ROW_KEY, other);

  const ProgramRun r = Continue("keys_say_why.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: " + NameOf(other) + ": not of your stable: only your own horses are put up for sale"))
      << r.output;
  EXPECT_FALSE(r.Has("names no row of table Chevaux")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: Choose a building advert, under the slots")) << r.output;
  EXPECT_FALSE(r.Has("Zandrel: building in slot ")) << r.output;
  // L before H, on the advert; then H and L on the lad hired.
  const size_t before = r.output.find("Zandrel: refused: Choose a member of the staff, under the adverts");
  const size_t hired = r.output.find("Zandrel: hired " + ladText);
  const size_t takes = r.output.find("Zandrel: lad " + ladText + " takes ");
  ASSERT_NE(before, std::string::npos) << r.output;
  ASSERT_NE(hired, std::string::npos) << r.output;
  ASSERT_NE(takes, std::string::npos) << r.output;
  EXPECT_LT(before, hired);
  EXPECT_LT(hired, takes);
  EXPECT_NE(r.output.find("Zandrel: refused: Choose a candidate's advert", takes), std::string::npos) << r.output;

  Database& after = Saved();
  EXPECT_EQ(Int(after, "Chevaux.fkIDVente_Type", ROW_KEY, other), otherSale);
  EXPECT_EQ(Int(after, "Chevaux.fkIDEcurie", ROW_KEY, other), otherStable);
  EXPECT_EQ(Int(after, "Personnel_Int.fkIDJoueur", ROW_KEY, lad), kPlayer);
  int32_t hisHorses = 0;
  for (int32_t i = 0; i < Rows(after, "Planning"); ++i)
    hisHorses += Int(after, "Planning.fkIDLad", ROW_INDEX, i) == lad ? 1 : 0;
  EXPECT_EQ(hisHorses, 1);
}

// ------------------------------------------------------------ bets

// Last year's settled bets on the races of this meeting's calendar rows
// block nothing: a quick bet is taken on race 1 and the meeting shows this
// week's stake. A quinella place names two distinct runners: the same
// runner picked twice is refused.
TEST_F(RulesTest, QuickBetsLookAtThisWeeksRaceAndABetsRunnersAreDistinct) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  TableBase* bets = db.GetTableByName("Paris");
  ASSERT_NE(bets, nullptr);
  for (int32_t race = 1; race <= 12; ++race) {
    const int32_t key = Int(db, "CurrentRace_Desc.fkIDCourse", ROW_KEY, race);
    if (key == 0) continue;
    const int32_t row = bets->AddRow(0);
    ASSERT_GE(row, 0);
    db.SetIntData("Paris.fkIDJoueur", ROW_INDEX, row, kPlayer);
    db.SetIntData("Paris.fkIDCourse", ROW_INDEX, row, key);
    db.SetIntData("Paris.Montant", ROW_INDEX, row, 777);
    db.SetIntData("Paris.Paris", ROW_INDEX, row, 1);
    db.SetIntData("Paris.TypeParis", ROW_INDEX, row, 1);
    db.SetIntData("Paris.bRegle", ROW_INDEX, row, 1);
    db.SetListSizeData("Paris.Numeros_ilist", ROW_INDEX, row, 1);
    db.SetListIntData("Paris.Numeros_ilist", ROW_INDEX, row, 0, 1);
  }
  const int32_t old = bets->GetNumRows();

  const ProgramRun r = Continue("bets_rules.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: bet 1000 on number 1 at ")) << r.output;
  EXPECT_FALSE(r.Has("Bet placed: 777 $")) << r.output;
  EXPECT_TRUE(r.Has("  Bet placed: 1000 $")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: This runner is already in the bet")) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: bet of type "), 1u) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: bet of type 4, 1000 on 2 numbers")) << r.output;

  Database& after = Saved();
  ASSERT_EQ(Rows(after, "Paris"), old + 2);
  for (int32_t i = old; i < Rows(after, "Paris"); ++i) {
    const int32_t n = after.GetListSizeData("Paris.Numeros_ilist", ROW_INDEX, i);
    std::set<int32_t> numbers;
    for (int32_t k = 0; k < n; ++k) numbers.insert(after.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, i, k));
    EXPECT_EQ(static_cast<int32_t>(numbers.size()), n) << "a runner named twice in bet " << i;
    if (Int(after, "Paris.TypeParis", ROW_INDEX, i) == 4) {
      EXPECT_EQ(numbers, (std::set<int32_t>{1, 2}));
    }
  }
}

// A quick bet (B on the meeting) on the last runner, then the player's horse
// entered: his start number is drawn among the runners', and the bet keeps
// its horse whatever number that horse has then. The bets screen (T) counts
// the quick bet, and then the win bet placed on it as well.
TEST_F(RulesTest, TheBetsScreenCountsEveryBetOnTheRaceAndABetKeepsItsHorse) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race one = MeetingRace(db, 1);
  const std::vector<int32_t> h = PickHorses(db, {[&](int32_t x) { return RunsIn(db, one, x); }});
  ASSERT_EQ(h.size(), 1u);
  Give(h[0]);
  const int32_t bets = Rows(db, "Paris");

  const ProgramRun r = Continue("bets_counted.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string quick = "Zandrel: bet 1000 on number ";
  const size_t placed = r.output.find(quick);
  ASSERT_NE(placed, std::string::npos) << r.output;
  const int32_t number = After(r.output, quick);
  const int32_t horse = After(r.output.substr(placed), ", horse ");
  const std::vector<LoggedEntry> entries = LoggedEntries(r.output);
  ASSERT_EQ(entries.size(), 1u) << r.output;
  ASSERT_EQ(entries[0].runners, number + 1) << "the quick bet is not on the last runner";
  // The drawn number lies before the bet's runner, which moves one back.
  ASSERT_LE(entries[0].number, number) << r.output;

  size_t screens = 0;
  std::vector<std::string> counts;
  for (size_t at = r.output.find("== [bets]"); at != std::string::npos; at = r.output.find("== [bets]", at + 1)) {
    ++screens;
    const std::string screen = r.output.substr(at, r.output.find("\n== [", at + 1) - at);
    const size_t count = screen.find("  bets placed: ");
    ASSERT_NE(count, std::string::npos) << screen;
    counts.push_back(screen.substr(count + 15, screen.find('\n', count) - count - 15));
  }
  ASSERT_GE(screens, 3u) << r.output;  // T, Enter, B
  EXPECT_EQ(counts.front(), "1") << r.output;
  EXPECT_EQ(counts.back(), "2") << r.output;

  Database& after = Saved();
  ASSERT_EQ(Rows(after, "Paris"), bets + 2);
  const std::map<int32_t, int32_t> grid = StartNumbers(after, one.key);
  EXPECT_TRUE(IsWholeGrid(grid));
  const int32_t named = after.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, bets, 0);
  EXPECT_EQ(named, number + 1);
  int32_t namedHorse = 0;
  for (const auto& [entry, n] : grid)
    if (n == named) namedHorse = Int(after, "CurrentRace_Inscriptions.fkIDCheval", ROW_KEY, entry);
  EXPECT_EQ(namedHorse, horse) << "the quick bet names start number " << named;
}

// ------------------------------------------------------------ saves

// A save made between weeks holds no tip whose entry the week's end
// deleted: the meeting filled and priced, the week ended, the game saved.
TEST_F(RulesTest, ASaveBetweenWeeksHoldsNoTipWhoseEntryIsGone) {
  apptest::CopySampleGame(folder_.path);
  const ProgramRun r = Run("tips_week_end.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: priced race 1\n")) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: week 1, treasury ")) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: Game saved (game/Save.bdb)")) << r.output;
  Database saved;
  ASSERT_TRUE(saved.Load(SaveFile().c_str()));
  TableBase* entries = saved.GetTableByName("CurrentRace_Inscriptions");
  ASSERT_NE(entries, nullptr);
  int32_t gone = 0;
  for (int32_t i = 0; i < Rows(saved, "Pronostiques"); ++i)
    if (!entries->IsKey(Int(saved, "Pronostiques.fkIDCurrentRace_Inscription", ROW_INDEX, i))) ++gone;
  EXPECT_EQ(gone, 0) << "of " << Rows(saved, "Pronostiques") << " tips";
}

// ------------------------------------------------------------ plans, lads, loans

// Three horses bought: one injured (this week and the next marked so in its
// planning), one mare in foal (this week marked pregnant), one fit; a lad
// employed. The plans change only the fit horse's week. The lad takes two
// horses: he is written in their first planning row, where the week reads
// him, and the staff screen names them; once dismissed he is on no horse.
// A loan taken and repaid at once is on the week's budget line.
TEST_F(RulesTest, PlansKeepTheWeeksOfCareLadsAreWhereTheWeekReadsThemAndARepaidLoanIsBooked) {
  ASSERT_NO_FATAL_FAILURE(Prepare("stable_save.txt"));
  Database& db = Saved();
  std::vector<int32_t> own;
  for (int32_t i = 0; i < Rows(db, "Chevaux"); ++i)
    if (Int(db, "Chevaux.fkIDEcurie", ROW_INDEX, i) == Stable()) own.push_back(Int(db, "Chevaux.Cheval_ID", ROW_INDEX, i));
  ASSERT_EQ(own.size(), 3u);
  // The mare in foal is a mare; the injured and the fit horse the others.
  auto mare = std::find_if(own.begin(), own.end(), [&](int32_t x) { return Int(db, "Chevaux.fkIDSexe", ROW_KEY, x) == 2; });
  ASSERT_NE(mare, own.end());
  const int32_t inFoal = *mare;
  own.erase(mare);
  const int32_t injured = own[0], fit = own[1];
  const int32_t p = Int(db, "GameInfo.OffsetPlanning", ROW_INDEX, 0);
  const auto weekRow = [&](Database& d, int32_t horse, int32_t ahead) {
    const std::vector<int32_t> rows = PlanningRows(d, horse);
    return rows.empty() ? -1 : rows[static_cast<size_t>(p + ahead) % rows.size()];
  };
  ASSERT_GE(weekRow(db, fit, 0), 0);
  db.SetIntData("Chevaux.Blesse", ROW_KEY, injured, 2);
  db.SetIntData("Planning.Activite", ROW_INDEX, weekRow(db, injured, 0), 20);
  db.SetIntData("Planning.Activite", ROW_INDEX, weekRow(db, injured, 1), 20);
  db.SetIntData("Chevaux.bGrosse", ROW_KEY, inFoal, 1);
  db.SetIntData("Planning.Activite", ROW_INDEX, weekRow(db, inFoal, 0), 21);
  const int32_t fitWeek = Int(db, "Planning.Activite", ROW_INDEX, weekRow(db, fit, 0));
  // A lad of the pool employed; no staff advert before him on the screen.
  int32_t lad = 0;
  for (int32_t i = 0; i < Rows(db, "Personnel_Int") && lad == 0; ++i)
    if (Int(db, "Personnel_Int.Type", ROW_INDEX, i) == 1 && Int(db, "Personnel_Int.fkIDJoueur", ROW_INDEX, i) == 0)
      lad = Int(db, "Personnel_Int.Personnel_Int_ID", ROW_INDEX, i);
  ASSERT_NE(lad, 0);
  db.SetIntData("Personnel_Int.fkIDJoueur", ROW_KEY, lad, kPlayer);
  TableBase* adverts = db.GetTableByName("Annonces");
  for (int32_t i = 0; i < adverts->GetNumRows(); ++i)
    if (Int(db, "Annonces.eType", ROW_INDEX, i) == 3) adverts->DeleteRow(i, ROW_INDEX);
  adverts->DeleteNow();
  // Money enough to repay a loan at once.
  db.SetIntData("Joueurs.Tresorerie", ROW_KEY, kPlayer, 50000000);
  const char* ladName = db.GetStringData("Personnel_Int.Nom", ROW_KEY, lad);
  ASSERT_NE(ladName, nullptr);
  const std::string ladText = ladName;

  const ProgramRun r = Continue("care_rules.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  Database& after = Saved();
  // Plans.
  EXPECT_TRUE(r.Has("Zandrel: refused: " + NameOf(injured) + ": kept for its care this week, plan unchanged")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: " + NameOf(inFoal) + ": kept for its care this week, plan unchanged")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: plan of " + NameOf(fit) + ": activity ")) << r.output;
  EXPECT_EQ(Int(after, "Planning.Activite", ROW_INDEX, weekRow(after, injured, 0)), 20);
  EXPECT_EQ(Int(after, "Planning.Activite", ROW_INDEX, weekRow(after, inFoal, 0)), 21);
  EXPECT_NE(Int(after, "Planning.Activite", ROW_INDEX, weekRow(after, fit, 0)), fitWeek);
  // Lads: the two horses he took named on the staff screen, then no horse
  // of his once he is dismissed; the player decides their work.
  EXPECT_EQ(Times(r.output, "Zandrel: lad " + ladText + " takes "), 2u) << r.output;
  const size_t looks = r.output.find(ladText + ", lad, ", r.output.rfind("Zandrel: lad " + ladText + " takes "));
  ASSERT_NE(looks, std::string::npos) << r.output;
  const std::string line = r.output.substr(looks, r.output.find('\n', looks) - looks);
  EXPECT_NE(line.find(" - looks after "), std::string::npos) << line;
  EXPECT_EQ(Times(line, ", "), 4u) << line;  // name, job, salary, morale - looks after A, B
  EXPECT_TRUE(r.Has("Zandrel: dismissed " + ladText)) << r.output;
  int32_t stillHis = 0, playerDecides = 0;
  for (int32_t horse : {injured, inFoal, fit}) {
    const std::vector<int32_t> rows = PlanningRows(after, horse);
    ASSERT_FALSE(rows.empty());
    for (int32_t row : rows) stillHis += Int(after, "Planning.fkIDLad", ROW_INDEX, row) == lad ? 1 : 0;
    playerDecides += Int(after, "Planning.TypeEntraineur", ROW_INDEX, rows[0]) == 0 ? 1 : 0;
  }
  EXPECT_EQ(stillHis, 0);
  EXPECT_GE(playerDecides, 2);
  // The loan repaid on its line of the week's budget, which the stable
  // shows; the treasury moved by the loan and the repayment only.
  const int32_t loan = After(r.output, "Zandrel: loan of ");
  const int32_t repaid = After(r.output, "Zandrel: loan repaid, ");
  ASSERT_GT(repaid, 0) << r.output;
  EXPECT_EQ(Int(after, "Joueurs.fkIDEmprunt", ROW_KEY, kPlayer), 0);
  EXPECT_EQ(Int(after, "Joueurs.Budget_Divers", ROW_KEY, kPlayer), repaid);
  EXPECT_EQ(Int(after, "Joueurs.Tresorerie", ROW_KEY, kPlayer), 50000000 + loan - repaid);
  EXPECT_NE(r.output.find("loan repaid " + std::to_string(repaid), r.output.rfind("== [stable]")), std::string::npos)
      << r.output;
}

// ------------------------------------------------------------ auction

// The player's box places all taken (the save's horses and computer horses
// given to him): at the auction his bid is refused with the reason on the
// screen, and no horse of the sale joins his stable.
TEST_F(RulesTest, AnAuctionBidNeedsAFreeBoxPlace) {
  ASSERT_NO_FATAL_FAILURE(Prepare("auction_save.txt"));
  Database& db = Saved();
  int32_t places = 0;
  for (int32_t i = 0; i < Rows(db, "Batiments"); ++i) {
    const int32_t built = Int(db, "Batiments.fkIDBatiment", ROW_INDEX, i);
    if (built != 0 && Int(db, "Batiments_DB.Type", ROW_KEY, built) == 4) places += 2;
  }
  // The horses that take a box place: the stable's own, ghosts aside.
  const auto stableHorses = [&](Database& d) {
    std::set<int32_t> keys;
    for (int32_t i = 0; i < Rows(d, "Chevaux"); ++i)
      if (Int(d, "Chevaux.fkIDEcurie", ROW_INDEX, i) == Stable() && Int(d, "Chevaux.bFantome", ROW_INDEX, i) == 0)
        keys.insert(Int(d, "Chevaux.Cheval_ID", ROW_INDEX, i));
    return keys;
  };
  std::set<int32_t> own = stableHorses(db);
  const int32_t free = places - static_cast<int32_t>(own.size());
  ASSERT_GT(free, 0);
  const auto any = [](int32_t) { return true; };
  const std::vector<int32_t> h = PickHorses(db, std::vector<std::function<bool(int32_t)>>(static_cast<size_t>(free), any));
  ASSERT_EQ(h.size(), static_cast<size_t>(free));
  for (int32_t horse : h) {
    Give(horse);
    own.insert(horse);
  }
  int32_t forSale = 0;
  for (int32_t i = 0; i < Rows(db, "Chevaux"); ++i) forSale += Int(db, "Chevaux.fkIDVente_Type", ROW_INDEX, i) == 1;
  ASSERT_GT(forSale, 0);
  const int32_t treasury = Int(db, "Joueurs.Tresorerie", ROW_KEY, kPlayer);

  const ProgramRun r = Continue("auction_full.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t sale = r.output.find("== [auction] Auction");
  ASSERT_NE(sale, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Zandrel: refused: No free box place", sale), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\n  No free box place\n", sale), std::string::npos) << r.output;

  Database& after = Saved();
  EXPECT_EQ(stableHorses(after), own);
  EXPECT_EQ(Int(after, "Joueurs.Tresorerie", ROW_KEY, kPlayer), treasury);
  EXPECT_EQ(Int(after, "Joueurs.Budget_Achat", ROW_KEY, kPlayer), Int(db, "Joueurs.Budget_Achat", ROW_KEY, kPlayer));
}

// The horses of the sale left at the leaving of the auction, its second
// visit and the week's end: leaving loses no horse. The horse on sale when
// the player leaves is sold as its clock runs out; the others stay for sale
// and the second visit goes on with them; the week's end sells those left
// without the player (the computer bidders bid on each), then closes the
// sale.
TEST_F(RulesTest, LeavingTheAuctionLosesNoHorseAndTheWeeksEndSellsTheRest) {
  ASSERT_NO_FATAL_FAILURE(Prepare("auction_save.txt"));
  Database& db = Saved();
  std::set<int32_t> forSale;
  for (int32_t i = 0; i < Rows(db, "Chevaux"); ++i)
    if (Int(db, "Chevaux.fkIDVente_Type", ROW_INDEX, i) == 1) forSale.insert(Int(db, "Chevaux.Cheval_ID", ROW_INDEX, i));
  const int32_t offered = static_cast<int32_t>(forSale.size());
  ASSERT_GT(offered, 2);

  const ProgramRun r = Continue("auction_leave.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string left = "  Horses left to sell: ";
  const size_t first = r.output.find("== [auction] Auction");
  ASSERT_NE(first, std::string::npos) << r.output;
  const size_t second = r.output.find("== [auction] Auction", first + 1);
  ASSERT_NE(second, std::string::npos) << r.output;
  // The screen says what leaving does.
  EXPECT_NE(r.output.find("\n  Leaving: the horse on sale goes to the best bid;\n", first), std::string::npos) << r.output;
  EXPECT_EQ(After(r.output.substr(first), left), offered) << r.output;
  // Each leaving closes the horse on sale only: sold (named) or not sold.
  const std::string visit = r.output.substr(first, second - first);
  const int32_t soldFirst = static_cast<int32_t>(Times(visit, "  Sold to "));
  EXPECT_EQ(soldFirst + static_cast<int32_t>(Times(visit, "  Not sold\n")), 1) << visit;
  EXPECT_TRUE(r.Has("Zandrel: left the sale, " + std::to_string(offered - 1) + " horses left to sell")) << r.output;
  // The second visit goes on with every horse not sold.
  EXPECT_EQ(After(r.output.substr(second), left), offered - soldFirst) << r.output;
  const size_t week = r.output.find("Zandrel: the week's end sold ");
  ASSERT_NE(week, std::string::npos) << r.output;
  const int32_t soldBefore = static_cast<int32_t>(Times(r.output.substr(0, week), "  Sold to "));
  const int32_t soldAtEnd = After(r.output, "Zandrel: the week's end sold ");
  EXPECT_GT(soldAtEnd, 0) << r.output;
  EXPECT_EQ(After(r.output, "Zandrel: the week's end sold " + std::to_string(soldAtEnd) + " of the "),
            offered - soldBefore)
      << r.output;

  // The sale is closed: no horse is for sale any more, and every horse
  // sold went to a computer stable.
  Database& after = Saved();
  int32_t kept = 0;
  for (int32_t i = 0; i < Rows(after, "Chevaux"); ++i) {
    EXPECT_NE(Int(after, "Chevaux.fkIDVente_Type", ROW_INDEX, i), 1) << i;
    if (forSale.count(Int(after, "Chevaux.Cheval_ID", ROW_INDEX, i)) == 0) continue;
    ++kept;
    EXPECT_NE(Int(after, "Chevaux.fkIDEcurie", ROW_INDEX, i), Stable()) << i;
  }
  EXPECT_EQ(kept, soldBefore + soldAtEnd);
}

// ------------------------------------------------------------ odds and bets

// The runners of a meeting screen's page as shown, each with its odds (its
// jockey, the last column of its line, left out), by start number; the
// tip under the number 0.
std::map<int32_t, std::string> RunnersAndOdds(const std::string& screen) {
  std::map<int32_t, std::string> shown;
  const size_t tip = screen.find("\n  Tip: ");
  if (tip != std::string::npos) shown[0] = screen.substr(tip + 1, screen.find('\n', tip + 1) - tip - 1);
  const size_t header = screen.find("\n  Runners (Odds, Jockey):\n");
  if (header == std::string::npos) return shown;
  for (size_t line = screen.find('\n', header + 1) + 1; line < screen.size();) {
    const size_t end = std::min(screen.find('\n', line), screen.size());
    std::string text = screen.substr(line, end - line);
    line = end + 1;
    if (text.rfind("  > ", 0) == 0) text.replace(0, 4, "    ");
    if (text.rfind("    ", 0) != 0 || !std::isdigit(static_cast<unsigned char>(text[4]))) break;
    const size_t jockey = text.rfind("  ");
    if (jockey > 4) text.resize(jockey);
    shown[std::atoi(text.c_str() + 4)] = text;
  }
  return shown;
}

// The player's horse entered in race 1, then its jockey changed four times:
// the race shows the odds and the tip it was priced with at the entry each
// time, and is priced only once. A bet on runner 1 names its runner on the
// meeting; a second B, on runner 2, is refused with the bet already placed
// and makes no bet.
TEST_F(RulesTest, AJockeyChangeKeepsTheOddsAndEachBetSaysItsRunner) {
  ASSERT_NO_FATAL_FAILURE(Prepare("meeting_save.txt"));
  Database& db = Saved();
  const Race one = MeetingRace(db, 1);
  const std::vector<int32_t> h = PickHorses(db, {[&](int32_t x) {
    const int32_t age = Int(db, "Chevaux.Age", ROW_KEY, x);
    return Int(db, "Chevaux.fkIDRace", ROW_KEY, x) == one.breed && age >= one.ageMin && age <= one.ageMax;
  }});
  ASSERT_EQ(h.size(), 1u);
  Give(h[0]);
  const int32_t bets = Rows(db, "Paris");

  const ProgramRun r = Continue("meeting_jockey_bets.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t entered = r.output.find("Zandrel: player 1 enters " + NameOf(h[0]) + " as number ");
  ASSERT_NE(entered, std::string::npos) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: the entry in race 1 is ridden by jockey "), 4u) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: priced race 1\n"), 1u) << r.output;
  std::map<int32_t, std::string> first;
  int32_t screens = 0;
  for (size_t at = r.output.find("== [meeting]", entered); at != std::string::npos;
       at = r.output.find("== [meeting]", at + 1), ++screens) {
    const std::map<int32_t, std::string> shown = RunnersAndOdds(r.output.substr(at, r.output.find("\n== [", at + 1) - at));
    ASSERT_EQ(shown.count(0), 1u) << "no tip on meeting screen " << screens;
    ASSERT_GE(shown.size(), 10u) << "meeting screen " << screens;
    for (const auto& [number, text] : shown) {
      const auto known = first.emplace(number, text);
      EXPECT_EQ(text, known.first->second) << "meeting screen " << screens << " after the entry";
    }
  }
  EXPECT_GE(screens, 8) << r.output;  // E, J x4, B, Right, B

  // The bet names start number 1 and its horse, on the meeting and in the
  // refusal of the second.
  Database& after = Saved();
  std::string number1;
  for (int32_t i = 0; i < Rows(after, "CurrentRace_Inscriptions"); ++i)
    if (Int(after, "CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, i) == one.key &&
        Int(after, "CurrentRace_Inscriptions.ClassementGrille", ROW_INDEX, i) == 1)
      number1 = Name(after, Int(after, "CurrentRace_Inscriptions.fkIDCheval", ROW_INDEX, i));
  ASSERT_FALSE(number1.empty());
  const std::string bet = "1000 $, Win on 1. " + number1;
  EXPECT_TRUE(r.Has("Zandrel: bet 1000 on number 1 at ")) << r.output;
  EXPECT_TRUE(r.Has("\n  Bet placed: " + bet + "\n")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: refused: You have already bet on this race: " + bet + "\n")) << r.output;
  EXPECT_TRUE(r.Has("\n  You have already bet on this race: " + bet + "\n")) << r.output;
  ASSERT_EQ(Rows(after, "Paris"), bets + 1);
  EXPECT_EQ(after.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, bets, 0), 1);
}

// ------------------------------------------------------------ objectives

// A treasury of 15,000,000 reaches objective 4 (a treasury above 10,000,000)
// and not 3: the week's end marks it reached once, the information names
// it, the next week posts no second one, and the season lists the
// objectives the week checks by their numbers.
TEST_F(RulesTest, AnObjectiveReachedIsNamedMarkedOnceAndListedByItsNumber) {
  ASSERT_NO_FATAL_FAILURE(Prepare("stable_save.txt"));
  Database& db = Saved();
  db.SetIntData("Joueurs.Tresorerie", ROW_KEY, kPlayer, 15000000);
  for (int32_t key = 1; key <= 10; ++key) ASSERT_EQ(Int(db, "Objectifs.bReachedNormal", ROW_KEY, key), 0) << key;

  const ProgramRun r = Continue("objectives_rules.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Times(r.output, "Zandrel: objective "), 1u) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: objective 4. A treasury above 10,000,000 reached")) << r.output;
  EXPECT_TRUE(r.Has("  Informations:\n    Objective reached: 4. A treasury above 10,000,000\n")) << r.output;
  // The last stable screen (the second week's) has no objective to report.
  const size_t lastStable = r.output.rfind("== [stable]");
  ASSERT_NE(lastStable, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Objective reached", lastStable), std::string::npos) << r.output.substr(lastStable);
  const size_t season = r.output.find("== [season] Season");
  ASSERT_NE(season, std::string::npos) << r.output;
  const std::string screen = r.output.substr(season, r.output.find("\n== [", season + 1) + 1 - season);
  for (const char* line : {"1. A renown of 90: No", "2. A renown of 70: No", "3. A treasury above 20,000,000: No",
                           "4. A treasury above 10,000,000: Yes", "9. The gallopers' record time: No",
                           "10. The trotters' record time: No"})
    EXPECT_NE(screen.find(std::string("\n  ") + line + "\n"), std::string::npos) << line << "\n" << screen;

  Database& after = Saved();
  for (int32_t key = 1; key <= 10; ++key)
    EXPECT_EQ(Int(after, "Objectifs.bReachedNormal", ROW_KEY, key), key == 4 ? 1 : 0) << key;
  for (int32_t i = 0; i < Rows(after, "Informations"); ++i)
    EXPECT_NE(Int(after, "Informations.fkIDformated_Text", ROW_INDEX, i), 310) << i;
}

// A signed amount as the budget writes it, "+ 123 $" or "- 123 $", at the
// start of text; false when it is not one.
bool SignedAmount(const std::string& text, int64_t* amount) {
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-') || text[1] != ' ' || !std::isdigit(text[2])) return false;
  *amount = std::atoll(text.c_str() + 2) * (text[0] == '-' ? -1 : 1);
  return true;
}

// The stable's "Last week:" line: income, spending and balance.
bool LastWeek(const std::string& stable, int64_t* income, int64_t* spending, int64_t* balance) {
  const std::string marker = "Last week: ";
  const size_t at = stable.find(marker);
  if (at == std::string::npos) return false;
  const std::string line = stable.substr(at + marker.size(), stable.find('\n', at) - at - marker.size());
  const size_t second = line.find("   ");
  const size_t equals = line.find("   = ");
  if (second == std::string::npos || equals == std::string::npos) return false;
  int64_t out = 0;
  if (!SignedAmount(line, income) || !SignedAmount(line.substr(second + 3), &out)) return false;
  *spending = -out;
  *balance = std::atoll(line.c_str() + equals + 5);
  return true;
}

// A loan in its last week, a week whose bets lost 50,000, a horse put up
// for sale that finds a buyer. Each amount's sign is written once; the sale
// names the price booked on the horse sales line; the week's end books the
// loan's last repayment on last week's budget, whose balance is what the
// treasury moved; a loan just taken shows its whole term left; the
// season's plot names its top as the highest week's treasury.
TEST_F(RulesTest, TheMoneyWordsSayWhatWasBookedAndALoanCountsItsWeeks) {
  ASSERT_NO_FATAL_FAILURE(Prepare("stable_save.txt"));
  Database& db = Saved();
  const int32_t loan = Int(db, "Emprunt.Emprunt_ID", ROW_INDEX, 0);
  const int32_t repayment = Int(db, "Emprunt.Remb_Hebdo", ROW_KEY, loan);
  const int32_t term = 52 * Int(db, "Emprunt.Duree", ROW_KEY, loan);
  ASSERT_GT(repayment, 0);
  ASSERT_GT(term, 1);
  db.SetIntData("Joueurs.fkIDEmprunt", ROW_KEY, kPlayer, loan);
  db.SetIntData("Joueurs.Emprunt_DureeRest", ROW_KEY, kPlayer, 1);
  db.SetIntData("Joueurs.Budget_GainPari", ROW_KEY, kPlayer, -50000);
  // A renown of 5 finds a buyer for every horse on sale.
  db.SetFloatData("Joueurs.Renom", ROW_KEY, kPlayer, 5.0f);
  int32_t horse = 0;
  for (int32_t i = 0; i < Rows(db, "Chevaux") && horse == 0; ++i)
    if (Int(db, "Chevaux.fkIDEcurie", ROW_INDEX, i) == Stable()) horse = Int(db, "Chevaux.Cheval_ID", ROW_INDEX, i);
  ASSERT_NE(horse, 0);
  db.SetIntData("Chevaux.fkIDVente_Type", ROW_KEY, horse, 2);
  const int32_t treasury = Int(db, "Joueurs.Tresorerie", ROW_KEY, kPlayer);

  const ProgramRun r = Continue("money_words.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("+ -"), std::string::npos) << r.output;
  const size_t budget = r.output.find("Budget of the week:\n");
  ASSERT_NE(budget, std::string::npos) << r.output;
  EXPECT_EQ(r.output.compare(budget + 20, 6, "    - "), 0) << r.output.substr(budget, 80);
  // The running loan in its last week.
  EXPECT_TRUE(r.Has(", 1 week left, left to pay " + std::to_string(repayment) + " $")) << r.output;

  // The week's end: the sale at its price, the loan's last repayment, and
  // a balance that is the treasury's move.
  const std::string weekEnd = "Zandrel: week ";
  const size_t end = r.output.find(weekEnd);
  ASSERT_NE(end, std::string::npos) << r.output;
  const int32_t after = After(r.output.substr(end), ", treasury ");
  const size_t stableAt = r.output.find("== [stable]", end);
  ASSERT_NE(stableAt, std::string::npos) << r.output;
  const std::string stable = r.output.substr(stableAt, r.output.find("\n== [", stableAt + 1) - stableAt);
  int64_t income = 0, spending = 0, balance = 0;
  ASSERT_TRUE(LastWeek(stable, &income, &spending, &balance)) << stable;
  EXPECT_LT(income, 0) << stable;
  EXPECT_EQ(balance, income - spending) << stable;
  // The lines booked before the week's end had moved the treasury already.
  const auto line = [&](const char* column) {
    return static_cast<int64_t>(Int(Edited(), std::string("Joueurs.") + column, ROW_KEY, kPlayer));
  };
  const int64_t booked = line("Budget_Emprunt") + line("Budget_VenteChevaux") + line("Budget_GainCourse") +
                         line("Budget_GainPari") - line("Budget_FraisCourse") - line("Budget_Achat") -
                         line("Budget_Divers");
  EXPECT_EQ(balance - booked, static_cast<int64_t>(after) - treasury) << stable;
  EXPECT_NE(stable.find("loan repayment 0 $ (" + std::to_string(repayment) + " $)"), std::string::npos) << stable;
  const std::string sold = "A horse was sold: " + NameOf(horse) + " (price ";
  const size_t saleAt = stable.find(sold);
  ASSERT_NE(saleAt, std::string::npos) << stable;
  const int32_t price = std::atoi(stable.c_str() + saleAt + sold.size());
  EXPECT_GT(price, 0);
  EXPECT_NE(stable.find("horse sales 0 $ (" + std::to_string(price) + " $)"), std::string::npos) << stable;

  // A loan just taken has its whole term left.
  const size_t taken = r.output.find("Zandrel: loan of ", end);
  ASSERT_NE(taken, std::string::npos) << r.output;
  const size_t loans = r.output.find("== [loans]", taken);
  ASSERT_NE(loans, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(", " + std::to_string(term) + " weeks left, left to pay " +
                              std::to_string(static_cast<int64_t>(term) * repayment) + " $",
                          loans),
            std::string::npos)
      << r.output.substr(loans);
  // The season's plot names what its values are.
  const size_t season = r.output.find("== [season]", taken);
  ASSERT_NE(season, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  Treasury, highest week: ", season), std::string::npos) << r.output.substr(season);
  EXPECT_NE(r.output.find("  lowest week: ", season), std::string::npos) << r.output.substr(season);
  EXPECT_EQ(Int(Saved(), "Joueurs.fkIDEmprunt", ROW_KEY, kPlayer), loan);
}

}  // namespace

