/*
 * Implements the fifteen file natives over three kinds of object: open streams, calloc'd byte
 * buffers and file listings. Each object is heap-allocated with a pointer back to the library that
 * made it and is registered in the shared handle registry. Creation registers the object and then
 * tracks the handle in handles_. Deletion first goes through Resolve, which checks kind and owner,
 * then releases the registry entry, untracks the handle and frees the object; the destructor
 * repeats this for whatever is left. Natives turn script ints into handles, call these methods and
 * always set a result, giving 0, -1, "" or 3 when a handle does not resolve.
 */
#include "script/FileNatives.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/Directory.h"
#include "core/FileList.h"
#include "core/FileStream.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "platform/PathResolver.h"
#include "script/NativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

// owner comes first in this record, in ListingRecord and in Buffer; OwnerOf reads it to tell
// whether a resolved handle belongs to this library.
struct ScriptFileLib::StreamRecord {
  ScriptFileLib* owner;
  FileStream stream;
};

struct ScriptFileLib::ListingRecord {
  ScriptFileLib* owner;
  FileList list;
  ListingRecord(ScriptFileLib* o, const char* pattern) : owner(o), list(pattern) {}
};

namespace {

// Reads the owner through the record type that matches the handle's kind, so the caller must name
// the same type that was registered under that kind.
template <class Record>
ScriptFileLib* OwnerOf(void* object) {
  return static_cast<Record*>(object)->owner;
}

}  // namespace

ScriptFileLib::~ScriptFileLib() {
  // Copy: closing forgets handles as it goes.
  std::vector<uint32_t> open = handles_;
  for (uint32_t h : open) {
    // Each close resolves the handle again, so the registry's kind picks the matching delete path;
    // a handle of any other kind is left as it is.
    switch (Handles().KindOf(h)) {
      case HandleKind::File: CloseStream(h); break;
      case HandleKind::FileBuffer: DeleteBuffer(h); break;
      case HandleKind::FileList: DeleteListing(h); break;
      default: break;
    }
  }
}

void* ScriptFileLib::Resolve(uint32_t handle, int kind, const char* native) const {
  // kind arrives as an int holding a HandleKind; every kind other than File or FileList is read as
  // a Buffer record.
  HandleKind k = static_cast<HandleKind>(kind);
  void* object = Handles().Resolve(handle, k);
  ScriptFileLib* owner = nullptr;
  if (object != nullptr) {
    if (k == HandleKind::File)
      owner = OwnerOf<StreamRecord>(object);
    else if (k == HandleKind::FileList)
      owner = OwnerOf<ListingRecord>(object);
    else
      owner = OwnerOf<Buffer>(object);
  }
  // A handle made by another ScriptFileLib resolves in the shared registry but is refused here, so
  // one library never uses or frees another's objects.
  if (object == nullptr || owner != this) {
    Log("%s: handle %u names no %s of this library\n", native, handle,
        k == HandleKind::File ? "open file" : (k == HandleKind::FileList ? "file listing" : "file buffer"));
    return nullptr;
  }
  return object;
}

// Swaps the match with the last element and pops it, so handles_ keeps no order; only the first
// match is removed.
void ScriptFileLib::Forget(uint32_t handle) {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == handle) {
      handles_[i] = handles_.back();
      handles_.pop_back();
      return;
    }
  }
}

uint32_t ScriptFileLib::OpenStream(const char* name, int mode, int kind) {
  // Returns 0 on a bad mode or kind, a failed allocation, a failed open or a failed registration,
  // undoing only the steps that had succeeded.
  if (mode < 1 || mode > 6 || kind < FileStream::kPlainPath || kind > FileStream::kMemory) {
    Log("fopen: mode %d or kind %d is not one of the stream modes, %s not opened\n", mode, kind, name);
    return 0;
  }
  // nothrow new, so running out of memory gives handle 0 rather than an exception escaping the
  // native call.
  auto* record = new (std::nothrow) StreamRecord{this, FileStream(nullptr)};
  if (record == nullptr) return 0;
  if (record->stream.Open(name, mode, kind) != 0) {
    delete record;
    return 0;
  }
  uint32_t handle = Handles().Register(record, HandleKind::File);
  if (handle == 0) {
    // The stream is already open at this point, so it is closed before the record is freed.
    record->stream.Close();
    delete record;
    return 0;
  }
  // Tracked only after a non-zero Register, so handles_ holds only handles the registry accepted.
  Track(handle);
  return handle;
}

