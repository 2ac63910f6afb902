#pragma once
// Finds where the blocks of raw deflate data lie without inflating it: the
// codes are decoded but nothing is written out, so a walk costs a fraction
// of an inflate. The segmented compressor uses it to reopen the final block
// of a segment that another segment follows.
#include <cstddef>
#include <cstdint>

// Where the final block of a deflate stream lies, in bits from the first
// byte's lowest bit (deflate's bit order).
struct DeflateFinalBlock {
  size_t header = 0;  // its first header bit, the one that marks it final
  size_t end = 0;     // the bit after its end-of-block code
};

// Walks the raw deflate stream in [data, data + size) block by block up to
// and through its final block. False when the data is not a whole valid
// stream (a code that is not one, a length past the data, a reference
// before the stream's start is not checked); true with *out filled
// otherwise. Bytes after the final block are not looked at.
bool FindFinalDeflateBlock(const uint8_t* data, size_t size, DeflateFinalBlock* out);
