#include "core/ZlibStreams.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BlockMemory.h"
#include "core/DeflateBlocks.h"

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
// The end of every segment but the last: the length words of an empty
// stored block.
constexpr uint8_t kSegmentEnd[4] = {0x00, 0x00, 0xFF, 0xFF};

// The processors this process may run on (a process held to some of the
// machine's gains nothing from more threads than it has processors).
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

// Runs work on the calling thread and, with kMachine, on up to the
// processors it may use (no more than jobs) beside it.
template <typename Work>
void RunOnThreads(DeflateThreads threads, size_t jobs, Work work) {
  std::vector<std::thread> helpers;
  if (threads == DeflateThreads::kMachine) {
    unsigned processors = std::max(1u, std::min(UsableProcessors(), kMostThreads));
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

// libdeflate ends what it deflates with a final block. Walking the
// segment's blocks finds that block's header, whose final bit is cleared,
// and the bit where its end code stops; an empty stored block from there on
// ends the segment on a byte boundary with its length words 00 00 FF FF.
// size grows by at most 5 bytes. False when the data is not one whole
// deflate stream of size bytes.
bool ReopenSegment(uint8_t* bytes, size_t& size) {
  DeflateFinalBlock last;
  if (!FindFinalDeflateBlock(bytes, size, &last) || (last.end + 7) / 8 != size) return false;
  bytes[last.header / 8] &= static_cast<uint8_t>(~(1u << (last.header % 8)));
  const unsigned unused = static_cast<unsigned>(size * 8 - last.end);
  uint8_t* end = bytes + size;
  if (unused != 0) end[-1] &= static_cast<uint8_t>((1u << (8 - unused)) - 1);
  // The stored block's three header bits fit in the last byte's unused
  // bits, or take one more byte.
  if (unused < 3) *end++ = 0x00;
  std::memcpy(end, kSegmentEnd, sizeof kSegmentEnd);
  size = static_cast<size_t>(end + sizeof kSegmentEnd - bytes);
  return true;
}

// One worker's compressor: a libdeflate compressor at the default level,
// made once and used for every segment the worker takes.
class SegmentDeflater {
public:
  explicit SegmentDeflater(MemoryBlock* block) : block_(block) {}
  ~SegmentDeflater() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
  }
  SegmentDeflater(const SegmentDeflater&) = delete;
  SegmentDeflater& operator=(const SegmentDeflater&) = delete;

  // Deflates segment i of the input as raw deflate data on its own: the
  // last one ends the stream, the others end on a byte boundary (an empty
  // stored block) with the stream left open.
  void Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out);

private:
  MemoryBlock* block_;
  libdeflate_compressor* compressor_ = nullptr;
};

