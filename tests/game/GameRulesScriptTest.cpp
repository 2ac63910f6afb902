// The rules of a career game played headless: bndrun --game runs the checks
// of tests/game/scripts/rules.bnd on a new world made from the sample
// new-game database, and this test reads the "CHECK name value" lines they
// print.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "tests/core/TestPaths.h"

namespace {

namespace fs = std::filesystem;

class GameRulesScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zd_rules_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs an entry of the rules script in the test's folder on the game
  // database; the exit status, the output, and the checks it printed.
  struct Run {
    int status = -1;
    std::string output;
    std::map<std::string, long> checks;
  };
  Run Play(const std::string& entry, const std::string& gameDatabase) {
    Run r;
    const std::string command = "cd '" + folder_.string() + "' && '" + zdtest::ProgramPath("bndrun") + "' '" +
                                zdtest::SourceDir() + "/tests/game/scripts/rules.bnd' " + entry + " --game '" +
                                gameDatabase + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      r.output += line;
      std::istringstream words(line);
      std::string tag, name;
      long value = 0;
      if (words >> tag >> name >> value && tag == "CHECK") r.checks[name] = value;
    }
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  Run PlayNewGame(const std::string& entry) { return Play(entry, zdtest::SourceDir() + "/data/game/NewGame.bdb"); }

  std::string Bytes(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

// A race priced again (the meeting screen prices it each time it shows it)
// gets the mean places of its new runs, not their sum with the old odds.
TEST_F(GameRulesScriptTest, OddsStayInTheirRangeHoweverOftenARaceIsPriced) {
  const Run r = PlayNewGame("Odds");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(r.checks.at("odds_priced"), 3) << r.output;
  EXPECT_EQ(r.checks.at("odds_out_of_range"), 0) << r.output;
}

// Pricing a race runs it five times without recording a result: no entry
// of any race keeps a place, a time, race orders or a pace-break mark from
// those runs, so none is marked disqualified before its race. The races
// run on the sample courses, where trotters break their gait.
TEST_F(GameRulesScriptTest, PricingTheRacesChangesNoEntry) {
  fs::create_directory_symlink(zdtest::SourceDir() + "/data/msh", folder_ / "msh");
  const Run r = PlayNewGame("Pricing");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(r.checks.at("priced_races"), 10) << r.output;
  EXPECT_EQ(r.checks.at("entries_changed"), 0) << r.output;
  EXPECT_EQ(r.checks.at("entries_marked"), 0) << r.output;
}

// No race list names one jockey on two runners: a jockey rides one runner of
// a race, and no two jockeys share a name.
TEST_F(GameRulesScriptTest, NoRaceListShowsAJockeyTwice) {
  const Run r = PlayNewGame("Jockeys");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(r.checks.at("meetings"), 5) << r.output;
  EXPECT_EQ(r.checks.at("jockey_doubles"), 0) << r.output;
  EXPECT_EQ(r.checks.at("runners_without_jockey"), 0) << r.output;
}

// Horses deleted during a season (unsold sale horses, retired ones,
// boarders) leave no calendar place and no pedigree link for the next horse
// of their key.
TEST_F(GameRulesScriptTest, ADeletedHorseLeavesNothingToItsKey) {
  const Run r = PlayNewGame("Keys");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(r.checks.at("horses"), 100) << r.output;
  EXPECT_EQ(r.checks.at("places_of_horses_that_never_raced"), 0) << r.output;
  EXPECT_EQ(r.checks.at("bad_parent_links"), 0) << r.output;
}

// The sample world lists the objectives the week checks, and one reached
// is reported.
TEST_F(GameRulesScriptTest, TheWeekReportsAnObjectiveReached) {
  const Run r = PlayNewGame("Objectives");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.checks.at("objectives"), 10) << r.output;
  EXPECT_GE(r.checks.at("objective_informations"), 1) << r.output;
}

// A game saved and continued plays on exactly as the game that was not
// stopped: same seed, same weeks, the same bytes in the end.
TEST_F(GameRulesScriptTest, AContinuedGamePlaysOnAsThePlayedOne) {
  const Run played = PlayNewGame("Played");
  ASSERT_EQ(played.status, 0) << played.output;
  ASSERT_EQ(played.checks.count("played"), 1u) << played.output;
  const Run continued = Play("Continued", (folder_ / "week12.bdb").string());
  ASSERT_EQ(continued.status, 0) << continued.output;
  ASSERT_EQ(continued.checks.count("continued"), 1u) << continued.output;
  const std::string a = Bytes("played.bdb");
  const std::string b = Bytes("continued.bdb");
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "the continued game differs from the played one";
}

}  // namespace
