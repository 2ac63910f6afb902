// A game saved when its folder cannot be synced after the rename (every
// folder fsync fails in the run): the new save is in place, and the game
// says so, that it may not be on the disk yet, and takes the game as saved;
// it never says that the previous save was kept.
#include <gtest/gtest.h>

#include <string>

#include "database/Database.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/GameProgramRun.h"
#include "tests/core/FailingFolderSync.h"

namespace {

using apptest::ProgramRun;

class SaveInPlaceTest : public apptest::GameProgramTest {
protected:
  void Prepare() override { apptest::CopySampleGame(folder_.path); }
};

TEST_F(SaveInPlaceTest, AGameSavedWhoseFolderIsNotSyncedSaysItMayNotBeOnTheDiskYet) {
  const ProgramRun r = Run(apptest::ReplayArguments(apptest::SourceDir() + "/tests/app/replays/new_save.txt"),
                           "offscreen", zdtest::FailingFolderSyncWrapper());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.Has("Zandrel: Game saved, but it may not be on the disk yet (game/Save.bdb)")) << r.output;
  EXPECT_TRUE(r.Has("\n  Game saved, but it may not be on the disk yet\n")) << r.output;
  EXPECT_TRUE(r.Has("saving game/Save.bdb failed, the new file is in place but may not be on the disk yet"))
      << r.output;
  EXPECT_FALSE(r.Has("the previous save is kept")) << r.output;
  EXPECT_FALSE(r.Has("unchanged")) << r.output;
  // Taken as saved: leaving asks nothing.
  EXPECT_FALSE(r.Has("== [confirm]")) << r.output;
  Database saved;
  ASSERT_TRUE(saved.Load((folder_ / "game/Save.bdb").c_str()));
  EXPECT_EQ(saved.GetIntData("GameInfo.CurrentWeek", ROW_INDEX, 0), 2);
}

}  // namespace
