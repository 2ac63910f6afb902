// Continue as a player meets it, replayed headless: a continued game shows
// the stable as it was saved, its last week included, whatever game ran
// before it in the program; a file that is no saved game is refused with
// the game in progress left as it was and the file as it is.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ChunkReader.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/core/PackedContainer.h"

namespace {

using apptest::ProgramRun;

std::string ReplayFile(const char* name) { return apptest::SourceDir() + "/tests/app/replays/" + name; }

// The stable screens of a log, each from its header to the next screen's.
std::vector<std::string> StableScreens(const std::string& log) {
  std::vector<std::string> screens;
  for (size_t at = log.find("== [stable]"); at != std::string::npos; at = log.find("== [stable]", at + 1)) {
    const size_t end = log.find("\n== [", at + 1);
    screens.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return screens;
}

// A stable screen's last-week line, "" when it has none.
std::string LastWeek(const std::string& stable) {
  const size_t at = stable.find("Last week: ");
  return at == std::string::npos ? "" : stable.substr(at, stable.find('\n', at) - at);
}

// Walks a database container's chunk tree (tables 16 in list 1, columns 32
// in list 18) and notes the payload offset of the type chunk 33 of column
// table.column.
void FindTypeWord(ChunkReader& r, std::vector<std::string>& names, const char* table, const char* column,
                  size_t& at) {
  r.EnterChunk();
  const uint32_t id = r.GetChunkId();
  names.push_back(r.GetChunkName() ? r.GetChunkName() : "");
  if (id == 33 && names.size() == 6 && names[2] == table && names[4] == column) at = r.Offset();
  if (id == 1 || id == 18) r.ReadInt();
  if (id == 0 || id == 1 || id == 16 || id == 18 || id == 32)
    while (!r.AtEnd()) FindTypeWord(r, names, table, column, at);
  if (id == 1 || id == 18) r.ReadEnd();
  names.pop_back();
  r.LeaveChunk();
}

// A save's container (inflated) with the type word of table.column set to
// type, "" when the column is not found.
std::string WithColumnType(const std::string& save, const char* table, const char* column, uint32_t type) {
  ChunkReader r;
  if (r.Open("save", nullptr, save.data(), save.size()) != 0) return "";
  std::string container(reinterpret_cast<const char*>(r.ContainerData()), r.ContainerSize());
  std::vector<std::string> names;
  size_t at = 0;
  FindTypeWord(r, names, table, column, at);
  if (r.Failed() || at == 0) return "";
  std::memcpy(&container[at], &type, 4);
  return container;
}

class ContinueTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { apptest::CopySampleGame(folder_.path); }

  ProgramRun Play(const char* replay) const { return Run(apptest::ReplayArguments(ReplayFile(replay))); }
};

// The first game's last week (a loan taken) is saved with it; after a
// second game's first week, continuing the save shows the first game's last
// week again, and so does a program just started.
TEST_F(ContinueTest, AContinuedGameShowsItsOwnLastWeek) {
  const ProgramRun r = Play("continue_last_week.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(r.Has("Zandrel: game continued from game/Save.bdb")) << r.output;
  const size_t saved = r.output.find("Zandrel: Game saved");
  const size_t second = r.output.find("Zandrel: new game", saved);
  const size_t continued = r.output.find("Zandrel: game continued");
  ASSERT_NE(saved, std::string::npos) << r.output;
  ASSERT_NE(second, std::string::npos) << r.output;
  // The last stable screen of each game: the first as saved, the second
  // after its first week, the continued one.
  const std::vector<std::string> first = StableScreens(r.output.substr(0, saved));
  const std::vector<std::string> other = StableScreens(r.output.substr(second, continued - second));
  const std::vector<std::string> again = StableScreens(r.output.substr(continued));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(other.empty());
  ASSERT_FALSE(again.empty());
  const std::string savedWeek = LastWeek(first.back());
  ASSERT_NE(savedWeek.find("+ 50000 $"), std::string::npos) << first.back();
  ASSERT_NE(LastWeek(other.back()), "") << other.back();
  ASSERT_NE(LastWeek(other.back()), savedWeek) << "the two games' last weeks must differ";
  EXPECT_EQ(LastWeek(again.front()), savedWeek) << again.front();

  const ProgramRun fresh = Play("continue_look.txt");
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  const std::vector<std::string> looked = StableScreens(fresh.output);
  ASSERT_FALSE(looked.empty()) << fresh.output;
  EXPECT_EQ(LastWeek(looked.front()), savedWeek) << looked.front();
}

// The container of a database file (inflated when packed) with its
// top-level chunk stating 1 GiB and zeros up to there, packed: a few MiB
// that inflate to what the header states.
std::string StatingAGibibyte(const std::string& file) {
  ChunkReader r;
  if (r.Open("database", nullptr, file.data(), file.size()) != 0) return "";
  std::string head(reinterpret_cast<const char*>(r.ContainerData()), r.ContainerSize());
  const uint32_t size = (uint32_t{1} << 30) - 8;
  std::memcpy(&head[4], &size, 4);
  return PackedContainer(head, size);
}

// During a game, Continue on a file that is no saved game (cut short, a
// database of another kind, a new-game database with no world made) says
// what it says with no game in progress, leaves the file as it is and the
// game in progress as it was: still not saved, so quitting asks first.
TEST_F(ContinueTest, AFileThatIsNoSavedGameIsRefusedDuringAGame) {
  const std::string save = folder_ / "game/Save.bdb";
  const std::string newGame = apptest::ReadFile(folder_ / "game/NewGame.bdb");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut short", newGame.substr(0, newGame.size() / 2)},
      {"the local settings", apptest::ReadFile(folder_ / "Database/Local.bdb")},
      {"a new-game database", newGame},
      {"a new-game database stating 1 GiB, packed", StatingAGibibyte(newGame)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::WriteFile(save, c.bytes);
    const ProgramRun r = Play("continue_during_game.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(r.Has("game continued")) << r.output;
    const size_t refused = r.output.find("\n  The saved game cannot be read; the file is kept\n");
    EXPECT_NE(refused, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("== [confirm] The game in progress is not saved", refused), std::string::npos)
        << r.output;
    EXPECT_TRUE(apptest::ReadFile(save) == c.bytes) << "the save changed";
  }
}

// A save whose column type is damaged (the player's treasury) cannot be
// read whole: Continue during a game refuses it as it refuses any save it
// cannot read, the log names the file and the column, and neither the file
// nor the game in progress changes (no treasury of 0 written over the save).
TEST_F(ContinueTest, ASaveWithADamagedColumnTypeIsRefusedWhole) {
  const std::string save = folder_ / "game/Save.bdb";
  const ProgramRun saved = Play("new_save.txt");
  ASSERT_EQ(saved.status, 0) << saved.output;
  const std::string damaged = WithColumnType(apptest::ReadFile(save), "Joueurs", "Tresorerie", 0x10000);
  ASSERT_NE(damaged, "") << "no Joueurs.Tresorerie in the save";
  apptest::WriteFile(save, damaged);

  const ProgramRun r = Play("continue_during_game.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.Has("game continued")) << r.output;
  EXPECT_TRUE(r.Has("column Joueurs.Tresorerie: unknown type 65536")) << r.output;
  const size_t refused = r.output.find("\n  The saved game cannot be read; the file is kept\n");
  EXPECT_NE(refused, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("== [confirm] The game in progress is not saved", refused), std::string::npos)
      << r.output;
  EXPECT_TRUE(apptest::ReadFile(save) == damaged) << "the save changed";
}

}  // namespace
