#pragma once
// A compiled script program: code, globals, stack, modules of named entry
// points, the records of the natives it declares and its pool of string
// constants. The compiler fills a compile-time image through the emission
// operations, fixes it up and saves it as a ".bxe" file; the engine loads
// that file into a run-time image that the interpreter runs.
//
// Every look-up by an index that may come from a script or a file (module,
// entry, global, native, string, instruction) checks it and gives null for a
// bad one.
#include <cstddef>
#include <cstdint>

#include "script/NativeFunction.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptRunState.h"
#include "script/ScriptValue.h"

class ByteReader;
class ChunkReader;
class MemoryBlock;
class ScriptDebugger;
class ScriptModule;
class StringPool;
struct ScriptSymbol;

// Upper bounds for what a compiled file may ask for, beyond the check that
// every count fits the bytes present.
struct ScriptLoadLimits {
  uint32_t maxCode = 0x800000;       // instructions
  uint32_t maxGlobals = 0x100000;    // global slots
  uint32_t maxModules = 0x10000;
  uint32_t maxEntries = 0x10000;     // per module
  uint32_t maxParams = 0x1000;       // per entry
  uint32_t maxNatives = 0x10000;
  uint32_t maxStrings = 0x400000;
  uint32_t maxStringBytes = 0x4000000;
  uint32_t maxTextGlobal = 0x100000;  // bytes of one string global
};

class ScriptVM {
public:
  // Run-time image: an empty program with stackSlots empty stack values.
  // Everything else comes from Load.
  ScriptVM(MemoryBlock* block, uint32_t stackSlots);
  // Compile-time image: codeCapacity zeroed instructions with PC 1,
  // globalCapacity empty globals, an empty string pool and module 0
  // "<export>" as the current module.
  ScriptVM(MemoryBlock* block, uint32_t codeCapacity, uint32_t globalCapacity);
  ~ScriptVM();
  ScriptVM(const ScriptVM&) = delete;
  ScriptVM& operator=(const ScriptVM&) = delete;

  MemoryBlock* GetBlock() const { return block_; }

  // --- globals ---
  // Reserves n global slots and returns the index of the first; when
  // globals used + n reaches the global count, reserves nothing and returns
  // -1 with a log line.
  int32_t AllocGlobals(uint32_t n);
  // Global i; null for an index outside the table.
  ScriptValue* Global(uint32_t i) const {
    if (i >= globalCount_) return nullptr;
    if (i >= globalsBuilt_) BuildGlobals(i + 1);
    return &globals_[i];
  }
  uint32_t GlobalCount() const { return globalCount_; }
  uint32_t GlobalsUsed() const { return globalsUsed_; }
  // Copies value (copy rule) into the storage the symbol names: kind 0 the
  // global at its address, 1 the stack slot BP + address, 2 the stack slot
  // SP + address; any other kind, or a slot outside its table, nothing.
  void SetGlobal(const ScriptSymbol* symbol, const ScriptValue& value);

  // --- stack and registers (the interpreter's state) ---
  // The stack's values are made on first use: a program that is only
  // checked and written out never needs them. When they cannot be made the
  // stack has no slots (and a log line says so).
  uint32_t StackCount() const { return stackCount_; }
  ScriptValue* Stack() const { return stack_ != nullptr ? stack_ : MakeStack(); }
  ScriptValue* StackSlot(uint32_t i) const {
    ScriptValue* stack = i < stackCount_ ? Stack() : nullptr;
    return stack != nullptr && i < stackCount_ ? &stack[i] : nullptr;
  }
  uint32_t Pc() const { return pc_; }
  uint32_t Sp() const { return sp_; }
  uint32_t Bp() const { return bp_; }
  void SetPc(uint32_t pc) { pc_ = pc; }
  void SetSp(uint32_t sp) { sp_ = sp; }
  void SetBp(uint32_t bp) { bp_ = bp; }
  // The trace and step state, created on first use.
  ScriptDebugger* Debugger() { return run_.Debugger(); }

  // --- code ---
  // Compile time: the capacity; run time: the instructions loaded.
  uint32_t CodeCount() const { return codeCount_; }
  ScriptInstruction* Code() const { return code_; }
  // Instruction i; null for an index outside the code.
  ScriptInstruction* Instruction(uint32_t i) const {
    return i < codeCount_ ? &code_[i] : nullptr;
  }

  // --- files and strings ---
  StringPool* Strings() const { return pool_; }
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

