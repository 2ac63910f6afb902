#pragma once
// A packed container file made a piece at a time: head followed by zeros up
// to raw bytes in all, as one zlib stream behind the file header, so that
// a test can have a file that inflates to far more than it takes without
// holding the raw bytes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/ChunkFormat.h"

inline std::string PackedContainer(const std::string& head, size_t raw) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, 1) != Z_OK) return "";
  std::string packed;
  std::string piece(size_t{1} << 20, '\0');
  std::string out(size_t{1} << 20, '\0');
  size_t given = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (zs.avail_in == 0 && given < raw) {
      const size_t n = std::min(piece.size(), raw - given);
      std::fill(piece.begin(), piece.end(), '\0');
      if (given < head.size()) piece.replace(0, std::min(n, head.size() - given), head, given, n);
      zs.next_in = reinterpret_cast<Bytef*>(piece.data());
      zs.avail_in = static_cast<uInt>(n);
      given += n;
    }
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    result = deflate(&zs, given == raw ? Z_FINISH : Z_NO_FLUSH);
    packed.append(out.data(), out.size() - zs.avail_out);
  }
  deflateEnd(&zs);
  const uint32_t header[3] = {kChunkCompressedMark, static_cast<uint32_t>(raw), static_cast<uint32_t>(packed.size())};
  return std::string(reinterpret_cast<const char*>(header), sizeof header) + packed;
}
