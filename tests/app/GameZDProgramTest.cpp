// The game program itself, headless, on a copy of the sample data: a
// bounded run exits 0 after the sample script's start and goodbye; missing
// settings, a missing script and bad options are reported clearly; and the
// sample settings file is what its generator makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/AppTestSupport.h"

namespace {

using apptest::GameFolder;

struct ProgramRun {
  std::string output;  // stdout and stderr
  int status = -1;
  bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
};

class GameZDProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = apptest::BinaryDir() + "/bin/GameZD";
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << "GameZD is not built";
    SKIP_WITHOUT_OPENGL();
    ASSERT_FALSE(folder_.path.empty());
  }

  // The sample game folder: settings, script and game database.
  void CopySampleData() {
    namespace fs = std::filesystem;
    const std::string data = apptest::SourceDir() + "/data";
    for (const char* part : {"Database", "scripts", "game"})
      fs::copy(data + "/" + part, folder_ / part, fs::copy_options::recursive);
  }

  ProgramRun Run(const std::string& arguments, const std::string& videoDriver = "offscreen") {
    ProgramRun r;
    const std::string command = "cd '" + folder_.path + "' && SDL_VIDEODRIVER=" + videoDriver +
                                " ALSOFT_DRIVERS=null '" + program_ + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.output += buffer;
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  GameFolder folder_;
  std::string program_;
};

TEST_F(GameZDProgramTest, ABoundedRunStartsTheSampleGameAndExitsCleanly) {
  CopySampleData();
  const ProgramRun r = Run("-login Joueur -password hunter2 --frames 5");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("ZDConstructor: network 0, host 1, join \"\", login \"Joueur\", mode 0")) << r.output;
  EXPECT_TRUE(r.Has("Welcome to Zandrel (English)"));
  EXPECT_TRUE(r.Has("Zandrel: 4 stables in the game database"));
  // The sample's display device is not this machine's: the setup runs first
  // and preselects 800 x 600 in 16 bits.
  EXPECT_TRUE(r.Has("GameZD: drawing 800 x 600 in 16 bits on "));
  EXPECT_TRUE(r.Has("GameZD: run limit reached after 5 frames"));
  EXPECT_TRUE(r.Has("ZandrelDestructor: Goodbye"));
  // The password is masked in the output and in the log file.
  EXPECT_TRUE(r.Has("-password ****"));
  EXPECT_FALSE(r.Has("hunter2"));
  const std::string logFile = apptest::ReadFile(folder_ / "Zandrel.log");
  EXPECT_NE(logFile.find("ZandrelDestructor: Goodbye"), std::string::npos);
  EXPECT_EQ(logFile.find("hunter2"), std::string::npos);
}

TEST_F(GameZDProgramTest, TheSampleScriptCountsSecondsOnItsTimer) {
  CopySampleData();
  const ProgramRun r = Run("--seconds 1.4");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: 1 / 5")) << r.output;
  EXPECT_FALSE(r.Has("Zandrel: 3 / 5"));
}

TEST_F(GameZDProgramTest, MissingSettingsAreReportedAndTheGameStillRuns) {
  CopySampleData();
  std::filesystem::remove_all(folder_ / "Database");
  const ProgramRun r = Run("--frames 2");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("the local settings \"Database/Local.bdb\" did not load")) << r.output;
  EXPECT_TRUE(r.Has("ZandrelDestructor:"));
}

TEST_F(GameZDProgramTest, AMissingScriptEndsTheProgramWithAFailure) {
  CopySampleData();
  std::filesystem::remove_all(folder_ / "scripts");
  const ProgramRun r = Run("--frames 2");
  EXPECT_EQ(r.status, 255) << r.output;  // -1
  EXPECT_TRUE(r.Has("GameZD: no game script")) << r.output;
}

// The game cannot run on an empty game database: one that is damaged or
// missing stops the start with a failure that names it, and a damaged file is
// left as it is. (Damaged local settings only give defaults, see above.)
TEST_F(GameZDProgramTest, AGameDatabaseThatDoesNotLoadEndsTheProgramWithAFailure) {
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "damaged" : "missing");
    for (const char* part : {"Database", "scripts", "game"}) std::filesystem::remove_all(folder_ / part);
    CopySampleData();
    const std::string file = folder_ / "game/Game.bdb";
    std::string bytes;
    if (damaged) {
      bytes = apptest::ReadFile(file);
      bytes.resize(bytes.size() / 2);
      apptest::WriteFile(file, bytes);
    } else {
      std::filesystem::remove(file);
    }
    const ProgramRun r = Run("--frames 2");
    EXPECT_EQ(r.status, 255) << r.output;  // -1
    EXPECT_TRUE(r.Has("GameZD: the game database \"game/Game.bdb\" did not load; the game cannot run without it"))
        << r.output;
    EXPECT_FALSE(r.Has("GameZD: run limit reached"));
    if (damaged) EXPECT_EQ(apptest::ReadFile(file), bytes);
  }
}

// A video driver that cannot give the game an OpenGL window ends the start
// with a failure that says so.
TEST_F(GameZDProgramTest, WithoutOpenGLTheProgramEndsWithAFailure) {
  CopySampleData();
  const ProgramRun r = Run("--frames 2", "dummy");
  EXPECT_EQ(r.status, 255) << r.output;
  EXPECT_TRUE(r.Has("GameZD: the main window could not be created: ")) << r.output;
  EXPECT_TRUE(r.Has("OpenGL")) << r.output;
  EXPECT_FALSE(r.Has("ZDConstructor:"));
}

TEST_F(GameZDProgramTest, BadRunOptionsAreRefused) {
  for (const char* arguments : {"--frames", "--frames x", "--frames 0", "--seconds -1", "--seconds", "\"a\\\"b\""}) {
    const ProgramRun r = Run(arguments);
    EXPECT_EQ(r.status, 2) << arguments << ": " << r.output;
    EXPECT_TRUE(r.Has("GameZD: ")) << arguments;
  }
}

TEST(LocalSettingsSampleTest, TheSampleIsWhatItsGeneratorMakes) {
  GameFolder folder;
  const std::string made = folder / "Local.bdb";
  const std::string command =
      "python3 '" + apptest::SourceDir() + "/tools/scripts/make_local_db.py' '" + made + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(apptest::ReadFile(made) == apptest::ReadFile(apptest::SourceDir() + "/data/Database/Local.bdb"))
      << "data/Database/Local.bdb is stale: run tools/scripts/make_local_db.py";
}

}  // namespace
