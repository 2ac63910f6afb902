/*
 * Hands out memory in three ways chosen at construction. The first is the system heap, through
 * plain malloc or through malloc with a small header. The second bumps through one region for
 * temporary blocks, which reclaim nothing until they are destroyed. The third carves chunks out of
 * a managed region. Each managed chunk has a MemoryChunk header; free chunks sit in one list and
 * allocated ones in another, and each chunk knows whether its physical neighbours are free, so a
 * freed chunk merges with them at once. The words just before a handed-out pointer carry a marker
 * that ChunkOf and MemDelete use to find its origin.
 */
#include "core/MemoryBlock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"

// Read at each block's construction and at every MemNew and MemDelete, which use plain malloc and
// free only while it is MEMBLOCK_SYSTEM.
uint32_t MemoryBlockGlobalMode = MEMBLOCK_SYSTEM;

// Header of every chunk of a managed block, free or allocated. Its last three
// 32-bit words form the tail that also stands before every aligned data
// pointer: the distance from the chunk to the data pointer, a reserved word
// and the marker. A freed data pointer gets 0xFFFFFFFF in its distance word.
// The header is a multiple of 16 bytes and chunk sizes are rounded to 16, so
// every chunk and every unaligned allocation is 16-byte aligned like malloc.
struct MemoryChunk {
  uint32_t marker;
  int32_t size;       // payload bytes up to the next chunk
  int32_t tag;
  int32_t alignment;  // after raising; 0 for none
  char* data;
  MemoryChunk* next;  // used list when allocated, free list when free
  MemoryChunk* prev;
  MemoryChunk* prevAllocated;
  MemoryChunk* prevFree;
  MemoryChunk* nextAllocated;
  MemoryChunk* nextFree;
  char file[128];
  int32_t line;
  int32_t serial;
  // ChunkOf accepts a header only when this points back at it, in addition to the marker check.
  MemoryChunk* self;
  MemoryBlock* owner;
  uint32_t isFree;
  // For data at the payload start, these last three words are the tail in front of the data
  // pointer, so an allocation sets the distance to kHeader. A free chunk holds the freed word
  // here.
  uint32_t tailDistance;
  uint32_t tailReserved;
  uint32_t tailMarker;
};
static_assert(sizeof(MemoryChunk) % 16 == 0, "chunk header keeps 16-byte alignment");

