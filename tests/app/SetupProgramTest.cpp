// The setup in the game program, headless, on a copy of the sample data: the
// first start on this machine runs the setup (its display device is not the
// sample's), the next start does not, and "-setupalone" runs it again. A
// bounded run closes the dialog as the close box does, so the game starts;
// whether the setup showed is seen in the machine evaluation that follows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SetupTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"

namespace {

class SetupProgramTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { CopySettingsScriptsAndGame(); }

  static bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
};

TEST_F(SetupProgramTest, TheFirstStartOnAMachineRunsTheSetupAndSetupaloneRunsItAgain) {
  std::string first;
  ASSERT_EQ(Run("--frames 2", &first), 0) << first;
  EXPECT_TRUE(Has(first, "---- PC Eval")) << first;
  EXPECT_TRUE(Has(first, "ZandrelDestructor: Goodbye"));
  {
    // The settings name this machine's display device now, and the clean
    // exit set both flags back to 1.
    setuptest::SettingsFile file;
    ASSERT_TRUE(file.Loaded());
    const std::string info = file.Text("Options.fkIDVideoMode.VideoMode.fkIDVideoDevice.VideoDevice.Info");
    EXPECT_TRUE(info == "DX8 HAL" || info == "DX8 TnL HAL") << info;
    EXPECT_EQ(file.Int("Options.fkIDVideoMode.VideoMode.Value"), 4);
    EXPECT_EQ(file.Int("Options.bInit_SoundDevice"), 1);
    EXPECT_EQ(file.Int("Options.bInit_GraphicDevice"), 1);
    EXPECT_EQ(file.Int("Options.ConfigVideo"), 5);
  }

  std::string second;
  ASSERT_EQ(Run("--frames 2", &second), 0) << second;
  EXPECT_FALSE(Has(second, "---- PC Eval")) << second;
  EXPECT_TRUE(Has(second, "GameZD: drawing 800 x 600 in 16 bits on "));

  std::string forced;
  ASSERT_EQ(Run("-setupalone --frames 2", &forced), 0) << forced;
  EXPECT_TRUE(Has(forced, "---- PC Eval")) << forced;
  // Words after it make it an ordinary start.
  std::string notForced;
  ASSERT_EQ(Run("-setupalone -login Joueur --frames 2", &notForced), 0) << notForced;
  EXPECT_FALSE(Has(notForced, "---- PC Eval")) << notForced;
}

}  // namespace
