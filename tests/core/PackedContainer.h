#pragma once
// A packed container file made a piece at a time: head followed by zeros
// (or fill over and over, its length a power of 2 up to 1 MiB) up to raw
// bytes in all, as one zlib stream behind the file header, so that a test
// can have a file that inflates to far more than it takes without holding
// the raw bytes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/ChunkFormat.h"

inline std::string PackedContainer(const std::string& head, size_t raw,
                                   const std::string& fill = std::string(1, '\0')) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, 1) != Z_OK) return "";
  std::string packed;
  // Every piece but the first (which the head starts) is the same: fill
  // repeated from where the head ends.
  std::string pattern(size_t{1} << 20, '\0');
  const size_t period = fill.size();
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = fill[(i + period - head.size() % period) % period];
  std::string piece;
  std::string out(size_t{1} << 20, '\0');
  size_t given = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (zs.avail_in == 0 && given < raw) {
      const size_t n = std::min(pattern.size(), raw - given);
      piece = pattern;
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
