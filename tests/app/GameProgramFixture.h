#pragma once
// The game program run headless on a copy of the sample data, as the program
// tests play it: the fixture that copies the data and runs GameZD (or
// GameZD7) in the game folder, and the helpers that read a replay's log and
// the saved game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/Database.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"
#include "tests/app/AppTestSupport.h"

namespace apptest {

struct ProgramRun {
  std::string output;  // stdout and stderr
  int status = -1;
  bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
};

class GameProgramTest : public ::testing::Test {
protected:
  // The program of the build to run: "GameZD" unless a test says otherwise.
  explicit GameProgramTest(const char* program = "GameZD") : name_(program) {}

  void SetUp() override {
    program_ = BinaryDir() + "/bin/" + name_;
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << name_ << " is not built";
    SKIP_WITHOUT_OPENGL();
    ASSERT_FALSE(folder_.path.empty());
  }

  // The sample game folder: settings, scripts, game databases, and the
  // courses and fonts when the sample data has them.
  void CopySampleData() {
    namespace fs = std::filesystem;
    const std::string data = SourceDir() + "/data";
    for (const char* part :
         {"Database", "scripts", "game", "msh", "fonts", "menus", "Textures", "Sounds", "null.tga"})
      if (fs::exists(data + "/" + part)) fs::copy(data + "/" + part, folder_ / part,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // The program run in the game folder; wrapper, when given, is a command
  // that runs the program it is given with its arguments.
  ProgramRun Run(const std::string& arguments, const std::string& videoDriver = "offscreen",
                 const std::string& wrapper = "") {
    ProgramRun r;
    const std::string command = "cd '" + folder_.path + "' && SDL_VIDEODRIVER=" + videoDriver +
                                " ALSOFT_DRIVERS=null " + wrapper + " '" + program_ + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.output += buffer;
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  GameFolder folder_;
  std::string name_;
  std::string program_;
};

inline std::string ReplayFile(const char* name) { return SourceDir() + "/tests/app/replays/" + name; }

inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The number after marker in the text's first line holding it; -1 when none.
inline int32_t NumberAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + marker.size());
}

// The rows of the saved game's table whose int column holds value.
inline int32_t RowsWith(Database& db, const char* table, const char* column, int32_t value) {
  const std::string path = std::string(table) + "." + column;
  int32_t n = 0;
  for (int32_t row = 0; row < db.GetTableByName(table)->GetNumRows(); ++row)
    n += db.GetIntData(path.c_str(), ROW_INDEX, row) == value ? 1 : 0;
  return n;
}

// The budget line the stable screen drew last: income, spending, balance.
inline void LastBudgetLine(const std::string& log, int64_t* income, int64_t* spending, int64_t* balance) {
  const size_t at = log.rfind("Budget of the week:\n");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at + 20, "   + %ld $   - %ld $   = %ld $", income, spending, balance), 3)
      << log.substr(at, 120);
}

// The week's budget rows of the player as the server and the scripts keep
// them (a loan repaid early is "Budget_Divers").
inline void ExpectBudgetLineIsTheRows(const std::string& log, Database& saved) {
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

}  // namespace apptest
