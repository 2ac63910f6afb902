// The bounds of a peer's log count, each at its edge: a kind writes exactly
// its lines a window, the verdicts theirs, and a window ends exactly
// kWindowMs after it opened (a millisecond before, it still holds).
#include <gtest/gtest.h>

#include <string>

#include "../core/LogCapture.h"
#include "net/PeerLogTally.h"
#include "platform/Clock.h"

namespace {

const char kNoise[] = "noise %d\n";
const char kOther[] = "other %d\n";
const char kVerdict[] = "verdict %d\n";

int Admitted(PeerLogTally& tally, const char* format, int lines) {
  int admitted = 0;
  for (int i = 0; i < lines; ++i) admitted += tally.Admit(format, "a line") ? 1 : 0;
  return admitted;
}

TEST(PeerLogTally, AKindWritesExactlyItsLinesAWindow) {
  platform::ManualClock clock(5000);
  clock.Install();
  LogCapture log;
  for (uint32_t perKind : {1u, 3u, PeerLogTally::kLinesPerKind}) {
    SCOPED_TRACE(perKind);
    PeerLogTally tally;
    if (perKind != PeerLogTally::kLinesPerKind) tally.SetLinesPerKind(perKind);
    const int lines = static_cast<int>(perKind);
    EXPECT_EQ(Admitted(tally, kNoise, lines + 5), lines);
    EXPECT_EQ(Admitted(tally, kOther, lines + 1), lines);
    int verdicts = 0;
    for (int i = 0; i < lines + 3; ++i) verdicts += tally.AdmitVerdict(kVerdict, "closed") ? 1 : 0;
    EXPECT_EQ(verdicts, lines);
    EXPECT_EQ(tally.Dropped(), 5u + 1u + 3u);
    tally.Flush(true);
  }
  clock.Uninstall();
}

TEST(PeerLogTally, AKindWithABudgetWritesAtMostItsLinesAWindow) {
  platform::ManualClock clock(5000);
  clock.Install();
  LogCapture log;
  PeerLogTally tally;
  tally.SetLinesPerKind(2);
  tally.SetBudget(10);
  EXPECT_EQ(Admitted(tally, kNoise, 6), 2);
  EXPECT_EQ(Admitted(tally, kOther, 6), 2);
  tally.Flush(true);
  clock.Uninstall();
}

TEST(PeerLogTally, AWindowEndsExactlyItsLengthAfterItOpened) {
  platform::ManualClock clock(5000);
  clock.Install();
  LogCapture log;
  PeerLogTally tally;
  tally.SetLinesPerKind(1);
  EXPECT_EQ(Admitted(tally, kNoise, 3), 1);
  // A millisecond before the end: the same window.
  clock.Advance(PeerLogTally::kWindowMs - 1);
  EXPECT_TRUE(tally.Has(kNoise));
  tally.Flush(false);
  EXPECT_EQ(log.lines, 0) << log.text;
  EXPECT_EQ(Admitted(tally, kNoise, 1), 0);
  // At the end: the window is over, its count is told, and a new one
  // writes the kind's line again.
  clock.Advance(1);
  EXPECT_FALSE(tally.Has(kNoise));
  tally.Flush(false);
  EXPECT_NE(log.text.find("a peer: 3 more lines like this one in 10000 ms not written: a line"), std::string::npos)
      << log.text;
  EXPECT_EQ(Admitted(tally, kNoise, 2), 1);
  // A window opened by a line ends as it would after Flush.
  clock.Advance(PeerLogTally::kWindowMs - 1);
  EXPECT_EQ(Admitted(tally, kNoise, 1), 0);
  clock.Advance(1);
  EXPECT_EQ(Admitted(tally, kNoise, 1), 1);
  tally.Flush(true);
  clock.Uninstall();
}

TEST(PeerLogTally, ABudgetGivesALineBackEachWholeWindow) {
  platform::ManualClock clock(5000);
  clock.Install();
  LogCapture log;
  PeerLogTally tally;
  tally.SetBudget(2);
  tally.SetKindsByLine(true);
  auto admit = [&](const std::string& text) { return tally.Admit(kNoise, text.c_str()); };
  EXPECT_TRUE(admit("one"));
  EXPECT_TRUE(admit("two"));
  EXPECT_FALSE(admit("three"));
  clock.Advance(PeerLogTally::kWindowMs - 1);
  EXPECT_FALSE(admit("four"));
  EXPECT_FALSE(tally.Rested());
  clock.Advance(1);
  EXPECT_TRUE(admit("five"));
  EXPECT_FALSE(admit("six"));
  clock.Advance(2 * PeerLogTally::kWindowMs);
  EXPECT_TRUE(tally.Rested());
  tally.Flush(true);
  clock.Uninstall();
}

}  // namespace
