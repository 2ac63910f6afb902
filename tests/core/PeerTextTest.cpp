// Outside text as a log line shows it: printable ASCII alone, cut to its
// bound, every line end, control, quote, backslash and upper-half byte an
// escape, and an escape never cut in half.
#include "core/PeerText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PeerText, ShowsOutsideTextAsOnePrintableCutPiece) {
  const std::string longName(2000, 'A');
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "PlayerLogin", "PlayerLogin"},
      {"empty", "", ""},
      {"a forged line", "x\nZandrel: player \"Alice\" is player 2", "x\\nZandrel: player \\\"Alice\\\" is player 2"},
      {"controls", "a\rb\tc\x1b[2Jd\x7f", "a\\rb\\tc\\x1B[2Jd\\x7F"},
      {"backslash", "a\\nb", "a\\\\nb"},
      {"upper half", "caf\xe9\x9b", "caf\\xE9\\x9B"},
      {"long", longName, std::string(peertext::kMostShown, 'A') + "..."},
      // 63 plain characters leave no room for a whole escape.
      {"escape at the cut", std::string(63, 'B') + "\n", std::string(63, 'B') + "..."},
      {"exactly the bound", std::string(peertext::kMostShown, 'C'), std::string(peertext::kMostShown, 'C')},
  };
  for (const auto& c : cases) {
    char out[peertext::kShownSize];
    EXPECT_EQ(std::string(peertext::Show(c.text.c_str(), out)), c.shown) << c.name;
    EXPECT_EQ(std::string(peertext::Shown(c.text.c_str()).c_str()), c.shown) << c.name;
    for (const char ch : std::string(out)) {
      EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.name;
      EXPECT_LT(static_cast<unsigned char>(ch), 0x7F) << c.name;
    }
  }
  char out[peertext::kShownSize];
  EXPECT_STREQ(peertext::Show(nullptr, out), "");
}

}  // namespace
