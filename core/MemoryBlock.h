#pragma once
// Named memory pools. A block runs as a managed best-fit heap that reports
// forgotten frees, as a temporary bump block whose frees do nothing, or as a
// thin layer over the system heap. MemoryBlockGlobalMode forces every
// non-temporary block onto the system heap (the delivered setting).
#include <cstddef>
#include <cstdint>

enum MemoryBlockMode : uint32_t {
  MEMBLOCK_MANAGED = 0x7AAAAAAAu,
  MEMBLOCK_TEMPORARY = 0x7BBBBBBBu,
  MEMBLOCK_SYSTEM = 0x7EEEEEEEu,
};

constexpr uint32_t MEMCHUNK_MARKER = 0x7ABABABAu;
constexpr uint32_t MEMSYSTEM_MARKER = 0x7EDEDEDEu;

// Process-wide; MEMBLOCK_SYSTEM in the delivered programs. Tests may change it
// before constructing the blocks they examine.
extern uint32_t MemoryBlockGlobalMode;

struct MemoryChunk;

class MemoryBlock {
public:
  MemoryBlock(uint32_t mode, int32_t size, const char* name);
  ~MemoryBlock();
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  void* AllocAligned(size_t size, int32_t align, int32_t tag);
  void* Alloc(size_t size) { return AllocAligned(size, 0, 1); }
  // size zero bytes. From the plain system heap a large request gets fresh
  // pages that are only touched (and faulted in) when first written.
  void* AllocZeroed(size_t size);
  void Free(void* p);
  void* Realloc(void* p, size_t size);

  uint32_t Mode() const { return mode_; }
  // Whether Alloc and Free are plain malloc and free (storage from this
  // block may then be kept and handed out again by its users).
  bool IsPlainHeap() const {
    return mode_ != MEMBLOCK_MANAGED && mode_ != MEMBLOCK_TEMPORARY && plainHeap_;
  }
  int32_t Size() const { return size_; }
  const char* Name() const { return name_; }

  // Managed-mode inspection (tests, statistics dumps).
  MemoryChunk* UsedHead() const { return usedHead_; }
  MemoryChunk* FreeHead() const { return freeHead_; }
  int32_t AllocationCount() const { return counter_; }
  int32_t FreeChunkCount() const;
  int32_t UsedChunkCount() const;
  // Payload bytes of the chunk that holds p (managed mode), or -1.
  static int64_t ChunkPayload(const void* p);
  static size_t HeaderSize();
  char* RegionStart() const { return region_; }
  // Walking a managed block's chunk lists (statistics tools): a chunk's
  // header address, its data size (the payload up to the next chunk; its
  // footprint adds HeaderSize()), its kind (the tag it was allocated with)
  // and the next chunk of the same list, null at the end.
  static const void* ChunkAddress(const MemoryChunk* c) { return c; }
  static int32_t ChunkDataSize(const MemoryChunk* c);
  static int32_t ChunkKind(const MemoryChunk* c);
  static MemoryChunk* NextChunk(const MemoryChunk* c);

private:
  friend class MemoryBlockRegistry;
  void* ManagedAlloc(size_t size, int32_t align, int32_t tag);
  void ManagedFree(void* p);
  void* ManagedRealloc(void* p, size_t size);
  void UnlinkFree(MemoryChunk* c);
  void UnlinkUsed(MemoryChunk* c);
  void AppendFree(MemoryChunk* c);
  void AppendUsed(MemoryChunk* c);
  void RelinkNeighbours(MemoryChunk* c);

  uint32_t mode_ = MEMBLOCK_SYSTEM;
  // System mode only: plain malloc (the global mode was the system heap when
  // the block was made) or allocations with a 16-byte header. Fixed at
  // construction, so a later change of the global mode cannot mismatch a free.
  bool plainHeap_ = true;
  char* region_ = nullptr;
  int32_t size_ = 0;
  MemoryChunk* usedHead_ = nullptr;
  MemoryChunk* freeHead_ = nullptr;
  MemoryChunk* usedTail_ = nullptr;
  MemoryChunk* freeTail_ = nullptr;
  char* bump_ = nullptr;
  int32_t counter_ = 0;
  char name_[256] = {};
};

// The registry of live managed blocks and the source position that the next
// managed allocation records. One per process, named "GAME".
class MemoryBlockRegistry {
public:
  explicit MemoryBlockRegistry(const char* name);
  ~MemoryBlockRegistry() {}
  void Add(MemoryBlock* block);
  void Remove(MemoryBlock* block);
  int Count() const;
  MemoryBlock* At(int index) const;
  const char* Name() const { return name_; }

  char currentFile[128] = {};
  int32_t currentLine = 0;

private:
  struct Node {
    Node* next;
    MemoryBlock* block;
  };
  Node* head_ = nullptr;
  char name_[256] = {};
};

// The process registry; created on first use with the name "GAME".
MemoryBlockRegistry* GetMemoryBlockRegistry();
void SetAllocPosition(int32_t line, const char* file);

void* BlockAlloc(size_t size, MemoryBlock* block);
void BlockFree(void* p, MemoryBlock* block);
void* MemNew(size_t size);
// Releases memory from any source: a system-heap header, a managed chunk, or
// (in the delivered setting) plain malloc.
void MemDelete(void* p);

// The process-wide block that owns every script value's text and buffer.
MemoryBlock* ScriptValueBlock();
void SetScriptValueBlock(MemoryBlock* block);
