// The script facade: load the compiled file when it is there, compile the
// source otherwise or when forced, report the first error and keep no
// half-made program.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/MemoryBlock.h"
#include "core/ProgressBar.h"
#include "platform/ReplacingFile.h"
#include "platform/SaveFaults.h"
#include "script/Compiler.h"
#include "script/Parser.h"
#include "script/ScriptStop.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "script/StandardNatives.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/core/TestPaths.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

constexpr const char* kProgram =
    "var i32x counter = 40;\n"
    "export func i32x Main() {\n"
    "  counter = counter + 2;\n"
    "  FOO counter;\n"
    "  return counter;\n"
    "}\n";

class ParserTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    previous_ = SetScriptErrorHook([](const char*, void* self) { ++static_cast<ParserTest*>(self)->faults_; },
                                   this, &previousContext_);
  }
  void TearDown() override {
    SetScriptErrorHook(previous_, previousContext_);
    ValuePoolFixture::TearDown();
  }

  int32_t RunMain(Parser& parser) {
    ScriptValue result;
    EXPECT_EQ(parser.Call("Main", 0, nullptr, &result), 0);
    return result.Int();
  }

  int CountLines(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  ScratchDir dir_;
  int faults_ = 0;
  ScriptErrorHook previous_ = nullptr;
  void* previousContext_ = nullptr;
};

TEST_F(ParserTest, CompilesWhenThereIsNoCompiledFileThenLoadsIt) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  {
    LogCapture log;
    Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
    EXPECT_NE(log.text.find("*** Compiling ok.\n"), std::string::npos);
    EXPECT_EQ(RunMain(parser), 42);
  }
  ASSERT_FALSE(ReadWholeFile(dir_ / "game.bxe").empty());
  // Present and not forced: the source is never opened (it is gone).
  ASSERT_EQ(::unlink((dir_ / "game.bnd").c_str()), 0);
  LogCapture log;
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  ASSERT_TRUE(parser.Ok());
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_LOADED);
  EXPECT_EQ(log.text.find("Compiling"), std::string::npos);
  EXPECT_EQ(RunMain(parser), 42);
  EXPECT_EQ(RunMain(parser), 44);
}

TEST_F(ParserTest, ForcedCompileRewritesTheCompiledFile) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  WriteWholeFile(dir_ / "game.bxe", "stale bytes");
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  ASSERT_TRUE(parser.Ok()) << parser.Report();
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
  EXPECT_NE(ReadWholeFile(dir_ / "game.bxe"), "stale bytes");
  EXPECT_EQ(RunMain(parser), 42);
}

TEST_F(ParserTest, DamagedCompiledFileLeadsToACompilation) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  WriteWholeFile(dir_ / "game.bxe", std::string("\xFF\xFF\xFF\xFF garbage", 12));
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  ASSERT_TRUE(parser.Ok()) << parser.Report();
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
  EXPECT_EQ(RunMain(parser), 42);
}

