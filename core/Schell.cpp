/*
 * Keeps a fixed number of variable slots, each a record holding its own name and value buffers,
 * all taken from a 512 KiB managed memory block that the object owns. SetVariable finds a variable
 * by a linear search that ignores case, or else takes the first empty slot; both texts are then
 * copied through StoreText. DeleteVariable frees a record and empties its slot, so a later set can
 * reuse it. Expand reads the same slots to replace $NAME references and leaves unknown references
 * as written.
 */
#include "core/Schell.h"

#include <cctype>
#include <cstring>

#include "core/Log.h"

namespace {
bool EqualNoCase(const char* a, size_t lengthA, const char* b) {
  size_t lengthB = std::strlen(b);
  if (lengthA != lengthB) return false;
  for (size_t i = 0; i < lengthA; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

inline bool IsReferenceChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '%';
}
}  // namespace

Schell::Schell(int32_t variableCount)
    : block_(MEMBLOCK_MANAGED, 524288, "Schell Memory Block"), count_(variableCount > 0 ? variableCount : 0) {
  // At least one pointer is allocated even when there are no variables.
  slots_ = static_cast<SchellVariable**>(block_.Alloc(sizeof(SchellVariable*) * (count_ ? count_ : 1)));
  // When the allocation fails, the object has no slots, so every loop over count_ skips slots_.
  if (!slots_) count_ = 0;
  for (int32_t i = 0; i < count_; ++i) slots_[i] = nullptr;
}

Schell::~Schell() {
  for (int32_t i = 0; i < count_; ++i) {
    if (!slots_[i]) continue;
    block_.Free(slots_[i]->name);
    block_.Free(slots_[i]->value);
    block_.Free(slots_[i]);
  }
  block_.Free(slots_);
}

SchellVariable* Schell::Find(const char* name, size_t length) const {
  for (int32_t i = 0; i < count_; ++i)
    if (slots_[i] && slots_[i]->name && EqualNoCase(name, length, slots_[i]->name)) return slots_[i];
  return nullptr;
}

// Stores text, growing the buffer to (n rounded down to 64) + 64 bytes when
// it is not larger than the text's length n.
bool Schell::StoreText(char*& buffer, int32_t& capacity, const char* text) {
  size_t n = std::strlen(text);
  // Also grows when the capacity equals n, because the copy needs n + 1 bytes for the NUL; for
  // example, n = 64 gives a 128-byte buffer.
  if (!buffer || static_cast<size_t>(capacity) <= n) {
    size_t size = n / 64 * 64 + 64;
    char* grown = static_cast<char*>(block_.Realloc(buffer, size));
    if (!grown) return false;
    buffer = grown;
    capacity = static_cast<int32_t>(size);
  }
  std::memcpy(buffer, text, n + 1);
  return true;
}

bool Schell::SetVariable(const char* name, const char* value) {
  if (!name) return false;
  if (!value) value = "";
  SchellVariable* v = Find(name, std::strlen(name));
  if (!v) {
    int32_t slot = -1;
    for (int32_t i = 0; i < count_ && slot < 0; ++i)
      if (!slots_[i]) slot = i;
    if (slot < 0) {
      Log("Schell: no free variable slot for %s\n", name);
      return false;
    }
    v = static_cast<SchellVariable*>(block_.Alloc(sizeof(SchellVariable)));
    if (!v) return false;
    *v = SchellVariable{this, 0, 0, nullptr, nullptr};
    slots_[slot] = v;
  }
  // The name is stored again even for an existing variable, so its case follows the latest call.
  return StoreText(v->name, v->nameCapacity, name) && StoreText(v->value, v->valueCapacity, value);
}

bool Schell::DeleteVariable(const char* name) {
  if (!name) return false;
  size_t length = std::strlen(name);
  for (int32_t i = 0; i < count_; ++i) {
    SchellVariable* v = slots_[i];
    if (v && v->name && EqualNoCase(name, length, v->name)) {
      block_.Free(v->name);
      block_.Free(v->value);
      block_.Free(v);
      slots_[i] = nullptr;
      return true;
    }
  }
  return false;
}

const char* Schell::GetVariable(const char* name) const {
  const SchellVariable* v = name ? Find(name, std::strlen(name)) : nullptr;
  return v ? v->value : nullptr;
}

void Schell::Expand(const char* text, char* output, size_t outputSize) const {
  if (!output || outputSize == 0) return;
  size_t out = 0;
  const size_t limit = outputSize - 1;
  auto put = [&](const char* s, size_t n) {
    // Copies only what fits; once out reaches limit, the main loop stops.
    size_t room = limit - out;
    if (n > room) n = room;
    std::memcpy(output + out, s, n);
    out += n;
  };
  const char* p = text ? text : "";
  while (*p && out < limit) {
    if (*p != '$') {
      output[out++] = *p++;
      continue;
    }
    const char* start = p++;
    while (IsReferenceChar(*p)) ++p;
    size_t referenceLength = static_cast<size_t>(p - start);
    // The count includes the '$'. "$HOME" gives a name length of 4, while a lone '$' gives 0 and
    // is copied as written. References longer than 511 characters are looked up by their first 510
    // name characters only.
    size_t nameLength = referenceLength > 511 ? 510 : referenceLength - 1;
    const SchellVariable* v = nameLength ? Find(start + 1, nameLength) : nullptr;
    if (v && v->value)
      put(v->value, std::strlen(v->value));
    else
      put(start, referenceLength);
  }
  output[out] = '\0';
}
