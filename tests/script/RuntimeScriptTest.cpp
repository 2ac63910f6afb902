// Compiled scripts calling the runtime libraries: the natives as a script
// program declares and calls them, arguments and results passing through
// the interpreter.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/Directory.h"
#include "core/Schell.h"
#include "script/FileNatives.h"
#include "script/ShellNatives.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"
#include "tests/script/CompilerFixture.h"

namespace {

// Binds shell, file and timer libraries to a compiled program, with a fresh set of libraries made
// for each test.
class RuntimeScriptTest : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    // The shell is made with 128 and the timer library with 16.
    shell_ = std::make_unique<Schell>(128);
    files_ = std::make_unique<ScriptFileLib>();
    timers_ = std::make_unique<TimerLib>(16);
  }
  void TearDown() override {
    // The libraries are released before the base TearDown, in reverse order of creation.
    timers_.reset();
    files_.reset();
    shell_.reset();
    CompilerFixture::TearDown();
  }

  // Compiles and binds every runtime library into the program.
  bool Build(const std::string& source) {
    // A failed compile returns false before anything is bound, and the caller prints report_.
    if (!Compile(source)) return false;
    RegisterStandardNatives(*program_);
    RegisterShellNatives(*program_, *shell_);
    RegisterFileNatives(*program_, *files_);
    RegisterTimerNatives(*program_, *timers_);
    return true;
  }

  std::unique_ptr<Schell> shell_;
  std::unique_ptr<ScriptFileLib> files_;
  std::unique_ptr<TimerLib> timers_;
};

TEST_F(RuntimeScriptTest, StandardAndShellNativesFromAScript) {
  ASSERT_TRUE(Build(R"(
extern func szx itohex8(i32x v);
extern func szx GetHMS(f32x seconds);
extern func szx GetMonetary(f32x amount);
extern func i32x randomize(i32x seed);
extern func i32x rand(i32x n);
extern func szx strncpy(szx s, i32x p, i32x n);
extern func i32x SetEnvironmentVariable(szx name, szx value);
extern func szx EvalFormatedString(szx text, i32x size);
extern func szx StringReplace(szx text, szx search, szx replacement);
export func void Main() {
  FOO itohex8(10);
  FOO GetHMS(3599.6);
  FOO GetMonetary(1234567.0);
  FOO GetMonetary(0.5);
  randomize(1);
  FOO rand(100);
  FOO strncpy("abcdef", 2, 3);
  SetEnvironmentVariable("NAME", "Bob");
  FOO EvalFormatedString("Hello $name!", 256);
  FOO StringReplace("aab", "ab", "X");
}
)")) << report_;
  // Each FOO statement adds one line to Run's result. 10 becomes 0A, and 3599.6 seconds shows as
  // 1h00'00. Amounts group thousands with spaces, and 0.5 shows as 0. Seed 1 makes rand(100) give
  // 41, and strncpy takes 3 characters from index 2. $name picks up the NAME value just set, and
  // aab becomes aX.
  EXPECT_EQ(Run("Main"), "0A\n1h00'00\n1 234 567\n0\n41\ncde\nHello Bob!\naX\n");
  EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
}

TEST_F(RuntimeScriptTest, ScriptWritesReadsListsAndDeletesFiles) {
  // The working directory is saved so that it can be restored at the end.
  char* here = ::getcwd(nullptr, 0);
  std::string saved = here ? here : ".";
  std::free(here);
  // mkdtemp fills in the XXXXXX in place, so folder then names the new directory.
  std::string folder = testing::TempDir() + "zdscript-XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  SaveStartDirectory();

  ASSERT_TRUE(Build(R"(
extern func i32x fopen(szx name, i32x mode, i32x kind);
extern func i32x fclose(i32x f);
extern func i32x fdelete(szx name);
extern func i32x fwriteline(i32x f, szx text);
extern func i32x freadline(i32x f, i32x buffer);
extern func i32x CreateFileBuf(i32x size);
extern func i32x DeleteFileBuf(i32x buffer);
extern func szx GetStringFromBuf(i32x buffer);
extern func i32x FileIterator_Constructor(szx pattern);
extern func i32x FileIterator_Destructor(i32x listing);
extern func i32x FileIterator_GetNumFile(i32x listing);
extern func szx FileIterator_GetFile(i32x listing, i32x index);
func void Write(szx name, szx first, szx second) {
  var i32x f;
  f = fopen(name, 1, 1);
  fwriteline(f, "; made by a script\n");
  fwriteline(f, first + "\n");
  fwriteline(f, "// skipped\n");
  fwriteline(f, second + "\n");
  fclose(f);
}
export func void Main() {
  var i32x f;
  var i32x b;
  var i32x l;
  var i32x i;
  var i32x n;
  Write("Alpha.txt", "one", "two");
  Write("Beta.txt", "three", "100% four");
  b = CreateFileBuf(1024);
  f = fopen("ALPHA.TXT", 3, 1);
  while (freadline(f, b) == 0) FOO GetStringFromBuf(b);
  fclose(f);
  l = FileIterator_Constructor("*.txt");
  n = FileIterator_GetNumFile(l);
  FOO n;
  i = 0;
  while (i < n) {
    f = fopen(FileIterator_GetFile(l, i), 3, 1);
    freadline(f, b);
    freadline(f, b);
    FOO FileIterator_GetFile(l, i) + ": " + GetStringFromBuf(b);
    fclose(f);
    FOO fdelete(FileIterator_GetFile(l, i));
    i = i + 1;
  }
  FileIterator_Destructor(l);
  l = FileIterator_Constructor("*.txt");
  FOO FileIterator_GetNumFile(l);
  FileIterator_Destructor(l);
  DeleteFileBuf(b);
}
)")) << report_;
  // Opening ALPHA.TXT reads Alpha.txt, and freadline skips the lines starting with ; and //,
  // giving one and two. The listing finds 2 files. The second readable line of each follows its
  // name, and each fdelete returns 1. The last listing finds 0.
  EXPECT_EQ(Run("Main"), "one\ntwo\n2\nAlpha.txt: two\n1\nBeta.txt: 100% four\n1\n0\n");
  EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
  // Every file the script opened has been closed again.
  EXPECT_EQ(files_->OpenCount(), 0u);

  // The start directory is restored before the temporary folder is removed, and any removal error
  // is ignored.
  EXPECT_EQ(::chdir(saved.c_str()), 0);
  SaveStartDirectory();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
