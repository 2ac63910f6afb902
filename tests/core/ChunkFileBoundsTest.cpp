// A container file is read only as far as its header promises: a file that
// is no container, a packed header that states sizes no zlib stream can
// have, a top-level chunk header that is broken, or a small container with
// much after it, costs the reader a few KiB of memory, not the file's size. The reader runs in a block of 1 MiB
// and the files are far larger (sparse: they take no disk).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PackedContainer.h"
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

// A small plain container of one chunk (named name) holding one int.
std::string SmallContainer(const std::string& name = "root") {
  ChunkWriter w;
  w.Open("small", 0, 1);
  w.BeginChunk(7, name.c_str());
  w.WriteInt(42);
  w.EndChunk();
  const std::string bytes(reinterpret_cast<const char*>(w.GetBuffer()), w.GetSize());
  w.Close();
  return bytes;
}

// A zlib stream of raw as one deflate block of the fixed codes, no
// matches: 8 bits for bytes below 144, 9 bits for the others. (zlib itself
// falls back to stored blocks when they are shorter.)
std::string FixedCodeStream(const std::string& raw) {
  std::string out("\x78\x01", 2);
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code, int length) {  // a Huffman code, first bit first
    for (int i = length - 1; i >= 0; --i) {
      bits |= ((code >> i) & 1u) << count;
      if (++count == 8) {
        out += static_cast<char>(bits);
        bits = 0;
        count = 0;
      }
    }
  };
  put(1, 1);  // the last block
  put(2, 2);  // of the fixed codes (type 1, its low bit first)
  for (unsigned char c : raw) {
    if (c < 144)
      put(0x30u + c, 8);
    else
      put(0x190u + (c - 144u), 9);
  }
  put(0, 7);  // end of block
  if (count > 0) out += static_cast<char>(bits);
  const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(raw.data()),
                            static_cast<uInt>(raw.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((sum >> shift) & 0xFFu);
  return out;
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
      {"a top-level chunk named past the first 4 KiB", SmallContainer(std::string(6000, 'n')), 0, ""},
      {"a top-level header broken at byte 20",
       Words({kChunkStartMarker, static_cast<uint32_t>(kFileSize), 7, 0, 0, 0x12345678}), 0,
       "offset 20: no chunk data marker: 0x12345678"},
      {"a named top-level header broken after its name",
       Words({kChunkStartMarker, static_cast<uint32_t>(kFileSize), 7, 0, 1, 8}) + std::string("bigroot\0", 8), 0,
       "offset 32: no chunk data marker: 0x00000000"},
      {"a top-level name longer than its chunk",
       Words({kChunkStartMarker, 64, 7, 0, 1, static_cast<uint32_t>(kFileSize / 2)}), 0,
       "offset 24: needs 134217728 bytes, 4072 left, reading the header of a chunk"},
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
        // A broken top-level header fails the first chunk entered.
        if (r.EnterChunk()) {
          EXPECT_EQ(r.GetChunkId(), 7u);
          EXPECT_EQ(r.ReadInt(), 42);
        }
        r.LeaveChunk();
        EXPECT_EQ(r.Failed(), *c.said != '\0') << log.text;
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

// A packed container inflates only its first part before its top-level
// header is checked: one of zeros, or with a header broken at byte 20,
// is refused (by Open or its first chunk) without the raw size it states
// ever being allocated.
TEST(ChunkFileBounds, APackedContainerIsInflatedOnlyPastASoundHeader) {
  constexpr size_t kRaw = size_t{64} << 20;
  struct Case {
    const char* name;
    std::string head;  // the raw container's first bytes; zeros follow
    const char* said;
  };
  const Case cases[] = {
      {"zeros", "", "(big.bdb, inflated) offset 0: not a chunk container: first word 0x00000000"},
      {"a header broken at byte 20", Words({kChunkStartMarker, static_cast<uint32_t>(kRaw), 7, 0, 0, 0x12345678}),
       "(big.bdb, inflated) offset 20: no chunk data marker: 0x12345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string raw(kRaw, '\0');
    raw.replace(0, c.head.size(), c.head);
    uLongf packedSize = compressBound(kRaw);
    std::string file(kCompressedHeaderSize + packedSize, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&file[kCompressedHeaderSize]), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data()), kRaw, Z_DEFAULT_COMPRESSION),
              Z_OK);
    raw.clear();
    raw.shrink_to_fit();
    file.resize(kCompressedHeaderSize + packedSize);
    file.replace(0, kCompressedHeaderSize,
                 Words({kChunkCompressedMark, static_cast<uint32_t>(kRaw), static_cast<uint32_t>(packedSize)}));
    ManagedBlocks managed;
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "bounded reader");
    LogCapture log;
    {
      ChunkReader r(&block);
      if (r.Open("big.bdb", nullptr, file.data(), file.size()) == 0) {
        EXPECT_FALSE(r.EnterChunk());
      }
      r.LeaveChunk();
      EXPECT_TRUE(r.Failed());
    }
    EXPECT_EQ(log.text, std::string(c.said) + "\n");
  }
}

