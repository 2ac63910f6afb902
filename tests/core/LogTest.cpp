#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/DbgConsole.h"
#include "core/Log.h"

namespace {

struct DebugCapture {
  std::string text;
  int lines = 0;
  DebugCapture() {
    SetDebugOutputObserver(
        [](const char* t, void* c) {
          auto* self = static_cast<DebugCapture*>(c);
          self->text += t;
          ++self->lines;
        },
        this);
  }
  ~DebugCapture() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogSink(nullptr);
    SetLogMask(0xFFFFFFFF);
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(Log, MaskFiltersLevels) {
  DebugCapture cap;
  struct Case { uint32_t mask; uint32_t level; bool written; };
  const Case cases[] = {
      {0, 1, false}, {0, LOG_ALWAYS, true}, {0x80000001u, 4, false}, {0xFFFFFFFFu, 4, true}, {0x10, 16, true},
  };
  for (const Case& c : cases) {
    cap.text.clear();
    SetLogMask(c.mask);
    LogLevel(c.level, "x%d\n", 1);
    EXPECT_EQ(!cap.text.empty(), c.written) << std::hex << c.mask << " " << c.level;
  }
  SetLogMask(0x80000000u);
  cap.text.clear();
  Log("plain\n");
  EXPECT_EQ(cap.text, "");
}

TEST(Log, PercentInTextArgumentStaysLiteralEverywhere) {
  DebugCapture cap;
  SetLogMask(0xFFFFFFFF);
  std::string title = testing::TempDir() + "zd_log_test";
  {
    Dbg_Console console(nullptr, nullptr, title.c_str(), 16384, 1, 1);
    SetLogSink(&console);
    Log("%s", "rate %d%%\n");
    SetLogSink(nullptr);
    EXPECT_STREQ(console.Text(), "rate %d%%\r\n");
    EXPECT_EQ(cap.lines, 1);  // reached the debugger output once, from the console
  }
  EXPECT_EQ(cap.text, "rate %d%%\n");
  EXPECT_EQ(ReadFile(title + ".log"), "rate %d%%\n");
  std::remove((title + ".log").c_str());
}

TEST(Log, ConsoleKeepsNewestTextWithinCapacity) {
  Dbg_Console console(nullptr, nullptr, "small", 16, 0, 1);
  console.Write("0123456789");
  console.Write("abcdefg");
  EXPECT_STREQ(console.Text(), "56789abcdefg");
  EXPECT_EQ(console.TextLength(), 12);
}

TEST(Log, TypedLineGoesToOnCommand) {
  struct Echo : Dbg_Console {
    std::string got;
    Echo() : Dbg_Console(nullptr, nullptr, "echo", 256, 0, 1) {}
    void OnCommand(const char* line) override {
      got = line;
      Dbg_Console::OnCommand(line);
    }
  } console;
  console.SubmitInput("abc");
  EXPECT_EQ(console.got, "");
  console.SubmitInput("abc\r\n");
  EXPECT_EQ(console.got, "abc");
  EXPECT_STREQ(console.Text(), "abc\r\n");
  EXPECT_EQ(console.IsOpen(), 1);
  console.RequestClose();
  EXPECT_EQ(console.IsOpen(), 0);
}

TEST(Log, LongLinesAreCut) {
  DebugCapture cap;
  SetLogMask(0xFFFFFFFF);
  std::string big(5000, 'x');
  Log("%s", big.c_str());
  EXPECT_EQ(cap.text.size(), 2047u);
  EXPECT_EQ(std::string(FormatTemp("%s", big.c_str())).size(), 2047u);
}

// A line cut at the limit still ends its line (marked as cut), so the next
// one is not glued to it; a text that was not a whole line stays as it was.
TEST(Log, ACutLineStillEndsItsLine) {
  DebugCapture cap;
  SetLogMask(0xFFFFFFFF);
  for (size_t length : {2000u, 2038u, 2039u, 5000u}) {
    SCOPED_TRACE(length);
    cap.text.clear();
    const std::string text(length, 'p');
    Log("Sortie: %s\n", text.c_str());
    LogLevel(2, "Sortie: %s\n", text.c_str());
    Log("next\n");
    std::istringstream lines(cap.text);
    std::string line;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(std::getline(lines, line));
      EXPECT_LE(line.size(), 2046u);
      const bool cut = length + 8 > 2046;
      EXPECT_EQ(line.substr(line.size() - 3) == "...", cut) << line.substr(line.size() - 10);
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "next");
  }
}

namespace {

// The numbers of the "line N" lines of a text, in order.
std::vector<int> LineNumbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("line ", 0) == 0) numbers.push_back(std::atoi(line.c_str() + 5));
  return numbers;
}

}  // namespace

// However much is written, the log file and the one earlier file together
// stay within twice the limit, and they keep the last lines written, in
// order and none missing, the newest at the end of the log file.
TEST(Log, TheLogFileHasATotalBound) {
  SetLogMask(0xFFFFFFFF);
  const std::string title = testing::TempDir() + "zd_log_bound_test";
  const std::string name = title + ".log";
  constexpr uint64_t kLimit = 4096;
  constexpr int kLines = 2000;
  {
    Dbg_Console console(nullptr, nullptr, title.c_str(), 0, 1, 0);
    console.SetLogFileLimit(kLimit);
    SetLogSink(&console);
    for (int i = 0; i < kLines; ++i) Log("line %d %s\n", i, std::string(static_cast<size_t>(i % 40), 'z').c_str());
    SetLogSink(nullptr);
  }
  const std::string now = ReadFile(name), earlier = ReadFile(name + ".1");
  EXPECT_LE(now.size(), kLimit);
  EXPECT_LE(earlier.size(), kLimit);
  EXPECT_GT(earlier.size(), kLimit / 2);
  EXPECT_NE(now.find("(the earlier lines are in "), std::string::npos) << now;
  std::vector<int> kept = LineNumbers(earlier);
  for (int n : LineNumbers(now)) kept.push_back(n);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), kLines - 1);
  for (size_t i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i], kept[i - 1] + 1) << i;
  // Only the one earlier file is kept.
  EXPECT_FALSE(std::ifstream(name + ".1.1").good());
  EXPECT_FALSE(std::ifstream(name + ".2").good());
  std::remove(name.c_str());
  std::remove((name + ".1").c_str());
}
