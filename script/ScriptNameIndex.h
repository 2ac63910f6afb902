#pragma once
// The items of a compiler table (symbols of a scope, types) with the hash of
// each one's name. Entry i is the table's item i. A table of a few items is
// searched straight through; past kLinearMost items the entries are chained
// by hash into buckets, chains keeping the order the items were added in,
// so the first item of a name is the first one a walk meets. The buckets
// start at 16 and become four times as many whenever the table holds four
// entries a bucket, so a lookup stays short however many functions a
// program declares.
#include <cstdint>

class ScriptArena;

class ScriptNameIndex {
public:
  static constexpr int32_t kLinearMost = 32;
  static constexpr uint32_t kFirstBuckets = 16;

  // Entries and buckets come from the arena.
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

  // A walk of the items whose hash may be hash, oldest first:
  //   for (int32_t i = First(hash); i >= 0; i = Next(i)) if (Hash(i) == hash) ...
  int32_t First(uint32_t hash) const {
    if (!heads_) return count_ > 0 ? 0 : -1;
    return heads_[hash & mask_];
  }
  int32_t Next(int32_t i) const {
    if (!heads_) return i + 1 < count_ ? i + 1 : -1;
    return entries_[i].next;
  }
  uint32_t Hash(int32_t i) const { return entries_[i].hash; }

private:
  struct Entry {
    void* item;
    uint32_t hash;
    int32_t next;  // next item of the chain, -1 at the end
  };

  void Link(int32_t i);
  bool Rebucket(uint32_t buckets);

  ScriptArena* arena_;
  Entry* entries_ = nullptr;
  int32_t* heads_ = nullptr;  // null while the entries are searched straight through
  int32_t* tails_ = nullptr;
  int32_t count_ = 0;
  int32_t room_ = 0;
  uint32_t mask_ = 0;
};