FileStream* ScriptFileLib::Stream(uint32_t handle, const char* native) const {
  auto* record = static_cast<StreamRecord*>(Resolve(handle, static_cast<int>(HandleKind::File), native));
  return record ? &record->stream : nullptr;
}

// Returns false, after Resolve's log line, when the handle is not an open file of this library;
// nothing is released then.
bool ScriptFileLib::CloseStream(uint32_t handle) {
  auto* record = static_cast<StreamRecord*>(Resolve(handle, static_cast<int>(HandleKind::File), "fclose"));
  if (record == nullptr) return false;
  Handles().Release(handle);
  Forget(handle);
  record->stream.Close();
  delete record;
  return true;
}

uint32_t ScriptFileLib::NewBuffer(int32_t size) {
  // Accepts 1 to kMaxBufferSize bytes (64 << 20 = 67108864); a size of 0 or -5, for example, logs
  // and returns 0.
  if (size <= 0 || size > kMaxBufferSize) {
    Log("CreateFileBuf: size %d refused (1 to %d bytes)\n", size, kMaxBufferSize);
    return 0;
  }
  // Zeroed, so that a buffer read as text before anything was put in it is
  // the empty text.
  auto* data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  auto* buffer = new (std::nothrow) Buffer{this, size, data};
  // Registers only when both allocations succeeded; on any failure both are freed, and free and
  // delete do nothing for a null pointer.
  uint32_t handle = (data && buffer) ? Handles().Register(buffer, HandleKind::FileBuffer) : 0;
  if (handle == 0) {
    Log("CreateFileBuf: no memory for %d bytes\n", size);
    std::free(data);
    delete buffer;
    return 0;
  }
  Track(handle);
  return handle;
}

ScriptFileLib::Buffer* ScriptFileLib::GetBuffer(uint32_t handle, const char* native) const {
  return static_cast<Buffer*>(Resolve(handle, static_cast<int>(HandleKind::FileBuffer), native));
}

bool ScriptFileLib::DeleteBuffer(uint32_t handle) {
  Buffer* buffer = GetBuffer(handle, "DeleteFileBuf");
  if (buffer == nullptr) return false;
  Handles().Release(handle);
  Forget(handle);
  // The data array is freed with free to match calloc, and the record with delete to match new.
  std::free(buffer->data);
  delete buffer;
  return true;
}

// Any pattern is accepted; the handle is 0 only when allocation or registration fails.
uint32_t ScriptFileLib::NewListing(const char* pattern) {
  auto* record = new (std::nothrow) ListingRecord(this, pattern);
  if (record == nullptr) return 0;
  uint32_t handle = Handles().Register(record, HandleKind::FileList);
  if (handle == 0) {
    delete record;
    return 0;
  }
  Track(handle);
  return handle;
}

FileList* ScriptFileLib::Listing(uint32_t handle, const char* native) const {
  auto* record =
      static_cast<ListingRecord*>(Resolve(handle, static_cast<int>(HandleKind::FileList), native));
  return record ? &record->list : nullptr;
}

bool ScriptFileLib::DeleteListing(uint32_t handle) {
  auto* record = static_cast<ListingRecord*>(
      Resolve(handle, static_cast<int>(HandleKind::FileList), "FileIterator_Destructor"));
  if (record == nullptr) return false;
  Handles().Release(handle);
  Forget(handle);
  delete record;
  return true;
}

