#pragma once
// The small table of a scene: two lists of entryCount 32-bit values.
#include <cstdint>

class MemoryBlock;

struct SceneTable {
  MemoryBlock* block;
  int32_t entryCount = 0;
  uint32_t* secondList = nullptr;
  uint32_t* firstList = nullptr;

  explicit SceneTable(MemoryBlock* owner) : block(owner) {}
  ~SceneTable();
  SceneTable(const SceneTable&) = delete;
  SceneTable& operator=(const SceneTable&) = delete;

  // Zeroed lists of count entries each (the old ones dropped).
  bool SetEntryCount(int32_t count);
};
