/*
 * Tests four small services that share process-wide state: a variable store that expands $
 * references, a command-line splitter that masks password values when the line is logged, a
 * stopwatch, and calendar conversions. The stopwatch tests and SecondsNow read whatever
 * ManualClock was last installed. FixedZone sets TZ for one scope, and the now source is cleared
 * right after use, so the conversions in one test do not depend on another's zone or clock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/CalendarTime.h"
#include "core/CommandLineArgs.h"
#include "core/Schell.h"
#include "core/Stopwatch.h"
#include "platform/Clock.h"

TEST(Schell, ExpandsReferencesIgnoringCase) {
  // The argument bounds the slots: with two, a third new name is refused until one is deleted.
  Schell shell(4);
  ASSERT_TRUE(shell.SetVariable("NAME", "Bob"));
  ASSERT_TRUE(shell.SetVariable("name", "Alice"));  // same variable, new value and case
  int named = 0;
  // Counting the non-null slots shows that the second set reused the first slot instead of taking
  // another.
  for (int i = 0; i < shell.VariableCount(); ++i) named += shell.Slot(i) != nullptr;
  EXPECT_EQ(named, 1);
  EXPECT_STREQ(shell.Slot(0)->name, "name");

  struct Case { const char* text; size_t size; const char* expected; };
  // size is the whole output buffer, terminator included: 5 keeps "0123", and 8 cuts the second
  // expansion to "AliceAl". An unknown name and a $ that ends the text stay as written.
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
  // "$a" finds the variable set as "A", and its value "$NAME" is copied literally.
  shell.Expand("[$a]", out, sizeof out);
  EXPECT_STREQ(out, "[$NAME]");
}

TEST(Schell, SlotsFillAndFree) {
  Schell shell(2);
  EXPECT_TRUE(shell.SetVariable("a", "1"));
  EXPECT_TRUE(shell.SetVariable("b", std::string(300, 'x').c_str()));
  EXPECT_FALSE(shell.SetVariable("c", "3"));
  // Deletion ignores case; the second call fails because the slot is already free, and that freed
  // slot then takes "c".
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
  // One object is reused, so each Parse must replace the previous words entirely.
  CommandLineArgs args;
  for (const Case& c : cases) {
    args.Parse(c.line);
    ASSERT_EQ(args.count, static_cast<int>(c.words.size())) << c.line;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(args.Get(static_cast<int>(i)), c.words[i]) << c.line;
  }
  args.Parse(nullptr);
  EXPECT_EQ(args.count, 0);
  // No limit on the number of words or their length.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "w" + std::to_string(i) + " ";
  args.Parse(many.c_str());
  ASSERT_EQ(args.count, 1000);
  EXPECT_STREQ(args.Get(999), "w999");
  std::string longWord = "x" + std::string(100000, 'y');
  args.Parse(("-world \"" + longWord + " z\" tail").c_str());
  ASSERT_EQ(args.count, 3);
  EXPECT_EQ(std::string(args.Get(1)), longWord + " z");
  EXPECT_STREQ(args.Get(2), "tail");
  // An index out of range gives an empty string, not null.
  EXPECT_STREQ(args.Get(3), "");
  EXPECT_STREQ(args.Get(-1), "");
}

TEST(CommandLineArgs, PasswordIsMaskedInTheLoggedLine) {
  CommandLineArgs args;
  args.Parse("-join host -login bob -password s3cret -mode 2 -gamepassword open -GamePassword x -passwordx y");
  char line[256];
  args.MaskedLine(line, sizeof line);
  // The names -password and -gamepassword match in any case and have their next word replaced;
  // -passwordx is a different name and keeps its value.
  EXPECT_STREQ(line, "-join host -login bob -password **** -mode 2 -gamepassword **** -GamePassword **** -passwordx y");
  // A short output keeps the whole words that fit.
  char small[16];
  args.MaskedLine(small, sizeof small);
  // With 16 bytes, adding " -login" would make 17 characters, so the line stops after "host".
  EXPECT_STREQ(small, "-join host");
}

TEST(Stopwatch, ReadsOnlyWhenStopped) {
  // The clock starts at 5000 ms; SecondsNow reads 5000 + 250 + 100 = 5350 ms at the end.
  platform::ManualClock clock(5000);
  clock.Install();
  Stopwatch w;
  w.Start();
  clock.Advance(250);
  // While it runs, the stopwatch reports 0; only Stop adds the span.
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

TEST(Stopwatch, MeasuresAcrossTheClockWrap) {
  // 0xFFFFFF00 + 0x200 reads 0x100; the unsigned difference 0x100 - 0xFFFFFF00 wraps to 0x200,
  // which is 512.
  platform::ManualClock clock(0xFFFFFF00u);
  clock.Install();
  Stopwatch w;
  w.Start();
  clock.Advance(0x200);  // wraps past zero
  w.Stop();
  EXPECT_EQ(w.ElapsedMs(), 512.0);
}

// Fixes the local time zone for one test and restores it afterwards.
struct FixedZone {
  std::string saved;
  bool had;
  explicit FixedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had = old != nullptr;
    if (had) saved = old;
    // tzset makes the C library reread TZ before the next conversion.
    setenv("TZ", zone, 1);
    tzset();
  }
  ~FixedZone() {
    // Puts back the saved zone, or removes TZ if there was none, and rereads it.
    if (had)
      setenv("TZ", saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

TEST(CalendarTime, NoonKeepsTheDayInEveryNearbyZone) {
  // Noon is within 12 hours of UTC in each zone, so the UTC date stays the 29th: in NZST-12, noon
  // is 00:00 UTC that day.
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "NZST-12"}) {
    FixedZone fixed(zone);
    int32_t t = CalendarTime::MakeLocalNoon(2003, 5, 29);
    CalendarTime c;
    c.SetUtc(t);
    EXPECT_EQ(c.monthDay, 29) << zone;
    EXPECT_EQ(c.MonthOfYear(), 5) << zone;
    EXPECT_EQ(c.Year(), 2003) << zone;
    c.SetLocal(t);
    EXPECT_EQ(c.hour, 12) << zone;
  }
  FixedZone utc("UTC0");
  // 12 * 3600 = 43200 seconds after the epoch.
  EXPECT_EQ(CalendarTime::MakeLocalNoon(1970, 1, 1), 12 * 3600);
  // mktime normalises: the 32nd of January is the 1st of February.
  EXPECT_EQ(CalendarTime::MakeLocalNoon(2003, 1, 32), CalendarTime::MakeLocalNoon(2003, 2, 1));
  // Dates a 32-bit time value cannot hold, and fields that would overflow.
  EXPECT_EQ(CalendarTime::MakeLocalNoon(2200, 1, 1), -1);
  EXPECT_EQ(CalendarTime::MakeLocalNoon(INT32_MIN, INT32_MIN, 1), -1);
}

TEST(CalendarTime, NowComesFromTheInstalledSource) {
  // A captureless lambda converts to the plain function pointer taken here.
  CalendarTime::SetNowSource([](void*) -> int32_t { return 86400 * 3; }, nullptr);
  CalendarTime c;
  c.SetNowUtc();
  // The source is cleared before the checks, so a failing check cannot leave it installed for
  // later tests.
  CalendarTime::SetNowSource(nullptr, nullptr);
  EXPECT_EQ(c.time, 86400 * 3);
  EXPECT_EQ(c.weekDay, 0);  // 4 January 1970, a Sunday
}

TEST(CalendarTime, NoonKeepsTheDay) {
  FixedZone utc("UTC0");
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
