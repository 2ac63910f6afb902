// A hosted game against greedy peers (greedy_peer.py, speaking the wire
// format): compressed blocks of faulty messages, sockets opened again as fast
// as the host closes them, and a logged-in joiner who floods the host with
// entries and orders and never opens his race view. A probe player measures
// the host's longest frame while each attack lasts, and the peer the growth
// of the host's log: the host keeps its frames short, its log small, and
// room for a player who logs in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

// The line of text that starts with prefix, empty when there is none.
std::string LineOf(const std::string& text, const std::string& prefix) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(prefix, 0) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

// The number after key in line, -1 when the key is not there.
long NumberAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Bounds that a host under a sanitizer on a loaded two-core machine keeps
// with room to spare, and that a host without them misses by far: its
// longest frame while an attack lasts, and what its log grows by.
constexpr long kLongestFrameMs = 2000;
constexpr long kLogGrowth = 100000;

class HostUnderLoadTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { folder_.CopySampleData(); }

  // Hosts a game with the password "sesame", playing the replay named (a
  // replayed run shows no setup dialog), and runs greedy_peer.py in the mode
  // given against it; the host is stopped once the peer is done. Returns
  // the peer's lines; the host's log is host_.
  std::string Attack(const std::string& mode, const std::string& replay) {
    const int gamePort = apptest::FreePort(SOCK_STREAM), racePort = apptest::FreePort(SOCK_DGRAM);
    EXPECT_GT(gamePort, 0);
    EXPECT_GT(racePort, 0);
    const std::string port = std::to_string(gamePort);
    const std::string command =
        "cd '" + folder_.path + "' || exit 1; SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" + program_ +
        "' -host -password sesame -logintimeout 3 -port " + port + " -raceport " + std::to_string(racePort) +
        " --replay '" + apptest::SourceDir() + "/tests/app/replays/" + replay + "'" +
        " --seconds 900 > host.log 2>&1 & HOST=$!; python3 '" + apptest::SourceDir() +
        "/tests/app/greedy_peer.py' " + mode + " " + port + " sesame '" + folder_.path +
        "/Zandrel.log' > peer.log 2>&1; kill $HOST 2>/dev/null; wait $HOST; exit 0";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    host_ = apptest::ReadFile(folder_ / "host.log");
    return apptest::ReadFile(folder_ / "peer.log");
  }

  std::string host_;
};

// Compressed blocks that would open into thousands of faulty messages (17
// untyped values each, "Timer" events, empty messages), 2 MB each, from a
// peer that never logs in: each stalls the host a frame or two at most and
// adds a few lines to its log, and the peer is disconnected as its block's
// header comes, before anything of it is opened.
TEST_F(HostUnderLoadTest, FaultyBlocksNeitherStallTheHostNorFillItsLog) {
  const std::string peer = Attack("blocks", "host_idle.txt");
  ASSERT_NE(peer.find("probe: accepted"), std::string::npos) << peer;
  for (const char* name : {"untyped", "timer", "empty"}) {
    const std::string line = LineOf(peer, std::string("block ") + name + ": ");
    ASSERT_FALSE(line.empty()) << name << "\n" << peer;
    const long gap = NumberAfter(line, "gap "), growth = NumberAfter(line, "log ");
    EXPECT_GE(gap, 0) << line;
    EXPECT_LT(gap, kLongestFrameMs) << line;
    EXPECT_GE(growth, 0) << line;
    EXPECT_LT(growth, kLogGrowth) << line;
    EXPECT_NE(line.find(", closed"), std::string::npos) << line;
  }
  EXPECT_NE(peer.find("done"), std::string::npos) << peer;
  EXPECT_NE(host_.find("Compressed block too large before a login : disconnecting"), std::string::npos) << host_;
  EXPECT_NE(host_.find("more lines like this one in "), std::string::npos);
}

// Twenty sockets of one address that never log in, each opened again as
// soon as the host closes it: a player of another address still logs in at
// once, the host's frames stay short and its log small. The address at its
// limit of connections that have not logged in makes room among its own
// (its oldest idle one is closed for the newcomer), and the host says so.
TEST_F(HostUnderLoadTest, ReopenedSocketsDoNotKeepAPlayerOut) {
  const std::string peer = Attack("sockets", "host_idle.txt");
  ASSERT_NE(peer.find("probe: accepted"), std::string::npos) << peer;
  const long tries = NumberAfter(LineOf(peer, "honest: "), "accepted at try ");
  EXPECT_GE(tries, 1) << peer;
  EXPECT_LE(tries, 2) << peer;
  const std::string line = LineOf(peer, "sockets: ");
  EXPECT_LT(NumberAfter(line, "gap "), kLongestFrameMs) << peer;
  EXPECT_LT(NumberAfter(line, "log "), kLogGrowth) << peer;
  EXPECT_NE(host_.find("that has not logged in makes room for a new one"), std::string::npos);
}

// A logged-in joiner asks 300 times at once for an entry in another race
// than the host's: refused entries neither reprice the race nor send the
// game to every player, and the host does not stall. In the race he never
// opens his race view: the race waits for him once, then his jockey rides;
// his 2000 orders make one line and a count, not a line each, and those
// that arrive after the race are late, not refused.
TEST_F(HostUnderLoadTest, AGreedyJoinerStallsNobody) {
  const std::string peer = Attack("entries", "host_entries.txt");
  ASSERT_NE(peer.find("greedy: accepted"), std::string::npos) << peer;
  ASSERT_NE(peer.find("entry in race 1: accepted"), std::string::npos) << peer;
  const std::string line = LineOf(peer, "entries: ");
  ASSERT_FALSE(line.empty()) << peer;
  EXPECT_LT(NumberAfter(line, "gap "), kLongestFrameMs) << line;
  const long syncs = NumberAfter(line, "syncs ");
  EXPECT_GE(syncs, 0) << line;
  EXPECT_LE(syncs, 5) << line;
  ASSERT_NE(peer.find("orders: sent 2000"), std::string::npos) << peer;
  EXPECT_NE(peer.find("race done"), std::string::npos) << peer;
  // His orders that arrived after the race were late, not refused: they did
  // not close his connection.
  EXPECT_NE(peer.find("late orders: answered"), std::string::npos) << peer;
  EXPECT_NE(host_.find("player 2 never identified; the jockey rides horse "), std::string::npos) << host_;
  EXPECT_EQ(Count(host_, "Zandrel: order "), 1u);
  EXPECT_NE(host_.find("Zandrel: 2000 orders of player 2 in race 1"), std::string::npos);
}

}  // namespace