void SegmentDeflater::Run(const uint8_t* data, size_t n, const DeflateSegments& plan, size_t i, Segment& out) {
  const size_t begin = i * plan.size;
  const size_t length = std::min(plan.size, n - begin);
  const bool last = begin + length == n;
  out.adler = Adler32(data + begin, length);
  if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(kDefaultLevel);
  if (compressor_ == nullptr) {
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
  else if (!last && !ReopenSegment(out.bytes, out.size))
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

// A segmented deflate's shared state: the plan, the finished segments not
// yet handed on, and the workers.
struct DeflateStream::State {
  MemoryBlock* segmentBlock = nullptr;
  const uint8_t* data = nullptr;
  size_t n = 0;
  DeflateSegments plan{};
  DeflateSink sink = nullptr;
  void* context = nullptr;
  std::vector<Segment> segments;
  std::vector<uint8_t> done;
  std::mutex order;
  std::condition_variable moved;
  size_t ready = 0;    // the input bytes that are final
  size_t next = 0;     // the next segment a worker takes
  size_t handed = 0;   // the segments given to sink (or dropped after a failure)
  size_t total = 0;    // the stream's bytes given to sink
  uLong adler = 1;
  int result = Z_OK;
  bool stopped = false;
  std::atomic<bool> failed{false};
  std::vector<std::thread> helpers;

  size_t SegmentEnd(size_t i) const { return std::min(n, (i + 1) * plan.size); }
  void HandOn();
  void Work();
};

// Called with order held: passes on every finished segment that follows the
// last one passed on.
void DeflateStream::State::HandOn() {
  const size_t count = plan.count;
  for (; handed < count && done[handed]; ++handed) {
    Segment& s = segments[handed];
    if (result == Z_OK) result = s.result;
    if (result == Z_OK && !stopped && !sink(context, s.bytes, s.size)) result = Z_ERRNO;
    if (result == Z_OK) {
      total += s.size;
      const size_t length = SegmentEnd(handed) - handed * plan.size;
      adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(length));
    } else {
      failed = true;
    }
    FreeFrom(segmentBlock, s.bytes);
    s.bytes = nullptr;
  }
}

// Takes segments in order and deflates each once its input is final. A
// thread the system holds back while the others go on would leave their
// finished segments waiting for its own: no segment is started this far
// past the first one not yet passed on, so what waits stays a few MiB
// however the threads are scheduled. The thread holding that first one
// waits only for its input, so the stream always moves on.
void DeflateStream::State::Work() {
  constexpr size_t kMostAhead = 2 * kMostThreads;
  SegmentDeflater deflater(segmentBlock);
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> hold(order);
      if (stopped || next >= plan.count) return;
      i = next++;
      moved.wait(hold, [&] { return stopped || (SegmentEnd(i) <= ready && i < handed + kMostAhead); });
      if (stopped) return;
    }
    if (!failed) deflater.Run(data, n, plan, i, segments[i]);
    {
      std::lock_guard<std::mutex> hold(order);
      done[i] = 1;
      HandOn();
    }
    moved.notify_all();
  }
}

DeflateStream::DeflateStream() = default;

DeflateStream::~DeflateStream() { Stop(); }

bool DeflateStream::Start(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
                          DeflateThreads threads) {
  Stop();
  if (n <= kDeflateOneCallBytes) return false;
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.segmentBlock = threads == DeflateThreads::kMachine ? nullptr : block;
  s.data = data;
  s.n = n;
  s.plan = ZlibDeflateSegments(n);
  s.sink = sink;
  s.context = context;
  s.segments.resize(s.plan.count);
  s.done.assign(s.plan.count, 0);
  // The zlib header of the default level and window, no dictionary.
  static constexpr uint8_t kHeader[2] = {0x78, 0x9C};
  if (!sink(context, kHeader, sizeof kHeader)) {
    s.result = Z_ERRNO;
    s.failed = true;
    return true;
  }
  s.total = sizeof kHeader;
  if (threads == DeflateThreads::kMachine) {
    // A compressor's state costs about as much memory as a few segments,
    // so a thread is only worth its state for a MiB of input or more. The
    // calling thread joins them in Finish.
    const size_t workers = std::min(s.plan.count, (n + kBytesPerDeflater - 1) / kBytesPerDeflater);
    const unsigned processors = std::max(1u, std::min(UsableProcessors(), kMostThreads));
    const size_t extra = std::min<size_t>(workers, processors) - 1;
    for (size_t t = 0; t < extra; ++t) {
      try {
        s.helpers.emplace_back([&s] { s.Work(); });
      } catch (...) {
        break;  // the threads already running and Finish's do the rest
      }
    }
  }
  return true;
}

void DeflateStream::Advance(size_t ready) {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> hold(state_->order);
    if (ready <= state_->ready) return;
    state_->ready = std::min(ready, state_->n);
  }
  state_->moved.notify_all();
}

int DeflateStream::Finish(size_t* written) {
  *written = 0;
  if (!state_) return Z_STREAM_ERROR;
  State& s = *state_;
  Advance(s.n);
  s.Work();
  for (std::thread& t : s.helpers) t.join();
  s.helpers.clear();
  int result = s.result;
  if (result == Z_OK) {
    uint8_t trailer[4];
    for (int k = 0; k < 4; ++k) trailer[k] = static_cast<uint8_t>(s.adler >> (24 - 8 * k));
    if (s.sink(s.context, trailer, sizeof trailer))
      *written = s.total + sizeof trailer;
    else
      result = Z_ERRNO;
  }
  for (Segment& segment : s.segments) FreeFrom(s.segmentBlock, segment.bytes);
  state_.reset();
  return result;
}

