#pragma once
// The tables a program image and its machine cut from a memory block: runs
// of script values (globals, stack) and growing pointer arrays (modules,
// natives, fix-ups).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/BlockMemory.h"
#include "platform/PageAdvice.h"
#include "script/ScriptValue.h"

// n empty values from block; null for n == 0 or when the block refuses.
ScriptValue* NewScriptValues(MemoryBlock* block, uint32_t n);
// Destroys the first n of values and gives them back to block.
void DeleteScriptValues(MemoryBlock* block, ScriptValue* values, uint32_t n);

// Grows a block-allocated pointer array to hold at least minimum: capacity
// doubles with a minimum of 32, the new part zeroed. False (nothing changed)
// when the block refuses or the array would pass 2^30 entries.
template <class T>
bool GrowScriptPointers(MemoryBlock* block, T**& array, uint32_t& capacity, uint32_t minimum) {
  if (minimum <= capacity) return true;
  uint64_t grown = capacity < 32 ? 32 : capacity;
  while (grown < minimum) grown *= 2;
  if (grown > 0x40000000u) return false;
  auto* p = static_cast<T**>(ReallocFrom(block, array, sizeof(T*) * static_cast<size_t>(grown)));
  if (p == nullptr) return false;
  const size_t added = sizeof(T*) * (grown - capacity);
  if (added >= (size_t{64} << 10)) platform::PrefaultForWrite(p + capacity, added);
  std::memset(p + capacity, 0, added);
  array = p;
  capacity = static_cast<uint32_t>(grown);
  return true;
}