// The packed-size bound allows for the fixed codes' 9 bits a byte: a sound
// stream of bytes that all take 9 bits is more than the raw size plus the
// stored blocks' headers, and it is read.
TEST(ChunkFileBounds, AStreamOfNineBitCodesIsRead) {
  std::string payload(size_t{64} << 10, '\0');
  uint32_t x = 12345;
  for (char& byte : payload) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<char>(144 + (x >> 16) % 112);
  }
  ChunkWriter w;
  w.Open("nine", 0, 1);
  w.BeginChunk(7, "root");
  w.WriteBytes(payload.data(), payload.size());
  w.EndChunk();
  const std::string raw(reinterpret_cast<const char*>(w.GetBuffer()), w.GetSize());
  w.Close();

  const std::string packed = FixedCodeStream(raw);
  // More than a stream of stored blocks would take: only the fixed codes'
  // eighth lets it through.
  ASSERT_GT(packed.size(), raw.size() + 5 * (raw.size() / 65535) + 1024);

  const std::string file =
      Words({kChunkCompressedMark, static_cast<uint32_t>(raw.size()), static_cast<uint32_t>(packed.size())}) +
      packed;
  LogCapture log;
  ChunkReader r;
  ASSERT_EQ(r.Open("nine.bdb", nullptr, file.data(), file.size()), 0) << log.text;
  ASSERT_TRUE(r.EnterChunk());
  std::string back(payload.size(), '\0');
  EXPECT_TRUE(r.ReadBytes(back.data(), back.size()));
  EXPECT_TRUE(back == payload);
  r.LeaveChunk();
  EXPECT_FALSE(r.Failed()) << log.text;
}

