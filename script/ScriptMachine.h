#pragma once
// The machine that runs a program image: the value stack, the registers
// (PC, SP, BP), the interpreter's run state (the checked and decoded code,
// the arrays the scripts made, the nesting of calls) and the calls into the
// scripts that the host and the natives make.
//
// The image's tables are its to read; the machine owns only what a run
// changes besides the globals.
#include <cstddef>
#include <cstdint>

#include "script/ScriptImage.h"
#include "script/ScriptRunState.h"
#include "script/ScriptValue.h"

class ScriptDebugger;
struct ScriptSymbol;

class ScriptMachine {
public:
  // A machine for image with stackSlots stack values, made on first use.
  ScriptMachine(ScriptImage& image, uint32_t stackSlots);
  ~ScriptMachine();
  ScriptMachine(const ScriptMachine&) = delete;
  ScriptMachine& operator=(const ScriptMachine&) = delete;

  // The image it runs: its tables for the natives to read.
  ScriptImage& Image() { return image_; }
  const ScriptImage& Image() const { return image_; }

  // --- stack and registers ---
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

  // Copies value (copy rule) into the storage the symbol names: kind 0 the
  // global at its address, 1 the stack slot BP + address, 2 the stack slot
  // SP + address; any other kind, or a slot outside its table, nothing.
  void SetGlobal(const ScriptSymbol* symbol, const ScriptValue& value);

  // --- calls (ScriptMachine.cpp) ---
  // Runs the function starting at start with argc copies of args and copies
  // its result into result (null drops it). Returns 0, or -1 when a fault
  // ended the call (reported through ScriptVMError).
  int Run(uint32_t start, int32_t argc, const ScriptValue* args, ScriptValue* result);
  // Runs the entry named name of the image's current module; argc must be
  // the entry's parameter count.
  int Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result);
  // Whether a call into the scripts is in progress.
  bool Running() const { return run_.nesting > 0; }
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
  // a record). Returns the first of count consecutive values, or null (with
  // a log line) when they do not all lie inside one live table.
  ScriptValue* ResolveReference(const ScriptValue* ref, uint32_t count);
  // Arrays for natives that hand one to a script, as OpNewArray makes them;
  // null when n is refused. FreeArray is false for a pointer that names no
  // live array of this machine.
  ScriptValue* NewArray(int32_t n) { return run_.arrays.New(n); }
  bool FreeArray(ScriptValue* first) { return run_.arrays.Free(first); }
  bool IsArray(const ScriptValue* first) const { return run_.arrays.IsLive(first); }
  // Checks and decodes the image's code now (Run does it on first use).
  // False when a function failed the check (RunState().Failure() says which
  // and why); the other functions can still run.
  bool Verify();
  // Verify's check alone, keeping no decoded code: for a program that is
  // written out and not run. The first call into it checks it again.
  bool CheckCode();
  ScriptRunState& RunState() { return run_; }

private:
  // What Arg gives for an index outside the native's arguments.
  ScriptValue* MissingArg(int32_t i);
  ScriptValue* MakeStack() const;

  ScriptImage& image_;
  mutable ScriptValue* stack_ = nullptr;
  mutable uint32_t stackCount_ = 0;
  uint32_t pc_ = 0;
  uint32_t sp_ = 0;
  uint32_t bp_ = 0;
  ScriptRunState run_;
};
