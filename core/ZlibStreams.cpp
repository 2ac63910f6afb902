#include "core/ZlibStreams.h"

#include "core/BlockMemory.h"

#include <libdeflate.h>

#include <iterator>

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
  return AllocFrom(static_cast<MemoryBlock*>(opaque), static_cast<size_t>(items) * size);
}

void ZFree(voidpf opaque, voidpf address) { FreeFrom(static_cast<MemoryBlock*>(opaque), address); }

// The libdeflate level of each packing: zlib's default level
// (Z_DEFAULT_COMPRESSION), which libdeflate's levels follow, and its
// fastest.
constexpr int kLevels[] = {6, 1};

// The compressors a thread packs with, one for each packing, each made at
// its first use and kept for the thread's life: making one costs more than
// packing a small chunk.
class ThreadCompressors {
public:
  ~ThreadCompressors() {
    for (libdeflate_compressor* c : compressors_)
      if (c != nullptr) libdeflate_free_compressor(c);
  }
  libdeflate_compressor* Get(ZlibPacking packing) {
    const size_t k = static_cast<size_t>(packing);
    if (compressors_[k] == nullptr) compressors_[k] = libdeflate_alloc_compressor(kLevels[k]);
    return compressors_[k];
  }

private:
  libdeflate_compressor* compressors_[std::size(kLevels)] = {};
};

libdeflate_compressor* Compressor(ZlibPacking packing) {
  thread_local ThreadCompressors compressors;
  return compressors.Get(packing);
}

}  // namespace

void ZlibUseBlock(z_stream& zs, MemoryBlock* block) {
  if (block == nullptr) return;
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  zs.opaque = block;
}

int ZlibLevel(ZlibPacking packing) { return kLevels[static_cast<size_t>(packing)]; }

size_t ZlibDeflateBound(size_t n) { return libdeflate_zlib_compress_bound(nullptr, n); }

bool ZlibPrepareDeflate(ZlibPacking packing) { return Compressor(packing) != nullptr; }

int ZlibDeflate(const uint8_t* data, size_t n, uint8_t* out, size_t* written, ZlibPacking packing) {
  *written = 0;
  libdeflate_compressor* compressor = Compressor(packing);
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
