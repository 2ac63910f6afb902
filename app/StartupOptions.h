#pragma once
// The start-up values the game hands to its scripts, read from the command
// line's words:
//   "-host"            network game, this machine hosts
//   "-join" ADDRESS    network game, joining the host at ADDRESS
//   "-login" NAME      the player's login
//   "-password" TEXT   the player's own password (never logged); on a host
//                      without "-gamepassword", the game's password
//   "-gamepassword" TEXT  the game's password: the one a host asks of every
//                      joining machine, the one a joiner gives (never logged)
//   "-mode" N          the start mode (decimal; not a number gives 0)
//   "-world" NAME      world name for the race view
//   "-spline" NAME     track spline name for the race view
//   "-port" N          the network game's TCP port (3032)
//   "-raceport" N      the host's UDP port for races (3033)
//   "-raceclientport" N  a joiner's UDP port for races (3034; 0 any free port)
//   "-logintimeout" S  seconds a joining machine has to log in (10, 1 to 3600)
// A port that is not a number from 0 to 65535, or a time out of its range,
// leaves the default.
// Each option is compared exactly; other words are skipped. A later option
// overrides an earlier one.
#include <cstdint>
#include <string>

class CommandLineArgs;

struct StartupOptions {
  int32_t isNetwork = 0;
  int32_t isHost = 1;
  std::string joinAddress;
  std::string login;
  std::string password;
  std::string gamePassword;
  int32_t mode = 0;
  // "-world" and "-spline": set whenever the option appears (an option
  // without a following word gives the empty name).
  bool hasWorldName = false;
  std::string worldName;
  bool hasSplineName = false;
  std::string splineName;
  uint16_t gamePort = 3032;
  uint16_t racePort = 3033;
  uint16_t raceClientPort = 3034;
  int32_t loginTimeoutSeconds = 10;

  // Scans the words from the first.
  void Parse(const CommandLineArgs& words);
};

// True when the whole command line is exactly "-setupalone" or "-apisetup",
// the request to show the setup dialog whatever the settings say.
bool IsSetupRequest(const char* commandLine);
