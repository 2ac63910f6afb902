#pragma once
// Two machines sharing a game on 127.0.0.1, as the network program tests
// run them: the game program as the host of a game with the password
// "sesame", and once it hosts, as the joiner "Ami" (his own password
// "ami-own"), each headless in its own folder with its replay.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppTestSupport.h"
#include "tests/app/RaceLineLog.h"

namespace apptest {

// The ports a host and its joiners share: free ones, never the game's own.
struct GamePorts {
  int game = 0;  // the game's stream port
  int race = 0;  // the race's datagram port
  std::string Arguments() const { return " -port " + std::to_string(game) + " -raceport " + std::to_string(race); }
};

// The shell command that runs the host in hostFolder and the joiner in
// joinFolder (each a copy of the sample game), each playing its replay
// (a path) for at most 400 s of the wall clock. Each one's log is
// host.log or join.log in its folder, its exit status host.rc or join.rc.
// The joiner starts once the host hosts: making the world takes the host
// a while, and the joiner's replay counts its frames from his start. The
// command ends with the joiner's start; whatever else shares the game is
// started beside it, then waited for.
inline std::string HostAndJoinerCommand(const std::string& program, const std::string& hostFolder,
                                        const std::string& joinFolder, const GamePorts& ports,
                                        const std::string& hostReplay, const std::string& joinReplay) {
  const auto start = [&](const std::string& folder, const std::string& arguments, const std::string& name) {
    return "(cd '" + folder + "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" + program + "' " + arguments +
           " > " + name + ".log 2>&1; echo $? > " + name + ".rc)";
  };
  const std::string hostReady = "for i in $(seq 1200); do grep -q 'Zandrel: hosting on port' '" + hostFolder +
                                "/host.log' 2>/dev/null && break; sleep 0.2; done; ";
  return start(hostFolder,
               "-host -password sesame -logintimeout 3" + ports.Arguments() + " --replay '" + hostReplay +
                   "' --seconds 400",
               "host") +
         " & (" + hostReady +
         start(joinFolder,
               "-join 127.0.0.1 -login Ami -password ami-own -gamepassword sesame" + ports.Arguments() +
                   " -raceclientport 0 --replay '" + joinReplay + "' --seconds 400",
               "join") +
         ")";
}

// The joiner's race line and key help in his race (join, his log) against
// what the host did with his runner (host, the host's log), for a joiner
// who pushes his runner from the off until the host finds it spent. The
// host's jockey takes the horse back when its energy no longer pays for
// the field's pace, and tells the joiner, whose machine says so and gives
// him the reins no more however often he presses Up after it: his line
// shows "jockey" from then on and the key help offers nothing. While he
// rides, his line shows the pace he asked.
inline void ExpectTheJoinersLineTellsWhoRides(const std::string& host, const std::string& join) {
  const std::string race = join.substr(0, join.find("== [results]"));
  const std::string spent = " is spent, the jockey rides him home (";
  // The host weighed the energy of the joiner's runner (the only runner a
  // player pushes) and found it spent.
  const size_t weighed = host.find(spent + "his energy left pays for ");
  ASSERT_NE(weighed, std::string::npos) << host;
  const size_t line = host.rfind('\n', weighed) + 1;
  const std::string runner = host.substr(line, weighed - line);  // "Zandrel: runner N"
  ASSERT_EQ(runner.rfind("Zandrel: runner ", 0), 0u) << host.substr(line, 200);
  const std::string number = runner.substr(runner.rfind(' ') + 1);
  // The joiner's machine takes the same runner back as the host tells it,
  // never on its own view of the race.
  const size_t home = race.find(spent);
  ASSERT_NE(home, std::string::npos) << join;
  const size_t told = race.rfind('\n', home) + 1;
  const std::string taken = runner + spent + "the host's jockey takes him back)\n";
  EXPECT_EQ(race.compare(told, taken.size(), taken), 0) << race.substr(told, 200);
  EXPECT_EQ(race.find(spent, home + 1), std::string::npos) << join;
  EXPECT_NE(race.find("Zandrel: the jockey rides runner " + number + "\n", home), std::string::npos) << join;
  EXPECT_EQ(race.find("Zandrel: the player rides runner " + number + "\n", home), std::string::npos) << join;
  EXPECT_NE(race.find("Zandrel: the rider's keys offered: none\n", home), std::string::npos) << join;
  // His race line showed the pace he asked from his first Up while he
  // rode, and "jockey" from the take-back on whatever he pressed.
  size_t ridden = 0, after = 0;
  bool asked = false;
  for (const RaceLine& shown : RaceLines(race)) {
    if (shown.at > home) {
      ++after;
      EXPECT_EQ(shown.pace, "jockey") << race.substr(shown.at, 100);
    } else if (asked) {
      EXPECT_NE(shown.pace, "jockey") << race.substr(shown.at, 100);
    }
    asked = asked || shown.pace.rfind('+', 0) == 0;
    ridden += asked;
  }
  EXPECT_GT(ridden, 0u) << join;
  EXPECT_GT(after, 0u) << join;
}

}  // namespace apptest