void DeflateStream::Stop() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> hold(state_->order);
    state_->stopped = true;
  }
  state_->moved.notify_all();
  for (std::thread& t : state_->helpers) t.join();
  for (Segment& segment : state_->segments) FreeFrom(state_->segmentBlock, segment.bytes);
  state_.reset();
}

namespace {

// Deflates n bytes (more than one call takes) in segments on the given
// threads and hands the stream to sink in order.
int DeflateSegmented(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
                     size_t* written, DeflateThreads threads) {
  DeflateStream stream;
  stream.Start(block, data, n, sink, context, threads);
  return stream.Finish(written);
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

namespace {

// The bytes after which a segment that is not the last can be handed to
// libdeflate, which reads up to a final block: an empty final block of fixed
// codes (header bits 1 and 01, then the 7-bit end code).
constexpr uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};

// Where the segments of a stream's body start, found from the stored
// blocks' length words that end every segment but the last, the body cut in
// parts that are searched side by side (the words cannot overlap
// themselves, so the parts find what one search from the front would).
// False when the count is not `count`.
bool FindSegmentStarts(const uint8_t* body, size_t bodySize, size_t count, DeflateThreads threads,
                       std::vector<size_t>& starts) {
  constexpr size_t kPartBytes = size_t{1} << 20;
  const size_t parts = std::max<size_t>(1, std::min<size_t>(kMostThreads, bodySize / kPartBytes));
  const size_t partSize = (bodySize + parts - 1) / parts;
  std::vector<std::vector<size_t>> found(parts);
  std::atomic<size_t> next{0};
  RunOnThreads(threads, parts, [&] {
    for (size_t p = next++; p < parts; p = next++) {
      const size_t from = p * partSize;
      // A hit starts inside the part; it may end in the next one.
      const size_t to = std::min(bodySize, from + partSize + sizeof kSegmentEnd - 1);
      // Found from their first 0xFF byte, rare in packed data, by memchr
      // (several times as fast as a search for the four bytes).
      for (size_t at = from; at + sizeof kSegmentEnd <= to;) {
        const void* ff = std::memchr(body + at + 2, 0xFF, to - at - 3);
        if (ff == nullptr) break;
        const size_t hit = static_cast<size_t>(static_cast<const uint8_t*>(ff) - body) - 2;
        if (std::memcmp(body + hit, kSegmentEnd, sizeof kSegmentEnd) != 0) {
          at = hit + 1;
          continue;
        }
        at = hit + sizeof kSegmentEnd;
        if (found[p].size() == count) break;  // already too many
        found[p].push_back(at);
      }
    }
  });
  starts.clear();
  starts.reserve(count + 1);
  starts.push_back(0);
  for (const std::vector<size_t>& part : found) {
    if (starts.size() + part.size() > count) return false;
    starts.insert(starts.end(), part.begin(), part.end());
  }
  return starts.size() == count;
}

}  // namespace

bool SegmentedInflater::Plan(const uint8_t* packed, size_t packedSize, size_t rawSize, DeflateThreads threads) {
  starts_.clear();
  const DeflateSegments plan = ZlibDeflateSegments(rawSize);
  if (plan.count < 2 || packedSize < 2 + 4) return false;
  // The header ZlibDeflate writes: deflate with a 32 KiB window, no
  // dictionary.
  if (packed[0] != 0x78 || ((packed[0] << 8) | packed[1]) % 31 != 0 || (packed[1] & 0x20) != 0) return false;
  // The same four bytes as a segment's end anywhere else (inside a stored
  // block, by chance in coded data) make the count come out wrong, and the
  // stream is then inflated in one go. The ends cannot overlap, so with the
  // right count every one found is a segment's end.
  const size_t bodySize = packedSize - 2 - 4;
  if (!FindSegmentStarts(packed + 2, bodySize, plan.count, threads, starts_)) {
    starts_.clear();
    return false;
  }
  starts_.push_back(bodySize);
  packed_ = packed;
  packedSize_ = packedSize;
  rawSize_ = rawSize;
  size_ = plan.size;
  done_.assign(plan.count, 0);
  sums_.assign(plan.count, 0);
  released_ = 0;
  releasedBytes_ = 0;
  return true;
}

size_t SegmentedInflater::Length(size_t i) const { return std::min(size_, rawSize_ - i * size_); }

void SegmentedInflater::ReleaseDone(PackedRelease release, void* context) {
  // The packed bytes go back in stretches of a few MiB: each release costs
  // the system a pass over every processor this process runs on.
  constexpr size_t kReleaseStep = size_t{2} << 20;
  const size_t count = Count();
  size_t upTo = released_;
  while (upTo < count && done_[upTo]) ++upTo;
  if (upTo == released_) return;
  const size_t end = 2 + starts_[upTo];
  if (end - releasedBytes_ < kReleaseStep && upTo < count) return;
  released_ = upTo;
  if (release != nullptr) release(context, releasedBytes_, end);
  releasedBytes_ = end;
}

bool SegmentedInflater::Inflate(size_t first, size_t last, uint8_t* out, size_t base, DeflateThreads threads,
                                PackedRelease release, void* context) {
  last = std::min(last, Count());
  if (first >= last) return true;
  const uint8_t* body = packed_ + 2;
  std::atomic<bool> good{true};
  std::atomic<size_t> next{first};
  std::mutex order;
  RunOnThreads(threads, last - first, [&] {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr) {
      good = false;
      return;
    }
    std::vector<uint8_t> copy;  // a segment that is not the last, made final
    // Inflates segment i; false when it is not one whole stream that fills
    // its share of the output exactly (or there is no memory).
    auto inflateOne = [&](size_t i) {
      const size_t length = Length(i);
      uint8_t* to = out + (Begin(i) - base);
      const uint8_t* in = body + starts_[i];
      size_t inSize = starts_[i + 1] - starts_[i];
      if (i + 1 < Count()) {
        try {
          copy.resize(inSize + sizeof kFinalEmptyBlock);
        } catch (...) {
          return false;
        }
        std::memcpy(copy.data(), in, inSize);
        std::memcpy(copy.data() + inSize, kFinalEmptyBlock, sizeof kFinalEmptyBlock);
        in = copy.data();
        inSize = copy.size();
      }
      size_t used = 0, made = 0;
      if (libdeflate_deflate_decompress_ex(inflater, in, inSize, to, length, &used, &made) != LIBDEFLATE_SUCCESS ||
          used != inSize || made != length)
        return false;
      sums_[i] = Adler32(to, length);
      return true;
    };
    for (size_t i = next++; i < last && good; i = next++) {
      if (!inflateOne(i)) {
        good = false;
        break;
      }
      std::lock_guard<std::mutex> hold(order);
      done_[i] = 1;
      ReleaseDone(release, context);
    }
    libdeflate_free_decompressor(inflater);
  });
  return good;
}

bool SegmentedInflater::Agrees(size_t i, const uint8_t* bytes) const { return Adler32(bytes, Length(i)) == sums_[i]; }

bool SegmentedInflater::Verified() const {
  if (starts_.empty()) return false;
  uLong adler = adler32(0, nullptr, 0);
  for (size_t i = 0; i < Count(); ++i) {
    if (!done_[i]) return false;
    adler = adler32_combine(adler, sums_[i], static_cast<z_off_t>(Length(i)));
  }
  const uint8_t* trailer = packed_ + packedSize_ - 4;
  const uLong stated = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) | (uLong{trailer[2]} << 8) | trailer[3];
  return adler == stated;
}

bool ZlibInflateSegments(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize,
                         DeflateThreads threads, PackedRelease release, void* context) {
  SegmentedInflater segments;
  return segments.Plan(packed, packedSize, rawSize, threads) &&
         segments.Inflate(0, segments.Count(), out, 0, threads, release, context) && segments.Verified();
}
