#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "TestPaths.h"
#include "core/BlockMemory.h"
#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"
#include "core/ZlibStreams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sizes around those of the game's largest files (a season's save packs
// about 1.4 MB).
constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kQuarter = kMiB / 4;

// Repetitive bytes (as compiled code is) or noise that does not compress.
Bytes Sample(size_t n, bool noise) {
  Bytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = noise ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>((i % 12) * 7 + (i / 4096) % 3);
  }
  return b;
}

Bytes Deflate(const Bytes& in, ZlibPacking packing = ZlibPacking::kSmallest) {
  Bytes out(ZlibDeflateBound(in.size()));
  size_t written = 0;
  EXPECT_EQ(ZlibDeflate(in.data(), in.size(), out.data(), &written, packing), Z_OK);
  EXPECT_LE(written, out.size());
  out.resize(written);
  return out;
}

Bytes Inflate(const Bytes& packed, size_t n) {
  Bytes out(n + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  out.resize(size);
  return out;
}

}  // namespace

// One zlib stream of the default level (or, asked, the fastest) whatever
// the size, which zlib and libdeflate both read back.
TEST(ZlibStreams, StreamsOfAnySizeInflate) {
  for (ZlibPacking packing : {ZlibPacking::kSmallest, ZlibPacking::kFastest}) {
    for (bool noise : {false, true}) {
      for (size_t n : {size_t{0}, size_t{1}, size_t{1000}, kMiB, kMiB + 1, kMiB + 2 * kQuarter + 12345}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " noise=" << noise << " packing="
                                        << static_cast<int>(packing));
        const Bytes in = Sample(n, noise);
        const Bytes packed = Deflate(in, packing);
        EXPECT_EQ(Inflate(packed, n), in);
        Bytes out(n + 1, 0xAA);
        EXPECT_TRUE(ZlibInflate(packed.data(), packed.size(), out.data(), n));
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
        // The header of the level and a 32 KiB window, as zlib's own
        // deflate at that level writes it.
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(packed[0], 0x78);
        EXPECT_EQ(packed[1], packing == ZlibPacking::kSmallest ? 0x9C : 0x01);
      }
    }
  }
}

// One libdeflate call reads a stream of any size back; a stream that
// inflates to another size, or is damaged or cut, is refused.
TEST(ZlibStreams, InflateRefusesWrongSizesAndDamage) {
  for (size_t n : {size_t{5000}, kMiB + 5 * kQuarter + 777}) {
    for (bool noise : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " noise=" << noise);
      const Bytes in = Sample(n, noise);
      const Bytes packed = Deflate(in);
      Bytes out(n + 1);
      ASSERT_TRUE(ZlibInflate(packed.data(), packed.size(), out.data(), n));
      EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
      EXPECT_FALSE(ZlibInflate(packed.data(), packed.size(), out.data(), n - 1));
      EXPECT_FALSE(ZlibInflate(packed.data(), packed.size(), out.data(), n + 1));
      Bytes damaged = packed;
      damaged.back() ^= 0x01;  // the checksum
      EXPECT_FALSE(ZlibInflate(damaged.data(), damaged.size(), out.data(), n));
      damaged = packed;
      damaged[damaged.size() / 2] ^= 0xFF;
      EXPECT_FALSE(ZlibInflate(damaged.data(), damaged.size(), out.data(), n));
      EXPECT_FALSE(ZlibInflate(packed.data(), packed.size() - 7, out.data(), n));
    }
  }
}

// The packed files the project ships were made by earlier builds: packing
// what they hold again gives the same bytes, the large ones too.
TEST(ZlibStreams, ShippedPackedFilesRepackToTheirOwnBytes) {
  int large = 0, checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(zdtest::SourceDir() + "/data/msh")) {
    if (!entry.is_regular_file()) continue;
    const std::string file = ReadWholeFile(entry.path().string());
    uint32_t header[3];
    if (file.size() < sizeof header) continue;
    std::memcpy(header, file.data(), sizeof header);
    if (header[0] != kChunkCompressedMark) continue;
    // The large files, and a few small ones.
    const bool isLarge = header[1] > kMiB;
    if (!isLarge && checked++ % 8 != 0) continue;
    SCOPED_TRACE(entry.path().string());
    Bytes raw(header[1]);
    ASSERT_TRUE(ZlibInflate(reinterpret_cast<const uint8_t*>(file.data()) + 12, header[2], raw.data(), raw.size()));
    Bytes packed(ZlibDeflateBound(raw.size()));
    size_t packedSize = 0;
    ASSERT_EQ(ZlibDeflate(raw.data(), raw.size(), packed.data(), &packedSize), Z_OK);
    EXPECT_TRUE(packedSize == header[2] && 12 + packedSize == file.size() &&
                std::memcmp(packed.data(), file.data() + 12, packedSize) == 0);
    large += isLarge;
  }
  EXPECT_GE(large, 4);
}

