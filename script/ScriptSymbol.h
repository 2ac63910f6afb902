#pragma once
// A compiler symbol: a variable, parameter, member, function, native or
// message. The program image reads a function's address, kind, counts, name
// and the type ids of its parameters from it when it emits and fixes up code
// and when it records module entries.
//
// Symbols made by Create live in the compiler's memory block; the scope that
// takes one (SymbolTable::Add) destroys it with itself. The parameter copies
// in `members` belong to the symbol and go with it.
#include <cstdint>

class MemoryBlock;
class SymbolTable;

enum SymbolKind : int32_t {
  SYMBOL_GLOBAL = 0,
  SYMBOL_LOCAL = 1,  // local variable, parameter or member
  SYMBOL_FUNCTION = 3,
  SYMBOL_NATIVE = 4,
  SYMBOL_MESSAGE = 5,
};

constexpr int kScriptSymbolNameSize = 80;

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
  char name[kScriptSymbolNameSize] = {};
  // Negative for a dynamic array (the element type id is its absolute value).
  int32_t typeId = 0;
  // The parameter symbols of a function, native, message or function pointer.
  ScriptSymbol* members = nullptr;
  int32_t memberCount = 0;
  // Set when the symbol is assigned, declared with an initial value, declared
  // as a parameter, or when a function's body begins.
  bool referenced = false;
  // Set on a structure parameter: its slot holds a box (an array the caller
  // filled with a copy of the structure and copies back after the call), so
  // its members are reached through that box, not in the frame.
  bool byReference = false;
  // Where `members` comes from; null for the system heap.
  MemoryBlock* block = nullptr;

  // A new symbol from block (or the system heap) with every field zero and
  // the name copied (at most 79 characters); null when the block is full.
  static ScriptSymbol* Create(MemoryBlock* block, const char* name);
  // Frees the symbol's parameter copies and the symbol. Null is ignored.
  static void Destroy(ScriptSymbol* symbol);

  void SetName(const char* text);
  // count = the table's item count; `members` = copies of its symbols, in
  // order. False (and no parameters) when the block is full.
  bool CopyParameters(const SymbolTable& table);
  // Copies name, address, type id, kind, frame size, count and, recursively,
  // the parameter copies. The referenced flag is not copied.
  bool CopyFrom(const ScriptSymbol& other);
  // Frees the parameter copies.
  void ReleaseMembers();

  // Negates a positive type id: the variable becomes a dynamic array.
  void MarkDynamicArray() {
    if (typeId > 0) typeId = -typeId;
  }
  bool IsDynamicArray() const { return typeId < 0; }
  // The type id without the dynamic-array sign.
  int32_t ElementTypeId() const { return typeId < 0 ? -typeId : typeId; }

private:
  bool CopyMembers(const SymbolTable* table, const ScriptSymbol* array, int32_t n);
};
