#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CalendarTime.h"
#include "core/CommandLineArgs.h"
#include "core/Schell.h"
#include "core/Stopwatch.h"
#include "platform/Clock.h"

TEST(Schell, ExpandsReferencesIgnoringCase) {
  Schell shell(4);
  ASSERT_TRUE(shell.SetVariable("NAME", "Bob"));
  ASSERT_TRUE(shell.SetVariable("name", "Alice"));  // same variable, new value and case
  int named = 0;
  for (int i = 0; i < shell.VariableCount(); ++i) named += shell.Slot(i) != nullptr;
  EXPECT_EQ(named, 1);
  EXPECT_STREQ(shell.Slot(0)->name, "name");

  struct Case { const char* text; size_t size; const char* expected; };
  const Case cases[] = {
      {"Hello $NAME!", 64, "Hello Alice!"},
      {"$missing and $", 64, "$missing and $"},
      {"0123456789", 5, "0123"},
      {"$NAME$NAME", 8, "AliceAl"},
      {"cost: 5$", 64, "cost: 5$"},
  };
  for (const Case& c : cases) {
    char out[64];
    shell.Expand(c.text, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.text;
  }
  // A value is not expanded again.
  shell.SetVariable("A", "$NAME");
  char out[64];
  shell.Expand("[$a]", out, sizeof out);
  EXPECT_STREQ(out, "[$NAME]");
}

TEST(Schell, SlotsFillAndFree) {
  Schell shell(2);
  EXPECT_TRUE(shell.SetVariable("a", "1"));
  EXPECT_TRUE(shell.SetVariable("b", std::string(300, 'x').c_str()));
  EXPECT_FALSE(shell.SetVariable("c", "3"));
  EXPECT_TRUE(shell.DeleteVariable("A"));
  EXPECT_FALSE(shell.DeleteVariable("A"));
  EXPECT_TRUE(shell.SetVariable("c", "3"));
  EXPECT_STREQ(shell.GetVariable("C"), "3");
  EXPECT_EQ(std::string(shell.GetVariable("b")).size(), 300u);
}

TEST(CommandLineArgs, SplitsOnBlanksWithQuotes) {
  struct Case { const char* line; std::vector<std::string> words; };
  const Case cases[] = {
      {"-join \"Big Stable\"", {"-join", "Big Stable"}},
      {"a  b", {"a", "b"}},
      {"wo\"rd x", {"wo\"rd", "x"}},
      {"\"\"", {""}},
      {"a\tb", {"a\tb"}},
      {"   ", {}},
  };
  CommandLineArgs args;
  for (const Case& c : cases) {
    args.Parse(c.line);
    ASSERT_EQ(args.count, static_cast<int>(c.words.size())) << c.line;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(args.Get(static_cast<int>(i)), c.words[i]) << c.line;
  }
  args.Parse(nullptr);
  EXPECT_EQ(args.count, 0);
  std::string many;
  for (int i = 0; i < 300; ++i) many += "w ";
  args.Parse(many.c_str());
  EXPECT_EQ(args.count, CommandLineArgs::kMaxWords);
  args.Parse(("x" + std::string(1000, 'y')).c_str());
  EXPECT_EQ(std::string(args.Get(0)).size(), static_cast<size_t>(CommandLineArgs::kWordSize - 1));
}

TEST(CommandLineArgs, PasswordIsMaskedInTheLoggedLine) {
  CommandLineArgs args;
  args.Parse("-join host -login bob -password s3cret -mode 2");
  char line[256];
  args.MaskedLine(line, sizeof line);
  EXPECT_STREQ(line, "-join host -login bob -password **** -mode 2");
}

TEST(Stopwatch, ReadsOnlyWhenStopped) {
  platform::ManualClock clock(5000);
  clock.Install();
  Stopwatch w;
  w.Start();
  clock.Advance(250);
  EXPECT_EQ(w.ElapsedMs(), 0.0);
  w.Stop();
  EXPECT_NEAR(w.ElapsedMs(), 250.0, 0.01);
  w.Start();
  clock.Advance(100);
  w.Stop();
  EXPECT_NEAR(w.ElapsedMs(), 350.0, 0.01);
  w.Reset();
  EXPECT_EQ(w.ElapsedMs(), 0.0);
  EXPECT_FLOAT_EQ(SecondsNow(), 5.35f);
}

TEST(CalendarTime, NoonKeepsTheDay) {
  int32_t t = CalendarTime::MakeLocalNoon(2003, 5, 29);
  CalendarTime c;
  c.SetUtc(t);
  EXPECT_EQ(c.monthDay, 29);
  EXPECT_EQ(c.MonthOfYear(), 5);
  EXPECT_EQ(c.Year(), 2003);
  c.SetUtc(0);
  EXPECT_EQ(c.Year(), 1970);
  EXPECT_EQ(c.weekDay, 4);  // a Thursday
}
