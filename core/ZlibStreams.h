#pragma once
// zlib streams over the project's memory blocks, and the compressor of large
// inputs that uses several processors.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

class MemoryBlock;

// Points the stream's allocations at block (the system heap when null).
// The stream must be zeroed and not yet initialised.
void ZlibUseBlock(z_stream& zs, MemoryBlock* block);

// Inputs up to this size are deflated in one call. A larger one is cut into
// at least two segments of equal size (to a byte), each at most
// kDeflateSegmentBytes, so that even a mid-sized input is shared between
// two processors; a segment costs a compressor state and the hashing of its
// dictionary, which is why small inputs are not cut at all.
constexpr size_t kDeflateOneCallBytes = 64 * 1024;
constexpr size_t kDeflateSegmentBytes = 128 * 1024;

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
// out (room for ZlibDeflateBound(n) bytes); *written is its length. An input
// past one segment is cut into segments, each deflated with the 32 KiB
// before it as its dictionary and ended on a byte boundary, so the parts
// join into one stream any inflater reads; their checksums are combined.
// With parallel, segments are deflated side by side on up to the machine's
// processors (zlib's memory then comes from the system heap, whatever block
// says). The bytes depend on the input alone, never on the number of
// threads. Returns Z_OK, or the failing zlib result (Z_MEM_ERROR when
// memory ran out).
int ZlibDeflate(MemoryBlock* block, const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                bool parallel);
