#pragma once
// zlib streams: every stream the engine writes or reads is one zlib stream
// of zlib's default level, packed and unpacked by libdeflate.
//
// Packing: an input up to kDeflateOneCallBytes is one libdeflate call. A
// larger one is cut into segments of equal size (to a byte), each at most
// kDeflateSegmentBytes, each deflated on its own (no dictionary from the one
// before) and ended on a byte boundary by an empty stored block; their
// checksums are combined. The result is still one zlib stream that any
// inflater reads in one go, and its bytes depend on the input alone. The
// segments of a large input are deflated on the shared worker pool.
//
// Unpacking: one libdeflate call whatever the size.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

class MemoryBlock;

// Points the stream's allocations at block (the system heap when null).
// The stream must be zeroed and not yet initialised.
void ZlibUseBlock(z_stream& zs, MemoryBlock* block);

// Whether a large input's segments may be deflated on the worker pool
// beside the calling thread (the bytes are the same either way).
enum class DeflateThreads { kOne, kMachine };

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

// Packs n bytes into one zlib stream written to out (room for
// ZlibDeflateBound(n) bytes); *written is its length. Returns Z_OK,
// Z_MEM_ERROR when memory ran out, or another zlib result on a fault.
int ZlibDeflate(const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                DeflateThreads threads = DeflateThreads::kMachine);

// Unpacks the zlib stream [packed, packed + packedSize) into exactly rawSize
// bytes at out, its checksum checked. False when the stream is damaged,
// holds another size, or memory ran out (out then holds anything): zlib's
// own inflate names what is wrong with it.
bool ZlibInflate(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize);

// Kept for the command-line compiler's callers: compressors take their
// memory from the heap, whatever room is offered.
class DeflateScratch {
public:
  DeflateScratch(uint8_t* begin, size_t n);
  ~DeflateScratch();
  DeflateScratch(const DeflateScratch&) = delete;
  DeflateScratch& operator=(const DeflateScratch&) = delete;
  // The bytes of the room used: none.
  size_t Used() const;
};
