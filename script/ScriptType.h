#pragma once
// A type of the script language: a scalar or an alias of one, a function
// type, a structure, a class, a message or the interface type. Structures
// and classes keep their members, function and message types their
// parameters, in a member table (a SymbolTable without parent).
#include <cstdint>

#include "script/ScriptHash.h"

class ScriptArena;
class SymbolTable;
class TypeTable;
struct ScriptSymbol;

enum TypeKind : int32_t {
  TYPE_SCALAR = 0,  // scalar or alias
  TYPE_FUNCTION = 2,
  TYPE_STRUCT = 4,
  TYPE_CLASS = 5,
  TYPE_MESSAGE = 6,
  TYPE_INTERFACE = 7,
};

// Value categories of scalars (the base of a scalar type).
enum TypeBase : int32_t {
  BASE_VOID = 0,
  BASE_STRING = 1,
  BASE_INTEGER = 2,
  BASE_REAL = 3,
  BASE_OBJECT = 6,  // the base of a class
};

// Ids of the built-in types.
enum BuiltinTypeId : int32_t {
  TYPEID_VOID = 0,
  TYPEID_STRING = 1,  // "szx"
  TYPEID_INT = 2,     // "i32x"
  TYPEID_FLOAT = 3,   // "f32x"
  TYPEID_BOOL = 10,   // "boolx", the first user id
  TYPEID_F64 = 11,    // "f64x"
  TYPEID_INTERFACE = 12,
  TYPEID_FIRST_USER = 13,
};

class ScriptType {
public:
  // A new type from the arena: kind 0, id 0, base 0, named "???". Null
  // when the arena's block is full.
  static ScriptType* Create(ScriptArena* arena);
  // Gives the member table and the type back to the arena. Null is ignored.
  static void Destroy(ScriptType* type);

  int32_t Kind() const { return kind_; }
  int32_t Id() const { return id_; }
  // Scalar: the value category; alias: the aliased id; function: the return
  // type id; message: 1; class: 6; interface: its own id.
  int32_t Base() const { return base_; }
  const char* Name() const { return name_; }
  int32_t MemberCount() const { return memberCount_; }
  // The member table; a function or message type's parameter table is made
  // here on first use. Null when there is none or it cannot be made (the
  // block is full: ParamCounter() then says parameters were added).
  SymbolTable* Members() const { return pending_ == nullptr ? members_ : MakeMembers(); }
  bool IsInterface() const { return interface_; }
  bool IsVariadic() const { return variadic_; }
  int32_t ParamCounter() const { return paramCounter_; }
  ScriptArena* Arena() const { return arena_; }

  void SetKind(int32_t kind) { kind_ = kind; }
  void SetId(int32_t id) { id_ = id; }
  void SetBase(int32_t base) { base_ = base; }
  void SetInterface(bool on) { interface_ = on; }
  void SetVariadic(bool on) { variadic_ = on; }
  // The name interned in the arena, at most 79 characters; false (the name
  // unchanged) when the block is full.
  bool SetName(const char* name);
  // The same for a name already measured and hashed (a token's).
  bool SetName(const ScriptName& name);
  // The name with the significant length and hash SetName took it with, so
  // that the type table need not hash it again.
  ScriptName HashedName() const;

  // A parameter named "arg<n>" (n = the parameter counter, which then grows)
  // of that type, added to the member table, which is made on first use.
  bool AddParam(int32_t typeId);
  // Takes the table over as member table (the old one is freed) and sets the
  // member count to the table's item capacity, which the size rule counts.
  void SetMembers(SymbolTable* table);
  ScriptSymbol* FindMember(const char* name) const;
  // The same for a name already measured and hashed (a token's).
  ScriptSymbol* FindMember(const ScriptName& name) const;
  // Item i of the member table; null outside it or without one.
  ScriptSymbol* Member(int32_t i) const;

  // Whether a value of `other` is acceptable where this type is expected
  // (conversions, initial values, prototypes).
  bool IsCompatible(const ScriptType& other) const;
  // Size in value slots. A class is one slot (a reference); a structure the
  // slots its members use.
  int32_t Size(const TypeTable& types) const;

  // Frees the member table and leaves the type named "!!!" with kind, id and
  // base 0 and member count 1 (a function type that repeats its prototype).
  void Release();

private:
  ScriptType() = default;
  ~ScriptType();
  struct PendingParams;
  bool AddParamSymbol(int32_t n, int32_t typeId) const;
  // Members() for a type whose parameter symbols are still to be made.
  SymbolTable* MakeMembers() const;
  void DropPending();
  int64_t SizeAt(const TypeTable& types, int depth) const;

  ScriptArena* arena_ = nullptr;
  const char* name_ = "???";
  // Set by SetName: the significant length and hash of name_.
  bool nameHashed_ = false;
  uint32_t nameLength_ = 0;
  uint32_t nameHash_ = 0;
  mutable SymbolTable* members_ = nullptr;
  mutable PendingParams* pending_ = nullptr;
  int32_t kind_ = TYPE_SCALAR;
  int32_t id_ = 0;
  int32_t base_ = 0;
  int32_t memberCount_ = 0;
  int32_t paramCounter_ = 0;
  bool interface_ = false;
  bool variadic_ = false;
};
