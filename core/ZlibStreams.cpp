#include "core/ZlibStreams.h"

#include "core/BlockMemory.h"

#include <libdeflate.h>

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
  return AllocFrom(static_cast<MemoryBlock*>(opaque), static_cast<size_t>(items) * size);
}

void ZFree(voidpf opaque, voidpf address) { FreeFrom(static_cast<MemoryBlock*>(opaque), address); }

// zlib's default level (Z_DEFAULT_COMPRESSION), which libdeflate's levels
// follow.
constexpr int kDefaultLevel = 6;

// The compressor a thread packs with, made at its first use and kept for
// the thread's life: making one costs more than packing a small chunk.
class ThreadCompressor {
public:
  ~ThreadCompressor() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
  }
  libdeflate_compressor* Get() {
    if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(kDefaultLevel);
    return compressor_;
  }

private:
  libdeflate_compressor* compressor_ = nullptr;
};

libdeflate_compressor* Compressor() {
  thread_local ThreadCompressor compressor;
  return compressor.Get();
}

}  // namespace

void ZlibUseBlock(z_stream& zs, MemoryBlock* block) {
  if (block == nullptr) return;
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  zs.opaque = block;
}

size_t ZlibDeflateBound(size_t n) { return libdeflate_zlib_compress_bound(nullptr, n); }

bool ZlibPrepareDeflate() { return Compressor() != nullptr; }

int ZlibDeflate(const uint8_t* data, size_t n, uint8_t* out, size_t* written) {
  *written = 0;
  libdeflate_compressor* compressor = Compressor();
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