  // --- natives ---
  // Appends a record created for this image (NativeFunction::Create); the
  // image owns it. Returns its index, -1 when it cannot.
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

  // --- emission (compiler) ---
  // Each appends the instruction at PC and returns it; null while emission
  // is off. A program that outgrows the code capacity is not written past
  // it: the instruction goes to a scratch slot, a log line is written and
  // Save refuses the image (EmitOverflowed).
  ScriptInstruction* EmitOp(int32_t op, int32_t value);
  ScriptInstruction* EmitText(int32_t op, const char* text);
  ScriptInstruction* EmitPair(int32_t op, int32_t value, int32_t count);
  ScriptInstruction* EmitSymbol(int32_t op, ScriptSymbol* symbol);
  ScriptInstruction* EmitValue(int32_t op, const ScriptValue& value);
  // The last instruction emitted (for patching jump targets); null before the
  // first.
  ScriptInstruction* LastInstruction();
  void SetEmitting(bool on) { emitting_ = on; }
  bool Emitting() const { return emitting_; }
  bool EmitOverflowed() const { return emitOverflow_; }
  // The instructions emitted past the code capacity (each went nowhere).
  uint64_t CodeOverflow() const { return codeOverflow_; }
  // Replaces the symbols of call, enter, return and function-pointer
  // instructions with their addresses and counts, then resolves every
  // module's entry addresses.
  void FixUp();

  // --- compiled file (ScriptVMFile.cpp) ---
  // Reads a compiled file into the image. Returns 0, the open failure of the
  // file (nonzero), or 2 for a file that is damaged or asks for more than
  // the limits; a failed load writes a log line and changes nothing.
  // Loading again keeps the live global values (a longer table gains the new
  // slots) and the native bindings (carried over by name), replaces the code
  // and the strings, and keeps module and entry objects by position.
  int Load(const char* path);
  // The same from a buffer holding a file's bytes (label names it in logs).
  int LoadFromMemory(const void* data, size_t size, const char* label);
  // Writes the image as a compressed compiled file. Returns 0, or nonzero
  // when the file cannot be written or the image cannot be saved.
  int Save(const char* path);
  // The same into memory: fills *out with a malloc'd copy of the file's
  // bytes (free with std::free). Returns 0 or nonzero as Save.
  int SaveToMemory(void** out, size_t* size, bool compress = true);
  // The same with the writer's buffers and zlib's memory taken from
  // workBlock (null: the system heap) instead of the image's block, so that
  // it may run on a thread of its own while nothing changes the image.
  int SaveToMemory(void** out, size_t* size, bool compress, MemoryBlock* workBlock);

  // --- interpreter (ScriptInterpreter.cpp, ScriptCalls.cpp) ---
  // Runs the function starting at start with argc copies of args and copies
  // its result into result (null drops it). Returns 0, or -1 when a fault
  // ended the call (reported through ScriptVMError).
  int Run(uint32_t start, int32_t argc, const ScriptValue* args, ScriptValue* result);
  // Runs the entry named name of the current module; argc must be the
  // entry's parameter count.
  int Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result);
  // Argument i of the running native (the stack slot BP + i). An index
  // outside the native's arguments gives an empty scratch value and a log
  // line.
  ScriptValue* Arg(int32_t i) {
    const int32_t limit = run_.nativeArgc;
    if (i >= 0 && (limit < 0 || i < limit) && static_cast<uint64_t>(bp_) + static_cast<uint32_t>(i) < sp_ &&
        bp_ + static_cast<uint32_t>(i) < stackCount_)
      return &stack_[bp_ + static_cast<uint32_t>(i)];
    return MissingArg(i);
  }
  // The values a reference argument names, for natives that take a variable
  // by reference: mode 0 names global slots, mode 2 absolute stack slots (a
  // local passed by reference); a VM object value names its array, or the
  // element it addresses and those after it (a structure inside an array or
  // a record). Returns
  // the first of count consecutive values, or null (with a log line) when
  // they do not all lie inside one live table.
  ScriptValue* ResolveReference(const ScriptValue* ref, uint32_t count);
  // Arrays for natives that hand one to a script, as OpNewArray makes them;
  // null when n is refused. FreeArray is false for a pointer that names no
  // live array of this image.
  ScriptValue* NewArray(int32_t n) { return run_.arrays.New(n); }
  bool FreeArray(ScriptValue* first) { return run_.arrays.Free(first); }
  bool IsArray(const ScriptValue* first) const { return run_.arrays.IsLive(first); }
  // Checks and decodes the loaded code now (Run does it on first use).
  // False when a function failed the check (RunState().Failure() says which
  // and why); the other functions can still run.
  bool Verify() { return run_.Prepare(*this) && run_.AllFunctionsPass(); }
  // Verify's check alone, keeping no decoded code: for a program that is
  // written out and not run. The first call into it checks it again.
  bool CheckCode() { return run_.CheckOnly(*this); }
  ScriptRunState& RunState() { return run_; }

  const ScriptLoadLimits& LoadLimits() const { return limits_; }
  void SetLoadLimits(const ScriptLoadLimits& limits) { limits_ = limits; }

  static constexpr int kLoadDamaged = 2;

