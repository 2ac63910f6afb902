/*
 * Sends network allocations to the given MemoryBlock, or to malloc and free without one; growing
 * copies into a fresh block.
 */
#include "net/NetPool.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryBlock.h"

void* NetAlloc(MemoryBlock* pool, size_t size) {
  if (size == 0) size = 1;
  return pool ? pool->Alloc(size) : std::malloc(size);
}

void NetFree(MemoryBlock* pool, void* p) {
  if (!p) return;
  if (pool)
    pool->Free(p);
  else
    std::free(p);
}

void* NetGrow(MemoryBlock* pool, void* p, size_t keep, size_t size) {
  void* fresh = NetAlloc(pool, size);
  // On failure p stays valid and owned by the caller.
  if (!fresh) return nullptr;
  if (p && keep) std::memcpy(fresh, p, keep < size ? keep : size);
  NetFree(pool, p);
  return fresh;
}
