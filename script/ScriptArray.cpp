#include "script/ScriptArray.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/ScriptValue.h"

namespace {

struct ArrayHeader {
  int64_t reserved;
  int32_t reserved2;
  int32_t count;  // immediately before the first element
};
static_assert(sizeof(ArrayHeader) == 16, "the header keeps the elements 16-byte aligned");

ArrayHeader* HeaderOf(const ScriptValue* first) {
  return reinterpret_cast<ArrayHeader*>(reinterpret_cast<uintptr_t>(first) -
                                        sizeof(ArrayHeader));
}

// Every table alive, so that holders outside a machine can find an array's
// owner. Main thread only, like the whole script engine.
std::vector<ScriptArrayTable*>& Tables() {
  static std::vector<ScriptArrayTable*> tables;
  return tables;
}

}  // namespace

ScriptArrayTable::ScriptArrayTable(MemoryBlock* block) : block_(block) {
  ForgetSeen();
  Tables().push_back(this);
}

ScriptArrayTable::~ScriptArrayTable() {
  FreeAll();
  delete[] slots_;
  auto& tables = Tables();
  tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

bool ScriptArrayIsStart(const ScriptValue* p) {
  for (ScriptArrayTable* table : Tables())
    if (table->IsLive(p)) return true;
  return false;
}

bool ScriptArrayFree(MemoryBlock* block, ScriptValue* first) {
  (void)block;
  for (ScriptArrayTable* table : Tables())
    if (table->Free(first)) return true;
  return false;
}

const ScriptValue* ScriptArrayTable::NoArray() {
  static const ScriptValue none;
  return &none;
}

void ScriptArrayTable::ForgetSeen() {
  std::fill(std::begin(seen_), std::end(seen_), NoArray());
  std::fill(std::begin(seenSecond_), std::end(seenSecond_), NoArray());
}

bool ScriptArrayTable::IsLiveUnseen(const ScriptValue* first) const {
  if (first == nullptr) return false;
  const size_t at = SeenIndex(first);
  if (capacity_ == 0) return false;
  for (size_t i = Home(first);; i = (i + 1) & (capacity_ - 1)) {
    if (slots_[i] == first) {
      seenSecond_[at] = seen_[at];
      seen_[at] = first;
      return true;
    }
    if (slots_[i] == nullptr) return false;
  }
}

ScriptValue* ScriptArrayTable::ArrayHolding(const ScriptValue* p, uint32_t index) const {
  if (capacity_ == 0 || p == nullptr) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  auto holds = [at](const ScriptValue* first) {
    // An empty array still has its one slot.
    const uint32_t n = static_cast<uint32_t>(std::max(Count(first), 1));
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    return at >= start && (at - start) % sizeof(ScriptValue) == 0 &&
           (at - start) / sizeof(ScriptValue) < n;
  };
  if (index < 0xFFFF) {
    const uintptr_t back = static_cast<uintptr_t>(index) * sizeof(ScriptValue);
    if (at < back) return nullptr;
    ScriptValue* first = reinterpret_cast<ScriptValue*>(at - back);
    return IsLive(first) && holds(first) ? first : nullptr;
  }
  ScriptValue* first = LargeHolding(p);
  return first != nullptr && holds(first) ? first : nullptr;
}

// Arrays of at most 0xFFFF elements never hold an element kept with index
// 0xFFFF, so only the large arrays are searched: the last one starting at
// or below p is the only one p can lie in.
ScriptValue* ScriptArrayTable::LargeHolding(const ScriptValue* p) const {
  ScriptValue* const* end = large_ + largeCount_;
  ScriptValue* const* after =
      std::upper_bound(large_, end, p, [](const ScriptValue* at, const ScriptValue* first) {
        return std::less<const ScriptValue*>()(at, first);
      });
  return after == large_ ? nullptr : after[-1];
}

void ScriptArrayTable::AddLarge(ScriptValue* first) {
  ScriptValue** end = large_ + largeCount_;
  ScriptValue** at = std::lower_bound(large_, end, first, std::less<const ScriptValue*>());
  std::copy_backward(at, end, end + 1);
  *at = first;
  ++largeCount_;
}

void ScriptArrayTable::RemoveLarge(const ScriptValue* first) {
  ScriptValue** end = large_ + largeCount_;
  ScriptValue** at = std::lower_bound(large_, end, first, std::less<const ScriptValue*>());
  if (at == end || *at != first) return;
  std::copy(at + 1, end, at);
  --largeCount_;
}

ScriptValue* ScriptArrayTable::New(int32_t n) {
  if (n < 0 || n > kScriptArrayMaxCount) {
    Log("Script array of %d elements refused\n", n);
    return nullptr;
  }
  int32_t slots = n > 0 ? n : 1;
  if (elements_ + static_cast<size_t>(slots) > kScriptArrayMaxLiveElements) {
    Log("Script array of %d elements refused: the live arrays hold %zu elements\n", n,
        elements_);
    return nullptr;
  }
  // The element limit above already keeps the large arrays within their
  // list; tested again so that the list can never overrun.
  if (n > 0xFFFF && largeCount_ == kMaxLarge) {
    Log("Script array of %d elements refused: %zu large arrays live\n", n, largeCount_);
    return nullptr;
  }
  // At most half full, so probes stay short and always meet an empty slot.
  if ((live_ + 1) * 2 > capacity_ && !Grow()) {
    Log("Script array of %d elements: out of memory\n", n);
    return nullptr;
  }
  size_t bytes = sizeof(ArrayHeader) + sizeof(ScriptValue) * static_cast<size_t>(slots);
  void* p = AllocFrom(block_, bytes);
  if (p == nullptr) {
    Log("Script array of %d elements: out of memory\n", n);
    return nullptr;
  }
  auto* header = static_cast<ArrayHeader*>(p);
  header->reserved = 0;
  header->reserved2 = 0;
  header->count = n;
  auto* first = reinterpret_cast<ScriptValue*>(header + 1);
  for (int32_t i = 0; i < slots; ++i) new (&first[i]) ScriptValue();
  size_t i = Home(first);
  while (slots_[i] != nullptr) i = (i + 1) & (capacity_ - 1);
  slots_[i] = first;
  ++live_;
  elements_ += static_cast<size_t>(slots);
  if (n > 0xFFFF) AddLarge(first);
  return first;
}

bool ScriptArrayTable::Free(ScriptValue* first) {
  if (capacity_ == 0 || first == nullptr) return false;
  size_t mask = capacity_ - 1;
  size_t i = Home(first);
  while (slots_[i] != first) {
    if (slots_[i] == nullptr) return false;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion: pull later members of the probe run into the
  // hole so that no look-up stops early.
  size_t hole = i;
  for (size_t j = (hole + 1) & mask; slots_[j] != nullptr; j = (j + 1) & mask) {
    size_t home = Home(slots_[j]);
    // Move slots_[j] when its home is not cyclically within (hole, j].
    bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!between) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = nullptr;
  --live_;
  const size_t at = SeenIndex(first);
  if (seen_[at] == first) seen_[at] = NoArray();
  if (seenSecond_[at] == first) seenSecond_[at] = NoArray();
  // Released last: clearing an element cannot reach this table.
  Release(first);
  return true;
}

void ScriptArrayTable::Release(ScriptValue* first) {
  ArrayHeader* header = HeaderOf(first);
  int32_t slots = header->count > 0 ? header->count : 1;
  elements_ -= static_cast<size_t>(slots);
  if (header->count > 0xFFFF) RemoveLarge(first);
  for (int32_t i = slots; i-- > 0;) first[i].~ScriptValue();
  FreeFrom(block_, header);
}

void ScriptArrayTable::FreeAll() {
  ForgetSeen();
  for (size_t i = 0; i < capacity_; ++i) {
    if (slots_[i] == nullptr) continue;
    ScriptValue* first = slots_[i];
    slots_[i] = nullptr;
    Release(first);
  }
  live_ = 0;
}

bool ScriptArrayTable::Grow() {
  size_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
  auto* fresh = new (std::nothrow) ScriptValue*[grown];
  if (fresh == nullptr) return false;
  std::memset(fresh, 0, sizeof(ScriptValue*) * grown);
  ScriptValue** old = slots_;
  size_t oldCapacity = capacity_;
  slots_ = fresh;
  capacity_ = grown;
  for (size_t k = 0; k < oldCapacity; ++k) {
    if (old[k] == nullptr) continue;
    size_t i = Home(old[k]);
    while (slots_[i] != nullptr) i = (i + 1) & (capacity_ - 1);
    slots_[i] = old[k];
  }
  delete[] old;
  return true;
}
