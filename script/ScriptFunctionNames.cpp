/*
 * Keeps function names in a vector ordered by strictly rising address, so lookups binary-search
 * for the first function starting within a range.
 */
#include "script/ScriptFunctionNames.h"

#include <algorithm>

void ScriptFunctionNames::Add(uint32_t address, const char* name) {
  // A duplicate or lower address is dropped, which keeps the order lower_bound relies on.
  if (name == nullptr || (!entries_.empty() && address <= entries_.back().address)) return;
  entries_.push_back({address, name});
}

const char* ScriptFunctionNames::Find(uint32_t first, uint32_t last) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), first,
                                   [](const Entry& e, uint32_t address) { return e.address < address; });
  return at != entries_.end() && at->address <= last ? at->name.c_str() : nullptr;
}
