// The game program itself, headless, on a copy of the sample data: a
// bounded run exits 0 after the sample script's start and goodbye; a
// recorded replay plays a newcomer's first weeks of the sample game through
// to the saved game; missing settings, a missing or damaged script and bad
// options are reported clearly; and the sample settings file is what its
// generator makes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/app/HostAndJoinerRun.h"

namespace {

using apptest::GameFolder;

using apptest::ProgramRun;
using apptest::Screenshot;

class GameZDProgramTest : public apptest::GameProgramTest {
protected:
  void CopySampleData() { folder_.CopySampleData(); }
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

// The mean colour of an uncompressed 32-bit picture file, 0 to 31 a
// channel as in a screenshot.
bool MeanColour(const std::string& file, int32_t* mean) {
  const std::string t = apptest::ReadFile(file);
  if (t.size() < 18 || static_cast<uint8_t>(t[2]) != 2 || static_cast<uint8_t>(t[16]) != 32) return false;
  const size_t count = (static_cast<uint8_t>(t[12]) | static_cast<uint8_t>(t[13]) << 8) *
                       static_cast<size_t>(static_cast<uint8_t>(t[14]) | static_cast<uint8_t>(t[15]) << 8);
  const size_t start = 18 + static_cast<uint8_t>(t[0]);
  if (count == 0 || t.size() < start + count * 4) return false;
  int64_t sum[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += static_cast<uint8_t>(t[start + i * 4 + 2 - k]);
  for (int k = 0; k < 3; ++k) mean[k] = static_cast<int32_t>(sum[k] / static_cast<int64_t>(count) * 31 / 255);
  return true;
}

// The first weeks of a newcomer, replayed: a new game, the stable, two weeks
// ended, a horse bought, the meeting, the horse entered, a bet on the fifth
// runner, the race ridden (orders and the whip) to its end, the results, a
// save and the quit. The screens are followed in the log; the saved game is
// read back.
TEST_F(GameZDProgramTest, AReplayedNewcomerPlaysTheFirstWeeksToASavedGame) {
  CopySampleData();
  const std::string replay = apptest::SourceDir() + "/tests/app/replays/first_season.txt";
  const ProgramRun r = Run(apptest::ReplayArguments(replay));
  ASSERT_EQ(r.status, 0) << r.output;
  const char* steps[] = {
      "== [menu] Welcome to Zandrel",  "Zandrel: new game, stable \"Ecurie du Joueur\"",
      "== [market] Market",            "Zandrel: answered the advert of ",
      "== [stable] Ecurie du Joueur",  "Zandrel: week 1, treasury ",
      "Zandrel: week 2, treasury ",
      "Zandrel: treasury at the meeting ", "== [meeting] Race meeting",
      "Zandrel: player 1 enters ",     "Zandrel: bet 1000 on number 5 at ",
      "Player 1 take control of horse ", "Zandrel: race 1 starts, ",
      "Zandrel: the whip for runner ", "Zandrel: view View: track cameras", "Zandrel: race finished",
      "== [results] Results",          "Zandrel: Game saved (game/Save.bdb)",
      "ZandrelDestructor: Goodbye",
  };
  size_t at = 0;
  for (const char* step : steps) {
    const size_t found = r.output.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step << "\n" << r.output;
    at = found;
  }
  // The meeting names its race and lists its runners with their odds.
  EXPECT_TRUE(r.Has("  Race 1: ")) << r.output;
  EXPECT_TRUE(r.Has("  > 5. ")) << r.output;
  // The stable after the race tells the horse's place as the results gave
  // it, a place and not an amount of money.
  const std::string bought = "Zandrel: answered the advert of ";
  const size_t named = r.output.find(bought);
  ASSERT_NE(named, std::string::npos) << r.output;
  const std::string horse = r.output.substr(named + bought.size(),
                                            r.output.find('\n', named + bought.size()) - named - bought.size());
  const size_t results = r.output.find("== [results] Results");
  ASSERT_NE(results, std::string::npos) << r.output;
  const size_t line = r.output.find(". " + horse + "  ", results);
  ASSERT_NE(line, std::string::npos) << horse << "\n" << r.output;
  const int32_t place = std::atoi(r.output.c_str() + r.output.rfind('\n', line) + 1);
  ASSERT_GT(place, 0) << r.output.substr(line - 4, 40);
  EXPECT_TRUE(r.Has("  Your horse has raced: " + horse + " (place " + std::to_string(place) + ")\n")) << r.output;
  EXPECT_FALSE(r.Has("  Your horse has raced: " + horse + " (value ")) << r.output;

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
  // The race screen's lines (its title, the clock and eight keys three to
  // a row, the V line naming the track cameras) stand on a dark band over
  // the view: the band's dark green fills the rows behind them but for the
  // white text, so no runner label or light sky shows through; under it,
  // from a fifth of the picture down, the race is seen.
  if (std::filesystem::exists(folder_ / "fonts")) {
    EXPECT_GT(shots[2].BrightIn(20, 16, 300, 116), 300) << "no lines on the race screen";
    EXPECT_GT(shots[2].DarkIn(0, 0, 800, 118, 4), 800 * 118 * 85 / 100) << "the race screen's lines have no band";
    EXPECT_LT(shots[2].DarkIn(0, 130, 800, 180, 4), 800 * 50 / 2) << "the race screen's keys cover the view";
  }

  // The saved game: two weeks on, the bet paid once, the money booked: the
  // bets line holds what the bet won less its stake.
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
  EXPECT_EQ(betLine, won - stake);
  EXPECT_TRUE(r.Has("  Bets: 1000 $ -> " + std::to_string(won) + " $")) << r.output;
  // Since the meeting, the treasury moved by exactly the week's booked lines:
  // the bet's return less its stake, and the race prizes.
  EXPECT_EQ(saved.GetIntData("Joueurs.Tresorerie", ROW_KEY, 1),
            treasuryAtMeeting + betLine + saved.GetIntData("Joueurs.Budget_GainCourse", ROW_KEY, 1) -
                saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1));
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), 0);
}

// A run limit that falls on the frame a race starts is kept: the game quits
// at the end of that turn instead of running the race to its end.
TEST_F(GameZDProgramTest, ARunLimitOnTheRaceStartFrameStillQuits) {
  CopySampleData();
  const std::string replay = apptest::SourceDir() + "/tests/app/replays/first_season.txt";
  const ProgramRun r = Run("--replay '" + replay + "' --frames 110 --seconds 300");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("run limit reached after 110 frames; quitting")) << r.output;
  EXPECT_FALSE(r.Has("Zandrel: race finished")) << r.output;
  EXPECT_TRUE(r.Has("ZandrelDestructor: Goodbye")) << r.output;
}

