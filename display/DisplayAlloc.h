#pragma once
// Objects of the display layer (sprites, kits) are made in the menu engine's
// memory block and deleted through their virtual destructors; these are the
// allocation functions their classes share. A block that cannot supply the
// memory falls back to the system heap, and the delete releases from
// whichever source the object came.
#include <cstddef>

class MemoryBlock;

void* DisplayAlloc(size_t size, MemoryBlock* block);
void DisplayFree(void* p);
