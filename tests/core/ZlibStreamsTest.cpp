#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScratchDir.h"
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

Bytes Deflate(MemoryBlock* block, const Bytes& in, DeflateThreads threads) {
  Bytes out(ZlibDeflateBound(in.size()));
  size_t written = 0;
  EXPECT_EQ(ZlibDeflate(block, in.data(), in.size(), out.data(), &written, threads), Z_OK);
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
  MemoryBlock block(MEMBLOCK_MANAGED, 0x800000, "zlib test");
  for (bool noise : {false, true}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{1000}, one, one + 1, one + 2 * seg + 12345}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " noise=" << noise);
      const Bytes in = Sample(n, noise);
      const Bytes parallel = Deflate(nullptr, in, DeflateThreads::kMachine);
      EXPECT_EQ(Deflate(nullptr, in, DeflateThreads::kOne), parallel);
      EXPECT_EQ(Deflate(&block, in, DeflateThreads::kOne), parallel);
      EXPECT_EQ(Inflate(parallel, n), in);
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

// A segmented stream inflates side by side into what was deflated, on one
// thread or many; a stream of another form, or a damaged one, is refused so
// that the caller inflates it in one go.
TEST(ZlibStreams, SegmentedStreamsInflateSideBySide) {
  const size_t n = kDeflateOneCallBytes + 5 * kDeflateSegmentBytes + 777;
  for (bool noise : {false, true}) {
    SCOPED_TRACE(noise ? "noise" : "repetitive");
    const Bytes in = Sample(n, noise);
    const Bytes packed = Deflate(nullptr, in, DeflateThreads::kMachine);
    for (DeflateThreads threads : {DeflateThreads::kOne, DeflateThreads::kMachine}) {
      Bytes out(n, 0xAA);
      EXPECT_TRUE(ZlibInflateSegments(packed.data(), packed.size(), out.data(), n, threads));
      EXPECT_EQ(out, in);
    }
    Bytes out(n);
    // A stated size of another segment plan, a wrong checksum, a damaged
    // segment and a cut stream.
    EXPECT_FALSE(ZlibInflateSegments(packed.data(), packed.size(), out.data(), n - 1, DeflateThreads::kOne));
    Bytes damaged = packed;
    damaged.back() ^= 0x01;
    EXPECT_FALSE(ZlibInflateSegments(damaged.data(), damaged.size(), out.data(), n, DeflateThreads::kMachine));
    damaged = packed;
    damaged[damaged.size() / 2] ^= 0xFF;
    EXPECT_FALSE(ZlibInflateSegments(damaged.data(), damaged.size(), out.data(), n, DeflateThreads::kMachine));
    EXPECT_FALSE(ZlibInflateSegments(packed.data(), packed.size() - 7, out.data(), n, DeflateThreads::kMachine));
  }
  // One deflate call over the same bytes: no segments to find.
  const Bytes in = Sample(n, false);
  Bytes single(compressBound(static_cast<uLong>(n)));
  uLongf size = static_cast<uLongf>(single.size());
  ASSERT_EQ(compress2(single.data(), &size, in.data(), static_cast<uLong>(n), Z_DEFAULT_COMPRESSION), Z_OK);
  Bytes out(n);
  EXPECT_FALSE(ZlibInflateSegments(single.data(), size, out.data(), n, DeflateThreads::kMachine));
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
  const Bytes packed = Deflate(nullptr, in, DeflateThreads::kMachine);
  EXPECT_EQ(Deflate(nullptr, in, DeflateThreads::kOne), packed);
  EXPECT_EQ(Inflate(packed, n), in);
  Bytes out(n);
  EXPECT_TRUE(ZlibInflateSegments(packed.data(), packed.size(), out.data(), n, DeflateThreads::kMachine));
  EXPECT_EQ(out, in);
}

