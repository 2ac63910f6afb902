#include "script/ScriptNameIndex.h"

#include <cstring>

#include "script/ScriptArena.h"

ScriptNameIndex::~ScriptNameIndex() {
  arena_->Free(entries_, sizeof(Entry) * static_cast<size_t>(room_));
  if (slots_) arena_->Free(slots_, sizeof(Slot) * (mask_ + 1));
}

// Linear probing from the hash's slot: an item lands past every older item
// of its hash, which keeps the walk in the order of adding.
void ScriptNameIndex::Place(int32_t i) {
  uint32_t at = entries_[i].hash & mask_;
  while (slots_[at].item >= 0) at = (at + 1) & mask_;
  slots_[at] = {i, entries_[i].hash};
}

// The entries placed anew in that many slots, in item order.
bool ScriptNameIndex::Reslot(uint32_t slots) {
  auto* fresh = static_cast<Slot*>(arena_->Alloc(sizeof(Slot) * slots));
  if (!fresh) return false;
  if (slots_) arena_->Free(slots_, sizeof(Slot) * (mask_ + 1));
  slots_ = fresh;
  mask_ = slots - 1;
  std::memset(fresh, 0xFF, sizeof(Slot) * slots);
  for (int32_t i = 0; i < count_; ++i) Place(i);
  return true;
}

bool ScriptNameIndex::Add(void* item, const char* text, uint32_t length, uint32_t hash) {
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
  // Slots once the table outgrows a straight search, twice as many whenever
  // they would be more than half full.
  const bool slotted = slots_ != nullptr;
  if (count_ + 1 > kLinearMost && (!slotted || 2 * static_cast<uint32_t>(count_ + 1) > mask_ + 1)) {
    uint32_t slots = slotted ? (mask_ + 1) * 2 : 32;
    while (slots < 2 * static_cast<uint32_t>(count_ + 1)) slots *= 2;
    // Without new slots the full table would have no empty slot to end a
    // walk: the item is refused.
    if (!Reslot(slots)) return false;
  }
  Entry& entry = entries_[count_];
  entry.item = item;
  if (length <= kHeldInEntry)
    entry.head = script_names::Head(text, length);
  else
    entry.name = text;
  entry.hash = hash;
  entry.length = length;
  if (count_ < kLinearMost) lanes_[count_] = hash;
  filter_ |= uint64_t{1} << FilterBit(hash);
  if (slots_) Place(count_);
  ++count_;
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
