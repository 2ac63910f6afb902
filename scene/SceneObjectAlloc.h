#pragma once
// Arrays of runtime scene records allocated from the scene object's memory
// block (the system heap when the block is null): constructed in place, and
// destroyed in reverse order before their memory goes back.
#include <cstddef>
#include <new>

#include "scene/SceneAlloc.h"

template <class T, class... Args>
T* SceneNewArray(MemoryBlock* block, size_t count, const Args&... args) {
  if (count == 0) return nullptr;
  void* p = SceneAllocArray(block, count, sizeof(T));
  if (!p) return nullptr;
  T* items = static_cast<T*>(p);
  for (size_t i = 0; i < count; ++i) new (&items[i]) T(args...);
  return items;
}

template <class T>
void SceneDeleteArray(MemoryBlock* block, T* items, size_t count) {
  if (!items) return;
  for (size_t i = count; i > 0; --i) items[i - 1].~T();
  SceneFree(block, items);
}
