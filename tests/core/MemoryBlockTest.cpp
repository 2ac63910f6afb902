/*
 * Exercises MemoryBlock in its system-heap, temporary (bump) and managed (chunk list) modes.
 * ModeGuard sets the global MemoryBlockGlobalMode for one test and puts it back. A local
 * LogCapture collects the warnings the block writes, and some tests assert on them. Free-chunk and
 * used-chunk counts after each sequence show whether the managed free list split and merged as
 * expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryBlock.h"

namespace {

// Runs a test body with the managed and block-system modes honoured.
struct ModeGuard {
  // The default member initializer runs before the constructor body, so saved holds the mode that
  // was in force before it is overwritten.
  uint32_t saved = MemoryBlockGlobalMode;
  explicit ModeGuard(uint32_t mode) { MemoryBlockGlobalMode = mode; }
  ~ModeGuard() { MemoryBlockGlobalMode = saved; }
};

struct LogCapture {
  std::string text;
  uint32_t savedMask = GetLogMask();
  LogCapture() {
    SetLogMask(0xFFFFFFFF);
    SetDebugOutputObserver([](const char* t, void* c) { static_cast<LogCapture*>(c)->text += t; }, this);
  }
  ~LogCapture() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(savedMask);
  }
};

// H is one chunk header in bytes; payload sizes and chunk positions below are worked out from it.
const int64_t H = static_cast<int64_t>(MemoryBlock::HeaderSize());

}  // namespace

TEST(MemoryBlock, DeliveredSettingIsTheSystemHeap) {
  ModeGuard g(MEMBLOCK_SYSTEM);
  LogCapture log;
  {
    // With the global mode set to system, a managed request reports system mode. The empty log at
    // the end also shows that Free(nullptr) and MemDelete(nullptr) write nothing.
    MemoryBlock b(MEMBLOCK_MANAGED, 4096, "sys");
    EXPECT_EQ(b.Mode(), MEMBLOCK_SYSTEM);
    void* p = b.Alloc(100);
    ASSERT_NE(p, nullptr);
    p = b.Realloc(p, 1000);
    std::memset(p, 1, 1000);
    b.Free(p);
    b.Free(nullptr);
    MemDelete(nullptr);
  }
  EXPECT_EQ(log.text, "");
}

TEST(MemoryBlock, TemporaryBumpsAndRefusesPastItsRegion) {
  ModeGuard g(MEMBLOCK_SYSTEM);
  LogCapture log;
  MemoryBlock b(MEMBLOCK_TEMPORARY, 64, "tmp");
  EXPECT_EQ(b.Mode(), MEMBLOCK_TEMPORARY);
  char* a = static_cast<char*>(b.Alloc(10));
  char* c = static_cast<char*>(b.Alloc(20));
  EXPECT_EQ(a, b.RegionStart());
  // Bump allocation puts no header between pieces, so the second piece starts 10 bytes after the
  // first.
  EXPECT_EQ(c, a + 10);
  b.Free(a);
  // Free does not give bytes back: 34 bytes go at offset 30 and fill the 64-byte region exactly,
  // so even one more byte is refused and logged.
  EXPECT_EQ(b.Alloc(34), a + 30);
  EXPECT_EQ(b.Alloc(1), nullptr);
  EXPECT_NE(log.text.find("temporary block cannot take"), std::string::npos);
}

TEST(MemoryBlock, ManagedSplitsOrTakesWholeChunk) {
  ModeGuard g(0);
  MemoryBlock b(MEMBLOCK_MANAGED, 4096, "managed");
  ASSERT_EQ(b.Mode(), MEMBLOCK_MANAGED);
  EXPECT_EQ(b.FreeChunkCount(), 1);
  void* p = b.Alloc(96);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.FreeChunkCount(), 1);
  EXPECT_EQ(MemoryBlock::ChunkPayload(p), 96);
  // A free chunk's payload is reported as -1, unlike the 96 of a used one.
  EXPECT_EQ(MemoryBlock::ChunkPayload(b.FreeHead() ? static_cast<void*>(reinterpret_cast<char*>(b.FreeHead()) + H) : nullptr), -1);
  b.Free(p);
  // A request that leaves a header's worth or less takes the whole chunk.
  int64_t whole = 4096 - H;
  // Asking for whole - H leaves exactly one header of space, too little for a separate chunk, so
  // the whole chunk is handed out and the free list empties.
  void* q = b.Alloc(static_cast<size_t>(whole - H));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(MemoryBlock::ChunkPayload(q), whole);
  EXPECT_EQ(b.FreeChunkCount(), 0);
  b.Free(q);
}

TEST(MemoryBlock, ManagedFreesMergeBackIntoOneChunk) {
  ModeGuard g(0);
  // All six orders of freeing three neighbours, so merges with the previous chunk, the next chunk
  // and both at once are each reached.
  const int orders[][3] = {{0, 2, 1}, {0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
  for (auto& order : orders) {
    MemoryBlock b(MEMBLOCK_MANAGED, 4096, "merge");
    void* p[3] = {b.Alloc(64), b.Alloc(128), b.Alloc(256)};
    for (int i : order) b.Free(p[i]);
    ASSERT_EQ(b.FreeChunkCount(), 1);
    ASSERT_EQ(b.UsedChunkCount(), 0);
    // The single free chunk covers the whole region again.
    void* all = b.Alloc(static_cast<size_t>(4096 - H));
    ASSERT_NE(all, nullptr) << order[0] << order[1] << order[2];
    EXPECT_EQ(all, static_cast<void*>(b.RegionStart() + H));
    b.Free(all);
  }
}

TEST(MemoryBlock, ManagedReallocKeepsBytesAndRefusesWhenFull) {
  ModeGuard g(0);
  LogCapture log;
  MemoryBlock b(MEMBLOCK_MANAGED, 4096, "realloc");
  char* p = static_cast<char*>(b.Alloc(32));
  for (int i = 0; i < 32; ++i) p[i] = static_cast<char>(i);
  // Shrinking and growing back inside the same chunk keep the pointer.
  EXPECT_EQ(b.Realloc(p, 16), p);
  EXPECT_EQ(b.Realloc(p, 32), p);
  // blocker sits right after p, so growing p to 500 must move it and copy its 32 bytes.
  void* blocker = b.Alloc(16);
  char* q = static_cast<char*>(b.Realloc(p, 500));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(q[i], static_cast<char>(i));
  // Growing past what the block holds fails and keeps the old allocation.
  EXPECT_EQ(b.Realloc(q, 100000), nullptr);
  EXPECT_EQ(q[31], 31);
  // 5000 bytes is more than the whole 4096-byte region holds.
  EXPECT_EQ(b.Alloc(5000), nullptr);
  EXPECT_NE(log.text.find("no chunk large enough"), std::string::npos);
  b.Free(q);
  b.Free(blocker);
}

TEST(MemoryBlock, AlignmentIsRaisedAndTailWordsStandBeforeTheData) {
  ModeGuard g(0);
  MemoryBlock b(MEMBLOCK_MANAGED, 8192, "aligned");
  struct Case { int align; uintptr_t multiple; };
  // Alignments 1, 4 and 8 are raised to 16; 3 gives a multiple of 12; 64 is kept.
  for (Case c : {Case{1, 16}, Case{3, 12}, Case{4, 16}, Case{8, 16}, Case{16, 16}, Case{64, 64}}) {
    void* p = b.AllocAligned(40, c.align, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.multiple, 0u) << c.align;
    const uint32_t* words = static_cast<const uint32_t*>(p);
    EXPECT_EQ(words[-1], MEMCHUNK_MARKER);
    // MemDelete finds the owner through the tail words.
    MemDelete(p);
  }
  // Every aligned chunk freed through MemDelete has merged back into one free chunk.
  EXPECT_EQ(b.UsedChunkCount(), 0);
  EXPECT_EQ(b.FreeChunkCount(), 1);
}

TEST(MemoryBlock, BlockSystemModeHeaders) {
  ModeGuard g(0);
  MemoryBlock b(MEMBLOCK_SYSTEM, 0, "system");
  // System mode also honours the alignment and marks the word before the data with
  // MEMSYSTEM_MARKER; MemNew does the same.
  void* p = b.AllocAligned(10, 64, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
  EXPECT_EQ(static_cast<uint32_t*>(p)[-1], MEMSYSTEM_MARKER);
  std::memset(p, 7, 10);
  p = b.Realloc(p, 5000);
  EXPECT_EQ(static_cast<char*>(p)[9], 7);
  MemDelete(p);
  void* n = MemNew(24);
  EXPECT_EQ(static_cast<uint32_t*>(n)[-1], MEMSYSTEM_MARKER);
  MemDelete(n);
}

TEST(MemoryBlock, LeakLinesNameTheBlockOrThePosition) {
  ModeGuard g(0);
  LogCapture log;
  {
    MemoryBlock b(MEMBLOCK_MANAGED, 4096, "Leaky");
    EXPECT_EQ(GetMemoryBlockRegistry()->Count(), 1);
    b.Alloc(10);
    // The position applies to the next allocation, so its leak line names the file and line
    // instead of the block.
    SetAllocPosition(42, "game.cpp");
    b.Alloc(10);
  }
  EXPECT_EQ(GetMemoryBlockRegistry()->Count(), 0);
  EXPECT_NE(log.text.find("**** You forgot a free in block Leaky ****\n"), std::string::npos);
  EXPECT_NE(log.text.find("\ngame.cpp(42):**** You forgot a free ****\n"), std::string::npos);
}

TEST(MemoryBlock, RandomisedAllocFreeKeepsTheHeapConsistent) {
  ModeGuard g(0);
  MemoryBlock b(MEMBLOCK_MANAGED, 1 << 16, "stress");
  std::vector<std::pair<unsigned char*, size_t>> live;
  uint32_t s = 12345;
  auto next = [&] { s = s * 1103515245u + 12345u; return (s >> 8) & 0xFFFF; };
  for (int step = 0; step < 5000; ++step) {
    // About two thirds of the steps allocate; with nothing live, a step always allocates.
    if (live.empty() || next() % 3 != 0) {
      size_t n = next() % 700 + 1;
      // A quarter of the requests ask for 32-byte alignment. A refusal when the region is full is
      // skipped.
      auto* p = static_cast<unsigned char*>(b.AllocAligned(n, next() % 4 == 0 ? 32 : 0, 1));
      if (!p) continue;
      // Filling with n & 0xFF lets each piece be checked before it is freed, which catches overlap
      // or damage from a neighbour.
      std::memset(p, static_cast<int>(n & 0xFF), n);
      live.emplace_back(p, n);
    } else {
      size_t i = next() % live.size();
      auto [p, n] = live[i];
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(p[k], static_cast<unsigned char>(n & 0xFF));
      b.Free(p);
      // The freed entry is replaced by the last one and the list shrinks by one.
      live[i] = live.back();
      live.pop_back();
    }
  }
  for (auto& [p, n] : live) b.Free(p);
  // Once everything is freed, all chunks must have merged back into one.
  EXPECT_EQ(b.FreeChunkCount(), 1);
}
