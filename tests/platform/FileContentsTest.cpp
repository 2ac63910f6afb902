// Whole small files read by name through the one file layer, and the layer's
// writes into a pipe: what is no regular file is refused at once, a file is
// weighed before it is read, and a pipe's reader never holds the writer.
#include "platform/FileContents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/PathResolver.h"
#include "platform/QuietWrite.h"
#include "tests/core/ScratchDir.h"

namespace {

TEST(FileContents, ReadsARegularFileAndRefusesTheRestUnread) {
  ScratchDir dir;
  WriteWholeFile(dir / "key.txt", "Gamedir=/games\n");
  WriteWholeFile(dir / "empty.txt", "");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_symlink("pipe", dir / "to-pipe");
  // A file that says it is a GiB long (sparse): weighed, not read.
  {
    std::FILE* f = std::fopen((dir / "huge").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), off_t{1} << 30), 0);
    std::fclose(f);
  }
  const struct {
    const char* name;
    const char* bytes;  // null: refused
    const char* why;
  } cases[] = {{"key.txt", "Gamedir=/games\n", ""},
               {"empty.txt", "", ""},
               {"pipe", nullptr, "a pipe, not a regular file"},
               {"to-pipe", nullptr, "a pipe, not a regular file"},
               {"folder", nullptr, "a folder, not a regular file"},
               {"zero", nullptr, "a device, not a regular file"},
               {"huge", nullptr, "larger than the 1048576 bytes it may have"},
               {"missing", nullptr, "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over", why;
    const bool read = platform::ReadFileContents((dir / c.name).c_str(), size_t{1} << 20, &bytes, &why);
    EXPECT_EQ(read, c.bytes != nullptr);
    EXPECT_EQ(bytes, c.bytes != nullptr ? c.bytes : "");
    EXPECT_EQ(why, c.why);
  }
  // A limit of exactly the file's size reads it; one byte less does not.
  std::string bytes, why;
  EXPECT_TRUE(platform::ReadFileContents((dir / "key.txt").c_str(), 15, &bytes, &why)) << why;
  EXPECT_FALSE(platform::ReadFileContents((dir / "key.txt").c_str(), 14, &bytes, &why));
  EXPECT_EQ(why, platform::TooLargeReason(14));
  // A file the system makes as it is read (its size says 0) is read to its
  // end, within the limit.
  EXPECT_TRUE(platform::ReadFileContents("/proc/self/status", size_t{1} << 20, &bytes, &why)) << why;
  EXPECT_NE(bytes.find("TracerPid:"), std::string::npos);
  EXPECT_FALSE(platform::ReadFileContents("/proc/self/status", 16, &bytes, &why));
}

// A pipe opened for writing by name: refused without a reader; with one
// that reads nothing, writes fail rather than wait; once the reader has
// gone, a quiet write says so rather than ending the process.
TEST(FileContents, APipeWrittenByNameNeverHoldsTheWriter) {
  ScratchDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const char* refused = nullptr;
  EXPECT_EQ(platform::OpenFile(pipe.c_str(), "wb", &refused), nullptr);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::FILE* file = platform::OpenFile(pipe.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string line(100, 'x');
  int dropped = 0;
  for (int i = 0; i < 5000; ++i)
    dropped += platform::WriteQuietly(::fileno(file), line.data(), line.size()) < 0 && errno == EAGAIN ? 1 : 0;
  EXPECT_GT(dropped, 0) << "the pipe never filled";
  ::close(reader);
  errno = 0;
  EXPECT_EQ(platform::WriteQuietly(::fileno(file), "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  std::fclose(file);
}

}  // namespace