// Data of many kinds (words, counters, noise, runs, and their mixes, so that
// the deflate data holds blocks of every kind) makes one stream that zlib
// and libdeflate inflate in one go.
TEST(ZlibStreams, DataOfEveryKindMakesOneStream) {
  const size_t n = 12 * kMiB - 1001;
  Bytes in(n);
  uint32_t x = 99;
  const std::string words[] = {"Chevaux ", "Forme ", "Gains ", "Nom ", "Age ", "Ecurie "};
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const size_t kind = (i / 7919) % 5;  // changes within segments too
    if (kind == 0)
      in[i] = static_cast<uint8_t>(words[(i / 8) % 6][i % words[(i / 8) % 6].size()]);
    else if (kind == 1)
      in[i] = static_cast<uint8_t>(i >> ((i % 4) * 8));
    else if (kind == 2)
      in[i] = static_cast<uint8_t>(x >> 16);
    else if (kind == 3)
      in[i] = static_cast<uint8_t>(i / 1000);
    else
      in[i] = static_cast<uint8_t>('a' + (x >> 16) % 26);
  }
  const Bytes packed = Deflate(in);
  EXPECT_EQ(Inflate(packed, n), in);
  Bytes out(n);
  EXPECT_TRUE(ZlibInflate(packed.data(), packed.size(), out.data(), n));
  EXPECT_EQ(out, in);
}

// A large compressed container reads back.
TEST(ZlibStreams, LargeCompressedContainerReadsBack) {
  const Bytes payload = Sample(kMiB + 3 * kQuarter, false);
  ChunkWriter w;
  ASSERT_EQ(w.Open("mem", 1, 1), 0);
  w.BeginChunk(1, "big");
  w.WriteInt(static_cast<int32_t>(payload.size()));
  w.WriteBytes(payload.data(), payload.size());
  w.EndChunk();
  ASSERT_EQ(w.Compress(), 0);
  Bytes file(static_cast<const uint8_t*>(w.GetBuffer()),
             static_cast<const uint8_t*>(w.GetBuffer()) + w.GetSize());
  EXPECT_EQ(w.Close(), 0);
  EXPECT_LT(file.size(), payload.size() / 10);

  ChunkReader r;
  ASSERT_EQ(r.Open("big.bdb", nullptr, file.data(), file.size()), 0);
  EXPECT_TRUE(r.IsCompressed());
  r.EnterChunk();
  EXPECT_EQ(r.GetChunkId(), 1u);
  ASSERT_EQ(r.ReadInt(), static_cast<int32_t>(payload.size()));
  Bytes back(payload.size());
  r.ReadBytes(back.data(), back.size());
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(back, payload);
}

// A large packed container damaged anywhere, also in a chunk nobody would
// read, is refused whole when it is opened.
TEST(ZlibStreams, DamagedLargeContainerIsRefusedAtOpen) {
  const Bytes taken = Sample(kMiB + 2 * kQuarter + 99, false);
  const Bytes skipped = Sample(4 * kQuarter, true);
  ChunkWriter w;
  ASSERT_EQ(w.Open("mem", 1, 1), 0);
  w.BeginChunk(0, "root");
  w.BeginChunk(1);
  w.WriteBytes(taken.data(), taken.size());
  w.EndChunk();
  w.BeginChunk(2);
  w.WriteBytes(skipped.data(), skipped.size());
  w.EndChunk();
  w.EndChunk();
  ASSERT_EQ(w.Compress(), 0);
  const Bytes file(w.GetBuffer(), w.GetBuffer() + w.GetSize());
  EXPECT_EQ(w.Close(), 0);
  Bytes damaged = file;
  // In the noise of the last chunk (it packs to about its own size).
  damaged[damaged.size() - skipped.size() / 2] ^= 0x10;

  LogCapture log;
  ChunkReader r;
  ASSERT_EQ(r.Open("intact.bdb", nullptr, file.data(), file.size()), 0);
  EXPECT_EQ(r.Open("damaged.bdb", nullptr, damaged.data(), damaged.size()), ChunkReader::kDamaged);
  EXPECT_NE(log.text.find("damaged.bdb"), std::string::npos) << log.text;
}
