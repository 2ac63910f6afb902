// The game program itself, headless, on a copy of the sample data: a
// bounded run exits 0 after the sample script's start and goodbye; a
// recorded replay plays a newcomer's first weeks of the sample game through
// to the saved game; missing settings, a missing or damaged script and bad
// options are reported clearly; and the sample settings file is what its
// generator makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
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

  // The sample game folder: settings, scripts, game databases, and the
  // courses and fonts when the sample data has them.
  void CopySampleData() {
    namespace fs = std::filesystem;
    const std::string data = apptest::SourceDir() + "/data";
    for (const char* part :
         {"Database", "scripts", "game", "msh", "fonts", "menus", "Textures", "Sounds", "null.tga"})
      if (fs::exists(data + "/" + part)) fs::copy(data + "/" + part, folder_ / part,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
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
  EXPECT_TRUE(r.Has("== [menu] Welcome to Zandrel"));
  EXPECT_TRUE(r.Has("[N] New game"));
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

// A screenshot of the game: a TGA of 16-bit pixels (5 bits a channel).
struct Screenshot {
  int32_t width = 0, height = 0;
  bool topDown = false;
  std::string pixels;
  bool Load(const std::string& file) {
    const std::string t = apptest::ReadFile(file);
    if (t.size() < 18 || static_cast<uint8_t>(t[16]) != 16) return false;
    width = static_cast<uint8_t>(t[12]) | static_cast<uint8_t>(t[13]) << 8;
    height = static_cast<uint8_t>(t[14]) | static_cast<uint8_t>(t[15]) << 8;
    topDown = (static_cast<uint8_t>(t[17]) & 0x20) != 0;
    pixels = t.substr(18 + static_cast<uint8_t>(t[0]));
    return pixels.size() >= static_cast<size_t>(width) * height * 2;
  }
  // The red, green and blue of a pixel, 0 to 31 each.
  void Rgb(int32_t x, int32_t y, int32_t* c) const {
    const int32_t row = topDown ? y : height - 1 - y;
    const size_t o = (static_cast<size_t>(row) * width + x) * 2;
    const uint32_t v = static_cast<uint8_t>(pixels[o]) | static_cast<uint8_t>(pixels[o + 1]) << 8;
    c[0] = (v >> 10) & 31;
    c[1] = (v >> 5) & 31;
    c[2] = v & 31;
  }
  // Pixels of the rectangle that are near white (text), or not black.
  int32_t BrightIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const { return Count(x0, y0, x1, y1, 24); }
  int32_t LitIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const { return Count(x0, y0, x1, y1, 2); }
  int32_t Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t least) const {
    int32_t n = 0;
    for (int32_t y = y0; y < y1 && y < height; ++y)
      for (int32_t x = x0; x < x1 && x < width; ++x) {
        int32_t c[3];
        Rgb(x, y, c);
        if (c[0] >= least && c[1] >= least && c[2] >= least) ++n;
        else if (least <= 2 && (c[0] >= least || c[1] >= least || c[2] >= least)) ++n;
      }
    return n;
  }
};

// The first weeks of a newcomer, replayed: a new game, the stable, two weeks
// ended, a horse bought, the meeting, the horse entered, a bet on the fifth
// runner, the race ridden (orders and the whip) to its end, the results, a
// save and the quit. The screens are followed in the log; the saved game is
// read back.
TEST_F(GameZDProgramTest, AReplayedNewcomerPlaysTheFirstWeeksToASavedGame) {
  CopySampleData();
  const std::string replay = apptest::SourceDir() + "/tests/app/replays/first_season.txt";
  const ProgramRun r = Run("--replay '" + replay + "' --seconds 600");
  ASSERT_EQ(r.status, 0) << r.output;
  const char* steps[] = {
      "== [menu] Welcome to Zandrel",  "Zandrel: new game, stable \"Ecurie du Joueur\"",
      "== [stable] Ecurie du Joueur",  "Zandrel: week 1, treasury ",
      "Zandrel: week 2, treasury ",    "Zandrel: bought ",
      "Zandrel: treasury at the meeting ", "== [meeting] Race meeting",
      "Zandrel: player 1 enters ",     "Zandrel: bet 1000 on number 5 at ",
      "Player 1 take control of horse ", "Zandrel: race 1 starts, ",
      "Zandrel: the whip for runner ", "Zandrel: race finished",
      "== [results] Results",          "Zandrel: Game saved (game/Save.bdb)",
      "ZandrelDestructor: Goodbye",
  };
  size_t at = 0;
  for (const char* step : steps) {
    const size_t found = r.output.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step << "\n" << r.output;
    at = found;
  }
  // The meeting lists its races and runners with their odds.
  EXPECT_TRUE(r.Has("  > Race 1: ")) << r.output;
  EXPECT_TRUE(r.Has("  > 5. ")) << r.output;

  // Screenshots at the stable, the meeting and the race, probed: the
  // stable's name is drawn in its title row, the meeting's runner list has
  // rows of text, and the race shows its course over most of the screen.
  Screenshot shots[3];
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(shots[i].Load(folder_ / ("Screenshot" + std::to_string(i) + ".tga"))) << i;
  if (std::filesystem::exists(folder_ / "fonts")) {
    EXPECT_GT(shots[0].BrightIn(24, 16, 300, 34), 40) << "no title text on the stable screen";
    int32_t rows = 0;
    for (int32_t y = 226; y < 586; y += 20) rows += shots[1].BrightIn(40, y, 400, y + 18) > 20 ? 1 : 0;
    EXPECT_GE(rows, 8) << "the meeting lists fewer rows of runners";
  }
  if (std::filesystem::exists(folder_ / "msh/hippo/worlds")) {
    EXPECT_GT(shots[2].LitIn(0, 300, 800, 600), 800 * 300 / 2) << "the race shows no course";
  }

  // The saved game: two weeks on, the bet paid once, the money booked.
  const size_t meeting = r.output.find("Zandrel: treasury at the meeting ");
  const int32_t treasuryAtMeeting = std::atoi(r.output.c_str() + meeting + 33);
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(saved.GetIntData("GameInfo.CurrentWeek", ROW_INDEX, 0), 2);
  ASSERT_EQ(saved.GetTableIndex("Paris") >= 0, true);
  const int32_t stake = saved.GetIntData("Paris.Montant", ROW_INDEX, 0);
  const int32_t won = saved.GetIntData("Paris.Gains", ROW_INDEX, 0);
  EXPECT_EQ(stake, 1000);
  EXPECT_EQ(saved.GetIntData("Paris.RapportGains", ROW_INDEX, 0), won - stake);
  EXPECT_EQ(saved.GetIntData("Joueurs.Paris_Enjeux", ROW_KEY, 1), stake);
  EXPECT_EQ(saved.GetIntData("Joueurs.Paris_Gains", ROW_KEY, 1), won);
  const int32_t betLine = saved.GetIntData("Joueurs.Budget_GainPari", ROW_KEY, 1);
  EXPECT_EQ(betLine, won);
  EXPECT_TRUE(r.Has("  Bets: 1000 $ -> " + std::to_string(won) + " $")) << r.output;
  // Since the meeting, the treasury moved by exactly the week's booked lines:
  // the stake with the race fees, the bet's return and the race prizes.
  EXPECT_EQ(saved.GetIntData("Joueurs.Tresorerie", ROW_KEY, 1),
            treasuryAtMeeting + betLine + saved.GetIntData("Joueurs.Budget_GainCourse", ROW_KEY, 1) -
                saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1));
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), stake);
}

