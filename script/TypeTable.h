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

class MemoryBlock;
class ScriptType;
class ScriptVM;

class TypeTable {
public:
  static constexpr int32_t kGrowth = 10;  // smallest growth of the item array

  // Types, items and hash entries come from block (the system heap without
  // one). program is the image being compiled; the table only keeps it.
  TypeTable(MemoryBlock* block, ScriptVM* program);
  ~TypeTable();
  TypeTable(const TypeTable&) = delete;
  TypeTable& operator=(const TypeTable&) = delete;

  static TypeTable* Create(MemoryBlock* block, ScriptVM* program);
  static void Destroy(TypeTable* table);

  // False when a built-in type could not be made (the block was full).
  bool Ok() const { return ok_; }

  // The first type added under exactly that name; null when none.
  ScriptType* FindByName(const char* name) const;
  // The same for a name already measured and hashed (a token's).
  ScriptType* FindByName(const ScriptName& name) const;
  // The first type whose id is the absolute value of id (a dynamic array's
  // negative type id finds its element type); null when none.
  ScriptType* FindById(int32_t id) const;
  // Appends the type, which the table then owns; with newId it first gets
  // the next user id. Names are not checked for duplicates (aliases and
  // redeclared classes share them on purpose). False, the type staying the
  // caller's, when the block is full.
  bool Add(ScriptType* type, bool newId);

  // A new type from the table's block (kind 0, "???"), not yet added.
  ScriptType* NewType() const;

  int32_t Count() const { return count_; }
  ScriptType* Item(int32_t i) const { return (i >= 0 && i < count_) ? items_[i] : nullptr; }
  ScriptVM* Program() const { return program_; }
  MemoryBlock* Block() const { return block_; }
  // The id the next Add with newId gives.
  int32_t NextUserId() const { return userIds_ + 10; }

private:
  bool AddBuiltin(const char* name, int32_t id, int32_t kind, int32_t base, bool newId);
  // Records item as the first holder of its id unless an earlier one is.
  bool IndexId(int32_t item);
  // The walk of every item, for an id the index does not cover.
  ScriptType* ScanForId(int32_t id) const;

  // Ids up to this bound are indexed; larger ones are walked for.
  static constexpr int32_t kIndexedIds = 1 << 22;

  MemoryBlock* block_;
  ScriptVM* program_;
  ScriptType** items_ = nullptr;
  int32_t* firstById_ = nullptr;  // item index + 1 per id; 0 for none
  int32_t idCapacity_ = 0;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t userIds_ = 0;
  bool ok_ = true;
  ScriptNameIndex index_;
};
