// What zdtool writes is replaced whole or not at all: past a file-size limit
// (as on a full disk) every output keeps its old bytes, no temporary is left
// and the tool says which file it could not write and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/FailingFolderSync.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"

namespace {

// Far below what each command below writes, and above what zdtool says on
// stderr (the child's output file is under the limit too).
constexpr long kLimitBytes = 4096;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> outputs;  // the files the command replaces
};

TEST(ToolOutput, AnOutputPastTheLimitKeepsTheOldFileAndSaysWhy) {
  // A source with enough globals for a listing well past the limit.
  std::string source;
  for (int i = 0; i < 200; ++i) source += "var i32x gGlobal" + std::to_string(i) + ";\n";
  source += "export func void Main() { gGlobal0 = 1; }\n";
  const Case cases[] = {
      {"codes", {"codes", "Game.bdb", "codes.bnd", "vars.bnd"}, {"codes.bnd", "vars.bnd"}},
      {"table", {"table", "Game.bdb", "Chevaux"}, {"Chevaux.txt"}},
      {"symbols", {"symbols", "prog.bnd"}, {"SymbolTable.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    std::filesystem::copy_file(zdtest::SourceDir() + "/data/game/Game.bdb", folder / "Game.bdb");
    WriteWholeFile(folder / "prog.bnd", source);
    std::set<std::string> names = {"Game.bdb", "prog.bnd"};
    for (const std::string& output : c.outputs) {
      WriteWholeFile(folder / output, "the old " + output);
      names.insert(output);
    }
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.fileSizeLimit = kLimitBytes;
    options.deadlineSeconds = 60;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath("zdtool"), c.arguments, options);
    EXPECT_EQ(r.signal, 0) << r.Show();
    EXPECT_EQ(r.exitCode, 3) << r.Show();
    for (const std::string& output : c.outputs) {
      EXPECT_EQ(ReadWholeFile(folder / output), "the old " + output);
      EXPECT_TRUE(r.Has(output + ": File too large; the old file is unchanged")) << output << "\n" << r.Show();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
      EXPECT_EQ(names.count(entry.path().filename().string()), 1u) << "left behind: " << entry.path();
  }
}

// An output that was not there before is not made, and the tool says so
// rather than speak of an old file that never was.
TEST(ToolOutput, ANewOutputPastTheLimitIsNotMadeAndSaysSo) {
  ScratchDir folder;
  std::filesystem::copy_file(zdtest::SourceDir() + "/data/game/Game.bdb", folder / "Game.bdb");
  zdtest::ChildOptions options;
  options.folder = folder.path;
  options.fileSizeLimit = kLimitBytes;
  options.deadlineSeconds = 60;
  const zdtest::ChildRun r =
      zdtest::RunChild(zdtest::ProgramPath("zdtool"), {"codes", "Game.bdb", "codes.bnd", "vars.bnd"}, options);
  EXPECT_EQ(r.exitCode, 3) << r.Show();
  for (const char* output : {"codes.bnd", "vars.bnd"}) {
    EXPECT_TRUE(r.Has(std::string(output) + ": File too large; no file is made")) << output << "\n" << r.Show();
    EXPECT_FALSE(std::filesystem::exists(folder / output));
  }
  EXPECT_FALSE(r.Has("the old file is unchanged")) << r.Show();
}

// An output put in place whose folder cannot be synced after the rename
// (every folder fsync fails in the run) is written: the tool says it is in
// place but may not be on the disk yet, never that the old file is kept.
// zdtool's declarations and bdbtool's HTML pages alike.
TEST(ToolOutput, AnOutputInPlaceWhoseFolderIsNotSyncedSaysSo) {
  struct Run {
    const char* program;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;
  };
  const Run runs[] = {
      {"zdtool", {"codes", "Game.bdb", "codes.bnd", "vars.bnd"}, {"codes.bnd", "vars.bnd"}},
      {"bdbtool", {"html", "Game.bdb", "pages"}, {"pages/index.html", "pages/menu.html"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.program);
    ScratchDir folder;
    std::filesystem::copy_file(zdtest::SourceDir() + "/data/game/Game.bdb", folder / "Game.bdb");
    std::filesystem::create_directory(folder / "pages");
    for (const std::string& output : run.outputs) WriteWholeFile(folder / output, "the old " + output);
    zdtest::ChildOptions options;
    options.folder = folder.path;
    options.env = zdtest::FailingFolderSyncEnv();
    options.deadlineSeconds = 120;
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath(run.program), run.arguments, options);
    EXPECT_EQ(r.exitCode, 0) << r.Show();
    for (const std::string& output : run.outputs) {
      EXPECT_NE(ReadWholeFile(folder / output), "the old " + output);
      EXPECT_TRUE(r.Has(output + ": its folder cannot be synced: Input/output error; the new file is in place but "
                                 "may not be on the disk yet"))
          << output << "\n" << r.Show();
    }
    EXPECT_FALSE(r.Has("unchanged")) << r.Show();
    EXPECT_FALSE(r.Has("cannot write")) << r.Show();
  }
}

}  // namespace
