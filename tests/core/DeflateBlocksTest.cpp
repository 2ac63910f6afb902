#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/DeflateBlocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of one kind: 0 words, 1 noise (stored blocks), 2 counters, 3 long
// runs, 4 letters, 5 a mix that changes every few KiB (several blocks).
Bytes Sample(size_t n, int kind, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed;
  static const char kWords[] = "Chevaux Forme Gains Nom Age Ecurie ";
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    const int k = kind == 5 ? static_cast<int>((i / 3001) % 5) : kind;
    switch (k) {
      case 0: b[i] = static_cast<uint8_t>(kWords[(i + i / 97) % (sizeof kWords - 1)]); break;
      case 1: b[i] = static_cast<uint8_t>(x >> 16); break;
      case 2: b[i] = static_cast<uint8_t>(i >> ((i % 4) * 8)); break;
      case 3: b[i] = static_cast<uint8_t>(i / 5000); break;
      default: b[i] = static_cast<uint8_t>('a' + (x >> 16) % 26); break;
    }
  }
  return b;
}

Bytes RawDeflate(const Bytes& in, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, in.size()));
  out.resize(libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// zlib's own view of the same stream, inflated block by block: where the
// final block's header starts and where its end code stops.
bool ZlibFinalBlock(const Bytes& packed, DeflateFinalBlock* out) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  Bytes scratch(1 << 16);
  zs.next_in = const_cast<uint8_t*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  size_t header = 0;
  bool found = false;
  for (;;) {
    zs.next_out = scratch.data();
    zs.avail_out = static_cast<uInt>(scratch.size());
    const uInt before = zs.avail_in;
    const int result = inflate(&zs, Z_BLOCK);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const size_t bit = static_cast<size_t>(zs.next_in - packed.data()) * 8 - (zs.data_type & 7);
    if ((zs.data_type & 128) != 0) {
      if ((zs.data_type & 64) != 0) {
        out->header = header;
        out->end = bit;
        found = true;
        break;
      }
      header = bit;
    } else if (zs.avail_in == before && zs.avail_out != 0) {
      break;
    }
  }
  inflateEnd(&zs);
  return found;
}

}  // namespace

// Stored, fixed and dynamic blocks, one or many, at every level: the walk
// finds the final block where zlib's inflater does.
TEST(DeflateBlocks, FindsTheFinalBlockWhereZlibDoes) {
  for (int kind = 0; kind <= 5; ++kind) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{40}, size_t{3000}, size_t{70000}, size_t{300000}}) {
      for (int level : {0, 1, 6, 12}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n << " level " << level);
        const Bytes packed = RawDeflate(Sample(n, kind, static_cast<uint32_t>(n + kind)), level);
        ASSERT_FALSE(packed.empty());
        DeflateFinalBlock ours, zlibs;
        ASSERT_TRUE(ZlibFinalBlock(packed, &zlibs));
        ASSERT_TRUE(FindFinalDeflateBlock(packed.data(), packed.size(), &ours));
        EXPECT_EQ(ours.header, zlibs.header);
        EXPECT_EQ(ours.end, zlibs.end);
        EXPECT_EQ((ours.end + 7) / 8, packed.size());
      }
    }
  }
}

// A stream cut anywhere, or with a byte changed, is refused or walked
// within its bytes; never read past them.
TEST(DeflateBlocks, CutOrDamagedStreamsAreRefusedOrWalkedWithinTheirBytes) {
  for (int kind : {0, 1, 5}) {
    const Bytes packed = RawDeflate(Sample(20000, kind, 7), 6);
    for (size_t cut = 0; cut < packed.size(); ++cut) {
      const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
      DeflateFinalBlock found;
      EXPECT_FALSE(FindFinalDeflateBlock(part.data(), part.size(), &found)) << "kind " << kind << " cut " << cut;
    }
    uint32_t x = 5;
    for (int trial = 0; trial < 2000; ++trial) {
      x = x * 1103515245u + 12345u;
      Bytes damaged = packed;
      damaged[(x >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (x % 8));
      DeflateFinalBlock found;
      if (FindFinalDeflateBlock(damaged.data(), damaged.size(), &found)) {
        EXPECT_LE(found.end, damaged.size() * 8);
        EXPECT_LT(found.header, found.end);
      }
    }
  }
}