namespace {

constexpr int64_t kHeader = static_cast<int64_t>(sizeof(MemoryChunk));
constexpr uint32_t kFreedWord = 0xFFFFFFFFu;

struct Tail {
  uint32_t distance;
  uint32_t reserved;
  uint32_t marker;
};

inline char* Payload(MemoryChunk* c) { return reinterpret_cast<char*>(c) + kHeader; }
inline Tail* TailOf(void* p) { return reinterpret_cast<Tail*>(static_cast<char*>(p) - sizeof(Tail)); }
inline uintptr_t AlignUp(uintptr_t v, uintptr_t a) { return (v + a - 1) / a * a; }

// For each side, a chunk keeps either the allocated pointer or the free pointer and leaves the
// other null; both null marks an end of the region.
inline MemoryChunk* PrevPhys(const MemoryChunk* c) { return c->prevAllocated ? c->prevAllocated : c->prevFree; }
inline MemoryChunk* NextPhys(const MemoryChunk* c) { return c->nextAllocated ? c->nextAllocated : c->nextFree; }

void WriteTail(char* data, MemoryChunk* c) {
  Tail* t = TailOf(data);
  t->distance = static_cast<uint32_t>(data - reinterpret_cast<char*>(c));
  t->reserved = 0;
  t->marker = MEMCHUNK_MARKER;
}

void InitChunk(MemoryChunk* c, int64_t payload, MemoryBlock* owner) {
  std::memset(c, 0, sizeof *c);
  c->marker = MEMCHUNK_MARKER;
  c->size = static_cast<int32_t>(payload);
  c->data = Payload(c);
  c->self = c;
  c->owner = owner;
  c->isFree = 1;
  c->tailDistance = kFreedWord;
  c->tailMarker = MEMCHUNK_MARKER;
}

// The chunk that holds a data pointer of a managed block, or null.
MemoryChunk* ChunkOf(const void* p) {
  const Tail* t = reinterpret_cast<const Tail*>(static_cast<const char*>(p) - sizeof(Tail));
  // A freed pointer fails here because freeing set its distance word to kFreedWord.
  if (t->marker != MEMCHUNK_MARKER || t->distance == kFreedWord) return nullptr;
  auto* c = reinterpret_cast<MemoryChunk*>(const_cast<char*>(static_cast<const char*>(p)) - t->distance);
  return c->self == c && c->marker == MEMCHUNK_MARKER ? c : nullptr;
}

// Raises an alignment so the tail fits before the aligned pointer.
int32_t RaiseAlignment(int32_t align) {
  // For example, 4 doubles to 8 and then to 16, while 3 becomes 12. Zero or less means no
  // alignment.
  if (align <= 0) return 0;
  while (align < 12) align *= 2;
  return align;
}

// Where an allocation with this alignment starts inside a payload at S.
uintptr_t DataStart(uintptr_t s, int32_t align) {
  // Aligned data starts past s with at least 12 bytes for the tail. For example, with a = 64, s =
  // 0x1000 gives 0x1040 and s = 0x1010 gives 0x10C0.
  if (align == 0) return s;
  uintptr_t a = static_cast<uintptr_t>(align);
  if (s % a == 0) return s + a;
  return s + 3 * a - s % a;
}

void* SystemHeaderAlloc(size_t size, int32_t align) {
  size_t a = align > 0 ? static_cast<size_t>(align) : 0;
  // The malloc covers the 16 bytes before the pointer, up to a bytes of alignment padding, and the
  // request.
  char* base = static_cast<char*>(std::malloc(size + a + 16));
  if (!base) return nullptr;
  uintptr_t m = reinterpret_cast<uintptr_t>(base);
  uintptr_t result = m + 16;
  // For example, base 0x1000 with a = 0 gives 0x1010, and with a = 64 it gives 0x1040, an offset
  // of 64.
  if (a) result = (m + 16 + a) / a * a;
  if (result < m + 16) result += a;
  // The offset from the base and the system marker sit in the 8 bytes before the result.
  // SystemHeaderFree and Realloc use the offset to find the malloc base, and MemDelete uses the
  // marker.
  auto* words = reinterpret_cast<uint32_t*>(result - 8);
  words[0] = static_cast<uint32_t>(result - m);
  words[1] = MEMSYSTEM_MARKER;
  return reinterpret_cast<void*>(result);
}

void SystemHeaderFree(void* p) {
  auto* words = reinterpret_cast<uint32_t*>(static_cast<char*>(p) - 8);
  std::free(static_cast<char*>(p) - words[0]);
}

MemoryBlock* g_scriptValueBlock = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Registry

MemoryBlockRegistry::MemoryBlockRegistry(const char* name) {
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

// Blocks are appended at the end, so At follows registration order. A failed malloc leaves the
// block unregistered without a message.
void MemoryBlockRegistry::Add(MemoryBlock* block) {
  Node* node = static_cast<Node*>(std::malloc(sizeof(Node)));
  if (!node) return;
  node->next = nullptr;
  node->block = block;
  Node** at = &head_;
  while (*at) at = &(*at)->next;
  *at = node;
}

void MemoryBlockRegistry::Remove(MemoryBlock* block) {
  for (Node** at = &head_; *at; at = &(*at)->next) {
    if ((*at)->block == block) {
      Node* gone = *at;
      *at = gone->next;
      std::free(gone);
      return;
    }
  }
}

int MemoryBlockRegistry::Count() const {
  int n = 0;
  for (Node* p = head_; p; p = p->next) ++n;
  return n;
}

MemoryBlock* MemoryBlockRegistry::At(int index) const {
  for (Node* p = head_; p; p = p->next, --index)
    if (index == 0) return p->block;
  return nullptr;
}

MemoryBlockRegistry* GetMemoryBlockRegistry() {
  static MemoryBlockRegistry registry("GAME");
  return &registry;
}

// The next managed allocation stores these for its leak report and then clears them. Allocations
// in other modes leave them in place.
void SetAllocPosition(int32_t line, const char* file) {
  MemoryBlockRegistry* r = GetMemoryBlockRegistry();
  r->currentLine = line;
  std::snprintf(r->currentFile, sizeof r->currentFile, "%s", file ? file : "");
}

// ---------------------------------------------------------------------------
// Block

MemoryBlock::MemoryBlock(uint32_t mode, int32_t size, const char* name) {
  // While the global mode is MEMBLOCK_SYSTEM, a managed request also becomes system mode, and only
  // temporary blocks keep a region. Otherwise system-mode memory gets the header that MemDelete
  // recognises.
  plainHeap_ = MemoryBlockGlobalMode == MEMBLOCK_SYSTEM;
  if (MemoryBlockGlobalMode == MEMBLOCK_SYSTEM && mode != MEMBLOCK_TEMPORARY) {
    mode_ = MEMBLOCK_SYSTEM;
    return;
  }
  mode_ = mode;
  size_ = size;
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
  if (mode_ == MEMBLOCK_SYSTEM) return;
  if (mode_ != MEMBLOCK_MANAGED && mode_ != MEMBLOCK_TEMPORARY) {
    Log("MemoryBlock %s: unknown mode 0x%08X, using the system heap\n", name_, mode_);
    mode_ = MEMBLOCK_SYSTEM;
    return;
  }
  // A managed region must hold one header and at least 16 payload bytes. Any failure leaves
  // region_ null, so every later allocation from the block fails.
  if (size_ <= 0 || (mode_ == MEMBLOCK_MANAGED && size_ < kHeader + 16)) {
    Log("MemoryBlock %s: region of %d bytes is too small\n", name_, size_);
    size_ = 0;
    return;
  }
  region_ = static_cast<char*>(std::malloc(static_cast<size_t>(size_)));
  if (!region_) {
    Log("MemoryBlock %s: the system heap cannot supply %d bytes\n", name_, size_);
    size_ = 0;
    return;
  }
  if (mode_ == MEMBLOCK_TEMPORARY) {
    bump_ = region_;
    return;
  }
  // The region starts as one free chunk covering everything behind its header. Only managed blocks
  // join the registry.
  auto* first = reinterpret_cast<MemoryChunk*>(region_);
  InitChunk(first, size_ - kHeader, this);
  freeHead_ = freeTail_ = first;
  GetMemoryBlockRegistry()->Add(this);
}

MemoryBlock::~MemoryBlock() {
  if (mode_ == MEMBLOCK_MANAGED) {
    for (MemoryChunk* c = usedHead_; c; c = c->next) {
      // Each chunk still in the used list is reported, by the recorded source position when there
      // is one and otherwise by the block's name.
      if (c->line <= 0)
        Log("**** You forgot a free in block %s ****\n", name_);
      else
        LogLevel(LOG_ALWAYS, "\n%s(%d):**** You forgot a free ****\n", c->file, c->line);
    }
    if (region_) GetMemoryBlockRegistry()->Remove(this);
  }
  std::free(region_);
  region_ = nullptr;
  size_ = 0;
  name_[0] = '\0';
}

void* MemoryBlock::AllocAligned(size_t size, int32_t align, int32_t tag) {
  switch (mode_) {
    case MEMBLOCK_MANAGED:
      return ManagedAlloc(size, align, tag);
    case MEMBLOCK_TEMPORARY: {
      if (!region_) return nullptr;
      size_t used = static_cast<size_t>(bump_ - region_);
      // The request is compared against the room left rather than used + size, so a huge size
      // cannot wrap. The alignment is not applied here.
      if (size > static_cast<size_t>(size_) - used) {
        Log("MemoryBlock %s: temporary block cannot take %zu bytes (%zu of %d used)\n", name_, size, used, size_);
        return nullptr;
      }
      char* p = bump_;
      bump_ += size;
      freeTail_ = reinterpret_cast<MemoryChunk*>(p);
      return p;
    }
    default:
      // A plain-heap block ignores the alignment, and a zero size is asked for as one byte.
      if (plainHeap_) return std::malloc(size ? size : 1);
      return SystemHeaderAlloc(size, align);
  }
}

void* MemoryBlock::AllocZeroed(size_t size) {
  // Only the plain system heap uses calloc; every other case zeroes size bytes after Alloc.
  if (mode_ != MEMBLOCK_MANAGED && mode_ != MEMBLOCK_TEMPORARY && plainHeap_)
    return std::calloc(size ? size : 1, 1);
  void* p = Alloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}

void MemoryBlock::Free(void* p) {
  if (!p) return;
  switch (mode_) {
    case MEMBLOCK_MANAGED:
      ManagedFree(p);
      return;
    case MEMBLOCK_TEMPORARY:
      return;
    default:
      if (plainHeap_)
        std::free(p);
      else
        SystemHeaderFree(p);
  }
}

void* MemoryBlock::Realloc(void* p, size_t size) {
  // A null pointer is allocated as a fresh request with tag 1.
  if (!p) return AllocAligned(size, 0, 1);
  switch (mode_) {
    case MEMBLOCK_MANAGED:
      return ManagedRealloc(p, size);
    case MEMBLOCK_TEMPORARY:
      Log("MemoryBlock %s: a temporary block cannot reallocate\n", name_);
      return nullptr;
    default: {
      if (plainHeap_) return std::realloc(p, size ? size : 1);
      // The malloc base is resized with the same offset, so the header words move with the data
      // and the pointer is rebuilt from the new base.
      auto* words = reinterpret_cast<uint32_t*>(static_cast<char*>(p) - 8);
      uint32_t offset = words[0];
      char* base = static_cast<char*>(p) - offset;
      char* grown = static_cast<char*>(std::realloc(base, size + offset));
      return grown ? grown + offset : nullptr;
    }
  }
}

// --- managed mode ---------------------------------------------------------

void MemoryBlock::UnlinkFree(MemoryChunk* c) {
  if (c->prev) c->prev->next = c->next; else freeHead_ = c->next;
  if (c->next) c->next->prev = c->prev; else freeTail_ = c->prev;
  c->next = c->prev = nullptr;
}

void MemoryBlock::UnlinkUsed(MemoryChunk* c) {
  if (c->prev) c->prev->next = c->next; else usedHead_ = c->next;
  if (c->next) c->next->prev = c->prev; else usedTail_ = c->prev;
  c->next = c->prev = nullptr;
}

void MemoryBlock::AppendFree(MemoryChunk* c) {
  c->next = nullptr;
  c->prev = freeTail_;
  if (freeTail_) freeTail_->next = c; else freeHead_ = c;
  freeTail_ = c;
}

void MemoryBlock::AppendUsed(MemoryChunk* c) {
  c->next = nullptr;
  c->prev = usedTail_;
  if (usedTail_) usedTail_->next = c; else usedHead_ = c;
  usedTail_ = c;
}

// Tells both physical neighbours of c whether c is free or allocated.
void MemoryBlock::RelinkNeighbours(MemoryChunk* c) {
  if (MemoryChunk* p = PrevPhys(c)) {
    p->nextAllocated = c->isFree ? nullptr : c;
    p->nextFree = c->isFree ? c : nullptr;
  }
  if (MemoryChunk* n = NextPhys(c)) {
    n->prevAllocated = c->isFree ? nullptr : c;
    n->prevFree = c->isFree ? c : nullptr;
  }
}

void* MemoryBlock::ManagedAlloc(size_t request, int32_t align, int32_t tag) {
  if (!region_ || request > static_cast<size_t>(size_)) {
    Log("MemoryBlock %s: no chunk large enough for %zu bytes\n", name_, request);
    return nullptr;
  }
  // For example, a 20-byte request takes 32. A request larger than the whole region was already
  // turned away before rounding.
  int64_t size = static_cast<int64_t>(AlignUp(request, 16));
  align = RaiseAlignment(align);

  // This is the room left in the chunk after the data moves to its aligned start, or 0 when the
  // padding alone uses up the chunk.
  auto usable = [&](MemoryChunk* c) -> int64_t {
    uintptr_t s = reinterpret_cast<uintptr_t>(Payload(c));
    int64_t u = c->size - static_cast<int64_t>(DataStart(s, align) - s);
    return u < 0 ? 0 : u;
  };

  // Best fit: the smallest free chunk that can take the aligned request is chosen, except that the
  // first chunk whose usable room is within 32 bytes of the request is taken at once.
  MemoryChunk* best = nullptr;
  for (MemoryChunk* c = freeHead_; c; c = c->next) {
    if (c->size < size) continue;
    int64_t u = usable(c);
    if (u < size) continue;
    if (!best || c->size < best->size) best = c;
    if (u <= size + 32) {
      best = c;
      break;
    }
  }
  if (!best) {
    Log("MemoryBlock %s: no chunk large enough for %zu bytes\n", name_, request);
    return nullptr;
  }

  MemoryChunk* c = best;
  char* s = Payload(c);
  char* data = reinterpret_cast<char*>(DataStart(reinterpret_cast<uintptr_t>(s), align));
  // Split when more than a header's worth would be left behind the data.
  char* splitAt = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(data + size), 16));
  int64_t remaining = (s + c->size) - splitAt;
  MemoryChunk* after = NextPhys(c);
  // For example, a chunk of 1000 payload bytes giving 32 at its start leaves 968 bytes. When that
  // exceeds one header, the remainder becomes a free chunk; otherwise the caller gets the whole
  // chunk, slack included.
  if (remaining > kHeader) {
    auto* rest = reinterpret_cast<MemoryChunk*>(splitAt);
    InitChunk(rest, remaining - kHeader, this);
    // The new free chunk takes the chosen chunk's place in the free list.
    rest->prev = c->prev;
    rest->next = c->next;
    if (rest->prev) rest->prev->next = rest; else freeHead_ = rest;
    if (rest->next) rest->next->prev = rest; else freeTail_ = rest;
    c->next = c->prev = nullptr;
    c->size = static_cast<int32_t>(splitAt - s);
    // Physical order: c, rest, after.
    rest->nextAllocated = after && !after->isFree ? after : nullptr;
    rest->nextFree = after && after->isFree ? after : nullptr;
    c->nextAllocated = nullptr;
    c->nextFree = rest;
    rest->prevFree = nullptr;
    rest->prevAllocated = c;  // c becomes allocated below
    if (after) {
      after->prevAllocated = nullptr;
      after->prevFree = rest;
    }
  } else {
    // Without a split, the chunk leaves the free list whole.
    UnlinkFree(c);
  }
  c->isFree = 0;
  RelinkNeighbours(c);
  AppendUsed(c);

