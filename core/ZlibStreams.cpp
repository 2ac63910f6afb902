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

constexpr size_t kWindowBytes = 32 * 1024;
constexpr unsigned kMostThreads = 8;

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

  // Deflates segment i of the input as raw deflate data: the last one ends
  // the stream, the others end on a byte boundary with the stream left open.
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
  if (result == Z_OK && begin > 0) {
    const size_t window = std::min(kWindowBytes, begin);
    result = deflateSetDictionary(&zs_, data + begin - window, static_cast<uInt>(window));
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
                bool parallel) {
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
  MemoryBlock* segmentBlock = parallel ? nullptr : block;
  std::atomic<size_t> next{0};
  auto work = [&] {
    SegmentDeflater deflater(segmentBlock);
    for (size_t i = next++; i < count; i = next++) deflater.Run(data, n, plan, i, segments[i]);
  };
  std::vector<std::thread> helpers;
  if (parallel) {
    unsigned processors = std::max(1u, std::min(std::thread::hardware_concurrency(), kMostThreads));
    size_t extra = std::min<size_t>(count, processors) - 1;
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
