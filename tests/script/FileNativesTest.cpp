/*
 * Tests the file natives that scripts call. Each test runs in a new temporary folder that is both
 * the working directory and the start directory. Every native name is declared in a NativeHarness
 * and bound to one ScriptFileLib, and tests call them through Int and Text. ReadBack checks the
 * bytes on disk directly. TearDown destroys the library before comparing the handle registry's
 * live count with the count taken in SetUp, so anything a test leaves open must be released by the
 * library's destructor.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Directory.h"
#include "core/HandleRegistry.h"
#include "script/FileNatives.h"
#include "NativeHarness.h"
#include "ValuePoolFixture.h"

namespace {

// All names are declared before registration; the same list also declares them for the second
// harness in LongLinesAndLeftoversAreHandled.
const char* const kFileNames[] = {"fopen", "fclose", "fdelete", "fread", "fwrite", "fseek", "fwriteline",
                                  "freadline", "CreateFileBuf", "DeleteFileBuf", "GetStringFromBuf",
                                  "FileIterator_Constructor", "FileIterator_Destructor",
                                  "FileIterator_GetNumFile", "FileIterator_GetFile"};

// Runs each test in a fresh folder that is also the start directory, and
// puts the working directory back afterwards.
class FileNativesTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    // getcwd with a null buffer allocates the string, which is freed after copying; if it fails,
    // "." is used instead.
    char* here = ::getcwd(nullptr, 0);
    saved_ = here ? here : ".";
    std::free(here);
    std::string pattern = testing::TempDir() + "zdfiles-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern ends up holding the name of the folder it
    // created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    // This is called after the chdir, so the start directory is the temporary folder and relative
    // script paths resolve inside it.
    SaveStartDirectory();
    // Taken before the library exists, so TearDown can check that the library's own handles were
    // all released.
    liveBefore_ = Handles().LiveCount();
    lib_ = std::make_unique<ScriptFileLib>();
    for (const char* name : kFileNames) natives_.Declare({name});
    RegisterFileNatives(natives_.Vm(), *lib_);
  }
  void TearDown() override {
    // The reset comes before the count, so the destructor has already closed whatever the test
    // left open (three handles in LongLinesAndLeftoversAreHandled).
    lib_.reset();
    EXPECT_EQ(Handles().LiveCount(), liveBefore_) << "the library left handles behind";
    EXPECT_EQ(::chdir(saved_.c_str()), 0);
    // Saved again after restoring the directory, so later tests do not start in a folder that is
    // about to be removed.
    SaveStartDirectory();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    ValuePoolFixture::TearDown();
  }

  int32_t Int(const char* name, std::initializer_list<ScriptValue> args) { return natives_.CallInt(name, args); }
  std::string Text(const char* name, std::initializer_list<ScriptValue> args) {
    return natives_.CallText(name, args);
  }
  // Reads the raw bytes without going through the natives; a missing file gives an empty string.
  std::string ReadBack(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string saved_, dir_;
  uint32_t liveBefore_ = 0;
  std::unique_ptr<ScriptFileLib> lib_;
  NativeHarness natives_;
};

TEST_F(FileNativesTest, ScriptWritesReadsListsAndDeletes) {
  ASSERT_EQ(::mkdir((dir_ + "/saves").c_str(), 0755), 0);
  // With the third argument 1, the backslash path and "Saves" resolve to the existing "saves"
  // folder; mode 3 on a missing file gives 0.
  EXPECT_EQ(Int("fopen", {TextValue("Saves\\Missing.txt"), IntValue(3), IntValue(1)}), 0);

  int32_t out = Int("fopen", {TextValue("Saves\\Notes.txt"), IntValue(1), IntValue(1)});
  ASSERT_NE(out, 0);
  for (const char* line : {"; a comment\n", "first line 100%\n", "// another\n", "second\tline\t\n", "last"})
    EXPECT_EQ(Int("fwriteline", {IntValue(out), TextValue(line)}), 0);
  EXPECT_EQ(Int("fclose", {IntValue(out)}), 0);
  // The file went into the existing lowercase folder, and the file name kept the case the script
  // wrote.
  EXPECT_EQ(ReadBack("saves/Notes.txt"), "; a comment\nfirst line 100%\n// another\nsecond\tline\t\nlast");

  // Different case and a forward slash still find the same file.
  int32_t in = Int("fopen", {TextValue("SAVES/notes.TXT"), IntValue(3), IntValue(1)});
  ASSERT_NE(in, 0);
  int32_t buffer = Int("CreateFileBuf", {IntValue(1024)});
  ASSERT_NE(buffer, 0);
  EXPECT_EQ(Text("GetStringFromBuf", {IntValue(buffer)}), "");  // a new buffer reads empty
  std::vector<std::string> lines;
  // freadline returns 0 while it reads a line and nonzero at the end, which stops the loop.
  while (Int("freadline", {IntValue(in), IntValue(buffer)}) == 0)
    lines.push_back(Text("GetStringFromBuf", {IntValue(buffer)}));
  // Lines starting with ";" or "//" are skipped and the trailing tab is dropped, but the inner tab
  // and the "%" are kept; the last line is read even without a newline.
  EXPECT_EQ(lines, (std::vector<std::string>{"first line 100%", "second\tline", "last"}));
  EXPECT_EQ(Int("fclose", {IntValue(in)}), 0);

  // The wildcard matches case-insensitively, and the name comes back as it is on disk.
  int32_t listing = Int("FileIterator_Constructor", {TextValue("saves\\*.TXT")});
  ASSERT_NE(listing, 0);
  EXPECT_EQ(Int("FileIterator_GetNumFile", {IntValue(listing)}), 1);
  EXPECT_EQ(Text("FileIterator_GetFile", {IntValue(listing), IntValue(0)}), "Notes.txt");
  EXPECT_EQ(Int("FileIterator_Destructor", {IntValue(listing)}), 0);

  // fdelete returns nonzero when it deletes a file and 0 when there is nothing to delete.
  EXPECT_NE(Int("fdelete", {TextValue("Saves\\NOTES.txt")}), 0);
  EXPECT_EQ(Int("fdelete", {TextValue("Saves\\NOTES.txt")}), 0);
  // It deletes files only: the folder, empty now, stays.
  EXPECT_EQ(Int("fdelete", {TextValue("Saves")}), 0);
  struct stat folder;
  EXPECT_EQ(::stat((dir_ + "/saves").c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  listing = Int("FileIterator_Constructor", {TextValue("saves\\*.txt")});
  EXPECT_EQ(Int("FileIterator_GetNumFile", {IntValue(listing)}), 0);
  Int("FileIterator_Destructor", {IntValue(listing)});
  Int("DeleteFileBuf", {IntValue(buffer)});
  EXPECT_EQ(lib_->OpenCount(), 0u);
}

TEST_F(FileNativesTest, BinaryReadsAndWritesStayInsideTheBuffer) {
  int32_t buffer = Int("CreateFileBuf", {IntValue(16)});
  int32_t f = Int("fopen", {TextValue("data.bin"), IntValue(4), IntValue(1)});
  ASSERT_NE(f, 0);
  // The return value is the number of items written: 1×10 returns 10 and 10×1 returns 1, giving 20
  // bytes in all.
  EXPECT_EQ(Int("fwrite", {IntValue(f), IntValue(buffer), IntValue(1), IntValue(10)}), 10);
  EXPECT_EQ(Int("fwrite", {IntValue(f), IntValue(buffer), IntValue(10), IntValue(1)}), 1);
  NativeLog log;
  // 1×17 asks for more than the 16-byte buffer, so nothing is written.
  EXPECT_EQ(Int("fwrite", {IntValue(f), IntValue(buffer), IntValue(1), IntValue(17)}), 0);
  // 0x10000 × 0x10000 is 2^32, which would wrap to 0 in 32 bits; the call is still refused.
  EXPECT_EQ(Int("fwrite", {IntValue(f), IntValue(buffer), IntValue(0x10000), IntValue(0x10000)}), 0);
  EXPECT_EQ(Int("fwrite", {IntValue(f), IntValue(buffer), IntValue(-1), IntValue(4)}), 0);
  EXPECT_NE(log.Take().find("fwrite"), std::string::npos);
  EXPECT_EQ(Int("fseek", {IntValue(f), IntValue(0), IntValue(0)}), 0);
  EXPECT_EQ(Int("fread", {IntValue(f), IntValue(buffer), IntValue(1), IntValue(16)}), 16);
  // Only 4 of the 20 bytes remain after the first read.
  EXPECT_EQ(Int("fread", {IntValue(f), IntValue(buffer), IntValue(1), IntValue(16)}), 4);  // short at the end
  EXPECT_EQ(Int("fread", {IntValue(f), IntValue(buffer), IntValue(4), IntValue(5)}), 0);
  EXPECT_NE(log.Take().find("fread"), std::string::npos);
  Int("fclose", {IntValue(f)});
  // Both writes came from the new buffer, so the file holds 20 zero bytes.
  EXPECT_EQ(ReadBack("data.bin"), std::string(20, '\0'));

  // A buffer with no NUL gives its bytes, bounded by its size.
  std::ofstream(dir_ + "/abcd.txt") << "abcdefgh";
  f = Int("fopen", {TextValue((dir_ + "/ABCD.txt").c_str()), IntValue(6), IntValue(0 /* path as given */)});
  ASSERT_NE(f, 0);
  int32_t four = Int("CreateFileBuf", {IntValue(4)});
  // Four bytes fill the four-byte buffer and leave no room for a terminator.
  EXPECT_EQ(Int("fread", {IntValue(f), IntValue(four), IntValue(1), IntValue(4)}), 4);
  EXPECT_EQ(Text("GetStringFromBuf", {IntValue(four)}), "abcd");
  EXPECT_NE(log.Take().find("no NUL"), std::string::npos);
  // A line longer than the buffer is cut to it.
  EXPECT_EQ(Int("fseek", {IntValue(f), IntValue(0), IntValue(0)}), 0);
  EXPECT_EQ(Int("freadline", {IntValue(f), IntValue(four)}), 0);
  // A four-byte buffer holds three characters plus the terminator.
  EXPECT_EQ(Text("GetStringFromBuf", {IntValue(four)}), "abc");
  EXPECT_NE(log.Take().find("freadline"), std::string::npos);
  Int("fclose", {IntValue(f)});
  Int("DeleteFileBuf", {IntValue(buffer)});
  Int("DeleteFileBuf", {IntValue(four)});
}

