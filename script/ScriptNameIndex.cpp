#include "script/ScriptNameIndex.h"

#include <cstring>

#include "script/ScriptArena.h"

ScriptNameIndex::~ScriptNameIndex() {
  arena_->Free(entries_, sizeof(Entry) * static_cast<size_t>(room_));
  if (heads_) arena_->Free(heads_, sizeof(int32_t) * 2 * (mask_ + 1));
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

// The entries chained anew over that many buckets, in item order.
bool ScriptNameIndex::Rebucket(uint32_t buckets) {
  auto* heads = static_cast<int32_t*>(arena_->Alloc(sizeof(int32_t) * 2 * buckets));
  if (!heads) return false;
  if (heads_) arena_->Free(heads_, sizeof(int32_t) * 2 * (mask_ + 1));
  heads_ = heads;
  tails_ = heads + buckets;
  mask_ = buckets - 1;
  std::memset(heads, 0xFF, sizeof(int32_t) * 2 * buckets);
  for (int32_t i = 0; i < count_; ++i) Link(i);
  return true;
}

bool ScriptNameIndex::Add(void* item, uint32_t hash) {
  if (count_ == room_) {
    const int32_t room = room_ ? room_ * 2 : 4;
    auto* entries = static_cast<Entry*>(arena_->Alloc(sizeof(Entry) * static_cast<size_t>(room)));
    if (!entries) return false;
    if (entries_) {
      std::memcpy(entries, entries_, sizeof(Entry) * static_cast<size_t>(count_));
      arena_->Free(entries_, sizeof(Entry) * static_cast<size_t>(room_));
    }
    entries_ = entries;
    room_ = room;
  }
  entries_[count_] = {item, hash, -1};
  ++count_;
  // Buckets once the table outgrows a straight search, four times as many
  // at four entries a bucket; a failed rebucketing only leaves the search
  // longer.
  if (!heads_) {
    if (count_ > kLinearMost) Rebucket(kFirstBuckets);
    return true;
  }
  if (static_cast<uint32_t>(count_) > 4 * (mask_ + 1) && Rebucket((mask_ + 1) * 4)) return true;
  Link(count_ - 1);
  return true;
}

void ScriptNameIndex::Trim() {
  if (room_ == count_) return;
  Entry* entries = nullptr;
  if (count_ > 0) {
    entries = static_cast<Entry*>(arena_->Alloc(sizeof(Entry) * static_cast<size_t>(count_)));
    if (!entries) return;
    std::memcpy(entries, entries_, sizeof(Entry) * static_cast<size_t>(count_));
  }
  arena_->Free(entries_, sizeof(Entry) * static_cast<size_t>(room_));
  entries_ = entries;
  room_ = count_;
}
