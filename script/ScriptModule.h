#pragma once
// A module of named entry points. Module 0 of a program, "<export>", holds
// the functions the host calls by name; the compiler adds one module per
// message interface a script declares, and an interface value is that
// module's index.
#include <cstdint>

class MemoryBlock;
class ModuleEntry;
struct ScriptSymbol;

class ScriptModule {
public:
  // Allocated from block, which also holds its name and entries.
  static ScriptModule* Create(MemoryBlock* block, const char* name);
  static void Destroy(ScriptModule* module);

  MemoryBlock* Block() const { return block_; }
  const char* Name() const { return name_ ? name_ : ""; }
  bool SetName(const char* name);

  // New entry named name for the function symbol (its parameter count and
  // parameter type ids are copied); returns its index, -1 when it cannot be
  // stored.
  int32_t AddEntry(ScriptSymbol* symbol, const char* name);
  // First entry whose name equals name exactly; null when none.
  ModuleEntry* FindEntry(const char* name) const;
  // Entry i; null for an index outside the entries.
  ModuleEntry* Entry(uint32_t i) const { return i < entryCount_ ? entries_[i] : nullptr; }
  uint32_t EntryCount() const { return entryCount_; }
  // Every entry's code address becomes its symbol's address.
  void ResolveAddresses();

  // Loading a program again: makes room for n entries without changing any.
  bool Reserve(uint32_t n) { return Grow(n); }
  // Loading a program again (after Reserve of the staged count): takes the
  // name and entries of a freshly loaded module, keeping this module's entry
  // objects by position and giving them the new names, parameters and
  // addresses. Entries beyond the new count retire but stay allocated until
  // the module is destroyed, so a pointer to one never dangles. Allocates
  // nothing; what this module held goes to staged, which is then destroyed.
  void TakeContents(ScriptModule* staged);

private:
  ScriptModule() = default;
  ~ScriptModule() = default;
  bool Grow(uint32_t minimum);
  // Brings the name index up to every entry; false when it cannot grow (the
  // caller then searches the entries one by one).
  bool IndexEntries() const;
  bool IndexEntry(uint32_t i) const;
  void DropIndex() const;

  MemoryBlock* block_ = nullptr;
  char* name_ = nullptr;
  uint32_t entryCapacity_ = 0;
  uint32_t entryCount_ = 0;
  ModuleEntry** entries_ = nullptr;
  // From kIndexFrom entries on, names are found through an open-addressed
  // index of entry positions (position + 1; 0 is an empty slot), at most
  // half full, built as it is asked for. Entries [0, indexed_) are in it;
  // an entry whose name an earlier one has is left out, so the first entry
  // of a name is the one found.
  static constexpr uint32_t kIndexFrom = 16;
  mutable uint32_t* index_ = nullptr;
  mutable uint32_t indexMask_ = 0;
  mutable uint32_t indexed_ = 0;
  mutable uint32_t indexUsed_ = 0;
};
