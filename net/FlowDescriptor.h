#pragma once
// Packs the state of a replicated actor into a dense little-endian bit stream
// and reads it back. Every field has a layout (sign bit, integer bits,
// fraction bits, shift) that fixes its width and quantisation, and a dirty bit
// that tells whether a snapshot carries it. Nothing in the stream names the
// fields: both ends use the same layouts, dirty bits and order.
//
// Bit position p lies in the 32-bit little-endian word p / 32, at bit p % 32
// from its least significant end; a value that does not fit the rest of a word
// continues at the low end of the next one.
//
// An int is packed as its magnitude (shifted) plus, in a signed layout, a
// sign bit just above the integer bits; an unsigned layout drops the sign, so
// a negative value packs as its magnitude. A float is packed as its magnitude
// times 2^F, truncated toward zero, with the sign bit above all I + F bits.
//
// Every code is masked to its field's width, so a value that does not fit its
// layout comes back wrong but never touches the fields around it. Packing
// never writes and unpacking never reads past the buffer: such a call does
// nothing, returns 0 and marks the descriptor failed until the next
// ClearBuffer, Rewind or SetReadBuffer.
#include <cstddef>
#include <cstdint>

class MemoryBlock;

struct FieldLayout {
  int8_t sign;      // 1 when the field carries a sign bit
  int8_t intBits;   // I
  int8_t fracBits;  // F
  int8_t shift;     // S: the value is divided by 2^S before packing
};

class FlowDescriptor {
public:
  // fieldCount fields with unset layouts and clear dirty bits; an owned bit
  // buffer of bufferBytes bytes when that is not 0. pool may be null (system
  // heap).
  FlowDescriptor(MemoryBlock* pool, int fieldCount, int bufferBytes);
  ~FlowDescriptor();
  FlowDescriptor(const FlowDescriptor&) = delete;
  FlowDescriptor& operator=(const FlowDescriptor&) = delete;

  // Sets a field's layout. The width sign + I + F must lie in 1..32, sign must
  // be 0 or 1 and the shift in -31..31; otherwise the layout stays as it was,
  // a line is logged and false returned.
  bool SetFieldLayout(int field, int sign, int intBits, int fracBits, int shift);
  FieldLayout GetFieldLayout(int field) const;
  // Width in bits of a field, 0 when the field or its layout is not valid.
  int GetFieldWidth(int field) const;

  void SetDirty(int field, bool on);
  int IsDirty(int field) const;
  // Sum of the widths of all dirty fields: the bits of one packed set.
  int GetDirtyBitCount() const;

  // Position 0, the buffer zeroed and the failure mark cleared (before packing).
  void ClearBuffer();
  // Position 0 and the failure mark cleared (before unpacking).
  void Rewind();

  // Append one value; the result is the field's width, 0 when nothing was
  // written (bad field, unset layout, read-only buffer, no room).
  int PackInt(int32_t value, int field);
  int PackFloat(float value, int field);
  // Read the next value; 0 when the field is bad or the buffer ends first.
  int32_t UnpackInt(int field);
  float UnpackFloat(int field);

  // Unpacks from bytes the descriptor does not own (a received snapshot, or
  // the sender's own buffer for the host's view). The bytes must outlive
  // their use; packing is refused until the descriptor is given its own
  // buffer again (it never is: a descriptor built without a buffer only reads).
  void SetReadBuffer(const void* data, size_t bytes);

  const uint8_t* GetBuffer() const { return readOnly_ ? readData_ : buffer_; }
  int GetBitPosition() const { return static_cast<int>(position_); }
  uint32_t GetCapacityBits() const { return capacityBits_; }
  // Bytes that carry the packed bits on the wire: the bits rounded down to
  // whole words plus one word. An owned buffer always holds that many.
  size_t GetPackedByteCount() const { return (position_ / 32) * 4 + 4; }
  // True after a pack or unpack ran out of buffer or met a bad field.
  bool Failed() const { return failed_; }

private:
  bool ValidField(int field) const;
  void Fail(const char* what, int field);
  int Append(uint32_t code, int width, int field);
  bool Take(int width, uint32_t* out, int field);
  uint32_t LoadWord(uint32_t index) const;

  MemoryBlock* pool_;
  uint8_t* dirty_ = nullptr;
  FieldLayout* layouts_ = nullptr;
  uint8_t* buffer_ = nullptr;      // owned, bufferAlloc_ bytes (whole words)
  size_t bufferAlloc_ = 0;
  const uint8_t* readData_ = nullptr;  // borrowed read buffer
  size_t readBytes_ = 0;
  bool readOnly_ = false;
  uint32_t capacityBits_ = 0;
  int fieldCount_ = 0;
  uint32_t position_ = 0;
  bool failed_ = false;
};
