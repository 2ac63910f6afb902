#pragma once
// Arrays and class records that the virtual machine allocates for scripts
// (type-6 values marked VM-owned). One allocation holds a 16-byte header and
// the elements; the element count is the signed 32-bit word right before the
// first element, where natives read it. The header also carries a mark that
// tells the start of an array from a pointer into one, so indexing checks
// its bounds.
//
// An array of no elements still has one (empty) slot, so that any pointer
// the machine hands out names a real value.
#include <cstdint>

class MemoryBlock;
class ScriptValue;

// Largest element count a script may ask for; larger requests fail like an
// allocation failure (a null array).
constexpr int32_t kScriptArrayMaxCount = 0x1000000;

// A new array of n empty values from block; null when n is negative or too
// large or the block cannot supply it (with a log line).
ScriptValue* ScriptArrayNew(MemoryBlock* block, int32_t n);
// Clears the values (last first) and frees the array. first must be the
// start of an array (ScriptArrayIsStart).
void ScriptArrayFree(MemoryBlock* block, ScriptValue* first);
// Whether p is the first element of a live array made by ScriptArrayNew.
bool ScriptArrayIsStart(const ScriptValue* p);
// The element count of the array that starts at first.
int32_t ScriptArrayCount(const ScriptValue* first);
