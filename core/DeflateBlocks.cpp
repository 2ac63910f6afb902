#include "core/DeflateBlocks.h"

#include <cstring>

namespace {

constexpr int kMaxCodeBits = 15;
constexpr int kTableBits = 10;  // codes this long or shorter decode in one look
constexpr int kLengthSymbols = 288;
constexpr int kDistanceSymbols = 32;

// The extra bits after each length symbol (257 to 285) and distance symbol.
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives its code-length code's lengths.
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The stream's bits, lowest first, through a 64-bit buffer that a refill
// tops up to at least 56 bits (zeros past the end: a walk that runs there
// fails on its position check).
class BitSource {
public:
  BitSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // At least 56 bits in the buffer.
  void Refill() {
    if (byte_ + 8 <= size_) {
      // The bits loaded above the count are the stream's own at their
      // places, so loading them again later changes nothing.
      uint64_t word;
      std::memcpy(&word, data_ + byte_, 8);
      buffer_ |= word << count_;
      byte_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    for (; count_ < 56; count_ += 8, ++byte_) buffer_ |= uint64_t{byte_ < size_ ? data_[byte_] : 0u} << count_;
  }
  // The buffered bits; at least `count` of them are the stream's.
  uint64_t Bits() const { return buffer_; }
  unsigned Count() const { return count_; }
  // Drops n (no more than Count()) bits.
  void Drop(unsigned n) {
    buffer_ >>= n;
    count_ -= n;
  }
  uint32_t Take(unsigned n) {
    if (count_ < n) Refill();
    const uint32_t value = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
    Drop(n);
    return value;
  }
  size_t Position() const { return byte_ * 8 - count_; }
  // Moves to a bit position (past the end reads zeros).
  void MoveTo(size_t position) {
    byte_ = position / 8;
    buffer_ = 0;
    count_ = 0;
    Take(static_cast<unsigned>(position % 8));
  }
  bool Past() const { return Position() > size_ * 8; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t byte_ = 0;  // the next byte to load
  uint64_t buffer_ = 0;
  unsigned count_ = 0;
};

// A canonical Huffman code: a table for codes up to kTableBits long
// (entries: symbol << 4 | length, 0 where no short code ends), the bits
// taken by the run of whole literal codes at the start of each kTableBits
// (most of a walk is literals), and the lengths' counts and symbols in code
// order for longer codes.
class HuffmanCode {
public:
  // False when the lengths over-subscribe the code. An incomplete code is
  // taken (a single distance code is allowed one); a bit pattern it leaves
  // unused fails when decoded.
  bool Build(const uint8_t* lengths, int n) {
    int count[kMaxCodeBits + 1] = {};
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    count[0] = 0;
    int left = 1;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      left = 2 * left - count[len];
      if (left < 0) return false;
    }
    int offset[kMaxCodeBits + 2] = {};
    for (int len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + count[len];
    std::memcpy(count_, count, sizeof count_);
    uint32_t next[kMaxCodeBits + 1] = {};
    uint32_t code = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      code = (code + static_cast<uint32_t>(count[len - 1])) << 1;
      next[len] = code;
    }
    std::memset(table_, 0, sizeof table_);
    for (int s = 0; s < n; ++s) {
      const int len = lengths[s];
      if (len == 0) continue;
      symbols_[offset[len]++] = static_cast<uint16_t>(s);
      const uint32_t c = next[len]++;
      if (len > kTableBits) continue;
      uint32_t reversed = 0;
      for (int b = 0; b < len; ++b) reversed |= ((c >> b) & 1u) << (len - 1 - b);
      for (uint32_t i = reversed; i < (1u << kTableBits); i += 1u << len)
        table_[i] = static_cast<uint16_t>(s << 4 | len);
    }
    for (uint32_t i = 0; i < (1u << kTableBits); ++i) {
      unsigned used = 0;
      for (;;) {
        const uint16_t entry = table_[(i >> used) & ((1u << kTableBits) - 1)];
        const unsigned len = entry & 15u;
        if (entry == 0 || (entry >> 4) >= 256 || used + len > kTableBits) break;
        used += len;
      }
      runs_[i] = static_cast<uint8_t>(used);
    }
    return true;
  }

  // The bits taken by the literal codes that fit whole, one after the
  // other, in the next kTableBits bits; 0 when the first is not a literal
  // that fits. Built by Build.
  unsigned LiteralRun(uint64_t bits) const { return runs_[bits & ((1u << kTableBits) - 1)]; }

  // The next symbol, or -1 when the bits are no code. The buffer must
  // hold at least kMaxCodeBits bits.
  int Decode(BitSource& bits) const {
    const uint64_t word = bits.Bits();
    const uint16_t entry = table_[word & ((1u << kTableBits) - 1)];
    if (entry != 0) {
      bits.Drop(entry & 15u);
      return entry >> 4;
    }
    // A longer code, one bit at a time in canonical order.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      code |= static_cast<int>((word >> (len - 1)) & 1u);
      const int count = count_[len];
      if (code - count < first) {
        bits.Drop(static_cast<unsigned>(len));
        return symbols_[index + (code - first)];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

private:
  uint16_t table_[1u << kTableBits];
  uint8_t runs_[1u << kTableBits];
  int count_[kMaxCodeBits + 1];
  uint16_t symbols_[kLengthSymbols];
};

struct FixedCodes {
  HuffmanCode lengths, distances;
  FixedCodes() {
    uint8_t l[kLengthSymbols];
    for (int s = 0; s < kLengthSymbols; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    lengths.Build(l, kLengthSymbols);
    uint8_t d[kDistanceSymbols];
    std::memset(d, 5, sizeof d);
    distances.Build(d, kDistanceSymbols);
  }
};

// Reads a dynamic block's codes; false when they are not valid.
bool ReadDynamicCodes(BitSource& bits, HuffmanCode& lengthCode, HuffmanCode& distanceCode) {
  const int nLength = static_cast<int>(bits.Take(5)) + 257;
  const int nDistance = static_cast<int>(bits.Take(5)) + 1;
  const int nCodeLength = static_cast<int>(bits.Take(4)) + 4;
  if (nLength > 286 || nDistance > 30) return false;
  uint8_t codeLengths[19] = {};
  for (int i = 0; i < nCodeLength; ++i) codeLengths[kLengthOrder[i]] = static_cast<uint8_t>(bits.Take(3));
  HuffmanCode codeLengthCode;
  if (!codeLengthCode.Build(codeLengths, 19)) return false;
  uint8_t lengths[286 + 30] = {};
  const int total = nLength + nDistance;
  for (int i = 0; i < total;) {
    bits.Refill();
    const int symbol = codeLengthCode.Decode(bits);
    if (symbol < 0 || bits.Past()) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(bits.Take(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(bits.Take(3));
    } else {
      repeat = 11 + static_cast<int>(bits.Take(7));
    }
    if (i + repeat > total) return false;
    std::memset(lengths + i, value, static_cast<size_t>(repeat));
    i += repeat;
  }
  if (lengths[256] == 0) return false;  // no end-of-block code
  return lengthCode.Build(lengths, nLength) && distanceCode.Build(lengths + nLength, nDistance);
}

// Decodes a coded block's symbols up to its end code; false when a code is
// not one or the data ends first.
bool SkipCodes(BitSource& bits, const HuffmanCode& lengthCode, const HuffmanCode& distanceCode) {
  for (;;) {
    // A length code, its extra bits, a distance code and its extra bits
    // take at most 48 bits.
    if (bits.Count() < 48) {
      if (bits.Past()) return false;
      bits.Refill();
    }
    if (const unsigned run = lengthCode.LiteralRun(bits.Bits())) {
      bits.Drop(run);
      continue;
    }
    const int symbol = lengthCode.Decode(bits);
    if (symbol < 256) {
      if (symbol < 0) return false;
      continue;
    }
    if (symbol == 256) return !bits.Past();
    if (symbol > 285) return false;
    bits.Drop(kLengthExtra[symbol - 257]);
    const int distance = distanceCode.Decode(bits);
    if (distance < 0 || distance >= 30) return false;
    bits.Drop(kDistanceExtra[distance]);
  }
}

// SkipCodes on a copy of the bits the compiler keeps in registers.
bool SkipCodedBlock(BitSource& bits, const HuffmanCode& lengthCode, const HuffmanCode& distanceCode) {
  BitSource local = bits;
  const bool whole = SkipCodes(local, lengthCode, distanceCode);
  bits = local;
  return whole;
}

}  // namespace

bool FindFinalDeflateBlock(const uint8_t* data, size_t size, DeflateFinalBlock* out) {
  static const FixedCodes fixed;
  BitSource bits(data, size);
  HuffmanCode lengthCode, distanceCode;
  for (;;) {
    const size_t header = bits.Position();
    const bool final = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    if (type == 0) {
      bits.MoveTo((bits.Position() + 7) & ~size_t{7});
      const uint32_t length = bits.Take(16);
      if ((bits.Take(16) ^ 0xFFFFu) != length) return false;
      bits.MoveTo(bits.Position() + size_t{length} * 8);
    } else if (type == 1) {
      if (!SkipCodedBlock(bits, fixed.lengths, fixed.distances)) return false;
    } else if (type == 2) {
      if (!ReadDynamicCodes(bits, lengthCode, distanceCode) || !SkipCodedBlock(bits, lengthCode, distanceCode))
        return false;
    } else {
      return false;
    }
    if (bits.Past()) return false;
    if (final) {
      out->header = header;
      out->end = bits.Position();
      return true;
    }
  }
}