private:
  static ScriptValue* NewValues(MemoryBlock* block, uint32_t n);
  static void DeleteValues(MemoryBlock* block, ScriptValue* values, uint32_t n);
  ScriptInstruction* NextInstruction(int32_t op);
  bool GrowModules(uint32_t minimum);
  uint32_t AddFixup(ScriptSymbol* symbol);
  bool GrowNatives(uint32_t minimum);
  // What Arg gives for an index outside the native's arguments.
  ScriptValue* MissingArg(int32_t i);
  void DestroyGlobals();
  void DestroyStack();
  ScriptValue* MakeStack() const;
  // A compile-time image's global table is as long as the largest program
  // may need, and its values are made only as slots are reserved or read;
  // globalsBuilt_ counts those made (every other image makes its table
  // whole). Makes the first n.
  void BuildGlobals(uint32_t n) const;
  void DestroyCode();
  void DestroyModules();
  void DestroyNatives();

  // Loading (ScriptVMFile.cpp).
  int LoadFrom(ChunkReader& reader, const char* label);
  bool ReadGlobals(ChunkReader& reader);
  bool ReadStrings(ChunkReader& reader);
  bool ReadCode(ChunkReader& reader);
  bool ReadModules(ChunkReader& reader);
  bool ReadNatives(ChunkReader& reader);
  bool CheckAgainst(const ScriptVM& live, ChunkReader& reader) const;
  bool Apply(ScriptVM& staged);
  int SaveTo(class ChunkWriter& writer);

  uint32_t codeCount_ = 0;
  // Leading code slots that may hold more than zero bytes; a compile-time
  // image's slots past them are untouched zeroed memory.
  uint32_t codeLive_ = 0;
  uint32_t globalCount_ = 0;
  mutable uint32_t stackCount_ = 0;
  uint32_t globalsUsed_ = 0;
  uint32_t pc_ = 0;
  uint32_t codeFaulted_ = 0;  // compile time: the array is populated below this
  uint32_t sp_ = 0;
  uint32_t bp_ = 0;
  ScriptInstruction* code_ = nullptr;
  ScriptValue* globals_ = nullptr;
  mutable uint32_t globalsBuilt_ = 0;
  mutable ScriptValue* stack_ = nullptr;
  bool emitting_ = true;
  bool emitOverflow_ = false;
  uint64_t codeOverflow_ = 0;
  bool codeInHeap_ = false;  // code_ is the compile-time array from the system heap
  void* codeAllocation_ = nullptr;  // what code_ was cut from (codeInHeap_)
  size_t codeBytes_ = 0;            // the compile-time array's bytes from code_
  size_t codeRun_ = 0;              // compile time: bytes populated in one go
  uint32_t moduleCapacity_ = 0;
  uint32_t moduleCount_ = 0;
  ScriptModule** modules_ = nullptr;
  uint32_t currentModule_ = 0;
  uint32_t nativeCapacity_ = 0;
  uint32_t nativeCount_ = 0;
  NativeFunction** natives_ = nullptr;
  StringPool* pool_ = nullptr;
  MemoryBlock* block_ = nullptr;

  bool compileTime_ = false;
  ScriptInstruction scratch_;     // takes emission past the code capacity
  ScriptInstruction* last_ = nullptr;
  // Compile time: the symbols that instructions wait for (see fixup).
  ScriptSymbol** fixups_ = nullptr;
  uint32_t fixupCount_ = 0;
  uint32_t fixupCapacity_ = 0;
  uint32_t fixupsFaulted_ = 0;  // with fixupsInHeap_: populated below this
  bool fixupsInHeap_ = false;    // one for each instruction, from the system heap
  ScriptLoadLimits limits_;
  ScriptRunState run_;
  // Which chunks a staged load found.
  bool hasGlobals_ = false, hasStrings_ = false, hasCode_ = false, hasModules_ = false,
       hasNatives_ = false;
};
