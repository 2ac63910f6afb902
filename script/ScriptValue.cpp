#include "script/ScriptValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "core/TruncateToInt.h"

namespace {

// Storage of small texts and buffers, kept per thread once freed and handed
// out again, when the value pool is the plain system heap: a text copied
// onto the stack and popped, or a short text made and dropped, then costs no
// call into the heap. Sizes come in four classes (16 to 128 bytes); a value
// holds its class's size in its count, so the storage is reused in place too.
constexpr int kTextClasses = 4;
constexpr size_t kSmallestTextClass = 16;
constexpr int kTextClassDepth = 32;

struct TextCache {
  void* held[kTextClasses][kTextClassDepth];
  int count[kTextClasses] = {};
  // Set when the thread ends: values destroyed after it use the heap alone.
  bool closed = false;
  ~TextCache() {
    for (int c = 0; c < kTextClasses; ++c)
      for (int i = 0; i < count[c]; ++i) std::free(held[c][i]);
    closed = true;
  }
};
thread_local TextCache tTextCache;

// The class whose size holds n bytes; -1 when n is larger than all.
int TextClassFor(size_t n) {
  if (n <= kSmallestTextClass) return 0;
  if (n <= 2 * kSmallestTextClass) return 1;
  if (n <= 4 * kSmallestTextClass) return 2;
  if (n <= 8 * kSmallestTextClass) return 3;
  return -1;
}

constexpr ScriptCharTexts MakeCharTexts() {
  ScriptCharTexts t{};
  for (int b = 0; b < 256; ++b) t.bytes[2 * b] = static_cast<char>(b);
  return t;
}

}  // namespace

constinit const ScriptCharTexts kScriptCharTexts = MakeCharTexts();

namespace {

// Whether a payload points into kScriptCharTexts: storage that is not owned.
bool IsCharText(uint64_t bits) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(kScriptCharTexts.bytes);
  return bits - start < sizeof kScriptCharTexts.bytes;
}

}  // namespace

// A text of one character holds no storage: FreeStorage returns for it
// before it saves anything, which counts where a script reads a text one
// character at a time. Any other storage is freed by FreeHeldStorage.
void ScriptValue::FreeStorage() {
  if (!IsCharText(bits_)) FreeHeldStorage();
}

[[gnu::noinline]] void ScriptValue::FreeHeldStorage() {
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(bits_));
  MemoryBlock* pool = ScriptValueBlock();
  // The largest class that storage of count_ bytes holds; storage much
  // larger than its class goes back to the heap.
  if (count_ >= kSmallestTextClass && count_ < 16 * kSmallestTextClass && pool->IsPlainHeap()) {
    int c = count_ >= 8 * kSmallestTextClass   ? 3
            : count_ >= 4 * kSmallestTextClass ? 2
            : count_ >= 2 * kSmallestTextClass ? 1
                                               : 0;
    TextCache& cache = tTextCache;
    if (cache.count[c] < kTextClassDepth && !cache.closed) {
      cache.held[c][cache.count[c]++] = p;
      return;
    }
  }
  pool->Free(p);
}

bool ScriptValue::Reserve(size_t n, const void* source) {
  if (bits_ != 0 && count_ >= n) return true;
  // Fresh storage first, the old one freed only after the caller copied:
  // the source may lie inside the old storage.
  MemoryBlock* pool = ScriptValueBlock();
  size_t held = n;
  void* p;
  int c = TextClassFor(n);
  if (c >= 0 && pool->IsPlainHeap()) {
    held = kSmallestTextClass << c;
    TextCache& cache = tTextCache;
    p = cache.count[c] > 0 && !cache.closed ? cache.held[c][--cache.count[c]] : std::malloc(held);
  } else {
    p = pool->Alloc(n);
  }
  if (p == nullptr) {
    Log("ScriptValue: the value pool cannot supply %zu bytes\n", n);
    DropStorage();
    return false;
  }
  if (source != nullptr) {
    std::memcpy(p, source, n);
  } else {
    std::memset(p, 0, n);
  }
  if (bits_ != 0) FreeStorage();
  bits_ = reinterpret_cast<uintptr_t>(p);
  // A lower bound of the bytes held; for texts of 64 KiB and more it wraps,
  // which only costs extra reallocations.
  count_ = static_cast<uint16_t>(held);
  return true;
}

void ScriptValue::SetOwnedText(const char* text, uint8_t type) {
  if (!IsOwningType(type_) || IsCharText(bits_)) {
    // Whatever the payload held was not ours to free, nor to write into.
    bits_ = 0;
    count_ = 0;
  }
  if (text != nullptr) {
    size_t n = std::strlen(text) + 1;
    if (bits_ != 0 && count_ >= n) {
      std::memmove(reinterpret_cast<char*>(static_cast<uintptr_t>(bits_)), text, n);
    } else {
      Reserve(n, text);
    }
  } else if (bits_ != 0) {
    // The empty text in the storage the value already holds.
    *reinterpret_cast<char*>(static_cast<uintptr_t>(bits_)) = '\0';
  }
  type_ = type;
}

bool ScriptValue::SetBuffer(const void* bytes, size_t length) {
  if (length > SCRIPT_BUFFER_MAX) {
    Log("ScriptValue::SetBuffer: %zu bytes refused, a buffer value holds at most %zu\n", length,
        SCRIPT_BUFFER_MAX);
    return false;
  }
  if (!IsOwningType(type_) || IsCharText(bits_)) {
    bits_ = 0;
    count_ = 0;
  }
  if (length != 0) {
    if (bits_ != 0 && count_ >= length) {
      uint8_t* dst = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(bits_));
      if (bytes != nullptr)
        std::memmove(dst, bytes, length);
      else
        std::memset(dst, 0, length);
    } else if (!Reserve(length, bytes)) {
      type_ = SVT_BUFFER;
      return true;  // an empty buffer; the pool's failure is logged
    }
  }
  count_ = static_cast<uint16_t>(length);
  type_ = SVT_BUFFER;
  return true;
}

void ScriptValue::SetNumber(uint8_t type, float f) {
  if (type == SVT_INT)
    SetInt(TruncateToInt(f));
  else if (type == SVT_FLOAT)
    SetFloat(f);
}

void ScriptValue::AssignOwned(const ScriptValue& other) {
  if (other.type_ == SVT_STRING) {
    if (&other != this) SetString(other.Text());
  } else if (other.type_ == SVT_BUFFER) {
    if (&other != this) SetBuffer(other.BufferData(), other.BufferLength());
  }
  // 7, 8, 9 and 11 and above: the value keeps what it holds.
}

void ScriptValue::SetUntrusted(uint8_t type, uint8_t mode, uint16_t count, uint32_t word) {
  if (IsOwningType(type_)) DropStorage();
  uint32_t tags = type | static_cast<uint32_t>(mode) << 8 | static_cast<uint32_t>(count) << 16;
  Untrusted(word, tags);
  InitTagged(word, tags);
}
