#include "core/ZlibStreams.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BlockMemory.h"

#include <libdeflate.h>

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
  return AllocFrom(static_cast<MemoryBlock*>(opaque), static_cast<size_t>(items) * size);
}

void ZFree(voidpf opaque, voidpf address) { FreeFrom(static_cast<MemoryBlock*>(opaque), address); }

// Room for one segment's raw deflate data and the empty stored block that
// ends it on a byte boundary: above both zlib's bound and libdeflate's
// (which asks for 5 bytes for every 5,000 input bytes and 9 more), with 8
// bytes beyond what libdeflate is given for the ending.
size_t SegmentBound(size_t n) { return n + 5 * (n / 4096 + 1) + 32; }

constexpr unsigned kMostThreads = 8;
// zlib's default level (Z_DEFAULT_COMPRESSION), which libdeflate's levels
// follow.
constexpr int kDefaultLevel = 6;
constexpr size_t kBytesPerDeflater = size_t{1} << 20;
constexpr size_t kWalkScratchBytes = size_t{64} << 10;
// The end of every segment but the last: the length words of an empty
// stored block.
constexpr uint8_t kSegmentEnd[4] = {0x00, 0x00, 0xFF, 0xFF};

// Runs work on the calling thread and, with kMachine, on up to the
// machine's processors (no more than jobs) beside it.
template <typename Work>
void RunOnThreads(DeflateThreads threads, size_t jobs, Work work) {
  std::vector<std::thread> helpers;
  if (threads == DeflateThreads::kMachine) {
    unsigned processors = std::max(1u, std::min(std::thread::hardware_concurrency(), kMostThreads));
    size_t extra = std::min<size_t>(jobs, processors) - 1;
    for (size_t t = 0; t < extra; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (...) {
        break;  // the threads already running and this one do the rest
      }
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
}

// The Adler-32 checksum of n bytes, as zlib's adler32 gives it, from
// libdeflate's vectorised one.
uLong Adler32(const uint8_t* data, size_t n) { return libdeflate_adler32(1, data, n); }

struct Segment {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  uLong adler = 0;
  int result = Z_OK;
};

// One worker's compressor: a libdeflate compressor at the default level,
// made once and used for every segment the worker takes, and the inflater
// that finds where the segment's last block starts and ends.
class SegmentDeflater {
public:
  explicit SegmentDeflater(MemoryBlock* block) : block_(block) { std::memset(&walk_, 0, sizeof walk_); }
  ~SegmentDeflater() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
    if (walkReady_) inflateEnd(&walk_);
    std::free(scratch_);
  }
  SegmentDeflater(const SegmentDeflater&) = delete;
  SegmentDeflater& operator=(const SegmentDeflater&) = delete;

  // Deflates segment i of the input as raw deflate data on its own: the
  // last one ends the stream, the others end on a byte boundary (an empty
  // stored block) with the stream left open.
  void Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out);

private:
  bool Ready(size_t segmentSize);
  bool Reopen(uint8_t* bytes, size_t& size);

  MemoryBlock* block_;
  libdeflate_compressor* compressor_ = nullptr;
  z_stream walk_;
  bool walkReady_ = false;
  uint8_t* scratch_ = nullptr;  // the walk's inflated bytes, thrown away
  size_t scratchSize_ = 0;
};

bool SegmentDeflater::Ready(size_t segmentSize) {
  if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(kDefaultLevel);
  if (!walkReady_) {
    ZlibUseBlock(walk_, block_);
    walkReady_ = inflateInit2(&walk_, -MAX_WBITS) == Z_OK;
  }
  // The walk's output is thrown away and zlib keeps its own window, so a
  // part of a segment is room enough: fewer fresh pages for every worker.
  const size_t scratchSize = std::min(segmentSize, kWalkScratchBytes);
  if (scratchSize_ < scratchSize) {
    std::free(scratch_);
    scratch_ = static_cast<uint8_t*>(std::malloc(scratchSize));
    scratchSize_ = scratch_ != nullptr ? scratchSize : 0;
  }
  return compressor_ != nullptr && walkReady_ && scratch_ != nullptr;
}