namespace {

// holder is the ScriptFileLib that Register passed with every entry, so the library must outlive
// the VM's use of these natives.
ScriptFileLib* Lib(void* holder) { return static_cast<ScriptFileLib*>(holder); }
// The script's int is reinterpreted as a uint32_t with the same bits; a negative int becomes a
// large handle value.
uint32_t HandleArg(ScriptMachine& vm, int32_t i) { return static_cast<uint32_t>(NativeInt(vm, i)); }

int NativeFopen(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  // Arguments are name, mode and kind; the result is the handle cast to int, or 0 on any failure.
  uint32_t h = Lib(holder)->OpenStream(NativeText(vm, 0), NativeInt(vm, 1), NativeInt(vm, 2));
  result->SetInt(static_cast<int32_t>(h));
  return 0;
}

int NativeFclose(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  uint32_t h = HandleArg(vm, 0);
  // Handle 0 skips CloseStream entirely, so closing a handle that was never opened logs nothing;
  // the result is 0 either way.
  if (h != 0) Lib(holder)->CloseStream(h);
  result->SetInt(0);
  return 0;
}

// The file named by the start directory, "/" and the name (any letter case,
// "\" or "/").
int NativeFdelete(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  // The name is taken relative to the start directory, not the current one; the result is 1 when
  // unlink succeeds, 0 otherwise.
  std::string path = std::string(GetStartDirectory()) + "/" + NativeText(vm, 0);
  std::string resolved = platform::ResolvePath(path.c_str());
  // Files only: std::remove would take an empty folder too.
  result->SetInt(::unlink(resolved.c_str()) == 0 ? 1 : 0);
  return 0;
}

// size × count bytes must lie inside the buffer; a request that does not
// fit moves nothing.
bool FitsBuffer(const ScriptFileLib::Buffer* buffer, int32_t size, int32_t count, const char* native) {
  if (size < 0 || count < 0) {
    Log("%s: negative size %d or count %d\n", native, size, count);
    return false;
  }
  // The product is formed in 64 bits, where two int32 values cannot overflow; size 65536 × count
  // 65536 = 4294967296 wraps in 32 bits but is compared exactly here and refused.
  uint64_t bytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
  if (bytes > static_cast<uint64_t>(buffer->size)) {
    Log("%s: %d items of %d bytes do not fit the buffer of %d bytes\n", native, count, size,
        buffer->size);
    return false;
  }
  return true;
}

// The result is the item count Read reports, or 0 when a handle or the size check fails; data
// always goes to or from the buffer's first byte.
int NativeFread(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileStream* stream = Lib(holder)->Stream(HandleArg(vm, 0), "fread");
  ScriptFileLib::Buffer* buffer = Lib(holder)->GetBuffer(HandleArg(vm, 1), "fread");
  int32_t size = NativeInt(vm, 2), count = NativeInt(vm, 3);
  size_t done = 0;
  if (stream && buffer && FitsBuffer(buffer, size, count, "fread"))
    done = stream->Read(buffer->data, static_cast<size_t>(size), static_cast<size_t>(count));
  result->SetInt(static_cast<int32_t>(done));
  return 0;
}

int NativeFwrite(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileStream* stream = Lib(holder)->Stream(HandleArg(vm, 0), "fwrite");
  ScriptFileLib::Buffer* buffer = Lib(holder)->GetBuffer(HandleArg(vm, 1), "fwrite");
  int32_t size = NativeInt(vm, 2), count = NativeInt(vm, 3);
  size_t done = 0;
  if (stream && buffer && FitsBuffer(buffer, size, count, "fwrite"))
    done = stream->Write(buffer->data, static_cast<size_t>(size), static_cast<size_t>(count));
  result->SetInt(static_cast<int32_t>(done));
  return 0;
}

int NativeFseek(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileStream* stream = Lib(holder)->Stream(HandleArg(vm, 0), "fseek");
  // Offset and origin go to Seek as given; -1 stands for a bad handle.
  result->SetInt(stream ? stream->Seek(NativeInt(vm, 1), NativeInt(vm, 2)) : -1);
  return 0;
}

// The text as it is, no line end added, at most 1023 characters.
int NativeFwriteline(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  if (FileStream* stream = Lib(holder)->Stream(HandleArg(vm, 0), "fwriteline")) {
    const char* text = NativeText(vm, 1);
    size_t n = std::strlen(text);
    // A 1500-character text, for example, logs and writes only its first 1023 characters.
    if (n > static_cast<size_t>(ScriptFileLib::kMaxLineLength)) {
      Log("fwriteline: text of %zu characters cut to %d\n", n, ScriptFileLib::kMaxLineLength);
      n = ScriptFileLib::kMaxLineLength;
    }
    stream->Write(text, 1, n);
  }
  result->SetInt(0);
  return 0;
}

// The next line that is not a comment into the buffer, cut (with a log line)
// to what the buffer holds. A bad handle reads as the end of the file, so a
// script's reading loop ends.
int NativeFreadline(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileStream* stream = Lib(holder)->Stream(HandleArg(vm, 0), "freadline");
  ScriptFileLib::Buffer* buffer = Lib(holder)->GetBuffer(HandleArg(vm, 1), "freadline");
  if (stream == nullptr || buffer == nullptr) {
    result->SetInt(3);
    return 0;
  }
  // The local line is sized for ReadConfigLine, independent of the script's buffer; the copy below
  // cuts it down to fit.
  char line[FileStream::kLineBufferSize];
  line[0] = '\0';
  int status = stream->ReadConfigLine(line);
  // On a non-zero status the line is emptied, so the buffer gets the empty text along with that
  // status.
  if (status != 0) line[0] = '\0';
  size_t n = std::strlen(line);
  // Leaves room for the NUL: a 10-byte buffer and a 15-character line copy 9 characters plus the
  // NUL. NewBuffer makes every buffer at least 1 byte, so size - 1 cannot wrap.
  if (n + 1 > static_cast<size_t>(buffer->size)) {
    Log("freadline: line of %zu characters cut to the buffer of %d bytes\n", n, buffer->size);
    n = static_cast<size_t>(buffer->size) - 1;
  }
  std::memcpy(buffer->data, line, n);
  buffer->data[n] = '\0';
  result->SetInt(status);
  return 0;
}

int NativeCreateFileBuf(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(static_cast<int32_t>(Lib(holder)->NewBuffer(NativeInt(vm, 0))));
  return 0;
}

int NativeDeleteFileBuf(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  // As in fclose, handle 0 is skipped without a log line.
  uint32_t h = HandleArg(vm, 0);
  if (h != 0) Lib(holder)->DeleteBuffer(h);
  result->SetInt(0);
  return 0;
}

// The bytes up to the first NUL; a buffer without one gives all its bytes.
int NativeGetStringFromBuf(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  ScriptFileLib::Buffer* buffer = Lib(holder)->GetBuffer(HandleArg(vm, 0), "GetStringFromBuf");
  if (buffer == nullptr) {
    result->SetString("");
    return 0;
  }
  // memchr is bounded by the buffer size, so it cannot search past the end. An 8-byte buffer
  // holding "abc" and a NUL gives n = 3.
  const void* end = std::memchr(buffer->data, 0, static_cast<size_t>(buffer->size));
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - buffer->data)
                 : static_cast<size_t>(buffer->size);
  if (end == nullptr) Log("GetStringFromBuf: no NUL in the buffer of %d bytes\n", buffer->size);
  // Copied into a std::string so SetString receives NUL-terminated text even when the buffer holds
  // no NUL.
  std::string text(reinterpret_cast<const char*>(buffer->data), n);
  result->SetString(text.c_str());
  return 0;
}