// A damaged plain container read from a file is named as the same bytes in
// memory name it, whatever its top-level chunk states as its size: the
// file is read as far as that size, but never less than its first 4 KiB.
TEST(ChunkFileBounds, AFileNamesDamageAsTheSameBytesInMemory) {
  struct Case {
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {{4, 8}, {4, 20}, {4, 24}, {4, 30}, {4, 1 << 20}, {16, 2}, {20, 0x10000}, {32, 0}};
  const std::string good = SmallContainer();
  for (const Case& c : cases) {
    SCOPED_TRACE("word " + std::to_string(c.value) + " at " + std::to_string(c.offset));
    std::string bad = good;
    std::memcpy(&bad[c.offset], &c.value, 4);
    LogCapture inMemory;
    {
      ChunkReader r;
      if (r.Open("same", nullptr, bad.data(), bad.size()) == 0) {
        r.EnterChunk();
        r.LeaveChunk();
      }
      EXPECT_TRUE(r.Failed());
    }
    const std::string memoryText = inMemory.text;
    ScratchDir dir;
    const std::string file = dir / "same";
    WriteWholeFile(file, bad);
    LogCapture onDisk;
    {
      ChunkReader r;
      if (r.Open(file.c_str()) == 0) {
        r.EnterChunk();
        r.LeaveChunk();
      }
      EXPECT_TRUE(r.Failed());
    }
    ASSERT_EQ(memoryText.rfind("(same) ", 0), 0u) << memoryText;
    EXPECT_EQ(onDisk.text, "(" + file + ") " + memoryText.substr(7));
  }
}

// A large container is brought in as far as it is walked: one whose
// top-level chunk states 1 GiB (a sparse file, or a stream of a few
// hundred KiB that inflates to it) but holds an int and then zeros is
// refused where the walk meets the zeros, at a cost of a few tens of MiB
// whatever it states; the reader's block of 1 MiB is never asked for the
// stated size.
TEST(ChunkFileBounds, ALargeContainerCostsOnlyWhatItsWalkReaches) {
  constexpr size_t kCostBound = size_t{64} << 20;
  const std::string head = Words({kChunkStartMarker, static_cast<uint32_t>(kMaxContainerSize), 7, 0, 0,
                                  kChunkDataMarker, kChunkIntMarker, 42});
  const std::string packed = PackedContainer(head, kMaxContainerSize);
  struct Case {
    const char* name;
    bool packed;
    bool fromFile;
  };
  const Case cases[] = {
      {"a sparse file", false, true},
      {"a packed file", true, true},
      {"a packed buffer", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir / "big.bdb";
    if (c.packed) {
      WriteWholeFile(file, packed);
    } else {
      WriteWholeFile(file, head);
      std::filesystem::resize_file(file, kMaxContainerSize);
    }
    ManagedBlocks managed;
    MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "bounded reader");
    LogCapture log;
    ChunkReader r(&block);
    const int opened =
        c.fromFile ? r.Open(file.c_str()) : r.Open("big.bdb", nullptr, packed.data(), packed.size());
    ASSERT_EQ(opened, 0) << log.text;
    EXPECT_LE(r.BytesBroughtIn(), kCostBound);
    ASSERT_TRUE(r.EnterChunk()) << log.text;
    EXPECT_EQ(r.ReadInt(), 42);
    EXPECT_EQ(r.AtEnd(), 1);
    EXPECT_FALSE(r.LeaveChunk());
    EXPECT_TRUE(r.Failed());
    EXPECT_LE(r.BytesBroughtIn(), kCostBound + packed.size());
    EXPECT_NE(log.text.find("offset 32: 1073741788 bytes left unread up to offset 1073741820 are not items"),
              std::string::npos)
        << log.text;
    EXPECT_EQ(log.text.find("no memory"), std::string::npos) << log.text;
  }
}

// A large container that holds what it states reads as a small one does,
// brought in step by step: its items, a chunk its loader skips, and the
// chunks past the first steps, with the end of a packed stream checked.
TEST(ChunkFileBounds, ALargeContainerReadInStepsReadsWhole) {
  std::string payload(size_t{40} << 20, '\0');
  uint32_t x = 99;
  for (size_t i = 0; i < payload.size(); i += 4096) {
    x = x * 1103515245u + 12345u;
    std::memcpy(&payload[i], &x, 4);
  }
  ChunkWriter w;
  w.Open("large", 0, 1);
  w.BeginChunk(1, "root");
  w.BeginChunk(2, "skipped");
  w.WriteInt(5);
  w.WriteEnd();
  w.BeginChunk(3, "inner");
  w.WriteInt(6);
  w.EndChunk();
  w.EndChunk();
  w.BeginChunk(4, "bytes");
  w.WriteInt(static_cast<int32_t>(payload.size()));
  w.WriteBytes(payload.data(), payload.size());
  w.EndChunk();
  w.BeginChunk(5, "last");
  w.WriteInt(77);
  w.EndChunk();
  w.EndChunk();
  const std::string raw(reinterpret_cast<const char*>(w.GetBuffer()), w.GetSize());
  w.Close();
  uLongf packedSize = compressBound(raw.size());
  std::string packed(kCompressedHeaderSize + packedSize, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[kCompressedHeaderSize]), &packedSize,
                      reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1),
            Z_OK);
  packed.resize(kCompressedHeaderSize + packedSize);
  packed.replace(0, kCompressedHeaderSize,
                 Words({kChunkCompressedMark, static_cast<uint32_t>(raw.size()), static_cast<uint32_t>(packedSize)}));
  for (const std::string* bytes : {&raw, static_cast<const std::string*>(&packed)}) {
    SCOPED_TRACE(bytes == &raw ? "plain" : "packed");
    ScratchDir dir;
    const std::string file = dir / "large.bdb";
    WriteWholeFile(file, *bytes);
    LogCapture log;
    ChunkReader r;
    ASSERT_EQ(r.Open(file.c_str()), 0) << log.text;
    ASSERT_TRUE(r.EnterChunk());
    ASSERT_TRUE(r.EnterChunk());
    EXPECT_EQ(r.GetChunkId(), 2u);
    EXPECT_TRUE(r.LeaveChunk()) << log.text;
    ASSERT_TRUE(r.EnterChunk());
    EXPECT_EQ(r.GetChunkId(), 4u);
    std::string back(static_cast<size_t>(r.ReadInt()), '\0');
    ASSERT_EQ(back.size(), payload.size());
    EXPECT_TRUE(r.ReadBytes(back.data(), back.size()));
    EXPECT_TRUE(back == payload);
    r.LeaveChunk();
    ASSERT_TRUE(r.EnterChunk());
    EXPECT_EQ(r.ReadInt(), 77);
    r.LeaveChunk();
    EXPECT_TRUE(r.LeaveChunk()) << log.text;
    EXPECT_FALSE(r.Failed()) << log.text;
    const uint8_t* whole = r.ContainerData();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(r.ContainerSize(), raw.size());
    EXPECT_EQ(std::memcmp(whole, raw.data(), raw.size()), 0);
    EXPECT_EQ(log.lines, 0) << log.text;
  }
  // A stream damaged past the first steps fails the read that reaches it.
  std::string damaged = packed;
  damaged[damaged.size() - 2] ^= 0x55;
  LogCapture log;
  ChunkReader r;
  ASSERT_EQ(r.Open("damaged", nullptr, damaged.data(), damaged.size()), 0) << log.text;
  r.EnterChunk();
  const uint8_t* whole = r.ContainerData();
  EXPECT_EQ(whole, nullptr);
  EXPECT_TRUE(r.Failed());
  EXPECT_NE(log.text.find("damaged zlib data (incorrect data check)"), std::string::npos) << log.text;
}

