#pragma once
// Runs a test with its own managed "Game_NetArgument block" as the value
// pool, so a test can count the storage that values hold and free.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Log.h"
#include "core/MemoryBlock.h"

class ValuePoolFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // ZD_TEST_LOG=1 shows every log line on stderr while debugging a test.
    if (std::getenv("ZD_TEST_LOG") != nullptr) {
      SetLogMask(0xFFFFFFFFu);
      SetDebugOutputToStderr(true);
    }
    savedMode_ = MemoryBlockGlobalMode;
    MemoryBlockGlobalMode = MEMBLOCK_MANAGED;
    pool_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x400000, "Game_NetArgument block");
    savedPool_ = ScriptValueBlock();
    SetScriptValueBlock(pool_);
  }
  void TearDown() override {
    EXPECT_EQ(LiveAllocations(), 0) << "a value kept storage past the test";
    SetScriptValueBlock(savedPool_);
    delete pool_;
    MemoryBlockGlobalMode = savedMode_;
  }
  int LiveAllocations() const { return pool_->UsedChunkCount(); }

  MemoryBlock* pool_ = nullptr;
  MemoryBlock* savedPool_ = nullptr;
  uint32_t savedMode_ = 0;
};

// A value pool and a managed "Parser" block for the images and VMs a test
// builds: every record, name and array they take must come back by the
// test's end.
class ParserBlockFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x1000000, "Parser");
  }
  void TearDown() override {
    EXPECT_EQ(block_->UsedChunkCount(), 0);
    delete block_;
    ValuePoolFixture::TearDown();
  }
  MemoryBlock* block_ = nullptr;
};