// libdeflate ends what it deflates with a final block. Inflating the
// segment block by block finds that block's header, whose final bit is
// cleared, and the bit where its end code stops; an empty stored block
// from there on ends the segment on a byte boundary with its length words
// 00 00 FF FF. size grows by at most 5 bytes. False when the data does not
// inflate as one whole deflate stream of size bytes.
bool SegmentDeflater::Reopen(uint8_t* bytes, size_t& size) {
  if (inflateReset(&walk_) != Z_OK) return false;
  walk_.next_in = bytes;
  walk_.avail_in = static_cast<uInt>(size);
  size_t headerByte = 0;
  unsigned headerBit = 0;
  for (;;) {
    walk_.next_out = scratch_;
    walk_.avail_out = static_cast<uInt>(scratchSize_);
    const uInt before = walk_.avail_in;
    if (inflate(&walk_, Z_BLOCK) != Z_OK) return false;
    const unsigned unused = static_cast<unsigned>(walk_.data_type) & 7;
    const size_t used = static_cast<size_t>(walk_.next_in - bytes);
    if ((walk_.data_type & 128) != 0) {
      if ((walk_.data_type & 64) != 0) {
        // The end of the final block: it must be the end of the data.
        if (used != size) return false;
        bytes[headerByte] &= static_cast<uint8_t>(~(1u << headerBit));
        uint8_t* end = bytes + size;
        if (unused != 0) end[-1] &= static_cast<uint8_t>((1u << (8 - unused)) - 1);
        // The stored block's three header bits fit in the last byte's
        // unused bits, or take one more byte.
        if (unused < 3) *end++ = 0x00;
        std::memcpy(end, kSegmentEnd, sizeof kSegmentEnd);
        size = static_cast<size_t>(end + sizeof kSegmentEnd - bytes);
        return true;
      }
      // The next block's header starts at the first unused bit.
      headerByte = unused != 0 ? used - 1 : used;
      headerBit = unused != 0 ? 8 - unused : 0;
    } else if (walk_.avail_in == before && walk_.avail_out != 0) {
      return false;  // no progress: the data stops inside a block
    }
  }
}

void SegmentDeflater::Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out) {
  const size_t begin = i * plan.size;
  const size_t length = std::min(plan.size, n - begin);
  const bool last = begin + length == n;
  out.adler = Adler32(data + begin, length);
  if (!Ready(plan.size)) {
    out.result = Z_MEM_ERROR;
    return;
  }
  const size_t room = SegmentBound(length);
  out.bytes = static_cast<uint8_t*>(AllocFrom(block_, room));
  if (out.bytes == nullptr) {
    out.result = Z_MEM_ERROR;
    return;
  }
  out.size = libdeflate_deflate_compress(compressor_, data + begin, length, out.bytes, room - 8);
  if (out.size == 0)
    out.result = Z_BUF_ERROR;
  else if (!last && !Reopen(out.bytes, out.size))
    out.result = Z_DATA_ERROR;
  else
    out.result = Z_OK;
}

}  // namespace

void ZlibUseBlock(z_stream& zs, MemoryBlock* block) {
  if (block == nullptr) return;
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  zs.opaque = block;
}

DeflateSegments ZlibDeflateSegments(size_t n) {
  if (n <= kDeflateOneCallBytes) return {1, n};
  const size_t count = std::max<size_t>(2, (n + kDeflateSegmentBytes - 1) / kDeflateSegmentBytes);
  return {count, (n + count - 1) / count};
}

size_t ZlibDeflateBound(size_t n) {
  if (n <= kDeflateOneCallBytes) return libdeflate_zlib_compress_bound(nullptr, n);
  const DeflateSegments plan = ZlibDeflateSegments(n);
  size_t bound = 2 + 4;  // stream header and checksum
  for (size_t begin = 0; begin < n; begin += plan.size) bound += SegmentBound(std::min(plan.size, n - begin));
  return bound;
}

namespace {

// Deflates n bytes (more than one call takes) in segments on the given
// threads and hands the stream to sink in order: each segment as soon as it
// and those before it are done, so that few are held at once.
int DeflateSegmented(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
                     size_t* written, DeflateThreads threads) {
  const DeflateSegments plan = ZlibDeflateSegments(n);
  const size_t count = plan.count;
  std::vector<Segment> segments(count);
  std::vector<uint8_t> done(count, 0);
  MemoryBlock* segmentBlock = threads == DeflateThreads::kMachine ? nullptr : block;
  // The zlib header of the default level and window, no dictionary.
  static constexpr uint8_t kHeader[2] = {0x78, 0x9C};
  if (!sink(context, kHeader, sizeof kHeader)) return Z_ERRNO;
  size_t total = sizeof kHeader;
  uLong adler = adler32(0, nullptr, 0);
  int result = Z_OK;
  size_t handed = 0;  // the segments given to sink (or dropped after a failure)
  std::mutex order;
  std::atomic<bool> failed{false};
  // Called with order held: passes on every finished segment that follows
  // the last one passed on.
  auto handOn = [&] {
    for (; handed < count && done[handed]; ++handed) {
      Segment& s = segments[handed];
      if (result == Z_OK) result = s.result;
      if (result == Z_OK && !sink(context, s.bytes, s.size)) result = Z_ERRNO;
      if (result == Z_OK) {
        total += s.size;
        const size_t length = std::min(plan.size, n - handed * plan.size);
        adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(length));
      } else {
        failed = true;
      }
      FreeFrom(segmentBlock, s.bytes);
      s.bytes = nullptr;
    }
  };
  std::atomic<size_t> next{0};
  // A compressor's state costs about as much memory as a few segments, so
  // a thread is only worth its state for a MiB of input or more.
  const size_t workers = std::min(count, (n + kBytesPerDeflater - 1) / kBytesPerDeflater);
  RunOnThreads(threads, workers, [&] {
    SegmentDeflater deflater(segmentBlock);
    for (size_t i = next++; i < count; i = next++) {
      if (!failed) deflater.Run(data, n, plan, i, segments[i]);
      std::lock_guard<std::mutex> hold(order);
      done[i] = 1;
      handOn();
    }
  });
  if (result != Z_OK) return result;
  uint8_t trailer[4];
  for (int k = 0; k < 4; ++k) trailer[k] = static_cast<uint8_t>(adler >> (24 - 8 * k));
  if (!sink(context, trailer, sizeof trailer)) return Z_ERRNO;
  *written = total + sizeof trailer;
  return Z_OK;
}

