#include "script/ScriptType.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/BlockMemory.h"
#include "script/ScriptSymbol.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

// Structures nest only through types declared before them, so real nesting
// is shallow; the limit only guards the walk against a damaged table.
constexpr int kMaxNesting = 64;
constexpr int64_t kMaxSize = INT32_MAX;

}  // namespace

ScriptType* ScriptType::Create(MemoryBlock* block) {
  void* p = AllocFrom(block, sizeof(ScriptType));
  if (!p) return nullptr;
  ScriptType* type = new (p) ScriptType();
  type->block_ = block;
  return type;
}

void ScriptType::Destroy(ScriptType* type) {
  if (!type) return;
  MemoryBlock* block = type->block_;
  type->~ScriptType();
  FreeFrom(block, type);
}

ScriptType::~ScriptType() { SymbolTable::Destroy(members_); }

void ScriptType::SetName(const char* name) {
  if (!name) name = "";
  size_t n = std::strlen(name);
  if (n >= sizeof name_) n = sizeof name_ - 1;
  std::memcpy(name_, name, n);
  name_[n] = 0;
}

bool ScriptType::AddParam(int32_t typeId) {
  if (!members_) {
    members_ = SymbolTable::Create(block_, nullptr);
    if (!members_) return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "arg%d", paramCounter_++);
  ScriptSymbol* symbol = ScriptSymbol::Create(block_, name);
  if (!symbol) return false;
  symbol->typeId = typeId;
  if (!members_->Add(symbol)) {
    ScriptSymbol::Destroy(symbol);
    return false;
  }
  return true;
}

void ScriptType::SetMembers(SymbolTable* table) {
  if (table != members_) SymbolTable::Destroy(members_);
  members_ = table;
  memberCount_ = table ? table->Capacity() : 0;
}

ScriptSymbol* ScriptType::FindMember(const char* name) const {
  return members_ ? members_->Find(name, false) : nullptr;
}

ScriptSymbol* ScriptType::FindMember(const ScriptName& name) const {
  return members_ ? members_->Find(name, false) : nullptr;
}

ScriptSymbol* ScriptType::Member(int32_t i) const { return members_ ? members_->Item(i) : nullptr; }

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
  SymbolTable::Destroy(members_);
  members_ = nullptr;
  SetName("!!!");
  kind_ = TYPE_SCALAR;
  id_ = 0;
  base_ = 0;
  memberCount_ = 1;
}