// The options and the management screens, replayed: the display quality
// changed for the next start, a horse bought from a computer stable and
// three from the adverts (the first after its sheet, each after the
// confirmation), three weeks, a plan changed (the player's own activity, the
// vet called), the first staff candidate hired and dismissed, the first
// building advert ordered and the first mare put in foal when the week
// offers them, a horse put up for sale, a loan taken, the season screen and
// a bet of each of the ten types at the meeting; the saved game holds each
// action's effect. The screens are panels: the horse sheet's screenshot has
// the panel's frame and its title band, and the horse's picture in its own
// coat; the season screen's has the lines of its two plots.
TEST_F(GameZDProgramTest, AReplayWalksTheManagementScreensAndTheSavedGameKeepsTheirActions) {
  CopySampleData();
  const std::string replay = apptest::SourceDir() + "/tests/app/replays/management.txt";
  const ProgramRun r = Run(apptest::ReplayArguments(replay));
  ASSERT_EQ(r.status, 0) << r.output;
  const char* steps[] = {
      "== [options] Options", "  [D] Display quality: 6", "== [management] Ecurie du Joueur - Management",
      "== [market] Market", "== [horse] Horse sheet: ",
      "  [Y] Yes", "Zandrel: answered the advert of ", "Zandrel: week 3, treasury ", "== [plans] Plans",
      "Zandrel: plan of ", "Zandrel: Soin_Veto of ", "== [staff] Staff: 0", "== [buildings] Buildings",
      "== [breeding] Breeding", "== [loans] Loans", "Zandrel: loan of 50000", "== [season] Season 2003",
      "== [bets] Race 1: ", "Zandrel: bet of type 1, 1000 on 1 numbers", "Zandrel: bet of type 10, 1000 on 6 numbers",
      "Zandrel: Game saved (game/Save.bdb)",
  };
  size_t at = 0;
  for (const char* step : steps) {
    const size_t found = r.output.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step << "\n" << r.output;
    at = found;
  }
  // Texts of the string table with their plural; long lists are paged.
  EXPECT_TRUE(r.Has(" years, galloper, ") || r.Has(" years, trotter, ")) << r.output;
  EXPECT_TRUE(r.Has("  Lines 1-")) << r.output;

  // The week's adverts decide whether a candidate, a building and a mare
  // were there to take: each action the log reports must be in the save.
  const int32_t hired = r.Has("Zandrel: dismissed ") ? 1 : 0;
  const int32_t built = r.Has("Zandrel: building in slot ") ? 1 : 0;
  const int32_t foaled = r.Has(", foal ") ? 1 : 0;
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  const auto rows = [&](const char* table) {
    TableBase* t = saved.GetTableByName(table);
    return t != nullptr ? t->GetNumRows() : 0;
  };
  // The loan (its income line was booked afresh at the meeting).
  EXPECT_EQ(saved.GetIntData("Joueurs.fkIDEmprunt", ROW_KEY, 1), 1);
  // The stable's two horses: the vet called for one, the other for sale,
  // the mare in foal and her foal (age -1) on the way.
  const int32_t stable = saved.GetIntData("Joueurs.fkIDEcurie", ROW_KEY, 1);
  std::vector<int32_t> own;
  int32_t vet = 0, forSale = 0, inFoal = 0, foals = 0;
  for (int32_t i = 0; i < rows("Chevaux"); ++i) {
    if (saved.GetIntData("Chevaux.Age", ROW_INDEX, i) == -1 && saved.GetIntData("Chevaux.fkIDMere", ROW_INDEX, i) != 0)
      ++foals;
    if (saved.GetIntData("Chevaux.fkIDEcurie", ROW_INDEX, i) != stable) continue;
    own.push_back(saved.GetIntData("Chevaux.Cheval_ID", ROW_INDEX, i));
    vet += saved.GetIntData("Chevaux.Soin_Veto", ROW_INDEX, i);
    forSale += saved.GetIntData("Chevaux.fkIDVente_Type", ROW_INDEX, i) == 2 ? 1 : 0;
    inFoal += saved.GetIntData("Chevaux.bGrosse", ROW_INDEX, i);
  }
  EXPECT_GE(own.size(), 2u);
  EXPECT_EQ(vet, 1);
  EXPECT_EQ(forSale, 1);
  EXPECT_EQ(inFoal, foaled);
  EXPECT_EQ(foals, foaled);
  // This week's staff and building adverts answered: the candidate is
  // employed and leaves at the week's end, the works have started.
  int32_t answered = 0;
  for (int32_t i = 0; i < rows("Annonces"); ++i) answered += saved.GetIntData("Annonces.DejaRepondue", ROW_INDEX, i);
  EXPECT_EQ(answered, hired + built);
  int32_t leaving = 0;
  for (int32_t i = 0; i < rows("Personnel_Int"); ++i)
    if (saved.GetIntData("Personnel_Int.fkIDJoueur", ROW_INDEX, i) == 1)
      leaving += saved.GetIntData("Personnel_Int.A_Virer", ROW_INDEX, i);
  EXPECT_EQ(leaving, hired);
  int32_t building = 0;
  for (int32_t i = 0; i < rows("Batiments"); ++i)
    building += saved.GetIntData("Batiments.fkIDBatenConstr", ROW_INDEX, i) != 0 ? 1 : 0;
  EXPECT_EQ(building, built);
  // The plan: one horse's first planning row says the player decides.
  int32_t ownChoice = 0;
  int32_t seen = -1;
  for (int32_t i = 0; i < rows("Planning"); ++i) {
    const int32_t horse = saved.GetIntData("Planning.fkIDCheval", ROW_INDEX, i);
    if (horse == seen || std::find(own.begin(), own.end(), horse) == own.end()) continue;
    seen = horse;  // the horse's first row
    if (saved.GetIntData("Planning.TypeEntraineur", ROW_INDEX, i) == 0) ++ownChoice;
  }
  EXPECT_EQ(ownChoice, 1);

  // A bet of each of the ten types, each naming its number of runners in
  // the order picked (the cursor moving down the runners), with their odds locked;
  // the stakes are on the bets line, as none of the races has run.
  int32_t types = 0;
  for (int32_t i = 0; i < rows("Paris"); ++i) {
    const int32_t type = saved.GetIntData("Paris.TypeParis", ROW_INDEX, i);
    SCOPED_TRACE(type);
    const int32_t named[11] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 1, 6};
    ASSERT_TRUE(type >= 1 && type <= 10);
    types |= 1 << type;
    EXPECT_EQ(saved.GetIntData("Paris.Montant", ROW_INDEX, i), 1000);
    EXPECT_EQ(saved.GetListSizeData("Paris.Numeros_ilist", ROW_INDEX, i), named[type]);
    const int32_t first = saved.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, i, 0);
    EXPECT_GE(first, 1);
    const int32_t last = saved.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, i, named[type] - 1);
    EXPECT_TRUE(named[type] == 1 || last > first) << first << " " << last;
    EXPECT_GT(saved.GetFloatData("Paris.Cote_Bookmaker", ROW_INDEX, i), 1.0f);
  }
  EXPECT_EQ(types, 0x7FE);
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_GainPari", ROW_KEY, 1), -10000);
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), 0);

  // The options: the next display quality preset, kept in the local
  // settings for the next start.
  Database local;
  ASSERT_TRUE(local.Load((folder_ / "Database/Local.bdb").c_str()));
  EXPECT_EQ(local.GetIntData("Options.ConfigVideo", ROW_KEY, 1), 6);

  // The horse sheet is a panel: its light frame at the left edge and the
  // title band's gold under the title.
  Screenshot sheet;
  ASSERT_TRUE(sheet.Load(folder_ / "Screenshot0.tga"));
  if (std::filesystem::exists(folder_ / "menus/Panel.msh")) {
    int32_t c[3];
    sheet.Rgb(8, 300, c);
    EXPECT_GT(c[1], 15) << "no panel frame";
    sheet.Rgb(600, 24, c);
    EXPECT_GT(c[0], c[2] + 4) << "no title band";
  }

  // The horse's picture on the sheet's right part: pixels that are not the
  // panel's, in the colours of the horse's own coat picture.
  const size_t named = r.output.find("== [horse] Horse sheet: ");
  ASSERT_NE(named, std::string::npos);
  const size_t nameStart = named + std::string("== [horse] Horse sheet: ").size();
  const std::string name = r.output.substr(nameStart, r.output.find('\n', nameStart) - nameStart);
  std::string coatFile;
  for (int32_t i = 0; i < rows("Chevaux"); ++i) {
    const char* n = saved.GetStringData("Chevaux.Nom", ROW_INDEX, i);
    if (n == nullptr || name != n) continue;
    // A coat past the table's rows is shown with the row of its picture.
    int32_t coat = saved.GetIntData("Chevaux.Robe", ROW_INDEX, i);
    if (coat > rows("TGA_Robe")) coat = (coat - 1) % 4 + 1;
    const char* file =
        saved.GetStringData("TGA_Cheval.Nom", ROW_KEY, saved.GetIntData("TGA_Robe.fkIDTGA_Robe", ROW_KEY, coat));
    coatFile = file != nullptr ? file : "";
  }
  ASSERT_FALSE(coatFile.empty()) << name;
  int32_t expected[3];
  ASSERT_TRUE(MeanColour(apptest::SourceDir() + "/data/" + coatFile, expected)) << coatFile;
  int32_t picture[3];
  const int32_t horse = sheet.NotLike(448, 120, 768, 420, 450, 125, picture);
  EXPECT_GT(horse, 3000) << "no horse picture";
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(picture[k], expected[k], 5) << "not the coat of " << coatFile << ", channel " << k;

  // The season screen's plots: the treasury's line in the title band's
  // gold in the upper right part (rows 64 to 214), the placings' line under
  // it (rows 280 to 430), each with a row of values above and under it.
  Screenshot season;
  ASSERT_TRUE(season.Load(folder_ / "Screenshot1.tga"));
  EXPECT_GT(season.GoldIn(504, 56, 772, 214), 200) << "no treasury line";
  EXPECT_GT(season.GoldIn(504, 276, 772, 434), 200) << "no placings line";
  EXPECT_EQ(season.GoldIn(420, 56, 500, 434), 0) << "a plot over the lines";
}

using apptest::FreePort;

