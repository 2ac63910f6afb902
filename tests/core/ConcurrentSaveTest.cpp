// Two processes saving the same container file at once: a reader only ever
// finds one of the two saves whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ScratchDir.h"
#include "core/ChunkWriter.h"

namespace {

// A container of one chunk holding `words` copies of `value`.
void Save(const std::string& path, int32_t value, int words) {
  ChunkWriter writer;
  if (writer.Open(path.c_str(), 0, 0) != 0) return;
  writer.BeginChunk(1, "Save");
  for (int i = 0; i < words; ++i) writer.WriteInt(value);
  writer.EndChunk();
  writer.Close();
}

TEST(ConcurrentSave, AReaderFindsOneWholeSaveNeverAMix) {
  ScratchDir dir;
  const std::string target = dir / "Game.bdb";
  Save(dir / "a.bdb", 1, 20000);
  Save(dir / "b.bdb", 2, 3000);
  const std::string a = ReadWholeFile(dir / "a.bdb");
  const std::string b = ReadWholeFile(dir / "b.bdb");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  WriteWholeFile(target, a);

  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      for (int i = 0; i < 150; ++i) Save(target, w == 0 ? 1 : 2, w == 0 ? 20000 : 3000);
      ::_exit(0);
    }
  }
  int reads = 0, bad = 0;
  int running = 2;
  while (running > 0) {
    const std::string seen = ReadWholeFile(target);
    ++reads;
    if (seen != a && seen != b) ++bad;
    int status = 0;
    while (running > 0 && ::waitpid(-1, &status, WNOHANG) > 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      --running;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  // Only the target and the two reference files are left.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) entries += entry.exists() ? 1 : 0;
  EXPECT_EQ(entries, 3);
}

}  // namespace
