/*
 * Hands out a compilation's memory from chunks taken from the block, each chunk's first bytes
 * linking to the previous one. Small requests are rounded to 8-byte grains and either popped from
 * that grain count's free list or carved by bumping a cursor through the newest chunk. Requests
 * over 512 bytes are taken from the block one by one behind a two-way link header. Names are
 * interned in an open-addressed table whose tags sit in a separate array. Release returns every
 * chunk and large piece and resets all of this state.
 */
#include "script/ScriptArena.h"

#include <cstring>

#include "core/BlockMemory.h"
#include "platform/PageAdvice.h"
#include "script/ScriptNameChars.h"

namespace {

constexpr size_t kFirstChunk = 8 * 1024;
constexpr size_t kLargestChunk = 256 * 1024;
constexpr size_t kPrefaultChunk = 64 * 1024;
constexpr size_t kAlign = 8;

// RoundUp(13, 8) gives 16.
size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

// A piece past the small sizes: taken from the block alone, chained so that
// Release finds it.
struct ScriptArena::Large {
  // The header sits just before the caller's bytes: Alloc returns piece + 1 and Free steps back by
  // one.
  Large* prev;
  Large* next;
};

ScriptArena::ScriptArena(MemoryBlock* block) : block_(block), nextChunk_(kFirstChunk) {}

ScriptArena::~ScriptArena() { Release(); }

void ScriptArena::Release() {
  // Walks from the newest chunk to the oldest through the link stored in each chunk's first bytes.
  while (chunks_) {
    char* previous;
    std::memcpy(&previous, chunks_, sizeof previous);
    FreeFrom(block_, chunks_);
    chunks_ = previous;
  }
  while (large_) {
    Large* next = large_->next;
    FreeFrom(block_, large_);
    large_ = next;
  }
  cursor_ = end_ = nullptr;
  nextChunk_ = kFirstChunk;
  // The free lists point into chunks just given back, so they must be emptied.
  std::memset(free_, 0, sizeof free_);
  names_ = nullptr;
  nameTags_ = nullptr;
  nameMask_ = 0;
  nameCount_ = 0;
}

void* ScriptArena::Carve(size_t size, size_t align) {
  // Null when no chunk exists yet, which forces the first chunk to be taken.
  char* at = cursor_ ? reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(cursor_), align)) : nullptr;
  if (!at || at + size > end_) {
    // The link to the previous chunk comes first, rounded up so that the first piece stays 8-byte
    // aligned.
    const size_t header = RoundUp(sizeof(char*), kAlign);
    size_t bytes = nextChunk_;
    while (bytes < header + size) bytes *= 2;
    auto* chunk = static_cast<char*>(AllocFrom(block_, bytes));
    if (!chunk) return nullptr;
    // A large chunk is filled front to back: its pages are taken in one
    // call rather than faulted in one by one.
    if (bytes >= kPrefaultChunk) platform::PrefaultForWrite(chunk, bytes);
    std::memcpy(chunk, &chunks_, sizeof chunks_);
    chunks_ = chunk;
    end_ = chunk + bytes;
    at = chunk + header;
    // Chunk sizes run 8, 16, 32, 64, 128 and 256 KiB, then stay at 256 KiB; whatever is left of
    // the old chunk is never used.
    if (nextChunk_ < kLargestChunk) nextChunk_ *= 2;
  }
  cursor_ = at + size;
  return at;
}

