#pragma once
// Allocation from the network library's block; a component or list built
// without a manager uses the system heap.
#include <cstddef>

class MemoryBlock;

void* NetAlloc(MemoryBlock* pool, size_t size);
void NetFree(MemoryBlock* pool, void* p);
// Grows p to size bytes keeping its first keep bytes; null (p untouched) when
// the pool cannot supply them.
void* NetGrow(MemoryBlock* pool, void* p, size_t keep, size_t size);
