#pragma once
// The items of a compiler table (symbols of a scope, types) with each one's
// name: its stored text (or the characters themselves, for a short name),
// significant length and hash. Entry i is the
// table's item i. A lookup compares the hash and the length before any
// character. A table of a few items keeps their hashes side by side and
// compares all of them at once (no loop that stops at the first match);
// past kLinearMost items it gets an open addressed slot table (item and
// hash, at most half full, doubled as it fills), so that a lookup in a
// table of tens of thousands of names reads about one cache line. Items of
// one hash are met in the order they were added in, so the first item of a
// name is the one found.
//
// A name is looked up in every scope from the innermost out, and most of
// those scopes do not hold it: a table also keeps one bit for each of its
// names' hashes (a 64-bit filter), and a lookup passes a table whose bit for
// the hash is clear without a walk (MayHold).
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "script/ScriptNameChars.h"

class ScriptArena;

class ScriptNameIndex {
public:
  static constexpr int32_t kLinearMost = 8;

  // Entries and slots come from the arena.
  explicit ScriptNameIndex(ScriptArena* arena) : arena_(arena) {}
  ~ScriptNameIndex();
  ScriptNameIndex(const ScriptNameIndex&) = delete;
  ScriptNameIndex& operator=(const ScriptNameIndex&) = delete;

  // Appends item (index Count()) under the name text[0, length) (its
  // significant part) of that hash. text is the item's own stored name: it
  // is compared, not copied, and must stay as it is while the item is in
  // the table. False when the block is full.
  bool Add(void* item, const char* text, uint32_t length, uint32_t hash);
  int32_t Count() const { return count_; }
  // Gives back the room past the entries of a table that is complete.
  void Trim();
  void* Item(int32_t i) const { return entries_[i].item; }
  // The hash item i was added under.
  uint32_t HashOf(int32_t i) const { return entries_[i].hash; }
  ScriptArena* Arena() const { return arena_; }

  // False when no item has that hash; true when one may have it.
  bool MayHold(uint32_t hash) const { return ((filter_ >> FilterBit(hash)) & 1) != 0; }
  // The index of the first item added under the name text[0, length) of
  // that hash (text holds at least length characters); -1 when none.
  int32_t Find(const char* text, uint32_t length, uint32_t hash) const {
    if (!slots_) {
      for (uint32_t found = LanesOf(hash); found != 0; found &= found - 1) {
        const int32_t i = std::countr_zero(found);
        if (Holds(entries_[i], text, length)) return i;
      }
      return -1;
    }
    for (uint32_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot slot = slots_[at];
      if (slot.item < 0) return -1;
      if (slot.hash == hash && Holds(entries_[slot.item], text, length)) return slot.item;
    }
  }

private:
  // A name of up to eight characters is kept in the entry itself (see
  // script_names::Head) and compared without a read of its stored text; a
  // longer one is compared with the item's stored name.
  static constexpr uint32_t kHeldInEntry = 8;
  struct Entry {
    void* item;
    union {
      uint64_t head;     // length <= kHeldInEntry
      const char* name;  // longer: the item's stored name
    };
    uint32_t hash;
    uint32_t length;  // significant length
  };
  struct Slot {
    int32_t item;  // -1 for an empty slot
    uint32_t hash;
  };

  // The filter bit of a hash: its top six bits (the slots take the low ones).
  static uint32_t FilterBit(uint32_t hash) { return hash >> 26; }

  static bool Holds(const Entry& entry, const char* text, uint32_t length) {
    if (entry.length != length) return false;
    return length <= kHeldInEntry ? entry.head == script_names::Head(text, length)
                                  : script_names::SameChars(entry.name, text, length);
  }
  // Bit i set when item i (of a table searched straight through) has that
  // hash: the hashes are compared all at once.
  uint32_t LanesOf(uint32_t hash) const {
    static_assert(kLinearMost == 8, "the lanes are compared in two groups of four");
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int32_t>(hash));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes_));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes_ + 4));
    const auto lowBits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, wanted))));
    const auto highBits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, wanted))));
    const uint32_t bits = lowBits | highBits << 4;
#else
    uint32_t bits = 0;
    for (int32_t i = 0; i < kLinearMost; ++i) bits |= static_cast<uint32_t>(lanes_[i] == hash) << i;
#endif
    return bits & ((1u << count_) - 1u);
  }
  void Place(int32_t i);
  bool Reslot(uint32_t slots);

  ScriptArena* arena_;
  Entry* entries_ = nullptr;
  Slot* slots_ = nullptr;  // null while the entries are searched straight through
  int32_t count_ = 0;
  int32_t room_ = 0;
  uint32_t mask_ = 0;
  uint64_t filter_ = 0;  // bit FilterBit(h) set for the hash h of every entry
  uint32_t lanes_[kLinearMost] = {};  // the hashes of the first kLinearMost entries
};