int NativeFileIteratorConstructor(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  // The result is the listing handle, or 0; GetNumFile and GetFile later read the listing by
  // index.
  result->SetInt(static_cast<int32_t>(Lib(holder)->NewListing(NativeText(vm, 0))));
  return 0;
}

int NativeFileIteratorDestructor(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  uint32_t h = HandleArg(vm, 0);
  if (h != 0) Lib(holder)->DeleteListing(h);
  result->SetInt(0);
  return 0;
}

int NativeFileIteratorGetNumFile(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileList* list = Lib(holder)->Listing(HandleArg(vm, 0), "FileIterator_GetNumFile");
  result->SetInt(list ? list->Count() : 0);
  return 0;
}

// An index that FileList::Name rejects by returning null logs the count and yields the empty text;
// a bad handle yields the empty text after Resolve's log.
int NativeFileIteratorGetFile(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  FileList* list = Lib(holder)->Listing(HandleArg(vm, 0), "FileIterator_GetFile");
  const char* name = nullptr;
  if (list != nullptr) {
    int32_t index = NativeInt(vm, 1);
    name = list->Name(index);
    if (name == nullptr)
      Log("FileIterator_GetFile: index %d outside the %d names\n", index, list->Count());
  }
  result->SetString(name ? name : "");
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
};

const NativeEntry kNatives[] = {
    {"fopen", NativeFopen},
    {"fclose", NativeFclose},
    {"fdelete", NativeFdelete},
    {"fread", NativeFread},
    {"fwrite", NativeFwrite},
    {"fseek", NativeFseek},
    {"fwriteline", NativeFwriteline},
    {"freadline", NativeFreadline},
    {"CreateFileBuf", NativeCreateFileBuf},
    {"DeleteFileBuf", NativeDeleteFileBuf},
    {"GetStringFromBuf", NativeGetStringFromBuf},
    {"FileIterator_Constructor", NativeFileIteratorConstructor},
    {"FileIterator_Destructor", NativeFileIteratorDestructor},
    {"FileIterator_GetNumFile", NativeFileIteratorGetNumFile},
    {"FileIterator_GetFile", NativeFileIteratorGetFile},
};
// Ties the table's length to the fifteen natives the header promises, so adding or dropping an
// entry fails to compile until the count is changed.
static_assert(sizeof(kNatives) / sizeof(kNatives[0]) == 15, "fifteen file natives");

}  // namespace

void ScriptFileLib::Register(ScriptVM& vm) {
  // Binds each name with this library as holder, which Lib recovers inside every callback.
  for (const NativeEntry& e : kNatives) vm.Image().RegisterNative(this, e.name, e.callback);
}

void RegisterFileNatives(ScriptVM& vm, ScriptFileLib& lib) { lib.Register(vm); }