// The screen lines of a log from a screen's header up to its end.
std::string ScreenLines(const std::string& log, const std::string& header) {
  const size_t start = log.find(header);
  if (start == std::string::npos) return "";
  const size_t end = log.find("[Enter]", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Two machines share a game on 127.0.0.1 with a game password: the joiner
// receives the host's game, is given a stable, enters a horse in the host's
// race and another race, and steers his runner from his machine; the race
// runs on the host and is replicated to him. Meanwhile a hostile peer
// (hostile_peer.py, speaking the wire format) presses the host's keys, sends
// game messages from the wrong side, tries a wrong password, a taken login,
// the host's login, a ninth player and an idle connection: all are refused
// and closed, nothing of it acts; and a hostile rider (hostile_rider.py)
// sends the joiner's and the host's logins to the race port as passes,
// which the host does not answer. Both machines still end with the same
// results and the same saved database, byte for byte, but for the players'
// password hashes, which never leave the host.
TEST_F(GameZDProgramTest, AHostAndAJoinerShareAGameThroughARace) {
  CopySampleData();
  GameFolder joinFolder;
  ASSERT_FALSE(joinFolder.path.empty());
  apptest::CopySampleGame(joinFolder.path);
  const std::string replays = apptest::SourceDir() + "/tests/app/replays/";
  const apptest::GamePorts ports{FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM)};
  ASSERT_GT(ports.game, 0);
  ASSERT_GT(ports.race, 0);
  const std::string peer = "python3 '" + apptest::SourceDir() + "/tests/app/hostile_peer.py' " +
                           std::to_string(ports.game) + " sesame Ami Joueur '" + joinFolder.path + "/join.log' > '" +
                           folder_.path + "/peer.log' 2>&1";
  const std::string rider = "python3 '" + apptest::SourceDir() + "/tests/app/hostile_rider.py' " +
                            std::to_string(ports.race) + " '" + folder_.path + "/host.log' Ami Joueur > '" +
                            folder_.path + "/rider.log' 2>&1";
  const std::string command = apptest::HostAndJoinerCommand(program_, folder_.path, joinFolder.path, ports,
                                                            replays + "host_race.txt", replays + "join_race.txt") +
                              " & (" + peer + ") & (" + rider + ") & wait";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string join = apptest::ReadFile(joinFolder / "join.log");
  EXPECT_EQ(apptest::ReadFile(folder_ / "host.rc"), "0\n") << host;
  EXPECT_EQ(apptest::ReadFile(joinFolder / "join.rc"), "0\n") << join;

  EXPECT_NE(host.find("Zandrel: player \"Ami\" is player 2"), std::string::npos) << host;
  EXPECT_NE(join.find("Zandrel: game received from the host"), std::string::npos) << join;
  EXPECT_NE(join.find("Zandrel: playing as player 2"), std::string::npos) << join;
  // One entry in each race for the joiner however often he asks; the host
  // answers every entry; his runner is his.
  EXPECT_NE(host.find("Zandrel: player 2 enters "), std::string::npos) << host;
  const std::string accepted = "Zandrel: the host accepts the entry in race 1";
  EXPECT_NE(join.find(accepted), std::string::npos) << join;
  EXPECT_EQ(join.find(accepted, join.find(accepted) + 1), std::string::npos) << join;
  EXPECT_NE(join.find("Zandrel: the host refuses the entry in race 1: "), std::string::npos) << join;
  // A joiner whose race view loads slower than the host's wait (a loaded
  // machine) is ridden by his jockey, as the host's log then says; his
  // orders still reach the host.
  if (host.find("player 2 never identified") == std::string::npos) {
    EXPECT_NE(host.find("Player 2 take control of horse "), std::string::npos) << host;
  }
  // The host logs the first order of a race, whichever key the joiner sent
  // first, and counts the rest.
  bool ordered = false;
  for (size_t at = host.find("Zandrel: order "); at != std::string::npos && !ordered;
       at = host.find("Zandrel: order ", at + 1)) {
    const size_t end = host.find('\n', at);
    ordered = end != std::string::npos && host.compare(end - 12, 12, " of player 2") == 0;
  }
  EXPECT_TRUE(ordered) << host;
  EXPECT_NE(join.find("Zandrel: race 1 starts on the host"), std::string::npos) << join;
  // He chose the second race too, and the host answered that entry.
  EXPECT_TRUE(join.find("Zandrel: the host accepts the entry in race 2") != std::string::npos ||
              join.find("Zandrel: the host refuses the entry in race 2: ") != std::string::npos)
      << join;
  // He pushes his runner from the off to the end of the race; his race
  // line and key help tell what the host does with it.
  apptest::ExpectTheJoinersLineTellsWhoRides(host, join);

  // Each start number wears the same horse's coat and the same stable's
  // silks on both machines.
  const auto silks = [](const std::string& log) {
    std::string lines;
    for (size_t at = log.find("[WorldClient] start "); at != std::string::npos;
         at = log.find("[WorldClient] start ", at + 1))
      lines += log.substr(at, log.find('\n', at) - at + 1);
    return lines;
  };
  ASSERT_NE(silks(host), "") << host;
  EXPECT_EQ(silks(join), silks(host));

  // The same placings and prizes on both machines; each player's treasury
  // line is his own stable's.
  // The first eight and each machine's own runners are listed: the first
  // eight are compared.
  const auto placings = [](const std::string& lines) {
    std::string top;
    size_t at = 0;
    for (int line = 0; line < 9 && at < lines.size(); ++line) {
      const size_t end = lines.find('\n', at);
      const std::string text = lines.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (line > 0 && std::atoi(text.c_str()) == 0) break;  // past the places
      top += text;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return top;
  };
  const std::string hostResults = placings(ScreenLines(host, "== [results] Results"));
  ASSERT_FALSE(hostResults.empty()) << host;
  EXPECT_EQ(placings(ScreenLines(join, "== [results] Results")), hostResults) << join;
  // The saved games: the same but for the players' password hashes, which
  // only the host has (each joiner's among them).
  Database hostGame, joinGame;
  ASSERT_TRUE(hostGame.Load((folder_ / "game/Save.bdb").c_str()));
  ASSERT_TRUE(joinGame.Load((joinFolder / "game/Save.bdb").c_str()));
  const int32_t players = hostGame.GetTableByName("Joueurs")->GetNumRows();
  int32_t hashes = 0;
  for (int32_t row = 0; row < players; ++row) {
    hashes += std::string(hostGame.GetStringData("Joueurs.PasswordHash", ROW_INDEX, row)).rfind("pbkdf2-sha256$", 0) == 0;
    EXPECT_STREQ(joinGame.GetStringData("Joueurs.PasswordHash", ROW_INDEX, row), "") << row;
    hostGame.SetStringData("Joueurs.PasswordHash", ROW_INDEX, row, "");
  }
  EXPECT_GE(hashes, 7) << "Ami's and the six extra players'";
  const std::string hostResaved = folder_ / "host_resaved.bdb", joinResaved = folder_ / "join_resaved.bdb";
  ASSERT_TRUE(hostGame.Save(hostResaved.c_str(), 0));
  ASSERT_TRUE(joinGame.Save(joinResaved.c_str(), 0));
  EXPECT_TRUE(apptest::ReadFile(hostResaved) == apptest::ReadFile(joinResaved))
      << "the two machines saved different games";
  EXPECT_EQ(apptest::ReadFile(joinFolder / "game/Save.bdb").find("pbkdf2"), std::string::npos);
  EXPECT_NE(join.find("Zandrel: the host left"), std::string::npos) << join;

  // The hostile peer got nowhere.
  const std::string peerLog = apptest::ReadFile(folder_ / "peer.log");
  for (const char* line : {"taken login: refused 2", "host login: refused 3", "wrong password: refused 5",
                           "empty login: refused 1", "long login: refused 1", "extra 0: accepted",
                           "extra 5: accepted", "ninth: refused 4", "entry in race 99: refused", "idle: closed",
                           "done"})
    EXPECT_NE(peerLog.find(line), std::string::npos) << line << "\n" << peerLog;
  for (const char* name : {"KeyDown", "Char", "Hide", "Timer", "Loop", "Connect", "Disconnect", "RaceFinished"})
    EXPECT_NE(host.find("(NET) message \"" + std::string(name) + "\" refused"), std::string::npos) << name;
  EXPECT_EQ(host.find("Zandrel: new game"), host.rfind("Zandrel: new game")) << "a peer started a new game";
  EXPECT_NE(host.find("did not log in in time and is closed"), std::string::npos) << host;
  EXPECT_EQ(host.find("sesame"), std::string::npos) << "the password is never shown or logged";
  EXPECT_EQ(join.find("sesame"), std::string::npos) << "the password is never shown or logged";
  EXPECT_EQ(join.find("ami-own"), std::string::npos) << "the password is never shown or logged";
  EXPECT_EQ(host.find("ami-own"), std::string::npos) << "the password is never shown or logged";
  EXPECT_EQ(peerLog.find("(left open)"), std::string::npos) << peerLog;
  // A login that reads like a line of the log is quoted wherever the host
  // writes it.
  const std::string forged = "Zandrel: the host left";
  EXPECT_NE(host.find("\"" + forged + "\" takes the stable "), std::string::npos) << host;
  const auto occurrences = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = host.find(part); at != std::string::npos; at = host.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(occurrences(forged), occurrences("\"" + forged + "\"")) << host;

  // The race port took neither login as a pass; the joiner's own pass
  // brought his race view in.
  const std::string riderLog = apptest::ReadFile(folder_ / "rider.log");
  for (const char* line : {"rider Ami: not answered", "rider Joueur: not answered", "done"})
    EXPECT_NE(riderLog.find(line), std::string::npos) << line << "\n" << riderLog;
  EXPECT_NE(join.find("[ActorClient] Successfull handshake"), std::string::npos) << join;
}

// H on the menu asks for the game's password: the typed characters show as
// stars, Backspace takes one back, Enter hosts on the port given; leaving to
// the menu ends the hosting. The password is never shown or logged.
TEST_F(GameZDProgramTest, TheHostScreenAsksForTheGamePassword) {
  CopySampleData();
  const int gamePort = FreePort(SOCK_STREAM), racePort = FreePort(SOCK_DGRAM);
  ASSERT_GT(gamePort, 0);
  ASSERT_GT(racePort, 0);
  const std::string replay = folder_ / "host_screen.txt";
  apptest::WriteFile(replay,
                     "5 keydown 72\n"                              // H: the Host screen
                     "10 char 113\n12 char 120\n14 char 55\n"    // "qx7"
                     "16 char 9\n"                                 // a tab is not a password character
                     "20 keydown 8\n"                              // Backspace: "qx"
                     "25 char 122\n"                               // "qxz"
                     "30 keydown 13\n"                             // Enter: host
                     "40 keydown 27\n");                           // Esc: the menu, hosting ends
  const ProgramRun r = Run("-port " + std::to_string(gamePort) + " -raceport " + std::to_string(racePort) +
                           " --replay '" + replay + "' --frames 60");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("== [host] Host a game")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: hosting on port " + std::to_string(gamePort))) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: the hosted game ends; the joiners are told")) << r.output;
  EXPECT_FALSE(r.Has("qxz"));
}

