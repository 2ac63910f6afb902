// A save whose folder cannot be synced after the rename, as bndrun and bndc
// meet it (every folder fsync fails in the run): the new file is in place,
// and what the program says is that it is in place but may not be on the
// disk yet, never that the old file was kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/FailingFolderSync.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/script/ProgramSaveCase.h"

namespace {

using Case = ProgramSaveCase;

TEST(FolderSyncProgramTest, ASaveInPlaceWhoseFolderIsNotSyncedSaysSo) {
  const Case cases[] = {
      {"bndrun saving a game database",
       "bndrun",
       {"save.bnd"},
       "Save.bdb",
       0,
       {"Database Game: saving Save.bdb failed, the new file is in place but may not be on the disk yet",
        "Sortie: -2"}},
      {"bndc writing a compiled file",
       "bndc",
       {"prog.bnd", "Prog.bxe"},
       "Prog.bxe",
       0,
       {"Prog.bxe: the compiled program is in place but may not be on the disk yet"}},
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
                   "  Database_Load(db, \"New.bdb\");\n"
                   "  FOO Database_Save(db, \"Save.bdb\", 0);\n"
                   "}\n");
    WriteWholeFile(folder / "prog.bnd", "export func void Main() { FOO 1; }\n");
    std::filesystem::copy_file(zdtest::SourceDir() + "/data/game/NewGame.bdb", folder / "New.bdb");
    WriteWholeFile(folder / "Save.bdb", "the old save");
    WriteWholeFile(folder / "Prog.bxe", "the old compiled file");
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.env = zdtest::FailingFolderSyncEnv();
    options.deadlineSeconds = 120;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath(c.program), c.arguments, options);
    EXPECT_EQ(r.signal, 0) << r.Show();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.Show();
    for (const std::string& s : c.said) EXPECT_TRUE(r.Has(s)) << s << "\n" << r.Show();
    EXPECT_FALSE(r.Has("unchanged")) << r.Show();
    EXPECT_FALSE(r.Has("could not be written")) << r.Show();
    EXPECT_NE(ReadWholeFile(folder / c.target).substr(0, 8), "the old ") << "the new file is not in place";
  }
}

}  // namespace
