#pragma once
// The interpreter's own state beside a program image: the checked and
// decoded form of the loaded code, the table of functions the checker found,
// the nesting of script calls and the trace and step state.
//
// The checker runs once per loaded code (before the first call into it) and
// proves, function by function, what can be known before running: every jump stays inside its
// function, every call reaches a function start with the argument count it
// takes, every constant, global, native and string index is in range, and the
// stack depth at every instruction is the same along every path, never goes
// below the function's frame and has a known maximum. The decoded form keeps
// one entry per instruction (same index as the code) holding the handler of
// the interpreter's dispatch and its operands, so the loop checks only what
// depends on run-time values, and one entry past the code (CallSites).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptArray.h"
#include "script/ScriptValue.h"

class MemoryBlock;
class ScriptDebugger;
class ScriptMachine;

struct ScriptDecodedOp {
  const void* handler;  // dispatch target; a kind number until linked
  uint32_t a;           // main operand (index, address, count)
  uint32_t b;           // second operand
  uint32_t c;           // fused instructions: further operands
  uint32_t d;
};

// A loop whose member arrays are read at most once each time it is entered
// (ScriptLoopLift.cpp): the entry at its first instruction, header, empties
// the frame slots [slot, slot + count) that keep them, then runs as kind,
// the entry's own kind.
struct ScriptLoopLift {
  uint32_t header;
  uint32_t kind;
  uint32_t slot;
  uint32_t count;
};

// Joins of one instruction that cut their text, within the outermost call.
struct ScriptTextCut {
  uint32_t pc;
  uint32_t count;
  size_t first;    // the length the first cut join would have had
  size_t longest;
};

struct ScriptFunctionInfo {
  uint32_t entry;      // its first instruction: trace instructions may precede the OpEnter
  uint32_t start;      // index of its OpEnter
  uint32_t end;        // one past its last instruction
  uint32_t argc;       // parameters
  uint32_t locals;     // local slots OpEnter reserves
  uint32_t frameSize;  // argc + locals, what its returns drop
  uint32_t maxDepth;   // most temporaries above the frame, calls included
  bool broken;         // failed the check: every call of it is a fault
  int32_t reason;      // index of the check's finding, -1 for none
};

class ScriptRunState {
public:
  // Script arrays come from block.
  explicit ScriptRunState(MemoryBlock* block) : arrays(block) {}
  ~ScriptRunState();
  ScriptRunState(const ScriptRunState&) = delete;
  ScriptRunState& operator=(const ScriptRunState&) = delete;

  // Forgets the checked code; the next call into the program checks it again.
  void Invalidate() { checked_ = false; }
  // Whether the decoded code fuses runs of instructions (on by default); off
  // runs every instruction through its own handler, to compare the two.
  void SetFusion(bool on) {
    fusion_ = on;
    checked_ = false;
  }

  // Checks and decodes the image's code unless that was done for the code it
  // holds now. Functions that fail the check are marked (they fault when
  // called); the rest can run. Returns true.
  bool Prepare(ScriptMachine& vm);
  // The same check without keeping the decoded code (a program that is
  // checked and then only written out never runs): true when every
  // function passed, else Failure() names the first that did not. The next
  // Prepare checks again.
  bool CheckOnly(ScriptMachine& vm);
  // Whether every function passed the check; otherwise Failure() names the
  // first that did not and why.
  bool AllFunctionsPass() const { return failure_[0] == '\0'; }
  const char* Failure() const { return failure_; }
  // Why a function failed the check.
  const char* Reason(const ScriptFunctionInfo& f) const;

  // The function whose extent holds instruction pc; null when none does.
  const ScriptFunctionInfo* FunctionAt(uint32_t pc) const;
  // The function that address starts: its OpEnter or an instruction of the
  // trace prologue before it; null when none.
  const ScriptFunctionInfo* FunctionStartingAt(uint32_t address) const;
  const std::vector<ScriptFunctionInfo>& Functions() const { return functions_; }
  const ScriptDecodedOp* Ops() const { return ops_.data(); }
  // The same entries as the interpreter writes them: a call through a
  // function value keeps the callees it entered (below). The entries go one
  // past the code: that last one is no instruction but the callee every
  // call site keeps until it enters one.
  ScriptDecodedOp* CallSites() { return ops_.data(); }

