#pragma once
// zlib streams: every stream the engine writes or reads is one zlib stream,
// of zlib's default level unless its writer asks for the fastest packing,
// packed and unpacked by libdeflate in one call whatever the size (the
// largest file the game writes, a season's save, packs in a few
// milliseconds); only a container packed as it is written, in pieces
// (ChunkWriter::WriteFromSource), goes through zlib's own deflate, at the
// level ZlibLevel gives.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

class MemoryBlock;

// Points the stream's allocations at block (the system heap when null).
// The stream must be zeroed and not yet initialised.
void ZlibUseBlock(z_stream& zs, MemoryBlock* block);

// How hard a stream is packed. kSmallest is zlib's default level, for what
// is kept, shipped or sent. kFastest packs in a fraction of the time into a
// larger stream, for a file that is made again from its sources whenever it
// is needed (a compiled script), where the time its maker takes counts more
// than its size. Both read back alike.
enum class ZlibPacking : uint8_t { kSmallest, kFastest };

// zlib's level for a packing, for a stream packed in pieces with zlib's
// own deflate.
int ZlibLevel(ZlibPacking packing);

// Room that ZlibDeflate may need for n input bytes.
size_t ZlibDeflateBound(size_t n);

// Makes the calling thread's compressor of that packing now, which
// ZlibDeflate otherwise makes at its first use: a caller about to hand its
// free memory back to the system makes it first, from pages the process
// holds already. False when memory ran out.
bool ZlibPrepareDeflate(ZlibPacking packing = ZlibPacking::kSmallest);

// Packs n bytes into one zlib stream written to out (room for
// ZlibDeflateBound(n) bytes); *written is its length. Returns Z_OK,
// Z_MEM_ERROR when memory ran out, or another zlib result on a fault.
int ZlibDeflate(const uint8_t* data, size_t n, uint8_t* out, size_t* written,
                ZlibPacking packing = ZlibPacking::kSmallest);

// Unpacks the zlib stream [packed, packed + packedSize) into exactly rawSize
// bytes at out, its checksum checked. False when the stream is damaged,
// holds another size, or memory ran out (out then holds anything): zlib's
// own inflate names what is wrong with it.
bool ZlibInflate(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t rawSize);
