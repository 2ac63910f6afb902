#pragma once
// Files, byte buffers and directory listings for scripts. Scripts hold each
// as an int handle of the shared registry and pass it back to the natives;
// every native checks its handles (a handle that names nothing, or names
// another library's object, gives the native's neutral result and a log
// line) and keeps every read and write inside the buffer it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

class FileList;
class FileStream;
class ScriptVM;

class ScriptFileLib {
public:
  ScriptFileLib() = default;
  // Closes and frees whatever the scripts left open.
  ~ScriptFileLib();
  ScriptFileLib(const ScriptFileLib&) = delete;
  ScriptFileLib& operator=(const ScriptFileLib&) = delete;

  // Binds the fifteen file natives on vm with this library as their holder.
  void Register(ScriptVM& vm);

  // Largest buffer "CreateFileBuf" makes.
  static constexpr int32_t kMaxBufferSize = 64 << 20;
  // "fwriteline" writes at most this many characters; "freadline" reads
  // lines of at most this many characters plus the NUL.
  static constexpr int32_t kMaxLineLength = 1023;

  // Objects the scripts hold now (tests and leak reports).
  size_t OpenCount() const { return handles_.size(); }

  // --- what the natives use ---
  struct Buffer {
    ScriptFileLib* owner;
    int32_t size;
    uint8_t* data;
  };
  uint32_t OpenStream(const char* name, int mode, int kind);
  FileStream* Stream(uint32_t handle, const char* native) const;
  bool CloseStream(uint32_t handle);
  uint32_t NewBuffer(int32_t size);
  Buffer* GetBuffer(uint32_t handle, const char* native) const;
  bool DeleteBuffer(uint32_t handle);
  uint32_t NewListing(const char* pattern);
  FileList* Listing(uint32_t handle, const char* native) const;
  bool DeleteListing(uint32_t handle);

private:
  struct StreamRecord;
  struct ListingRecord;
  // The object of a live handle of kind that this library made; null with a
  // log line naming the native otherwise (handle 0 is logged too unless
  // quiet0 is set).
  void* Resolve(uint32_t handle, int kind, const char* native) const;
  void Track(uint32_t handle) { handles_.push_back(handle); }
  void Forget(uint32_t handle);

  std::vector<uint32_t> handles_;
};

// Binds the file natives on vm, lib being their holder.
void RegisterFileNatives(ScriptVM& vm, ScriptFileLib& lib);
