#pragma once
// The items of a compiler table (symbols of a scope, types) with the hash of
// each one's name. Entry i is the table's item i. A table of a few items is
// searched straight through; past kLinearMost items it also gets an open
// addressed slot table (item and hash, at most half full, doubled as it
// fills), so that a lookup in a table of tens of thousands of names reads
// about one cache line. Items of one hash are met in the order they were
// added in, so the first item of a name is the first one a walk meets.
//
// A name is looked up in every scope from the innermost out, and most of
// those scopes do not hold it: a table also keeps one bit for each of its
// names' hashes (a 64-bit filter), and a lookup passes a table whose bit for
// the hash is clear without a walk (MayHold).
#include <cstdint>

class ScriptArena;

class ScriptNameIndex {
public:
  static constexpr int32_t kLinearMost = 8;

  // Entries and slots come from the arena.
  explicit ScriptNameIndex(ScriptArena* arena) : arena_(arena) {}
  ~ScriptNameIndex();
  ScriptNameIndex(const ScriptNameIndex&) = delete;
  ScriptNameIndex& operator=(const ScriptNameIndex&) = delete;

  // Appends item (index Count()) under hash; false when the block is full.
  bool Add(void* item, uint32_t hash);
  int32_t Count() const { return count_; }
  // Gives back the room past the entries of a table that is complete.
  void Trim();
  void* Item(int32_t i) const { return entries_[i].item; }
  ScriptArena* Arena() const { return arena_; }

  // A walk of the items whose hash is hash, oldest first:
  //   uint32_t at = Start(hash);
  //   for (int32_t i; (i = Next(hash, at)) >= 0;) ...
  uint32_t Start(uint32_t hash) const { return slots_ ? hash & mask_ : 0; }
  // False when no item has that hash; true when one may have it.
  bool MayHold(uint32_t hash) const { return ((filter_ >> FilterBit(hash)) & 1) != 0; }
  int32_t Next(uint32_t hash, uint32_t& at) const {
    if (!slots_) {
      while (at < static_cast<uint32_t>(count_)) {
        const int32_t i = static_cast<int32_t>(at++);
        if (entries_[i].hash == hash) return i;
      }
      return -1;
    }
    for (;;) {
      const Slot& slot = slots_[at];
      if (slot.item < 0) return -1;
      at = (at + 1) & mask_;
      if (slot.hash == hash) return slot.item;
    }
  }

private:
  struct Entry {
    void* item;
    uint32_t hash;
  };
  struct Slot {
    int32_t item;  // -1 for an empty slot
    uint32_t hash;
  };

  // The filter bit of a hash: its top six bits (the slots take the low ones).
  static uint32_t FilterBit(uint32_t hash) { return hash >> 26; }

  void Place(int32_t i);
  bool Reslot(uint32_t slots);

  ScriptArena* arena_;
  Entry* entries_ = nullptr;
  Slot* slots_ = nullptr;  // null while the entries are searched straight through
  int32_t count_ = 0;
  int32_t room_ = 0;
  uint32_t mask_ = 0;
  uint64_t filter_ = 0;  // bit FilterBit(h) set for the hash h of every entry
};
