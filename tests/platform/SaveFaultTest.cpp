// Each step of a save made to fail (or the process ended there), as a full
// disk, a broken one or a kill -9 would: the save says so, the target stays
// as it was and no temporary of the save is left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "platform/SaveFaults.h"
#include "tests/core/ScratchDir.h"

namespace {

using platform::SaveStep;

struct Disarm {
  ~Disarm() { platform::ClearSaveFaults(); }
};

// A save in three writes, as a writer that fills a file piece by piece.
bool SaveInPieces(const std::string& target, std::string* why) {
  platform::ReplacingFile file;
  const bool saved = file.Create(target) && file.Write("new ", 4) && file.Write("save ", 5) &&
                     file.Write("bytes", 5) && file.Commit();
  *why = file.Error();
  return saved;
}

constexpr SaveStep kSteps[] = {SaveStep::kCreate, SaveStep::kMark,  SaveStep::kWrite,  SaveStep::kFlush,
                               SaveStep::kSync,   SaveStep::kClose, SaveStep::kRename, SaveStep::kFolderSync};

// Every step's failure, on its first call and (for the write) on a later
// one, saving over a file and saving a new one: the save fails and says
// why; the old file keeps its bytes (none is made where there was none),
// and the folder holds nothing else. Only a folder that cannot be synced
// after the rename leaves the new bytes in place, as Commit documents.
TEST(SaveFaults, EveryStepThatFailsIsReportedAndLeavesNoTemporary) {
  Disarm disarm;
  struct Case {
    SaveStep step;
    int nth;
  };
  std::vector<Case> cases;
  for (SaveStep step : kSteps) cases.push_back({step, 1});
  cases.push_back({SaveStep::kWrite, 2});
  cases.push_back({SaveStep::kWrite, 3});
  for (const bool existing : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(platform::SaveStepName(c.step)) + " #" + std::to_string(c.nth) +
                   (existing ? " over a file" : " of a new file"));
      ScratchDir dir;
      const std::string target = dir / "Save.bdb";
      if (existing) {
        ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
      }
      const std::vector<std::string> before = Names(dir);
      platform::FailSaveStep(c.step, c.nth, EIO);
      std::string why;
      EXPECT_FALSE(SaveInPieces(target, &why));
      EXPECT_TRUE(platform::SaveFaultFired()) << "the step was never taken";
      platform::ClearSaveFaults();
      EXPECT_NE(why.find(std::strerror(EIO)), std::string::npos) << why;
      if (c.step == SaveStep::kFolderSync) {
        EXPECT_NE(why.find("its folder cannot be synced"), std::string::npos) << why;
        EXPECT_EQ(ReadWholeFile(target), "new save bytes");
        EXPECT_EQ(Names(dir), std::vector<std::string>{"Save.bdb"});
        continue;
      }
      EXPECT_EQ(Names(dir), before) << "a temporary was left behind or the target changed";
      if (existing) {
        EXPECT_EQ(ReadWholeFile(target), "old");
      }
      // The next save goes through.
      EXPECT_TRUE(SaveInPieces(target, &why)) << why;
      EXPECT_EQ(ReadWholeFile(target), "new save bytes");
      EXPECT_EQ(Names(dir), std::vector<std::string>{"Save.bdb"});
    }
  }
}

// A file system that keeps no extended attributes takes no mark: that is
// no failure of the save.
TEST(SaveFaults, AFileSystemWithoutMarksStillSaves) {
  Disarm disarm;
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  platform::FailSaveStep(SaveStep::kMark, 1, ENOTSUP);
  std::string why;
  EXPECT_TRUE(SaveInPieces(target, &why)) << why;
  EXPECT_TRUE(platform::SaveFaultFired());
  EXPECT_EQ(ReadWholeFile(target), "new save bytes");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"Save.bdb"});
}

// A save killed at any step (the process ends there, nothing of it runs
// on) leaves at most a temporary that the next save of the file removes:
// the temporary is its save's own from the moment it has a name.
TEST(SaveFaults, ASaveKilledAtAnyStepLeavesNothingTheNextSaveKeeps) {
  for (const bool existing : {true, false}) {
    for (SaveStep step : kSteps) {
      SCOPED_TRACE(std::string("killed at ") + platform::SaveStepName(step) +
                   (existing ? " over a file" : " of a new file"));
      ScratchDir dir;
      const std::string target = dir / "Save.bdb";
      if (existing) {
        ASSERT_TRUE(platform::ReplacingFile::Save(target, "old", 3));
      }
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::StopAtSaveStep(step, 1);
        std::string why;
        SaveInPieces(target, &why);
        std::_Exit(0);  // the step was never taken
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 137) << "the save did not reach the step";
      // What the dead save left: the old file, or the new one when it died
      // after its rename, and perhaps its temporary.
      const std::vector<std::string> left = Names(dir);
      for (const std::string& name : left)
        EXPECT_TRUE(name == "Save.bdb" || name.rfind("Save.bdb.zdtmp-", 0) == 0) << name;
      std::string why;
      ASSERT_TRUE(SaveInPieces(target, &why)) << why;
      EXPECT_EQ(Names(dir), std::vector<std::string>{"Save.bdb"}) << "the dead save's temporary stays";
    }
  }
}

// A temporary made by name on a file system without unnamed files is empty
// and unmarked until its mark: such a file, left by a save killed in that
// moment, is removed by the next save; one that holds bytes but no mark
// (a user's file under such a name) stays.
TEST(SaveFaults, AnEmptyUnmarkedTemporaryIsRemovedAndAFullOneStays) {
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  WriteWholeFile(dir / "Save.bdb.zdtmp-00000000000a", "");
  WriteWholeFile(dir / "Save.bdb.zdtmp-00000000000b", "the user's own");
  char value[1];
  if (::getxattr((dir / "Save.bdb.zdtmp-00000000000a").c_str(), "user.zd.replacing", value, sizeof value) >= 0 ||
      errno != ENODATA)
    GTEST_SKIP() << "this file system keeps no extended attributes";
  ASSERT_TRUE(platform::ReplacingFile::Save(target, "new", 3));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"Save.bdb", "Save.bdb.zdtmp-00000000000b"}));
}

}  // namespace
