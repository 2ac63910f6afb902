/*
 * Wraps the MemoryBlock allocator with zero-filling, overflow-checked arrays and owned text
 * copies.
 */
#include "scene/SceneAlloc.h"

#include <cstring>

#include "core/BlockMemory.h"

void* SceneAlloc(MemoryBlock* block, size_t size) {
  // A zero-byte request takes one byte, so a success still returns a non-null pointer.
  void* p = AllocFrom(block, size ? size : 1);
  if (p) std::memset(p, 0, size ? size : 1);
  return p;
}

void* SceneAllocArray(MemoryBlock* block, size_t count, size_t size) {
  // Products above SIZE_MAX / 2 are refused rather than wrapped.
  if (size && count > (SIZE_MAX / 2) / size) return nullptr;
  return SceneAlloc(block, count * size);
}

void SceneFree(MemoryBlock* block, void* p) { FreeFrom(block, p); }

char* SceneCopyText(MemoryBlock* block, const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(SceneAlloc(block, length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

bool SceneReplaceText(MemoryBlock* block, char** slot, const char* text) {
  char* copy = nullptr;
  // The copy is made before the old text is freed; a null text clears the slot.
  if (text) {
    copy = SceneCopyText(block, text);
    if (!copy) return false;
  }
  SceneFree(block, *slot);
  *slot = copy;
  return true;
}

bool SceneNamesEqual(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0;
}
