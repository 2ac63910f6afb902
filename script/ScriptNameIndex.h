#pragma once
// The hash index of a compiler table (symbols of a scope, types): entry i
// stands for the table's item i and sits in the chain of its name's hash,
// chains keeping the order the items were added in, so the first item of a
// name is the first one a walk meets. A table starts with 16 inline buckets
// (most scopes hold a handful of names) and gets four times the buckets
// whenever it holds four entries a bucket, so a lookup stays short however
// many functions a program declares.
#include <cstdint>

class MemoryBlock;

class ScriptNameIndex {
public:
  static constexpr int32_t kBuckets = 16;  // inline buckets

  // Entries and wide buckets come from block (the system heap without one).
  explicit ScriptNameIndex(MemoryBlock* block);
  ~ScriptNameIndex();
  ScriptNameIndex(const ScriptNameIndex&) = delete;
  ScriptNameIndex& operator=(const ScriptNameIndex&) = delete;

  // Appends the entry of the next item (index Count()) under hash; false
  // when the block is full.
  bool Add(uint32_t hash);
  int32_t Count() const { return count_; }

  // A walk of the items whose hash may be hash, oldest first:
  //   for (int32_t i = First(hash); i >= 0; i = Next(i)) if (Check(i) == ...)
  int32_t First(uint32_t hash) const { return heads_[hash & mask_]; }
  int32_t Next(int32_t i) const { return entries_[i].next; }
  // The 16-bit check value of item i: the upper half of its hash.
  uint16_t Check(int32_t i) const { return static_cast<uint16_t>(entries_[i].hash >> 16); }
  static uint16_t CheckOf(uint32_t hash) { return static_cast<uint16_t>(hash >> 16); }

private:
  struct Entry {
    uint32_t hash;
    int32_t next;  // next item of the chain, -1 at the end
  };

  void Link(int32_t i);
  bool Widen();

  MemoryBlock* block_;
  Entry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t* heads_;
  int32_t* tails_;
  uint32_t mask_ = kBuckets - 1;
  int32_t* wide_ = nullptr;  // heads then tails once widened
  int32_t inlineHeads_[kBuckets];
  int32_t inlineTails_[kBuckets];
};