TEST_F(FileNativesTest, BadHandlesGetNeutralResults) {
  NativeLog log;
  // Handle 0 is "none": the closing natives do nothing, quietly.
  EXPECT_EQ(Int("fclose", {IntValue(0)}), 0);
  EXPECT_EQ(Int("DeleteFileBuf", {IntValue(0)}), 0);
  EXPECT_EQ(Int("FileIterator_Destructor", {IntValue(0)}), 0);
  EXPECT_TRUE(log.Take().empty());

  int32_t f = Int("fopen", {TextValue("x.txt"), IntValue(1), IntValue(1)});
  int32_t buffer = Int("CreateFileBuf", {IntValue(64)});
  int32_t listing = Int("FileIterator_Constructor", {TextValue("*.*")});
  // A handle of the wrong kind is refused.
  EXPECT_EQ(Int("fwrite", {IntValue(buffer), IntValue(f), IntValue(1), IntValue(1)}), 0);
  EXPECT_EQ(Int("FileIterator_GetNumFile", {IntValue(f)}), 0);
  EXPECT_NE(log.Take().find("names no"), std::string::npos);
  // x.txt, created by the fopen above, is the only entry in the folder.
  EXPECT_EQ(Int("FileIterator_GetNumFile", {IntValue(listing)}), 1);
  EXPECT_EQ(Text("FileIterator_GetFile", {IntValue(listing), IntValue(1)}), "");
  EXPECT_EQ(Text("FileIterator_GetFile", {IntValue(listing), IntValue(-1)}), "");
  EXPECT_NE(log.Take().find("FileIterator_GetFile"), std::string::npos);

  Int("fclose", {IntValue(f)});
  Int("DeleteFileBuf", {IntValue(buffer)});
  Int("FileIterator_Destructor", {IntValue(listing)});
  // Stale handles, and numbers never issued.
  for (int32_t stale : {f, 12345, -7}) {
    EXPECT_EQ(Int("fread", {IntValue(stale), IntValue(buffer), IntValue(1), IntValue(1)}), 0);
    // A stale handle gives 3, a nonzero value, so a while(freadline(...) == 0) loop ends instead
    // of spinning.
    EXPECT_EQ(Int("freadline", {IntValue(stale), IntValue(buffer)}), 3);  // ends a reading loop
    EXPECT_EQ(Int("fseek", {IntValue(stale), IntValue(0), IntValue(0)}), -1);
    EXPECT_EQ(Int("fwriteline", {IntValue(stale), TextValue("x")}), 0);
    EXPECT_EQ(Int("fclose", {IntValue(stale)}), 0);
  }
  // The buffer was deleted above, so these calls use a stale handle too.
  EXPECT_EQ(Text("GetStringFromBuf", {IntValue(buffer)}), "");
  EXPECT_EQ(Int("FileIterator_GetNumFile", {IntValue(listing)}), 0);
  EXPECT_EQ(Int("DeleteFileBuf", {IntValue(buffer)}), 0);
  // Each refused call above adds one line to the log.
  EXPECT_GT(log.lines, 10);

  // Sizes and modes out of range.
  EXPECT_EQ(Int("CreateFileBuf", {IntValue(0)}), 0);
  EXPECT_EQ(Int("CreateFileBuf", {IntValue(-5)}), 0);
  EXPECT_EQ(Int("CreateFileBuf", {IntValue(ScriptFileLib::kMaxBufferSize + 1)}), 0);
  // Mode 9 and a third argument of 7 are out of range, so both opens fail and nothing stays open.
  EXPECT_EQ(Int("fopen", {TextValue("x.txt"), IntValue(9), IntValue(1)}), 0);
  EXPECT_EQ(Int("fopen", {TextValue("x.txt"), IntValue(3), IntValue(7)}), 0);
  EXPECT_EQ(lib_->OpenCount(), 0u);
}

