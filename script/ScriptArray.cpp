#include "script/ScriptArray.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/ScriptValue.h"

namespace {

// The upper half of the mark has bits no value payload can hold (numbers
// keep the upper 32 bits zero and pointers are canonical user addresses), so
// the element before a pointer into an array never reads as a header.
constexpr uint64_t kArrayMark = 0xA7A7C0DE5C417A11ull;

struct ArrayHeader {
  uint64_t mark;
  int32_t reserved;
  int32_t count;  // immediately before the first element
};
static_assert(sizeof(ArrayHeader) == 16, "the header keeps the elements 16-byte aligned");

ArrayHeader* HeaderOf(const ScriptValue* first) {
  return reinterpret_cast<ArrayHeader*>(
      reinterpret_cast<uintptr_t>(first) - sizeof(ArrayHeader));
}

}  // namespace

ScriptValue* ScriptArrayNew(MemoryBlock* block, int32_t n) {
  if (n < 0 || n > kScriptArrayMaxCount) {
    Log("Script array of %d elements refused\n", n);
    return nullptr;
  }
  int32_t slots = n > 0 ? n : 1;
  size_t bytes = sizeof(ArrayHeader) + sizeof(ScriptValue) * static_cast<size_t>(slots);
  void* p = AllocFrom(block, bytes);
  if (p == nullptr) {
    Log("Script array of %d elements: out of memory\n", n);
    return nullptr;
  }
  auto* header = static_cast<ArrayHeader*>(p);
  header->mark = kArrayMark;
  header->reserved = 0;
  header->count = n;
  auto* first = reinterpret_cast<ScriptValue*>(header + 1);
  for (int32_t i = 0; i < slots; ++i) new (&first[i]) ScriptValue();
  return first;
}

void ScriptArrayFree(MemoryBlock* block, ScriptValue* first) {
  ArrayHeader* header = HeaderOf(first);
  int32_t slots = header->count > 0 ? header->count : 1;
  for (int32_t i = slots; i-- > 0;) first[i].~ScriptValue();
  header->mark = 0;
  FreeFrom(block, header);
}

bool ScriptArrayIsStart(const ScriptValue* p) {
  return p != nullptr && HeaderOf(p)->mark == kArrayMark;
}

int32_t ScriptArrayCount(const ScriptValue* first) { return HeaderOf(first)->count; }
