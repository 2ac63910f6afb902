/*
 * Checks two database tools: the export of table, column and row codes as script declarations, and
 * the text dump of one table. BuildCodeDatabase gives the export cases a fixed database, and the
 * expected texts show how each code is formed from the table id and the column id. Further cases
 * cover leaving either output file out and refusing an unwritable file so that neither file is
 * written. Others cover skipping names that are not script identifiers, compiling both files with
 * the project's compiler, and keeping table names from choosing the dump's path.
 */
#include <filesystem>
#include <string>

#include "database/Database.h"
#include "tests/database/DatabaseFixture.h"
#include "tests/script/CompilerFixture.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/DatabaseCodeExport.h"
#include "tools/TableTextDump.h"

namespace {

// Two tables: "Chevaux" (id 3) with a CONSTANT column, "Pistes" (id 1) with
// none. Column ids follow AddTestTable: 0 for the key, then 11, 12, ...
void BuildCodeDatabase(Database& db) {
  // Column 1 is Nom and column 2 is CONSTANT, with the key counted as column 0.
  Table* horses = AddTestTable(db, "Chevaux", 3, {{"Nom", COLUMN_STRING}, {"CONSTANT", COLUMN_STRING}});
  // The empty constant of key 9 gives no declaration, so only keys 5 and 12 get a named row
  // constant.
  const char* constants[] = {"STAR", "", "OLD_GREY"};
  const int32_t keys[] = {5, 9, 12};
  for (int i = 0; i < 3; ++i) {
    int32_t row = horses->AddRow(keys[i]);
    horses->GetColumn(1)->SetString(row, "name");
    horses->GetColumn(2)->SetString(row, constants[i]);
  }
  AddTestTable(db, "Pistes", 1, {{"Longueur", COLUMN_FLOAT}});
}

// The table id sits in the high byte of each code. Chevaux, id 3, gets 3*256 = 768 (0x300) for its
// key, 768 + 11 = 779 (0x30B) for Nom, and 768 + 255 = 1023 (0x3FF) for the table itself. Pistes,
// id 1, gives 256, 267 and 511 the same way.
const char* kExpectedConstants =
    "var i32x Chevaux_STAR\t = 5;\n"
    "var i32x Chevaux_OLD_GREY\t = 12;\n"
    "\n\n// *** Chevaux ***\n"
    "var i32x Chevaux\t = 1023;  // 0x3FF\n"
    "var i32x Chevaux_ID\t = 768;  // 0x300\n"
    "var i32x Chevaux_Nom\t = 779;  // 0x30B\n"
    "var i32x Chevaux_CONSTANT\t = 780;  // 0x30C\n"
    "\n\n// *** Pistes ***\n"
    "var i32x Pistes\t = 511;  // 0x1FF\n"
    "var i32x Pistes_ID\t = 256;  // 0x100\n"
    "var i32x Pistes_Longueur\t = 267;  // 0x10B\n";

// The variables file holds the same declarations without the hexadecimal comments.
const char* kExpectedVariables =
    "var i32x Chevaux_STAR\t = 5;\n"
    "var i32x Chevaux_OLD_GREY\t = 12;\n"
    "\n\n// *** Chevaux ***\n"
    "var i32x Chevaux\t = 1023;\n"
    "var i32x Chevaux_ID\t = 768;\n"
    "var i32x Chevaux_Nom\t = 779;\n"
    "var i32x Chevaux_CONSTANT\t = 780;\n"
    "\n\n// *** Pistes ***\n"
    "var i32x Pistes\t = 511;\n"
    "var i32x Pistes_ID\t = 256;\n"
    "var i32x Pistes_Longueur\t = 267;\n";

TEST(DatabaseCodeExport, WritesBothFiles) {
  ScratchDir dir;
  Database db;
  BuildCodeDatabase(db);
  const std::string constFile = dir / "codes.bnd";
  const std::string varFile = dir / "vars.bnd";
  // A return of 0 means every requested file was written.
  EXPECT_EQ(ExportScriptConstants(db, constFile.c_str(), varFile.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(constFile), kExpectedConstants);
  EXPECT_EQ(ReadWholeFile(varFile), kExpectedVariables);
}

TEST(DatabaseCodeExport, EitherFileMayBeLeftOut) {
  ScratchDir dir;
  Database db;
  BuildCodeDatabase(db);
  const std::string varFile = dir / "vars.bnd";
  // A null path skips that file; with both paths null, the call still returns 0 and writes
  // nothing.
  EXPECT_EQ(ExportScriptConstants(db, nullptr, varFile.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(varFile), kExpectedVariables);
  const std::string constFile = dir / "codes.bnd";
  EXPECT_EQ(ExportScriptConstants(db, constFile.c_str(), nullptr), 0);
  EXPECT_EQ(ReadWholeFile(constFile), kExpectedConstants);
  EXPECT_EQ(ExportScriptConstants(db, nullptr, nullptr), 0);
}

// A file that cannot be written is reported, and then neither file is
// written: the script would otherwise declare one set of codes beside the
// other's stale file. Each way round, for a missing folder and a folder
// where the file should be.
TEST(DatabaseCodeExport, UnwritableFileIsReportedAndNeitherIsWritten) {
  ScratchDir dir;
  Database db;
  BuildCodeDatabase(db);
  // A folder under the file's name makes the second refused path fail to open for writing.
  std::filesystem::create_directory(dir / "folder.bnd");
  const std::string constFile = dir / "codes.bnd";
  const std::string varFile = dir / "vars.bnd";
  const std::string refused[] = {dir / "missing/x.bnd", dir / "folder.bnd"};
  for (const std::string& bad : refused) {
    for (const bool badIsVar : {false, true}) {
      SCOPED_TRACE(bad + (badIsVar ? " as the variables" : " as the constants"));
      // The other file gets old content before each call, so the check below shows it was left
      // untouched when its partner failed.
      WriteWholeFile(badIsVar ? constFile : varFile, "old");
      LogCapture log;
      // The failure returns 1, and the log must name the refused path.
      EXPECT_EQ(ExportScriptConstants(db, (badIsVar ? constFile : bad).c_str(), (badIsVar ? bad : varFile).c_str()),
                1);
      EXPECT_NE(log.text.find("cannot write " + bad), std::string::npos) << log.text;
      EXPECT_EQ(ReadWholeFile(badIsVar ? constFile : varFile), "old");
      EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.bnd"));
      // The other file is removed so each round starts without it, and the checks after the loops
      // show that no round left either file behind.
      std::filesystem::remove(badIsVar ? constFile : varFile);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(constFile));
  EXPECT_FALSE(std::filesystem::exists(varFile));
}

// Names that would not be one identifier never reach the script: a cell
// text could otherwise end the declaration and add code of its own.
TEST(DatabaseCodeExport, NamesThatAreNoIdentifiersAreLeftOut) {
  ScratchDir dir;
  Database db;
  Table* table = AddTestTable(db, "Ok", 2, {{"CONSTANT", COLUMN_STRING}, {"bad name", COLUMN_INT}});
  // Rows are added with key 0, yet the expected codes are 1 and 3, so the rows are numbered from
  // 1. The second text, which holds a line break and code, gets no declaration.
  const char* texts[] = {"A", "x;\nexport func void Evil() {}\n//", "1st"};
  for (const char* text : texts) table->GetColumn(1)->SetString(table->AddRow(0), text);
  AddTestTable(db, "Bad-Table", 4, {});
  LogCapture log;
  const std::string varFile = dir / "vars.bnd";
  EXPECT_EQ(ExportScriptConstants(db, nullptr, varFile.c_str()), 0);
  // Ok_1st passes because the table prefix comes first. Bad-Table keeps its section heading with ?
  // in place of its name, and the column "bad name" is left out; each refusal writes a log line.
  EXPECT_EQ(ReadWholeFile(varFile),
            "var i32x Ok_A\t = 1;\n"
            "var i32x Ok_1st\t = 3;\n"
            "\n\n// *** Ok ***\n"
            "var i32x Ok\t = 767;\n"
            "var i32x Ok_ID\t = 512;\n"
            "var i32x Ok_CONSTANT\t = 523;\n"
            "\n\n// *** ? ***\n");
  EXPECT_NE(log.text.find("\"Bad-Table\" is not a script identifier"), std::string::npos);
  EXPECT_NE(log.text.find("\"Ok_bad name\" is not a script identifier"), std::string::npos);
}

TEST(DatabaseCodeExport, IdentifierRule) {
  // Underscores and later digits are allowed, while a leading digit, a space, a hyphen, a dot,
  // non-ASCII bytes, the empty name and null are refused.
  for (const char* name : {"a", "_x", "Chevaux_fkIDEcurie", "T9"}) EXPECT_TRUE(IsScriptIdentifier(name)) << name;
  for (const char* name : {"", "9a", "a b", "a-b", "a.b", "\xE9t\xE9"}) EXPECT_FALSE(IsScriptIdentifier(name)) << name;
  EXPECT_FALSE(IsScriptIdentifier(nullptr));
}

// Both files are script source: each compiles with the project's compiler
// and its names hold the codes.
class ExportedCodesScript : public CompilerFixture {};

TEST_F(ExportedCodesScript, BothFilesCompileWithTheirValues) {
  ScratchDir dir;
  Database db;
  BuildCodeDatabase(db);
  const std::string constFile = dir / "codes.bnd";
  const std::string varFile = dir / "vars.bnd";
  ASSERT_EQ(ExportScriptConstants(db, constFile.c_str(), varFile.c_str()), 0);
  // Each file is compiled on its own with the same Main appended. Each FOO statement adds one
  // line, in order, to what Run returns.
  for (const std::string& file : {constFile, varFile}) {
    SCOPED_TRACE(file);
    const std::string source = ReadWholeFile(file) +
                               "export func void Main() {\n"
                               "  FOO Chevaux_STAR; FOO Chevaux_OLD_GREY; FOO Chevaux; FOO Chevaux_ID;\n"
                               "  FOO Chevaux_Nom; FOO Chevaux_CONSTANT; FOO Pistes; FOO Pistes_Longueur;\n"
                               "}\n";
    ASSERT_TRUE(Compile(source)) << report_;
    EXPECT_EQ(Run("Main"), "5\n12\n1023\n768\n779\n780\n511\n267\n");
  }
}

TEST(TableTextDump, WritesTheTableBesideTheStartDirectory) {
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  Database db;
  // The int list gets values on both rows, while the float list is filled on the second row only,
  // so the first row's prints as ().
  Table* table = AddTestTable(db, "Dump", 1, {{"Texte", COLUMN_STRING}, {"F", COLUMN_FLOAT},
                                              {"L_ilist", COLUMN_INT_LIST}, {"G_flist", COLUMN_FLOAT_LIST}});
  // Fifteen values print in full, while sixteen print with ",..." after them, so the two sizes sit
  // on either side of where the dump marks a long list.
  const int32_t sizes[] = {15, 16};
  for (int r = 0; r < 2; ++r) {
    int32_t row = table->AddRow(0);
    // The text "a%s" must reach the file unchanged, percent sign included.
    table->GetColumn(1)->SetString(row, r ? "b" : "a%s");
    table->GetColumn(2)->SetFloat(row, 0.5f + static_cast<float>(r));
    table->GetColumn(3)->SetListSize(row, sizes[r]);
    for (int32_t i = 0; i < sizes[r]; ++i) table->GetColumn(3)->SetListInt(row, i, i);
  }
  table->GetColumn(4)->SetListSize(1, 1);
  table->GetColumn(4)->SetListFloat(1, 0, -2.0f);
  // The file is named after the table and written in the working directory.
  ASSERT_TRUE(WriteTextDump(*table));
  EXPECT_EQ(ReadWholeFile(dir / "Dump.txt"),
            "ID;Texte;F;L_ilist;G_flist;\n"
            "1;a%s;0.500000;(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14);();\n"
            "2;b;1.500000;(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,...);(-2.000000);\n");
}

TEST(TableTextDump, TableNamesChooseNoPath) {
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  Database db;
  LogCapture log;
  // A parent reference, an absolute path, a space and the empty name are each refused, and nothing
  // is created in the folder.
  for (const char* name : {"../escape", "/tmp/abs", "a b", ""}) {
    Table* table = AddTestTable(db, name, 0, {});
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(WriteTextDump(*table)) << name;
    // Deleting the tables between names lets each round add its table with id 0.
    db.DeleteTables();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  EXPECT_NE(log.text.find("cannot name a file"), std::string::npos);
}

}  // namespace
