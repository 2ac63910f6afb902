/*
 * Tries the given block first and falls back to the heap when there is no block or the block
 * returns null.
 */
#include "display/DisplayAlloc.h"

#include "core/MemoryBlock.h"

void* DisplayAlloc(size_t size, MemoryBlock* block) {
  void* p = block ? block->Alloc(size) : nullptr;
  return p ? p : MemNew(size);
}

void DisplayFree(void* p) { MemDelete(p); }
