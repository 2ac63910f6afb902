// His own horse ridden by the sample game's rider in watched races of every
// kind, as a new career plays them (the first horses of the market bought,
// the weeks ended up to the meeting, the first of his horses that may run
// entered and the race watched at the fast speed; the replays are written by
// tools/scripts/ride_trials.py). The results screen's log line gives his
// place and time and the others' times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

using apptest::ProgramRun;

// His place and time and the others' times, as the results log them; a
// runner that broke its gait or never finished is left out of the others.
struct FieldTimes {
  int32_t place = 0;
  int32_t runners = 0;
  float his = -1.0f;
  std::vector<float> others;
  float Slowest() const { return others.empty() ? 0.0f : *std::max_element(others.begin(), others.end()); }
};

FieldTimes ReadFieldTimes(const std::string& log) {
  FieldTimes f;
  const std::string marker = "Zandrel: his runner placed ";
  const size_t at = log.find(marker);
  if (at == std::string::npos) return f;
  std::string line = log.substr(at + marker.size(), log.find('\n', at) - at - marker.size());
  for (char& c : line)
    if (c == ';') c = ' ';
  std::istringstream in(line);
  std::string of, word, the, others, inWord;
  in >> f.place >> of >> f.runners >> word >> f.his >> word >> the >> others >> inWord;
  for (std::string t; in >> t && t != "s";) {
    const float seconds = std::strtof(t.c_str(), nullptr);
    if (seconds < 1199.0f) f.others.push_back(seconds);
  }
  return f;
}

class HisRidingTest : public apptest::GameProgramTest {
protected:
  FieldTimes Watch(const std::string& replay, bool takesReins) {
    folder_.CopySampleData();
    const ProgramRun r =
        Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/" + replay));
    EXPECT_EQ(r.status, 0) << r.output;
    // His jockey rides until he asks a pace of his own.
    EXPECT_EQ(r.Has("Zandrel: the player rides runner "), takesReins) << r.output;
    EXPECT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
    const FieldTimes f = ReadFieldTimes(r.output);
    EXPECT_GT(f.his, 0.0f) << r.output;
    EXPECT_FALSE(f.others.empty()) << r.output;
    return f;
  }
};

// A watched race of his: the replay, and what it must show. With no
// orders his horse finishes within 2 % of the slowest of the others; ridden
// the simple way the README tells (his jockey rides and, on a galloper, he
// gives the whip every five seconds over the last 600 m), or taking the
// reins with Up four times at 600 m to go, it places no worse than the
// field's median, and wins where the case says so.
struct Ride {
  const char* replay;
  bool orders;
  bool wins;
  bool takesReins;
};

void PrintTo(const Ride& ride, std::ostream* out) { *out << ride.replay; }

class HisRaceTest : public HisRidingTest, public ::testing::WithParamInterface<Ride> {};

TEST_P(HisRaceTest, HisRiderKeepsHimWithTheFieldAndTheSimpleRidingPlacesHim) {
  const Ride& ride = GetParam();
  const FieldTimes f = Watch(ride.replay, ride.takesReins);
  if (HasFailure()) return;
  if (!ride.orders) {
    EXPECT_LE(f.his, f.Slowest() * 1.02f) << "his time against the slowest of the others, " << f.Slowest() << " s";
  } else {
    EXPECT_LE(f.place, (f.runners + 1) / 2) << "his place of " << f.runners;
    if (ride.wins) {
      EXPECT_EQ(f.place, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HisRaceTest,
                         ::testing::Values(Ride{"ride_flat_none.txt", false, false, false},
                                           Ride{"ride_trot_none.txt", false, false, false},
                                           Ride{"ride_flat_simple.txt", true, true, false},
                                           Ride{"ride_hurdles_simple.txt", true, false, false},
                                           Ride{"ride_flat_reins.txt", true, false, true}),
                         [](const ::testing::TestParamInfo<Ride>& info) {
                           std::string name = info.param.replay;
                           name = name.substr(0, name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name;
                         });

// The results' line reads back as it was written.
TEST(FieldTimesTest, TheResultsLineGivesHisPlaceTimeAndTheOthersTimes) {
  const FieldTimes f = ReadFieldTimes(
      "x\nZandrel: his runner placed 3 of 5 in 101.5 s; the others in 99.0 100.2 102.0 1200.0 s\ny\n");
  EXPECT_EQ(f.place, 3);
  EXPECT_EQ(f.runners, 5);
  EXPECT_FLOAT_EQ(f.his, 101.5f);
  EXPECT_EQ(f.others, (std::vector<float>{99.0f, 100.2f, 102.0f}));
  EXPECT_FLOAT_EQ(f.Slowest(), 102.0f);
}

}  // namespace
