/*
 * Packs numeric fields into a bit stream and unpacks them from it, each field with its own
 * fixed-point layout of sign, integer and fraction bits plus a power-of-two shift. A descriptor
 * writes into its own zero-filled buffer until SetReadBuffer points it at received bytes, which
 * are read where they lie. Every pack or unpack moves a shared bit position, so fields come out in
 * the order they went in. The first overrun or use of a field without a layout sets a failure flag
 * and logs once, until Rewind, ClearBuffer or SetReadBuffer clears it. A bitmap of dirty fields
 * with GetDirtyBitCount gives the packed size of the changed fields.
 */
#include "net/FlowDescriptor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MemoryBlock.h"

namespace {

// The largest read buffer whose size in bits still fits the 32-bit position.
constexpr size_t kMaxBufferBytes = 0x1FFFFFFFu;

// 32 is special-cased because shifting a 32-bit 1u by 32 is undefined.
uint32_t LowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Multiplies by 2^shift in 32-bit unsigned arithmetic (a negative shift divides).
uint32_t ScaleUp(uint32_t value, int shift) { return shift >= 0 ? value << shift : value >> -shift; }
// The inverse of ScaleUp: a positive shift divides, so with shift 2 a value of 13 packs as 3 and
// unpacks as 12.
uint32_t ScaleDown(uint32_t value, int shift) { return shift >= 0 ? value >> shift : value << -shift; }

// A layout filled with 0xFF bytes has sign -1 and is refused here, which is how a field with no
// layout set is recognised.
bool LayoutValid(const FieldLayout& l) {
  if (l.sign != 0 && l.sign != 1) return false;
  if (l.intBits < 0 || l.fracBits < 0) return false;
  if (l.shift < -31 || l.shift > 31) return false;
  int width = l.sign + l.intBits + l.fracBits;
  return width >= 1 && width <= 32;
}

int LayoutWidth(const FieldLayout& l) { return l.sign + l.intBits + l.fracBits; }

void* PoolAlloc(MemoryBlock* pool, size_t size) {
  // Without a pool, a zero-size request still asks malloc for one byte.
  return pool ? pool->Alloc(size) : std::malloc(size ? size : 1);
}

void PoolFree(MemoryBlock* pool, void* p) {
  if (!p) return;
  if (pool)
    pool->Free(p);
  else
    std::free(p);
}

}  // namespace

FlowDescriptor::FlowDescriptor(MemoryBlock* pool, int fieldCount, int bufferBytes) : pool_(pool) {
  fieldCount_ = fieldCount > 0 ? fieldCount : 0;
  // One byte per started group of eight fields, plus one: 8 fields take 2 bytes and 0 fields take
  // 1.
  size_t dirtyBytes = static_cast<size_t>(fieldCount_) / 8 + 1;
  dirty_ = static_cast<uint8_t*>(PoolAlloc(pool_, dirtyBytes));
  if (dirty_) std::memset(dirty_, 0, dirtyBytes);
  if (fieldCount_ > 0) {
    layouts_ = static_cast<FieldLayout*>(PoolAlloc(pool_, sizeof(FieldLayout) * fieldCount_));
    // Every byte becomes -1, so each field starts without a valid layout until SetFieldLayout.
    if (layouts_)
      std::memset(layouts_, 0xFF, sizeof(FieldLayout) * fieldCount_);
    else
      fieldCount_ = 0;
  }
  if (bufferBytes > 0) {
    size_t bytes = static_cast<size_t>(bufferBytes);
    if (bytes > kMaxBufferBytes) bytes = kMaxBufferBytes;
    // Whole words, plus one spare word so that the packed bytes of a full
    // buffer ((bits / 32) * 4 + 4) can always be read out.
    bufferAlloc_ = (bytes + 3) / 4 * 4 + 4;
    buffer_ = static_cast<uint8_t*>(PoolAlloc(pool_, bufferAlloc_));
    if (buffer_) {
      std::memset(buffer_, 0, bufferAlloc_);
      capacityBits_ = static_cast<uint32_t>(bytes * 8);
    } else {
      bufferAlloc_ = 0;
    }
  }
}

FlowDescriptor::~FlowDescriptor() {
  PoolFree(pool_, layouts_);
  PoolFree(pool_, dirty_);
  PoolFree(pool_, buffer_);
}

bool FlowDescriptor::ValidField(int field) const { return field >= 0 && field < fieldCount_; }

