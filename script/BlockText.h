#pragma once
// Own copies of names in a memory block.
#include "core/MemoryBlock.h"

// A copy of text (null gives the empty text) allocated from block; null only
// when the block cannot supply it. Freed with FreeFrom (core/BlockMemory.h).
char* BlockCopyText(MemoryBlock* block, const char* text);
