#pragma once
// What the compiler fills: it emits instructions into a program image, keeps
// the symbols that calls, entries and returns wait for until the addresses
// are known (FixUp), reserves global slots, and holds the image's code
// array while it is being written.
//
// The code array is as long as the largest program may be, taken as fresh
// zeroed pages of the system heap (all-zero bytes are the fresh instruction)
// and lent to the image; only the part a program fills is ever faulted in,
// a run of pages at a time. A program that outgrows it is not written past
// it: the instruction goes to a scratch slot, a log line is written and the
// image is refused when saved (EmitOverflowed).
//
// A builder asked to keep its code packed (KeepCodePacked, for a program
// that is only checked and written, never run from the builder) holds as
// instructions only the function being written, once the program is long
// enough: from the first function's OpEnter at or past the length asked,
// at each OpEnter the instructions before it, which the compiler no longer
// touches, are packed (see Seal), and the array's start serves the new
// function. The image then shows the compiler that window
// (ScriptImage::LendCodeWindow). The code check and the compiled file then
// read the packed code a stretch at a time in the file's form
// (ScriptPackedCode): the whole program never exists in the 24-byte form,
// nor in the file's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/ScriptInstruction.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptPackedCode.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptValue.h"

class ChunkWriter;
class ScriptImage;

class ScriptBuilder : private ScriptPackedCode {
public:
  // Lends image codeCapacity zeroed instructions with emission at 1
  // (instruction 0 stays all zero), gives it a table of globalCapacity
  // globals, an empty string pool and module 0 "<export>" as the current
  // module.
  ScriptBuilder(ScriptImage& image, uint32_t codeCapacity, uint32_t globalCapacity);
  ~ScriptBuilder();
  ScriptBuilder(const ScriptBuilder&) = delete;
  ScriptBuilder& operator=(const ScriptBuilder&) = delete;

  // Keeps the code packed as it is emitted (see above) from the first
  // function that starts at or past instruction from; asked before the
  // first instruction is emitted. False (and nothing changes) when it is
  // asked later or the memory cannot be had.
  bool KeepCodePacked(uint32_t from = 0);
  // Whether the code is packed (from the first function on that was).
  bool CodePacked() const { return windowBase_ != 0; }

  // Where the next instruction goes; the instructions written are those
  // below it.
  uint32_t Pc() const { return pc_; }
  void SetPc(uint32_t pc) {
    NoteLive();
    pc_ = pc;
  }

  // Reserves n global slots and returns the index of the first; when
  // globals used + n reaches the global count, reserves nothing and returns
  // -1 with a log line.
  int32_t AllocGlobals(uint32_t n);
  uint32_t GlobalsUsed() const { return globalsUsed_; }

  // Each appends the instruction at Pc and returns it; null while emission
  // is off.
  ScriptInstruction* EmitOp(int32_t op, int32_t value) {
    ScriptInstruction* ins = NextInWindow(op);
    if (ins == nullptr) return EmitOpSlow(op, value);
    if (op == OpNewArray || op == OpJump || op == OpStepLine) ins->operand.SetWord(static_cast<uint32_t>(value));
    return ins;
  }
  ScriptInstruction* EmitText(int32_t op, const char* text);
  ScriptInstruction* EmitPair(int32_t op, int32_t value, int32_t count);
  ScriptInstruction* EmitSymbol(int32_t op, ScriptSymbol* symbol) {
    // The common case inline: a variable's slot (an OpEnter, a fix-up or
    // a slot the window cannot give take the general path).
    if (symbol != nullptr && (op == OpPushVar || op == OpPushIndexed || op == OpPushArray ||
                              op == OpStore || op == OpStoreIndexed || op == OpCallIndirect)) {
      ScriptInstruction* ins = NextInWindow(op);
      if (ins != nullptr) {
        ins->operand.SetReference(static_cast<uint32_t>(symbol->address), static_cast<uint8_t>(symbol->kind));
        const int32_t count = op == OpCallIndirect ? symbol->count : symbol->frameSize;
        ins->operand.SetCount(static_cast<uint16_t>(count));
        return ins;
      }
    }
    return EmitSymbolSlow(op, symbol);
  }
  ScriptInstruction* EmitValue(int32_t op, const ScriptValue& value) {
    ScriptInstruction* ins = NextInWindow(op);
    if (ins == nullptr) return EmitValueSlow(op, value);
    if (op == OpPushConst) ins->operand.Assign(value);
    return ins;
  }
  // The last instruction emitted (for patching jump targets); null before the
  // first.
  ScriptInstruction* LastInstruction() const { return last_; }
  void SetEmitting(bool on) {
    NoteLive();
    emitting_ = on;
    ResetEmitLimit();
  }
  bool Emitting() const { return emitting_; }
  // Whether something did not fit: the code, a string or a fix-up.
  bool EmitOverflowed() const { return emitOverflow_; }
  // The instructions emitted past the code capacity (each went nowhere).
  uint64_t CodeOverflow() const { return codeOverflow_; }
  // Replaces the symbols of call, enter, return and function-pointer
  // instructions with their addresses and counts, then resolves every
  // module's entry addresses.
  void FixUp();
  // Shows the image only the instructions emitted so far, as its compiled
  // file holds them, so that the code check reads the program where it was
  // built (packed, for a builder that keeps it so). Nothing is emitted
  // after.
  void LendEmittedCode();
  // Writes the compiled file into writer (open; its owner closes it, before
  // the builder goes) from the code as it lies (ScriptImageCodec::SaveInto),
  // after LendEmittedCode: nothing is emitted afterwards. 0, or nonzero when
  // the program did not fit (logged) or the writer failed.
  int SaveInto(ChunkWriter& writer);

private:
  // Where the fix-up list lives: grown in the image's block, or (with the
  // code array on the heap) one slot for each instruction as zeroed heap
  // pages.
  enum class FixupStorage : uint8_t { kBlock, kHeap };