// ------------------------------------------------------------ rules of play
// Replays of the sample game that try what the rules forbid; each reads the
// log and the saved game.

std::string ReplayFile(const char* name) { return apptest::SourceDir() + "/tests/app/replays/" + name; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The number after marker in the text's first line holding it; -1 when none.
int32_t NumberAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + marker.size());
}

// The rows of the saved game's table whose int column holds value.
int32_t RowsWith(Database& db, const char* table, const char* column, int32_t value) {
  const std::string path = std::string(table) + "." + column;
  int32_t n = 0;
  for (int32_t row = 0; row < db.GetTableByName(table)->GetNumRows(); ++row)
    n += db.GetIntData(path.c_str(), ROW_INDEX, row) == value ? 1 : 0;
  return n;
}

// The budget line the stable screen drew last: income, spending, balance.
void LastBudgetLine(const std::string& log, int64_t* income, int64_t* spending, int64_t* balance) {
  const size_t at = log.rfind("Budget of the week:\n");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at + 20, "   + %ld $   - %ld $   = %ld $", income, spending, balance), 3)
      << log.substr(at, 120);
}

// The week's budget rows of the player as the server keeps them.
void ExpectBudgetLineIsTheRows(const std::string& log, Database& saved) {
  int64_t income = 0, spending = 0, balance = 0;
  LastBudgetLine(log, &income, &spending, &balance);
  const auto row = [&](const char* column) {
    return static_cast<int64_t>(saved.GetIntData((std::string("Joueurs.") + column).c_str(), ROW_KEY, 1));
  };
  EXPECT_EQ(income, row("Budget_Emprunt") + row("Budget_Pension") + row("Budget_VenteChevaux") +
                        row("Budget_GainCourse") + row("Budget_GainPari"));
  EXPECT_EQ(spending, row("Budget_EntretienBat") + row("Budget_AlimChevaux") + row("Budget_IntervChevaux") +
                          row("Budget_TrainChevaux") + row("Budget_Salaire") + row("Budget_Externe") +
                          row("Budget_FraisCourse") + row("Budget_Achat") + row("Budget_Divers"));
  EXPECT_EQ(balance, income - spending);
}

}  // namespace

// The effects of replays/meeting_pages.txt in a game's log and saved game
// (the DirectX 7 build plays it too, at 640 x 480).
void ExpectMeetingPagesAndJockey(const std::string& log, const std::string& save) {
  EXPECT_EQ(log.find("Zandrel: off the screen [meeting]"), std::string::npos) << log;
  EXPECT_EQ(log.find("Zandrel: off the screen [programme]"), std::string::npos) << log;
  EXPECT_EQ(log.find("Zandrel: off the screen [stable]"), std::string::npos) << log;
  // The jockey offered, then the next one chosen; the entry is his.
  const std::string offer = "  [J] Jockey: ";
  const size_t first = log.find(offer);
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find(offer, first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  const auto lineAt = [&](size_t at) { return log.substr(at + offer.size(), log.find('\n', at) - at - offer.size()); };
  const std::string chosen = lineAt(second);
  EXPECT_NE(chosen, lineAt(first));
  const int32_t jockey = NumberAfter(log, ", jockey ");
  ASSERT_GT(jockey, 0) << log;
  // A page of runners, then the next: the bet is on the next page's first.
  const size_t meeting = log.find("== [meeting]");
  ASSERT_NE(meeting, std::string::npos) << log;
  const int32_t page = NumberAfter(log.substr(meeting), "  Lines 1-");
  ASSERT_GT(page, 2) << log;
  EXPECT_TRUE(log.find("  Lines " + std::to_string(page + 1) + "-") != std::string::npos) << log;
  EXPECT_EQ(NumberAfter(log, "Zandrel: bet 1000 on number "), page + 1) << log;
  EXPECT_NE(log.find("== [programme] Races of the week"), std::string::npos) << log;

  Database saved;
  ASSERT_TRUE(saved.Load(save.c_str()));
  int32_t entries = 0;
  TableBase* t = saved.GetTableByName("CurrentRace_Inscriptions");
  for (int32_t i = 0; i < t->GetNumRows(); ++i) {
    if (saved.GetIntData("CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, i) != 1) continue;
    ++entries;
    EXPECT_EQ(saved.GetIntData("CurrentRace_Inscriptions.fkIDJockey", ROW_INDEX, i), jockey);
  }
  EXPECT_EQ(entries, 1);
  const char* name = saved.GetStringData("Jockeys.Nom", ROW_KEY, jockey);
  EXPECT_EQ(name != nullptr ? std::string(name) : "", chosen);
  ASSERT_EQ(saved.GetTableByName("Paris")->GetNumRows(), 1);
  EXPECT_EQ(saved.GetListIntData("Paris.Numeros_ilist", ROW_INDEX, 0, 0), page + 1);
}

namespace {

// A bet on race 3, then race 1 watched: race 1's results pay no bet; the
// week's end runs race 3, which pays the bet by its own result, once.
TEST_F(GameZDProgramTest, ABetIsPaidByItsOwnRaceRunAtTheWeeksEnd) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("bet_own_race.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: bet 1000 on number 1 at ")) << r.output;
  EXPECT_TRUE(r.Has(" in race 3, race key ")) << r.output;
  const int32_t race = NumberAfter(r.output, ", race key ");
  const int32_t horse = NumberAfter(r.output, ", horse ");
  ASSERT_TRUE(r.Has("Zandrel: race 1 starts, ")) << r.output;
  const size_t results = r.output.find("== [results] Results");
  ASSERT_NE(results, std::string::npos) << r.output;
  const std::string raceOne = r.output.substr(results, r.output.find("[Enter]", results) - results);
  EXPECT_EQ(raceOne.find("Bets:"), std::string::npos) << raceOne;
  EXPECT_TRUE(r.Has("Zandrel: week 3, treasury ")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: Game saved (game/Save.bdb)")) << r.output;

  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  ASSERT_EQ(saved.GetTableByName("Paris")->GetNumRows(), 1);
  EXPECT_EQ(saved.GetIntData("Paris.fkIDCourse", ROW_INDEX, 0), race);
  EXPECT_EQ(saved.GetIntData("Paris.bRegle", ROW_INDEX, 0), 1);
  const int32_t gains = saved.GetIntData("Paris.Gains", ROW_INDEX, 0);
  EXPECT_EQ(saved.GetIntData("Paris.RapportGains", ROW_INDEX, 0), gains - 1000);
  EXPECT_EQ(saved.GetIntData("Joueurs.Paris_Enjeux", ROW_KEY, 1), 1000);
  // Race 3's own result: its winner (0 for a stand-in) decides the bet.
  const int32_t winner = saved.GetIntData("Planning_Annee.fkIDChev_1", ROW_KEY, race);
  EXPECT_NE(saved.GetIntData("Planning_Annee.fkIDChev_2", ROW_KEY, race) +
                saved.GetIntData("Planning_Annee.fkIDChev_3", ROW_KEY, race) + winner,
            0)
      << "race 3 has no result";
  if (winner == horse) {
    EXPECT_GT(gains, 0);
  }
  if (winner != 0 && winner != horse) {
    EXPECT_EQ(gains, 0);
  }
  // The new week's budget lines start empty.
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_GainPari", ROW_KEY, 1), 0);
  EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), 0);
  ExpectBudgetLineIsTheRows(r.output, saved);
}

// The meeting's last race watched; then a bet on it, its start and an entry
// are each refused, and its prizes are paid once. The game hosts nobody: it
// never opens the race port, which another program holds meanwhile.
TEST_F(GameZDProgramTest, ARaceThatHasRunIsNotBetOnEnteredOrRunAgain) {
  CopySampleData();
  const int held = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(held, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof a;
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&a), &length), 0);
  const ProgramRun r = Run("-raceport " + std::to_string(ntohs(a.sin_port)) + " " +
                           apptest::ReplayArguments(ReplayFile("run_once.txt")));
  close(held);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.Has("Could not bind")) << r.output;
  const size_t start = r.output.find("Zandrel: race ");
  ASSERT_NE(start, std::string::npos) << r.output;
  const int32_t row = NumberAfter(r.output, "Zandrel: race ");
  ASSERT_GT(row, 1) << r.output;
  EXPECT_EQ(Count(r.output, " starts, "), 1u) << r.output;
  EXPECT_EQ(Count(r.output, "Zandrel: race finished"), 1u) << r.output;
  EXPECT_EQ(Count(r.output, "Zandrel: race " + std::to_string(row) + " has been run"), 3u) << r.output;
  EXPECT_TRUE(r.Has("This race has already been run")) << r.output;
  EXPECT_FALSE(r.Has("Zandrel: bet ")) << r.output;
  // The meeting shown after the race offers no bet, entry or start for it.
  const size_t meeting = r.output.rfind("== [meeting] Race meeting");
  ASSERT_NE(meeting, std::string::npos);
  const std::string after = r.output.substr(meeting, r.output.find("Runners (", meeting) - meeting);
  EXPECT_EQ(after.find("[B]"), std::string::npos) << after;
  EXPECT_EQ(after.find("[R]"), std::string::npos) << after;
  EXPECT_TRUE(r.Has("  Race " + std::to_string(row) + ": ")) << r.output;

  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(saved.GetTableByName("Paris")->GetNumRows(), 0);
  EXPECT_EQ(saved.GetIntData("CurrentRace_Desc.bDone", ROW_KEY, row), 1);
  // Its runners ran one race: each counts it once.
  const int32_t race = saved.GetIntData("CurrentRace_Desc.fkIDCourse", ROW_KEY, row);
  const int32_t winner = saved.GetIntData("Planning_Annee.fkIDChev_1", ROW_KEY, race);
  if (winner != 0) {
    EXPECT_GE(saved.GetIntData("Chevaux.NbrPremier", ROW_KEY, winner), 1);
  }
  EXPECT_EQ(saved.GetIntData("Joueurs.Paris_Enjeux", ROW_KEY, 1), 0);
  ExpectBudgetLineIsTheRows(r.output, saved);
}

