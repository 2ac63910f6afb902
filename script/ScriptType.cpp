#include "script/ScriptType.h"

#include <charconv>
#include <cstring>
#include <new>

#include "script/ScriptArena.h"
#include "script/ScriptSymbol.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

// Structures nest only through types declared before them, so real nesting
// is shallow; the limit only guards the walk against a damaged table.
constexpr int kMaxNesting = 64;
constexpr int64_t kMaxSize = INT32_MAX;

}  // namespace

ScriptType* ScriptType::Create(ScriptArena* arena) {
  if (!arena) return nullptr;
  void* p = arena->Alloc(sizeof(ScriptType));
  if (!p) return nullptr;
  ScriptType* type = new (p) ScriptType();
  type->arena_ = arena;
  return type;
}

void ScriptType::Destroy(ScriptType* type) {
  if (!type) return;
  ScriptArena* arena = type->arena_;
  type->~ScriptType();
  arena->Free(type, sizeof(ScriptType));
}

ScriptType::~ScriptType() {
  DropPending();
  SymbolTable::Destroy(members_);
}

bool ScriptType::SetName(const char* name) { return SetName(ScriptName::Of(name ? name : "")); }

bool ScriptType::SetName(const ScriptName& name) {
  const char* interned = arena_->Name(name);
  if (!interned) return false;
  name_ = interned;
  nameHashed_ = true;
  nameLength_ = name.Significant();
  nameHash_ = name.hash;
  return true;
}

ScriptName ScriptType::HashedName() const {
  return nameHashed_ ? ScriptName{name_, nameLength_, nameHash_} : ScriptName::Of(name_);
}

// Parameters added to a type without a member table wait as type ids: most
// function types are never asked for their parameters, and those that are
// get their table on the first question.
struct ScriptType::PendingParams {
  int32_t first;  // parameter counter of the first one
  int32_t count;
  int32_t room;
  int32_t ids[1];
};

namespace {

size_t PendingSize(int32_t room) {
  return sizeof(int32_t) * 3 + sizeof(int32_t) * static_cast<size_t>(room > 1 ? room : 1);
}

// "arg<n>" without going through printf.
void ParamName(int32_t n, char (&name)[16]) {
  std::memcpy(name, "arg", 3);
  *std::to_chars(name + 3, name + sizeof name - 1, n).ptr = 0;
}

}  // namespace

bool ScriptType::AddParam(int32_t typeId) {
  if (members_) return AddParamSymbol(paramCounter_++, typeId);
  if (!pending_ || pending_->count == pending_->room) {
    const int32_t room = pending_ ? pending_->room * 2 : 4;
    auto* grown = static_cast<PendingParams*>(arena_->Alloc(PendingSize(room)));
    if (!grown) return false;
    if (pending_) {
      std::memcpy(grown, pending_, PendingSize(pending_->count));
      arena_->Free(pending_, PendingSize(pending_->room));
    } else {
      grown->first = paramCounter_;
      grown->count = 0;
    }
    grown->room = room;
    pending_ = grown;
  }
  pending_->ids[pending_->count++] = typeId;
  ++paramCounter_;
  return true;
}

bool ScriptType::AddParamSymbol(int32_t n, int32_t typeId) const {
  if (!members_) {
    members_ = SymbolTable::Create(arena_, nullptr);
    if (!members_) return false;
  }
  char name[16];
  ParamName(n, name);
  ScriptSymbol* symbol = ScriptSymbol::Create(arena_, name);
  if (!symbol) return false;
  symbol->typeId = typeId;
  if (!members_->Add(symbol)) {
    ScriptSymbol::Destroy(arena_, symbol);
    return false;
  }
  return true;
}

SymbolTable* ScriptType::MakeMembers() const {
  if (pending_) {
    PendingParams* pending = pending_;
    pending_ = nullptr;
    for (int32_t i = 0; i < pending->count; ++i) {
      if (!AddParamSymbol(pending->first + i, pending->ids[i])) {
        // Out of memory: no half table is handed out.
        SymbolTable::Destroy(members_);
        members_ = nullptr;
        pending_ = pending;
        return nullptr;
      }
    }
    arena_->Free(pending, PendingSize(pending->room));
  }
  return members_;
}

void ScriptType::DropPending() {
  if (pending_) arena_->Free(pending_, PendingSize(pending_->room));
  pending_ = nullptr;
}

void ScriptType::SetMembers(SymbolTable* table) {
  DropPending();
  if (table != members_) SymbolTable::Destroy(members_);
  // A structure's or class's members are complete when the table is taken.
  if (table) table->Trim();
  members_ = table;
  memberCount_ = table ? table->Capacity() : 0;
}

ScriptSymbol* ScriptType::FindMember(const char* name) const {
  const SymbolTable* members = Members();
  return members ? members->Find(name, false) : nullptr;
}

ScriptSymbol* ScriptType::FindMember(const ScriptName& name) const {
  const SymbolTable* members = Members();
  return members ? members->Find(name, false) : nullptr;
}

ScriptSymbol* ScriptType::Member(int32_t i) const {
  const SymbolTable* members = Members();
  return members ? members->Item(i) : nullptr;
}

bool ScriptType::IsCompatible(const ScriptType& other) const {
  if (id_ == other.id_) return true;
  if (interface_) return other.base_ == BASE_INTEGER;
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case TYPE_SCALAR:
      return base_ == other.base_;
    case TYPE_FUNCTION:
    case TYPE_MESSAGE:
      // Parameters set by AddParam leave the member count at 0, so two
      // function types with the same return type match whatever they take.
      if (base_ != other.base_ || memberCount_ != other.memberCount_) return false;
      for (int32_t i = 0; i < memberCount_; ++i) {
        const ScriptSymbol* a = Member(i);
        const ScriptSymbol* b = other.Member(i);
        if ((a == nullptr) != (b == nullptr)) return false;
        if (a && a->typeId != b->typeId) return false;
      }
      return true;
    case TYPE_INTERFACE:
      return true;
    default:
      return false;
  }
}

int32_t ScriptType::Size(const TypeTable& types) const { return static_cast<int32_t>(SizeAt(types, 0)); }

// A structure's size is the slots its members use, which is where the
// running member offsets end: a member counts max(1, array length) times its
// type's size (a function pointer, whose count holds its parameters, one
// slot; a dynamic array the slots of one element, as its declaration keeps).
// Entries of the member table past its members count nothing, so nesting
// does not multiply a structure's size by the table's spare capacity.
int64_t ScriptType::SizeAt(const TypeTable& types, int depth) const {
  if (kind_ != TYPE_STRUCT) return 1;
  if (depth >= kMaxNesting) return 1;
  int64_t total = 0;
  for (int32_t i = 0; i < memberCount_; ++i) {
    const ScriptSymbol* member = Member(i);
    if (member == nullptr) continue;
    const ScriptType* type = types.FindById(member->typeId);
    const int64_t size = type ? type->SizeAt(types, depth + 1) : 1;
    const bool pointer = type != nullptr && type->Kind() == TYPE_FUNCTION;
    const int64_t length = member->count > 1 && !pointer ? member->count : 1;
    total += length * size;
    if (total > kMaxSize) return kMaxSize;
  }
  return total;
}

void ScriptType::Release() {
  DropPending();
  SymbolTable::Destroy(members_);
  members_ = nullptr;
  name_ = "!!!";
  nameHashed_ = false;
  kind_ = TYPE_SCALAR;
  id_ = 0;
  base_ = 0;
  memberCount_ = 1;
}