  ScriptInstruction* NextInstruction(int32_t op);
  // NextInstruction's common case, inline for EmitOp and EmitValue: with
  // emission on, the slot inside the window and its pages populated, the
  // instruction at Pc; otherwise null and nothing changes (the caller then
  // takes the general path).
  ScriptInstruction* NextInWindow(int32_t op) {
    const uint32_t slot = pc_ - windowBase_;
    if (slot >= emitLimit_) return nullptr;
    ScriptInstruction* ins = &code_[slot];
    ++pc_;
    ins->op = op;
    last_ = ins;
    return ins;
  }
  // The slots the inline case may fill: none while emission is off, else
  // those of the window that are populated. Kept with what it depends on.
  void ResetEmitLimit() { emitLimit_ = emitting_ ? (windowRoom_ < codeFaulted_ ? windowRoom_ : codeFaulted_) : 0; }
  // Raises codeLive_ to the window's slots below Pc: the inline case moves
  // Pc only forward over slots it fills, so those below it are live. Taken
  // before Pc moves back, emission stops or the live slots are read; with
  // emission off nothing is filled.
  void NoteLive() {
    const uint32_t slot = pc_ - windowBase_;
    if (emitting_ && slot <= windowRoom_ && slot > codeLive_) codeLive_ = slot;
  }
  ScriptInstruction* EmitOpSlow(int32_t op, int32_t value);
  ScriptInstruction* EmitValueSlow(int32_t op, const ScriptValue& value);
  ScriptInstruction* EmitSymbolSlow(int32_t op, ScriptSymbol* symbol);
  uint32_t AddFixup(ScriptSymbol* symbol);
  // Packs the instructions of the window below the emit index and starts
  // the window there.
  void Seal();
  // Seal's general case: instruction i, held in ins, with a fix-up, an
  // opcode past a byte or an operand that is not a number or a reference.
  void SealOne(uint32_t i, ScriptInstruction& ins);
  // Turns the first count packed instructions, compact records, into the
  // file's form, in place; the code is kept in that form from then on.
  void Unpack(uint32_t count);
  // The packed code in the file's form, a stretch at a time: compact
  // records are unpacked into a buffer of the builder's (see
  // ScriptPackedCode).
  const uint8_t* Stretch(uint32_t first, uint32_t end) override;
  // Populates the packed code's pages below byte to.
  void Prefault(size_t to);
  void FixUpPacked();

  ScriptImage& image_;
  uint32_t pc_ = 1;
  uint32_t globalsUsed_ = 0;
  bool emitting_ = true;
  bool emitOverflow_ = false;
  uint64_t codeOverflow_ = 0;
  ScriptInstruction scratch_;  // takes emission past the code capacity
  ScriptInstruction* last_ = nullptr;

  // The code array, zeroed by the system and populated as it is reached;
  // with the code packed, the window: slot 0 holds instruction windowBase_.
  ScriptInstruction* code_ = nullptr;
  uint32_t codeCount_ = 0;
  size_t codeBytes_ = 0;
  size_t codeRun_ = 0;        // bytes populated in one go
  uint32_t codeFaulted_ = 0;  // the array is populated below this slot
  uint32_t codeLive_ = 0;     // with the slots below Pc (NoteLive), those that may hold more than zero bytes
  uint32_t windowBase_ = 0;
  uint32_t windowRoom_ = 0;   // slots from windowBase_ to the capacity
  uint32_t emitLimit_ = 0;    // see ResetEmitLimit

  // The packed code (packedBytes_ long, zeroed pages populated as the code
  // reaches them), for the instructions below windowBase_: compact records
  // one after another (compact_, compactEnd_ bytes; see Seal), or, once an
  // opcode has no compact record, instruction i's 12 bytes at
  // packedCode_ + 12 i.
  uint8_t* packedCode_ = nullptr;
  size_t packedBytes_ = 0;
  size_t packedFaulted_ = 0;  // bytes of the code populated
  bool compact_ = false;
  uint32_t packFrom_ = 0;
  size_t compactEnd_ = 0;
  // The packed instructions that wait for their fix-up, in order: each as
  // where its compact record starts (its index once the code is in the
  // file's form, see Unpack) and its symbol, three words.
  uint32_t* waiting_ = nullptr;
  uint32_t waitingCount_ = 0;
  uint32_t waitingFaulted_ = 0;
  // Where the compact record of every kStretchStep-th instruction starts
  // (records are read from the last back, so a stretch is unpacked from
  // the start of the one after it), and the stretch unpacked last:
  // instructions [stretchFirst_, stretchEnd_) in stretch_ (stretchBytes_
  // long).
  std::vector<size_t> stretchBounds_;
  uint8_t* stretch_ = nullptr;
  size_t stretchBytes_ = 0;
  uint32_t stretchFirst_ = 0;
  uint32_t stretchEnd_ = 0;

  // The symbols that instructions wait for (an instruction's fixup is its
  // symbol's position here, plus one). With the code packed, those of the
  // window only: Seal notes them with their instructions.
  ScriptSymbol** fixups_ = nullptr;
  uint32_t fixupCount_ = 0;
  uint32_t fixupCapacity_ = 0;
  uint32_t fixupsFaulted_ = 0;  // heap list: populated below this
  FixupStorage fixupStorage_ = FixupStorage::kBlock;
};
