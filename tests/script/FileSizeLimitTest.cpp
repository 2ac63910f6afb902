// A file-size limit (ulimit -f) reached in a save is a failed write, as on a
// full disk: the program reports it and goes on, the old file stays as it
// was and no temporary file is left. (Left to itself, SIGXFSZ would end the
// program in mid-save.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/script/ProgramSaveCase.h"

namespace {

// The limit: far below the game database and the compiled program below.
constexpr long kLimitBytes = 4096;

using Case = ProgramSaveCase;

TEST(FileSizeLimitTest, ASavePastTheLimitFailsAndKeepsTheOldFile) {
  // A program whose compiled file is well past the limit, compressed as it
  // is: its texts are letters drawn at random.
  std::string big = "export func void Main() {\n  var szx a;\n";
  uint32_t seed = 1;
  for (int i = 0; i < 1000; ++i) {
    big += "  a = \"";
    for (int k = 0; k < 24; ++k) {
      seed = seed * 214013u + 2531011u;
      big += static_cast<char>('a' + (seed >> 16) % 26);
    }
    big += "\";\n";
  }
  big += "}\n";
  const Case cases[] = {
      {"bndrun saving a game database",
       "bndrun",
       {"save.bnd"},
       "Save.bdb",
       0,
       {"Database Game: saving Save.bdb failed, the old file is unchanged", "Sortie: -1"}},
      {"bndc writing a compiled file", "bndc", {"big.bnd", "Big.bxe"}, "Big.bxe", 1, {"bndc: cannot write Big.bxe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    WriteWholeFile(folder / "save.bnd",
                   "extern func i32x Database_Constructor(szx name);\n"
                   "extern func i32x Database_Load(i32x db, szx file);\n"
                   "extern func i32x Database_Save(i32x db, szx file, i32x compress);\n"
                   "export func void Main() {\n"
                   "  var i32x db;\n"
                   "  db = Database_Constructor(\"Game\");\n"
                   "  Database_Load(db, \"Save.bdb\");\n"
                   "  FOO Database_Save(db, \"Save.bdb\", 0);\n"
                   "}\n");
    WriteWholeFile(folder / "big.bnd", big);
    std::filesystem::copy_file(zdtest::SourceDir() + "/data/game/NewGame.bdb", folder / "Save.bdb");
    WriteWholeFile(folder / "Big.bxe", "the old compiled file");
    const std::string old = ReadWholeFile(folder / c.target);
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.fileSizeLimit = kLimitBytes;
    options.deadlineSeconds = 60;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath(c.program), c.arguments, options);
    EXPECT_EQ(r.signal, 0) << r.Show();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.Show();
    for (const std::string& s : c.said) EXPECT_TRUE(r.Has(s)) << s << "\n" << r.Show();
    EXPECT_EQ(ReadWholeFile(folder / c.target), old);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
      const std::string name = entry.path().filename().string();
      if (name != "save.bnd" && name != "big.bnd" && name != "Save.bdb" && name != "Big.bxe") left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
  }
}

}  // namespace
