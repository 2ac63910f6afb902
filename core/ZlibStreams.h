#pragma once
// zlib streams over the project's memory blocks, and the compressor of large
// inputs that uses several processors.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MemoryBlock;

// Points the stream's allocations at block (the system heap when null).
// The stream must be zeroed and not yet initialised.
void ZlibUseBlock(z_stream& zs, MemoryBlock* block);

// How many processors a large input's segments are deflated or inflated
// on: the calling thread alone, or up to the machine's processors (the
// compressors' memory then comes from the system heap, whatever block a
// call names; libdeflate's always does).
enum class DeflateThreads { kOne, kMachine };

// Every input is deflated by libdeflate at zlib's default level (about
// three times as fast as zlib at that level; the bytes differ from zlib's,
// the stream is the same format). Inputs up to this size are deflated in
// one call into one zlib stream. A larger one is cut
// into segments of equal size (to a byte), each at most
// kDeflateSegmentBytes, each deflated on its own (no dictionary from the one
// before), and ended on a byte boundary by an empty stored block: the
// segments of a stream can then be deflated and inflated side by side, and
// the stream is still one zlib stream that any inflater reads in one go.
constexpr size_t kDeflateOneCallBytes = 1024 * 1024;
constexpr size_t kDeflateSegmentBytes = 256 * 1024;

// How ZlibDeflate cuts n bytes: count segments, each size bytes but the last
// (which holds the rest). A function of n alone.
struct DeflateSegments {
  size_t count;
  size_t size;
};
DeflateSegments ZlibDeflateSegments(size_t n);

// Room that ZlibDeflate may need for n input bytes.
size_t ZlibDeflateBound(size_t n);

// Compresses n bytes into one zlib stream at the default level, written to
// out (room for ZlibDeflateBound(n) bytes); *written is its length; past
// kDeflateOneCallBytes in segments (see above), their checksums combined.
// The bytes depend on the input alone, never on the number of threads.
// Returns Z_OK, or the failing zlib result (Z_MEM_ERROR when memory ran
// out).
int ZlibDeflate(MemoryBlock* block, const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                DeflateThreads threads);

// ZlibDeflate's stream handed to sink piece by piece, in order, as it is
// made (from the deflating threads, one call at a time), instead of into
// one buffer: a large input's segments are then passed on and released as
// soon as those before them are, so the stream is never held whole.
// Returns as ZlibDeflate does, or Z_ERRNO when sink returned false (the
// stream is then incomplete). *written is the stream's length.
using DeflateSink = bool (*)(void* context, const uint8_t* bytes, size_t n);
int ZlibDeflateTo(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
                  size_t* written, DeflateThreads threads);

// ZlibDeflateTo's segmented stream of n bytes (more than
// kDeflateOneCallBytes) started while the input is still being written:
// each segment is deflated on another thread as soon as the bytes up to its
// end are final, so the deflate overlaps the work that makes the input. The
// stream's bytes are ZlibDeflate's.
//
//   DeflateStream s;
//   s.Start(block, data, n, sink, context, threads);   // data: n bytes' room
//   ... write data[0, k) ...; s.Advance(k); ...
//   s.Finish(&written);   // the rest, on this thread too
class DeflateStream {
public:
  DeflateStream();
  ~DeflateStream();  // stops as Stop does
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // Hands the stream's header to sink and, with kMachine, starts the
  // deflating threads. data must hold n bytes at that place, unchanged once
  // final, until Finish or Stop returns. False (nothing started) when n is
  // not past kDeflateOneCallBytes.
  bool Start(MemoryBlock* block, const uint8_t* data, size_t n, DeflateSink sink, void* context,
             DeflateThreads threads);
  bool Started() const { return state_ != nullptr; }
  // The input bytes [0, ready) are final.
  void Advance(size_t ready);
  // All n bytes are final: deflates what is left, here and on the started
  // threads, and hands on the rest of the stream. Returns as ZlibDeflateTo
  // does, with *written the stream's length.
  int Finish(size_t* written);
  // Abandons the stream: the threads end after the segment they are on and
  // nothing more is handed to sink. Nothing reads data once it returns.
  void Stop();

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Told, from the inflating threads, of each stretch [begin, end) of the
// packed bytes that has been inflated and is not read again, so a caller
// whose packed bytes can be dropped (a mapped file) holds the packed and the
// inflated bytes whole at once for no more than a few MiB.
using PackedRelease = void (*)(void* context, size_t begin, size_t end);

// The segments of a zlib stream of rawSize bytes that ZlibDeflate cut,
// inflated in any order into any place, a range of them side by side: a
// reader can inflate each large payload straight into where it is kept and
// only the rest into its copy of the container.
class SegmentedInflater {
public:
  // Finds the segments of the stream [packed, packed + packedSize). False
  // when it is not of that form (nothing else may be called then): the
  // caller inflates it in one go, which also names what is wrong with a
  // damaged one. The packed bytes must stay readable while segments are
  // inflated.
  bool Plan(const uint8_t* packed, size_t packedSize, size_t rawSize, DeflateThreads threads);

  size_t Count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // Segment i's place in the inflated bytes: from Begin(i), Length(i) bytes.
  size_t Begin(size_t i) const { return i * size_; }
  size_t Length(size_t i) const;
  // The segment holding inflated byte `offset`.
  size_t SegmentAt(size_t offset) const { return offset / size_; }
  size_t SegmentSize() const { return size_; }
  bool Done(size_t i) const { return done_[i] != 0; }
  // Whether Length(i) bytes have the checksum segment i had when inflated.
  bool Agrees(size_t i, const uint8_t* bytes) const;

  // Inflates the segments [first, last), segment i to out + Begin(i) - base
  // (out + Length(i) bytes must be writable there), on the given threads.
  // Segments already done are inflated again. False when a segment is not
  // whole or does not fill its share exactly (a damaged stream), or memory
  // ran out. release (may be null) hears of the packed bytes no segment
  // needs any more, a few MiB at a time.
  bool Inflate(size_t first, size_t last, uint8_t* out, size_t base, DeflateThreads threads,
               PackedRelease release = nullptr, void* context = nullptr);
  // Whether every segment is done and their checksum is the stream's.
  bool Verified() const;

private:
  void ReleaseDone(PackedRelease release, void* context);

  const uint8_t* packed_ = nullptr;
  size_t packedSize_ = 0;
  size_t rawSize_ = 0;
  size_t size_ = 1;
  std::vector<size_t> starts_;  // in the stream's body, and its end
  std::vector<uint8_t> done_;
  std::vector<unsigned long> sums_;
  size_t released_ = 0;  // segments whose packed bytes were released
  size_t releasedBytes_ = 0;
};

// Inflates a zlib stream of rawSize bytes that ZlibDeflate cut into
// segments, the segments side by side, into out (rawSize bytes). True when
// the stream is of that form and every segment, the lengths and the
// checksum agree; false otherwise (out then holds anything): the caller
// inflates such a stream in one go, which also names what is wrong with a
// damaged one. Reads only [packed, packed + packedSize); release: see
// PackedRelease.
bool ZlibInflateSegments(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize,
                         DeflateThreads threads, PackedRelease release = nullptr, void* context = nullptr);
