/*
 * Checks the HTML debug dump of a database and the semicolon text form of a table. Each dump test
 * builds a database, runs HtmlDebugPrint into a scratch folder while capturing the log, and then
 * compares the files written and fragments of their content. One test makes a single step of the
 * page writer fail and checks that the old page is kept and the failure is logged. The text test
 * reads the same fixture that BuildDumpDatabase builds.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "database/TableText.h"
#include "platform/SaveFaults.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/database/DatabaseFixture.h"

namespace {

namespace fs = std::filesystem;

// Only file names go into the set, so expectations do not depend on where the scratch folder
// lives; the listing is not recursive.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Each search restarts one byte past the last hit, so overlapping hits count too: Count("aaa",
// "aa") gives 2.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A table "Dump" with a percent sign and markup in texts, lists of 3, 16 and
// 20 elements, and a float list of 0.5 and 2.
void BuildDumpDatabase(Database& db) {
  db.SetName("Dump DB");
  // Columns 1 to 4 are the four listed here, in order; column 0 is the ID column, which the text
  // header "ID;Texte;..." shows.
  Table* t = AddTestTable(db, "Dump", 1, {{"Texte", COLUMN_STRING}, {"Ints_ilist", COLUMN_INT_LIST},
                                          {"Floats_flist", COLUMN_FLOAT_LIST}, {"F", COLUMN_FLOAT}});
  // The texts hold printf specifiers and HTML special characters, so the checks can see that they
  // are written literally or escaped and never used as formats; the third text is empty.
  const char* texts[] = {"100% sure %s %n", "<b>bold</b> & 'q'", ""};
  const int32_t sizes[] = {3, 16, 20};
  for (int r = 0; r < 3; ++r) {
    int32_t row = t->AddRow(0);
    t->GetColumn(1)->SetString(row, texts[r]);
    t->GetColumn(2)->SetListSize(row, sizes[r]);
    for (int32_t i = 0; i < sizes[r]; ++i) t->GetColumn(2)->SetListInt(row, i, i + 1);
    t->GetColumn(4)->SetFloat(row, 1.5f * static_cast<float>(r));
  }
  // Only row 0 gets a float list; rows 1 and 2 keep an empty one, which both outputs show as "()".
  t->GetColumn(3)->SetListSize(0, 2);
  t->GetColumn(3)->SetListFloat(0, 0, 0.5f);
  t->GetColumn(3)->SetListFloat(0, 1, 2.0f);
  // A table with no rows, whose page and text form hold only the header.
  AddTestTable(db, "Empty", 2, {{"Nom", COLUMN_STRING}});
}

TEST(HtmlDump, PagesOfASmallDatabase) {
  ScratchDir dir;
  Database db;
  BuildDumpDatabase(db);
  std::string out = dir / "dump";
  LogCapture log;
  ASSERT_TRUE(db.HtmlDebugPrint(out.c_str()));  // a missing folder is created
  EXPECT_NE(log.text.find("DebugHtmlPrint on database :Dump DB.\n"), std::string::npos);
  // Three fixed pages, plus one page for each table named after that table.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"index.html", "main.html", "menu.html", "Dump.html", "Empty.html"}));

  EXPECT_EQ(ReadWholeFile(out + "/index.html"),
            "<HTML><FRAMESET COLS='300,*'><FRAME NAME='menu' SRC='menu.html' SCROLLING='AUTO' FRAMEBORDER=1>"
            "<FRAME NAME='main' SRC='main.html'FRAMEBORDER=1></FRAMESET><NOFRAMES><BODY>This page uses frames but "
            "your browser does not support them.</BODY></NOFRAMES></HTML>");
  std::string menu = ReadWholeFile(out + "/menu.html");
  EXPECT_NE(menu.find("<A HREF='Dump.html' TARGET='main'>Dump</A><BR>\n"
                      "<A HREF='Empty.html' TARGET='main'>Empty</A><BR>\n"),
            std::string::npos);
  EXPECT_NE(menu.find("WIDTH='100%'"), std::string::npos);

  std::string page = ReadWholeFile(out + "/Dump.html");
  EXPECT_NE(page.find("<A CLASS='titre' NAME='Dump'>&nbsp;&nbsp; Dump &nbsp;&nbsp;</A><HR COLOR='5A6BA5' NOSHADE>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<TD ALIGN='CENTER' BGCOLOR='#7B8FD6'><B>&nbsp;&nbsp; Ints_ilist &nbsp;&nbsp;</B></TD>\n"),
            std::string::npos);
  // Texts keep their percent signs but have markup escaped as entities; int lists are cut after 16
  // elements with ",..."; float lists use a short form, a plain float shows six decimals, and the
  // key column shows 2 for row 1.
  const char* cells[] = {
      "<TD ALIGN='CENTER'>100% sure %s %n</TD>\n",
      "<TD ALIGN='CENTER'>&lt;b&gt;bold&lt;/b&gt; &amp; &#39;q&#39;</TD>\n",
      "<TD ALIGN='CENTER'>1,2,3</TD>\n",
      "<TD ALIGN='CENTER'>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,...</TD>\n",
      "<TD ALIGN='CENTER'>(0.5,2)</TD>\n",
      "<TD ALIGN='CENTER'>()</TD>\n",
      "<TD ALIGN='CENTER'>1.500000</TD>\n",
      "<TD ALIGN='CENTER'>2</TD>\n",  // the key of row 1
  };
  for (const char* cell : cells) EXPECT_NE(page.find(cell), std::string::npos) << cell;
  // The lists of 16 and 20 elements both show 16 and end with ",...".
  EXPECT_EQ(Count(page, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,...</TD>"), 2u);
  // Header, then one separator per row.
  EXPECT_EQ(Count(page, "</TR><TR>\n"), 4u);
  EXPECT_EQ(Count(ReadWholeFile(out + "/Empty.html"), "</TR><TR>\n"), 1u);

  // A second dump overwrites the files.
  db.SetStringData("Dump.Texte", ROW_KEY, 1, "changed");
  ASSERT_TRUE(db.HtmlDebugPrint(out.c_str()));
  EXPECT_NE(ReadWholeFile(out + "/Dump.html").find(">changed<"), std::string::npos);
}

TEST(HtmlDump, EmptyDatabase) {
  ScratchDir dir;
  Database db;
  std::string out = dir / "empty";
  LogCapture quiet;
  ASSERT_TRUE(db.HtmlDebugPrint(out.c_str()));
  // With no tables, only the three fixed pages are written, and the menu holds no link.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"index.html", "main.html", "menu.html"}));
  EXPECT_EQ(ReadWholeFile(out + "/menu.html").find("<A HREF"), std::string::npos);
}

// Table names decide no path: every file lands inside the dump folder and the
// dump's own pages are never overwritten.
TEST(HtmlDump, TableNamesStayInsideTheFolder) {
  ScratchDir dir;
  Database db;
  // Names with path separators or spaces, names that clash with a fixed page ("menu") and "%s%n"
  // get a file table_<n>. In this test n equals both the table id and the table's position, so the
  // test cannot tell which one it is.
  const char* names[] = {"../escape", "/tmp/abs", "menu", "a b", "ok-name_1", "%s%n"};
  int32_t id = 0;
  for (const char* name : names) AddTestTable(db, name, id++, {{"V", COLUMN_INT}})->AddRow(0);
  std::string out = dir / "inside";
  LogCapture quiet;
  ASSERT_TRUE(db.HtmlDebugPrint(out.c_str()));
  // Nothing appears beside the dump folder, so "../escape" and "/tmp/abs" created nothing outside
  // it.
  EXPECT_EQ(FilesIn(dir.path), (std::set<std::string>{"inside"}));
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"index.html", "main.html", "menu.html", "table_0.html",
                                                 "table_1.html", "table_2.html", "table_3.html", "ok-name_1.html",
                                                 "table_5.html"}));
  std::string menu = ReadWholeFile(out + "/menu.html");
  EXPECT_NE(menu.find("<A HREF='table_0.html' TARGET='main'>../escape</A>"), std::string::npos);
  EXPECT_NE(menu.find("<A HREF='table_2.html' TARGET='main'>menu</A>"), std::string::npos);
  // The link text and the anchor keep the table's real name, even when the file name does not.
  EXPECT_NE(menu.find(">%s%n</A>"), std::string::npos);
  EXPECT_NE(ReadWholeFile(out + "/table_0.html").find("NAME='../escape'"), std::string::npos);
}

// The pages go through the replacing writer: a step that fails leaves the
// page as it was (the other pages are written) and says so, no temporary is
// left, and a page is synced to the disk before it replaces the old one.
TEST(HtmlDump, AFailedPageKeepsItsOldFileAndSaysSo) {
  // The destructor clears any armed fault even when an ASSERT leaves the test early, so no fault
  // carries over into later tests.
  struct Disarm {
    ~Disarm() { platform::ClearSaveFaults(); }
  } disarm;
  ScratchDir dir;
  Database db;
  AddTestTable(db, "T", 1, {{"V", COLUMN_INT}})->AddRow(0);
  const std::string out = dir / "pages";
  LogCapture quiet;
  ASSERT_TRUE(db.HtmlDebugPrint(out.c_str()));
  const std::set<std::string> pages = FilesIn(out);
  for (const platform::SaveStep step :
       {platform::SaveStep::kWrite, platform::SaveStep::kSync, platform::SaveStep::kRename}) {
    SCOPED_TRACE(platform::SaveStepName(step));
    // Known content for each round, so the test can tell whether the page was replaced.
    WriteWholeFile(out + "/index.html", "the old index");
    LogCapture log;
    platform::FailSaveStep(step, 1, EIO);  // index.html is written first
    EXPECT_FALSE(db.HtmlDebugPrint(out.c_str()));
    // Confirms that the fault was reached, so a false result cannot come from some other failure.
    EXPECT_TRUE(platform::SaveFaultFired());
    platform::ClearSaveFaults();
    EXPECT_EQ(ReadWholeFile(out + "/index.html"), "the old index");
    EXPECT_NE(log.text.find("DebugHtmlPrint: cannot write " + out + "/index.html: "), std::string::npos)
        << log.text;
    EXPECT_NE(log.text.find("Input/output error; the old file is unchanged"), std::string::npos) << log.text;
    // The same set as after the first, successful dump.
    EXPECT_EQ(FilesIn(out), pages) << "a temporary was left behind";
    EXPECT_NE(ReadWholeFile(out + "/menu.html").find("T</A>"), std::string::npos);
  }
}

TEST(HtmlDump, FolderThatIsAFileFails) {
  ScratchDir dir;
  WriteWholeFile(dir / "file", "x");
  Database db;
  LogCapture log;
  // A path naming an existing regular file cannot serve as the folder; the call fails and logs at
  // least two lines.
  EXPECT_FALSE(db.HtmlDebugPrint((dir / "file").c_str()));
  EXPECT_GE(log.lines, 2);
}

TEST(TableText, CellsAndLists) {
  Database db;
  BuildDumpDatabase(db);
  std::string text;
  AppendTableText(*db.GetTable(0), text);
  // Each line ends with a semicolon. Texts are written raw, with no escaping. Lists are put in
  // parentheses, and int lists are cut after 16 elements with ",...". Floats show six decimals.
  EXPECT_EQ(text,
            "ID;Texte;Ints_ilist;Floats_flist;F;\n"
            "1;100% sure %s %n;(1,2,3);(0.500000,2.000000);0.000000;\n"
            "2;<b>bold</b> & 'q';(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,...);();1.500000;\n"
            "3;;(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,...);();3.000000;\n");
  text.clear();
  AppendTableText(*db.GetTable(1), text);
  EXPECT_EQ(text, "ID;Nom;\n");
}

}  // namespace
