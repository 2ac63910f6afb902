#pragma once
// The types of one compilation, starting with the built-in ones:
//   "void" 0, "i32x" 2, "f32x" 3, "szx" 1 (scalars of base 0, 2, 3, 1),
//   "boolx" 10 (an integer), "f64x" 11 (a real of the same 32-bit form),
//   "Interface" 12 (the interface type).
// Types added with a new id get 13, 14, ... in order. Names are hashed like
// the symbol tables; ids are found through an index from
// id to the first item that has it (every function declaration adds a type,
// so a large program holds tens of thousands). The table owns the types
// added to it.
#include <cstdint>

#include "script/ScriptHash.h"
#include "script/ScriptNameIndex.h"
#include "script/ScriptType.h"

class ScriptArena;

class TypeTable {
public:
  // Types, entries and the id index come from the arena.
  explicit TypeTable(ScriptArena* arena);
  ~TypeTable();
  TypeTable(const TypeTable&) = delete;
  TypeTable& operator=(const TypeTable&) = delete;

  static TypeTable* Create(ScriptArena* arena);
  static void Destroy(TypeTable* table);

  // False when a built-in type could not be made (the block was full).
  bool Ok() const { return ok_; }

  // The first type added under exactly that name; null when none.
  ScriptType* FindByName(const char* name) const;
  // The same for a name already measured and hashed (a token's).
  ScriptType* FindByName(const ScriptName& name) const;
  // The first type whose id is the absolute value of id (a dynamic array's
  // negative type id finds its element type); null when none.
  // Inline: the compiler asks for the type of nearly every operand.
  ScriptType* FindById(int32_t id) const {
    const uint32_t wanted = id < 0 ? 0u - static_cast<uint32_t>(id) : static_cast<uint32_t>(id);
    if (wanted < static_cast<uint32_t>(idCapacity_)) [[likely]] {
      ScriptType* type = firstById_[wanted];
      // Ids are set before a type is added; one changed later is walked for.
      if (type == nullptr || type->Id() == static_cast<int32_t>(wanted)) return type;
    }
    return FindByIdSlowly(id);
  }
  // Appends the type, which the table then owns; with newId it first gets
  // the next user id. Names are not checked for duplicates (aliases and
  // redeclared classes share them on purpose). False, the type staying the
  // caller's, when the block is full.
  bool Add(ScriptType* type, bool newId);

  // A new type from the table's arena (kind 0, "???"), not yet added.
  ScriptType* NewType() const;

  int32_t Count() const { return index_.Count(); }
  ScriptType* Item(int32_t i) const {
    return (i >= 0 && i < index_.Count()) ? static_cast<ScriptType*>(index_.Item(i)) : nullptr;
  }
  ScriptArena* Arena() const { return index_.Arena(); }
  // The id the next Add with newId gives.
  int32_t NextUserId() const { return userIds_ + 10; }

private:
  bool AddBuiltin(const char* name, int32_t id, int32_t kind, int32_t base, bool newId);
  // Room in the id index for id (ids past kIndexedIds are walked for).
  bool ReserveId(int32_t id);
  // FindById for an id outside the index or whose first type changed its id.
  ScriptType* FindByIdSlowly(int32_t id) const;
  // The walk of every item, for an id the index does not cover.
  ScriptType* ScanForId(int32_t id) const;

  // Ids up to this bound are indexed; larger ones are walked for.
  static constexpr int32_t kIndexedIds = 1 << 22;

  ScriptType** firstById_ = nullptr;  // the first type of each id; null for none
  int32_t idCapacity_ = 0;
  int32_t userIds_ = 0;
  bool ok_ = true;
  ScriptNameIndex index_;
};
