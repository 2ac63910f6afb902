#pragma once
// A named entry point of a script module: the code address of a function and
// the type ids of its parameters (the built-in types' ids equal their value
// type codes), checked by whoever calls it by name.
#include <cstdint>

class MemoryBlock;
class ScriptModule;
struct ScriptSymbol;

class ModuleEntry {
public:
  // Allocated from block; names and parameter ids are own copies.
  static ModuleEntry* Create(MemoryBlock* block, ScriptModule* owner, const char* name);
  static void Destroy(MemoryBlock* block, ModuleEntry* entry);

  ScriptModule* Owner() const { return owner_; }
  const char* Name() const { return name_ ? name_ : ""; }
  uint32_t Address() const { return address_; }
  int32_t ParamCount() const { return paramCount_; }
  // Type id of parameter i; -1 for an index outside the parameters.
  int32_t ParamType(int32_t i) const {
    return (i >= 0 && i < paramCount_) ? paramTypes_[i] : -1;
  }
  const int32_t* ParamTypes() const { return paramTypes_; }
  // Compile time only.
  ScriptSymbol* Symbol() const { return symbol_; }

  void SetAddress(uint32_t address) { address_ = address; }
  void SetSymbol(ScriptSymbol* symbol) { symbol_ = symbol; }
  // Takes over an id array allocated from block.
  void AdoptParams(MemoryBlock* block, int32_t* types, int32_t count);
  // Exchanges name, symbol, address and parameters with other (reloading
  // keeps entry objects by position); the owners stay.
  void SwapContents(ModuleEntry* other);
  void SetOwner(ScriptModule* owner) { owner_ = owner; }

private:
  ModuleEntry() = default;
  ~ModuleEntry() = default;

  ScriptModule* owner_ = nullptr;
  char* name_ = nullptr;
  ScriptSymbol* symbol_ = nullptr;
  uint32_t address_ = 0;
  int32_t paramCount_ = 0;
  int32_t* paramTypes_ = nullptr;
};