  // Alignment padding is zeroed. When data is past the payload start, its own tail is written so
  // that ChunkOf can find c from data.
  if (data > s) std::memset(s, 0, static_cast<size_t>(data - s));
  c->data = data;
  if (data != s) WriteTail(data, c);
  c->tailDistance = static_cast<uint32_t>(kHeader);
  c->tag = tag;
  c->alignment = align;
  c->serial = counter_++;
  // The pending source position moves into the chunk and is cleared, so it names this allocation
  // only.
  MemoryBlockRegistry* r = GetMemoryBlockRegistry();
  c->line = r->currentLine;
  std::memcpy(c->file, r->currentFile, sizeof c->file);
  r->currentLine = 0;
  r->currentFile[0] = '\0';
  return data;
}

void MemoryBlock::ManagedFree(void* p) {
  MemoryChunk* c = ChunkOf(p);
  // Pointers of another block, pointers already freed and pointers that are not managed
  // allocations get one log line and change nothing.
  if (!c || c->owner != this || c->isFree) {
    Log("MemoryBlock %s: free of a pointer it does not hold\n", name_);
    return;
  }
  UnlinkUsed(c);
  // Both tails get the freed word, so freeing p a second time is caught by ChunkOf.
  TailOf(p)->distance = kFreedWord;
  c->isFree = 1;
  c->tailDistance = kFreedWord;
  c->data = Payload(c);

  MemoryChunk* before = c->prevFree;
  MemoryChunk* following = c->nextFree;
  MemoryChunk* result = c;
  // Merging first with the free chunk behind and then with the one in front leaves one free chunk
  // where up to three were. RelinkNeighbours then updates the outer neighbours' links.
  if (following) {
    // c absorbs the free chunk behind it and takes its place in the free list.
    c->size += following->size + static_cast<int32_t>(kHeader);
    c->nextAllocated = following->nextAllocated;
    c->nextFree = nullptr;
    c->prev = following->prev;
    c->next = following->next;
    if (c->prev) c->prev->next = c; else freeHead_ = c;
    if (c->next) c->next->prev = c; else freeTail_ = c;
  }
  if (before) {
    // The free chunk in front absorbs c (and what c absorbed).
    if (following) UnlinkFree(c);
    before->size += c->size + static_cast<int32_t>(kHeader);
    before->nextAllocated = c->nextAllocated;
    before->nextFree = nullptr;
    result = before;
  } else if (!following) {
    AppendFree(c);
  }
  RelinkNeighbours(result);
}

