// A game hosted under a replay makes its world as it starts, before the
// replay's first frame: replayed twice, it is the same world, so that a
// replayed network game plays the same horses in the same races.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/app/HostAndJoinerRun.h"

namespace {

using apptest::ProgramRun;

class ReplayedHostTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { folder_.CopySampleData(); }

  // The news of the world the host made, as its stable screen shows them
  // (the rankings' horses, jockeys and stables).
  std::string HostedWorldNews() {
    const apptest::GamePorts ports{apptest::FreePort(SOCK_STREAM), apptest::FreePort(SOCK_DGRAM)};
    EXPECT_GT(ports.game, 0);
    EXPECT_GT(ports.race, 0);
    const std::string replay = folder_ / "host_quiet.txt";
    apptest::WriteFile(replay, "5 keydown 27\n");  // Esc: the main menu, hosting ends
    const ProgramRun r = Run("-host -password sesame" + ports.Arguments() + " --replay '" + replay + "' --frames 20");
    EXPECT_EQ(r.status, 0) << r.output;
    const size_t news = r.output.find("  News:\n");
    EXPECT_NE(news, std::string::npos) << r.output;
    if (news == std::string::npos) return "";
    // The news lines, indented under their heading.
    size_t end = r.output.find('\n', news) + 1;
    while (r.output.compare(end, 4, "    ") == 0) end = r.output.find('\n', end) + 1;
    return r.output.substr(news, end - news);
  }
};

TEST_F(ReplayedHostTest, AReplayedHostMakesTheSameWorldEachTime) {
  const std::string first = HostedWorldNews();
  ASSERT_NE(first.find("rankings, place "), std::string::npos) << first;
  EXPECT_EQ(HostedWorldNews(), first);
}

}  // namespace
