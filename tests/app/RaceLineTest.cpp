// What the race view tells the player of his own race, read from the log
// of the game played by its replay (race_line_keys.txt: his hurdle race
// watched at the normal speed, the reins taken with Up and given back with
// Down a few seconds after the off, then eight times faster, his horse
// pushed with Up until it is spent): the race line, drawn as each second
// of the race's clock comes, and the rider's keys the key help offers as
// the reins change hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/app/RaceLineLog.h"

namespace {

using apptest::ProgramRun;
using apptest::RaceLine;

class RaceLineTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { folder_.CopySampleData(); }

  // The run of the replay, up to the results screen.
  std::string WatchHisRace() {
    const ProgramRun r =
        Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/race_line_keys.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    const size_t results = r.output.find("== [results] Results");
    EXPECT_NE(results, std::string::npos) << r.output;
    results_ = results == std::string::npos ? "" : r.output.substr(results);
    return r.output.substr(0, results);
  }
  std::string results_;
};

// The race line shows the race's clock from the off: 0 while the runners
// wait for it, and his own time as he reaches the post (the results give
// it). It is drawn again as each second of that clock comes, at the normal
// speed and eight times faster alike: no second is left out.
TEST_F(RaceLineTest, TheRaceLineShowsTheRacesClockFromTheOffAtEverySecondAtBothSpeeds) {
  const std::string race = WatchHisRace();
  const std::vector<RaceLine> lines = apptest::RaceLines(race);
  ASSERT_FALSE(lines.empty()) << race;
  const size_t off = race.find("Zandrel: the runners are off");
  const size_t fast = race.find("Zandrel: game speed 8");
  ASSERT_NE(off, std::string::npos) << race;
  ASSERT_NE(fast, std::string::npos) << race;
  float his = 0.0f;
  const size_t placed = results_.find("Zandrel: his runner placed ");
  ASSERT_NE(placed, std::string::npos) << results_;
  ASSERT_EQ(std::sscanf(results_.c_str() + placed, "Zandrel: his runner placed %*d of %*d in %f s", &his), 1);

  int32_t waiting = 0, slow = 0, quick = 0, running = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const RaceLine& line = lines[i];
    // The clock stands at 0 until the off, and the runners are away
    // within its first second.
    if (line.at < off) {
      ++waiting;
      EXPECT_EQ(line.clock, 0) << "before the off: " << race.substr(line.at, 80);
      EXPECT_EQ(line.done, 0) << race.substr(line.at, 80);
    }
    EXPECT_TRUE(line.done > 0 || line.clock <= 1) << "no ground run yet: " << race.substr(line.at, 80);
    if (i > 0) {
      const int32_t step = line.clock - lines[i - 1].clock;
      EXPECT_TRUE(step == 0 || step == 1) << "from " << lines[i - 1].clock << " s to " << line.clock << " s at "
                                          << (line.at < fast ? "the normal speed" : "the fast speed");
    }
    if (line.at > off && line.clock > 0) ++(line.at < fast ? slow : quick);
    if (line.done < line.total) running = line.clock;
  }
  EXPECT_GT(waiting, 0);
  EXPECT_GE(slow, 5) << "seconds of the race drawn at the normal speed";
  EXPECT_GE(quick, 100) << "seconds of the race drawn at the fast speed";
  // The last line drawn before he reached the post shows the last whole
  // second before his time.
  EXPECT_LE(static_cast<float>(running), his) << "his time " << his << " s";
  EXPECT_GE(static_cast<float>(running), his - 2.0f) << "his time " << his << " s";
}

// The key help offers Up/Down until his spent horse goes home with the
// jockey, and J and I only while he rides: from the race screen's first
// frame, where his jockey rides, no row offers them; the rows change as he
// takes the reins and as his jockey takes them back, and J gives the jump
// order only then.
TEST_F(RaceLineTest, TheKeyHelpOffersJAndIOnlyWhileHeRides) {
  const std::string race = WatchHisRace();
  const std::string offered = "Zandrel: the rider's keys offered: ";
  const std::string pace = "[Up/Down] Faster/Slower";
  const std::string riding = pace + ", [J] Jump, [I] Ride: recovery";
  // The keys the line at `at` says the key help offers.
  const auto keysAt = [&](size_t at) {
    if (at >= race.size() || race.compare(at, offered.size(), offered) != 0) return std::string("(not said)");
    return race.substr(at + offered.size(), race.find('\n', at) - at - offered.size());
  };
  const size_t view = race.find("== [race] ");
  ASSERT_NE(view, std::string::npos) << race;
  EXPECT_EQ(keysAt(race.find(offered, view)), pace);

  int32_t taken = 0, given = 0;
  bool spent = false, rides = false;
  int32_t jumpsRiding = 0, jumpsOtherwise = 0;
  for (size_t at = view, end = 0; at < race.size(); at = end + 1) {
    end = std::min(race.find('\n', at), race.size());
    const std::string line = race.substr(at, end - at);
    // The rows the screen draws (the log keeps each).
    if (line.rfind("  [J]", 0) == 0 || line.rfind("  [I]", 0) == 0) {
      EXPECT_TRUE(rides) << "a row offers J or I while the jockey rides: " << line;
    } else if (line.rfind("Zandrel: the player rides runner ", 0) == 0) {
      ++taken;
      EXPECT_EQ(keysAt(end + 1), riding) << line;
      rides = true;
    } else if (line.rfind("Zandrel: the jockey rides runner ", 0) == 0) {
      ++given;
      EXPECT_EQ(keysAt(end + 1), spent ? "none" : pace) << line;
      rides = false;
    } else if (line.find(" is spent, the jockey rides him home") != std::string::npos) {
      spent = true;
    } else if (line.rfind("Zandrel: the jump order for runner ", 0) == 0) {
      ++(rides ? jumpsRiding : jumpsOtherwise);
    }
  }
  // Up, Down, then Up again: he took the reins twice and gave them back
  // or lost them twice.
  EXPECT_GE(taken, 2) << race;
  EXPECT_GE(given, 2) << race;
  EXPECT_GT(jumpsRiding, 0) << race;
  EXPECT_EQ(jumpsOtherwise, 0) << race;
}

}  // namespace