  // The callees a call site through a function value keeps, so that the
  // next call of the same function takes its address from the decoded code
  // (a branch the processor predicts) rather than from the value just read.
  // Only the interpreter writes them, and only an address the full check of
  // that call let through: where the OpEnter of a checked function taking
  // the call's argument count lies (EnterEntries). The check of a function
  // never changes while its decoded code lives, so a kept callee stays one
  // the check lets through. The first callee lies in the call's own entry
  // (ScriptDecodedOp::c), the second in SecondCallees() at the address the
  // call returns to (its d). Both start as the code count, the address of
  // the entry past the code, whose frame need no stack meets: a value naming
  // it goes on to the full check like any other. A site that meets a third
  // function becomes its Many kind, which keeps none.
  uint32_t* SecondCallees() { return secondCallees_.data(); }
  // For each code address, 1 + the parameter count of the function that
  // address starts when a call through a function value may enter it there
  // (it passed the check and takes fewer than 255 parameters), else 0: a
  // call through a value finds its callee with one load, not a search.
  const uint8_t* CallEntries() const { return callEntries_.data(); }
  // For each code address, the parameter count of the function whose
  // OpEnter lies there when a call through a function value may enter it
  // at once, as a direct call does (the function passed the check), else
  // kNoEnterEntry, which no call's argument count (16 bits) equals: one
  // load and one comparison with the call's count decide that the fast
  // path may run.
  static constexpr uint32_t kNoEnterEntry = UINT32_MAX;
  const uint32_t* EnterEntries() const { return enterEntries_.data(); }
  // For each code address, the frame height (the callee's BP less the
  // caller's, ScriptDecodedOp::c of a call) of the call of any kind right
  // before it, or kNoReturnSite when no call comes right before it: a
  // return checks where it lands with one load, whatever kind of call made
  // its frame.
  static constexpr uint32_t kNoReturnSite = UINT32_MAX;
  const uint32_t* ReturnSites() const { return returnSites_.data(); }

  // The loop whose first entry lies at header; the interpreter asks only
  // at an entry that was given one.
  const ScriptLoopLift* LiftAt(uint32_t header) const { return &lifts_[liftIndex_[header]]; }

  // The trace and step state, created on first use.
  ScriptDebugger* Debugger();
  ScriptDebugger* ExistingDebugger() const { return debugger_; }

  // --- run-time bookkeeping of the interpreter ---
  int32_t nesting = 0;      // ScriptMachine::Run calls in progress
  bool faulted = false;     // a fault abandons every nested call up to the host
  int32_t nativeArgc = -1;  // argument count of the running native
  ScriptValue scratch;      // what Arg gives for an index outside the arguments
  ScriptArrayTable arrays;  // every array the scripts made and have not deleted
  std::vector<ScriptTextCut> textCuts;  // cut joins not yet logged

private:
  friend class ScriptVerifier;
  bool checked_ = false;
  bool fusion_ = true;
  // What the checked code was, to notice a reload that did not invalidate.
  const void* codeSeen_ = nullptr;
  uint32_t codeCountSeen_ = 0, globalCountSeen_ = 0, nativeCountSeen_ = 0, stringCountSeen_ = 0;
  char failure_[320] = {};
  std::vector<ScriptDecodedOp> ops_;
  std::vector<ScriptFunctionInfo> functions_;
  std::vector<uint8_t> callEntries_;
  std::vector<uint32_t> enterEntries_;
  std::vector<uint32_t> returnSites_;
  std::vector<uint32_t> secondCallees_;
  std::vector<std::string> reasons_;
  std::vector<ScriptLoopLift> lifts_;
  std::vector<uint32_t> liftIndex_;  // per code address, its loop's place in lifts_
  ScriptDebugger* debugger_ = nullptr;
};
