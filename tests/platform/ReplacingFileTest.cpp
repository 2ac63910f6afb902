#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ScratchDir.h"

namespace {

int Entries(const ScratchDir& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) n += entry.exists() ? 1 : 0;
  return n;
}

// Two saves of one file at the same time: each writes its own temporary, so
// the target is always one of them whole, never a mix of both.
TEST(ReplacingFile, TwoSavesOfOneFileKeepTheirOwnTemporaries) {
  ScratchDir dir;
  const std::string target = dir / "Game.bdb";
  platform::ReplacingFile first, second;
  ASSERT_TRUE(first.Create(target));
  ASSERT_TRUE(second.Create(target));
  EXPECT_NE(first.TempPath(), second.TempPath());
  EXPECT_EQ(std::filesystem::path(first.TempPath()).parent_path(), std::filesystem::path(target).parent_path());
  ASSERT_TRUE(first.Write("the first save, the longer one", 30));
  ASSERT_TRUE(second.Write("second", 6));
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(ReadWholeFile(target), "the first save, the longer one");
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadWholeFile(target), "second");
  EXPECT_EQ(Entries(dir), 1);  // no temporary left behind
}

// A save that is dropped, fails or cannot start leaves the target as it was
// and no temporary behind.
TEST(ReplacingFile, AFailedSaveLeavesTheTargetAndNoTemporary) {
  ScratchDir dir;
  const std::string target = dir / "Local.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  {
    platform::ReplacingFile dropped;
    ASSERT_TRUE(dropped.Create(target));
    ASSERT_TRUE(dropped.Write("new", 3));
    EXPECT_EQ(Entries(dir), 2);
  }  // never committed
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(Entries(dir), 1);

  platform::ReplacingFile discarded;
  ASSERT_TRUE(discarded.Create(target));
  discarded.Discard();
  EXPECT_FALSE(discarded.Commit());
  EXPECT_FALSE(platform::ReplacingFile::Save(dir / "no/such/folder/x.bdb", "x", 1));
  // A folder where the target should be: the rename fails, the folder stays.
  std::filesystem::create_directory(dir / "taken");
  std::filesystem::create_directory(dir / "taken/inside");
  EXPECT_FALSE(platform::ReplacingFile::Save(dir / "taken", "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  EXPECT_EQ(ReadWholeFile(target), "old");
  EXPECT_EQ(Entries(dir), 2);
  // An empty save makes an empty file.
  ASSERT_TRUE(platform::ReplacingFile::Save(target, nullptr, 0));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

}  // namespace

namespace {

std::vector<std::string> Names(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Saves that died before their rename (a killed process) leave temporaries;
// the next save of the same target removes them. A save still running in
// another process, other files' temporaries and the saved file stay.
TEST(ReplacingFile, ASaveRemovesTheStaleTemporariesOfItsTarget) {
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
  // A process with saves of its own under way dies.
  auto dieMidSaves = [](const std::string& name, int saves) {
    pid_t child = ::fork();
    if (child == 0) {
      std::vector<platform::ReplacingFile> files(static_cast<size_t>(saves));
      for (platform::ReplacingFile& f : files)
        if (f.Create(name)) f.Write("half a save", 11);
      std::_Exit(0);  // no destructor runs: the temporaries stay
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  };
  dieMidSaves(target, 3);
  dieMidSaves(dir / "Other.bdb", 1);
  WriteWholeFile(dir / "Save.bdb.zdtmp-notmine", "x");
  ASSERT_EQ(Names(dir).size(), 6u);

  // A save in progress elsewhere holds its temporary.
  int ready[2], finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  pid_t running = ::fork();
  if (running == 0) {
    platform::ReplacingFile f;
    char c = f.Create(target) && f.Write("running", 7) ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(finish[0], &c, 1);
    std::_Exit(f.Commit() ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  ASSERT_TRUE(platform::ReplacingFile::Save(target, "new", 3));
  EXPECT_EQ(ReadWholeFile(target), "new");
  std::vector<std::string> left = Names(dir);
  int ofTarget = 0;
  for (const std::string& name : left) ofTarget += name.rfind("Save.bdb.zdtmp-", 0) == 0 ? 1 : 0;
  EXPECT_EQ(ofTarget, 2) << "the running save's temporary and the one not named like a temporary";
  EXPECT_EQ(left.size(), 4u);  // and Other.bdb's temporary and Save.bdb

  (void)!::write(finish[1], "go", 1);
  int status = 0;
  ::waitpid(running, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(target), "running");
  EXPECT_EQ(Names(dir).size(), 3u);
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}
