#pragma once
// One process-wide table of 32-bit handles for engine objects that scripts
// keep as ints or object values (GUI components, sprites, connections, files,
// timers...). A handle packs a slot index and a generation count, so a handle
// whose object was released never resolves to the slot's next occupant.
// Handle 0 is never issued and resolves to nothing.
#include <cstdint>

enum class HandleKind : uint16_t {
  Any = 0,
  GuiComponent,
  Sprite,
  Connection,
  File,
  FileList,
  Timer,
  Database,
  Subset,
  Join,
  Query,
  Actor,
  Sound,
  Other,
  FileBuffer,  // a byte buffer the file natives read into and write from
};

class HandleRegistry {
public:
  // Registers object under kind and returns its handle (never 0).
  uint32_t Register(void* object, HandleKind kind);
  // The object of a live handle of that kind (Any matches every kind);
  // null for 0, a stale handle, an unknown one or a kind mismatch.
  void* Resolve(uint32_t handle, HandleKind kind) const;
  HandleKind KindOf(uint32_t handle) const;
  // Releases a handle; the slot's generation advances. Returns false when the
  // handle was not live.
  bool Release(uint32_t handle);
  // Releases the handle that names object, if any.
  bool ReleaseObject(const void* object);
  uint32_t LiveCount() const { return live_; }

  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

  ~HandleRegistry();

private:
  struct Slot {
    void* object;
    uint16_t generation;  // 12 bits used
    HandleKind kind;
  };
  Slot* slots_ = nullptr;
  uint32_t count_ = 0;     // slots in use or freed
  uint32_t capacity_ = 0;
  uint32_t* freeList_ = nullptr;
  uint32_t freeCount_ = 0;
  uint32_t live_ = 0;
};

HandleRegistry& Handles();

template <class T>
inline T* ResolveHandle(uint32_t handle, HandleKind kind) {
  return static_cast<T*>(Handles().Resolve(handle, kind));
}
