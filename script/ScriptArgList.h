#pragma once
// The fixed list of up to 17 values in which the engine hands arguments to
// scripts: GUI events and messages, network messages, timer ticks and the
// game server's notices. Value 0 is the first argument; for a message it
// names the script handler or gives the event number.
#include <cstdint>

#include "script/ScriptValue.h"

class ScriptArgList {
public:
  static constexpr int kCapacity = 17;

  // 17 values with every byte zero (mode 0, not 0xFF) and count 0.
  ScriptArgList();
  // Clears the values, the last one first.
  ~ScriptArgList();
  // Copies value by value with the copy rule, and the count.
  ScriptArgList(const ScriptArgList& other);
  ScriptArgList& operator=(const ScriptArgList& other);

  // Value i, 0 to 16; null (with a log line) outside that range.
  ScriptValue* At(int i) {
    if (static_cast<unsigned>(i) < kCapacity) return &values_[i];
    return BadIndex(i);
  }
  const ScriptValue* At(int i) const { return const_cast<ScriptArgList*>(this)->At(i); }

  int Count() const { return count_; }
  // Counts above 17 are refused with a log line and set 17.
  void SetCount(int n);

private:
  ScriptValue* BadIndex(int i) const;

  ScriptValue values_[kCapacity];
  uint8_t count_ = 0;
};
