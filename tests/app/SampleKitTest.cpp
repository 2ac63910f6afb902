// The screen kit of the sample game (data/scripts/kit.bnd) run headless:
// a check script includes the whole sample game, bndrun runs its entry
// (none of the game's natives is called, so none needs binding), and each
// line it prints is what a kit function gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

using apptest::ProgramRun;

class SampleKitTest : public ::testing::Test {
protected:
  void SetUp() override {
    bndrun_ = apptest::BinaryDir() + "/bin/bndrun";
    if (!std::filesystem::exists(bndrun_)) GTEST_SKIP() << "bndrun is not built";
    ASSERT_FALSE(folder_.path.empty());
    std::filesystem::copy(apptest::SourceDir() + "/data/scripts", folder_ / "scripts",
                          std::filesystem::copy_options::recursive);
  }

  // The output of entry Check, whose body is given, in a script that
  // includes the sample game.
  ProgramRun Check(const std::string& body) {
    apptest::WriteFile(folder_ / "check.bnd",
                       "include \"scripts/game.bnd\"\nexport func void Check() {\n" + body + "}\n");
    return apptest::RunProgram(bndrun_, folder_.path, "check.bnd Check");
  }

  apptest::GameFolder folder_;
  std::string bndrun_;
};

// Two decimals of any amount a treasury holds, the largest and the
// smallest int included (as floats they are 2^31 and -2^31), and of the
// odds and loads of the screens, rounded half up.
TEST_F(SampleKitTest, DecimalsWritesAnyAmountOfTheTreasury) {
  struct Case {
    const char* value;  // a float literal of the script language
    const char* text;
  };
  const Case cases[] = {
      {"0.0", "0.00"},
      {"3.5", "3.50"},
      {"12.05", "12.05"},
      {"0.995", "1.00"},
      {"-2.25", "-2.25"},
      {"-0.004", "0.00"},
      {"1234567.0", "1234567.00"},
      {"8388607.5", "8388607.50"},
      {"21474836.0", "21474836.00"},
      {"21474837.0", "21474836.00"},  // the float nearest to it
      {"100000000.0", "100000000.00"},
      {"2147483647.0", "2147483648.00"},
      {"-2147483648.0", "-2147483648.00"},
  };
  std::string body;
  for (size_t i = 0; i < std::size(cases); ++i)
    body += "  println(\"DECIMALS " + std::to_string(i) + " \" + Decimals(" + cases[i].value + "));\n";
  const ProgramRun r = Check(body);
  ASSERT_EQ(r.status, 0) << r.output;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(r.Has("DECIMALS " + std::to_string(i) + " " + cases[i].text + "\n"))
        << "Decimals(" << cases[i].value << ") is not " << cases[i].text << "\n"
        << r.output;
}

}  // namespace
