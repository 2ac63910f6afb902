/*
 * Copies text with its terminator into block memory; a failed allocation returns null without
 * copying.
 */
#include "script/BlockText.h"

#include <cstring>

#include "core/BlockMemory.h"

char* BlockCopyText(MemoryBlock* block, const char* text) {
  if (text == nullptr) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(AllocFrom(block, n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}
