#include "script/TypeTable.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "script/ScriptHash.h"
#include "script/ScriptType.h"

TypeTable::TypeTable(MemoryBlock* block, ScriptVM* program) : block_(block), program_(program) {
  for (int32_t i = 0; i < kBuckets; ++i) buckets_[i] = tails_[i] = -1;
  ok_ = AddBuiltin("void", TYPEID_VOID, TYPE_SCALAR, BASE_VOID, false) &&
        AddBuiltin("i32x", TYPEID_INT, TYPE_SCALAR, BASE_INTEGER, false) &&
        AddBuiltin("f32x", TYPEID_FLOAT, TYPE_SCALAR, BASE_REAL, false) &&
        AddBuiltin("szx", TYPEID_STRING, TYPE_SCALAR, BASE_STRING, false) &&
        AddBuiltin("boolx", TYPEID_BOOL, TYPE_SCALAR, BASE_INTEGER, true) &&
        AddBuiltin("f64x", TYPEID_F64, TYPE_SCALAR, BASE_REAL, true) &&
        AddBuiltin("Interface", TYPEID_INTERFACE, TYPE_INTERFACE, TYPEID_INTERFACE, true);
}

TypeTable::~TypeTable() {
  for (int32_t i = 0; i < count_; ++i) ScriptType::Destroy(items_[i]);
  FreeFrom(block_, items_);
  FreeFrom(block_, entries_);
}

TypeTable* TypeTable::Create(MemoryBlock* block, ScriptVM* program) {
  void* p = AllocFrom(block, sizeof(TypeTable));
  return p ? new (p) TypeTable(block, program) : nullptr;
}

void TypeTable::Destroy(TypeTable* table) {
  if (!table) return;
  MemoryBlock* block = table->block_;
  table->~TypeTable();
  FreeFrom(block, table);
}

bool TypeTable::AddBuiltin(const char* name, int32_t id, int32_t kind, int32_t base, bool newId) {
  ScriptType* type = ScriptType::Create(block_);
  if (!type) return false;
  type->SetName(name);
  type->SetId(id);
  type->SetKind(kind);
  type->SetBase(base);
  type->SetInterface(kind == TYPE_INTERFACE);
  if (!Add(type, newId)) {
    ScriptType::Destroy(type);
    return false;
  }
  return true;
}

ScriptType* TypeTable::NewType() const { return ScriptType::Create(block_); }

ScriptType* TypeTable::FindByName(const char* name) const {
  if (!name) return nullptr;
  // Type names keep 79 characters; a longer name is looked up by the same 79.
  char cut[kScriptTypeNameSize];
  if (strnlen(name, kScriptTypeNameSize) == kScriptTypeNameSize) {
    std::memcpy(cut, name, kScriptTypeNameSize - 1);
    cut[kScriptTypeNameSize - 1] = 0;
    name = cut;
  }
  const uint32_t hash = HashString(name);
  const uint16_t check = static_cast<uint16_t>(hash >> 16);
  for (int32_t e = buckets_[hash & (kBuckets - 1)]; e >= 0; e = entries_[e].next) {
    const HashEntry& entry = entries_[e];
    if (entry.check != check || entry.item >= count_) continue;
    ScriptType* type = items_[entry.item];
    if (type && std::strcmp(type->Name(), name) == 0) return type;
  }
  return nullptr;
}

ScriptType* TypeTable::FindById(int32_t id) const {
  if (id == INT32_MIN) return nullptr;
  const int32_t wanted = id < 0 ? -id : id;
  for (int32_t i = 0; i < count_; ++i) {
    if (items_[i] && items_[i]->Id() == wanted) return items_[i];
  }
  return nullptr;
}

bool TypeTable::Add(ScriptType* type, bool newId) {
  if (!type) return false;
  if (count_ == capacity_) {
    const int32_t capacity = capacity_ + kGrowth;
    auto* items = static_cast<ScriptType**>(ReallocFrom(block_, items_, sizeof(ScriptType*) * capacity));
    if (!items) return false;
    items_ = items;
    std::memset(items_ + capacity_, 0, sizeof(ScriptType*) * kGrowth);
    auto* entries = static_cast<HashEntry*>(ReallocFrom(block_, entries_, sizeof(HashEntry) * capacity));
    if (!entries) return false;
    entries_ = entries;
    capacity_ = capacity;
  }
  if (newId) type->SetId(10 + userIds_++);
  const int32_t index = count_++;
  items_[index] = type;
  // Names may repeat here; a new entry goes to the end of its chain so that
  // the first type of a name keeps being the one found.
  const uint32_t hash = HashString(type->Name());
  const uint32_t bucket = hash & (kBuckets - 1);
  entries_[index] = HashEntry{index, static_cast<uint16_t>(hash >> 16), -1};
  if (tails_[bucket] >= 0)
    entries_[tails_[bucket]].next = index;
  else
    buckets_[bucket] = index;
  tails_[bucket] = index;
  return true;
}