TEST_F(ParserTest, CompileErrorIsOneReportLineAndNoProgram) {
  WriteWholeFile(dir_ / "bad.bnd", "export func void Main() {\n  FOO 1;\n  FOO 2 +;\n  FOO 3 +;\n}\n");
  LogCapture log;
  Parser parser((dir_ / "bad.bnd").c_str(), (dir_ / "bad.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  EXPECT_FALSE(parser.Ok());
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_NONE);
  const std::string expected = dir_ / "bad.bnd(3): error [10]: unexpected ;!";
  EXPECT_EQ(parser.Report(), expected);
  EXPECT_EQ(CountLines(log.text, ": error ["), 1);
  EXPECT_NE(log.text.find(expected + "\n"), std::string::npos);
  EXPECT_EQ(log.text.find("*** Compiling ok."), std::string::npos);
  struct stat st;
  EXPECT_NE(::stat((dir_ / "bad.bxe").c_str(), &st), 0) << "nothing of the program is saved";
  // A facade without a program refuses calls instead of running nothing.
  EXPECT_EQ(parser.Call("Main", 0, nullptr, nullptr), -1);
  EXPECT_EQ(faults_, 1);
}

// A program that compiles but fails the code check of the stack it will run
// on (a native call with more arguments than the stack holds) is a compile
// failure: no compiled file is written, an older one stays as it was, and a
// program already running keeps running.
TEST_F(ParserTest, ProgramFailingTheCodeCheckWritesNothing) {
  std::string call = "extern func i32x Sum(i32x first, ..);\nexport func i32x Main() { return Sum(1";
  for (int i = 0; i < 300; ++i) call += ", 1";
  call += "); }\n";
  WriteWholeFile(dir_ / "wide.bnd", call);
  LogCapture log;
  {
    Parser parser((dir_ / "wide.bnd").c_str(), (dir_ / "wide.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
    EXPECT_FALSE(parser.Ok());
    EXPECT_NE(std::string(parser.Report()).find("failed its code check"), std::string::npos)
        << parser.Report();
    struct stat st;
    EXPECT_NE(::stat((dir_ / "wide.bxe").c_str(), &st), 0) << "a compiled file was written";
  }
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  WriteWholeFile(dir_ / "game.bxe", "older bytes");
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  ASSERT_TRUE(parser.Ok()) << parser.Report();
  const std::string good = ReadWholeFile(dir_ / "game.bxe");
  WriteWholeFile(dir_ / "game.bnd", call);
  EXPECT_FALSE(parser.Compile());
  EXPECT_EQ(ReadWholeFile(dir_ / "game.bxe"), good);
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
  EXPECT_EQ(RunMain(parser), 42);
}

// A compiled file whose code fails the check of the stack it is loaded on
// is refused with one line that names the exported function by its export
// name; with a source the line says the source is compiled instead, without
// one it ends with the reason.
TEST_F(ParserTest, CompiledFileFailingTheCheckNamesTheExportedFunction) {
  std::string call = "extern func i32x Sum(i32x first, ..);\nexport func i32x Main() { return Sum(1";
  for (int i = 0; i < 300; ++i) call += ", 1";
  call += "); }\n";
  WriteWholeFile(dir_ / "wide.bnd", call);
  {
    Parser compiler(Parser::FileOnly{}, (dir_ / "wide.bnd").c_str(), (dir_ / "wide.bxe").c_str(), 0x1000, 64,
                    4096);
    ASSERT_TRUE(compiler.Ok()) << compiler.Report();
  }
  const std::string refusal = dir_ / "wide.bxe" + ": 'Main' cannot run: ";
  auto lineOf = [&](const std::string& text) {
    const size_t at = text.find(refusal);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  {
    LogCapture log;
    Parser parser("", (dir_ / "wide.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
    EXPECT_FALSE(parser.Ok());
    const std::string line = lineOf(log.text);
    ASSERT_FALSE(line.empty()) << log.text;
    EXPECT_EQ(line.find("compiling"), std::string::npos) << line;
    EXPECT_NE(line.back(), ' ') << line;
    EXPECT_EQ(log.text.find("the function at"), std::string::npos) << log.text;
  }
  LogCapture log;
  Parser parser((dir_ / "wide.bnd").c_str(), (dir_ / "wide.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  const std::string line = lineOf(log.text);
  ASSERT_FALSE(line.empty()) << log.text;
  const std::string tail = ", compiling " + dir_ / "wide.bnd";
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

// A program whose compiled bytes are past what one deflate call takes is
// checked on a second thread while it is packed: it is written and loads
// back, and one that fails its check still writes nothing.
TEST_F(ParserTest, LargeProgramIsCheckedWhilePacked) {
  std::string filler;
  for (int i = 0; i < 5000; ++i) {
    filler += "func i32x F" + std::to_string(i) + "(i32x a) { var i32x b; b = a * " + std::to_string(i) +
              "; if (b > 7) { b = b - 3; } return b + a; }\n";
  }
  const std::string good = filler + "export func i32x Main() { return F2(10) + F4999(0) + 15; }\n";
  WriteWholeFile(dir_ / "big.bnd", good);
  {
    Parser parser((dir_ / "big.bnd").c_str(), (dir_ / "big.bxe").c_str(), 0x40000, 64, 256, nullptr, true);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    EXPECT_EQ(RunMain(parser), 42);
  }
  const std::string written = ReadWholeFile(dir_ / "big.bxe");
  ASSERT_GT(written.size(), 12u);
  uint32_t plainSize = 0;
  std::memcpy(&plainSize, written.data() + 4, 4);
  EXPECT_GT(plainSize, 1024u * 1024u) << "the program is smaller than a megabyte";
  {
    Parser loaded((dir_ / "big.bnd").c_str(), (dir_ / "big.bxe").c_str(), 0x40000, 64, 256, nullptr, false);
    ASSERT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.GetOrigin(), Parser::ORIGIN_LOADED);
    EXPECT_EQ(RunMain(loaded), 42);
  }
  std::string wide = "extern func i32x Sum(i32x first, ..);\nexport func i32x Wide() { return Sum(1";
  for (int i = 0; i < 300; ++i) wide += ", 1";
  wide += "); }\n";
  WriteWholeFile(dir_ / "big.bnd", good + wide);
  LogCapture log;
  Parser parser((dir_ / "big.bnd").c_str(), (dir_ / "big.bxe").c_str(), 0x40000, 64, 256, nullptr, true);
  EXPECT_FALSE(parser.Ok());
  EXPECT_NE(std::string(parser.Report()).find("failed its code check"), std::string::npos) << parser.Report();
  EXPECT_EQ(ReadWholeFile(dir_ / "big.bxe"), written);
}

// A file-only compilation of a program long enough to be kept packed
// writes the file the running compilation writes, again when it compiles a
// second time (the first program still held), and the file loads and runs.
TEST_F(ParserTest, FileOnlyCompilationWritesTheSameFileEachTime) {
  std::string source;
  for (int i = 0; i < 5000; ++i)
    source += "func i32x F" + std::to_string(i) + "(i32x a) { var i32x b; b = a * " + std::to_string(i) +
              "; if (b > 7) { b = b - 3; } return b + a; }\n";
  source += "export func i32x Main() { return F2(10) + F4999(0) + 15; }\n";
  WriteWholeFile(dir_ / "twice.bnd", source);
  {
    Parser running((dir_ / "twice.bnd").c_str(), (dir_ / "running.bxe").c_str(), 0x40000, 64, 256, nullptr, true);
    ASSERT_TRUE(running.Ok()) << running.Report();
  }
  const std::string expected = ReadWholeFile(dir_ / "running.bxe");
  ASSERT_FALSE(expected.empty());
  {
    Parser compiler(Parser::FileOnly{}, (dir_ / "twice.bnd").c_str(), (dir_ / "twice.bxe").c_str(), 0x40000, 64,
                    256);
    ASSERT_TRUE(compiler.Ok()) << compiler.Report();
    EXPECT_EQ(ReadWholeFile(dir_ / "twice.bxe"), expected);
    std::filesystem::remove(dir_ / "twice.bxe");
    ASSERT_TRUE(compiler.Compile()) << compiler.Report();
    EXPECT_EQ(ReadWholeFile(dir_ / "twice.bxe"), expected);
  }
  Parser loaded("", (dir_ / "twice.bxe").c_str(), 0x40000, 64, 256, nullptr, false);
  ASSERT_TRUE(loaded.Ok());
  EXPECT_EQ(RunMain(loaded), 42);
}

// The command-line compiler's files (the compiled file and its names file)
// reach the disk before they replace the old ones: each is synced, and its
// folder after the rename. The compiled file a running program makes for
// itself is made again whenever it does not load, and waits for no disk.
int folderSyncs = 0;
int CountFolderSync(int) {
  ++folderSyncs;
  return 0;
}

TEST_F(ParserTest, TheCommandLineCompilersFilesReachTheDisk) {
  WriteWholeFile(dir_ / "prog.bnd", kProgram);
  platform::ReplacingFile::SetFolderSync(&CountFolderSync);
  folderSyncs = 0;
  { Parser running((dir_ / "prog.bnd").c_str(), (dir_ / "running.bxe").c_str(), 0x1000, 64, 256, nullptr, true); }
  EXPECT_EQ(folderSyncs, 0);
  { Parser compiler(Parser::FileOnly{}, (dir_ / "prog.bnd").c_str(), (dir_ / "prog.bxe").c_str(), 0x1000, 64, 256); }
  EXPECT_EQ(folderSyncs, 2);
  platform::ReplacingFile::SetFolderSync(nullptr);
  // A file that cannot be synced is not put in place.
  WriteWholeFile(dir_ / "prog.bxe", "the old compiled file");
  platform::FailSaveStep(platform::SaveStep::kSync, 1, EIO);
  {
    LogCapture log;
    Parser compiler(Parser::FileOnly{}, (dir_ / "prog.bnd").c_str(), (dir_ / "prog.bxe").c_str(), 0x1000, 64, 256);
    EXPECT_TRUE(compiler.SaveFailed());
    EXPECT_NE(log.text.find("the compiled program could not be written"), std::string::npos) << log.text;
  }
  EXPECT_TRUE(platform::SaveFaultFired());
  platform::ClearSaveFaults();
  EXPECT_EQ(ReadWholeFile(dir_ / "prog.bxe"), "the old compiled file");
}

// Without a compiled-file path the program is compiled in memory: it runs,
// and no file appears anywhere.
TEST_F(ParserTest, ProgramWithoutACompiledFileStaysInMemory) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  const std::string here = dir_ / "";
  char* before = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  {
    Parser parser("game.bnd", "", 0x1000, 64, 256, nullptr, true);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
    EXPECT_FALSE(parser.SaveFailed());
    EXPECT_EQ(RunMain(parser), 42);
    Parser unforced("game.bnd", nullptr, 0x1000, 64, 256, nullptr, false);
    EXPECT_EQ(unforced.GetOrigin(), Parser::ORIGIN_COMPILED);
  }
  ASSERT_EQ(::chdir(before), 0);
  std::free(before);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(here)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "only the source is there";
}

TEST_F(ParserTest, LexerErrorsAreCompileReports) {
  WriteWholeFile(dir_ / "lex.bnd", "export func void Main() {\n  FOO \"open\n");
  Parser parser((dir_ / "lex.bnd").c_str(), (dir_ / "lex.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  EXPECT_FALSE(parser.Ok());
  EXPECT_NE(std::string(parser.Report()).find("Unexpected end of file found while looking for a string constant."),
            std::string::npos);
  WriteWholeFile(dir_ / "empty.bnd", "");
  Parser empty((dir_ / "empty.bnd").c_str(), (dir_ / "empty.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  EXPECT_FALSE(empty.Ok());
  EXPECT_NE(std::string(empty.Report()).find("is an empty file"), std::string::npos);
  Parser missing((dir_ / "none.bnd").c_str(), (dir_ / "none.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  EXPECT_FALSE(missing.Ok());
}

TEST_F(ParserTest, UnwritableCompiledFileIsReportedAndTheProgramStillRuns) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  LogCapture log;
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "no/such/folder/game.bxe").c_str(), 0x1000, 64, 256,
                nullptr, true);
  ASSERT_TRUE(parser.Ok());
  EXPECT_TRUE(parser.SaveFailed());
  EXPECT_NE(log.text.find("could not be written"), std::string::npos);
  EXPECT_EQ(RunMain(parser), 42);
}

TEST_F(ParserTest, UnreferencedLocalWarningNamesTheBraceLine) {
  WriteWholeFile(dir_ / "warn.bnd",
                 "export func void Main()\n{\n  var i32x quiet;\n  var i32x used = 1;\n  FOO quiet;\n}\n");
  LogCapture log;
  Parser parser((dir_ / "warn.bnd").c_str(), (dir_ / "warn.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
  ASSERT_TRUE(parser.Ok()) << parser.Report();
  EXPECT_NE(log.text.find(dir_ / "warn.bnd(2) : warning : 'quiet' : unreferenced local variable\n"),
            std::string::npos);
  EXPECT_EQ(log.text.find("'used'"), std::string::npos);
}

TEST_F(ParserTest, IncludesAreReadFromTheCurrentFolder) {
  char saved[PATH_MAX];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir_.path.c_str()), 0);
  WriteWholeFile("lib.bnd", "func i32x Seven() { return 7; }\n");
  WriteWholeFile("main.bnd", "include \"lib.bnd\"\nexport func i32x Main() { return Seven(); }\n");
  WriteWholeFile("semi.bnd", "include \"lib.bnd\";\n");
  WriteWholeFile("self.bnd", "include \"self.bnd\"\n");
  WriteWholeFile("broken.bnd", "func i32x Seven() {\n  return 7\n}\n");
  WriteWholeFile("usebroken.bnd", "include \"broken.bnd\"\n");
  ProgressBar bar;
  {
    LogCapture log;
    Parser parser("main.bnd", "main.bxe", 0x1000, 64, 256, &bar, true);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    EXPECT_EQ(CountLines(log.text, "compiling lib.bnd\n"), 1);
    EXPECT_EQ(bar.Total(), 1);
    EXPECT_EQ(RunMain(parser), 7);
  }
  {
    // The semicolon after an include is read as the next declaration.
    LogCapture log;
    Parser parser("semi.bnd", "semi.bxe", 0x1000, 64, 256, nullptr, true);
    EXPECT_NE(log.text.find("compiling lib.bnd"), std::string::npos);
    EXPECT_NE(std::string(parser.Report()).find("semi.bnd(1): error [18]: Unexpected ;."), std::string::npos)
        << parser.Report();
  }
  {
    Parser parser("self.bnd", "self.bxe", 0x1000, 64, 256, nullptr, true);
    EXPECT_FALSE(parser.Ok());
    EXPECT_NE(std::string(parser.Report()).find("Too many nested includes"), std::string::npos);
  }
  {
    // An error inside an included file names that file and its line.
    Parser parser("usebroken.bnd", "usebroken.bxe", 0x1000, 64, 256, nullptr, true);
    EXPECT_NE(std::string(parser.Report()).find("/broken.bnd(3): error [1]: expecting a semi colon after a return, got '}'."),
              std::string::npos)
        << parser.Report();
  }
  {
    // A device or a pipe is refused before anything is read from it.
    WriteWholeFile("zero.bnd", "include \"/dev/zero\"\n");
    Parser parser("zero.bnd", "", 0x1000, 64, 256, nullptr, true);
    EXPECT_FALSE(parser.Ok());
    EXPECT_NE(std::string(parser.Report()).find("/dev/zero is not a plain file"), std::string::npos)
        << parser.Report();
  }
  ASSERT_EQ(::chdir(saved), 0);
}

// Sources past the size setting, the main file or an include, are refused
// before they are read; one at the setting compiles.
TEST_F(ParserTest, SourcesPastTheSizeSettingAreRefused) {
  const std::string body = "// " + std::string(300, '-') + "\nfunc i32x Seven() { return 7; }\n";
  const std::string main = "include \"" + (dir_ / "lib.bnd") + "\"\nexport func i32x Main() { return Seven(); }\n";
  ASSERT_LT(main.size(), body.size());
  WriteWholeFile(dir_ / "lib.bnd", body);
  WriteWholeFile(dir_ / "main.bnd", main);
  struct {
    size_t limit;
    const char* refused;  // what the report says, null when it compiles
  } const cases[] = {
      {body.size(), nullptr},
      {body.size() - 1, "lib.bnd is too large to compile"},
      {main.size() - 1, "main.bnd is too large to compile"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
    ScriptVM image(&block, 0x1000, 64);
    ScriptCompiler compiler(&block, &image);
    compiler.SetMaxSourceSize(c.limit);
    const bool ok = compiler.Compile((dir_ / "main.bnd").c_str());
    if (c.refused == nullptr) {
      EXPECT_TRUE(ok) << compiler.Report();
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(std::string(compiler.Report()).find(c.refused), std::string::npos) << compiler.Report();
    }
  }
}

TEST_F(ParserTest, RequestCompileOnlyRaisesTheFlag) {
  WriteWholeFile(dir_ / "game.bnd", kProgram);
  Parser parser((dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  EXPECT_FALSE(parser.CompileRequested());
  parser.RequestCompile();
  EXPECT_TRUE(parser.CompileRequested());
  EXPECT_EQ(RunMain(parser), 42);
}

// The sample program uses every kind of declaration and an include; saved
// and loaded back it prints what it printed when freshly compiled.
TEST_F(ParserTest, DemoProgramRunsTheSameFromItsCompiledFile) {
  const std::string root = zdtest::SourceDir();
  char saved[PATH_MAX];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir((root + "/data").c_str()), 0);
  const std::string compiled = dir_ / "demo.bxe";
  std::string first, second;
  {
    LogCapture log;
    Parser parser("scripts/demo.bnd", compiled.c_str(), 0x40000, 0x10000, 0x10000, nullptr, true);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    RegisterStandardNatives(*parser.Program());
    log.Clear();
    EXPECT_EQ(parser.Call("Main", 0, nullptr, nullptr), 0);
    first = log.text;
  }
  ASSERT_EQ(::chdir(saved), 0);
  {
    LogCapture log;
    Parser parser("no/source.bnd", compiled.c_str(), 0x40000, 0x10000, 0x10000, nullptr, false);
    ASSERT_EQ(parser.GetOrigin(), Parser::ORIGIN_LOADED);
    RegisterStandardNatives(*parser.Program());
    log.Clear();
    EXPECT_EQ(parser.Call("Main", 0, nullptr, nullptr), 0);
    second = log.text;
  }
  EXPECT_EQ(faults_, 0);
  EXPECT_NE(first.find("Sortie: fastest Eclair\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Brume: 4 wins in 4 races"), std::string::npos) << first;
  EXPECT_EQ(first, second);
}

// A fault or a stop inside a function that no module exports names that
// function when the program came from the compiler, and when it was loaded
// from its compiled file with the names file written beside it. Without that
// file, or with one that is stale or damaged, it is named by its address and
// the log says why.
TEST_F(ParserTest, FaultsAndStopsNameTheFunctionThatIsNotExported) {
  const char* const kSource =
      "extern func i32x AskStop();\n"
      "func void Deep(i32x n) { Deep(n + 1); }\n"
      "func void Spin() {\n  AskStop();\n  while (1) { }\n}\n"
      "export func void Overflow() { Deep(0); }\n"
      "export func void Stop() { Spin(); }\n";
  WriteWholeFile(dir_ / "game.bnd", kSource);
  // The names file of another program: the same functions one instruction
  // further on.
  WriteWholeFile(dir_ / "other.bnd", std::string("var i32x unused;\nfunc void First() { unused = 1; }\n") + kSource);
  {
    Parser other((dir_ / "other.bnd").c_str(), (dir_ / "other.bxe").c_str(), 0x1000, 64, 256, nullptr, true);
    ASSERT_TRUE(other.Ok()) << other.Report();
  }
  const NativeCallback askStop = [](void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
    ScriptRequestStop(SIGTERM);
    result->SetInt(0);
    return 0;
  };
  // How the names file stands when the compiled file is loaded.
  enum class Names { kCompiled, kWritten, kMissing, kStale, kDamaged, kTruncated };
  struct Case {
    const char* entry;
    Names names;
    const char* what;  // the report line's start
    const char* where;
    const char* why;  // the log line about the names file, null for none
  };
  const std::string stop = "Script: signal " + std::to_string(SIGTERM) + " (" + strsignal(SIGTERM) + ") stopped the script";
  const char* const overflow = "Script run-time error: stack overflow";
  const Case cases[] = {
      {"Overflow", Names::kCompiled, overflow, " in 'Deep'\n", nullptr},
      {"Stop", Names::kCompiled, stop.c_str(), " in 'Spin'\n", nullptr},
      {"Overflow", Names::kWritten, overflow, " in 'Deep'\n", nullptr},
      {"Stop", Names::kWritten, stop.c_str(), " in 'Spin'\n", nullptr},
      {"Overflow", Names::kMissing, overflow, " in the function at 1\n", "no names file"},
      {"Stop", Names::kMissing, stop.c_str(), " in the function at ", "no names file"},
      {"Overflow", Names::kStale, overflow, " in the function at 1\n",
       "the names file belongs to another compiled file"},
      {"Overflow", Names::kDamaged, overflow, " in the function at 1\n", "the names file is damaged"},
      {"Stop", Names::kTruncated, stop.c_str(), " in the function at ", "the names file is damaged"},
  };
  const std::string names = dir_ / "game.bxe.names";
  std::string written;
  for (const Case& c : cases) {
    const bool fromFile = c.names != Names::kCompiled;
    SCOPED_TRACE(std::string(c.entry) + " names " + std::to_string(static_cast<int>(c.names)));
    if (fromFile) {
      if (written.empty()) written = ReadWholeFile(names);
      ASSERT_FALSE(written.empty());
      std::string bytes = written;
      if (c.names == Names::kStale) bytes = ReadWholeFile(dir_ / "other.bxe.names");
      // A name that takes a line end into the log.
      if (c.names == Names::kDamaged) bytes[bytes.find("Deep")] = '\n';
      if (c.names == Names::kTruncated) bytes.resize(bytes.size() / 2);
      std::filesystem::remove(names);
      if (c.names != Names::kMissing) WriteWholeFile(names, bytes);
    }
    LogCapture log;
    Parser parser(fromFile ? "" : (dir_ / "game.bnd").c_str(), (dir_ / "game.bxe").c_str(), 0x1000, 64, 256,
                  nullptr, !fromFile);
    ASSERT_TRUE(parser.Ok()) << parser.Report();
    if (c.why != nullptr)
      EXPECT_NE(log.text.find(names + ": " + c.why + "; the functions no module exports are named by their address\n"),
                std::string::npos)
          << log.text;
    else
      EXPECT_EQ(log.text.find(names + ":"), std::string::npos) << log.text;
    parser.Program()->Image().RegisterNative(nullptr, "AskStop", askStop);
    EXPECT_NE(parser.Call(c.entry, 0, nullptr, nullptr), 0);
    const size_t line = log.text.find(c.what);
    ASSERT_NE(line, std::string::npos) << log.text;
    const std::string said = log.text.substr(line, log.text.find('\n', line) + 1 - line);
    EXPECT_NE(said.find(c.where), std::string::npos) << said;
  }
}

}  // namespace

// Every compilation takes the same check before it writes: a program whose
// compiled file (or names file) leads to a file the compilation read runs
// from memory, the file is not written, and a recompile of the running
// program (as a script asks for one) is refused the same way.
TEST_F(ParserTest, ACompilationNeverWritesOverAFileItRead) {
  ScratchDir dir;
  const std::string lib = "func i32x Seven() { return 7; }\n";
  const std::string main = "include \"" + (dir / "lib.bnd") + "\"\nexport func i32x Main() { return Seven(); }\n";
  WriteWholeFile(dir / "lib.bnd", lib);
  WriteWholeFile(dir / "main.bnd", main);
  std::filesystem::create_symlink("lib.bnd", dir / "prog.bxe");
  LogCapture log;
  Parser parser((dir / "main.bnd").c_str(), (dir / "prog.bxe").c_str(), 0x1000, 64, 256, nullptr, false);
  ASSERT_TRUE(parser.Ok()) << parser.Report();
  EXPECT_EQ(parser.GetOrigin(), Parser::ORIGIN_COMPILED);
  EXPECT_EQ(RunMain(parser), 7);
  EXPECT_TRUE(parser.SaveFailed());
  const std::string refusal = dir / "prog.bxe" + " is the input file " + (dir / "lib.bnd");
  EXPECT_EQ(parser.SaveRefusal(), refusal);
  EXPECT_NE(log.text.find(refusal + "; nothing is written"), std::string::npos) << log.text;
  EXPECT_TRUE(parser.Compile());
  EXPECT_EQ(parser.SaveRefusal(), refusal);
  EXPECT_EQ(RunMain(parser), 7);
  EXPECT_EQ(ReadWholeFile(dir / "lib.bnd"), lib);
  EXPECT_FALSE(std::filesystem::exists(dir / "prog.bxe.names"));
  // Once the link is gone the same program is written as ever.
  std::filesystem::remove(dir / "prog.bxe");
  EXPECT_TRUE(parser.Compile());
  EXPECT_FALSE(parser.SaveFailed());
  EXPECT_TRUE(parser.SaveRefusal().empty());
  EXPECT_GT(std::filesystem::file_size(dir / "prog.bxe"), 0u);
  EXPECT_EQ(ReadWholeFile(dir / "lib.bnd"), lib);
}
