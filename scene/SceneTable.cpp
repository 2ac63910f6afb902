/*
 * Holds two value lists of equal length in a memory block. SetEntryCount allocates both new lists
 * before freeing the old ones, so a failure leaves the table as it was.
 */
#include "scene/SceneTable.h"

#include "scene/SceneAlloc.h"

SceneTable::~SceneTable() {
  SceneFree(block, firstList);
  SceneFree(block, secondList);
}

bool SceneTable::SetEntryCount(int32_t count) {
  if (count < 0) return false;
  uint32_t* first =
      static_cast<uint32_t*>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(uint32_t)));
  uint32_t* second =
      static_cast<uint32_t*>(SceneAllocArray(block, static_cast<size_t>(count), sizeof(uint32_t)));
  if (!first || !second) {
    SceneFree(block, first);
    SceneFree(block, second);
    return false;
  }
  SceneFree(block, firstList);
  SceneFree(block, secondList);
  firstList = first;
  secondList = second;
  entryCount = count;
  return true;
}