bool FlowDescriptor::SetFieldLayout(int field, int sign, int intBits, int fracBits, int shift) {
  if (!ValidField(field)) {
    Log("FlowDescriptor: no field %d (count %d)\n", field, fieldCount_);
    return false;
  }
  FieldLayout l;
  l.sign = static_cast<int8_t>(sign);
  l.intBits = static_cast<int8_t>(intBits);
  l.fracBits = static_cast<int8_t>(fracBits);
  l.shift = static_cast<int8_t>(shift);
  // The range check runs on the original ints, because the int8_t casts would wrap: intBits 260
  // would turn into 4.
  bool fitsBytes = sign >= -128 && sign <= 127 && intBits >= -128 && intBits <= 127 &&
                   fracBits >= -128 && fracBits <= 127 && shift >= -128 && shift <= 127;
  if (!fitsBytes || !LayoutValid(l)) {
    Log("FlowDescriptor: field %d layout %d/%d/%d/%d refused (width must be 1 to 32 bits)\n", field,
        sign, intBits, fracBits, shift);
    return false;
  }
  layouts_[field] = l;
  return true;
}

FieldLayout FlowDescriptor::GetFieldLayout(int field) const {
  // An out-of-range field gives all -1, the same as a field whose layout was never set.
  if (!ValidField(field)) return FieldLayout{-1, -1, -1, -1};
  return layouts_[field];
}

int FlowDescriptor::GetFieldWidth(int field) const {
  if (!ValidField(field) || !LayoutValid(layouts_[field])) return 0;
  return LayoutWidth(layouts_[field]);
}

void FlowDescriptor::SetDirty(int field, bool on) {
  if (!ValidField(field)) return;
  uint8_t bit = static_cast<uint8_t>(1u << (field % 8));
  if (on)
    dirty_[field / 8] |= bit;
  else
    dirty_[field / 8] &= static_cast<uint8_t>(~bit);
}

int FlowDescriptor::IsDirty(int field) const {
  if (!ValidField(field)) return 0;
  // Gives the masked bit itself rather than 1: field 3 reads as 8 when dirty.
  return dirty_[field / 8] & (1u << (field % 8));
}

int FlowDescriptor::GetDirtyBitCount() const {
  int bits = 0;
  for (int i = 0; i < fieldCount_; ++i)
    if (IsDirty(i)) bits += GetFieldWidth(i);
  return bits;
}

void FlowDescriptor::ClearBuffer() {
  position_ = 0;
  failed_ = false;
  // Zeroing is needed because Append ORs bits in; a read buffer is left untouched. Rewind does not
  // zero, so packing after only a Rewind ORs into the old bits.
  if (buffer_ && !readOnly_) std::memset(buffer_, 0, bufferAlloc_);
}

void FlowDescriptor::Rewind() {
  position_ = 0;
  failed_ = false;
}

void FlowDescriptor::SetReadBuffer(const void* data, size_t bytes) {
  if (!data) bytes = 0;
  if (bytes > kMaxBufferBytes) bytes = kMaxBufferBytes;
  readData_ = static_cast<const uint8_t*>(data);
  readBytes_ = bytes;
  readOnly_ = true;
  // The capacity is the received byte count in bits, so Take refuses reads past its last byte.
  capacityBits_ = static_cast<uint32_t>(bytes * 8);
  position_ = 0;
  failed_ = false;
}

void FlowDescriptor::Fail(const char* what, int field) {
  // Only the first failure is logged; later calls just keep the flag set.
  if (!failed_)
    Log("FlowDescriptor: %s (field %d, bit %u of %u)\n", what, field, position_, capacityBits_);
  failed_ = true;
}

uint32_t FlowDescriptor::LoadWord(uint32_t index) const {
  uint32_t word = 0;
  size_t offset = static_cast<size_t>(index) * 4;
  if (readOnly_) {
    // A received buffer need not end on a word: only the bytes it has count.
    if (offset < readBytes_) {
      // For example, with 5 received bytes, word 1 takes only byte 4, and its upper bytes stay
      // zero.
      size_t n = readBytes_ - offset < 4 ? readBytes_ - offset : 4;
      std::memcpy(&word, readData_ + offset, n);
    }
  } else if (buffer_ && offset + 4 <= bufferAlloc_) {
    std::memcpy(&word, buffer_ + offset, 4);
  }
  return word;
}

int FlowDescriptor::Append(uint32_t code, int width, int field) {
  if (readOnly_ || !buffer_) {
    Fail("no buffer to pack into", field);
    return 0;
  }
  // Widened to 64 bits so that a position near the 32-bit limit cannot wrap around past the check.
  if (static_cast<uint64_t>(position_) + static_cast<uint64_t>(width) > capacityBits_) {
    Fail("pack past the end of the buffer", field);
    return 0;
  }
  uint32_t index = position_ / 32;
  uint32_t offset = position_ % 32;
  // The allocation holds whole words plus a spare one, so both words exist.
  uint32_t word;
  std::memcpy(&word, buffer_ + index * 4, 4);
  word |= code << offset;
  std::memcpy(buffer_ + index * 4, &word, 4);
  // A code that crosses a word goes in two halves: at position 30 with width 5, the low 2 bits
  // land at the top of word 0 and the other 3 bits land at the bottom of word 1.
  if (offset + static_cast<uint32_t>(width) > 32) {
    std::memcpy(&word, buffer_ + (index + 1) * 4, 4);
    word |= code >> (32 - offset);
    std::memcpy(buffer_ + (index + 1) * 4, &word, 4);
  }
  position_ += static_cast<uint32_t>(width);
  return width;
}

