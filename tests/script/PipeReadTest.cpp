// A pipe, a device or a folder where the programs read a file is refused at
// once with a line that says what it is: a FIFO nobody writes to would
// otherwise hold the program for good, past any time limit and any signal
// that only asks it to stop. Every program runs under a deadline, so one
// that waits fails its test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ChildProgram.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"

namespace {

TEST(PipeRead, NoProgramWaitsOnAPipeWhereItReadsAFile) {
  ScratchDir folder;
  WriteWholeFile(folder / "prog.bnd", "export func void Main() { FOO 7; }\n");
  WriteWholeFile(folder / "open.bnd",
                 "extern func i32x fopen(szx name, i32x mode, i32x kind);\n"
                 "export func void Main() { FOO fopen(\"pipe.bdb\", 6, 0); FOO fopen(\"Folder.bdb\", 3, 0); }\n");
  ASSERT_EQ(::mkfifo((folder / "pipe.bdb").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "pipe.bnd").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "Folder.bdb");
  zdtest::ChildOptions options;
  options.folder = folder.path;
  options.deadlineSeconds = 60;
  const zdtest::ChildRun made = zdtest::RunChild(zdtest::ProgramPath("bndc"), {"prog.bnd", "prog.bxe"}, options);
  ASSERT_EQ(made.exitCode, 0) << made.Show();
  ASSERT_EQ(::rename((folder / "prog.bxe.names").c_str(), (folder / "saved.names").c_str()), 0);

  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    const char* namesFile;  // what prog.bxe.names is: "pipe", "folder" or "" (none)
    int exitCode;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"bndrun, the names file a pipe", "bndrun", {"prog.bxe", "--seconds", "20"}, "pipe", 0,
       {"prog.bxe.names: a pipe, not a regular file; not opened",
        "prog.bxe.names: the names file cannot be read; the functions no module exports are named by their address"}},
      {"bndrun, the names file a folder", "bndrun", {"prog.bxe", "--seconds", "20"}, "folder", 0,
       {"prog.bxe.names: a folder, not a regular file; not opened",
        "prog.bxe.names: the names file cannot be read"}},
      {"the script's file natives", "bndrun", {"open.bnd", "--seconds", "20"}, "", 0,
       {"pipe.bdb: a pipe, not a regular file; not opened", "Folder.bdb: a folder, not a regular file; not opened"}},
      {"bndrun --db", "bndrun", {"prog.bxe", "--db", "pipe.bdb", "--seconds", "20"}, "", 1,
       {"pipe.bdb: is a pipe, not a regular file"}},
      {"bdbtool dump", "bdbtool", {"dump", "pipe.bdb"}, "", 2,
       {"pipe.bdb: a pipe, not a regular file; not opened", "bdbtool: pipe.bdb is not a readable database file"}},
      {"bndc", "bndc", {"pipe.bnd", "out.bxe"}, "", 1, {"bndc: pipe.bnd: is a pipe, not a regular file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder / "prog.bxe.names");
    if (std::string(c.namesFile) == "pipe") {
      ASSERT_EQ(::mkfifo((folder / "prog.bxe.names").c_str(), 0600), 0);
    } else if (std::string(c.namesFile) == "folder") {
      std::filesystem::create_directory(folder / "prog.bxe.names");
    }
    const zdtest::ChildRun r = zdtest::RunChild(zdtest::ProgramPath(c.program), c.arguments, options);
    ASSERT_FALSE(r.killed) << "the program waited on the pipe\n" << r.Show();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.Show();
    for (const std::string& line : c.says) EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Show();
    EXPECT_FALSE(r.Has("9223372036854775807")) << r.Show();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.bdb"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.bxe"));
}

}  // namespace
