#pragma once
// Arrays and class records that the virtual machine allocates for scripts
// (type-6 values marked VM-owned). One allocation holds a 16-byte header and
// the elements; the element count is the signed 32-bit word right before the
// first element, where natives read it.
//
// The table of one machine knows every array it made and has not freed, so
// a pointer a script kept after deleting its object, or deletes twice, is
// recognised and refused instead of followed; what is still live when the
// machine goes away is freed with it.
//
// An array of no elements still has one (empty) slot, so that any pointer
// the machine hands out names a real value.
#include <cstddef>
#include <cstdint>
#include <cstring>

class MemoryBlock;
class ScriptValue;

// Largest element count a script may ask for, and the most elements the
// live arrays of one machine may hold together (what the machine's memory
// block gave scripts in 32-bit days: 64 MB of 8-byte values). A request past
// either fails like an allocation failure: a null array and a log line.
constexpr int32_t kScriptArrayMaxCount = 0x800000;
constexpr size_t kScriptArrayMaxLiveElements = 0x800000;

class ScriptArrayTable {
public:
  // Arrays come from block (null: the system heap).
  explicit ScriptArrayTable(MemoryBlock* block);
  // Frees every array still live.
  ~ScriptArrayTable();
  ScriptArrayTable(const ScriptArrayTable&) = delete;
  ScriptArrayTable& operator=(const ScriptArrayTable&) = delete;

  // A new array of n empty values; null when n is negative or too large or
  // the block cannot supply it (with a log line).
  ScriptValue* New(int32_t n);
  // Clears the values (last first) and frees the array. False, changing
  // nothing, when first is not the start of a live array of this table.
  bool Free(ScriptValue* first);
  // Whether first is the start of a live array of this table.
  bool IsLive(const ScriptValue* first) const {
    // The arrays found live lately are remembered, in the place an
    // address picks and a second place beside it (Free forgets them): the
    // arrays and records a loop works on are found with one comparison,
    // not a look at the table, whose slots lie far apart in memory.
    const size_t at = SeenIndex(first);
    if (__builtin_expect(first == seen_[at], 1)) return true;
    // Two arrays that a loop meets in turn and that share a place (a record
    // and the array in its field) are both found here, without a call: the
    // one in the second place stays there.
    if (first == seenSecond_[at]) return true;
    return IsLiveUnseen(first);
  }
  // Whether p, an address handed out as element index of an array (index
  // 0xFFFF: that or any later element), names an element of a live array of
  // this table. A smaller index is one lookup; a large one a search of the
  // few live arrays large enough to hold it, however many others live.
  bool HoldsElement(const ScriptValue* p, uint32_t index) const { return ArrayHolding(p, index) != nullptr; }
  // The start of the live array of this table that holds p, an address
  // handed out as element index of an array (as HoldsElement); null when
  // none does. The start of a live array holds itself.
  ScriptValue* ArrayHolding(const ScriptValue* p, uint32_t index) const;
  // Frees every live array.
  void FreeAll();
  size_t LiveCount() const { return live_; }
  // How many live arrays have an element past index 0xFFFE, the last index
  // an element's address keeps exactly.
  size_t LargeCount() const { return largeCount_; }

  // The element count of the live array that starts at first.
  static int32_t Count(const ScriptValue* first) {
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(first) - sizeof n, sizeof n);
    return n;
  }

  // The place an array's address picks among those remembered: the top
  // bits of the address's low word times an odd constant, so that arrays a
  // page apart, and records a few bytes apart, take different places.
  // 1,024 places, two arrays each: three arrays a loop meets in turn
  // seldom share one (when they do, their accesses go out of line). Public
  // for the tests, which make arrays share one.
  static constexpr unsigned kSeenBits = 10;
  static size_t SeenIndex(const ScriptValue* p) {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B1u) >> (32 - kSeenBits);
  }

private:
  // IsLive for an array in neither place: the table, and an array found
  // there takes the first place, the one there moving to the second. Out
  // of line: the interpreter's handlers keep only the two comparisons.
  [[gnu::noinline]] bool IsLiveUnseen(const ScriptValue* first) const;
  size_t Home(const ScriptValue* p) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & (capacity_ - 1);
  }
  bool Grow();
  void Release(ScriptValue* first);
  // The live array among the large ones whose elements p lies in, or null.
  ScriptValue* LargeHolding(const ScriptValue* p) const;
  void AddLarge(ScriptValue* first);
  void RemoveLarge(const ScriptValue* first);

  MemoryBlock* block_;
  ScriptValue** slots_ = nullptr;  // open addressing, linear probing
  size_t capacity_ = 0;            // a power of two, or 0
  size_t live_ = 0;
  size_t elements_ = 0;  // element slots held by the live arrays
  // Live arrays met lately, each at its SeenIndex in one of the two. A
  // place that holds none holds NoArray(), the address of a value of this
  // file's own that no array starts at and no caller can hold, never null,
  // so a match needs no other test.
  // The live arrays of more than 0xFFFF elements, in address order: the only
  // ones an element address kept with index 0xFFFF can lie in. The live
  // elements' limit leaves room for few of them, so they need no heap.
  static constexpr size_t kMaxLarge = kScriptArrayMaxLiveElements / 0x10000;
  ScriptValue* large_[kMaxLarge] = {};
  size_t largeCount_ = 0;
  mutable const ScriptValue* seen_[size_t{1} << kSeenBits];
  mutable const ScriptValue* seenSecond_[size_t{1} << kSeenBits];
  static const ScriptValue* NoArray();
  void ForgetSeen();
};

// For holders of a script array outside the machine (the GUI keeps the data
// record of a component's script interface). They look through the tables of
// every machine, so a pointer whose array was already deleted is recognised.
//
// Whether p is the start of a live script array.
bool ScriptArrayIsStart(const ScriptValue* p);
// Frees the live array that starts at first (block is not needed: the array
// goes back where it came from). Returns false, freeing nothing, when first
// names no live array.
bool ScriptArrayFree(MemoryBlock* block, ScriptValue* first);