// The screen lines of a log from a screen's header up to its end.
std::string ScreenLines(const std::string& log, const std::string& header) {
  const size_t start = log.find(header);
  if (start == std::string::npos) return "";
  const size_t end = log.find("[Enter]", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Two machines share a game on 127.0.0.1: the joiner receives the host's
// game, is given a stable, enters a horse in the host's race and steers it
// from his machine; the race runs on the host and is replicated to him. Both
// end with the same results and the same saved database, byte for byte.
TEST_F(GameZDProgramTest, AHostAndAJoinerShareAGameThroughARace) {
  CopySampleData();
  GameFolder joinFolder;
  ASSERT_FALSE(joinFolder.path.empty());
  {
    namespace fs = std::filesystem;
    for (const char* part : {"Database", "scripts", "game", "msh", "fonts", "menus", "Textures", "Sounds"})
      if (fs::exists(folder_ / part)) fs::copy(folder_ / part, joinFolder / part, fs::copy_options::recursive);
  }
  const std::string replays = apptest::SourceDir() + "/tests/app/replays/";
  const auto start = [&](const std::string& folder, const std::string& arguments, const std::string& name) {
    return "(cd '" + folder + "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" + program_ + "' " + arguments +
           " > " + name + ".log 2>&1; echo $? > " + name + ".rc)";
  };
  const std::string command =
      start(folder_.path, "-host --replay '" + replays + "host_race.txt' --seconds 400", "host") + " & " +
      start(joinFolder.path, "-join 127.0.0.1 -login Ami --replay '" + replays + "join_race.txt' --seconds 400",
            "join") +
      " & wait";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string join = apptest::ReadFile(joinFolder / "join.log");
  EXPECT_EQ(apptest::ReadFile(folder_ / "host.rc"), "0\n") << host;
  EXPECT_EQ(apptest::ReadFile(joinFolder / "join.rc"), "0\n") << join;

  EXPECT_NE(host.find("Zandrel: player \"Ami\" is player 2"), std::string::npos) << host;
  EXPECT_NE(join.find("Zandrel: game received from the host"), std::string::npos) << join;
  EXPECT_NE(join.find("Zandrel: playing as player 2"), std::string::npos) << join;
  // One entry for the joiner however often he asks; his runner is his.
  EXPECT_NE(host.find("Zandrel: player 2 enters "), std::string::npos) << host;
  EXPECT_EQ(host.find("Zandrel: player 2 enters ", host.find("Zandrel: player 2 enters ") + 1), std::string::npos);
  // A joiner whose race view loads slower than the host's wait (a loaded
  // machine) is ridden by his jockey, as the host's log then says; his
  // orders still reach the host.
  if (host.find("player 2 never identified") == std::string::npos)
    EXPECT_NE(host.find("Player 2 take control of horse "), std::string::npos) << host;
  EXPECT_NE(host.find("Zandrel: order 32 of player 2"), std::string::npos) << host;
  EXPECT_NE(join.find("Zandrel: race 1 starts on the host"), std::string::npos) << join;

  // The same placings and prizes on both machines; each player's treasury
  // line is his own stable's.
  const auto placings = [](const std::string& lines) { return lines.substr(0, lines.find("  Treasury:")); };
  const std::string hostResults = placings(ScreenLines(host, "== [results] Results"));
  ASSERT_FALSE(hostResults.empty()) << host;
  EXPECT_EQ(placings(ScreenLines(join, "== [results] Results")), hostResults) << join;
  const std::string hostSave = apptest::ReadFile(folder_ / "game/Save.bdb");
  ASSERT_FALSE(hostSave.empty());
  EXPECT_TRUE(apptest::ReadFile(joinFolder / "game/Save.bdb") == hostSave)
      << "the two machines saved different games";
  EXPECT_NE(join.find("Zandrel: the host left"), std::string::npos) << join;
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
    // A start-up script that runs on the game database, as a game that
    // loads its database in "ZDConstructor" does.
    apptest::WriteFile(folder_ / "scripts/game.bnd",
                       "extern func i32x Database_Constructor(szx name);\n"
                       "extern func i32x Database_Load(i32x db, szx file);\n"
                       "export func void ZDConstructor(i32x isNetwork, i32x isHost, szx joinAddress, szx login,\n"
                       "                               szx password, i32x mode) {\n"
                       "  Database_Load(Database_Constructor(\"Game\"), \"game/Game.bdb\");\n"
                       "}\n"
                       "export func void ZandrelDestructor() {}\n");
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

// A damaged script of the sample stops the start-up with the compiler's
// file, line and text.
TEST_F(GameZDProgramTest, ADamagedScriptStopsTheStartWithTheCompileError) {
  CopySampleData();
  const std::string screens = folder_ / "scripts/screens.bnd";
  std::string text = apptest::ReadFile(screens);
  // A function with a broken parameter list becomes line 3 of the file.
  size_t third = text.find('\n', text.find('\n') + 1) + 1;
  ASSERT_NE(third, std::string::npos);
  text.insert(third, "func i32x Broken( { return 1; }\n");
  apptest::WriteFile(screens, text);
  const ProgramRun r = Run("--frames 5");
  EXPECT_EQ(r.status, 255) << r.output;  // -1
  EXPECT_TRUE(r.Has("scripts/screens.bnd(3): error [")) << r.output;
  EXPECT_TRUE(r.Has("GameZD: no game script")) << r.output;
  EXPECT_FALSE(r.Has("ZDConstructor:"));
}

TEST_F(GameZDProgramTest, BadRunOptionsAreRefused) {
  for (const char* arguments : {"--frames", "--frames x", "--frames 0", "--seconds -1", "--seconds", "\"a\\\"b\"",
                                "--replay", "--replay /nonexistent/replay.txt", "--record /nonexistent/dir/r.txt"}) {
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
