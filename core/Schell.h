#pragma once
// The shell-utility library: named text variables (names compare without
// case) and the expansion of $NAME references in texts.
#include <cstddef>
#include <cstdint>

#include "core/MemoryBlock.h"

class Schell;

struct SchellVariable {
  Schell* owner;
  int32_t nameCapacity;
  int32_t valueCapacity;
  char* name;
  char* value;
};

class Schell {
public:
  explicit Schell(int32_t variableCount);
  ~Schell();
  Schell(const Schell&) = delete;
  Schell& operator=(const Schell&) = delete;

  // Sets the variable named name (ignoring case) or creates it in the first
  // free slot. Returns false when every slot is taken by another variable.
  bool SetVariable(const char* name, const char* value);
  // Frees the variable named name (ignoring case); false when there is none.
  bool DeleteVariable(const char* name);
  // The value of a variable, or null.
  const char* GetVariable(const char* name) const;
  // Writes text into output with each $NAME replaced by its value; at most
  // outputSize - 1 characters and a NUL.
  void Expand(const char* text, char* output, size_t outputSize) const;

  int32_t VariableCount() const { return count_; }
  const SchellVariable* Slot(int32_t i) const { return i >= 0 && i < count_ ? slots_[i] : nullptr; }
  MemoryBlock* Block() { return &block_; }

private:
  SchellVariable* Find(const char* name, size_t length) const;
  bool StoreText(char*& buffer, int32_t& capacity, const char* text);

  MemoryBlock block_;
  int32_t count_;
  SchellVariable** slots_;
};
