#include "core/ZlibStreams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/BlockMemory.h"
#include "core/WorkerPool.h"

#include <libdeflate.h>

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
  return AllocFrom(static_cast<MemoryBlock*>(opaque), static_cast<size_t>(items) * size);
}

void ZFree(voidpf opaque, voidpf address) { FreeFrom(static_cast<MemoryBlock*>(opaque), address); }

// zlib's default level (Z_DEFAULT_COMPRESSION), which libdeflate's levels
// follow.
constexpr int kDefaultLevel = 6;

// Room for one segment's raw deflate data and the empty stored block that
// ends it on a byte boundary: above both zlib's bound and libdeflate's
// (which asks for 5 bytes for every 5,000 input bytes and 9 more), with 8
// bytes beyond what libdeflate is given for the ending.
size_t SegmentBound(size_t n) { return n + 5 * (n / 4096 + 1) + 32; }

// The end of every segment but the last: the length words of an empty
// stored block.
constexpr uint8_t kSegmentEnd[4] = {0x00, 0x00, 0xFF, 0xFF};

struct Segment {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  uLong adler = 0;
  int result = Z_OK;
};

// What one thread packs with, made at its first use and kept for the
// thread's life: a compressor at the default level, a raw inflater and its
// output room for finding a segment's last block. Making them afresh for
// every segment would cost more than the segment's own work.
class PackTools {
public:
  ~PackTools() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
    if (inflaterReady_) inflateEnd(&inflater_);
  }
  libdeflate_compressor* Compressor() {
    if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(kDefaultLevel);
    return compressor_;
  }
  z_stream* Inflater() {
    if (inflaterReady_) return inflateReset(&inflater_) == Z_OK ? &inflater_ : nullptr;
    std::memset(&inflater_, 0, sizeof inflater_);
    inflaterReady_ = inflateInit2(&inflater_, -15) == Z_OK;
    return inflaterReady_ ? &inflater_ : nullptr;
  }
  // Room for n bytes; null when there is no memory.
  uint8_t* Room(size_t n) {
    try {
      if (room_.size() < n) room_.resize(n);
    } catch (...) {
      return nullptr;
    }
    return room_.data();
  }

private:
  libdeflate_compressor* compressor_ = nullptr;
  z_stream inflater_;
  bool inflaterReady_ = false;
  std::vector<uint8_t> room_;
};

PackTools& ThreadPackTools() {
  thread_local PackTools tools;
  return tools;
}

// Where the last block of the raw deflate data [bytes, bytes + size) starts
// and where the data ends, in bits from the front: zlib's inflate, told to
// stop at every block boundary, says at each one how many bits of the last
// byte it took are unused. The data must inflate to exactly length bytes.
bool FindFinalBlock(const uint8_t* bytes, size_t size, size_t length, size_t* headerBit, size_t* endBit) {
  PackTools& tools = ThreadPackTools();
  uint8_t* out = tools.Room(length + 1);
  z_stream* zs = tools.Inflater();
  if (out == nullptr || zs == nullptr) return false;
  zs->next_in = const_cast<Bytef*>(bytes);
  zs->avail_in = static_cast<uInt>(size);
  zs->next_out = out;
  zs->avail_out = static_cast<uInt>(length + 1);
  *headerBit = 0;  // the first block's header is never reported: it starts the data
  bool ended = false;
  int result;
  while ((result = inflate(zs, Z_BLOCK)) == Z_OK) {
    const unsigned unused = static_cast<unsigned>(zs->data_type) & 63;
    if ((zs->data_type & 128) == 0 || unused > 7) continue;
    const size_t bit = zs->total_in * 8 - unused;
    // At a boundary: another block follows (its header starts here), or
    // the last block has ended.
    if ((zs->data_type & 64) == 0) {
      *headerBit = bit;
    } else {
      *endBit = bit;
      ended = true;
    }
  }
  return result == Z_STREAM_END && ended && zs->total_out == length;
}

