// bndrun --game: a script with no window makes a career world from the
// sample new-game database through the game server's natives and plays
// weeks of it (the sample season script's short entry).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/TestPaths.h"

namespace {

class BndrunGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    source_ = zdtest::SourceDir();
    bndrun_ = zdtest::ProgramPath("bndrun");
  }

  // Runs bndrun with the arguments; the whole output, and the exit status.
  int Run(const std::string& arguments, std::string* output) {
    const std::string command = "'" + bndrun_ + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) *output += line;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Script() const { return "'" + source_ + "/data/scripts/season.bnd'"; }
  std::string NewGame() const { return "'" + source_ + "/data/game/NewGame.bdb'"; }

  std::string source_;
  std::string bndrun_;
};

TEST_F(BndrunGameTest, AScriptPlaysWeeksOfANewCareerGame) {
  std::string out;
  ASSERT_EQ(Run(Script() + " Short --game " + NewGame(), &out), 0) << out;
  EXPECT_NE(out.find("new career game: "), std::string::npos) << out;
  EXPECT_NE(out.find(" stables, treasury 350000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("year 2003 week 4: treasury "), std::string::npos) << out;
  // The unwatched races ran every week.
  EXPECT_NE(out.find("Num courses simulees"), std::string::npos);
}

TEST_F(BndrunGameTest, AMissingOrBadGameDatabaseIsRefused) {
  std::string out;
  EXPECT_EQ(Run(Script() + " Short --game", &out), 3);
  EXPECT_NE(out.find("--game needs a game database file"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(Run(Script() + " Short --game '" + source_ + "/data/scripts/season.bnd'", &out), 1);
  EXPECT_NE(out.find("is not a loadable game database"), std::string::npos) << out;
  // Without --game the script says what it needs and ends normally.
  out.clear();
  EXPECT_EQ(Run(Script() + " Short", &out), 0);
  EXPECT_NE(out.find("season: no game database"), std::string::npos) << out;
}

}  // namespace
