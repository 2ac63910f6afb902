#include "script/ScriptNameIndex.h"

#include "core/BlockMemory.h"

ScriptNameIndex::ScriptNameIndex(MemoryBlock* block)
    : block_(block), heads_(inlineHeads_), tails_(inlineTails_) {
  for (int32_t b = 0; b < kBuckets; ++b) inlineHeads_[b] = inlineTails_[b] = -1;
}

ScriptNameIndex::~ScriptNameIndex() {
  FreeFrom(block_, entries_);
  FreeFrom(block_, wide_);
}

void ScriptNameIndex::Link(int32_t i) {
  const uint32_t bucket = entries_[i].hash & mask_;
  entries_[i].next = -1;
  if (tails_[bucket] >= 0)
    entries_[tails_[bucket]].next = i;
  else
    heads_[bucket] = i;
  tails_[bucket] = i;
}

// Four times the buckets for the entries there are, every chain rebuilt in
// item order.
bool ScriptNameIndex::Widen() {
  uint32_t buckets = (mask_ + 1) * 4;
  auto* wide = static_cast<int32_t*>(AllocFrom(block_, sizeof(int32_t) * 2 * buckets));
  if (!wide) return false;
  FreeFrom(block_, wide_);
  wide_ = wide;
  heads_ = wide;
  tails_ = wide + buckets;
  mask_ = buckets - 1;
  for (uint32_t b = 0; b < 2 * buckets; ++b) wide[b] = -1;
  for (int32_t i = 0; i < count_; ++i) Link(i);
  return true;
}

bool ScriptNameIndex::Add(uint32_t hash) {
  if (count_ == capacity_) {
    const int32_t capacity = capacity_ ? capacity_ * 2 : 16;
    auto* entries = static_cast<Entry*>(ReallocFrom(block_, entries_, sizeof(Entry) * capacity));
    if (!entries) return false;
    entries_ = entries;
    capacity_ = capacity;
  }
  // A failed widening only leaves the chains longer.
  if (static_cast<uint32_t>(count_) >= 4 * (mask_ + 1)) Widen();
  entries_[count_].hash = hash;
  Link(count_);
  ++count_;
  return true;
}
