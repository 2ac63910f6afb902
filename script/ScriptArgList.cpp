/*
 * Holds a fixed array of script values plus a separate count. Construction zeroes every value and
 * copying assigns them one by one. Out-of-range counts are logged and clamped, and out-of-range
 * indexes are logged and answered with null.
 */
#include "script/ScriptArgList.h"

#include "core/Log.h"

ScriptArgList::ScriptArgList() {
  for (ScriptValue& v : values_) v = ScriptValue(ScriptValueZero{});
}

ScriptArgList::~ScriptArgList() {
  for (int i = kCapacity - 1; i >= 0; --i) values_[i].Clear();
}

// Delegates first, so every value is a valid zero value before Assign writes over it.
ScriptArgList::ScriptArgList(const ScriptArgList& other) : ScriptArgList() { *this = other; }

ScriptArgList& ScriptArgList::operator=(const ScriptArgList& other) {
  if (this == &other) return *this;
  for (int i = 0; i < kCapacity; ++i) values_[i].Assign(other.values_[i]);
  count_ = other.count_;
  return *this;
}

void ScriptArgList::SetCount(int n) {
  if (n < 0 || n > kCapacity) {
    Log("ScriptArgList: count %d refused, a list holds 0 to %d values\n", n, kCapacity);
    // Clamped to the nearer end: -3 becomes 0, and 20 becomes 17.
    n = n < 0 ? 0 : kCapacity;
  }
  count_ = static_cast<uint8_t>(n);
}

ScriptValue* ScriptArgList::BadIndex(int i) const {
  Log("ScriptArgList: index %d out of range (0 to %d)\n", i, kCapacity - 1);
  return nullptr;
}