// One libdeflate call at the default level into out (ZlibDeflateBound(n)
// bytes): a whole zlib stream, header and checksum included.
int DeflateOneCall(const uint8_t* data, size_t n, uint8_t* out, size_t* written) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDefaultLevel);
  if (compressor == nullptr) return Z_MEM_ERROR;
  *written = libdeflate_zlib_compress(compressor, data, n, out, ZlibDeflateBound(n));
  libdeflate_free_compressor(compressor);
  return *written != 0 ? Z_OK : Z_BUF_ERROR;
}

}  // namespace

int ZlibDeflate(MemoryBlock* block, const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                DeflateThreads threads) {
  *written = 0;
  if (n <= kDeflateOneCallBytes) return DeflateOneCall(data, n, out, written);
  uint8_t* p = out;
  return DeflateSegmented(
      block, data, n,
      [](void* context, const uint8_t* bytes, size_t size) {
        uint8_t*& at = *static_cast<uint8_t**>(context);
        std::memcpy(at, bytes, size);
        at += size;
        return true;
      },
      &p, written, threads);
}

int ZlibDeflateTo(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
                  size_t* written, DeflateThreads threads) {
  *written = 0;
  if (n > kDeflateOneCallBytes) return DeflateSegmented(block, data, n, sink, context, written, threads);
  uint8_t* out = static_cast<uint8_t*>(AllocFrom(block, ZlibDeflateBound(n)));
  if (out == nullptr) return Z_MEM_ERROR;
  size_t size = 0;
  int result = DeflateOneCall(data, n, out, &size);
  if (result == Z_OK && !sink(context, out, size)) result = Z_ERRNO;
  if (result == Z_OK) *written = size;
  FreeFrom(block, out);
  return result;
}

bool ZlibInflateSegments(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize,
                         DeflateThreads threads, PackedRelease release, void* context) {
  const DeflateSegments plan = ZlibDeflateSegments(rawSize);
  if (plan.count < 2 || packedSize < 2 + 4) return false;
  // The header ZlibDeflate writes: deflate with a 32 KiB window, no
  // dictionary.
  if (packed[0] != 0x78 || ((packed[0] << 8) | packed[1]) % 31 != 0 || (packed[1] & 0x20) != 0) return false;
  const uint8_t* body = packed + 2;
  const size_t bodySize = packedSize - 2 - 4;
  // Each segment but the last ends with the stored block's length words;
  // the same four bytes anywhere else (inside a stored block, by chance in
  // coded data) make the count come out wrong, and the stream is then
  // inflated in one go.
  std::vector<size_t> starts;
  starts.reserve(plan.count + 1);
  starts.push_back(0);
  for (size_t at = 0; at + sizeof kSegmentEnd <= bodySize;) {
    const void* hit = memmem(body + at, bodySize - at, kSegmentEnd, sizeof kSegmentEnd);
    if (hit == nullptr) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - body) + sizeof kSegmentEnd;
    if (starts.size() == plan.count) return false;
    starts.push_back(at);
  }
  if (starts.size() != plan.count) return false;
  starts.push_back(bodySize);

  std::vector<uLong> sums(plan.count, 0);
  std::atomic<bool> good{true};
  std::atomic<size_t> next{0};
  RunOnThreads(threads, plan.count, [&] {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
      good = false;
      return;
    }
    for (size_t i = next++; i < plan.count && good; i = next++) {
      if (i > 0 && inflateReset(&zs) != Z_OK) {
        good = false;
        break;
      }
      const size_t begin = i * plan.size;
      const size_t length = std::min(plan.size, rawSize - begin);
      const bool last = i + 1 == plan.count;
      zs.next_in = const_cast<Bytef*>(body + starts[i]);
      zs.avail_in = static_cast<uInt>(starts[i + 1] - starts[i]);
      zs.next_out = out + begin;
      zs.avail_out = static_cast<uInt>(length);
      const int result = inflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
      const bool ended = last ? result == Z_STREAM_END : (result == Z_OK || result == Z_BUF_ERROR);
      if (!ended || zs.avail_in != 0 || zs.avail_out != 0) {
        good = false;
        break;
      }
      sums[i] = Adler32(out + begin, length);
      if (release != nullptr) release(context, 2 + starts[i], 2 + starts[i + 1]);
    }
    inflateEnd(&zs);
  });
  if (!good) return false;
  uLong adler = adler32(0, nullptr, 0);
  for (size_t i = 0; i < plan.count; ++i)
    adler = adler32_combine(adler, sums[i], static_cast<z_off_t>(std::min(plan.size, rawSize - i * plan.size)));
  const uint8_t* trailer = packed + packedSize - 4;
  const uLong stated = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) | (uLong{trailer[2]} << 8) | trailer[3];
  return adler == stated;
}
