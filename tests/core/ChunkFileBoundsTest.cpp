// A container file is read only as far as its header promises: a file that
// is no container, a packed header that states sizes no zlib stream can
// have, or a small container with much after it, costs the reader a few
// bytes of memory, not the file's size. The reader runs in a block of 1 MiB
// and the files are far larger (sparse: they take no disk).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"

namespace {

constexpr uintmax_t kFileSize = uintmax_t{256} << 20;

struct ManagedBlocks {
  uint32_t saved = MemoryBlockGlobalMode;
  ManagedBlocks() { MemoryBlockGlobalMode = MEMBLOCK_MANAGED; }
  ~ManagedBlocks() { MemoryBlockGlobalMode = saved; }
};

std::string Words(std::initializer_list<uint32_t> words) {
  std::string bytes;
  for (uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
  return bytes;
}

// A small plain container of one chunk holding one int.
std::string SmallContainer() {
  ChunkWriter w;
  w.Open("small", 0, 1);
  w.BeginChunk(7, "root");
  w.WriteInt(42);
  w.EndChunk();
  const std::string bytes(reinterpret_cast<const char*>(w.GetBuffer()), w.GetSize());
  w.Close();
  return bytes;
}

TEST(ChunkFileBounds, AFileIsReadOnlyAsFarAsItsHeaderPromises) {
  struct Case {
    const char* name;
    std::string head;      // the file's first bytes; zeros follow up to kFileSize
    int opened;            // Open's result
    const char* said;      // in the log, "" for nothing
  };
  const std::string small = SmallContainer();
  const Case cases[] = {
      {"zeros", "", ChunkReader::kDamaged, "offset 0: not a chunk container: first word 0x00000000"},
      {"text", "just some text", ChunkReader::kDamaged, "not a chunk container: first word 0x7473756A"},
      {"a packed header whose stream is far longer than its raw size needs",
       Words({kChunkCompressedMark, 64, static_cast<uint32_t>(kFileSize - kCompressedHeaderSize)}),
       ChunkReader::kDamaged, "is more than any zlib stream of 64 raw bytes needs"},
      {"a small container with much after it", small, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir / "big.bdb";
    WriteWholeFile(file, c.head);
    std::filesystem::resize_file(file, kFileSize);
    ManagedBlocks managed;
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "bounded reader");
    LogCapture log;
    {
      ChunkReader r(&block);
      ASSERT_EQ(r.Open(file.c_str()), c.opened) << log.text;
      if (c.opened == 0) {
        ASSERT_TRUE(r.EnterChunk());
        EXPECT_EQ(r.GetChunkId(), 7u);
        EXPECT_EQ(r.ReadInt(), 42);
        r.LeaveChunk();
        EXPECT_FALSE(r.Failed()) << log.text;
      }
    }
    if (*c.said != '\0') {
      EXPECT_NE(log.text.find(c.said), std::string::npos) << log.text;
      EXPECT_EQ(log.text.find("no memory"), std::string::npos) << log.text;
    } else {
      EXPECT_EQ(log.lines, 0) << log.text;
    }
  }
}

}  // namespace
