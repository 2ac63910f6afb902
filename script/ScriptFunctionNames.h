#pragma once
// The names of a program's script functions by their code address, as the
// compiler made them, so that a fault or a stop in a function that no module
// exports names it too. Kept in memory beside the image: a compiled file
// holds the names of its exported functions alone, so a program loaded from
// one has these only from the names file written beside it
// (ScriptNamesFile).
#include <cstdint>
#include <string>
#include <vector>

class ScriptFunctionNames {
public:
  struct Entry {
    uint32_t address;
    std::string name;
  };

  // Notes the function whose first instruction is address; functions come
  // in the order of their code (an address below the last one noted is
  // ignored).
  void Add(uint32_t address, const char* name);
  // The name of the function noted at an address from first to last
  // (inclusive): a function's entry and the instructions before its frame
  // is made; null when none.
  const char* Find(uint32_t first, uint32_t last) const;
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }
  // The functions noted, in the order of their addresses.
  const std::vector<Entry>& Entries() const { return entries_; }

private:
  std::vector<Entry> entries_;
};
