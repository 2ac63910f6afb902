/*
 * Keeps a name and a growable array of owned text copies, all allocated from one MemoryBlock.
 * SetCount presizes the array and Add appends, growing the array when it is full.
 */
#include "scene/NameList.h"

#include "scene/SceneAlloc.h"
#include "scene/SceneList.h"

NameList::~NameList() {
  FreeNames();
  SceneFree(block, name);
}

void NameList::FreeNames() {
  for (int32_t i = 0; i < count; ++i) SceneFree(block, names[i]);
  SceneFree(block, names);
  names = nullptr;
  count = capacity = 0;
}

bool NameList::SetName(const char* text) { return SceneReplaceText(block, &name, text); }

bool NameList::SetCount(int32_t n) {
  FreeNames();
  // A negative n fails and zero succeeds without an array; in both cases the old names are already
  // freed and count is 0.
  if (n <= 0) return n == 0;
  names = static_cast<char**>(SceneAllocArray(block, static_cast<size_t>(n), sizeof(char*)));
  if (!names) return false;
  capacity = n;
  return true;
}

bool NameList::Add(const char* text) {
  if (count == capacity) {
    if (count == INT32_MAX) return false;
    int32_t grown = SceneGrownCapacity(capacity, count + 1);
    char** fresh =
        static_cast<char**>(SceneAllocArray(block, static_cast<size_t>(grown), sizeof(char*)));
    if (!fresh) return false;
    for (int32_t i = 0; i < count; ++i) fresh[i] = names[i];
    SceneFree(block, names);
    names = fresh;
    capacity = grown;
  }
  char* copy = SceneCopyText(block, text);
  // A null text is stored as a null entry, so only a failed copy of real text fails the call.
  if (text && !copy) return false;
  names[count++] = copy;
  return true;
}
