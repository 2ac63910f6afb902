/*
 * Grows a token's text out of its inline buffer into doubling block storage, always
 * NUL-terminated; on failure the text is left as it was and the token flagged.
 */
#include "script/ScriptToken.h"

#include <cstring>

#include "core/BlockMemory.h"

ScriptToken::ScriptToken(MemoryBlock* block) : block_(block), text_(inline_) { inline_[0] = 0; }

ScriptToken::~ScriptToken() {
  if (text_ != inline_) FreeFrom(block_, text_);
}

bool ScriptToken::Grow(size_t need) {
  size_t capacity = capacity_;
  while (capacity < need) capacity *= 2;
  if (capacity > UINT32_MAX) {
    outOfMemory_ = true;
    return false;
  }
  char* grown;
  if (text_ == inline_) {
    grown = static_cast<char*>(AllocFrom(block_, capacity));
    if (grown) std::memcpy(grown, inline_, length_ + 1);
  } else {
    grown = static_cast<char*>(ReallocFrom(block_, text_, capacity));
  }
  if (!grown) {
    outOfMemory_ = true;
    return false;
  }
  text_ = grown;
  capacity_ = static_cast<uint32_t>(capacity);
  return true;
}

void ScriptToken::Append(const char* s, size_t n) {
  // The >= leaves room for the NUL: length 30 plus 2 reaches capacity 32, so Grow(33) doubles it
  // to 64.
  if (length_ + n >= capacity_ && !Grow(length_ + n + 1)) return;
  std::memcpy(text_ + length_, s, n);
  length_ += static_cast<uint32_t>(n);
  text_[length_] = 0;
}
