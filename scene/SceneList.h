#pragma once
// The list of scene records: a count, a capacity and an array of record
// pointers, all in the scene's MemoryBlock. A list that grows by appending
// takes twice its old capacity, at least 32. The list owns its records:
// Clear destroys them.
#include <cstdint>

#include "scene/SceneAlloc.h"

// The growth rule shared by every appended list and table of the scene.
inline int32_t SceneGrownCapacity(int32_t capacity, int32_t needed) {
  int64_t grown = capacity;
  while (grown < needed) grown = grown * 2 < 32 ? 32 : grown * 2;
  return grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
}

template <class T>
class SceneList {
public:
  SceneList() = default;
  SceneList(const SceneList&) = delete;
  SceneList& operator=(const SceneList&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  T* At(int32_t i) const { return i >= 0 && i < count_ ? items_[i] : nullptr; }
  T** Items() const { return items_; }

  // Appends a record (which the list then owns); false when memory runs out.
  bool Append(MemoryBlock* block, T* item) {
    if (count_ == capacity_) {
      if (count_ == INT32_MAX || !Reallocate(block, SceneGrownCapacity(capacity_, count_ + 1)))
        return false;
    }
    items_[count_++] = item;
    return true;
  }
  // Detaches record i without destroying it; its slot then holds null.
  T* Release(int32_t i) {
    if (i < 0 || i >= count_) return nullptr;
    T* item = items_[i];
    items_[i] = nullptr;
    return item;
  }
  // Detaches the last record without destroying it.
  T* PopBack() { return count_ ? items_[--count_] : nullptr; }
  // Makes room for exactly capacity records when the list is smaller.
  bool Reserve(MemoryBlock* block, int32_t capacity) {
    return capacity <= capacity_ || Reallocate(block, capacity);
  }
  // Destroys every record and frees the array.
  void Clear(MemoryBlock* block) {
    for (int32_t i = 0; i < count_; ++i) SceneDelete(block, items_[i]);
    SceneFree(block, items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
  }
  void Swap(SceneList& other) {
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(items_, other.items_);
  }

private:
  bool Reallocate(MemoryBlock* block, int32_t capacity) {
    T** items = static_cast<T**>(SceneAllocArray(block, static_cast<size_t>(capacity), sizeof(T*)));
    if (!items) return false;
    for (int32_t i = 0; i < count_; ++i) items[i] = items_[i];
    SceneFree(block, items_);
    items_ = items;
    capacity_ = capacity;
    return true;
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  T** items_ = nullptr;
};
