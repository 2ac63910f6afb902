#pragma once
// A script program as the engine holds it: a program image (ScriptImage), the
// machine that runs it (ScriptMachine) and, while the program is being
// compiled, the builder the compiler fills (ScriptBuilder). The compiled file
// is read and written by ScriptImageCodec.
//
// A program is made in one of two stages, fixed when it is constructed:
// compile time (a builder lends the image its code array, the compiler emits
// through Builder(), FixUp resolves it, Save writes what was filled) or run
// time (Load fills the image from a compiled file, Run and Call run it). The
// program owns loading, saving and calling; emission is the builder's alone.
// Its tables are read through Image(), its stack and run state through
// Machine(); the natives a library binds receive the machine, and a library
// registers them with the image.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "script/NativeFunction.h"
#include "script/ScriptBuilder.h"
#include "script/ScriptImage.h"
#include "script/ScriptImageCodec.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptMachine.h"
#include "script/ScriptRunState.h"
#include "script/ScriptValue.h"

class MemoryBlock;

struct ScriptFileKey;

class ScriptVM {
public:
  // Run time: an empty program with stackSlots empty stack values.
  // Everything else comes from Load.
  ScriptVM(MemoryBlock* block, uint32_t stackSlots);
  // Compile time: codeCapacity zeroed instructions with PC 1,
  // globalCapacity empty globals, an empty string pool and module 0
  // "<export>" as the current module (see ScriptBuilder); the code check
  // measures frames against stackSlots stack values (made only if it runs).
  ScriptVM(MemoryBlock* block, uint32_t codeCapacity, uint32_t globalCapacity, uint32_t stackSlots = 0);
  ~ScriptVM();
  ScriptVM(const ScriptVM&) = delete;
  ScriptVM& operator=(const ScriptVM&) = delete;

  ScriptImage& Image() { return image_; }
  const ScriptImage& Image() const { return image_; }
  ScriptMachine& Machine() { return machine_; }
  const ScriptMachine& Machine() const { return machine_; }
  // The builder; null at run time.
  ScriptBuilder* Builder() { return builder_ ? &*builder_ : nullptr; }
  const ScriptBuilder* Builder() const { return builder_ ? &*builder_ : nullptr; }

  // --- compiled file (ScriptImageCodec) ---
  // Reads a compiled file into the image (ScriptImageCodec::Load) under the
  // load limits; refused (kLoadDamaged) while a call into the program is in
  // progress, since the running frames hold addresses into the code. A
  // load that succeeds has the next call check the new code. key (may be
  // null) receives the key of the file's container (ScriptNamesFile).
  int Load(const char* path, ScriptFileKey* key = nullptr);
  int LoadFromMemory(const void* data, size_t size, const char* label);
  // Writes the image as a compressed compiled file: at compile time what
  // was emitted and reserved, and only when everything fit. Returns 0, or
  // nonzero when the file cannot be written or the image cannot be saved.
  int Save(const char* path);
  // The same into memory (ScriptImageCodec::SaveToMemory), with the
  // writer's memory from the image's block.
  int SaveToMemory(void** out, size_t* size, bool compress = true) {
    return SaveToMemory(out, size, compress, image_.Block());
  }
  int SaveToMemory(void** out, size_t* size, bool compress, MemoryBlock* workBlock);

  // --- calls (ScriptMachine) ---
  int Run(uint32_t start, int32_t argc, const ScriptValue* args, ScriptValue* result) {
    return machine_.Run(start, argc, args, result);
  }
  int Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result) {
    return machine_.Call(name, argc, args, result);
  }

  const ScriptLoadLimits& LoadLimits() const { return limits_; }
  void SetLoadLimits(const ScriptLoadLimits& limits) { limits_ = limits; }

  static constexpr int kLoadDamaged = ScriptImageCodec::kLoadDamaged;

private:
  // What a saved file holds of the image.
  ScriptImageExtent Extent() const;
  // Whether the image may be saved; logs why not ("<what> not <verb>").
  bool Saveable(const char* what, const char* verb) const;
  // The machine may not have its code replaced under it.
  bool Loadable(const char* label) const;

  ScriptImage image_;
  ScriptMachine machine_;
  std::optional<ScriptBuilder> builder_;  // compile time only
  ScriptLoadLimits limits_;
};