// libdeflate ends what it deflates with a final block: that block's final
// bit is cleared, and an empty stored block from the bit where its end code
// stops ends the segment on a byte boundary with its length words
// 00 00 FF FF. size grows by at most 5 bytes. False when the data is not one
// whole deflate stream of size bytes that inflates to length bytes.
bool ReopenSegment(uint8_t* bytes, size_t& size, size_t length) {
  size_t header = 0, endBit = 0;
  if (!FindFinalBlock(bytes, size, length, &header, &endBit) || (endBit + 7) / 8 != size) return false;
  bytes[header / 8] &= static_cast<uint8_t>(~(1u << (header % 8)));
  const unsigned unused = static_cast<unsigned>(size * 8 - endBit);
  uint8_t* end = bytes + size;
  if (unused != 0) end[-1] &= static_cast<uint8_t>((1u << (8 - unused)) - 1);
  // The stored block's three header bits fit in the last byte's unused
  // bits, or take one more byte.
  if (unused < 3) *end++ = 0x00;
  std::memcpy(end, kSegmentEnd, sizeof kSegmentEnd);
  size = static_cast<size_t>(end + sizeof kSegmentEnd - bytes);
  return true;
}

// Deflates segment i of the input as raw deflate data on its own: the last
// one ends the stream, the others end on a byte boundary with the stream
// left open.
void DeflateSegment(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out) {
  const size_t begin = i * plan.size;
  const size_t length = std::min(plan.size, n - begin);
  out.adler = libdeflate_adler32(1, data + begin, length);
  const size_t room = SegmentBound(length);
  out.bytes.reset(new (std::nothrow) uint8_t[room]);
  libdeflate_compressor* compressor = ThreadPackTools().Compressor();
  if (out.bytes == nullptr || compressor == nullptr) {
    out.result = Z_MEM_ERROR;
    return;
  }
  out.size = libdeflate_deflate_compress(compressor, data + begin, length, out.bytes.get(), room - 8);
  if (out.size == 0)
    out.result = Z_BUF_ERROR;
  else if (begin + length != n && !ReopenSegment(out.bytes.get(), out.size, length))
    out.result = Z_DATA_ERROR;
}

// A large input: the segments deflated on the pool, then laid one after
// the other behind the zlib header, the combined checksum behind them.
int DeflateSegmented(const uint8_t* data, size_t n, uint8_t* out, size_t* written, DeflateThreads threads) {
  const DeflateSegments plan = ZlibDeflateSegments(n);
  std::vector<Segment> segments(plan.count);
  // Every thread gets a whole segment at least: the pool is only asked
  // past kDeflateOneCallBytes, where there are four or more.
  RunJobs(plan.count, threads == DeflateThreads::kMachine ? kMostPoolHelpers : 0,
          [&](size_t i) { DeflateSegment(data, n, plan, i, segments[i]); });
  // The zlib header of the default level and window, no dictionary.
  uint8_t* at = out;
  *at++ = 0x78;
  *at++ = 0x9C;
  uLong adler = 1;
  for (size_t i = 0; i < plan.count; ++i) {
    const Segment& s = segments[i];
    if (s.result != Z_OK) return s.result;
    std::memcpy(at, s.bytes.get(), s.size);
    at += s.size;
    adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(std::min(plan.size, n - i * plan.size)));
  }
  for (int k = 0; k < 4; ++k) *at++ = static_cast<uint8_t>(adler >> (24 - 8 * k));
  *written = static_cast<size_t>(at - out);
  return Z_OK;
}

}  // namespace

DeflateScratch::DeflateScratch(uint8_t*, size_t) {}

DeflateScratch::~DeflateScratch() = default;

size_t DeflateScratch::Used() const { return 0; }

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

int ZlibDeflate(const uint8_t* data, size_t n, uint8_t* out, size_t* written, DeflateThreads threads) {
  *written = 0;
  if (n > kDeflateOneCallBytes) return DeflateSegmented(data, n, out, written, threads);
  libdeflate_compressor* compressor = ThreadPackTools().Compressor();
  if (compressor == nullptr) return Z_MEM_ERROR;
  *written = libdeflate_zlib_compress(compressor, data, n, out, ZlibDeflateBound(n));
  return *written != 0 ? Z_OK : Z_BUF_ERROR;
}

bool ZlibInflate(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize) {
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) return false;
  const libdeflate_result result = libdeflate_zlib_decompress(inflater, packed, packedSize, out, rawSize, nullptr);
  libdeflate_free_decompressor(inflater);
  return result == LIBDEFLATE_SUCCESS;
}
