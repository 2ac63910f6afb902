// A packing file writer given a run of bytes in pieces packs a long
// container as one zlib stream while it is closed: the file reads back as
// the container written whole, its header states both sizes, the same
// container packed from one buffer makes the same file, a damaged stretch
// of the stream is refused as any damaged packed file is, and a run whose
// bytes cannot be had fails the save and leaves the old file. A short
// container with a run in pieces makes the file it makes written whole.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"

namespace {

// A run past the length a writer streams from, whose bytes pack but vary,
// of a length that needs padding after it.
const std::vector<uint8_t>& RunBytes() {
  static const std::vector<uint8_t> run = [] {
    std::vector<uint8_t> bytes(ChunkWriter::kStreamFrom + 4101);
    uint32_t x = 12345;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 64 == 0) x = x * 1103515245u + 12345u;
      bytes[i] = static_cast<uint8_t>((x >> (i % 24)) & 0x0F);
    }
    return bytes;
  }();
  return run;
}

// The first n bytes of the run in pieces of piece bytes; null from fail
// on.
ChunkWriter::PieceSource Pieces(size_t piece, size_t fail = SIZE_MAX, size_t n = RunBytes().size()) {
  return [piece, fail, n](size_t offset, size_t* length) -> const uint8_t* {
    if (offset >= fail) return nullptr;
    *length = std::min(piece, n - offset);
    return RunBytes().data() + offset;
  };
}

// A head chunk, the run in a chunk of its own between an int and an end
// item, and a tail chunk; the run whole, or in pieces from source.
void WriteContainer(ChunkWriter& w, const ChunkWriter::PieceSource* source) {
  w.BeginChunk(1, "root");
  w.BeginChunk(2, "head");
  w.WriteInt(7);
  w.WriteBytes("abc", 3);
  w.EndChunk();
  w.BeginChunk(3);
  w.WriteInt(static_cast<int32_t>(RunBytes().size()));
  if (source != nullptr)
    w.WriteFromSource(RunBytes().size(), *source);
  else
    w.WriteBytes(RunBytes().data(), RunBytes().size());
  w.WriteEnd();
  w.EndChunk();
  w.BeginChunk(4, "tail");
  w.WriteInt(-1);
  w.EndChunk();
  w.EndChunk();
}

std::vector<uint8_t> WholeContainer() {
  ChunkWriter w;
  EXPECT_EQ(w.Open("whole", 0, 1), 0);
  WriteContainer(w, nullptr);
  std::vector<uint8_t> bytes(w.GetBuffer(), w.GetBuffer() + w.GetSize());
  EXPECT_EQ(w.Close(), 0);
  return bytes;
}

int WriteStreamed(const std::string& path, const ChunkWriter::PieceSource& source, ChunkWriter* state = nullptr) {
  ChunkWriter own;
  ChunkWriter& w = state != nullptr ? *state : own;
  if (w.Open(path.c_str(), 1, 0) != 0) return -1;
  w.SetPacking(ZlibPacking::kFastest);
  WriteContainer(w, &source);
  return w.Close();
}

uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, 4);
  return word;
}

TEST(ChunkWriterStream, ARunInPiecesMakesTheContainerWrittenWhole) {
  const std::vector<uint8_t> whole = WholeContainer();
  ASSERT_GT(whole.size(), RunBytes().size());
  // Copied into a writer that does not stream.
  {
    ChunkWriter w;
    ASSERT_EQ(w.Open("pieces", 0, 1), 0);
    const ChunkWriter::PieceSource source = Pieces(1000);
    WriteContainer(w, &source);
    ASSERT_EQ(w.GetSize(), whole.size());
    EXPECT_EQ(std::memcmp(w.GetBuffer(), whole.data(), whole.size()), 0);
    EXPECT_EQ(w.Close(), 0);
  }
  // Packed as a stream into a file, in pieces of an odd length, and whole.
  for (const size_t piece : {size_t{65539}, size_t{1} << 22}) {
    SCOPED_TRACE(piece);
    ScratchDir dir;
    const std::string path = dir / "streamed.bin";
    ChunkWriter w;
    ASSERT_EQ(WriteStreamed(path, Pieces(piece), &w), 0);
    EXPECT_EQ(w.ContainerSize(), whole.size());
    EXPECT_EQ(w.ContainerCrc(), static_cast<uint32_t>(libdeflate_crc32(0, whole.data(), whole.size())));
    const std::string file = ReadWholeFile(path);
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(Word(file, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Word(file, 4), whole.size());
    EXPECT_EQ(Word(file, 8), file.size() - 12) << "the header's packed size is the stream's";
    EXPECT_LT(file.size(), whole.size() / 2) << "the container was not packed";
    ChunkReader r;
    ASSERT_EQ(r.Open(path.c_str()), 0);
    ASSERT_EQ(r.ContainerSize(), whole.size());
    const uint8_t* read = r.ContainerData();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::memcmp(read, whole.data(), whole.size()), 0);
    // The container packed from one buffer.
    const std::string again = dir / "whole.bin";
    ChunkWriter one;
    ASSERT_EQ(one.Open(again.c_str(), 1, 0), 0);
    one.SetPacking(ZlibPacking::kFastest);
    EXPECT_EQ(one.PackFinished(whole.data(), whole.size()), 0);
    ASSERT_EQ(one.Close(), 0);
    EXPECT_EQ(ReadWholeFile(again), file);
  }
}

TEST(ChunkWriterStream, AShortContainerWithARunInPiecesIsTheOneWrittenWhole) {
  ScratchDir dir;
  std::string files[2];
  for (int pieces = 0; pieces < 2; ++pieces) {
    const std::string path = dir / (pieces ? "pieces.bin" : "whole.bin");
    ChunkWriter w;
    ASSERT_EQ(w.Open(path.c_str(), 1, 0), 0);
    w.BeginChunk(1, "root");
    w.WriteInt(5);
    if (pieces)
      w.WriteFromSource(5001, Pieces(700, SIZE_MAX, 5001));
    else
      w.WriteBytes(RunBytes().data(), 5001);
    w.WriteEnd();
    w.EndChunk();
    ASSERT_EQ(w.Close(), 0);
    files[pieces] = ReadWholeFile(path);
  }
  EXPECT_GT(files[0].size(), 12u);
  EXPECT_EQ(files[1], files[0]);
}

TEST(ChunkWriterStream, ADamagedStretchOfTheStreamIsRefused) {
  ScratchDir dir;
  const std::string path = dir / "streamed.bin";
  ASSERT_EQ(WriteStreamed(path, Pieces(65536)), 0);
  std::string file = ReadWholeFile(path);
  file[12 + (file.size() - 12) / 2] ^= 0x5A;
  WriteWholeFile(path, file);
  LogCapture log;
  ChunkReader r;
  EXPECT_EQ(r.Open(path.c_str()), ChunkReader::kDamaged);
  EXPECT_NE(log.text.find("damaged zlib data"), std::string::npos) << log.text;
}

TEST(ChunkWriterStream, ARunWhoseBytesCannotBeHadFailsTheSave) {
  ScratchDir dir;
  const std::string path = dir / "streamed.bin";
  WriteWholeFile(path, "the old file");
  LogCapture log;
  EXPECT_EQ(WriteStreamed(path, Pieces(65536, RunBytes().size() / 2)), ChunkWriter::kWriteFailed);
  EXPECT_NE(log.text.find("cannot be had"), std::string::npos) << log.text;
  EXPECT_EQ(ReadWholeFile(path), "the old file");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"streamed.bin"}) << "the save's temporary was left behind";
}

}  // namespace
