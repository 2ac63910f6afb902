#pragma once
// The words of the tagged chunk container (all 32-bit little-endian).
//
// A chunk: start marker, size (start marker to end marker inclusive),
// identifier, a reserved word (0), a name flag, with a name its length
// (counting the NUL) and its bytes, zero bytes up to a multiple of 4 from the
// start marker, the data marker, the payload, zero bytes up to a multiple of 4
// and the end marker. The payload holds int items (marker and value),
// end-of-list words, raw bytes and nested chunks.
//
// A compressed container file is 0xFFFFFFFF, the raw size, the packed size and
// a zlib stream of the container.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kChunkStartMarker = 0xAAAAAAAAu;
constexpr uint32_t kChunkDataMarker = 0xBBBBBBBBu;
constexpr uint32_t kChunkEndMarker = 0xCCCCCCCCu;
constexpr uint32_t kChunkIntMarker = 0xDDDDDDDDu;
constexpr uint32_t kChunkListEnd = 0xEEEEEEEEu;
constexpr uint32_t kChunkCompressedMark = 0xFFFFFFFFu;

constexpr size_t kCompressedHeaderSize = 12;
// The smallest chunk: five header words, the data marker and the end marker.
constexpr size_t kMinChunkSize = 28;
// Containers are read whole into memory; nothing the engine writes comes near
// this, so a larger stated size marks a damaged file.
constexpr size_t kMaxContainerSize = size_t{1} << 30;
// Deflate cannot pack more than 1032 bytes into one; a raw size above this
// bound for its packed size cannot be true.
constexpr uint64_t kMaxDeflateRatio = 1032;