void* MemoryBlock::ManagedRealloc(void* p, size_t size) {
  MemoryChunk* c = ChunkOf(p);
  if (!c || c->owner != this || c->isFree) {
    Log("MemoryBlock %s: realloc of a pointer it does not hold\n", name_);
    return nullptr;
  }
  int64_t held = (Payload(c) + c->size) - static_cast<char*>(p);
  // When the new size fits in the chunk's slack, p is kept and nothing moves.
  if (static_cast<int64_t>(size) <= held) return p;
  // Allocate first and free after, so a failed growth keeps the old bytes.
  void* grown = ManagedAlloc(size, c->alignment, c->tag);
  if (!grown) return nullptr;
  // All held bytes are copied, which covers the old data and the chunk's slack.
  std::memcpy(grown, p, static_cast<size_t>(held));
  ManagedFree(p);
  return grown;
}

int32_t MemoryBlock::FreeChunkCount() const {
  int32_t n = 0;
  // A block that is not managed counts 0.
  for (MemoryChunk* c = freeHead_; c && mode_ == MEMBLOCK_MANAGED; c = c->next) ++n;
  return n;
}

int32_t MemoryBlock::UsedChunkCount() const {
  int32_t n = 0;
  for (MemoryChunk* c = usedHead_; c; c = c->next) ++n;
  return n;
}

