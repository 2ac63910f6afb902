#include "core/ZlibStreams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/BlockMemory.h"

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
  return AllocFrom(static_cast<MemoryBlock*>(opaque), static_cast<size_t>(items) * size);
}

void ZFree(voidpf opaque, voidpf address) { FreeFrom(static_cast<MemoryBlock*>(opaque), address); }

// Room for one segment's raw deflate data ended by a sync flush.
size_t SegmentBound(size_t n) { return compressBound(static_cast<uLong>(n)) + 16; }

constexpr unsigned kMostThreads = 8;
constexpr size_t kBytesPerDeflater = size_t{1} << 20;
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

struct Segment {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  uLong adler = 0;
  int result = Z_OK;
};

// One worker's compressor: a raw deflate state made once and reset for each
// segment, so a worker pays for its state and the state's memory only once.
class SegmentDeflater {
public:
  explicit SegmentDeflater(MemoryBlock* block) : block_(block) { std::memset(&zs_, 0, sizeof zs_); }
  ~SegmentDeflater() {
    if (ready_) deflateEnd(&zs_);
  }
  SegmentDeflater(const SegmentDeflater&) = delete;
  SegmentDeflater& operator=(const SegmentDeflater&) = delete;

  // Deflates segment i of the input as raw deflate data on its own: the
  // last one ends the stream, the others end on a byte boundary (an empty
  // stored block) with the stream left open.
  void Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out);

private:
  MemoryBlock* block_;
  z_stream zs_;
  bool ready_ = false;
};

void SegmentDeflater::Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out) {
  const size_t begin = i * plan.size;
  const size_t length = std::min(plan.size, n - begin);
  const bool last = begin + length == n;
  out.adler = adler32(adler32(0, nullptr, 0), data + begin, static_cast<uInt>(length));
  const size_t room = SegmentBound(length);
  out.bytes = static_cast<uint8_t*>(AllocFrom(block_, room));
  if (out.bytes == nullptr) {
    out.result = Z_MEM_ERROR;
    return;
  }
  int result = Z_OK;
  if (ready_) {
    result = deflateReset(&zs_);
  } else {
    ZlibUseBlock(zs_, block_);
    result = deflateInit2(&zs_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    ready_ = result == Z_OK;
  }
  if (result == Z_OK) {
    zs_.next_in = const_cast<Bytef*>(data + begin);
    zs_.avail_in = static_cast<uInt>(length);
    zs_.next_out = out.bytes;
    zs_.avail_out = static_cast<uInt>(room);
    result = deflate(&zs_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (last)
      result = result == Z_STREAM_END ? Z_OK : (result == Z_OK ? Z_BUF_ERROR : result);
    else if (result == Z_OK && (zs_.avail_in != 0 || zs_.avail_out == 0))
      result = Z_BUF_ERROR;
    out.size = zs_.total_out;
  }
  out.result = result;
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
  if (n <= kDeflateOneCallBytes) return compressBound(static_cast<uLong>(n));
  const DeflateSegments plan = ZlibDeflateSegments(n);
  size_t bound = 2 + 4;  // stream header and checksum
  for (size_t begin = 0; begin < n; begin += plan.size) bound += SegmentBound(std::min(plan.size, n - begin));
  return bound;
}

int ZlibDeflate(MemoryBlock* block, const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                DeflateThreads threads) {
  *written = 0;
  if (n <= kDeflateOneCallBytes) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    ZlibUseBlock(zs, block);
    int result = deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) return result;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(ZlibDeflateBound(n));
    result = deflate(&zs, Z_FINISH);
    *written = zs.total_out;
    deflateEnd(&zs);
    return result == Z_STREAM_END ? Z_OK : (result == Z_OK ? Z_BUF_ERROR : result);
  }

  const DeflateSegments plan = ZlibDeflateSegments(n);
  const size_t count = plan.count;
  std::vector<Segment> segments(count);
  MemoryBlock* segmentBlock = threads == DeflateThreads::kMachine ? nullptr : block;
  std::atomic<size_t> next{0};
  // A compressor's state costs about as much memory as a few segments, so
  // a thread is only worth its state for a MiB of input or more.
  const size_t workers = std::min(count, (n + kBytesPerDeflater - 1) / kBytesPerDeflater);
  RunOnThreads(threads, workers, [&] {
    SegmentDeflater deflater(segmentBlock);
    for (size_t i = next++; i < count; i = next++) deflater.Run(data, n, plan, i, segments[i]);
  });

  int result = Z_OK;
  // The zlib header of the default level and window, no dictionary.
  uint8_t* p = out;
  *p++ = 0x78;
  *p++ = 0x9C;
  uLong adler = adler32(0, nullptr, 0);
  for (size_t i = 0; i < count; ++i) {
    Segment& s = segments[i];
    if (result == Z_OK && s.result != Z_OK) result = s.result;
    if (result == Z_OK) {
      std::memcpy(p, s.bytes, s.size);
      p += s.size;
      const size_t length = std::min(plan.size, n - i * plan.size);
      adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(length));
    }
    FreeFrom(segmentBlock, s.bytes);
  }
  if (result != Z_OK) return result;
  for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(adler >> shift);
  *written = static_cast<size_t>(p - out);
  return Z_OK;
}

bool ZlibInflateSegments(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize,
                         DeflateThreads threads) {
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
      sums[i] = adler32(adler32(0, nullptr, 0), out + begin, static_cast<uInt>(length));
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
