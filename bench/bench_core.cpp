// Core benchmarks: the chunk container written and read in memory, plain and
// compressed, beside zlib's own deflate and inflate of the same bytes. The
// compressed read should cost little more than the inflate inside it (aim:
// within 1.2x). chunk_vs_gzip.sh adds gzip -6 and gunzip on the same bytes.
//
//   bench_core                          run the benchmarks
//   bench_core --write-sample=PATH      write the plain sample container
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/ZlibStreams.h"
#include "platform/CrtRandom.h"

namespace {

// A database-shaped sample of about 4 MB: 32 tables of 8 columns of 4096
// rows; int columns of small values and text columns of short names, which
// compress about as well as the game's own files.
struct Sample {
  std::vector<std::vector<int32_t>> ints;
  std::vector<std::string> texts;
};

constexpr int kTables = 32;
constexpr int kColumns = 8;
constexpr int kRows = 4096;

const Sample& GetSample() {
  static Sample sample = [] {
    Sample s;
    platform::CrtRandom random(12345);
    for (int t = 0; t < kTables; ++t) {
      for (int c = 0; c < kColumns; ++c) {
        std::vector<int32_t> column(kRows);
        for (int32_t& v : column) v = random.Next() % (c + 1) * 1000 + random.Next() % 100;
        s.ints.push_back(std::move(column));
      }
      std::string text;
      static const char* const kSyllables[] = {"ka", "ro", "mi", "dan", "el", "tur", "vo", "sen"};
      for (int r = 0; r < kRows; ++r) {
        for (int k = 0; k < 3; ++k) text += kSyllables[random.Next() % 8];
        text += '\0';
      }
      s.texts.push_back(std::move(text));
    }
    return s;
  }();
  return sample;
}

void WriteSample(ChunkWriter& w) {
  const Sample& s = GetSample();
  w.BeginChunk(0, "brimlox database");
  w.WriteInt(kTables);
  for (int t = 0; t < kTables; ++t) {
    w.BeginChunk(16, "table");
    w.WriteInt(kColumns);
    for (int c = 0; c < kColumns; ++c) {
      const auto& column = s.ints[t * kColumns + c];
      w.BeginChunk(34, nullptr);
      w.WriteInt(kRows);
      w.WriteBytes(column.data(), column.size() * 4);
      w.EndChunk();
    }
    w.BeginChunk(35, nullptr);
    w.WriteInt(static_cast<int32_t>(s.texts[t].size()));
    w.WriteBytes(s.texts[t].data(), s.texts[t].size());
    w.EndChunk();
    w.WriteEnd();
    w.EndChunk();
  }
  w.WriteEnd();
  w.EndChunk();
}

// Reads the sample back into buffers of its own; returns the bytes read.
size_t ReadSample(ChunkReader& r, std::vector<int32_t>& ints, std::vector<char>& text) {
  size_t bytes = 0;
  r.EnterChunk();
  int tables = r.ReadInt();
  for (int t = 0; t < tables && !r.AtEnd(); ++t) {
    r.EnterChunk();
    int columns = r.ReadInt();
    for (int c = 0; c < columns; ++c) {
      r.EnterChunk();
      uint32_t rows = r.ReadCount(4, 1u << 24, "row");
      ints.resize(rows);
      r.ReadBytes(ints.data(), rows * 4u);
      bytes += rows * 4u;
      r.LeaveChunk();
    }
    r.EnterChunk();
    uint32_t length = r.ReadCount(1, 1u << 26, "text byte");
    text.resize(length);
    r.ReadBytes(text.data(), length);
    bytes += length;
    r.LeaveChunk();
    r.ReadEnd();
    r.LeaveChunk();
  }
  r.ReadEnd();
  r.LeaveChunk();
  return r.Failed() ? 0 : bytes;
}

std::vector<uint8_t> Container(bool compress) {
  ChunkWriter w;
  w.Open("sample", compress, 1);
  WriteSample(w);
  w.Compress();
  std::vector<uint8_t> out(w.GetBuffer(), w.GetBuffer() + w.GetSize());
  w.Close();
  return out;
}

const std::vector<uint8_t>& Plain() {
  static std::vector<uint8_t> plain = Container(false);
  return plain;
}

const std::vector<uint8_t>& Packed() {
  static std::vector<uint8_t> packed = Container(true);
  return packed;
}

void Rate(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["size_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ChunkWritePlain(benchmark::State& state) {
  for (auto _ : state) {
    ChunkWriter w;
    w.Open("sample", 0, 1);
    WriteSample(w);
    benchmark::DoNotOptimize(w.GetBuffer());
    if (w.GetSize() != Plain().size()) state.SkipWithError("short write");
    w.Close();
  }
  Rate(state, Plain().size());
}

void BM_ChunkWriteCompressed(benchmark::State& state) {
  for (auto _ : state) {
    ChunkWriter w;
    w.Open("sample", 1, 1);
    WriteSample(w);
    w.Compress();
    benchmark::DoNotOptimize(w.GetBuffer());
    w.Close();
  }
  Rate(state, Plain().size());
}

void BM_ChunkReadPlain(benchmark::State& state) {
  std::vector<int32_t> ints;
  std::vector<char> text;
  for (auto _ : state) {
    ChunkReader r;
    r.Open("sample", nullptr, Plain().data(), Plain().size());
    if (ReadSample(r, ints, text) == 0) state.SkipWithError("read failed");
  }
  Rate(state, Plain().size());
}

void BM_ChunkReadCompressed(benchmark::State& state) {
  std::vector<int32_t> ints;
  std::vector<char> text;
  for (auto _ : state) {
    ChunkReader r;
    r.Open("sample", nullptr, Packed().data(), Packed().size());
    if (ReadSample(r, ints, text) == 0) state.SkipWithError("read failed");
  }
  Rate(state, Plain().size());
}

// The same from a file (through the page cache): the whole file is read and
// inflated in one go.
void BM_ChunkReadCompressedFile(benchmark::State& state) {
  char path[] = "/tmp/bench_chunk_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, Packed().data(), Packed().size()) != static_cast<ssize_t>(Packed().size())) {
    state.SkipWithError("cannot write the sample file");
    return;
  }
  close(fd);
  std::vector<int32_t> ints;
  std::vector<char> text;
  for (auto _ : state) {
    ChunkReader r;
    r.Open(path);
    if (ReadSample(r, ints, text) == 0) state.SkipWithError("read failed");
  }
  unlink(path);
  Rate(state, Plain().size());
}

void BM_ZlibDeflate(benchmark::State& state) {
  const auto& plain = Plain();
  std::vector<uint8_t> out(compressBound(plain.size()));
  for (auto _ : state) {
    uLongf size = out.size();
    compress2(out.data(), &size, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(size);
  }
  Rate(state, plain.size());
}

void BM_ZlibInflate(benchmark::State& state) {
  const auto& packed = Packed();
  std::vector<uint8_t> out(Plain().size());
  for (auto _ : state) {
    // A fresh buffer each time, as the reader allocates one per file.
    std::vector<uint8_t> fresh(out.size());
    uLongf size = fresh.size();
    uncompress(fresh.data(), &size, packed.data() + 12, packed.size() - 12);
    benchmark::DoNotOptimize(fresh.data());
  }
  Rate(state, Plain().size());
}

// Every chunk file the game ships under data/ (race worlds, horses, the
// sample databases), each opened from its file (inflated when packed) and
// walked chunk by chunk. Run from the source folder, or with ZD_SOURCE_DIR
// set to it.
void WalkChunks(ChunkReader& r) {
  while (!r.AtEnd()) {
    r.EnterChunk();
    WalkChunks(r);
    r.LeaveChunk();
  }
}

void BM_LoadShippedChunkFiles(benchmark::State& state) {
  const char* root = std::getenv("ZD_SOURCE_DIR");
  const std::string data = std::string(root != nullptr ? root : ".") + "/data";
  std::vector<std::string> files;
  const std::string list = "find '" + data + "' -type f";
  if (std::FILE* p = popen(list.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      std::string path(line);
      while (!path.empty() && path.back() == '\n') path.pop_back();
      uint32_t first = 0;
      if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        if (std::fread(&first, 4, 1, f) == 1 && (first == 0xAAAAAAAAu || first == 0xFFFFFFFFu)) files.push_back(path);
        std::fclose(f);
      }
    }
    pclose(p);
  }
  if (files.empty()) {
    state.SkipWithError("no chunk files found (set ZD_SOURCE_DIR)");
    return;
  }
  for (auto _ : state) {
    for (const std::string& path : files) {
      ChunkReader r;
      if (r.Open(path.c_str()) != 0) state.SkipWithError("open failed");
      WalkChunks(r);
      if (r.Failed()) state.SkipWithError("read failed");
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}

// Packing a container of a season's size (the first 1.33 MB of the sample).
void BM_PackSeasonSized(benchmark::State& state) {
  const size_t n = std::min<size_t>(Plain().size(), 1333700);
  std::vector<uint8_t> packed(ZlibDeflateBound(n));
  for (auto _ : state) {
    size_t packedSize = 0;
    if (ZlibDeflate(Plain().data(), n, packed.data(), &packedSize) != Z_OK) state.SkipWithError("pack failed");
  }
  Rate(state, n);
}

BENCHMARK(BM_LoadShippedChunkFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackSeasonSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkWritePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkWriteCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkReadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkReadCompressedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-sample=", 15) == 0) {
      FILE* f = std::fopen(argv[i] + 15, "wb");
      if (!f) return 1;
      bool ok = std::fwrite(Plain().data(), 1, Plain().size(), f) == Plain().size();
      return std::fclose(f) == 0 && ok ? 0 : 1;
    }
  }
  // Build the samples before any timing starts.
  Plain();
  Packed();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
