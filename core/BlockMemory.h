#pragma once
// Allocation from an optional MemoryBlock: objects that may be built without
// a block (tests, tools) fall back to the system heap.
#include <cstddef>
#include <cstdlib>

#include "core/MemoryBlock.h"

inline void* AllocFrom(MemoryBlock* block, size_t size) {
  return block ? block->Alloc(size) : std::malloc(size ? size : 1);
}

// size zero bytes; see MemoryBlock::AllocZeroed.
inline void* AllocZeroedFrom(MemoryBlock* block, size_t size) {
  return block ? block->AllocZeroed(size) : std::calloc(size ? size : 1, 1);
}

inline void FreeFrom(MemoryBlock* block, void* p) {
  if (!p) return;
  if (block)
    block->Free(p);
  else
    std::free(p);
}

inline void* ReallocFrom(MemoryBlock* block, void* p, size_t size) {
  return block ? block->Realloc(p, size) : std::realloc(p, size ? size : 1);
}