bool FlowDescriptor::Take(int width, uint32_t* out, int field) {
  *out = 0;
  if (static_cast<uint64_t>(position_) + static_cast<uint64_t>(width) > capacityBits_) {
    Fail("unpack past the end of the buffer", field);
    return false;
  }
  uint32_t index = position_ / 32;
  uint32_t offset = position_ % 32;
  // Reads work on a packed buffer too, so a descriptor can read back what it has just packed after
  // a Rewind.
  uint32_t raw = LoadWord(index) >> offset;
  if (offset + static_cast<uint32_t>(width) > 32) raw |= LoadWord(index + 1) << (32 - offset);
  *out = raw & LowMask(width);
  position_ += static_cast<uint32_t>(width);
  return true;
}

int FlowDescriptor::PackInt(int32_t value, int field) {
  if (!ValidField(field) || !LayoutValid(layouts_[field])) {
    Fail("pack of a field without a layout", field);
    return 0;
  }
  const FieldLayout& l = layouts_[field];
  int width = LayoutWidth(l);
  bool negative = value < 0;
  // Negating in unsigned arithmetic gives the magnitude of INT32_MIN without overflow.
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  magnitude = ScaleDown(magnitude, l.shift);
  uint32_t code;
  if (l.sign) {
    // The sign bit sits just above the integer bits.
    code = magnitude & LowMask(l.intBits);
    // With sign 1, intBits 4 and fracBits 0, the value -5 packs as 5 | 16 = 21 in 5 bits, and
    // UnpackInt turns it back into -5.
    if (negative) code |= 1u << l.intBits;
  } else {
    code = magnitude;
  }
  return Append(code & LowMask(width), width, field);
}

int FlowDescriptor::PackFloat(float value, int field) {
  if (!ValidField(field) || !LayoutValid(layouts_[field])) {
    Fail("pack of a field without a layout", field);
    return 0;
  }
  const FieldLayout& l = layouts_[field];
  int width = LayoutWidth(l);
  int magnitudeBits = l.intBits + l.fracBits;
  float b = l.shift ? std::ldexp(value, -l.shift) : value;
  bool negative = b < 0.0f;
  // Scaling by a power of two is exact; the truncation is toward zero.
  float scaled = std::trunc(std::ldexp(std::fabs(b), l.fracBits));
  uint32_t magnitude = 0;
  if (std::isfinite(scaled)) {
    // Reducing modulo 2^32 keeps the cast to uint32_t defined; infinities and NaN pack as
    // magnitude 0.
    if (scaled >= 4294967296.0f) scaled = std::fmod(scaled, 4294967296.0f);
    magnitude = static_cast<uint32_t>(scaled);
  }
  uint32_t code = magnitude & LowMask(magnitudeBits);
  if (l.sign && negative) code |= 1u << magnitudeBits;
  return Append(code & LowMask(width), width, field);
}

int32_t FlowDescriptor::UnpackInt(int field) {
  if (!ValidField(field) || !LayoutValid(layouts_[field])) {
    Fail("unpack of a field without a layout", field);
    return 0;
  }
  const FieldLayout& l = layouts_[field];
  uint32_t raw;
  if (!Take(LayoutWidth(l), &raw, field)) return 0;
  // The integer sign bit sits at intBits, as in PackInt, whatever fracBits is.
  if (l.sign && ((raw >> l.intBits) & 1u))
    return static_cast<int32_t>(0u - ScaleUp(raw & LowMask(l.intBits), l.shift));
  return static_cast<int32_t>(ScaleUp(raw, l.shift));
}

float FlowDescriptor::UnpackFloat(int field) {
  if (!ValidField(field) || !LayoutValid(layouts_[field])) {
    Fail("unpack of a field without a layout", field);
    return 0.0f;
  }
  const FieldLayout& l = layouts_[field];
  uint32_t raw;
  if (!Take(LayoutWidth(l), &raw, field)) return 0.0f;
  int magnitudeBits = l.intBits + l.fracBits;
  // The magnitude is scaled by 2^(shift − fracBits): code 43 in the layout above masks to 11,
  // which becomes 2.75, and bit 5 then makes it negative.
  float value = std::ldexp(static_cast<float>(raw & LowMask(magnitudeBits)), l.shift - l.fracBits);
  if (l.sign && ((raw >> magnitudeBits) & 1u)) value = -value;
  return value;
}