// Returns -1 for null and for anything that is not a live managed allocation. Otherwise it returns
// the whole chunk payload, which may exceed the request.
int64_t MemoryBlock::ChunkPayload(const void* p) {
  MemoryChunk* c = p ? ChunkOf(p) : nullptr;
  return c ? c->size : -1;
}

size_t MemoryBlock::HeaderSize() { return sizeof(MemoryChunk); }

int32_t MemoryBlock::ChunkDataSize(const MemoryChunk* c) { return c ? c->size : 0; }
int32_t MemoryBlock::ChunkKind(const MemoryChunk* c) { return c ? c->tag : 0; }
MemoryChunk* MemoryBlock::NextChunk(const MemoryChunk* c) { return c ? c->next : nullptr; }

// ---------------------------------------------------------------------------
// Operators

void* BlockAlloc(size_t size, MemoryBlock* block) { return block->AllocAligned(size, 0, 1); }
void BlockFree(void* p, MemoryBlock* block) { block->Free(p); }

void* MemNew(size_t size) {
  if (MemoryBlockGlobalMode == MEMBLOCK_SYSTEM) return std::malloc(size ? size : 1);
  return SystemHeaderAlloc(size, 0);
}

void MemDelete(void* p) {
  if (!p) return;
  if (MemoryBlockGlobalMode == MEMBLOCK_SYSTEM) {
    std::free(p);
    return;
  }
  // Outside system mode, the word before p tells which allocator made it. A pointer carrying
  // neither marker is left alone.
  uint32_t marker = reinterpret_cast<uint32_t*>(p)[-1];
  if (marker == MEMSYSTEM_MARKER) {
    SystemHeaderFree(p);
  } else if (marker == MEMCHUNK_MARKER) {
    if (MemoryChunk* c = ChunkOf(p)) c->owner->Free(p);
  }
}

// While the global mode is MEMBLOCK_SYSTEM, the constructor turns this fallback into a system-mode
// block without a region.
MemoryBlock* ScriptValueBlock() {
  if (!g_scriptValueBlock) {
    // Created on first use when no program entry made it; lives to the end.
    static MemoryBlock fallback(MEMBLOCK_MANAGED, 0x800000, "Game_NetArgument block");
    g_scriptValueBlock = &fallback;
  }
  return g_scriptValueBlock;
}

void SetScriptValueBlock(MemoryBlock* block) { g_scriptValueBlock = block; }
