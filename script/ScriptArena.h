#pragma once
// The memory of one compilation: symbols, scopes, types, their index
// entries and the names they carry are carved from chunks the arena takes
// from its block (the system heap without one). Small pieces given back go
// to a free list of their size and serve the next request of that size, so
// block scopes opened and closed by the thousand reuse the same bytes.
// Release returns every chunk at once: nothing is taken apart piece by
// piece at the end of a compilation.
//
// Names are interned: each distinct name (cut to 79 characters, the
// significant length of script names) is stored once and never moves, so
// symbols and types keep a pointer to it instead of a copy.
#include <cstddef>
#include <cstdint>

#include "script/ScriptHash.h"

class MemoryBlock;

class ScriptArena {
public:
  // Longest significant name; longer ones are cut to it.
  static constexpr size_t kMaxName = ScriptName::kSignificantLength;

  explicit ScriptArena(MemoryBlock* block);
  ~ScriptArena();
  ScriptArena(const ScriptArena&) = delete;
  ScriptArena& operator=(const ScriptArena&) = delete;

  // size bytes aligned for any of the compiler's structures; null when the
  // block is full. Free takes the same size back.
  void* Alloc(size_t size);
  void Free(void* p, size_t size);
  // The interned copy of text (null reads as ""), at most kMaxName
  // characters; null when the block is full.
  const char* Name(const char* text);
  // The same for a name already measured and hashed (a token's).
  const char* Name(const ScriptName& name);

  // Gives every chunk and every large piece back; all pointers handed out
  // become invalid.
  void Release();
  MemoryBlock* Block() const { return block_; }

private:
  struct Large;
  struct NameSlot {
    const char* text;
    uint32_t hash;
    uint32_t length;
  };

  // Pieces up to this size come from chunks and free lists; larger ones are
  // taken from the block one by one.
  static constexpr size_t kSmallMost = 512;
  static constexpr size_t kGrain = 8;

  void* Carve(size_t size, size_t align);
  bool GrowNames();
  // The tag a used name slot keeps for a hash: never 0.
  static uint32_t NameTag(uint32_t hash) { return hash | static_cast<uint32_t>(hash == 0); }

  MemoryBlock* block_;
  char* chunks_ = nullptr;  // newest chunk; each starts with the link to the previous one
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  size_t nextChunk_;
  Large* large_ = nullptr;
  void* free_[kSmallMost / kGrain + 1] = {};
  NameSlot* names_ = nullptr;
  // Slot i's tag (NameTag of its hash; 0 while empty), apart from the slots
  // so that the probe of a name reads a quarter of the memory.
  uint32_t* nameTags_ = nullptr;
  uint32_t nameMask_ = 0;
  uint32_t nameCount_ = 0;
};