// Handed on piece by piece, the stream is the same bytes as in one buffer;
// a sink that fails part way stops the deflate with Z_ERRNO.
TEST(ZlibStreams, StreamHandedOnInPiecesIsTheSame) {
  struct Collect {
    Bytes bytes;
    int pieces = 0;
    int failAt = -1;
  };
  auto sink = [](void* context, const uint8_t* bytes, size_t n) {
    Collect& c = *static_cast<Collect*>(context);
    if (c.pieces++ == c.failAt) return false;
    c.bytes.insert(c.bytes.end(), bytes, bytes + n);
    return true;
  };
  for (size_t n : {size_t{1000}, kDeflateOneCallBytes + 7 * kDeflateSegmentBytes + 3}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    const Bytes in = Sample(n, false);
    for (DeflateThreads threads : {DeflateThreads::kOne, DeflateThreads::kMachine}) {
      Collect c;
      size_t written = 0;
      ASSERT_EQ(ZlibDeflateTo(nullptr, in.data(), n, sink, &c, &written, threads), Z_OK);
      EXPECT_EQ(c.bytes, Deflate(nullptr, in, threads));
      EXPECT_EQ(written, c.bytes.size());
      Collect failing;
      failing.failAt = n > kDeflateOneCallBytes ? 4 : 0;
      EXPECT_EQ(ZlibDeflateTo(nullptr, in.data(), n, sink, &failing, &written, threads), Z_ERRNO);
    }
  }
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

// A container inflated as it is read: a large payload taken with
// ReadBytesOnce and one skipped unread both count, so damage in the skipped
// one fails the reader when the top-level chunk is left.
TEST(ZlibStreams, ContainerInflatedAsReadChecksWhatItSkips) {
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
  w.BeginChunk(3);
  w.WriteInt(77);
  w.EndChunk();
  w.EndChunk();
  ASSERT_EQ(w.Compress(), 0);
  const Bytes file(w.GetBuffer(), w.GetBuffer() + w.GetSize());
  EXPECT_EQ(w.Close(), 0);
  Bytes damaged = file;
  // In the noise of the skipped chunk (it packs to about its own size).
  damaged[damaged.size() - skipped.size() / 2] ^= 0x10;

  for (const Bytes* bytes : {&file, static_cast<const Bytes*>(&damaged)}) {
    const bool intact = bytes == &file;
    SCOPED_TRACE(intact ? "intact" : "damaged");
    ChunkReader r;
    r.SetInflateAsRead(true);
    ASSERT_EQ(r.Open("asread.bdb", nullptr, bytes->data(), bytes->size()), 0);
    r.EnterChunk();
    r.EnterChunk();
    Bytes back(taken.size());
    EXPECT_TRUE(r.ReadBytesOnce(back.data(), back.size()));
    EXPECT_EQ(back, taken);
    r.LeaveChunk();
    r.EnterChunk();
    EXPECT_EQ(r.GetChunkId(), 2u);
    r.LeaveChunk();  // unread
    if (intact) {
      r.EnterChunk();
      EXPECT_EQ(r.ReadInt(), 77);
      r.LeaveChunk();
    } else {
      while (!r.AtEnd()) {
        r.EnterChunk();
        r.LeaveChunk();
      }
    }
    r.LeaveChunk();
    EXPECT_EQ(r.Failed(), !intact);
  }
}

namespace {

// A large container of nested chunks, the middle payload `delta` bytes
// longer or shorter than the others.
void WriteNested(ChunkWriter& w, const Bytes& payload, ptrdiff_t delta) {
  const size_t part = payload.size() / 4;
  w.BeginChunk(0, "root");
  w.WriteInt(4);
  for (int k = 0; k < 3; ++k) {
    w.BeginChunk(16, k == 1 ? "middle" : "side");
    w.BeginChunk(34);
    w.WriteBytes(payload.data() + k * part, k == 1 ? static_cast<size_t>(static_cast<ptrdiff_t>(part) + delta) : part);
    w.EndChunk();
    w.WriteEnd();
    w.EndChunk();
  }
  w.EndChunk();
}

}  // namespace

// A compressing file writer told its chunks' sizes deflates the container
// while it is written, into the same file as without the plan, on any
// threads. Bytes that change no chunk's size keep the plan (3 more fill the
// padding); a plan that turns out wrong (a chunk longer, so past the
// planned size, or shorter) is dropped and the file is still the right one.
TEST(ZlibStreams, PlannedCompressedFileIsTheFileWithoutAPlan) {
  ScratchDir dir;
  const Bytes payload = Sample(kDeflateOneCallBytes + 9 * kDeflateSegmentBytes + 5, false);
  ChunkWriter measure;
  measure.OpenMeasuring();
  WriteNested(measure, payload, 0);
  const std::vector<uint32_t> sizes(measure.ChunkSizes(), measure.ChunkSizes() + measure.ChunkCount());
  ASSERT_EQ(sizes.size(), 7u);
  EXPECT_EQ(sizes[0], measure.Written());
  EXPECT_EQ(measure.Close(), 0);
  auto save = [&](const std::string& name, bool plan, ptrdiff_t delta, DeflateThreads threads) {
    ChunkWriter w;
    EXPECT_EQ(w.Open((dir / name).c_str(), 1, 0), 0);
    w.SetDeflateThreads(threads);
    if (plan) w.PlanChunks(sizes.data(), sizes.size());
    WriteNested(w, payload, delta);
    EXPECT_EQ(w.Close(), 0);
    return ReadWholeFile(dir / name);
  };
  for (ptrdiff_t delta : {ptrdiff_t{0}, ptrdiff_t{3}, ptrdiff_t{4}, ptrdiff_t{-70000}}) {
    const std::string unplanned = save("unplanned.bdb", false, delta, DeflateThreads::kMachine);
    for (DeflateThreads threads : {DeflateThreads::kOne, DeflateThreads::kMachine}) {
      SCOPED_TRACE(testing::Message() << "delta " << delta << " threads " << static_cast<int>(threads));
      const std::string planned = save("planned.bdb", true, delta, threads);
      EXPECT_TRUE(planned == unplanned);
      ChunkReader r;
      ASSERT_EQ(r.Open((dir / "planned.bdb").c_str(), nullptr, nullptr, 0), 0);
      r.EnterChunk();
      EXPECT_EQ(r.ReadInt(), 4);
      for (int k = 0; k < 3; ++k) {
        r.EnterChunk();
        r.EnterChunk();
        const size_t part = payload.size() / 4 + (k == 1 ? delta : 0);
        Bytes back(part);
        r.ReadBytes(back.data(), back.size());
        EXPECT_TRUE(std::equal(back.begin(), back.end(), payload.begin() + k * (payload.size() / 4)));
        r.LeaveChunk();
        r.LeaveChunk();
      }
      r.LeaveChunk();
      EXPECT_FALSE(r.Failed());
    }
  }
}