TEST_F(FileNativesTest, LongLinesAndLeftoversAreHandled) {
  int32_t f = Int("fopen", {TextValue("long.txt"), IntValue(1), IntValue(1)});
  std::string longText(3000, 'L');
  Int("fwriteline", {IntValue(f), TextValue(longText.c_str())});
  Int("fclose", {IntValue(f)});
  // The 3000-character line is cut, so the file holds exactly kMaxLineLength bytes.
  EXPECT_EQ(ReadBack("long.txt").size(), static_cast<size_t>(ScriptFileLib::kMaxLineLength));

  // A file and a buffer from another library are not this one's.
  ScriptFileLib other;
  NativeHarness otherNatives;
  for (const char* name : kFileNames) otherNatives.Declare({name});
  other.Register(otherNatives.Vm());
  int32_t foreign = otherNatives.CallInt("CreateFileBuf", {IntValue(8)});
  // A handle issued by another library is refused here and stays open in that library.
  EXPECT_EQ(Int("DeleteFileBuf", {IntValue(foreign)}), 0);
  EXPECT_EQ(other.OpenCount(), 1u);

  // Whatever the scripts leave open is closed with the library.
  Int("fopen", {TextValue("left.txt"), IntValue(1), IntValue(1)});
  Int("CreateFileBuf", {IntValue(100)});
  Int("FileIterator_Constructor", {TextValue("*")});
  // These three handles are left open on purpose for TearDown's reset to close; the live-count
  // check there confirms it.
  EXPECT_EQ(lib_->OpenCount(), 3u);
}

}  // namespace
