// The host's race passes: secret, one a player, for one race row and from
// one address; a new pass or the player's leaving takes the old one back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/RacePasses.h"

namespace {

constexpr uint32_t kJoiner = 0x0A000002;  // 10.0.0.2
constexpr uint32_t kOther = 0x0A000003;

TEST(RacePassesTest, APassNamesItsPlayerForItsRaceFromItsAddressOnly) {
  RacePasses passes;
  const std::string ami = passes.Issue(2, kJoiner, 4);
  const std::string bob = passes.Issue(3, kOther, 4);
  ASSERT_EQ(ami.size(), RacePasses::kLength);
  EXPECT_EQ(ami.find_first_not_of("0123456789abcdef"), std::string::npos) << ami;
  EXPECT_NE(ami, bob);
  EXPECT_EQ(passes.Find(ami.c_str(), kJoiner, 4), 2);
  EXPECT_EQ(passes.Find(bob.c_str(), kOther, 4), 3);
  struct Case {
    std::string pass;
    uint32_t address;
    int32_t row;
  };
  const Case refused[] = {
      {ami, kOther, 4},          // from another machine
      {ami, kJoiner, 5},         // for another race
      {bob, kJoiner, 4},         // another player's pass from this machine
      {ami.substr(1), kJoiner, 4},
      {ami + "0", kJoiner, 4},
      {"", kJoiner, 4},
      {"2", kJoiner, 4},         // the player's key or login is no pass
  };
  for (const Case& c : refused) EXPECT_EQ(passes.Find(c.pass.c_str(), c.address, c.row), -1) << c.pass;
  EXPECT_EQ(passes.Find(nullptr, kJoiner, 4), -1);

  // The next race's pass replaces the last; leaving takes it back.
  const std::string next = passes.Issue(2, kJoiner, 5);
  EXPECT_EQ(passes.Find(ami.c_str(), kJoiner, 4), -1);
  EXPECT_EQ(passes.Find(next.c_str(), kJoiner, 5), 2);
  passes.Revoke(2);
  EXPECT_EQ(passes.Find(next.c_str(), kJoiner, 5), -1);
  EXPECT_EQ(passes.Count(), 1u);
  // Not a player: no pass.
  EXPECT_EQ(passes.Issue(0, kJoiner, 5), "");
}

// A pass is compared whole: any byte changed, added or missing, wherever it
// is, makes no pass.
TEST(RacePassesTest, APassWithAnyByteChangedIsNoPass) {
  RacePasses passes;
  const std::string pass = passes.Issue(2, kJoiner, 4);
  ASSERT_EQ(pass.size(), RacePasses::kLength);
  // A hex digit changed to another one.
  const auto changed = [&](size_t at) {
    std::string s = pass;
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
  };
  struct Case {
    const char* name;
    std::string given;
    int32_t player;
  };
  const Case cases[] = {
      {"the right pass", pass, 2},
      {"its first byte changed", changed(0), -1},
      {"its last byte changed", changed(pass.size() - 1), -1},
      {"a byte in the middle changed", changed(pass.size() / 2), -1},
      {"one byte longer", pass + "0", -1},
      {"its last byte missing", pass.substr(0, pass.size() - 1), -1},
      {"its first byte missing", pass.substr(1), -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(passes.Find(c.given.c_str(), kJoiner, 4), c.player) << c.name;
}

TEST(RacePassesTest, PassesDoNotRepeat) {
  RacePasses passes;
  std::set<std::string> seen;
  for (int32_t i = 0; i < 200; ++i) seen.insert(passes.Issue(1 + i % 7, kJoiner, i));
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