// One horse entered in race 1, then in race 2 of the same meeting: refused,
// and the meeting says why.
TEST_F(GameZDProgramTest, AHorseRunsOneRaceOfTheWeek) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("enter_twice.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: answered the advert of ")) << r.output;
  EXPECT_EQ(Count(r.output, "Zandrel: player 1 enters "), 1u) << r.output;
  EXPECT_TRUE(r.Has(" in race 1")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: player 1: entry refused: ")) << r.output;
  EXPECT_TRUE(r.Has(": already entered this week\n  Runners (")) << r.output;

  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(RowsWith(saved, "CurrentRace_Inscriptions", "fkIDJoueur", 1), 1);
  EXPECT_EQ(saved.GetIntData("CurrentRace_Desc.bInscriptionCourse", ROW_KEY, 2), 0);
  ExpectBudgetLineIsTheRows(r.output, saved);
}

// The meeting's runners are paged, and the player chooses the jockey of his
// entry: the horse entered with the next free jockey, the next page turned,
// a bet on its first runner. The saved game holds the entry's jockey and the
// bet's number; no row of the meeting or of the races of the week fell off
// the window.
TEST_F(GameZDProgramTest, TheMeetingPagesItsRunnersAndTheEntryTakesTheChosenJockey) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("meeting_pages.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectMeetingPagesAndJockey(r.output, folder_ / "game/Save.bdb");
}

// A saved game continued twice. With a treasury below zero it takes no bet;
// saved into a folder that cannot be written, the screen says the save
// failed, the old save stays whole, and leaving with the week unsaved asks
// first.
TEST_F(GameZDProgramTest, AContinuedGameRefusesABetItCannotCoverAndKeepsItsSaveWhenASaveFails) {
  CopySampleData();
  const std::string save = folder_ / "game/Save.bdb";
  const ProgramRun made = Run(apptest::ReplayArguments(ReplayFile("new_save.txt")));
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(made.Has("Zandrel: Game saved (game/Save.bdb)")) << made.output;
  {
    Database game;
    ASSERT_TRUE(game.Load(save.c_str()));
    ASSERT_TRUE(game.SetIntData("Joueurs.Tresorerie", ROW_KEY, 1, -179429));
    ASSERT_TRUE(game.Save(save.c_str(), 1));
  }
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("bet_no_money.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: game continued from game/Save.bdb")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: bet of 1000 refused, treasury -179429")) << r.output;
  EXPECT_TRUE(r.Has("Not enough money for this bet")) << r.output;
  EXPECT_FALSE(r.Has("Zandrel: bet 1000 on")) << r.output;
  {
    Database saved;
    ASSERT_TRUE(saved.Load(save.c_str()));
    EXPECT_EQ(saved.GetTableByName("Paris")->GetNumRows(), 0);
    EXPECT_EQ(saved.GetIntData("Joueurs.Tresorerie", ROW_KEY, 1), -179429);
    EXPECT_EQ(saved.GetIntData("Joueurs.Budget_FraisCourse", ROW_KEY, 1), 0);
    ExpectBudgetLineIsTheRows(r.output, saved);
  }

  // The game folder read-only; the superuser writes anywhere, so for him the
  // folder is mounted read-only in a mount namespace of the run's own.
  const std::string before = apptest::ReadFile(save);
  namespace fs = std::filesystem;
  fs::permissions(folder_ / "game", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::string wrapper;
  if (::geteuid() == 0) {
    wrapper = "unshare -m sh -c 'mount --bind game game && mount -o remount,ro,bind game game && exec \"$0\" \"$@\"'";
    const std::string probe = "cd '" + folder_.path + "' && " + wrapper + " sh -c 'touch game/probe' 2>/dev/null";
    if (std::system(probe.c_str()) == 0 || fs::exists(folder_ / "game/probe")) {
      fs::permissions(folder_ / "game", fs::perms::owner_all, fs::perm_options::add);
      GTEST_SKIP() << "no read-only folder can be made here";
    }
  }
  const ProgramRun failed = Run(apptest::ReplayArguments(ReplayFile("save_failed.txt")), "offscreen", wrapper);
  fs::permissions(folder_ / "game", fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(failed.status, 0) << failed.output;
  EXPECT_TRUE(failed.Has("Zandrel: week 3, treasury ")) << failed.output;
  EXPECT_TRUE(failed.Has("Zandrel: The game could not be saved; the previous save is kept (game/Save.bdb)"))
      << failed.output;
  EXPECT_FALSE(failed.Has("Zandrel: Game saved")) << failed.output;
  EXPECT_TRUE(failed.Has("\n  The game could not be saved; the previous save is kept\n")) << failed.output;
  EXPECT_TRUE(failed.Has("== [confirm] The game in progress is not saved")) << failed.output;
  EXPECT_TRUE(failed.Has("Zandrel: confirmed")) << failed.output;
  EXPECT_TRUE(apptest::ReadFile(save) == before) << "the old save changed";
  Database saved;
  ASSERT_TRUE(saved.Load(save.c_str()));
  EXPECT_EQ(saved.GetIntData("GameInfo.CurrentWeek", ROW_INDEX, 0), 2);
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
    if (damaged) {
      EXPECT_EQ(apptest::ReadFile(file), bytes);
    }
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

// A pipe where the game reads a file never holds it: with a FIFO as the
// compiled script's names file the game starts, shows its menu and quits at
// its frame limit, the log naming the pipe. The runs are killed past a
// deadline, so a game that waits fails here.
TEST_F(GameZDProgramTest, APipeWhereTheGameReadsAFileNeverHoldsIt) {
  CopySampleData();
  const std::string deadline = "timeout -s KILL 300";
  // A first run writes the compiled script and its names file.
  const ProgramRun first = Run("--frames 5", "offscreen", deadline);
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "Zandrel.bxe.names"));
  std::filesystem::remove(folder_ / "Zandrel.bxe.names");
  ASSERT_EQ(::mkfifo((folder_ / "Zandrel.bxe.names").c_str(), 0600), 0);
  const ProgramRun r = Run("--frames 5", "offscreen", deadline);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("== [menu] Welcome to Zandrel")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel.bxe.names: a pipe, not a regular file; not opened")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel.bxe.names: the names file cannot be read")) << r.output;
  EXPECT_TRUE(r.Has("ZandrelDestructor: Goodbye")) << r.output;
}

TEST_F(GameZDProgramTest, BadRunOptionsAreRefused) {
  for (const char* arguments : {"--frames", "--frames x", "--frames 0", "--seconds -1", "--seconds", "\"a\\\"b\"",
                                "--replay", "--replay /nonexistent/replay.txt", "--record /nonexistent/dir/r.txt"}) {
    const ProgramRun r = Run(arguments);
    EXPECT_EQ(r.status, 2) << arguments << ": " << r.output;
    EXPECT_TRUE(r.Has("GameZD: ")) << arguments;
  }
}

// The usage names every option of the network game that the README names.
TEST_F(GameZDProgramTest, TheUsageNamesTheNetworkOptions) {
  const ProgramRun r = Run("--help");
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* option :
       {"-host", "-join ADDRESS", "-login NAME", "-password TEXT", "-gamepassword TEXT", "-port N", "-raceport N",
        "-raceclientport N", "-logintimeout S"})
    EXPECT_TRUE(r.Has(option)) << option << "\n" << r.output;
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