// What a loader leaves unread of a large container is refused once it
// passes 16 MiB, whatever the container states: a top-level chunk of int
// items after the one int its loader takes, or of empty chunks its loader
// enters and leaves (as a database's loader passes over a chunk it does
// not take). Each is a stream of a few hundred KiB stating 256 MiB, and
// costs at most 64 MiB brought in.
TEST(ChunkFileBounds, WhatALoaderLeavesUnreadIsBounded) {
  constexpr size_t kRaw = size_t{256} << 20;
  constexpr size_t kCostBound = size_t{64} << 20;
  const std::string head = Words({kChunkStartMarker, static_cast<uint32_t>(kRaw), 7, 0, 0, kChunkDataMarker,
                                  kChunkIntMarker, 42});
  struct Case {
    const char* name;
    std::string fill;  // repeated after the head
  };
  const Case cases[] = {
      {"int items", Words({kChunkIntMarker, 5})},
      {"empty chunks", Words({kChunkStartMarker, 32, 9, 0, 0, kChunkDataMarker, kChunkListEnd, kChunkEndMarker})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir / "unread.bdb";
    WriteWholeFile(file, PackedContainer(head, kRaw, c.fill));
    LogCapture log;
    ChunkReader r;
    ASSERT_EQ(r.Open(file.c_str()), 0) << log.text;
    ASSERT_TRUE(r.EnterChunk());
    EXPECT_EQ(r.ReadInt(), 42);
    while (!r.AtEnd()) {
      r.EnterChunk();
      r.LeaveChunk();
    }
    EXPECT_FALSE(r.LeaveChunk());
    EXPECT_TRUE(r.Failed());
    EXPECT_LE(r.BytesBroughtIn(), kCostBound);
    EXPECT_NE(log.text.find("bytes of chunks and items left unread, more than the 16777216 a container may hold"),
              std::string::npos)
        << log.text;
    EXPECT_EQ(log.lines, 1) << log.text;
  }
}

// A large container is brought in in steps of 16 MiB past its first 32
// MiB: a chunk header that straddles a step is read whole (its loader
// reads up to just before it), and a packed stream must end where its
// header says, its checksum checked, when the walk reaches its end.
TEST(ChunkFileBounds, ALargeContainerReadsAcrossItsStepsAndEndsWhereItStates) {
  // Chunk 2's payload ends 12 bytes before 48 MiB, where chunk 3 starts.
  const std::string payload((size_t{48} << 20) - 84, 'p');
  ChunkWriter w;
  w.Open("steps", 0, 1);
  w.BeginChunk(1, "root");
  w.BeginChunk(2);
  w.WriteInt(static_cast<int32_t>(payload.size()));
  w.WriteBytes(payload.data(), payload.size());
  w.EndChunk();
  w.BeginChunk(3, "across");
  w.WriteInt(77);
  w.EndChunk();
  w.EndChunk();
  const std::string raw(reinterpret_cast<const char*>(w.GetBuffer()), w.GetSize());
  w.Close();
  ASSERT_EQ(raw.find(Words({kChunkStartMarker}), 72 + payload.size()), (size_t{48} << 20) - 12);
  // A packed file of raw with its stated raw size rawSize, of a stream of
  // streamed (raw unless told).
  auto packedFile = [&](const std::string& streamed, size_t rawSize) {
    uLongf packedSize = compressBound(streamed.size());
    std::string bytes(kCompressedHeaderSize + packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(&bytes[kCompressedHeaderSize]), &packedSize,
              reinterpret_cast<const Bytef*>(streamed.data()), streamed.size(), 1);
    bytes.resize(kCompressedHeaderSize + packedSize);
    bytes.replace(0, kCompressedHeaderSize,
                  Words({kChunkCompressedMark, static_cast<uint32_t>(rawSize), static_cast<uint32_t>(packedSize)}));
    return bytes;
  };
  std::string badSum = packedFile(raw, raw.size());
  badSum[badSum.size() - 1] ^= 0x01;
  struct Case {
    const char* name;
    std::string bytes;
    std::string said;  // "" for a sound file
  };
  const Case cases[] = {
      {"plain", raw, ""},
      {"packed", packedFile(raw, raw.size()), ""},
      {"a stream that inflates past its stated size", packedFile(raw + Words({0}), raw.size()),
       "inflates to more than the stated " + std::to_string(raw.size()) + " bytes"},
      {"a damaged checksum", badSum, "damaged zlib data (incorrect data check)"},
  };
  std::string back(payload.size(), '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir / "steps.bdb";
    WriteWholeFile(file, c.bytes);
    LogCapture log;
    ChunkReader r;
    ASSERT_EQ(r.Open(file.c_str()), 0) << log.text;
    r.EnterChunk();
    r.EnterChunk();
    EXPECT_EQ(static_cast<size_t>(r.ReadInt()), payload.size());
    EXPECT_TRUE(r.ReadBytes(back.data(), back.size()));
    r.LeaveChunk();
    // A packed stream's end is reached as chunk 3 is brought in.
    if (r.EnterChunk()) {
      EXPECT_STREQ(r.GetChunkName(), "across");
      EXPECT_EQ(r.ReadInt(), 77);
    }
    r.LeaveChunk();
    r.LeaveChunk();
    EXPECT_EQ(r.Failed(), !c.said.empty()) << log.text;
    if (!c.said.empty()) {
      EXPECT_NE(log.text.find(c.said), std::string::npos) << log.text;
    } else {
      EXPECT_TRUE(back == payload);
      EXPECT_EQ(log.lines, 0) << log.text;
    }
  }
}

}  // namespace
