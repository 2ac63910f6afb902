// The engine's ".bdb" reader and writer checked against an independent
// reader and writer in Python (bdb_reference.py, struct and zlib only), and
// the bdbtool program run on the files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/TableText.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/database/DatabaseFixture.h"

namespace {

// status is the command's exit code, or -1 when popen failed or the shell did not exit normally;
// out holds the captured stream.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs command and keeps its standard output, or its error output alone
// when errors is set.
CommandResult RunCommand(const std::string& command, bool errors = false) {
  CommandResult run;
  // The order of the redirections matters: "2>&1 >/dev/null" first points stderr at the pipe and
  // then sends stdout away, so only error text is read; otherwise stderr is dropped and stdout
  // alone is read.
  FILE* pipe = ::popen((command + (errors ? " 2>&1 >/dev/null" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = ::pclose(pipe);
  // pclose gives a wait status, not an exit code; WEXITSTATUS is only meaningful after WIFEXITED
  // confirms a normal exit.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Builds the text the tests compare exactly: for each table in index order, a "# name" line and
// then AppendTableText's rendering, so the engine, the Python script and bdbtool must all print
// the same bytes.
std::string Dump(DatabaseObject& db) {
  std::string out;
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    out += "# ";
    out += db.GetTable(i)->GetName();
    out += '\n';
    AppendTableText(*db.GetTable(i), out);
  }
  return out;
}

struct ReferenceFileTest : testing::Test {
  std::string script, bdbtool;
  ScratchDir dir;
  void SetUp() override {
    // Both paths are wrapped in single quotes so that a scratch or source directory containing
    // spaces reaches the shell as one word.
    script = "python3 '" + zdtest::SourceDir() + "/tests/database/bdb_reference.py'";
    bdbtool = "'" + zdtest::ProgramPath("bdbtool") + "'";
  }
};

TEST_F(ReferenceFileTest, FilesWrittenByTheReferenceLoad) {
  // The empty option writes an uncompressed file and " --compress" a compressed one, and both go
  // through every check below; SCOPED_TRACE labels failures with the option.
  for (const char* option : {"", " --compress"}) {
    SCOPED_TRACE(option);
    std::string file = dir / "reference.bdb";
    CommandResult written = RunCommand(script + " write '" + file + "'" + option);
    ASSERT_EQ(written.status, 0);
    // A non-empty listing keeps the comparison below from passing on two empty dumps.
    ASSERT_FALSE(written.out.empty());
    Database db;
    ASSERT_TRUE(db.Load(file.c_str()));
    EXPECT_EQ(Dump(db), written.out);
    // Ids and keys come from the file.
    EXPECT_EQ(db.GetMaxTableId(), 9);
    EXPECT_EQ(db.GetTableById(4), db.GetTableByName("Chevaux"));
    EXPECT_EQ(db.GetTableByName("Chevaux")->GetColumnIndexFromId(40), 3);
    // INT_MAX stored under key 8 checks that an int cell keeps its full 32-bit range through the
    // file.
    EXPECT_EQ(db.GetIntData("Chevaux.Age", ROW_KEY, 8), 2147483647);
    EXPECT_EQ(db.GetListIntData("Chevaux.Gains_ilist", ROW_KEY, 8, 19), 19);

    // bdbtool reads the same file on its own and must print exactly the script's listing.
    CommandResult tool = RunCommand(bdbtool + " dump '" + file + "'");
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(tool.out, written.out);
  }
}

TEST_F(ReferenceFileTest, FilesSavedByTheEngineReadBack) {
  Database db;
  BuildSettingsDatabase(db);
  // A percent sign and bytes above 0x7F check that the string crosses both writers byte for byte.
  db.SetStringData("Options.Titre", ROW_INDEX, 1, "50% \xe9t\xe9");
  // One row is deleted by key and one by index before saving, so the file must leave out pending
  // deletions on both paths.
  db.GetDatabaseTableByName("SoundDevice")->DeleteRow(2, ROW_KEY);
  db.GetDatabaseTableByName("Options")->DeleteRow(0, ROW_INDEX);
  for (int compress = 0; compress < 2; ++compress) {
    SCOPED_TRACE(compress);
    std::string file = dir / "engine.bdb";
    ASSERT_TRUE(db.Save(file.c_str(), compress));
    std::string expected = Dump(db);  // the save removed the deleted rows
    EXPECT_EQ(expected.find("{B2-22}"), std::string::npos);
    // The Python reader parses the engine's file, compressed on the second pass, and must print
    // exactly what Dump prints.
    CommandResult read = RunCommand(script + " dump '" + file + "'");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, expected);
  }
}

// Every refusal of the tool says why: the reader's offset and fault for a
// damaged file, the system's reason for a missing one, a folder named as one.
TEST_F(ReferenceFileTest, ToolSaysWhyAFileIsRefused) {
  std::string file = dir / "reference.bdb";
  ASSERT_EQ(RunCommand(script + " write '" + file + "'").status, 0);
  const std::string whole = ReadWholeFile(file);
  // Keeping only the first half of a valid file makes the reader hit a length that runs past the
  // end.
  WriteWholeFile(dir / "cut.bdb", whole.substr(0, whole.size() / 2));
  WriteWholeFile(dir / "text.bdb", "not a database at all");
  // A directory named like a database file must be refused as a folder rather than opened.
  std::filesystem::create_directory(dir / "folder.bdb");
  const struct {
    std::string path;
    std::vector<std::string> says;
  } cases[] = {
      {dir / "cut.bdb", {"offset ", "runs past the end", "cut.bdb is not a readable database file"}},
      {dir / "text.bdb", {"offset 0: not a chunk container: first word 0x", "text.bdb is not a readable"}},
      {"/dev/zero", {"/dev/zero: a device, not a regular file; not opened"}},
      {dir / "missing.bdb", {"missing.bdb: No such file or directory"}},
      {dir / "folder.bdb", {"folder.bdb is a folder, not a database file"}},
  };
  // errors is true, so out holds only stderr; each refusal must exit with 2 and contain every
  // listed fragment, and the full text is printed when one is missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CommandResult run = RunCommand(bdbtool + " dump '" + c.path + "'", true);
    EXPECT_EQ(run.status, 2);
    for (const std::string& part : c.says) EXPECT_NE(run.out.find(part), std::string::npos) << run.out;
  }
}

TEST_F(ReferenceFileTest, ToolRefusesBadFilesAndWritesHtml) {
  std::string bad = dir / "bad.bdb";
  // Sixty-four 0xAA bytes form no valid container, so the dump must fail.
  WriteWholeFile(bad, std::string(64, '\xAA'));
  CommandResult run = RunCommand(bdbtool + " dump '" + bad + "'");
  EXPECT_NE(run.status, 0);
  // On refusal stdout stays empty, because the reason goes to stderr only.
  EXPECT_TRUE(run.out.empty());
  // An unknown subcommand must also give a nonzero status.
  EXPECT_NE(RunCommand(bdbtool + " frobnicate x").status, 0);

  std::string file = dir / "reference.bdb";
  ASSERT_EQ(RunCommand(script + " write '" + file + "'").status, 0);
  std::string html = dir / "html";
  // html writes one page per table into the folder, plus menu.html with a link to each page aimed
  // at the frame named main.
  EXPECT_EQ(RunCommand(bdbtool + " html '" + file + "' '" + html + "'").status, 0);
  EXPECT_NE(ReadWholeFile(html + "/Chevaux.html").find("100% Pur-Sang"), std::string::npos);
  EXPECT_NE(ReadWholeFile(html + "/menu.html").find("<A HREF='Options.html' TARGET='main'>Options</A>"),
            std::string::npos);
}

}  // namespace
