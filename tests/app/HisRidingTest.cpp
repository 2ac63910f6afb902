// His own horse ridden by the sample game's rider in watched races of every
// kind, as a new career plays them (the first horses of the market bought,
// the weeks ended up to the meeting, the first of his horses that may run
// entered and the race watched at the fast speed; the replays are written by
// tools/scripts/ride_trials.py). The results screen's log line gives his
// place and time and the others' times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
  // takesReins: whether the log must say he rode; asked: he asked a pace,
  // and the log says either that he rides or why the jockey kept the horse.
  FieldTimes Watch(const std::string& replay, bool takesReins, bool asked = false) {
    folder_.CopySampleData();
    const ProgramRun r =
        Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/" + replay));
    EXPECT_EQ(r.status, 0) << r.output;
    // His jockey rides until he asks a pace of his own.
    if (asked) {
      EXPECT_TRUE(r.Has("Zandrel: the player rides runner ") || r.Has(" is spent, the jockey rides him home ("))
          << r.output;
    } else {
      EXPECT_EQ(r.Has("Zandrel: the player rides runner "), takesReins) << r.output;
    }
    EXPECT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
    const FieldTimes f = ReadFieldTimes(r.output);
    EXPECT_GT(f.his, 0.0f) << r.output;
    EXPECT_FALSE(f.others.empty()) << r.output;
    last_ = r;
    return f;
  }
  // The last replay's run.
  ProgramRun last_;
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

// His ride against his jockey's in the same race, each a replay of
// tools/scripts/ride_trials.py. He takes the reins late as the README
// advises for a galloper (over hurdles Up four times at 600 m to go, on the
// flat Up six times at 400 m to go, with the whip every five seconds; a
// trotter, which the README leaves to his driver, with Up four times at
// 600 m to go) or at the off, pushed to the most he may ask (reckless):
// his rider holds the pace asked within what the energy left pays for, and
// the jockey takes the horse back (or keeps it) only when that no longer
// pays for the field's pace (the log says so with both paces). A reckless
// ride places him worse in every kind of race; the late ride over hurdles
// places him better than his jockey alone in its race (there his energy no
// longer pays for the field's pace at the Up, so the jockey keeps him, and
// the whip gains the places); on the flat and in harness a late ride may
// place him better or worse, race by race.
enum class Outcome { kBetter, kWorse, kAny };
struct Against {
  const char* ridden;
  const char* none;
  Outcome outcome;
};

void PrintTo(const Against& ride, std::ostream* out) { *out << ride.ridden; }

class HisRideTest : public HisRidingTest, public ::testing::WithParamInterface<Against> {};

TEST_P(HisRideTest, RidingWellPaysAndRidingRecklesslyCosts) {
  const Against& ride = GetParam();
  const FieldTimes jockey = Watch(ride.none, false);
  EXPECT_FALSE(last_.Has(" is spent, ")) << last_.output;
  const FieldTimes his = Watch(ride.ridden, true, true);
  if (HasFailure()) return;
  if (ride.outcome == Outcome::kWorse) {
    EXPECT_GT(his.place, jockey.place) << "ridden " << his.his << " s, his jockey " << jockey.his << " s";
  } else if (ride.outcome == Outcome::kBetter) {
    EXPECT_LT(his.place, jockey.place) << "ridden " << his.his << " s, his jockey " << jockey.his << " s";
  }
  // Taken back only when spent: the energy left then pays for less than the
  // field's pace.
  const std::string spent = " is spent, the jockey rides him home (his energy left pays for ";
  const size_t at = last_.output.find(spent);
  if (at != std::string::npos) {
    float pays = 0.0f, field = 0.0f;
    ASSERT_EQ(std::sscanf(last_.output.c_str() + at + spent.size(), "%f m/s to the post, the field runs %f", &pays,
                          &field),
              2)
        << last_.output.substr(at, 200);
    // Both paces are logged to a tenth.
    EXPECT_LE(pays, std::max(field, 8.0f)) << last_.output.substr(at, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HisRideTest,
                         ::testing::Values(Against{"ride_hurdles_late.txt", "ride_hurdles_none.txt", Outcome::kBetter},
                                           Against{"ride_flat_late.txt", "ride_flat_plain.txt", Outcome::kAny},
                                           Against{"ride_trot_late.txt", "ride_trot_none.txt", Outcome::kAny},
                                           Against{"ride_hurdles_reckless.txt", "ride_hurdles_plain.txt", Outcome::kWorse},
                                           Against{"ride_flat_reckless.txt", "ride_flat_none.txt", Outcome::kWorse},
                                           Against{"ride_trot_reckless.txt", "ride_trot_none.txt", Outcome::kWorse}),
                         [](const ::testing::TestParamInfo<Against>& info) {
                           std::string name = info.param.ridden;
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
