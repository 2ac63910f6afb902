/*
 * Cuts runs of script values from a memory block, each value constructed in place on the block's
 * raw bytes.
 */
#include "script/ScriptTables.h"

#include <new>

ScriptValue* NewScriptValues(MemoryBlock* block, uint32_t n) {
  if (n == 0) return nullptr;
  void* p = AllocFrom(block, sizeof(ScriptValue) * static_cast<size_t>(n));
  if (p == nullptr) return nullptr;
  auto* values = static_cast<ScriptValue*>(p);
  for (uint32_t i = 0; i < n; ++i) new (&values[i]) ScriptValue();
  return values;
}

void DeleteScriptValues(MemoryBlock* block, ScriptValue* values, uint32_t n) {
  if (values == nullptr) return;
  // Last to first, the reverse of construction.
  for (uint32_t i = n; i-- > 0;) values[i].~ScriptValue();
  FreeFrom(block, values);
}
