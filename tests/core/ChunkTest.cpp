/*
 * Tests the chunk container format by writing containers with ChunkWriter, into memory or to a
 * file, and reading them back with ChunkReader. The helpers write one nested sample, copy the
 * writer's bytes out, and turn a reader's walk into a text trace compared against kSampleTrace, so
 * a change in layout, compression or skipping shows up as a different string. The damage tests
 * overwrite one 32-bit word of a good container and expect exactly one log line that names an
 * offset. The writer tests check that a misused or failed writer makes Close return an error and
 * leaves the old file's bytes in place.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/MemoryBlock.h"
#include "core/ZlibStreams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// root(1, "root") { int 3; ab(10) { int 7; "xyz" }; (11) { abc(20) { int -1 };
// ""(21) {}; end }; end; "q" } -- the last raw byte leaves 3 bytes of padding.
void WriteSample(ChunkWriter& w) {
  // Root starts at 0. Its name "root" with the NUL fills 24..28 and is padded to 32, where the
  // data marker sits; the int item 3 takes 36..43, and chunk 10 starts at 44.
  w.BeginChunk(1, "root");
  w.WriteInt(3);
  // Chunk 10 starts at 44. Its name "ab" with the NUL ends at 71, the data marker is at 72, the
  // int item at 76..83, and "xyz" at 84..86 is padded to 88. The end marker at 88 closes it at 92.
  w.BeginChunk(10, "ab");
  w.WriteInt(7);
  w.WriteBytes("xyz", 3);
  w.EndChunk();
  // A null name gives no name fields, so the data marker follows the 20-byte header directly.
  w.BeginChunk(11, nullptr);
  w.BeginChunk(20, "abc");
  w.WriteInt(-1);
  w.EndChunk();
  // An empty name still stores its NUL, 25 bytes padded to 28, unlike the nameless chunk 11.
  w.BeginChunk(21, "");
  w.EndChunk();
  w.WriteEnd();
  w.EndChunk();
  w.WriteEnd();
  // The closing raw byte sits at 208 and ends at 209 (kSamplePayloadEnd). Three zero padding bytes
  // and root's end marker bring the total to 216.
  w.WriteBytes("q", 1);
  w.EndChunk();
}

// Root's size word at offset 4 holds this total, which is also the raw size that a compressed
// header states for the sample.
constexpr size_t kSampleSize = 216;
constexpr size_t kSamplePayloadEnd = 209;  // after "q"

std::string NameOf(const ChunkReader& r) {
  // A nameless chunk reads back with a null name, shown as "-", which keeps it apart from the
  // empty name shown as ''.
  return r.GetChunkName() ? std::string("'") + r.GetChunkName() + "'" : "-";
}

// Reads the sample's layout back as text; " ok" or " FAILED" at the end.
std::string Trace(ChunkReader& r) {
  std::ostringstream t;
  // The walk relies on a failed reader returning 0 from reads and 1 from AtEnd, so after damage
  // both loops stop and the trace still ends in " FAILED".
  r.EnterChunk();
  t << r.GetChunkId() << NameOf(r) << "[" << r.ReadInt();
  while (!r.AtEnd()) {
    r.EnterChunk();
    t << " " << r.GetChunkId() << NameOf(r) << "[";
    if (r.GetChunkId() == 10) {
      // The fourth byte stays zero so the three raw bytes print as a string; a failed read prints
      // nothing.
      char xyz[4] = {};
      t << r.ReadInt();
      r.ReadBytes(xyz, 3);
      t << " " << xyz;
    } else if (r.GetChunkId() == 11) {
      while (!r.AtEnd()) {
        r.EnterChunk();
        t << " " << r.GetChunkId() << NameOf(r) << "[";
        if (r.GetChunkId() == 20) t << r.ReadInt();
        r.LeaveChunk();
        t << "]";
      }
      // Chunk 11's nested list is closed by its own end-of-list item, read before leaving it.
      // Chunks 10, 20 and 21 carry none.
      t << (r.ReadEnd() ? " end" : " noend");
    }
    r.LeaveChunk();
    t << "]";
  }
  t << (r.ReadEnd() ? " end" : " noend");
  // q stays 0 when ReadBytes fails and prints as '0', so a failed last read differs from "q".
  char q = 0;
  r.ReadBytes(&q, 1);
  t << " " << (q ? q : '0');
  r.LeaveChunk();
  t << "]" << (r.Failed() ? " FAILED" : " ok");
  return t.str();
}

const char* const kSampleTrace =
    "1'root'[3 10'ab'[7 xyz] 11-[ 20'abc'[-1] 21''[] end] end q] ok";

// Every "mem" writer here passes 1 as the third Open argument, and log lines then name it "(mem)".
// Compress is called for plain writers too and must return 0. The bytes are copied out before
// Close.
Bytes WriteToMemory(bool compress, void (*fill)(ChunkWriter&) = WriteSample) {
  ChunkWriter w;
  EXPECT_EQ(w.Open("mem", compress, 1), 0);
  fill(w);
  EXPECT_EQ(w.Compress(), 0);
  Bytes out(w.GetBuffer(), w.GetBuffer() + w.GetSize());
  EXPECT_EQ(w.Close(), 0);
  return out;
}

// An empty vector may have no data pointer; a reader given none would look
// for a file.
const uint8_t* DataOf(const Bytes& bytes) {
  static const uint8_t kNone = 0;
  return bytes.empty() ? &kNone : bytes.data();
}

std::string TraceOf(const Bytes& bytes) {
  ChunkReader r;
  r.Open("mem", nullptr, DataOf(bytes), bytes.size());
  return Trace(r);
}

// A compressed container file around raw bytes, as any zlib would make it.
Bytes CompressWithZlib(const uint8_t* raw, size_t size) {
  // compressBound gives the largest zlib output for size bytes, so compress2 cannot run out of
  // room; packed then holds the real output length, to which the vector is cut.
  uLongf packed = compressBound(size);
  Bytes out(kCompressedHeaderSize + packed);
  EXPECT_EQ(compress2(out.data() + 12, &packed, raw, size, Z_DEFAULT_COMPRESSION), Z_OK);
  // The header words are the compressed mark, the raw size and the zlib size, copied in host byte
  // order; the Python test reads them as little-endian words.
  uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(size), static_cast<uint32_t>(packed)};
  std::memcpy(out.data(), header, 12);
  out.resize(12 + packed);
  return out;
}

// Overwrites one 32-bit word in place in host byte order; offset + 4 must not pass the end of b.
void PutWord(Bytes& b, size_t offset, uint32_t value) { std::memcpy(b.data() + offset, &value, 4); }

}  // namespace

TEST(Chunk, WorkedExampleIsByteForByte) {
  // The layout of chunk 2 holding int 5: start marker, size 36, id 2, zero words up to offset 20
  // with the name flag 0, data marker at 20, int marker and value, end marker.
  const uint8_t expected[36] = {0xAA, 0xAA, 0xAA, 0xAA, 0x24, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,    0,    0xBB, 0xBB, 0xBB, 0xBB, 0xDD, 0xDD, 0xDD, 0xDD, 5, 0, 0, 0,
                                0xCC, 0xCC, 0xCC, 0xCC};
  auto fill = [](ChunkWriter& w) {
    w.BeginChunk(2, nullptr);
    w.WriteInt(5);
    w.EndChunk();
  };
  Bytes mem = WriteToMemory(false, fill);
  EXPECT_EQ(mem, Bytes(expected, expected + 36));

  // The same chunk written to a file must give the identical 36 bytes, and GetSize reports them
  // before Close.
  ScratchDir dir;
  ChunkWriter w;
  ASSERT_EQ(w.Open((dir / "w.bin").c_str(), 0, 0), 0);
  fill(w);
  EXPECT_EQ(w.GetSize(), 36u);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(ReadWholeFile(dir / "w.bin"), std::string(reinterpret_cast<const char*>(expected), 36));
}

TEST(Chunk, NamesArePaddedToFourBytesFromTheStartMarker) {
  struct Case { const char* name; size_t dataMarkerAt; };
  // 24 header bytes, the name with its NUL, then padding.
  const Case cases[] = {{"ab", 28}, {"abc", 28}, {"", 28}, {"abcde", 32}, {nullptr, 20}};
  for (const Case& c : cases) {
    ChunkWriter w;
    w.Open("mem", 0, 1);
    w.BeginChunk(9, c.name);
    w.WriteBytes("odd", 3);  // raw bytes at the end: padded before the end marker
    w.EndChunk();
    const uint8_t* b = w.GetBuffer();
    uint32_t word;
    std::memcpy(&word, b + c.dataMarkerAt, 4);
    EXPECT_EQ(word, kChunkDataMarker) << (c.name ? c.name : "(none)");
    // Every padding byte between the name's NUL and the data marker must be zero.
    for (size_t i = (c.name ? 24 + std::strlen(c.name) + 1 : 20); i < c.dataMarkerAt; ++i)
      EXPECT_EQ(b[i], 0) << i;
    // The data marker, "odd" with one zero of padding, and the end marker take 12 bytes from the
    // marker's offset.
    size_t size = c.dataMarkerAt + 4 + 4 + 4;  // "odd" + one zero, end marker
    EXPECT_EQ(w.GetSize(), size);
    EXPECT_EQ(b[c.dataMarkerAt + 7], 0);
    std::memcpy(&word, b + size - 4, 4);
    EXPECT_EQ(word, kChunkEndMarker);

    ChunkReader r;
    ASSERT_EQ(r.Open("mem", nullptr, b, w.GetSize()), 0);
    r.EnterChunk();
    if (c.name)
      EXPECT_STREQ(r.GetChunkName(), c.name);
    else
      EXPECT_EQ(r.GetChunkName(), nullptr);
    char odd[3];
    EXPECT_TRUE(r.ReadBytes(odd, 3));
    EXPECT_TRUE(r.LeaveChunk());
    EXPECT_FALSE(r.Failed());
    w.Close();
  }
}

TEST(Chunk, WalksNestedChunksAndSkipsUnreadPayload) {
  Bytes plain = WriteToMemory(false);
  ASSERT_EQ(plain.size(), kSampleSize);
  EXPECT_EQ(TraceOf(plain), kSampleTrace);

  ChunkReader r;
  ASSERT_EQ(r.Open("mem", nullptr, plain.data(), plain.size()), 0);
  // Before EnterChunk the reader is outside every chunk, with id 0 and no name.
  EXPECT_EQ(r.GetChunkId(), 0u);
  EXPECT_EQ(r.GetChunkName(), nullptr);
  r.EnterChunk();
  EXPECT_EQ(r.ReadInt(), 3);
  // Leaving a chunk skips whatever of its payload was not read, here chunk 10's int and raw bytes.
  r.EnterChunk();  // 10: left at once, its items unread
  r.LeaveChunk();
  r.EnterChunk();  // 11: its nested chunks skipped whole
  EXPECT_EQ(r.GetChunkId(), 11u);
  EXPECT_EQ(r.GetChunkName(), nullptr);
  r.LeaveChunk();
  // LeaveChunk returns to the parent, so the current id is root's again.
  EXPECT_EQ(r.GetChunkId(), 1u);
  EXPECT_EQ(r.AtEnd(), 1);  // the end-of-list item is next
  EXPECT_EQ(r.AtEnd(), 1);  // and peeking consumed nothing
  EXPECT_TRUE(r.ReadEnd());
  // After root's end item, only "q" and its three padding bytes remain before root's end marker.
  EXPECT_EQ(r.Remaining(), 4u);  // "q" and its padding
  r.LeaveChunk();
  EXPECT_EQ(r.Depth(), 0);
  EXPECT_FALSE(r.Failed());
}

TEST(Chunk, CompressedAndPlainGiveTheSameWalk) {
  Bytes plain = WriteToMemory(false);
  Bytes packed = WriteToMemory(true);
  uint32_t header[3];
  // The packed header holds the mark, the raw size (216 here) and the zlib size, which with the 12
  // header bytes gives the file size.
  std::memcpy(header, packed.data(), 12);
  EXPECT_EQ(header[0], kChunkCompressedMark);
  EXPECT_EQ(header[1], plain.size());
  EXPECT_EQ(header[2] + 12, packed.size());
  EXPECT_EQ(TraceOf(packed), kSampleTrace);

  ChunkReader r;
  ASSERT_EQ(r.Open("mem", nullptr, packed.data(), packed.size()), 0);
  EXPECT_TRUE(r.IsCompressed());
}

TEST(Chunk, FileAndMemoryGiveTheSameWalk) {
  ScratchDir dir;
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "chunk test block");
  for (int compress = 0; compress < 2; ++compress) {
    ChunkWriter w(&block);
    ASSERT_EQ(w.Open((dir / "Sample.bdb").c_str(), compress, 0), 0);
    WriteSample(w);
    ASSERT_EQ(w.Close(), 0);
    std::string onDisk = ReadWholeFile(dir / "Sample.bdb");
    // A file holds the same bytes as the memory writer with the same compress setting, plain or
    // packed.
    EXPECT_EQ(Bytes(onDisk.begin(), onDisk.end()), WriteToMemory(compress != 0));

    // Opened through its folder, with the name in another case and "\".
    ChunkReader r(&block);
    ASSERT_EQ(r.Open("SAMPLE.BDB", dir.path.c_str()), 0);
    EXPECT_EQ(Trace(r), kSampleTrace);
    EXPECT_EQ(r.IsCompressed(), compress != 0);
  }
  ChunkReader missing;
  // A missing file makes Open return 1 and leaves the reader failed, so ReadInt then returns 0.
  EXPECT_EQ(missing.Open("nothing.bdb", dir.path.c_str()), 1);
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.ReadInt(), 0);
}

// A large file is read whole when it is opened: cut short by another
// program after that, it still reads as it was.
TEST(Chunk, AFileCutAfterItIsOpenedReadsAsItWas) {
  ScratchDir dir;
  // 6 MiB of bytes spread by a multiplicative hash, so the payload is not uniform.
  std::vector<uint8_t> payload(6u << 20);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  {
    const std::string file = dir / "Big.bdb";
    ChunkWriter w;
    ASSERT_EQ(w.Open(file.c_str(), 0, 0), 0);
    w.BeginChunk(1, "root");
    for (size_t at = 0; at < payload.size(); at += 4096) w.WriteBytes(payload.data() + at, 4096);
    w.EndChunk();
    ASSERT_EQ(w.Close(), 0);

    ChunkReader r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    // Cutting the file to 1 MiB after Open must not matter, since Open already read it whole.
    ASSERT_EQ(::truncate(file.c_str(), 1 << 20), 0);
    LogCapture log;
    std::vector<uint8_t> read(payload.size());
    // The payload is read only if the root chunk could be entered; Failed and the comparison then
    // show whether the original bytes came back.
    if (r.EnterChunk()) r.ReadBytes(read.data(), read.size());
    r.LeaveChunk();
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(log.lines, 0) << log.text;
    EXPECT_TRUE(read == payload);
  }
}

// Every cut of the plain sample: complete when it keeps all of the payload
// (only the end padding and the end marker may be missing), refused with one
// log line otherwise. The compressed form of each cut behaves the same, and
// every cut of the compressed file itself is refused.
TEST(Chunk, EveryTruncationReadsCompleteOrFailsCleanly) {
  LogCapture log;
  Bytes plain = WriteToMemory(false);
  for (size_t cut = 0; cut < plain.size(); ++cut) {
    // A cut at 209 keeps the whole payload, "q" included. Any shorter cut loses a payload byte and
    // must fail with exactly one log line.
    const bool complete = cut >= kSamplePayloadEnd;
    log.Clear();
    Bytes part(plain.begin(), plain.begin() + cut);
    std::string trace = TraceOf(part);
    if (complete) {
      EXPECT_EQ(trace, kSampleTrace) << cut;
      EXPECT_EQ(log.lines, 0) << cut << log.text;
    } else {
      EXPECT_NE(trace.find("FAILED"), std::string::npos) << cut;
      EXPECT_EQ(log.lines, 1) << cut << log.text;
      EXPECT_NE(log.text.find("(mem) offset "), std::string::npos) << log.text;
    }
    // The cut bytes wrapped as a valid zlib container must walk exactly like the plain cut, so
    // damage found after inflating is handled like damage in a plain file.
    Bytes packedCut = CompressWithZlib(part.data(), part.size());
    EXPECT_EQ(TraceOf(packedCut), trace) << cut;
  }

  Bytes packed = WriteToMemory(true);
  // Every cut of the packed file, down to 0 bytes, loses header or zlib bytes, so Open must refuse
  // it and log once.
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    log.Clear();
    Bytes part(packed.begin(), packed.begin() + cut);
    ChunkReader r;
    EXPECT_NE(r.Open("mem", nullptr, DataOf(part), part.size()), 0) << cut;
    EXPECT_TRUE(r.Failed());
    EXPECT_NE(Trace(r).find("FAILED"), std::string::npos);
    EXPECT_EQ(log.lines, 1) << cut << log.text;
  }
}

TEST(Chunk, DamagedPlainContainersNameTheOffset) {
  struct Case { size_t offset; uint32_t value; const char* expected; };
  // Each case overwrites the word at offset with value, using the sample offsets worked out in
  // WriteSample. The offset reported is where the reader stood, which can lie past the changed
  // word: the name flag at 16 is reported at 20, once it has been read.
  const Case cases[] = {
      {0, 0, "(mem) offset 0: not a chunk container: first word 0x00000000"},
      {16, 2, "(mem) offset 20: chunk name flag 2"},
      {20, 0x10000, "(mem) offset 24: needs 65536 bytes"},
      {28, 0x78, "(mem) offset 29: chunk name is not NUL-terminated"},
      {4, 217, "(mem) offset 4: chunk size 217 is not a valid chunk size"},
      {4, 400, "(mem) offset 4: chunk size 400 runs past the end of the data"},
      {32, 0, "(mem) offset 32: no chunk data marker: 0x00000000"},
      {36, 0, "(mem) offset 36: expected an int item, found 0x00000000"},
      {44, 0, "(mem) offset 44: expected an end-of-list item, found 0x00000000"},
      {48, 0x1000, "(mem) offset 48: chunk size 4096 runs past the end of the enclosing chunk"},
      {48, 44, "(mem) offset 84: needs 3 bytes, 0 left"},
      // Chunk 21 (at 160, its header 32 bytes) with no room for its end
      // marker, and running 4 bytes past its parent 11 (into its end marker).
      {164, 32, "(mem) offset 164: chunk size 32 is not a valid chunk size"},
      {164, 44, "(mem) offset 164: chunk size 44 runs past the end of the enclosing chunk"},
      {88, 0, "(mem) offset 88: no chunk end marker: 0x00000000 (chunk at offset 44)"},
  };
  Bytes plain = WriteToMemory(false);
  for (const Case& c : cases) {
    LogCapture log;
    Bytes bad = plain;
    PutWord(bad, c.offset, c.value);
    std::string trace = TraceOf(bad);
    EXPECT_NE(trace.find("FAILED"), std::string::npos) << c.expected;
    // rfind from position 0 checks that the log text starts with the expected message.
    EXPECT_EQ(log.text.rfind(c.expected, 0), 0u) << log.text;
    EXPECT_EQ(log.lines, 1);
  }
}

TEST(Chunk, DamagedCompressedHeadersAreRefusedBeforeInflating) {
  Bytes plain = WriteToMemory(false);
  Bytes good = CompressWithZlib(plain.data(), plain.size());
  // The zlib stream's length, used to state one byte more or one byte less than the real stream in
  // the packed-size cases.
  uint32_t packed = static_cast<uint32_t>(good.size() - 12);
  struct Case { size_t offset; uint32_t value; const char* expected; };
  // Each case changes the raw size at 4, the packed size at 8, or the last word of the stream,
  // which holds zlib's data check. Raw sizes 215 and 217 tell a stream that inflates past its
  // stated size from one that ends short of it.
  const Case cases[] = {
      {4, 0x7FFFFFFF, "(mem) offset 12: raw size 2147483647 is above the limit"},
      {4, 0x3FFFFFFF, "cannot come from"},
      {4, 0, "states 0 raw bytes"},
      {8, packed + 1, "only"},
      {4, kSampleSize - 1, "inflates to more than the stated 215 bytes"},
      {4, kSampleSize + 1, "inflates to 216 bytes, the header states 217"},
      {8, packed - 1, "zlib data ends early"},
      {good.size() - 4, 0, "damaged zlib data (incorrect data check)"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Bytes bad = good;
    PutWord(bad, c.offset, c.value);
    ChunkReader r;
    EXPECT_EQ(r.Open("mem", nullptr, bad.data(), bad.size()), ChunkReader::kDamaged) << c.expected;
    EXPECT_TRUE(r.Failed());
    EXPECT_NE(log.text.find(c.expected), std::string::npos) << log.text;
    // After a refused Open the reader is failed: EnterChunk is false, the id is 0 and AtEnd is 1,
    // and none of these adds a log line.
    EXPECT_EQ(r.EnterChunk(), false);
    EXPECT_EQ(r.GetChunkId(), 0u);
    EXPECT_EQ(r.AtEnd(), 1);
    EXPECT_EQ(log.lines, 1);
  }
}

TEST(Chunk, LogLineNamesTheFileOnDisk) {
  ScratchDir dir;
  Bytes plain = WriteToMemory(false);
  // Only the first 100 of the 216 bytes are written, so root's size word at 4 runs past the data,
  // and the log names the file by its full path.
  WriteWholeFile(dir / "cut.bdb", std::string(plain.begin(), plain.begin() + 100));
  LogCapture log;
  ChunkReader r;
  ASSERT_EQ(r.Open("cut.bdb", dir.path.c_str()), 0);
  EXPECT_NE(Trace(r).find("FAILED"), std::string::npos);
  EXPECT_EQ(log.text.rfind("(" + (dir / "cut.bdb") + ") offset 4: chunk size 216 runs past the end of the data", 0), 0u)
      << log.text;
}

TEST(Chunk, ReadCountChecksWhatIsLeftInTheChunk) {
  auto fill = [](ChunkWriter& w) {
    w.BeginChunk(1, nullptr);
    w.WriteInt(2);
    w.WriteBytes("abcdefgh", 8);
    w.WriteInt(3);
    w.WriteBytes("abcdefgh", 8);
    w.EndChunk();
  };
  Bytes bytes = WriteToMemory(false, fill);
  LogCapture log;
  ChunkReader r;
  r.Open("mem", nullptr, bytes.data(), bytes.size());
  r.EnterChunk();
  // ReadCount reads an int item and checks that count times 4 bytes fit in what is left of the
  // chunk: 2 × 4 = 8 fits in the 24 bytes remaining.
  EXPECT_EQ(r.ReadCount(4, 100, "word"), 2u);
  EXPECT_NE(r.ReadInPlace(8), nullptr);
  EXPECT_EQ(r.ReadCount(4, 100, "word"), 0u);  // 12 bytes do not fit in 8
  // A count that does not fit fails the reader and logs the count with its label, and later reads
  // return 0.
  EXPECT_TRUE(r.Failed());
  EXPECT_NE(log.text.find("word count 3"), std::string::npos) << log.text;
  EXPECT_EQ(r.ReadInt(), 0);
  EXPECT_EQ(r.ReadU32(), 0u);
}

TEST(Chunk, WriterRefusesMisuseAndLeavesTheOldFile) {
  ScratchDir dir;
  const std::string target = dir / "keep.bdb";
  WriteWholeFile(target, "old contents");
  LogCapture log;
  struct Case { void (*misuse)(ChunkWriter&); const char* expected; };
  // BeginChunk without EndChunk leaves a chunk open at Close, a second top-level BeginChunk is
  // refused, and a writer given nothing has no finished chunk.
  const Case cases[] = {
      {[](ChunkWriter& w) { w.WriteInt(1); }, "int item outside a chunk"},
      {[](ChunkWriter& w) { w.EndChunk(); }, "EndChunk without an open chunk"},
      {[](ChunkWriter& w) { w.BeginChunk(1); }, "1 chunks still open"},
      {[](ChunkWriter& w) {
         w.BeginChunk(1);
         w.EndChunk();
         w.BeginChunk(2);
       },
       "one top-level chunk"},
      {[](ChunkWriter&) {}, "no finished top-level chunk"},
  };
  for (int compress = 0; compress < 2; ++compress) {
    for (const Case& c : cases) {
      log.Clear();
      ChunkWriter w;
      ASSERT_EQ(w.Open(target.c_str(), compress, 0), 0);
      c.misuse(w);
      EXPECT_NE(w.Close(), 0) << c.expected;
      EXPECT_NE(log.text.find(c.expected), std::string::npos) << log.text;
      EXPECT_EQ(ReadWholeFile(target), "old contents");
    }
  }
  ChunkWriter w;
  // Open returns 1 when the target's folder does not exist.
  EXPECT_EQ(w.Open((dir / "no/such/folder/x.bdb").c_str(), 0, 0), 1);
  // Nothing but the target is left in the folder.
  int entries = 0;
  // After all the failed saves, no temporary file is left beside the target.
  for (auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

// The writer's named states follow its work: building until the top-level
// chunk ends, finished, packed once compressed, closed; misuse fails it
// until it is opened again.
TEST(Chunk, WriterStatesFollowItsWork) {
  using S = ChunkWriterState;
  LogCapture log;
  ChunkWriter w;
  // A new writer is closed, and Open moves it to building.
  EXPECT_EQ(w.State(), S::kClosed);
  ASSERT_EQ(w.Open("mem", 1, 1), 0);
  EXPECT_EQ(w.State(), S::kBuilding);
  w.BeginChunk(1, "root");
  w.WriteInt(3);
  EXPECT_EQ(w.State(), S::kBuilding);
  w.EndChunk();
  EXPECT_EQ(w.State(), S::kFinished);
  ASSERT_EQ(w.Compress(), 0);
  EXPECT_EQ(w.State(), S::kPacked);
  EXPECT_EQ(w.Compress(), 0);  // once is enough
  w.WriteInt(4);               // nothing goes into a packed container
  EXPECT_EQ(w.State(), S::kFailed);
  // Close of a failed writer returns kWriteFailed and keeps it failed, with no buffer, until the
  // next Open.
  EXPECT_EQ(w.Close(), ChunkWriter::kWriteFailed);
  EXPECT_EQ(w.State(), S::kFailed);
  EXPECT_EQ(w.GetBuffer(), nullptr);
  ASSERT_EQ(w.Open("mem", 0, 1), 0);
  EXPECT_EQ(w.State(), S::kBuilding);
  w.BeginChunk(1);
  w.EndChunk();
  EXPECT_EQ(w.State(), S::kFinished);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(w.State(), S::kClosed);
  // Only the WriteInt into the packed container was logged.
  EXPECT_EQ(log.lines, 1) << log.text;
}

TEST(Chunk, CompressReportsTheCompressedSize) {
  ChunkWriter w;
  ASSERT_EQ(w.Open("mem", 1, 1), 0);
  WriteSample(w);
  // Before Compress, GetSize is the raw container's 216 bytes, even in a compressing writer.
  EXPECT_EQ(w.GetSize(), kSampleSize);
  EXPECT_EQ(w.GetBuffer(), nullptr);  // nothing compressed yet
  ASSERT_EQ(w.Compress(), 0);
  uint32_t header[3];
  std::memcpy(header, w.GetBuffer(), 12);
  // After Compress, the size is the 12-byte header plus the zlib size it states.
  EXPECT_EQ(w.GetSize(), 12u + header[2]);
  EXPECT_EQ(w.Close(), 0);
}

// A finished plain container packed straight into a file is the file a
// compressing writer makes of it, small or large; a writer
// that is not an empty compressing file refuses it.
TEST(Chunk, PackingAFinishedContainerIsTheCompressedFile) {
  ScratchDir dir;
  // An empty payload and one of 1 MiB + 512 KiB + 5 bytes, so both a small and a large container
  // are packed.
  for (size_t payload : {size_t{0}, size_t{1024 * 1024 + 2 * 256 * 1024 + 5}}) {
    SCOPED_TRACE(payload);
    Bytes raw(payload);
    // Bytes that cycle every 11 and shift every 16 KiB, so they compress but are not constant.
    for (size_t i = 0; i < payload; ++i) raw[i] = static_cast<uint8_t>((i % 11) * 13 + (i >> 14));
    ChunkWriter plain;
    ASSERT_EQ(plain.Open("mem", 0, 1), 0);
    plain.BeginChunk(1, "root");
    plain.WriteBytes(raw.data(), raw.size());
    plain.WriteInt(7);
    plain.EndChunk();
    const Bytes container(plain.GetBuffer(), plain.GetBuffer() + plain.GetSize());
    ASSERT_EQ(plain.Close(), 0);

    const std::string direct = dir / "direct.bdb", packed = dir / "packed.bdb";
    ChunkWriter w;
    ASSERT_EQ(w.Open(direct.c_str(), 1, 0), 0);
    w.BeginChunk(1, "root");
    w.WriteBytes(raw.data(), raw.size());
    w.WriteInt(7);
    w.EndChunk();
    ASSERT_EQ(w.Close(), 0);
    ChunkWriter p;
    ASSERT_EQ(p.Open(packed.c_str(), 1, 0), 0);
    // PackFinished packs the finished plain container into this compressing file writer. Its size
    // and file must match the direct compressing write.
    ASSERT_EQ(p.PackFinished(container.data(), container.size()), 0);
    EXPECT_EQ(p.GetSize(), ReadWholeFile(direct).size());
    ASSERT_EQ(p.Close(), 0);
    EXPECT_EQ(ReadWholeFile(packed), ReadWholeFile(direct));
  }
  {
    LogCapture log;
    const uint8_t bytes[16] = {};
    ChunkWriter memory;
    ASSERT_EQ(memory.Open("mem", 1, 1), 0);
    // PackFinished is refused by a memory writer, by a plain file writer and by a compressing file
    // writer that has begun a chunk. The refused file writers fail Close and leave no file.
    EXPECT_NE(memory.PackFinished(bytes, sizeof bytes), 0);
    memory.Close();
    ChunkWriter plainFile;
    ASSERT_EQ(plainFile.Open((dir / "plain.bdb").c_str(), 0, 0), 0);
    EXPECT_NE(plainFile.PackFinished(bytes, sizeof bytes), 0);
    EXPECT_NE(plainFile.Close(), 0);
    ChunkWriter started;
    ASSERT_EQ(started.Open((dir / "started.bdb").c_str(), 1, 0), 0);
    started.BeginChunk(1);
    EXPECT_NE(started.PackFinished(bytes, sizeof bytes), 0);
    EXPECT_NE(started.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.bdb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "started.bdb"));
  }
}

// The compressed form is plain zlib that other tools read and write.
TEST(Chunk, CompressedFormMatchesPythonZlib) {
  // std::system returns nonzero when python3 or its zlib module is missing, and the test is then
  // skipped.
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  ScratchDir dir;
  for (int compress = 0; compress < 2; ++compress) {
    ChunkWriter w;
    ASSERT_EQ(w.Open((dir / (compress ? "packed.bdb" : "plain.bdb")).c_str(), compress, 0), 0);
    WriteSample(w);
    ASSERT_EQ(w.Close(), 0);
  }
  // The script checks the packed file's header against the plain file and inflates it to the plain
  // bytes. It then writes its own packed file at zlib level 9 with the same header, which the
  // reader must accept.
  const std::string check =
      "python3 -c 'import sys, zlib, struct\n"
      "d = open(sys.argv[1], \"rb\").read(); p = open(sys.argv[2], \"rb\").read()\n"
      "mark, raw, packed = struct.unpack(\"<III\", d[:12])\n"
      "assert mark == 0xFFFFFFFF and raw == len(p) and packed == len(d) - 12\n"
      "assert zlib.decompress(d[12:]) == p\n"
      "c = zlib.compress(p, 9)\n"
      "open(sys.argv[3], \"wb\").write(struct.pack(\"<III\", 0xFFFFFFFF, len(p), len(c)) + c)' " +
      (dir / "packed.bdb") + " " + (dir / "plain.bdb") + " " + (dir / "python.bdb");
  ASSERT_EQ(std::system(check.c_str()), 0);

  ChunkReader r;
  ASSERT_EQ(r.Open((dir / "python.bdb").c_str()), 0);
  EXPECT_TRUE(r.IsCompressed());
  // A different compression level still inflates to the same container and the same trace.
  EXPECT_EQ(Trace(r), kSampleTrace);
}
