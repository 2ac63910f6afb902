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

Bytes Deflate(const Bytes& in, DeflateThreads threads) {
  Bytes out(ZlibDeflateBound(in.size()));
  size_t written = 0;
  EXPECT_EQ(ZlibDeflate(in.data(), in.size(), out.data(), &written, threads), Z_OK);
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

// One zlib stream of the default level whatever the size, the same bytes on
// one thread or many.
TEST(ZlibStreams, SegmentedStreamsInflateAndDoNotDependOnThreads) {
  const size_t one = kDeflateOneCallBytes, seg = kDeflateSegmentBytes;
  for (bool noise : {false, true}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{1000}, one, one + 1, one + 2 * seg + 12345}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " noise=" << noise);
      const Bytes in = Sample(n, noise);
      const Bytes parallel = Deflate(in, DeflateThreads::kMachine);
      EXPECT_EQ(Deflate(in, DeflateThreads::kOne), parallel);
      EXPECT_EQ(Inflate(parallel, n), in);
      Bytes out(n + 1, 0xAA);
      EXPECT_TRUE(ZlibInflate(parallel.data(), parallel.size(), out.data(), n));
      EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
      // The header of the default level and a 32 KiB window, as zlib's
      // own deflate at that level writes it.
      ASSERT_GE(parallel.size(), 6u);
      EXPECT_EQ(parallel[0], 0x78);
      EXPECT_EQ(parallel[1], 0x9C);
    }
  }
}

// Past one call an input is cut into two or more segments of one size, none
// larger than a segment may be, the last one holding the rest.
TEST(ZlibStreams, SegmentsShareTheInputEvenly) {
  const size_t one = kDeflateOneCallBytes, seg = kDeflateSegmentBytes;
  const struct {
    size_t n, count, size;
  } cases[] = {{0, 1, 0},
               {one, 1, one},
               {one + 1, one / seg + 1, (one + 1 + one / seg) / (one / seg + 1)},
               {8 * seg, 8, seg},
               {8 * seg + 1, 9, (8 * seg + 9) / 9},
               {10 * seg - 5, 10, seg}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n);
    const DeflateSegments plan = ZlibDeflateSegments(c.n);
    EXPECT_EQ(plan.count, c.count);
    EXPECT_EQ(plan.size, c.size);
    if (plan.count > 1) {
      EXPECT_LE(plan.size, seg);
      EXPECT_LT((plan.count - 1) * plan.size, c.n);
      EXPECT_GE(plan.count * plan.size, c.n);
    }
  }
}

// One libdeflate call reads a stream of any size back; a stream that
// inflates to another size, or is damaged or cut, is refused.
TEST(ZlibStreams, InflateRefusesWrongSizesAndDamage) {
  for (size_t n : {size_t{5000}, kDeflateOneCallBytes + 5 * kDeflateSegmentBytes + 777}) {
    for (bool noise : {false, true}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " noise=" << noise);
      const Bytes in = Sample(n, noise);
      const Bytes packed = Deflate(in, DeflateThreads::kMachine);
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
// what they hold again gives the same bytes, those cut into segments too.
TEST(ZlibStreams, ShippedPackedFilesRepackToTheirOwnBytes) {
  int segmented = 0, checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(zdtest::SourceDir() + "/data/msh")) {
    if (!entry.is_regular_file()) continue;
    const std::string file = ReadWholeFile(entry.path().string());
    uint32_t header[3];
    if (file.size() < sizeof header) continue;
    std::memcpy(header, file.data(), sizeof header);
    if (header[0] != kChunkCompressedMark) continue;
    // The large files, and a few small ones.
    const bool large = header[1] > kDeflateOneCallBytes;
    if (!large && checked++ % 8 != 0) continue;
    SCOPED_TRACE(entry.path().string());
    Bytes raw(header[1]);
    ASSERT_TRUE(ZlibInflate(reinterpret_cast<const uint8_t*>(file.data()) + 12, header[2], raw.data(), raw.size()));
    Bytes packed(ZlibDeflateBound(raw.size()));
    size_t packedSize = 0;
    ASSERT_EQ(ZlibDeflate(raw.data(), raw.size(), packed.data(), &packedSize), Z_OK);
    EXPECT_TRUE(packedSize == header[2] && 12 + packedSize == file.size() &&
                std::memcmp(packed.data(), file.data() + 12, packedSize) == 0);
    segmented += large;
  }
  EXPECT_GE(segmented, 4);
}

// Segments of many kinds (words, counters, noise, runs, and their mixes,
// so that the segments' deflate data ends at every bit of a byte and holds
// one block or several) make one stream that zlib inflates in one go and
// that also inflates side by side, whatever the threads.
TEST(ZlibStreams, SegmentsOfEveryKindJoinIntoOneStream) {
  const size_t seg = kDeflateSegmentBytes;
  const size_t n = 48 * seg - 1001;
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
  const Bytes packed = Deflate(in, DeflateThreads::kMachine);
  EXPECT_EQ(Deflate(in, DeflateThreads::kOne), packed);
  EXPECT_EQ(Inflate(packed, n), in);
  Bytes out(n);
  EXPECT_TRUE(ZlibInflate(packed.data(), packed.size(), out.data(), n));
  EXPECT_EQ(out, in);
}

// A compressed container larger than one segment reads back.
TEST(ZlibStreams, LargeCompressedContainerReadsBack) {
  const Bytes payload = Sample(kDeflateOneCallBytes + 3 * kDeflateSegmentBytes, false);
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
  const Bytes taken = Sample(kDeflateOneCallBytes + 2 * kDeflateSegmentBytes + 99, false);
  const Bytes skipped = Sample(4 * kDeflateSegmentBytes, true);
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
