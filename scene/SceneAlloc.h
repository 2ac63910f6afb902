#pragma once
// Allocation of scene records, their texts and arrays from the scene's
// MemoryBlock (the system heap when the block is null). Every allocation is
// zero-filled; a failed one returns null and the caller reports it.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class MemoryBlock;

void* SceneAlloc(MemoryBlock* block, size_t size);
// count elements of size bytes; null when the product overflows or the block
// is exhausted.
void* SceneAllocArray(MemoryBlock* block, size_t count, size_t size);
void SceneFree(MemoryBlock* block, void* p);
// An owned copy of text; null for a null text or when memory runs out.
char* SceneCopyText(MemoryBlock* block, const char* text);
// Replaces *slot by a copy of text (freeing the old one). False when the copy
// could not be made (the slot then keeps its old text).
bool SceneReplaceText(MemoryBlock* block, char** slot, const char* text);
// Byte comparison of two names; a missing name matches nothing.
bool SceneNamesEqual(const char* a, const char* b);

template <class T, class... Args>
T* SceneNew(MemoryBlock* block, Args&&... args) {
  void* p = SceneAlloc(block, sizeof(T));
  return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void SceneDelete(MemoryBlock* block, T* p) {
  if (!p) return;
  p->~T();
  SceneFree(block, p);
}
