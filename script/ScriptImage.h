#pragma once
// A program image: what a compiled script program is, apart from building
// it and running it. It holds the code, the global table, the modules of
// named entry points, the records of the natives the program declares and
// its pool of string constants (which also names its source files).
//
// A builder (ScriptBuilder) fills an image as the compiler emits; the codec
// (ScriptImageCodec) reads an image from a ".bxe" file and writes one out;
// a machine (ScriptMachine) runs the code against it.
//
// Every look-up by an index that may come from a script or a file (module,
// entry, global, native, string, instruction) checks it and gives null for a
// bad one.
#include <cstddef>
#include <cstdint>

#include "script/NativeFunction.h"
#include "script/ScriptFunctionNames.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptValue.h"

class MemoryBlock;
class ScriptModule;
class ScriptPackedCode;
class StringPool;
struct ScriptSymbol;

class ScriptImage {
public:
  // An empty image whose tables come from block.
  explicit ScriptImage(MemoryBlock* block);
  ~ScriptImage();
  ScriptImage(const ScriptImage&) = delete;
  ScriptImage& operator=(const ScriptImage&) = delete;

  MemoryBlock* Block() const { return block_; }

  // --- globals ---
  // Global i; null for an index outside the table.
  ScriptValue* Global(uint32_t i) const {
    if (i >= globalCount_) return nullptr;
    if (i >= globalsBuilt_) BuildGlobals(i + 1);
    return &globals_[i];
  }
  uint32_t GlobalCount() const { return globalCount_; }
  // A table as long as the largest program may need has its values made
  // only as they are used; the rest of the time the table is made whole.
  // Makes the first n (at most the table's length).
  void BuildGlobals(uint32_t n) const;
  // Takes a table of capacity globals whose values are made on first use.
  // False (and an empty table) when the memory cannot be had.
  bool ReserveGlobals(uint32_t capacity);

  // --- code ---
  // Where the code array lives: none yet, one the image owns (cut from its
  // block, every instruction constructed), or one a builder lends (its
  // zeroed pages, which the builder frees).
  enum class CodeStorage : uint8_t { kNone, kOwned, kLent };
  // Instructions the array holds: a builder's capacity, or the instructions
  // loaded.
  uint32_t CodeCount() const { return codeCount_; }
  // The array, from instruction CodeBase() on (0 but for a builder's
  // window); null when the image holds its code packed only (CodeBase() is
  // then the count: no instruction is in the array).
  ScriptInstruction* Code() const { return code_; }
  uint32_t CodeBase() const { return codeBase_; }
  // Instruction i; null for an index outside the code, or outside the
  // window a builder lends.
  ScriptInstruction* Instruction(uint32_t i) const {
    return i - codeBase_ < codeRoom_
               ? reinterpret_cast<ScriptInstruction*>(codeAt0_ + sizeof(ScriptInstruction) * static_cast<uintptr_t>(i))
               : nullptr;
  }
  // Drops the code held now and takes a builder's array of count
  // instructions, which the builder keeps and frees.
  void LendCode(ScriptInstruction* code, uint32_t count);
  // The same for a builder that keeps only the instructions from first on
  // as instructions (the function it is writing): window holds instruction
  // first, and count is the code's length.
  void LendCodeWindow(ScriptInstruction* window, uint32_t first, uint32_t count);
  // A builder's packed code of count instructions, read a stretch at a
  // time (the builder keeps it): Code() is then null and only the code
  // check and the compiled file read it.
  void LendPackedCode(ScriptPackedCode* code, uint32_t count);
  ScriptPackedCode* PackedCode() const { return packed_; }

  // --- strings and files ---
  StringPool* Strings() const { return pool_; }
  // The pool, made when the image has none yet; null when it cannot be.
  StringPool* MakeStrings();
  // Text of pool string i (the file table shares the pool); null for a bad
  // index.
  const char* FileName(uint32_t i) const;
  // Stores a source file name in the pool, made absolute against the current
  // directory when it is relative, and returns its index (-1 when it cannot).
  int32_t AddFile(const char* path);

  // --- modules ---
  // Appends a module created from this image's block (ScriptModule::Create);
  // the image owns it from then on. Returns its index, -1 when it cannot.
  int32_t AddModule(ScriptModule* module);
  // Module i; null for an index outside the modules (a script supplies it).
  ScriptModule* GetModule(uint32_t i) const {
    return i < moduleCount_ ? modules_[i] : nullptr;
  }
  uint32_t ModuleCount() const { return moduleCount_; }
  // The module host calls by name and AddExport use; null when the image has
  // no modules.
  ScriptModule* CurrentModule() const { return GetModule(currentModule_); }
  void SetCurrentModule(uint32_t i) { currentModule_ = i; }
  // Adds the function to the current module unless an entry of that name is
  // already there.
  void AddExport(ScriptSymbol* symbol);

  // --- names of the functions no module exports ---
  // Filled by the compiler; a load from a compiled file empties it (the file
  // does not hold them): whoever loads the compiler's own output may hand
  // them over, and whoever loads a compiled file may read them from its
  // names file (ScriptNamesFile).
  ScriptFunctionNames& FunctionNames() { return functionNames_; }
  const ScriptFunctionNames& FunctionNames() const { return functionNames_; }

  // --- natives ---
  // Appends a record created from this image's block (NativeFunction::Create);
  // the image owns it. Returns its index, -1 when it cannot.
  int32_t AddNative(NativeFunction* record);
  // Index of the first record named name (exact), -1 when none.
  int32_t FindNative(const char* name) const;
  NativeFunction* Native(uint32_t i) const { return i < nativeCount_ ? natives_[i] : nullptr; }
  uint32_t NativeCount() const { return nativeCount_; }
  // Binds holder and callback to every record named name; a name no record
  // has binds nothing. texts says whether the native may be lent its text
  // arguments (NativeTexts).
  void RegisterNative(void* holder, const char* name, NativeCallback callback,
                      NativeTexts texts = NativeTexts::kCopies);

private:
  // The codec reads a file into a staging image and moves it into the live
  // one table by table.
  friend class ScriptImageCodec;

  bool GrowModules(uint32_t minimum);
  bool GrowNatives(uint32_t minimum);
  void DestroyGlobals();
  void DestroyCode();
  void DestroyModules();
  void DestroyNatives();
  // Sets codeRoom_ and codeAt0_ from the code fields.
  void NoteCodeWindow();

  MemoryBlock* block_ = nullptr;
  ScriptInstruction* code_ = nullptr;
  uint32_t codeBase_ = 0;
  uint32_t codeCount_ = 0;
  // For Instruction(): the instructions from codeBase_ on in code_, and
  // where instruction 0 would lie (an address computed, never
  // dereferenced).
  uint32_t codeRoom_ = 0;
  uintptr_t codeAt0_ = 0;
  ScriptPackedCode* packed_ = nullptr;
  CodeStorage codeStorage_ = CodeStorage::kNone;
  ScriptValue* globals_ = nullptr;
  uint32_t globalCount_ = 0;
  mutable uint32_t globalsBuilt_ = 0;  // values made, from the first
  uint32_t moduleCapacity_ = 0;
  uint32_t moduleCount_ = 0;
  ScriptModule** modules_ = nullptr;
  uint32_t currentModule_ = 0;
  uint32_t nativeCapacity_ = 0;
  uint32_t nativeCount_ = 0;
  NativeFunction** natives_ = nullptr;
  StringPool* pool_ = nullptr;
  ScriptFunctionNames functionNames_;
};
