// A chunk file saved by the writer when one step of the save fails: Close
// says the save failed and logs why, the old file keeps its bytes and the
// save's temporary is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/ChunkWriter.h"
#include "platform/SaveFaults.h"

namespace {

using platform::SaveStep;

int SaveChunks(const std::string& name, int compress, int32_t value) {
  ChunkWriter w;
  if (w.Open(name.c_str(), compress, 0) != 0) return -1;
  w.BeginChunk(7, "root");
  w.WriteInt(value);
  w.EndChunk();
  return w.Close();
}

TEST(ChunkWriterSave, EveryFailedStepFailsCloseAndLeavesTheOldFile) {
  struct Disarm {
    ~Disarm() { platform::ClearSaveFaults(); }
  } disarm;
  const SaveStep steps[] = {SaveStep::kWrite, SaveStep::kFlush,  SaveStep::kSync,
                            SaveStep::kClose, SaveStep::kRename, SaveStep::kFolderSync};
  for (const int compress : {0, 1}) {
    ScratchDir dir;
    const std::string target = dir / "Save.bdb";
    ASSERT_EQ(SaveChunks(target, compress, 1), 0);
    const std::string old = ReadWholeFile(target);
    for (SaveStep step : steps) {
      SCOPED_TRACE(std::string(platform::SaveStepName(step)) + (compress ? ", packed" : ", plain"));
      LogCapture log;
      platform::FailSaveStep(step, 1, ENOSPC);
      EXPECT_EQ(SaveChunks(target, compress, 2), ChunkWriter::kWriteFailed) << "a failed save reported as saved";
      EXPECT_TRUE(platform::SaveFaultFired());
      platform::ClearSaveFaults();
      EXPECT_NE(log.text.find("No space left on device"), std::string::npos) << log.text;
      EXPECT_EQ(Names(dir), std::vector<std::string>{"Save.bdb"}) << "the save's temporary was left behind";
      // Only a folder that cannot be synced after the rename has the new
      // file in place (and says the save is not sure to last).
      if (step != SaveStep::kFolderSync) {
        EXPECT_EQ(ReadWholeFile(target), old);
      }
      ASSERT_EQ(SaveChunks(target, compress, 1), 0);
      EXPECT_EQ(ReadWholeFile(target), old);
    }
  }
}

// A save that cannot even start (no temporary can be made) fails Open, and
// leaves nothing behind either.
TEST(ChunkWriterSave, ASaveThatCannotStartFailsOpen) {
  struct Disarm {
    ~Disarm() { platform::ClearSaveFaults(); }
  } disarm;
  ScratchDir dir;
  const std::string target = dir / "Save.bdb";
  for (SaveStep step : {SaveStep::kCreate, SaveStep::kMark}) {
    SCOPED_TRACE(platform::SaveStepName(step));
    LogCapture log;
    platform::FailSaveStep(step, 1, EIO);
    EXPECT_EQ(SaveChunks(target, 0, 2), -1);
    EXPECT_TRUE(platform::SaveFaultFired());
    EXPECT_NE(log.text.find("Input/output error"), std::string::npos) << log.text;
    EXPECT_TRUE(Names(dir).empty());
  }
}

}  // namespace
