// The start-up values read from the command line, and the setup request.
#include <gtest/gtest.h>

#include "app/StartupOptions.h"
#include "core/CommandLineArgs.h"

namespace {

// Every test goes through this path: CommandLineArgs splits the line into words, then
// StartupOptions::Parse reads those words. A null line is handed to Parse as whatever
// CommandLineArgs makes of it.
StartupOptions ParseLine(const char* line) {
  CommandLineArgs words;
  words.Parse(line);
  StartupOptions o;
  o.Parse(words);
  return o;
}

TEST(StartupOptionsTest, CommandLinesGiveTheirValues) {
  struct Case {
    const char* line;
    int32_t isNetwork, isHost;
    const char* join;
    const char* login;
    const char* password;
    int32_t mode;
  };
  // Each row is a line and the values it should give. Options are read left to right, so the later
  // of -host and -join decides isHost, and either one sets isNetwork. The -mode number keeps its
  // leading digits ("7x" gives 7) and stops at 2147483647. A missing or non-numeric word leaves 0.
  const Case cases[] = {
      {nullptr, 0, 1, "", "", "", 0},
      {"", 0, 1, "", "", "", 0},
      {"-host", 1, 1, "", "", "", 0},
      {"-host -join 10.0.0.2", 1, 0, "10.0.0.2", "", "", 0},  // the later option wins
      {"-join 10.0.0.2 -host", 1, 1, "10.0.0.2", "", "", 0},
      {"-join", 1, 0, "", "", "", 0},  // last word: no address
      {"-mode 3", 0, 1, "", "", "", 3},
      {"-mode", 0, 1, "", "", "", 0},
      {"-mode fast", 0, 1, "", "", "", 0},
      {"-mode 7x", 0, 1, "", "", "", 7},
      {"-mode -2", 0, 1, "", "", "", -2},
      {"-mode 99999999999", 0, 1, "", "", "", 2147483647},
      {"-login \"Jean Morel\" -password \"a b\"", 0, 1, "", "Jean Morel", "a b", 0},
      {"-login -password", 0, 1, "", "-password", "", 0},  // the next word, verbatim
      {"-password", 0, 1, "", "", "", 0},
      {"-HOST -Join x", 0, 1, "", "", "", 0},  // exact comparison
      {"-setupalone -login bob", 0, 1, "", "bob", "", 0},
      {"junk -login bob junk", 0, 1, "", "bob", "", 0},
  };
  for (const Case& c : cases) {
    const StartupOptions o = ParseLine(c.line);
    // A null line is shown as "(null)" because streaming a null char pointer into the failure
    // message is undefined.
    const char* shown = c.line != nullptr ? c.line : "(null)";
    EXPECT_EQ(o.isNetwork, c.isNetwork) << shown;
    EXPECT_EQ(o.isHost, c.isHost) << shown;
    EXPECT_EQ(o.joinAddress, c.join) << shown;
    EXPECT_EQ(o.login, c.login) << shown;
    EXPECT_EQ(o.password, c.password) << shown;
    EXPECT_EQ(o.mode, c.mode) << shown;
  }
}

TEST(StartupOptionsTest, PortsDefaultToTheGamesAndTakeOnlyPortNumbers) {
  StartupOptions o = ParseLine("-host");
  EXPECT_EQ(o.gamePort, 3032);
  EXPECT_EQ(o.racePort, 3033);
  EXPECT_EQ(o.raceClientPort, 3034);
  o = ParseLine("-join x -port 41000 -raceport 41001 -raceclientport 0");
  EXPECT_EQ(o.gamePort, 41000);
  EXPECT_EQ(o.racePort, 41001);
  EXPECT_EQ(o.raceClientPort, 0);
  // Any port above 65535, negative, with trailing text or missing keeps the default 3032, although
  // 0 on the line above is taken.
  for (const char* line : {"-port 65536", "-port -1", "-port 12x", "-port", "-port x"})
    EXPECT_EQ(ParseLine(line).gamePort, 3032) << line;
  EXPECT_EQ(ParseLine("").loginTimeoutSeconds, 10);
  EXPECT_EQ(ParseLine("-logintimeout 2").loginTimeoutSeconds, 2);
  // A timeout of 0, 3601 or a non-number keeps the default of 10 seconds.
  for (const char* line : {"-logintimeout 0", "-logintimeout 3601", "-logintimeout x"})
    EXPECT_EQ(ParseLine(line).loginTimeoutSeconds, 10) << line;
}

// The player's own password and the game's are two options.
TEST(StartupOptionsTest, TheGamesPasswordIsAnOptionOfItsOwn) {
  StartupOptions o = ParseLine("-join x -login Ami -password mine -gamepassword ours");
  EXPECT_EQ(o.password, "mine");
  EXPECT_EQ(o.gamePassword, "ours");
  // Without -gamepassword, -password fills only the player's password, even when hosting.
  o = ParseLine("-host -password ours");
  EXPECT_EQ(o.password, "ours");
  EXPECT_EQ(o.gamePassword, "");
}

TEST(StartupOptionsTest, WorldAndSplineTakeTheNextWordEvenWhenMissing) {
  StartupOptions o = ParseLine("-world hippo -spline piste1");
  EXPECT_TRUE(o.hasWorldName);
  EXPECT_EQ(o.worldName, "hippo");
  EXPECT_TRUE(o.hasSplineName);
  EXPECT_EQ(o.splineName, "piste1");
  // The word after is skipped, whatever it is.
  o = ParseLine("-world -host");
  // The word after -world is consumed as the name, so "-host" is never read as an option and
  // isNetwork stays 0.
  EXPECT_EQ(o.worldName, "-host");
  EXPECT_EQ(o.isNetwork, 0);
  o = ParseLine("-spline");
  // A trailing -spline still marks the name as given, with an empty name.
  EXPECT_TRUE(o.hasSplineName);
  EXPECT_EQ(o.splineName, "");
  EXPECT_FALSE(o.hasWorldName);
}

TEST(StartupOptionsTest, OnlyTheExactWordAskForTheSetup) {
  // IsSetupRequest judges the whole command line, not a single word. Extra spaces, extra options
  // or other letter case all make it an ordinary start, as SetupProgramTest shows with
  // "-setupalone -login Joueur".
  EXPECT_TRUE(IsSetupRequest("-setupalone"));
  EXPECT_TRUE(IsSetupRequest("-apisetup"));
  EXPECT_FALSE(IsSetupRequest("-setupalone "));
  EXPECT_FALSE(IsSetupRequest(" -apisetup"));
  EXPECT_FALSE(IsSetupRequest("-setupalone -host"));
  EXPECT_FALSE(IsSetupRequest("-SETUPALONE"));
  EXPECT_FALSE(IsSetupRequest(""));
  EXPECT_FALSE(IsSetupRequest(nullptr));
}

}  // namespace
