#pragma once
// The application's objects live in its memory block: built in place there
// and ended by their destructor before the storage goes back.
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/MemoryBlock.h"

template <class T, class... Args>
T* NewInBlock(MemoryBlock& block, Args&&... args) {
  void* p = block.Alloc(sizeof(T));
  if (p == nullptr) {
    Log("GameApp: no memory for an object of %zu bytes in \"%s\"\n", sizeof(T), block.Name());
    return nullptr;
  }
  return new (p) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteInBlock(MemoryBlock& block, T*& object) {
  if (object == nullptr) return;
  object->~T();
  block.Free(object);
  object = nullptr;
}