void* ScriptArena::Alloc(size_t size) {
  // Free makes the same change, so both sides agree on grain count and path.
  if (size == 0) size = 1;
  if (size > kSmallMost) {
    auto* piece = static_cast<Large*>(AllocFrom(block_, sizeof(Large) + size));
    if (!piece) return nullptr;
    // Large pieces are tables that their owner fills whole at once.
    if (size >= kPrefaultChunk) platform::PrefaultForWrite(piece, sizeof(Large) + size);
    piece->prev = nullptr;
    piece->next = large_;
    if (large_) large_->prev = piece;
    large_ = piece;
    return piece + 1;
  }
  // A size of 13 takes 2 grains (16 bytes) and uses free list 2; 512 bytes is 64 grains, the last
  // list.
  const size_t grains = RoundUp(size, kGrain) / kGrain;
  if (void* p = free_[grains]) {
    // A freed piece's first word holds the next piece on its list.
    std::memcpy(&free_[grains], p, sizeof(void*));
    return p;
  }
  return Carve(grains * kGrain, kAlign);
}

void ScriptArena::Free(void* p, size_t size) {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kSmallMost) {
    Large* piece = static_cast<Large*>(p) - 1;
    if (piece->prev)
      piece->prev->next = piece->next;
    else
      large_ = piece->next;
    if (piece->next) piece->next->prev = piece->prev;
    FreeFrom(block_, piece);
    return;
  }
  const size_t grains = RoundUp(size, kGrain) / kGrain;
  // Pushes the piece onto its list; the size must be the one given to Alloc, or the piece lands on
  // the wrong list or path.
  std::memcpy(p, &free_[grains], sizeof(void*));
  free_[grains] = p;
}

// The name table is open addressed and kept at most half full.
bool ScriptArena::GrowNames() {
  // Starts at 256 slots and doubles, so the slot count stays a power of two and the mask can
  // select a slot.
  const uint32_t slots = nameMask_ ? (nameMask_ + 1) * 2 : 256;
  auto* grown = static_cast<NameSlot*>(Alloc(sizeof(NameSlot) * slots));
  if (!grown) return false;
  auto* tags = static_cast<uint32_t*>(Alloc(sizeof(uint32_t) * slots));
  if (!tags) {
    Free(grown, sizeof(NameSlot) * slots);
    return false;
  }
  // A zero tag marks an empty slot.
  std::memset(tags, 0, sizeof(uint32_t) * slots);
  for (uint32_t i = 0; names_ && i <= nameMask_; ++i) {
    if (!nameTags_[i]) continue;
    uint32_t at = names_[i].hash & (slots - 1);
    while (tags[at]) at = (at + 1) & (slots - 1);
    grown[at] = names_[i];
    tags[at] = nameTags_[i];
  }
  if (names_) {
    Free(names_, sizeof(NameSlot) * (nameMask_ + 1));
    Free(nameTags_, sizeof(uint32_t) * (nameMask_ + 1));
  }
  names_ = grown;
  nameTags_ = tags;
  nameMask_ = slots - 1;
  return true;
}

const char* ScriptArena::Name(const char* text) { return Name(ScriptName::Of(text ? text : "")); }

const char* ScriptArena::Name(const ScriptName& name) {
  const char* const text = name.text;
  // Names that differ only past kMaxName characters are one name.
  const size_t length = name.Significant();
  const uint32_t hash = name.hash;
  // Grows before probing, even for a name already stored: with 256 slots, inserting the 129th name
  // doubles the table to 512.
  if (2 * (nameCount_ + 1) > nameMask_ + 1 && !GrowNames()) return nullptr;
  const uint32_t tag = NameTag(hash);
  uint32_t at = hash & nameMask_;
  // Comparing tags first skips most other names without reading their slots.
  for (; nameTags_[at]; at = (at + 1) & nameMask_) {
    if (nameTags_[at] != tag) continue;
    const NameSlot& slot = names_[at];
    if (slot.length == length && script_names::SameChars(slot.text, text, slot.length)) return slot.text;
  }
  // Carved directly from a chunk and never freed on its own, so the text stays put until Release.
  auto* copy = static_cast<char*>(Carve(length + 1, 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  // at is the empty slot where the probe stopped.
  names_[at] = {copy, hash, static_cast<uint32_t>(length)};
  nameTags_[at] = tag;
  ++nameCount_;
  return copy;
}
