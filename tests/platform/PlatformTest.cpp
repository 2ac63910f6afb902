/*
 * Checks small platform helpers against fixed expectations: a random sequence in the manner of the
 * C runtime, a clock that tests can set and advance, path lookup that ignores letter case and
 * backslashes, wildcard matching, carriage-return stripping, and IPv4 lookup and formatting. Only
 * the path test touches the disk, under a folder it makes and removes again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Clock.h"
#include "platform/CrtRandom.h"
#include "platform/PathResolver.h"
#include "platform/Socket.h"

TEST(CrtRandom, MatchesTheCRuntimeSequence) {
  platform::CrtRandom r(1);
  // The first draws of the classic generator seeded with 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
  for (int e : expected) EXPECT_EQ(r.Next(), e);
  // Reseeding the free functions with 1 must give the same first draw, 41, as the object, so both
  // follow one sequence.
  platform::CrtSrand(1);
  EXPECT_EQ(platform::CrtRand(), 41);
}

TEST(Clock, ManualClockIsInstalledAndRemoved) {
  {
    platform::ManualClock clock(1000);
    // While installed, Milliseconds reads the manual clock: 1000 at first, then 1020 after
    // Advance(20).
    clock.Install();
    EXPECT_EQ(platform::Milliseconds(), 1000u);
    clock.Advance(20);
    EXPECT_EQ(platform::Milliseconds(), 1020u);
  }
  // Once the clock has left its scope, the reading only has to stay below an hour's worth of
  // milliseconds, 3,600,000.
  EXPECT_LT(platform::Milliseconds(), 1000u * 3600);
}

TEST(PathResolver, BackslashesAndLetterCase) {
  // The process id in the folder name keeps runs that happen at the same time from sharing files.
  std::string root = testing::TempDir() + "zd_paths_" + std::to_string(::getpid());
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/Data").c_str(), 0755);
  FILE* f = std::fopen((root + "/Data/Local.BDB").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);

  // Each part of the path is matched to the existing entry whatever its case, and backslashes come
  // back as slashes, so "\data\local.bdb" resolves to the spelling on disk.
  EXPECT_EQ(platform::ResolvePath((root + "\\data\\local.bdb").c_str()), root + "/Data/Local.BDB");
  EXPECT_TRUE(platform::FileExists((root + "/DATA/LOCAL.bdb").c_str()));
  // A missing file keeps its name but its folder is still found.
  EXPECT_EQ(platform::ResolvePath((root + "/data/new.txt").c_str()), root + "/Data/new.txt");
  FILE* g = platform::OpenFile((root + "\\DATA\\local.bdb").c_str(), "rb");
  ASSERT_NE(g, nullptr);
  std::fclose(g);
  std::remove((root + "/Data/Local.BDB").c_str());
  ::rmdir((root + "/Data").c_str());
  ::rmdir(root.c_str());
}

TEST(PathResolver, WildcardsAndLineEndings) {
  struct Case { const char* pattern; const char* name; bool match; };
  // '*' takes any run of characters, even an empty one, and '?' takes exactly one, so "?" fails on
  // an empty name; letter case is ignored, and "*.*" also matches a name with no dot.
  const Case cases[] = {
      {"*.bnd", "Game.BND", true}, {"*.bnd", "game.bxe", false}, {"g?me.*", "GAME.bxe", true},
      {"*", "anything", true},     {"*.*", "noext", true},        {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},  {"?", "", false},              {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  char text[] = "a\r\nb\rc\r\n";
  // The length passed leaves out the terminating NUL. Only a CR that comes before an LF is
  // dropped, so the lone "\r" after "b" stays and the 8 bytes become 6.
  size_t n = platform::StripCarriageReturns(text, sizeof text - 1);
  EXPECT_EQ(std::string(text, n), "a\nb\rc\n");
}

// A connection's address: a name that starts with a letter is resolved,
// anything else must be a dotted address; a failure names the lookup that
// failed, as the connections write it to the log.
TEST(Socket, LookUpIPv4ResolvesNamesAndReadsDottedAddresses) {
  struct Case {
    const char* text;
    const char* failed;
    const char* dotted;
  } cases[] = {
      {"10.0.0.1", nullptr, "10.0.0.1"},
      {"localhost", nullptr, "127.0.0.1"},
      {"1.2.3", "inet_addr", nullptr},
      {"", "inet_addr", nullptr},
      {"10.0.0.256", "inet_addr", nullptr},
  };
  for (const Case& c : cases) {
    uint32_t ip = 0;
    // Returns null on success, or else the name of the lookup that failed.
    const char* failed = platform::LookUpIPv4(c.text, &ip);
    if (c.failed == nullptr) {
      EXPECT_EQ(failed, nullptr) << c.text;
      char text[16];
      platform::FormatIPv4(ip, text, sizeof text);
      EXPECT_STREQ(text, c.dotted) << c.text;
    } else {
      ASSERT_NE(failed, nullptr) << c.text;
      EXPECT_STREQ(failed, c.failed) << c.text;
    }
  }
}
