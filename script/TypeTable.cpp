#include "script/TypeTable.h"

#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "script/ScriptHash.h"
#include "script/ScriptType.h"

TypeTable::TypeTable(MemoryBlock* block, ScriptVM* program)
    : block_(block), program_(program), index_(block) {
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
  FreeFrom(block_, firstById_);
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
  return name ? FindByName(ScriptName::Of(name)) : nullptr;
}

ScriptType* TypeTable::FindByName(const ScriptName& wanted) const {
  static_assert(ScriptName::kSignificantLength == kScriptTypeNameSize - 1);
  // Type names keep 79 characters; a longer name is looked up by the same 79.
  const char* name = wanted.text;
  char cut[kScriptTypeNameSize];
  if (wanted.length >= kScriptTypeNameSize) {
    std::memcpy(cut, name, kScriptTypeNameSize - 1);
    cut[kScriptTypeNameSize - 1] = 0;
    name = cut;
  }
  const uint32_t hash = wanted.hash;
  const uint16_t check = ScriptNameIndex::CheckOf(hash);
  for (int32_t i = index_.First(hash); i >= 0; i = index_.Next(i)) {
    if (index_.Check(i) != check || i >= count_) continue;
    ScriptType* type = items_[i];
    if (type && std::strcmp(type->Name(), name) == 0) return type;
  }
  return nullptr;
}

ScriptType* TypeTable::FindById(int32_t id) const {
  if (id == INT32_MIN) return nullptr;
  const int32_t wanted = id < 0 ? -id : id;
  if (wanted >= kIndexedIds) return ScanForId(wanted);
  if (wanted >= idCapacity_ || firstById_[wanted] == 0) return nullptr;
  ScriptType* type = items_[firstById_[wanted] - 1];
  // Ids are set before a type is added; one changed later is walked for.
  return type->Id() == wanted ? type : ScanForId(wanted);
}

ScriptType* TypeTable::ScanForId(int32_t wanted) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (items_[i] && items_[i]->Id() == wanted) return items_[i];
  }
  return nullptr;
}

bool TypeTable::IndexId(int32_t item) {
  const int32_t id = items_[item]->Id();
  if (id < 0 || id >= kIndexedIds) return true;
  if (id >= idCapacity_) {
    int32_t capacity = idCapacity_ < 64 ? 64 : idCapacity_;
    while (capacity <= id) capacity *= 2;
    auto* index = static_cast<int32_t*>(ReallocFrom(block_, firstById_, sizeof(int32_t) * capacity));
    if (!index) return false;
    std::memset(index + idCapacity_, 0, sizeof(int32_t) * (capacity - idCapacity_));
    firstById_ = index;
    idCapacity_ = capacity;
  }
  if (firstById_[id] == 0) firstById_[id] = item + 1;
  return true;
}

bool TypeTable::Add(ScriptType* type, bool newId) {
  if (!type) return false;
  if (count_ == capacity_) {
    // Doubling keeps adding linear in the number of types.
    const int32_t capacity = capacity_ < kGrowth ? capacity_ + kGrowth : capacity_ * 2;
    auto* items = static_cast<ScriptType**>(ReallocFrom(block_, items_, sizeof(ScriptType*) * capacity));
    if (!items) return false;
    items_ = items;
    std::memset(items_ + capacity_, 0, sizeof(ScriptType*) * (capacity - capacity_));
    capacity_ = capacity;
  }
  if (newId) type->SetId(10 + userIds_++);
  const int32_t index = count_;
  items_[index] = type;
  // Names may repeat here; the index keeps the first type of a name the one
  // found.
  if (!IndexId(index) || !index_.Add(HashString(type->Name()))) {
    items_[index] = nullptr;
    if (newId) --userIds_;
    return false;
  }
  ++count_;
  return true;
}
