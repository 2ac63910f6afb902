/*
 * Checks the text of the compiler's table dumps, the date arithmetic and the matrix print against
 * exact expected output. The symbol cases build a small SymbolTable by hand and dump it in one of
 * two ways: through a Dbg_Console, or, with no console, into SymbolTable.log in the working
 * directory. A third case compiles real source and dumps the tables from the compiler's observer
 * while they still exist. The date cases set TZ to UTC in SetUp and restore it in TearDown, and
 * build each start date through Date so its fields are already normalised.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CalendarTime.h"
#include "core/DbgConsole.h"
#include "core/MemoryBlock.h"
#include "core/Matrix4.h"
#include "script/Compiler.h"
#include "script/ScriptArena.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/CompilerTableDump.h"
#include "tools/DateArithmetic.h"
#include "tools/MatrixPrint.h"

namespace {

// The console's text in the form it was printed (the pane shows "\r\n").
std::string ConsoleText(const Dbg_Console& console) {
  // The console keeps "\r\n" line ends; dropping every '\r' lets the expected strings use plain
  // "\n".
  std::string text = console.Text();
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

ScriptSymbol* AddSymbol(SymbolTable& table, const char* name, int32_t kind, int32_t address, int32_t typeId,
                        int32_t frameSize = 0) {
  // Symbols are created in the table's own arena, and Add must succeed, so a refused name fails
  // the test here rather than in the later text comparison.
  ScriptSymbol* symbol = ScriptSymbol::Create(table.Arena(), name);
  symbol->kind = kind;
  symbol->address = address;
  symbol->typeId = typeId;
  symbol->frameSize = frameSize;
  EXPECT_TRUE(table.Add(symbol));
  return symbol;
}

// A scope with every kind, natives and messages included (they are listed
// in no section).
struct SampleScope {
  // The arena is declared before the table because members are built in declaration order and the
  // table takes the arena's address.
  ScriptArena arena{nullptr};
  SymbolTable table{&arena, nullptr};
  SampleScope() {
    // The order of adding shows in the dump: the first bracket number is the symbol's position
    // (gName, added fifth, prints 4) and the second is its type id, so arg's -13 prints as -0013.
    // The native Print is added to show that it lands in no section.
    AddSymbol(table, "gCount", SYMBOL_GLOBAL, 0x10, 2);
    AddSymbol(table, "Main", SYMBOL_FUNCTION, 0x1234, 0, 5);
    AddSymbol(table, "arg", SYMBOL_LOCAL, 3, -13);
    AddSymbol(table, "Print", SYMBOL_NATIVE, 7, 0);
    AddSymbol(table, "gName", SYMBOL_GLOBAL, 0xABCDEF01, 1);
  }
};

const std::string kDashes(73, '-');
const std::string kStars(73, '*');

TEST(CompilerTableDump, SymbolsThroughAConsole) {
  SampleScope scope;
  Dbg_Console console(nullptr, nullptr, "dump", 1 << 16, 0, 1);
  // Through a console, each name is padded to a shorter fixed width than in the log file, and
  // Main's frame size is not printed, unlike the " (5 vars)" in the file case below.
  ASSERT_TRUE(DumpSymbolTable(scope.table, &console));
  EXPECT_EQ(ConsoleText(console), kDashes + "\n" +
                                      "Data:\n"
                                      "Sym 0x00000010 - [0-0002]: gCount                          \n"
                                      "Sym 0xabcdef01 - [4-0001]: gName                           \n"
                                      "\nLocal Data:\n"
                                      "Sym 0x00000003 - [2--0013]: arg                             \n"
                                      "\nCode:\n"
                                      "Sym 0x00001234 - [1-0000]: Main                            \n"
                                      "\nLibraries:\n"
                                      "\n" + kStars + "\n");
}

TEST(CompilerTableDump, SymbolsIntoTheLogFileWithoutAConsole) {
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  // The old content is written first so the comparison proves the dump replaces the file instead
  // of appending to it.
  WriteWholeFile(dir / "SymbolTable.log", "old content that is replaced\n");
  SampleScope scope;
  // A null console sends the dump to SymbolTable.log in the working directory, which
  // WorkingDirectory has pointed at the scratch folder.
  ASSERT_TRUE(DumpSymbolTable(scope.table, nullptr));
  // Pads a name to the log file's 80-column name field; every name used here is shorter than 80,
  // so the subtraction cannot wrap.
  auto wide = [](const char* name) { return std::string(name) + std::string(80 - std::strlen(name), ' '); };
  EXPECT_EQ(ReadWholeFile(dir / "SymbolTable.log"),
            kDashes + "\n" + "Data:\n" + "Sym 0x00000010 - [0-0002]: " + wide("gCount") + "\n" +
                "Sym 0xabcdef01 - [4-0001]: " + wide("gName") + "\n" + "\nLocal Data:\n" +
                "Sym 0x00000003 - [2--0013]: " + wide("arg") + "\n" + "\nCode:\n" +
                "Sym 0x00001234 - [1-0000]: " + wide("Main") + " (5 vars)\n" + "\nLibraries:\n" + "\n" + kStars +
                "\n");
}

// The tables of a real compilation, taken while the compiler still holds
// them.
struct CompiledTables {
  std::string symbols;
  std::string types;
};

TEST(CompilerTableDump, TablesOfACompiledProgram) {
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 24, "compile");
  ScriptVM image(&block, 0x1000, 0x100);
  ScriptCompiler compiler(&block, &image);
  CompiledTables tables;
  // The observer runs during CompileText while the compiler still holds its tables. The lambda
  // captures nothing and reaches the result struct only through the context pointer.
  compiler.SetTablesObserver(
      [](const SymbolTable& globals, const TypeTable& types, void* context) {
        auto* out = static_cast<CompiledTables*>(context);
        Dbg_Console console(nullptr, nullptr, "tables", 1 << 16, 0, 1);
        DumpSymbolTable(globals, &console);
        out->symbols = ConsoleText(console);
        // Clearing between the two dumps keeps the symbol text out of the type text.
        console.Clear();
        DumpTypeTable(types, &console);
        out->types = ConsoleText(console);
      },
      &tables);
  const std::string source =
      "typedef struct Point { i32x x; i32x y; };\n"
      "var i32x gCount = 3;\n"
      "var Point gAt;\n"
      "func i32x Add(i32x a, i32x b) { var i32x c; c = a + b; return c; }\n"
      "export func void Main() { FOO Add(gCount, 2); }\n";
  LogCapture quiet;
  ASSERT_TRUE(compiler.CompileText("tables.bnd", source.data(), source.size())) << compiler.Report();
  const std::string& s = tables.symbols;
  const size_t data = s.find("Data:\n");
  const size_t code = s.find("\nCode:\n");
  ASSERT_NE(data, std::string::npos);
  ASSERT_NE(code, std::string::npos);
  // The symbol dump is checked only by section: globals must fall between "Data:" and "Code:", and
  // functions must come after "Code:". The trailing space in each pattern keeps a name from
  // matching a longer name that starts with it.
  EXPECT_LT(data, s.find(": gCount "));
  EXPECT_LT(s.find(": gCount "), code);
  EXPECT_LT(s.find(": gAt "), code);
  EXPECT_GT(s.find(": Add "), code);
  EXPECT_GT(s.find(": Main "), code);
  // Types are listed in the table's order, not by id, so Type 1 follows Type 3 and ids 4 to 9 do
  // not appear; the struct and both functions take ids 13 to 15.
  EXPECT_EQ(tables.types,
            "--Types" + std::string(67, '-') + "\n" +
                "Type 0 - void                            \n"
                "Type 2 - i32x                            \n"
                "Type 3 - f32x                            \n"
                "Type 1 - szx                             \n"
                "Type 10 - boolx                           \n"
                "Type 11 - f64x                            \n"
                "Type 12 - Interface                       \n"
                "Type 13 - Point                           \n"
                "Type 14 - Add                             \n"
                "Type 15 - Main                            \n"
                "\n" + std::string(67, '-') + "\n");
}

// Local time in UTC for the date cases, so no daylight-saving change
// interferes.
class DateArithmeticTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? tz : "";
    // hadTz_ tells an unset TZ from an empty one, so TearDown can unset it again rather than leave
    // an empty value behind.
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    // tzset makes the C library reread TZ; without it the new zone may not reach the local-time
    // conversions.
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static CalendarTime Date(int year, int month, int day, int hour, int minute) {
    CalendarTime date;
    // The day is made at local noon, and the hour and minute are set afterwards; AddHours by zero
    // then recomputes the time and the derived weekDay and yearDay from those fields.
    date.SetLocal(CalendarTime::MakeLocalNoon(year, month, day));
    date.hour = hour;
    date.minute = minute;
    AddHours(date, 0);
    return date;
  }
  static std::string Text(const CalendarTime& d) {
    char buffer[64];
    // yearDay counts from 0, so 1 February prints yd31.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d wd%d yd%d", d.Year(), d.MonthOfYear(),
                  d.monthDay, d.hour, d.minute, d.weekDay, d.yearDay);
    return buffer;
  }

  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(DateArithmeticTest, FieldsAreNormalised) {
  // Worked cases: 31 January plus one month is 31 February, which normalises to 3 March in 2001
  // (28-day February) and to 2 March in 2004 (29 days). 29 February 2004 plus a year becomes 1
  // March 2005. Going 365 days back from 1 January 2001 crosses leap year 2000 and lands on 2
  // January.
  const struct {
    bool (*add)(CalendarTime&, int32_t);
    int32_t n;
    int year, month, day, hour, minute;
    const char* expected;
  } cases[] = {
      {AddDays, 1, 2001, 1, 31, 10, 0, "2001-02-01 10:00 wd4 yd31"},
      {AddMonths, 1, 2001, 1, 31, 10, 0, "2001-03-03 10:00 wd6 yd61"},
      {AddMonths, 1, 2004, 1, 31, 10, 0, "2004-03-02 10:00 wd2 yd61"},
      {AddHours, -1, 2001, 3, 1, 0, 30, "2001-02-28 23:30 wd3 yd58"},
      {AddYears, 1, 2004, 2, 29, 12, 0, "2005-03-01 12:00 wd2 yd59"},
      {AddDays, -365, 2001, 1, 1, 0, 0, "2000-01-02 00:00 wd0 yd1"},
  };
  for (const auto& c : cases) {
    CalendarTime date = Date(c.year, c.month, c.day, c.hour, c.minute);
    ASSERT_TRUE(c.add(date, c.n));
    EXPECT_EQ(Text(date), c.expected);
    // The time value is the normalised date's.
    CalendarTime check;
    // With TZ at UTC, reading the stored time back as UTC must give the same fields, which shows
    // the time was recomputed along with them.
    check.SetUtc(date.time);
    EXPECT_EQ(Text(check), c.expected);
  }
}

TEST_F(DateArithmeticTest, OverflowLeavesTheDate) {
  CalendarTime date = Date(2001, 1, 31, 10, 0);
  const std::string before = Text(date);
  const int32_t time = date.time;
  LogCapture log;
  // Each refused addition must leave both the fields and the time as they were, and each logs at
  // least one line.
  EXPECT_FALSE(AddDays(date, INT32_MAX));
  EXPECT_FALSE(AddYears(date, 1000));  // past 2038
  EXPECT_EQ(Text(date), before);
  EXPECT_EQ(date.time, time);
  EXPECT_GE(log.lines, 2);
}

TEST(MatrixPrint, LogsTheFourRows) {
  Matrix4 m;
  // The default matrix prints as identity. The 1.5 set at m[3][0] shows up first in the fourth
  // printed line, so the first index selects the printed row.
  m.m[3][0] = 1.5f;
  m.m[0][1] = -2.0f;
  LogCapture log;
  PrintMatrix(m);
  EXPECT_EQ(log.text,
            "print matrix\n"
            "1.000000 -2.000000 0.000000 0.000000 \n"
            "0.000000 1.000000 0.000000 0.000000 \n"
            "0.000000 0.000000 1.000000 0.000000 \n"
            "1.500000 0.000000 0.000000 1.000000 \n");
}

}  // namespace
