#pragma once
// A named list of names (a scene's name-list section).
#include <cstdint>

class MemoryBlock;

struct NameList {
  char* name = nullptr;
  MemoryBlock* block;
  int32_t count = 0;
  int32_t capacity = 0;
  char** names = nullptr;

  explicit NameList(MemoryBlock* owner) : block(owner) {}
  ~NameList();
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  bool SetName(const char* text);
  // Drops the names and makes room for count new ones.
  bool SetCount(int32_t n);
  // Appends a copy of text.
  bool Add(const char* text);
  const char* Name(int32_t i) const { return i >= 0 && i < count ? names[i] : nullptr; }

private:
  void FreeNames();
};
