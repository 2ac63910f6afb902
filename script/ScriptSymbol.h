#pragma once
// A compiler symbol: a variable, parameter, member, function, native or
// message. The program image reads a function's address, kind, counts, name
// and the type ids of its parameters from it when it emits and fixes up code
// and when it records module entries.
//
// A symbol is plain data and owns nothing. Symbols made by Create come from
// the compilation's arena, their names are the arena's interned names, and
// the scope that takes one (SymbolTable::Add) gives it back with itself. The
// parameter copies in `members` are never changed once made: copies of a
// symbol share them, and the arena reclaims them with the compilation.
#include <cstdint>

#include "script/ScriptHash.h"

class ScriptArena;
class SymbolTable;

enum SymbolKind : int32_t {
  SYMBOL_GLOBAL = 0,
  SYMBOL_LOCAL = 1,  // local variable, parameter or member
  SYMBOL_FUNCTION = 3,
  SYMBOL_NATIVE = 4,
  SYMBOL_MESSAGE = 5,
};

struct ScriptSymbol {
  // Global slot, frame slot, member offset, code address of a function or
  // index of a native record.
  int32_t address = 0;
  int32_t kind = SYMBOL_GLOBAL;
  // Array length of a fixed-size array variable; parameter count of a
  // function, native, message or function-pointer variable.
  int32_t count = 0;
  // Frame slots of a script function (parameters plus locals); parameter
  // count of a message.
  int32_t frameSize = 0;
  // Negative for a dynamic array (the element type id is its absolute value).
  int32_t typeId = 0;
  int32_t memberCount = 0;
  // Set when the symbol is assigned, declared with an initial value, declared
  // as a parameter, or when a function's body begins.
  bool referenced = false;
  // Set on a structure parameter: its slot holds a box (an array the caller
  // filled with a copy of the structure and copies back after the call), so
  // its members are reached through that box, not in the frame.
  bool byReference = false;
  // Set on a function whose use the compiler remembers until the end, to
  // check that it got a body.
  bool awaitingBody = false;
  // The significant length and hash of the name as Create interned it, so
  // that the scope taking the symbol does not hash the name again;
  // kNameUnhashed for a name set by hand (the scope then hashes it). Both
  // fit in the padding in front of the name.
  static constexpr uint8_t kNameUnhashed = 0xFF;
  uint8_t nameLength = kNameUnhashed;
  uint32_t nameHash = 0;
  // At most 79 characters; not owned (an interned name for the compiler's
  // symbols).
  const char* name = "";
  // The parameter symbols of a function, native, message or function pointer.
  const ScriptSymbol* members = nullptr;

  // A new symbol from the arena with every field zero and the name interned
  // (at most 79 characters); null when the arena's block is full.
  static ScriptSymbol* Create(ScriptArena* arena, const char* name);
  // The same for a name already measured and hashed (a token's).
  static ScriptSymbol* Create(ScriptArena* arena, const ScriptName& name);
  // Gives a symbol made by Create back to its arena. Null is ignored.
  static void Destroy(ScriptArena* arena, ScriptSymbol* symbol);

  // The name with the length and hash Create took it with; a name set by
  // hand is measured and hashed here.
  ScriptName HashedName() const {
    return nameLength != kNameUnhashed ? ScriptName{name, nameLength, nameHash} : ScriptName::Of(name);
  }

  // count = the table's item count; `members` = copies of its symbols, in
  // order, made in the table's arena (a table copied again with no new
  // items hands out the same copies). False (and no parameters) when the
  // block is full.
  bool CopyParameters(const SymbolTable& table);
  // Copies name, address, type id, kind, frame size, count, the by-reference
  // mark and the parameter copies (shared). The referenced and
  // awaiting-body flags are not copied.
  void CopyFrom(const ScriptSymbol& other);

  // Negates a positive type id: the variable becomes a dynamic array.
  void MarkDynamicArray() {
    if (typeId > 0) typeId = -typeId;
  }
  bool IsDynamicArray() const { return typeId < 0; }
  // The type id without the dynamic-array sign.
  int32_t ElementTypeId() const { return typeId < 0 ? -typeId : typeId; }
};
