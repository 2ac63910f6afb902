#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
