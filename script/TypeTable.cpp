/*
 * Keeps the types of one compilation in a name index, in the order they were added, and in an
 * arena array that maps each id to the first type added with it. The constructor adds the built-in
 * types. FindById reads the array directly; FindByIdSlowly walks every item for ids at or past
 * kIndexedIds, or when the indexed type has since changed its id. Add reserves room in the id
 * array before it appends to the name index. The destructor destroys every item before it gives
 * the array back.
 */
#include "script/TypeTable.h"

#include <cstring>
#include <new>

#include "script/ScriptArena.h"
#include "script/ScriptType.h"

TypeTable::TypeTable(ScriptArena* arena) : index_(arena) {
  // The && chain stops at the first built-in that fails, and ok_ stays false. The three built-ins
  // with newId take user ids in order from userIds_ at 0: boolx gets 10, f64x 11 and Interface 12.
  ok_ = AddBuiltin("void", TYPEID_VOID, TYPE_SCALAR, BASE_VOID, false) &&
        AddBuiltin("i32x", TYPEID_INT, TYPE_SCALAR, BASE_INTEGER, false) &&
        AddBuiltin("f32x", TYPEID_FLOAT, TYPE_SCALAR, BASE_REAL, false) &&
        AddBuiltin("szx", TYPEID_STRING, TYPE_SCALAR, BASE_STRING, false) &&
        AddBuiltin("boolx", TYPEID_BOOL, TYPE_SCALAR, BASE_INTEGER, true) &&
        AddBuiltin("f64x", TYPEID_F64, TYPE_SCALAR, BASE_REAL, true) &&
        AddBuiltin("Interface", TYPEID_INTERFACE, TYPE_INTERFACE, TYPEID_INTERFACE, true);
}

TypeTable::~TypeTable() {
  for (int32_t i = 0; i < Count(); ++i) ScriptType::Destroy(Item(i));
  Arena()->Free(firstById_, sizeof(ScriptType*) * static_cast<size_t>(idCapacity_));
}

TypeTable* TypeTable::Create(ScriptArena* arena) {
  if (!arena) return nullptr;
  void* p = arena->Alloc(sizeof(TypeTable));
  return p ? new (p) TypeTable(arena) : nullptr;
}

void TypeTable::Destroy(TypeTable* table) {
  if (!table) return;
  ScriptArena* arena = table->Arena();
  table->~TypeTable();
  arena->Free(table, sizeof(TypeTable));
}

bool TypeTable::AddBuiltin(const char* name, int32_t id, int32_t kind, int32_t base, bool newId) {
  ScriptType* type = ScriptType::Create(Arena());
  if (!type || !type->SetName(name)) {
    ScriptType::Destroy(type);
    return false;
  }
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

ScriptType* TypeTable::NewType() const { return ScriptType::Create(Arena()); }

ScriptType* TypeTable::FindByName(const char* name) const {
  return name ? FindByName(ScriptName::Of(name)) : nullptr;
}

ScriptType* TypeTable::FindByName(const ScriptName& name) const {
  // Type names keep 79 characters; a longer name is looked up by the same 79.
  const int32_t i = index_.Find(name.text, name.Significant(), name.hash);
  return i >= 0 ? Item(i) : nullptr;
}

ScriptType* TypeTable::FindByIdSlowly(int32_t id) const {
  // INT32_MIN has no positive counterpart, so negating it would overflow.
  if (id == INT32_MIN) return nullptr;
  const int32_t wanted = id < 0 ? -id : id;
  if (wanted >= kIndexedIds) return ScanForId(wanted);
  if (wanted >= idCapacity_) return nullptr;
  ScriptType* type = firstById_[wanted];
  // Ids are set before a type is added; one changed later is walked for.
  if (!type) return nullptr;
  return type->Id() == wanted ? type : ScanForId(wanted);
}

ScriptType* TypeTable::ScanForId(int32_t wanted) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (Item(i)->Id() == wanted) return Item(i);
  }
  return nullptr;
}

bool TypeTable::ReserveId(int32_t id) {
  if (id < 0 || id >= kIndexedIds) return true;
  if (id >= idCapacity_) {
    // The array starts at 64 entries and doubles until it passes id. Reserving id 100 with no
    // array gives 128 entries. Old entries are copied and new ones zeroed, so a null entry means
    // no type has that id.
    int32_t capacity = idCapacity_ < 64 ? 64 : idCapacity_;
    while (capacity <= id) capacity *= 2;
    auto* index = static_cast<ScriptType**>(Arena()->Alloc(sizeof(ScriptType*) * static_cast<size_t>(capacity)));
    if (!index) return false;
    if (firstById_) std::memcpy(index, firstById_, sizeof(ScriptType*) * static_cast<size_t>(idCapacity_));
    std::memset(index + idCapacity_, 0, sizeof(ScriptType*) * static_cast<size_t>(capacity - idCapacity_));
    Arena()->Free(firstById_, sizeof(ScriptType*) * static_cast<size_t>(idCapacity_));
    firstById_ = index;
    idCapacity_ = capacity;
  }
  return true;
}

bool TypeTable::Add(ScriptType* type, bool newId) {
  if (!type) return false;
  // If the add below fails, the id is taken back, so NextUserId gives the same number again.
  if (newId) type->SetId(10 + userIds_++);
  // Names may repeat here; the index keeps the first type of a name the one
  // found.
  const int32_t id = type->Id();
  const ScriptName name = type->HashedName();
  if (!ReserveId(id) || !index_.Add(type, name.text, name.Significant(), name.hash)) {
    if (newId) --userIds_;
    return false;
  }
  // Only the first type of an id is entered. A later type with the same id leaves the entry as it
  // is, so FindById keeps returning the first one.
  if (id >= 0 && id < kIndexedIds && !firstById_[id]) firstById_[id] = type;
  return true;
}