// A host with the game password "sesame" in folder, and beside it a peer
// script of tests/app given the game port, that password and arguments (if
// any). The host's
// input is closed and it is stopped once the peer is done; it plays a
// replay that presses nothing in time, so that no setup dialog waits for
// input before the game starts. Their logs are host.log and peer.log.
void RunHostBesidePeer(const std::string& folder, const std::string& program, const std::string& script,
                       const std::string& arguments = "") {
  const int gamePort = FreePort(SOCK_STREAM), racePort = FreePort(SOCK_DGRAM);
  ASSERT_GT(gamePort, 0);
  ASSERT_GT(racePort, 0);
  const std::string command =
      "cd '" + folder + "' || exit 1; SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null '" + program +
      "' -host -gamepassword sesame -port " + std::to_string(gamePort) + " -raceport " + std::to_string(racePort) +
      " --replay '" + apptest::SourceDir() + "/tests/app/replays/host_idle.txt' --seconds 900 > host.log 2>&1 "
      "< /dev/null & host=$!; python3 '" + apptest::SourceDir() + "/tests/app/" + script + "' " +
      std::to_string(gamePort) + " sesame " + arguments + " > peer.log 2>&1; kill $host; wait $host; exit 0";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The logins of a hosted game against a hostile peer (hostile_login.py):
// a player's own password, chosen at his first login, is the only one that
// takes him, whatever the case or the spaces of his login and even with the
// game's password; no login goes without a password of its own; logins are
// printable; a refused connection is closed; an address runs out of tries;
// the password checks keep off the host's frame, and each check of a login
// is answered for itself; and the game a player receives holds no password
// hash. No password reaches the log.
TEST_F(GameZDProgramTest, AHostKnowsItsPlayersByTheirOwnPasswords) {
  CopySampleData();
  RunHostBesidePeer(folder_.path, program_, "hostile_login.py");
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string peer = apptest::ReadFile(folder_ / "peer.log");
  for (const char* line :
       {"alice first: accepted", "alice trailing space: refused 2", "alice upper case: refused 2",
        "alice leading spaces: refused 2", "newline login: refused 1", "escape login: refused 1", "tab login: refused 1",
        "alice with the game password: refused 5", "alice with no password: refused 7",
        "alice with a wrong password: refused 5", "alice again: accepted", "bob with no password: refused 7",
        "carol with a wrong game password: refused 5",
        "guesses: refused 5, refused 5, refused 5, refused 5, refused 5, refused 5",
        "right password after the guesses: refused 6", "right password from another address: accepted",
        "more players: accepted, accepted, accepted, accepted, accepted", "answer during the checks: refused 1 after ",
        "alice while a wrong check of hers is under way: accepted", "checks refused: 6 of 6", "dave: accepted",
        "logins in the image: found", "hashes in the image: none", "erin: accepted", "sync to dave: received",
        "logins in the sync: found", "hashes in the sync: none", "done"})
    EXPECT_NE(peer.find(line), std::string::npos) << line << "\n" << peer << host;
  EXPECT_EQ(peer.find("(left open)"), std::string::npos) << peer;
  // Six checks of 600,000 rounds each, made on the frame, would hold the
  // host's answer to the login sent after them until they were all done;
  // off the frame, the host answers within a frame or two, long before the
  // checks end (both are slower on a loaded machine: they are compared).
  const int32_t answerMs = NumberAfter(peer, "answer during the checks: refused 1 after ");
  const int32_t checksMs = NumberAfter(peer, "checks took: ");
  EXPECT_GE(answerMs, 0) << peer;
  EXPECT_LT(answerMs * 2, checksMs) << peer;
  // Alice is one player: her stable was taken once, and every later login
  // of hers is that player (first, again, from another address, and while
  // a wrong password of hers was checked).
  EXPECT_EQ(Count(host, " takes the stable "), 7u) << host;  // Alice, Dave, Frank, Gina, Hugo, Ivan, Erin
  EXPECT_EQ(Count(host, "Zandrel: player \"Alice\" is player "), 4u) << host;
  // A new player's first login reads no player row of key 0.
  EXPECT_EQ(host.find("names no row"), std::string::npos) << host;
  // No forged line, no escape, no password in the log.
  EXPECT_EQ(host.find("\nZandrel: player \"Mallory\""), std::string::npos) << host;
  // A new player's login reads no row that is not there.
  EXPECT_EQ(host.find("names no row of table"), std::string::npos) << host;
  EXPECT_EQ(host.find('\x1b'), std::string::npos);
  for (const char* secret : {"sesame", "alice-pw", "alice-PW", "guess0", "wrong0", "wrong5", "dave-pw", "ivan-pw", "erin-pw",
                             "carol-pw"})
    EXPECT_EQ(host.find(secret), std::string::npos) << secret;
}

// Crowds at a hosted game's logins (hostile_crowd.py, each machine from a
// loopback address of its own): wrong passwords for a player, from one
// address or several, neither keep him out nor spend his address's tries;
// only a refused login spends a try, and only its own address's; a
// connection that closes drops its password check, so a crowd of closed
// logins does not hold an honest one back; two first logins of one new
// login are answered one after the other, the second against the first's
// password; and one address makes only a few new players, so that it
// cannot take every place of the game.
TEST_F(GameZDProgramTest, CrowdsAtTheLoginsKeepNoPlayerOut) {
  CopySampleData();
  RunHostBesidePeer(folder_.path, program_, "hostile_crowd.py");
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string peer = apptest::ReadFile(folder_ / "peer.log");
  for (const char* line :
       {"alice first: accepted",
        "one address makes: accepted, accepted, refused 9, refused 9, refused 9, refused 9",
        "at once: accepted, accepted, refused 9", "a newcomer from elsewhere: accepted",
        "alice during the guesses from one address: accepted after ", "guesses from one address: 2 of 2 refused 5",
        "alice during the guesses from three addresses: accepted after ",
        "guesses from three addresses: 3 of 3 refused 5",
        "guesser tries: refused 5, refused 5, refused 5, refused 5, refused 5, refused 5, refused 6",
        "alice again: accepted",
        "zoe after the closed logins: accepted after ", "first logins of yan: accepted, refused 5", "done"})
    EXPECT_NE(peer.find(line), std::string::npos) << line << "\n" << peer << host;
  // The closed connections' checks were dropped: Zoe's waited for a check or
  // two, not for the dozens of them (compared with a newcomer's login alone,
  // as both are slower on a loaded machine).
  const int32_t baselineMs = NumberAfter(peer, "baseline: ");
  const int32_t zoeMs = NumberAfter(peer, "zoe after the closed logins: accepted after ");
  EXPECT_GT(baselineMs, 0) << peer;
  EXPECT_GE(zoeMs, 0) << peer;
  EXPECT_LT(zoeMs, baselineMs * 6 + 1000) << peer;
  // Yan is made once, by his first login.
  EXPECT_EQ(Count(host, "Zandrel: \"Yan\" takes the stable "), 1u) << host;
  for (const char* secret : {"sesame", "alice-pw", "guess0", "closed0", "yan-pw", "not-yan"})
    EXPECT_EQ(host.find(secret), std::string::npos) << secret;
}

// What a siege run (hostile_siege.py) must show for its attacks: whatever
// the attack, Alice is in within 10 s, or on a loaded machine within four
// times what her login takes unattacked (measured before each attack, the
// slowest of the run counts), and plays on until the attack ends; idle
// connections never take her connection's slot, nor keep it from getting
// one; a connection that never logged in makes no "player left" line; the
// attacks that write to the log cost it a few lines a window, at most 64 KB
// in 40 s however many connections come and go, with the counts of the
// lines left out written as each window ends, while her own refused logins
// are written under her name; and no password reaches the log.
void ExpectSiegeKeptHerIn(const std::string& peer, const std::string& host, const std::vector<std::string>& attacks,
                          const std::vector<std::string>& logged, const std::vector<std::string>& counted,
                          const std::vector<std::string>& countedOnceLeftOut = {}) {
  for (const char* line : {"alice first: accepted", "mallory first: accepted",
                           "five from one address: closed, open, open, open, open",
                           "four behind one address: accepted, accepted, accepted, accepted",
                           "alice alone: accepted after ", "done"})
    EXPECT_NE(peer.find(line), std::string::npos) << line << "\n" << peer;
  int32_t unattackedMs = NumberAfter(peer, "alice alone: accepted after ");
  ASSERT_GT(unattackedMs, 0) << peer;
  for (const std::string& attack : attacks) {
    const int32_t aloneMs = NumberAfter(peer, attack + " unattacked: accepted after ");
    EXPECT_GT(aloneMs, 0) << attack << "\n" << peer;
    unattackedMs = std::max(unattackedMs, aloneMs);
  }
  const int32_t boundMs = std::max<int32_t>(10000, unattackedMs * 4);
  for (const std::string& attack : attacks) {
    const int32_t tookMs = NumberAfter(peer, attack + ": accepted after ");
    EXPECT_GE(tookMs, 0) << attack << "\n" << peer;
    EXPECT_LT(tookMs, boundMs) << attack << "\n" << peer;
    EXPECT_NE(peer.find(attack + ": she played: stayed"), std::string::npos) << attack << "\n" << peer;
    // Idle connections never take her connection's slot, nor keep it from
    // getting one: she is in on her first connection.
    if (attack.find("idle connections") != std::string::npos) {
      EXPECT_NE(peer.find(attack + ": accepted after " + std::to_string(tookMs) + " ms on try 1\n"), std::string::npos)
          << attack << "\n" << peer;
    }
  }
  EXPECT_EQ(host.find("(player 0)"), std::string::npos) << host;
  // The new players' logins read no row that is not there.
  EXPECT_EQ(host.find("names no row of table"), std::string::npos) << host;
  for (const std::string& attack : logged) {
    const std::string what = attack == "bare churn from 40 addresses" ? "log during 40 s of churn: "
                                                                     : attack + ": log during 40 s: ";
    const int32_t bytes = NumberAfter(peer, what);
    EXPECT_GE(bytes, 0) << what << "\n" << peer;
    EXPECT_LE(bytes, 64 * 1024) << what << "\n" << peer;
    EXPECT_GE(NumberAfter(peer, what + std::to_string(bytes) + " bytes in "), 40000) << what << "\n" << peer;
    // Her own mistyped password, one in each of those attacks, is in the
    // log, under her name, whatever the crowd wrote.
    EXPECT_NE(peer.find(attack + ": her typo: refused 5"), std::string::npos) << attack << "\n" << peer;
  }
  // The crowds that surely left lines out said so within their 40 s.
  for (const std::string& attack : counted)
    EXPECT_GT(NumberAfter(peer, attack + ": counts during 40 s: "), 0) << attack << "\n" << peer;
  // A crowd that may make the host read few of its messages owes a count
  // only once lines of its machines were left out: when the log, from the
  // attack's start to its end (the host's last counts are written as it
  // stops), counts lines of any of them, one such count was written by a
  // window after the attack, not only as the host stopped.
  for (const std::string& attack : countedOnceLeftOut) {
    const int32_t from = NumberAfter(peer, attack + ": log from byte: ");
    ASSERT_GE(from, 0) << attack << "\n" << peer;
    const size_t listed = peer.find(attack + ": addresses: ");
    ASSERT_NE(listed, std::string::npos) << attack << "\n" << peer;
    const size_t begin = listed + attack.size() + 13;
    std::istringstream addresses(peer.substr(begin, peer.find('\n', begin) - begin));
    bool leftOut = false;
    for (std::string address; addresses >> address && !leftOut;) {
      const std::string subject = "(NET) " + address + ": ";
      for (size_t at = host.find(subject, static_cast<size_t>(from)); at != std::string::npos && !leftOut;
           at = host.find(subject, at + 1))
        leftOut = host.substr(at, host.find('\n', at) - at).find(" more lines like this one in ") != std::string::npos;
    }
    if (leftOut) {
      EXPECT_GT(NumberAfter(peer, attack + ": counts by a window after: "), 0) << attack << "\n" << peer;
    }
  }
  EXPECT_GE(Count(host, "Zandrel: a login of \"Alice\" from 127.0.0.2 is "), logged.size()) << host;
  for (const char* secret : {"sesame", "alice-pw", "mallory-pw", "guess-", "newt-pw", "alice-typo", "bob-pw"})
    EXPECT_EQ(host.find(secret), std::string::npos) << secret;
}

// Groups of machines, each at a loopback address of its own, hold the logins
// of a hosted game in every way the siege script's first table knows
// (hostile_siege.py), one attack at a time, while Alice, a player of the
// game, logs in with her own password as the game's joiner does, from her
// own address or a new one (ExpectSiegeKeptHerIn says what must hold); her
// own right logins, however many, never spend her tries; one address keeps
// at most four connections that have not logged in (the oldest idle one
// makes room for a fifth); four players behind one address log in at once;
// and the churn of 40 addresses costs the host's log at most 16 KB in its
// first seconds.
TEST_F(GameZDProgramTest, SiegesOfTheLoginsKeepNoPlayerOut) {
  CopySampleData();
  RunHostBesidePeer(folder_.path, program_, "hostile_siege.py", "first");
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string peer = apptest::ReadFile(folder_ / "peer.log");
  ExpectSiegeKeptHerIn(peer, host,
                       {"own player from 4 addresses",
                        "own player from 40 addresses",
                        "one new name from 4 addresses",
                        "wrong passwords held from 4 addresses",
                        "wrong passwords from 40 addresses",
                        "idle connections from 40 addresses",
                        "bare churn from 40 addresses",
                        "many new names from 4 addresses",
                        "idle connections from 20 new addresses, she from a new one",
                        "idle connections from 20 new addresses, she at her own",
                        "idle connections from the own player's 40 addresses",
                        "idle connections from the own player's 40 addresses, she from a new one",
                        "wrong game passwords from 40 addresses",
                        "4 idle connections at her own address",
                        "wrong logins polled from her own address",
                        "refused messages from 40 addresses",
                        "malformed records from 40 addresses"},
                       {"bare churn from 40 addresses", "refused messages from 40 addresses",
                        "malformed records from 40 addresses"},
                       {"bare churn from 40 addresses"});
  const int32_t churnBytes = NumberAfter(peer, "log during the churn: ");
  EXPECT_GE(churnBytes, 0) << peer;
  EXPECT_LE(churnBytes, 16 * 1024) << peer;
}

// Two attacks of the siege script's second table, named by its rows.
constexpr const char* kCrowdOfHerNetwork =
    "idle, one-byte, short and dripped connections from 16 addresses of her network, she from a new one";
constexpr const char* kHoarders = "raw blocks of six logged-in players past the host's limit after her burst";

// The siege script's second table (hostile_siege.py): another player's
// right logins from the addresses he got in from, each closed once it is
// accepted, while she comes from a new address; connections that stop
// short of a whole login (one byte, or all but the last) at her own
// address and from 16 or 40 others, or from 40 while she comes from a new
// one; compressed blocks of 12 KB that would open into 12 MB; and names of
// 2,000 characters holding a forged line, or messages of 16 uninitialized
// arguments, from 40 addresses. She is in as under the first table
// (ExpectSiegeKeptHerIn), the names and arguments cost the log at most
// 64 KB in 40 s, and no name written by a peer reads as a line of the
// host's own. The guessers of her name and the compressed blocks are
// held to the bound while she comes from a new address too. The long
// names and the empty arguments owe a count only once the host left some
// of their lines out (a host slowed by a loaded machine may read so few of
// them that nothing is), and then by a window after the attack, not only
// as the host stops. A crowd of connections that never log in, from 16
// addresses of her own network, neither refuses nor puts out her first
// connection from a new address of it; and six logged-in players who
// send raw blocks until the host holds more than its limit, after she sent
// a burst of orders, are closed themselves, the largest holders, never
// she. A login that finds every slot held by logins under way that stand
// nearer than its address is told that the host is busy.
TEST_F(GameZDProgramTest, NoGroupStarvesAPlayersLoginOrFillsTheLog) {
  CopySampleData();
  RunHostBesidePeer(folder_.path, program_, "hostile_siege.py", "second");
  const std::string host = apptest::ReadFile(folder_ / "host.log");
  const std::string peer = apptest::ReadFile(folder_ / "peer.log");
  ExpectSiegeKeptHerIn(peer, host,
                       {"own player's right logins from his 4 addresses, she from a new one",
                        "one-byte stalls at her address and from 16 others",
                        "stalls short of their last byte at her address and from 40 others",
                        "one-byte stalls from 40 addresses, she from a new one",
                        "guesses of her name from 40 addresses, she from a new one",
                        "compressed blocks from 40 addresses, she from a new one",
                        "compressed blocks from 40 addresses, she at her own",
                        "long names from 40 addresses",
                        "empty arguments from 40 addresses",
                        kCrowdOfHerNetwork,
                        kHoarders},
                       {"long names from 40 addresses", "empty arguments from 40 addresses"},
                       {}, {"long names from 40 addresses", "empty arguments from 40 addresses"});
  // A login refused for want of a slot hears that the host is busy, and
  // the log names its connection and the refusal.
  EXPECT_NE(peer.find("refused for want of a slot: refused 8\n"), std::string::npos) << peer;
  EXPECT_NE(host.find("a connection from 127.40.9.9 is refused: no free slot"), std::string::npos);
  // The crowd of her network never took her connection's slot, nor kept
  // it from getting one: she is in on her first connection.
  const std::string crowd = std::string(kCrowdOfHerNetwork) + ": accepted after ";
  EXPECT_NE(peer.find(crowd + std::to_string(NumberAfter(peer, crowd)) + " ms on try 1\n"), std::string::npos) << peer;
  // The hoarders took the host past its limit, and it closed them, the
  // largest holders, not her.
  for (const char* name : {"mallory", "bob", "carol", "dave", "erin", "frank"})
    EXPECT_NE(peer.find(std::string(kHoarders) + ": " + name + ": accepted"), std::string::npos) << name << "\n" << peer;
  EXPECT_GT(NumberAfter(peer, std::string(kHoarders) + ": attackers closed: "), 0) << peer;
  EXPECT_NE(host.find("disconnecting the largest holder"), std::string::npos);
  EXPECT_EQ(host.find("\nZandrel: player \"Zed\""), std::string::npos) << host;
  EXPECT_EQ(host.find(std::string(65, 'x')), std::string::npos);
  EXPECT_EQ(host.find("receiving uninitialized arg 2 "), std::string::npos);
}

// His horse entered in race 1 (2400 m over hurdles) and its race watched,
// the start order given, the rider's influence turned round once and the
// jump order given all along: the camera and the race line follow his
// runner, the key help offers every order and each key gives its order, every runner (his own included) is
// placed in the order it crossed the post, the race ends when the last of
// them has finished, and his time is one of the field's, not a horse's
// stopped at every hurdle.
TEST_F(GameZDProgramTest, HisWatchedHurdleRacePlacesEveryRunnerWhereItCrossedThePost) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("watch_own_hurdles.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  const int32_t number = NumberAfter(r.output, "Zandrel: player 1 enters Dream of the Hills as number ");
  ASSERT_GT(number, 0) << r.output;
  const std::string runner = std::to_string(number - 1);
  EXPECT_TRUE(r.Has(", the camera follows runner " + runner + "\n")) << r.output;
  // Every order of the race has its key in the key help, and each key
  // pressed gives its order to his runner. J and I are offered once he
  // rides (the start order gives him the reins).
  for (const char* help : {"  [Up/Down] Faster/Slower\n", "  [Left/Right] Sideways\n", "  [Space] Whip\n",
                           "  [G] Start\n", "Zandrel: the rider's keys offered: [Up/Down] Faster/Slower, [J] Jump, "
                                            "[I] Ride: recovery\n"})
    EXPECT_TRUE(r.Has(help)) << help << "\n" << r.output;
  EXPECT_TRUE(r.Has("Zandrel: the jump order for runner " + runner + "\n")) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: the start order for runner " + runner + "\n")) << r.output;
  size_t at = 0;
  for (const char* ride : {"gait", "shelter", "recovery"}) {
    at = r.output.find("Zandrel: the rider of runner " + runner + " works with his " + ride + "\n", at);
    EXPECT_NE(at, std::string::npos) << ride << "\n" << r.output;
  }
  const int32_t raceSeconds = NumberAfter(r.output, "Zandrel: race finished after ");
  ASSERT_GT(raceSeconds, 0) << r.output;

  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  const int32_t race = saved.GetIntData("CurrentRace_Desc.fkIDCourse", ROW_KEY, 1);
  struct Finish {
    float seconds;
    int32_t place;
    int32_t player;
  };
  std::vector<Finish> field;
  for (int32_t row = 0; row < saved.GetTableByName("CurrentRace_Inscriptions")->GetNumRows(); ++row) {
    if (saved.GetIntData("CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, row) != race) continue;
    field.push_back({saved.GetFloatData("CurrentRace_Inscriptions.Temps", ROW_INDEX, row) / 1000.0f,
                     saved.GetIntData("CurrentRace_Inscriptions.Classement", ROW_INDEX, row),
                     saved.GetIntData("CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, row)});
  }
  ASSERT_GE(field.size(), 2u);
  std::stable_sort(field.begin(), field.end(), [](const Finish& a, const Finish& b) { return a.seconds < b.seconds; });
  float his = -1.0f;
  float slowestOther = 0.0f;
  for (size_t i = 0; i < field.size(); ++i) {
    EXPECT_EQ(field[i].place, static_cast<int32_t>(i) + 1) << "the runner that crossed " << i + 1 << "th, in "
                                                           << field[i].seconds << " s";
    if (field[i].player == 1)
      his = field[i].seconds;
    else
      slowestOther = std::max(slowestOther, field[i].seconds);
  }
  ASSERT_GT(his, 0.0f) << "his entry is not in the saved race";
  // The race's clock counts the start too and the line is read a little
  // after the last finish.
  const float last = field.back().seconds;
  EXPECT_GE(static_cast<float>(raceSeconds) + 1.0f, last);
  EXPECT_LE(static_cast<float>(raceSeconds), last + 20.0f);
  EXPECT_LE(his, slowestOther * 1.1f) << "his time is not one of the field's";
}

// The runners of the meeting's race 1 in a saved game: each one's time in
// seconds, place and player.
struct Finish {
  float seconds;
  int32_t place;
  int32_t player;
};

std::vector<Finish> RaceOneField(Database& saved) {
  const int32_t race = saved.GetIntData("CurrentRace_Desc.fkIDCourse", ROW_KEY, 1);
  std::vector<Finish> field;
  for (int32_t row = 0; row < saved.GetTableByName("CurrentRace_Inscriptions")->GetNumRows(); ++row) {
    if (saved.GetIntData("CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, row) != race) continue;
    field.push_back({saved.GetFloatData("CurrentRace_Inscriptions.Temps", ROW_INDEX, row) / 1000.0f,
                     saved.GetIntData("CurrentRace_Inscriptions.Classement", ROW_INDEX, row),
                     saved.GetIntData("CurrentRace_Inscriptions.fkIDJoueur", ROW_INDEX, row)});
  }
  return field;
}

// His time and the slowest of the others' in race 1 of the saved game.
void HisTimeAndTheSlowest(Database& saved, float* his, float* slowest) {
  *his = -1.0f;
  *slowest = 0.0f;
  for (const Finish& f : RaceOneField(saved)) {
    if (f.player == 1)
      *his = f.seconds;
    else
      *slowest = std::max(*slowest, f.seconds);
  }
}

// His horse, of the field's class, watched over hurdles with no order but
// the jump before each hurdle: his rider spends its energy evenly, and it
// finishes with the field, within 2 % of the slowest of the others.
TEST_F(GameZDProgramTest, HisHorseRiddenWithNoOrdersFinishesWithTheField) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("watch_own_no_orders.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  float his = 0.0f;
  float slowest = 0.0f;
  HisTimeAndTheSlowest(saved, &his, &slowest);
  ASSERT_GT(his, 0.0f) << "his entry is not in the saved race";
  ASSERT_GT(slowest, 0.0f);
  EXPECT_LE(his, slowest * 1.02f) << "the field's slowest took " << slowest << " s";
}

// Down pressed 40 times from the start of his race: his rider slows no
// further than a slow canter, his horse goes on to the post and the race
// ends with his time.
TEST_F(GameZDProgramTest, DownPressedFortyTimesNeverStopsHisRace) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("watch_own_down.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
  EXPECT_TRUE(r.Has("== [results] Results")) << r.output;
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  float his = 0.0f;
  float slowest = 0.0f;
  HisTimeAndTheSlowest(saved, &his, &slowest);
  ASSERT_GT(his, 0.0f) << "his entry is not in the saved race";
  EXPECT_LT(his, 400.0f) << "his horse did not reach the post";
}

// His race watched with G pressed as it opens and again long after the
// start: the race view offers G until the runners are off and then no more,
// and only the first G is an order.
TEST_F(GameZDProgramTest, TheRaceViewOffersTheStartOrderOnlyUntilTheStart) {
  CopySampleData();
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("watch_own_start_key.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
  const size_t view = r.output.find("== [race] ");
  ASSERT_NE(view, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  [G] Start", view), std::string::npos) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: the runners are off, the start order is no longer offered")) << r.output;
  EXPECT_EQ(Count(r.output, "Zandrel: the start order for runner "), 1u) << r.output;
}

// Race 1 watched in a game folder without the course files: the race is
// not run as a race (its runners would stand still, or the first of the
// grid win), it gets the quick result with a log line that says why, its
// results show, and it is marked run with its places drawn.
TEST_F(GameZDProgramTest, AWatchedRaceWhoseCourseCannotBeSampledGetsTheQuickResult) {
  CopySampleData();
  std::filesystem::remove_all(folder_ / "msh/hippo/splines");
  const ProgramRun r = Run(apptest::ReplayArguments(ReplayFile("watch_no_course.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("it cannot be sampled")) << r.output;
  EXPECT_TRUE(r.Has("ZDServer: race row 1 cannot be run as a race, its course cannot be sampled; it gets the quick "
                    "result"))
      << r.output;
  EXPECT_TRUE(r.Has("Zandrel: race finished after ")) << r.output;
  EXPECT_TRUE(r.Has("== [results] Results")) << r.output;
  // One line tells it, however often the race is priced and run.
  size_t told = 0;
  for (size_t at = r.output.find("race row 1 cannot be run"); at != std::string::npos;
       at = r.output.find("race row 1 cannot be run", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << r.output;
  // The race line tells no distance below nothing.
  EXPECT_TRUE(r.Has("Zandrel: race 1 starts, 0 m, ")) << r.output;
  // The results list the placed runners by place, then those without one.
  const size_t results = r.output.find("== [results] Results\n");
  ASSERT_NE(results, std::string::npos) << r.output;
  int32_t lastPlace = 0;
  bool unplacedSeen = false;
  for (size_t at = r.output.find('\n', results) + 1; r.output.compare(at, 2, "  ") == 0;
       at = r.output.find('\n', at) + 1) {
    const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
    if (line.find(" Prize ") == std::string::npos) break;
    if (line.compare(0, 4, "  - ") == 0) {
      unplacedSeen = true;
      continue;
    }
    const int32_t place = std::atoi(line.c_str());
    EXPECT_GT(place, lastPlace) << line << "\n" << r.output.substr(results, 800);
    EXPECT_FALSE(unplacedSeen) << line << "\n" << r.output.substr(results, 800);
    lastPlace = place;
  }
  EXPECT_GT(lastPlace, 0) << r.output.substr(results, 800);

  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(saved.GetIntData("CurrentRace_Desc.bDone", ROW_KEY, 1), 1);
  const int32_t race = saved.GetIntData("CurrentRace_Desc.fkIDCourse", ROW_KEY, 1);
  std::vector<int32_t> places;
  for (int32_t row = 0; row < saved.GetTableByName("CurrentRace_Inscriptions")->GetNumRows(); ++row) {
    if (saved.GetIntData("CurrentRace_Inscriptions.fkIDCourse", ROW_INDEX, row) != race) continue;
    const int32_t place = saved.GetIntData("CurrentRace_Inscriptions.Classement", ROW_INDEX, row);
    EXPECT_TRUE(place >= 0 && place <= 7) << place;
    if (place != 0) places.push_back(place);
  }
  std::sort(places.begin(), places.end());
  EXPECT_FALSE(places.empty());
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
}

}  // namespace
