// The load-time check of a program's code and its decoding for the
// interpreter (see ScriptRunState.h for what it proves).
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "script/ScriptDebugger.h"
#include "script/ScriptExecKinds.h"
#include "script/ScriptImageCodec.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptMachine.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptPackedCode.h"
#include "script/ScriptRunState.h"
#include "script/StringPool.h"

namespace {

constexpr int32_t kUnvisited = -1;

// The instructions of packed code the scan for functions reads at a time.
constexpr uint32_t kScanStretch = 4096;

// The decoded entry of an instruction that may not run.
ScriptDecodedOp BadOp() {
  ScriptDecodedOp op{};
  op.handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(EK_Bad));
  return op;
}

// The entry past the code, which every call site through a function value
// keeps as its callee until it enters one: no instruction, and a frame need
// (b) that no stack meets, so a call that finds its value naming this
// address goes on to the full check of the value.
ScriptDecodedOp NoCalleeOp() {
  ScriptDecodedOp op = BadOp();
  op.b = UINT32_MAX - 2;
  return op;
}

// An instruction's opcode and operand as the check reads them, from the
// code array or straight from the packed code: the fields the operand's
// value answers with (type, mode and count from the tag word's low byte
// up), without building the value.
struct OperandView {
  uint64_t bits;
  uint32_t tags;
  uint8_t Type() const { return static_cast<uint8_t>(tags); }
  uint8_t Mode() const { return static_cast<uint8_t>(tags >> 8); }
  uint16_t Count() const { return static_cast<uint16_t>(tags >> 16); }
  uint32_t Word() const { return static_cast<uint32_t>(bits); }
  uint64_t Bits() const { return bits; }
  uint32_t TagWord() const { return tags; }
};
struct InstructionView {
  int32_t op;
  OperandView operand;
};

template <class Value>
bool IsRef(const Value& v) { return v.Type() == SVT_REFERENCE; }

// The kind of a plain jump at pc to target: its twin when the jump leads
// back, so that a loop it closes looks for a stop asked from outside.
ScriptExecKind Jumping(ScriptExecKind kind, uint32_t pc, uint32_t target) {
  return target <= pc ? ScriptBackKind(kind) : kind;
}
template <class Value>
int32_t SignedWord(const Value& v) { return static_cast<int32_t>(v.Word()); }

bool IsJump(int32_t op) {
  static_assert(OpJumpIfZero == OpJump + 1 && OpJumpIfNotZero == OpJump + 2, "the jumps are in a row");
  return static_cast<uint32_t>(op) - OpJump <= OpJumpIfNotZero - OpJump;
}

// The trace and step instructions, which leave the stack alone.
bool IsTraceOp(int32_t op) { return op >= OpStepLine && op <= OpStepOff; }

// What an operand may be: a number, an index, a count, an address or a
// reference to a variable or to code. A text, buffer, object or unknown
// kind would hand the script storage the program does not own (its bits
// are an address), so no instruction takes one.
template <class Value>
bool OperandKindOk(const Value& v) {
  switch (v.Type()) {
    case SVT_NONE:
    case SVT_INT:
    case SVT_FLOAT:
      return true;
    case SVT_REFERENCE:
      return v.Mode() <= REF_CODE;
    default:
      return false;
  }
}

// What QuickCheck does with an instruction, one word per opcode: the low
// byte names its further checks (operands naming slots, strings, functions
// or natives, the calls' counts, jumps and returns), 0 for none; it needs
// (second byte) values on the stack and leaves (top byte, signed) more or
// fewer.
enum QuickMore : uint32_t {
  kQuickPlain,
  kQuickPushVar,
  kQuickPushArray,
  kQuickStore,
  kQuickIndexed,
  kQuickString,
  kQuickCountString,
  kQuickPushFunction,
  kQuickCall,
  kQuickCallNative,
  kQuickCallIndirect,
  kQuickReturn,
  kQuickReturnValue,
  kQuickJump,
  kQuickBranch,
  kQuickRefuse,
};
constexpr uint32_t kQuickOps = 128;  // every opcode from 127 up does nothing, as 127 does

constexpr std::array<uint32_t, kQuickOps> MakeQuickSteps() {
  std::array<uint32_t, kQuickOps> steps{};  // 0, 80 and unknown opcodes do nothing
  auto set = [&](int32_t op, uint32_t needs, int32_t change, QuickMore more) {
    steps[op] = more | needs << 8 | static_cast<uint32_t>(change) << 24;
  };
  set(OpPop, 1, -1, kQuickPlain);
  set(OpPushVar, 0, 1, kQuickPushVar);
  set(OpPushConst, 0, 1, kQuickPlain);
  set(OpPushString, 0, 1, kQuickString);
  set(OpNewArray, 0, 1, kQuickPlain);
  set(OpNewArrayTop, 1, 0, kQuickPlain);
  set(OpPushIndexed, 1, 0, kQuickIndexed);
  set(OpPushArray, 0, 1, kQuickPushArray);
  set(OpAddFrameBase, 1, 0, kQuickPlain);
  set(OpCall, 0, 0, kQuickCall);  // the calls' counts give their needs
  set(OpEnter, 0, 0, kQuickRefuse);
  set(OpCallNative, 0, 0, kQuickCallNative);
  set(OpCallIndirect, 0, 0, kQuickCallIndirect);
  set(OpReturn, 0, 0, kQuickReturn);
  set(OpReturnValue, 0, 0, kQuickReturnValue);
  set(OpPushFunction, 0, 1, kQuickPushFunction);
  set(OpJump, 0, 0, kQuickJump);
  set(OpJumpIfZero, 1, -1, kQuickBranch);
  set(OpJumpIfNotZero, 1, -1, kQuickBranch);
  set(OpStore, 1, -1, kQuickStore);
  set(OpStoreIndexed, 2, -2, kQuickIndexed);
  set(OpStoreThrough, 2, -2, kQuickPlain);
  set(OpFreeArray, 1, -1, kQuickPlain);
  set(OpLoadThrough, 1, 0, kQuickPlain);
  for (int32_t op = OpConcat; op <= OpAddIndex; ++op) set(op, 2, -1, kQuickPlain);
  set(OpToInt, 1, 0, kQuickPlain);
  set(OpToFloat, 1, 0, kQuickPlain);
  for (int32_t op = OpEqInt; op <= OpLeString; ++op) set(op, 2, -1, kQuickPlain);
  for (int32_t op = OpNotInt; op <= OpNegFloat; ++op) set(op, 1, 0, kQuickPlain);
  for (int32_t op = OpBitOr; op <= OpBitXorAlt; ++op) set(op, 2, -1, kQuickPlain);
  set(OpAssert, 1, -1, kQuickCountString);
  set(OpEnterLine, 0, 0, kQuickCountString);
  set(OpPushFrame, 0, 0, kQuickString);
  set(OpWatchParam, 0, 0, kQuickString);
  set(OpWatchLocal, 0, 0, kQuickString);
  set(OpPrint, 1, -1, kQuickPlain);
  return steps;
}
constexpr std::array<uint32_t, kQuickOps> kQuickSteps = MakeQuickSteps();

// The opcodes FindFunctions looks for: function entries, returns, jumps.
constexpr std::array<bool, kQuickOps> MakeSoughtOps() {
  std::array<bool, kQuickOps> sought{};
  for (int32_t op : {OpEnter, OpReturn, OpReturnValue, OpJump, OpJumpIfZero, OpJumpIfNotZero}) sought[op] = true;
  return sought;
}
constexpr std::array<bool, kQuickOps> kSoughtOps = MakeSoughtOps();

// Per operand type, the modes an instruction takes (OperandKindOk): every
// mode of a number, modes 0 to 3 of a reference, none of any other type.
constexpr std::array<uint16_t, 256> MakeOperandModes() {
  std::array<uint16_t, 256> modes{};
  modes[SVT_NONE] = modes[SVT_INT] = modes[SVT_FLOAT] = 256;
  modes[SVT_REFERENCE] = REF_CODE + 1;
  return modes;
}
constexpr std::array<uint16_t, 256> kOperandModes = MakeOperandModes();

}  // namespace

class ScriptVerifier {
public:
  ScriptVerifier(ScriptMachine& vm, ScriptRunState& rs) : vm_(vm), rs_(rs) {}

  // Checks and decodes every function into the run state's decoded code.
  void Run();
  // Checks every function the same way, keeping no decoded code: the
  // findings alone.
  void RunCheckOnly();

private:
  bool Fail(uint32_t pc, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // What the returns of a function drop, noted as the functions are found:
  // the first return's frame and the first return that drops another.
  struct ReturnsSeen {
    uint32_t frame = 0;
    uint32_t otherPc = 0;
    uint32_t otherFrame = 0;
    bool any = false;
    bool differ = false;
  };
  void FindFunctions();
  // FindFunctions' scan, calling done(k) as soon as function k's extent,
  // returns and jumps are all known (before the next function is listed),
  // while its code was just read.
  template <class Done>
  void ScanFunctions(Done done);
  // The frame a return at pc drops (its operand's word).
  uint32_t ReturnFrame(uint32_t pc) const {
    if (packedCode_ == nullptr) return code_[pc].operand.Word();
    ScriptInstruction scratch;
    return DecodedAt(pc, scratch).operand.Word();
  }
  bool Measure(ScriptFunctionInfo& f, const ReturnsSeen& returns);
  void Begin();
  // Packed code: makes instructions [first, end) readable where packed_
  // and opBytes_ say instruction pc lies (a stretch at a time, the one
  // before given up).
  // False (the check fails) when the memory for it cannot be had.
  bool Reach(uint32_t first, uint32_t end);
  // Checks f with the depth and target windows set to its extent.
  bool CheckFunction(ScriptFunctionInfo& f);
  // CheckFunction's one body, made three times: kDecode as decodeAll_, so
  // that a check alone drops the decoded entries' stores and their
  // computation; kPacked, a check alone of packed code, reads it where it
  // lies (View) rather than from a decoded copy.
  template <bool kDecode, bool kPacked>
  bool CheckFunctionAs(ScriptFunctionInfo& f);
  // The check alone of f in one pass in code order, for code as a compiler
  // lays it out: true only where CheckFunctionAs finds nothing (with the
  // same maxDepth), false wherever anything is not plainly sound, which
  // CheckFunctionAs then judges and words.
  template <bool kPacked>
  bool QuickCheck(ScriptFunctionInfo& f);
  // The function address starts (ScriptRunState::FunctionStartingAt), found
  // by a search of the functions' first instructions that takes the same
  // steps whatever it compares.
  const ScriptFunctionInfo* StartingAt(uint32_t address) const;
  // StartingAt, remembered: a program calls a few functions (its helpers)
  // from everywhere, and each search walks the whole entry list. The
  // function table stays put while the functions are checked, so an
  // answer once found holds (a callee's broken flag is read where it lies).
  const ScriptFunctionInfo* CalleeAt(uint32_t address) {
    CalleeSeen& seen = callees_[address % kCalleesSeen];
    if (seen.address != address) {
      const ScriptFunctionInfo* f = StartingAt(address);
      seen.address = address;
      seen.index = f != nullptr ? static_cast<uint32_t>(f - rs_.functions_.data()) : kNoFunction;
    }
    return seen.index != kNoFunction ? &rs_.functions_[seen.index] : nullptr;
  }
  void MarkBroken(ScriptFunctionInfo& f);
  void ChooseDereferences(const ScriptFunctionInfo& f);
  void ChooseTextViews(const ScriptFunctionInfo& f);
  void ChooseTextMoves(const ScriptFunctionInfo& f);
  bool Decode(const ScriptFunctionInfo& f, uint32_t pc, int32_t depth);
  template <class Value>
  bool VarSlotOk(const ScriptFunctionInfo& f, uint32_t pc, const Value& ref, int32_t depth);
  bool StringOk(uint32_t pc, uint32_t index);
  template <bool kPacked>
  bool DecodeTrace(uint32_t pc);
  // Set, only when kDecode.
  template <bool kDecode>
  void Put(uint32_t pc, ScriptExecKind kind, uint32_t a = 0, uint32_t b = 0) {
    if constexpr (kDecode) Set(pc, kind, a, b);
  }
  // (A check alone keeps no entries: nothing is written.)
  void Set(uint32_t pc, ScriptExecKind kind, uint32_t a = 0, uint32_t b = 0) {
    if (!decodeAll_) return;
    ScriptDecodedOp& d = Op(pc);
    d.handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(kind));
    d.a = a;
    d.b = b;
    d.c = 0;
    d.d = 0;
  }
  // An operand OperandKindOk refused, as its failure reports it: packed
  // code's as a value read from outside holds it.
  template <bool kPacked>
  static OperandView Shown(const OperandView& v) {
    uint32_t word = v.Word(), tags = v.tags;
    if (kPacked) ScriptValue::Untrusted(word, tags);
    return {word, tags};
  }
  // Instruction pc of the code array (the decoded code and its choices).
  const ScriptInstruction& At(uint32_t pc) const {
    return *reinterpret_cast<const ScriptInstruction*>(codeAt0_ + sizeof(ScriptInstruction) * pc);
  }
  // What the function table and the frames are found from, for any pc.
  // (The opcode leads an instruction in either form: one stride apart.)
  int32_t OpAt(uint32_t pc) const {
    int32_t op;
    std::memcpy(&op, opBytes_ + opStride_ * static_cast<size_t>(pc), 4);
    return op;
  }
  // Packed code: instruction pc, decoded into scratch.
  const ScriptInstruction& DecodedAt(uint32_t pc, ScriptInstruction& scratch) const {
    ScriptImageCodec::DecodeInstruction(packed_ + kScriptInstructionFileSize * static_cast<size_t>(pc), scratch);
    return scratch;
  }
  // Instruction pc of the function being checked as the check reads it:
  // kPacked from the packed code (its operand read as any value from
  // outside is), else from the code array.
  template <bool kPacked>
  InstructionView View(uint32_t pc) const {
    if constexpr (kPacked) {
      const uint8_t* p = packed_ + kScriptInstructionFileSize * static_cast<size_t>(pc);
      uint32_t op, word, tags;
      std::memcpy(&op, p, 4);
      std::memcpy(&word, p + 4, 4);
      std::memcpy(&tags, p + 8, 4);
      // Read as they lie: a value from outside would drop what an owning or
      // VM-owned operand holds (ScriptValue::Untrusted), but no instruction
      // takes one (OperandKindOk), and Shown reports one as dropped.
      return {static_cast<int32_t>(op), {word, tags}};
    } else {
      const ScriptInstruction& in = At(pc);
      return {in.op, {in.operand.Bits(), in.operand.TagWord()}};
    }
  }
  // The decoded entry of instruction pc in the run state's decoded code;
  // when checking only, nothing reads the entries back and they all go to
  // one that is thrown away.
  ScriptDecodedOp& Op(uint32_t pc) { return decodeAll_ ? ops_[pc - opsBase_] : discarded_; }
  int32_t& Depth(uint32_t pc) { return depth_[pc - base_]; }

  ScriptMachine& vm_;
  ScriptRunState& rs_;
  const ScriptInstruction* code_ = nullptr;
  // Where instruction 0 would lie in code_, which may hold a later
  // instruction first (an address computed, never dereferenced).
  uintptr_t codeAt0_ = 0;
  // Packed code: where it is read from, and where instruction 0 of the
  // stretch reached would lie (an address computed: only the instructions
  // below reachedEnd_ from the stretch's first on are read there).
  ScriptPackedCode* packedCode_ = nullptr;
  const uint8_t* packed_ = nullptr;
  uint32_t reachedEnd_ = 0;
  bool unreadable_ = false;  // a stretch could not be had
  const uint8_t* opBytes_ = nullptr;        // instruction 0's opcode, in either form
  size_t opStride_ = 0;
  uint32_t count_ = 0;
  bool decodeAll_ = true;            // false: checking only, no decoded code kept
  ScriptDecodedOp* ops_ = nullptr;
  uint32_t opsBase_ = 0;             // instruction of ops_[0]
  ScriptDecodedOp discarded_{};      // every entry when checking only
  // Over the function being checked, from its first instruction base_:
  uint32_t base_ = 0;
  std::vector<int32_t> depth_;       // stack depth before each instruction, or kUnvisited
  std::vector<uint8_t> target_;      // 1 where a jump lands
  std::vector<uint32_t> work_;       // instructions whose successors are still to follow
  std::vector<ReturnsSeen> returns_;  // per function found, in order
  std::vector<uint32_t> jumps_;      // every jump of the code, in order
  size_t jumpAt_ = 0;                // the first of jumps_ not yet past
  std::vector<int32_t> pops_;        // values each instruction takes off the stack
  std::vector<uint8_t> fresh_;       // per temporary: 1 for an element address proven live
  std::vector<uint32_t> lender_;     // per temporary: 1 + the push that may lend its text, or 0
  std::vector<uint8_t> lends_;       // per instruction: kLendsNone, kLendsToReader, kLendsRefused
  std::vector<uint32_t> lentTo_;     // native calls that were lent a text
  std::vector<uint32_t> targets_;    // QuickCheck: where the function's jumps land, ascending
  std::vector<int32_t> landing_;     // QuickCheck: per target, the depth a path brings, or kUnvisited
  std::vector<uint32_t> entries_;    // each function's first instruction, in order
  static constexpr uint32_t kNoFunction = UINT32_MAX;
  struct CalleeSeen {
    uint32_t address = UINT32_MAX;  // no instruction lies there
    uint32_t index = kNoFunction;   // in the function table (which may grow)
  };
  static constexpr uint32_t kCalleesSeen = 256;
  std::array<CalleeSeen, kCalleesSeen> callees_{};  // CalleeAt's answers, by address
  // While the functions are still being found (RunCheckOnly), QuickCheck
  // looks up only addresses below known_, among the functions listed so
  // far, whose extents are final (so CalleeAt's answers hold). A callee
  // there has its frame measured; that it may yet be found broken only
  // spares its calls the count's test, so passing early passes in order.
  uint32_t known_ = UINT32_MAX;
  std::vector<uint8_t> passed_;      // per function: 1 once QuickCheck passed it early
  std::vector<uint8_t> measured_;    // per function: 1 where Measure passed early
  char why_[256] = {};               // what the last failed check found
};

bool ScriptVerifier::Fail(uint32_t pc, const char* format, ...) {
  char why[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  std::snprintf(why_, sizeof why_, "instruction %u: %s", pc, why);
  return false;
}

bool ScriptVerifier::StringOk(uint32_t pc, uint32_t index) {
  StringPool* pool = vm_.Image().Strings();
  if (pool == nullptr || index >= pool->Count())
    return Fail(pc, "string %u is not in the string pool", index);
  return true;
}

// A variable operand (modes 0 to 2) that the instruction reads or writes
// directly: globals must exist, frame slots lie among the function's
// parameters and locals, stack-relative slots among the temporaries present.
// Inlined where the check calls it: most instructions that name a variable
// pass, and the call cost more than the tests.
template <class Value>
[[gnu::always_inline]] inline bool ScriptVerifier::VarSlotOk(const ScriptFunctionInfo& f, uint32_t pc,
                                                             const Value& ref, int32_t depth) {
  int32_t index = SignedWord(ref);
  switch (ref.Mode()) {
    case REF_GLOBAL:
      if (ref.Word() >= vm_.Image().GlobalCount())
        return Fail(pc, "global %u does not exist (%u globals)", ref.Word(), vm_.Image().GlobalCount());
      return true;
    case REF_FRAME:
      if (index < 0 || static_cast<uint32_t>(index) >= f.frameSize)
        return Fail(pc, "frame slot %d outside the frame of %u slots", index, f.frameSize);
      return true;
    case REF_STACK:
      if (index >= 0 || index < -depth)
        return Fail(pc, "stack slot %d outside the %d temporaries", index, depth);
      return true;
    default:
      return Fail(pc, "reference of mode %u is not a variable", ref.Mode());
  }
}

// Every function begins with its OpEnter, possibly preceded by a prologue
// of trace instructions (an instrumented function opens its trace frame
// before the OpEnter lifts the frame links). It ends where the next function
// begins.
void ScriptVerifier::FindFunctions() {
  ScanFunctions([](size_t) {});
  for (size_t k = 0; k < rs_.functions_.size(); ++k)
    if (!Measure(rs_.functions_[k], returns_[k])) MarkBroken(rs_.functions_[k]);
}

template <class Done>
void ScriptVerifier::ScanFunctions(Done done) {
  rs_.functions_.clear();
  returns_.clear();
  jumps_.clear();
  entries_.clear();
  callees_.fill(CalleeSeen{});
  // The opcodes are read a stride apart from where they lie (OpAt's read,
  // stepped).
  const size_t stride = opStride_;
  const uint8_t* at = count_ > 1 ? opBytes_ + stride : nullptr;
  for (uint32_t pc = 1; pc < count_; ++pc, at += stride) {
    if (pc == reachedEnd_) {
      // Packed code, a stretch on: from the last function found (whose
      // code done() reads once the next one starts, and whose start bounds
      // the look back for a trace prologue) past pc.
      if (!Reach(rs_.functions_.empty() ? 1 : rs_.functions_.back().entry, std::min(count_, pc + kScanStretch)))
        return;
      at = opBytes_ + stride * pc;
    }
    uint32_t code;
    std::memcpy(&code, at, 4);
    // Most instructions are none of the ones looked for here: one look-up
    // tells, whatever the opcode.
    if (!kSoughtOps[std::min<uint32_t>(code, kQuickOps - 1)]) continue;
    const int32_t op = static_cast<int32_t>(code);
    if (IsJump(op)) {
      jumps_.push_back(pc);
      continue;
    }
    if (op == OpReturn || op == OpReturnValue) {
      // Between a function's OpEnter and the next function's (whose trace
      // prologue holds no return), a return is the function's.
      if (returns_.empty()) continue;
      ReturnsSeen& seen = returns_.back();
      const uint32_t frame = ReturnFrame(pc);
      if (!seen.any) {
        seen.any = true;
        seen.frame = frame;
      } else if (!seen.differ && frame != seen.frame) {
        seen.differ = true;
        seen.otherPc = pc;
        seen.otherFrame = frame;
      }
      continue;
    }
    if (op != OpEnter) continue;
    uint32_t floor = rs_.functions_.empty() ? 1 : rs_.functions_.back().start + 1;
    uint32_t entry = pc;
    while (entry > floor && IsTraceOp(OpAt(entry - 1))) --entry;
    if (!rs_.functions_.empty()) {
      rs_.functions_.back().end = entry;
      known_ = entry;
      done(rs_.functions_.size() - 1);
    }
    ScriptFunctionInfo f{};
    f.entry = entry;
    f.start = pc;
    f.end = count_;
    f.reason = -1;
    rs_.functions_.push_back(f);
    returns_.emplace_back();
    entries_.push_back(entry);
  }
  known_ = UINT32_MAX;
  if (!rs_.functions_.empty()) done(rs_.functions_.size() - 1);
}

const ScriptFunctionInfo* ScriptVerifier::StartingAt(uint32_t address) const {
  const uint32_t* first = entries_.data();
  size_t n = entries_.size();
  if (n == 0 || address < first[0]) return nullptr;
  // The last entry at or before address.
  while (n > 1) {
    const size_t half = n / 2;
    first = first[half] <= address ? first + half : first;
    n -= half;
  }
  const ScriptFunctionInfo& f = rs_.functions_[static_cast<size_t>(first - entries_.data())];
  return address < f.end && address <= f.start ? &f : nullptr;
}

// The frame of a function: its locals from the OpEnter, its frame size from
// its returns (all alike), its parameters the difference.
bool ScriptVerifier::Measure(ScriptFunctionInfo& f, const ReturnsSeen& returns) {
  ScriptInstruction scratch;
  const ScriptInstruction& enter = packedCode_ != nullptr ? DecodedAt(f.start, scratch) : code_[f.start];
  if (!OperandKindOk(enter.operand))
    return Fail(f.start, "operand of type %u, mode %u is not a number, index or reference",
                enter.operand.Type(), enter.operand.Mode());
  int32_t locals = SignedWord(enter.operand);
  if (locals < 0 || static_cast<uint32_t>(locals) > vm_.StackCount())
    return Fail(f.start, "a function reserving %d locals", locals);
  f.locals = static_cast<uint32_t>(locals);
  if (!returns.any) return Fail(f.start, "function without a return");
  f.frameSize = returns.frame;
  if (returns.differ)
    return Fail(returns.otherPc, "returns drop %u slots where another return drops %u", returns.otherFrame,
                returns.frame);
  if (f.frameSize < f.locals || f.frameSize > vm_.StackCount())
    return Fail(f.start, "frame of %u slots with %u locals", f.frameSize, f.locals);
  f.argc = f.frameSize - f.locals;
  return true;
}

// A function that fails its check cannot run; the rest of the program can.
// Every instruction of it faults with the reason, so a call reaching it is
// reported, never executed.
void ScriptVerifier::MarkBroken(ScriptFunctionInfo& f) {
  f.broken = true;
  f.reason = static_cast<int32_t>(rs_.reasons_.size());
  rs_.reasons_.emplace_back(why_);
  char function[240];
  ScriptDescribeFunction(vm_, f, function, sizeof function);
  // A long name with a long reason is cut to the room the failure has.
  if (rs_.failure_[0] == '\0' &&
      std::snprintf(rs_.failure_, sizeof rs_.failure_, "%s cannot run: %s", function, why_) < 0)
    rs_.failure_[0] = '\0';
  if (decodeAll_)
    for (uint32_t pc = f.entry; pc < f.end; ++pc) Set(pc, EK_Bad);
  Log("Script code check: %s cannot run: %s\n", function, why_);
}

void ScriptVerifier::Begin() {
  code_ = vm_.Image().Code();
  codeAt0_ = reinterpret_cast<uintptr_t>(code_);
  packedCode_ = vm_.Image().PackedCode();
  count_ = code_ != nullptr || packedCode_ != nullptr ? vm_.Image().CodeCount() : 0;
  static_assert(offsetof(ScriptInstruction, op) == 0, "an instruction starts with its opcode");
  packed_ = nullptr;
  opBytes_ = reinterpret_cast<const uint8_t*>(code_);
  opStride_ = packedCode_ != nullptr ? kScriptInstructionFileSize : sizeof(ScriptInstruction);
  // The code array is read whole; packed code from its first stretch on.
  reachedEnd_ = count_;
  unreadable_ = false;
  if (packedCode_ != nullptr && count_ > 0 && !Reach(0, 1)) count_ = 0;
  rs_.reasons_.clear();
}

bool ScriptVerifier::Reach(uint32_t first, uint32_t end) {
  const uint8_t* stretch = unreadable_ ? nullptr : packedCode_->Stretch(first, end);
  if (stretch == nullptr) {
    // Nothing more of the code is read: the check fails (RunCheckOnly).
    if (!unreadable_) Fail(first, "no memory to read instructions up to %u", end);
    unreadable_ = true;
    return false;
  }
  packed_ = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(stretch) -
                                             kScriptInstructionFileSize * static_cast<uintptr_t>(first));
  opBytes_ = packed_;
  reachedEnd_ = end;
  return true;
}

void ScriptVerifier::Run() {
  Begin();
  if (packedCode_ != nullptr) {
    // Packed code is only checked (RunCheckOnly), never run: nothing in it
    // may run.
    rs_.ops_.assign(count_ + 1, BadOp());
    rs_.ops_[count_] = NoCalleeOp();
    rs_.secondCallees_.assign(count_ + 1, count_);
    rs_.functions_.clear();
    rs_.callEntries_.assign(count_, 0);
    rs_.enterEntries_.assign(count_, ScriptRunState::kNoEnterEntry);
    rs_.returnSites_.assign(count_, ScriptRunState::kNoReturnSite);
    std::snprintf(rs_.failure_, sizeof rs_.failure_, "the code is held packed and cannot run");
    ScriptInterpreterLink(rs_.ops_.data(), count_ + 1);
    return;
  }
  // Every instruction starts as one that may not run, in one pass.
  // One entry past the code: the callee call sites keep until they enter
  // one (ScriptRunState::CallSites).
  rs_.ops_.assign(count_ + 1, BadOp());
  rs_.ops_[count_] = NoCalleeOp();
  rs_.secondCallees_.assign(count_ + 1, count_);
  rs_.lifts_.clear();
  rs_.liftIndex_.clear();
  ops_ = rs_.ops_.data();
  opsBase_ = 0;
  FindFunctions();
  // A function is fused as soon as it passed: fusion reads its own extent
  // only, while the depth and target windows still describe it.
  for (ScriptFunctionInfo& f : rs_.functions_) {
    if (f.broken) continue;
    if (!CheckFunction(f))
      MarkBroken(f);
    else if (rs_.fusion_) {
      ChooseTextViews(f);
      ChooseTextMoves(f);
      ScriptFuseFunction(code_, f, depth_.data(), target_.data(), ops_);
      ScriptLiftLoops(code_, f, depth_.data(), target_.data(), ops_, rs_.lifts_);
    }
  }
  // Where each lifted loop's first entry finds its loop.
  if (!rs_.lifts_.empty()) {
    rs_.liftIndex_.assign(count_, 0);
    for (size_t k = 0; k < rs_.lifts_.size(); ++k) rs_.liftIndex_[rs_.lifts_[k].header] = static_cast<uint32_t>(k);
  }
  // The addresses FunctionStartingAt accepts, of the functions a call may
  // enter.
  rs_.callEntries_.assign(count_, 0);
  rs_.enterEntries_.assign(count_, ScriptRunState::kNoEnterEntry);
  for (const ScriptFunctionInfo& f : rs_.functions_) {
    if (f.broken) continue;
    // The OpEnter itself, decoded as the entry the interpreter enters at
    // once (a trace prologue before it is not skipped this way).
    if (f.start < count_ && reinterpret_cast<uintptr_t>(ops_[f.start].handler) == EK_Enter)
      rs_.enterEntries_[f.start] = f.argc;
    if (f.argc >= UINT8_MAX) continue;
    for (uint32_t pc = f.entry; pc <= f.start && pc < count_; ++pc)
      rs_.callEntries_[pc] = static_cast<uint8_t>(f.argc + 1);
  }
  // The addresses a return may land on: right after a call of a function
  // that passed, with the frame height that call leaves.
  rs_.returnSites_.assign(count_, ScriptRunState::kNoReturnSite);
  for (uint32_t pc = 0; pc < count_; ++pc) {
    const uintptr_t kind = reinterpret_cast<uintptr_t>(ops_[pc].handler);
    const bool throughValue =
        kind == EK_CallIndirectGlobal || kind == EK_CallIndirectLocal || kind == EK_CallIndirectStack;
    if (!throughValue && kind != EK_Call) continue;
    if (pc + 1 < count_) rs_.returnSites_[pc + 1] = ops_[pc].c;
    // A call through a value keeps no callee yet.
    if (throughValue) ops_[pc].c = count_;
  }
  ScriptInterpreterLink(ops_, count_ + 1);
}

void ScriptVerifier::RunCheckOnly() {
  Begin();
  decodeAll_ = false;
  rs_.ops_.clear();
  rs_.ops_.shrink_to_fit();
  rs_.callEntries_.clear();
  rs_.callEntries_.shrink_to_fit();
  rs_.enterEntries_.clear();
  rs_.enterEntries_.shrink_to_fit();
  rs_.returnSites_.clear();
  rs_.returnSites_.shrink_to_fit();
  rs_.secondCallees_.clear();
  rs_.secondCallees_.shrink_to_fit();
  // Each function is checked as soon as it is found, while its code is
  // still in the cache: most pass QuickCheck there and then. What does not
  // (a frame Measure refuses, a function QuickCheck leaves, one calling or
  // naming a function not yet found) is judged afterwards in the usual order, so
  // the findings, their order and what each call sees are as before.
  passed_.clear();
  measured_.clear();
  ScanFunctions([&](size_t k) {
    ScriptFunctionInfo& f = rs_.functions_[k];
    const bool measured = Measure(f, returns_[k]);
    measured_.push_back(measured ? 1 : 0);
    passed_.push_back(measured && (packedCode_ != nullptr ? QuickCheck<true>(f) : QuickCheck<false>(f)) ? 1 : 0);
  });
  if (unreadable_) {
    // Code that could not be read does not pass.
    std::snprintf(rs_.failure_, sizeof rs_.failure_, "%s", why_);
    passed_.clear();
    ops_ = nullptr;
    return;
  }
  // Packed code is read a function at a time from here on.
  auto reach = [&](const ScriptFunctionInfo& f) { return packedCode_ == nullptr || Reach(f.entry, f.end); };
  for (size_t k = 0; k < rs_.functions_.size(); ++k) {
    if (measured_[k] != 0) continue;
    if (!reach(rs_.functions_[k]) || !Measure(rs_.functions_[k], returns_[k])) MarkBroken(rs_.functions_[k]);
  }
  for (size_t k = 0; k < rs_.functions_.size(); ++k) {
    ScriptFunctionInfo& f = rs_.functions_[k];
    if (f.broken || passed_[k] != 0) continue;
    if (!reach(f) || !CheckFunction(f)) MarkBroken(f);
  }
  passed_.clear();
  ops_ = nullptr;
}

template <bool kPacked>
bool ScriptVerifier::DecodeTrace(uint32_t pc) {
  const InstructionView in = View<kPacked>(pc);
  const OperandView& v = in.operand;
  if (!OperandKindOk(v))
    return Fail(pc, "operand of type %u, mode %u is not a number, index or reference", Shown<kPacked>(v).Type(),
                Shown<kPacked>(v).Mode());
  switch (in.op) {
    case OpStepLine: Set(pc, EK_StepLine, v.Word()); break;
    case OpEnterLine:
      if (!StringOk(pc, v.Count())) return false;
      Set(pc, EK_EnterLine, v.Word(), v.Count());
      break;
    case OpPushFrame:
    case OpWatchParam:
    case OpWatchLocal:
      if (!StringOk(pc, v.Word())) return false;
      Set(pc, in.op == OpPushFrame ? EK_PushFrame
              : in.op == OpWatchParam ? EK_WatchParam : EK_WatchLocal, v.Word());
      break;
    case OpPopFrame: Set(pc, EK_PopFrame); break;
    case OpCheckpoint: Set(pc, EK_Checkpoint); break;
    case OpBreakpoint: Set(pc, EK_Breakpoint); break;
    case OpTraceOn: Set(pc, EK_TraceOn); break;
    case OpTraceOff: Set(pc, EK_TraceOff); break;
    case OpStepOn: Set(pc, EK_StepOn); break;
    case OpStepOff: Set(pc, EK_StepOff); break;
    default: return Fail(pc, "opcode %d is not a trace instruction", in.op);
  }
  return true;
}

template <bool kDecode, bool kPacked>
bool ScriptVerifier::CheckFunctionAs(ScriptFunctionInfo& f) {
  base_ = f.entry;
  depth_.assign(f.end - f.entry, kUnvisited);
  // The jump targets and the values each instruction takes serve only the
  // choices made for the decoded code (fusion, dereferences, lent and moved
  // texts): a check alone keeps neither.
  if (kDecode) {
    target_.assign(f.end - f.entry, 0);
    pops_.assign(f.end - f.entry, 0);
  }
  for (uint32_t pc = f.entry; pc < f.start; ++pc)
    if (!DecodeTrace<kPacked>(pc)) return false;
  // Jump targets first: they bound the runs that may be fused and must stay
  // inside the function (never on its OpEnter).
  auto jumpOk = [&](uint32_t pc) {
    uint32_t to = View<kPacked>(pc).operand.Word();
    if (to <= f.start || to >= f.end)
      return Fail(pc, "jump to %u leaves the function %u..%u", to, f.start, f.end - 1);
    if (kDecode) target_[to - base_] = 1;
    return true;
  };
  // (FindFunctions listed every jump of the code, in order; the functions
  // are checked in order, so a cursor finds each one's.)
  if (jumpAt_ > jumps_.size() || (jumpAt_ > 0 && jumps_[jumpAt_ - 1] > f.start)) jumpAt_ = 0;
  while (jumpAt_ < jumps_.size() && jumps_[jumpAt_] <= f.start) ++jumpAt_;
  for (; jumpAt_ < jumps_.size() && jumps_[jumpAt_] < f.end; ++jumpAt_)
    if (!jumpOk(jumps_[jumpAt_])) return false;
  Put<kDecode>(f.start, EK_Enter, f.locals, 0);
  uint32_t maxDepth = 0;
  const uint32_t stackCount = vm_.StackCount();
  std::vector<uint32_t>& work = work_;
  work.clear();
  Depth(f.start + 1 < f.end ? f.start + 1 : f.start) = 0;
  if (f.start + 1 >= f.end) return Fail(f.start, "function without a body");
  // The instructions still to follow, last in first out; the one found
  // last waits in next rather than in the list (on a straight run of code
  // it is the one followed at once).
  constexpr uint32_t kNoNext = UINT32_MAX;
  uint32_t next = f.start + 1;
  for (;;) {
    uint32_t pc;
    if (next != kNoNext) {
      pc = next;
      next = kNoNext;
    } else if (!work.empty()) {
      pc = work.back();
      work.pop_back();
    } else {
      break;
    }
    int32_t depth = Depth(pc);
    const InstructionView in = View<kPacked>(pc);
    const OperandView& v = in.operand;
    if (!OperandKindOk(v))
      return Fail(pc, "operand of type %u, mode %u is not a number, index or reference",
                  Shown<kPacked>(v).Type(), Shown<kPacked>(v).Mode());
    int32_t pops = 0, pushes = 0, peakExtra = 0;
    bool fallsThrough = true;
    uint32_t jumpTo = 0;
    bool jumps = false;
    switch (in.op) {
      case OpPop: pops = 1; Put<kDecode>(pc, EK_Pop); break;
      case OpPushVar:
        pushes = 1;
        if (IsRef(v) && v.Mode() <= REF_STACK) {
          if (!VarSlotOk(f, pc, v, depth)) return false;
          Put<kDecode>(pc, v.Mode() == REF_GLOBAL ? EK_PushGlobal
                  : v.Mode() == REF_FRAME ? EK_PushLocal : EK_PushStack, v.Word());
        } else {
          Put<kDecode>(pc, EK_PushOperand);
        }
        break;
      case OpPushConst:
        pushes = 1;
        // An int or a float: the entry keeps its payload and tags, so the
        // push need not find the instruction.
        if ((v.Type() == SVT_INT || v.Type() == SVT_FLOAT) && v.Bits() == v.Word())
          Put<kDecode>(pc, EK_PushNumber, v.Word(), v.TagWord());
        else
          Put<kDecode>(pc, EK_PushOperand);
        break;
      case OpPushString:
        pushes = 1;
        if (!StringOk(pc, v.Word())) return false;
        Put<kDecode>(pc, EK_PushString, v.Word());
        break;
      case OpNewArray: pushes = 1; Put<kDecode>(pc, EK_NewArray, v.Word()); break;
      case OpNewArrayTop: pops = 1; pushes = 1; Put<kDecode>(pc, EK_NewArrayTop); break;
      case OpPushIndexed:
      case OpStoreIndexed: {
        bool store = in.op == OpStoreIndexed;
        pops = store ? 2 : 1;
        pushes = store ? 0 : 1;
        if (!IsRef(v) || v.Mode() > REF_STACK)
          return Fail(pc, "indexed access without a variable reference");
        // A count names the slots of the fixed array the index selects in:
        // slot a + index must lie in [c, b), that array, never past the
        // area. Without one, the whole area bounds it.
        if (v.Mode() == REF_STACK) {
          Put<kDecode>(pc, store ? EK_StoreIndexedStack : EK_PushIndexedStack, v.Word(),
              f.frameSize + 2);
          if constexpr (kDecode) Op(pc).c = v.Count();
          break;
        }
        const bool global = v.Mode() == REF_GLOBAL;
        const uint32_t area = global ? vm_.Image().GlobalCount() : static_cast<uint32_t>(f.frameSize);
        const uint64_t end = static_cast<uint64_t>(v.Word()) + v.Count();
        const bool ranged = v.Count() != 0 && v.Word() < area;
        Put<kDecode>(pc, global ? (store ? EK_StoreIndexedGlobal : EK_PushIndexedGlobal)
                       : (store ? EK_StoreIndexedLocal : EK_PushIndexedLocal),
            v.Word(), ranged && end < area ? static_cast<uint32_t>(end) : area);
        if constexpr (kDecode) Op(pc).c = ranged ? v.Word() : 0;
        break;
      }
      case OpPushArray:
        pushes = 1;
        if (!IsRef(v) || v.Mode() > REF_STACK)
          return Fail(pc, "array access without a variable reference");
        if (!VarSlotOk(f, pc, v, depth)) return false;
        Put<kDecode>(pc, v.Mode() == REF_GLOBAL ? EK_PushArrayGlobal
                : v.Mode() == REF_FRAME ? EK_PushArrayLocal : EK_PushArrayStack, v.Word());
        break;
      case OpAddFrameBase: pops = 1; pushes = 1; Put<kDecode>(pc, EK_AddFrameBase); break;
      case OpCall: {
        const ScriptFunctionInfo* callee = rs_.FunctionStartingAt(v.Word());
        if (callee == nullptr) return Fail(pc, "call of %u, where no function starts", v.Word());
        // A call of a function that cannot run is reported when it runs.
        if (!callee->broken && v.Count() != callee->argc)
          return Fail(pc, "call with %u arguments of the function at %u, which takes %u",
                      v.Count(), callee->start, callee->argc);
        pops = v.Count();
        pushes = 1;
        peakExtra = 2;
        Put<kDecode>(pc, EK_Call, v.Word(), v.Count());
        break;
      }
      case OpEnter: return Fail(pc, "function entry inside a function");
      case OpCallNative:
        if (v.Word() >= vm_.Image().NativeCount())
          return Fail(pc, "native %u is not declared (%u natives)", v.Word(), vm_.Image().NativeCount());
        pops = v.Count();
        pushes = 1;
        Put<kDecode>(pc, EK_CallNative, v.Word(), v.Count());
        break;
      case OpCallIndirect:
        if (!IsRef(v) || v.Mode() > REF_STACK)
          return Fail(pc, "indirect call without a variable reference");
        if (!VarSlotOk(f, pc, v, depth)) return false;
        pops = v.Count();
        pushes = 1;
        peakExtra = 2;
        Put<kDecode>(pc, v.Mode() == REF_GLOBAL ? EK_CallIndirectGlobal
                : v.Mode() == REF_FRAME ? EK_CallIndirectLocal : EK_CallIndirectStack,
            v.Word(), v.Count());
        break;
      case OpReturn:
      case OpReturnValue: {
        int32_t want = in.op == OpReturn ? 0 : 1;
        if (depth != want)
          return Fail(pc, "return with %d values on the stack, %d expected", depth, want);
        fallsThrough = false;
        Put<kDecode>(pc, in.op == OpReturn ? EK_Return : EK_ReturnValue, f.frameSize);
        break;
      }
      case OpPushFunction: {
        if (rs_.FunctionStartingAt(v.Word()) == nullptr)
          return Fail(pc, "pointer to %u, where no function starts", v.Word());
        pushes = 1;
        Put<kDecode>(pc, EK_PushFunction, v.Word());
        break;
      }
      case OpJump:
        fallsThrough = false;
        jumps = true;
        jumpTo = v.Word();
        Put<kDecode>(pc, Jumping(EK_Jump, pc, jumpTo), jumpTo);
        break;
      case OpJumpIfZero:
      case OpJumpIfNotZero:
        pops = 1;
        jumps = true;
        jumpTo = v.Word();
        Put<kDecode>(pc, Jumping(in.op == OpJumpIfZero ? EK_JumpIfZero : EK_JumpIfNotZero, pc, jumpTo), jumpTo);
        break;
      case OpStore:
        pops = 1;
        if (IsRef(v) && v.Mode() <= REF_STACK) {
          // The value is popped before a stack-relative slot is resolved.
          if (!VarSlotOk(f, pc, v, depth - 1)) return false;
          Put<kDecode>(pc, v.Mode() == REF_GLOBAL ? EK_StoreGlobal
                  : v.Mode() == REF_FRAME ? EK_StoreLocal : EK_StoreStack, v.Word());
        } else {
          Put<kDecode>(pc, EK_StoreNowhere);
        }
        break;
      case OpStoreThrough: pops = 2; Put<kDecode>(pc, EK_StoreThrough); break;
      case OpFreeArray: pops = 1; Put<kDecode>(pc, EK_FreeArray); break;
      case OpLoadThrough: pops = 1; pushes = 1; Put<kDecode>(pc, EK_LoadThrough); break;
      case OpConcat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_Concat); break;
      case OpAddInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_AddInt); break;
      case OpAddFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_AddFloat); break;
      case OpSubInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_SubInt); break;
      case OpSubFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_SubFloat); break;
      case OpMulInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_MulInt); break;
      case OpMulFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_MulFloat); break;
      case OpDivInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_DivInt); break;
      case OpDivFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_DivFloat); break;
      case OpModInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_ModInt); break;
      case OpAddIndex:
        // With a count, the index must lie in the count's slots from the
        // payload's: a fixed array inside the object.
        pops = 2;
        pushes = 1;
        Put<kDecode>(pc, EK_AddIndex, v.Count() != 0 ? v.Word() : 0, v.Count());
        break;
      case OpToInt: pops = 1; pushes = 1; Put<kDecode>(pc, EK_ToInt); break;
      case OpToFloat: pops = 1; pushes = 1; Put<kDecode>(pc, EK_ToFloat); break;
      case OpEqInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_EqInt); break;
      case OpEqString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_EqString); break;
      case OpEqFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_EqFloat); break;
      case OpNeInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_NeInt); break;
      case OpNeString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_NeString); break;
      case OpNeFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_NeFloat); break;
      case OpGtInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GtInt); break;
      case OpGtFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GtFloat); break;
      case OpGtString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GtString); break;
      case OpLtInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LtInt); break;
      case OpLtFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LtFloat); break;
      case OpLtString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LtString); break;
      case OpGeInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GeInt); break;
      case OpGeFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GeFloat); break;
      case OpGeString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_GeString); break;
      case OpLeInt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LeInt); break;
      case OpLeFloat: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LeFloat); break;
      case OpLeString: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LeString); break;
      case OpNotInt: pops = 1; pushes = 1; Put<kDecode>(pc, EK_NotInt); break;
      case OpNotFloat: pops = 1; pushes = 1; Put<kDecode>(pc, EK_NotFloat); break;
      case OpBitNot: pops = 1; pushes = 1; Put<kDecode>(pc, EK_BitNot); break;
      case OpNegInt: pops = 1; pushes = 1; Put<kDecode>(pc, EK_NegInt); break;
      case OpNegFloat: pops = 1; pushes = 1; Put<kDecode>(pc, EK_NegFloat); break;
      case OpBitOr: pops = 2; pushes = 1; Put<kDecode>(pc, EK_BitOr); break;
      case OpBitAnd: pops = 2; pushes = 1; Put<kDecode>(pc, EK_BitAnd); break;
      case OpBitXor:
      case OpBitXorAlt: pops = 2; pushes = 1; Put<kDecode>(pc, EK_BitXor); break;
      case OpLogicalOr: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LogicalOr); break;
      case OpLogicalAnd: pops = 2; pushes = 1; Put<kDecode>(pc, EK_LogicalAnd); break;
      case OpAssert:
        pops = 1;
        if (!StringOk(pc, v.Count())) return false;
        Put<kDecode>(pc, EK_Assert, v.Word(), v.Count());
        break;
      case OpStepLine:
      case OpEnterLine:
      case OpPushFrame:
      case OpWatchParam:
      case OpWatchLocal:
      case OpPopFrame:
      case OpCheckpoint:
      case OpBreakpoint:
      case OpTraceOn:
      case OpTraceOff:
      case OpStepOn:
      case OpStepOff:
        if (!DecodeTrace<kPacked>(pc)) return false;
        break;
      case OpPrint: pops = 1; Put<kDecode>(pc, EK_Print); break;
      default: Put<kDecode>(pc, EK_Nop); break;  // 0, 80 and unknown opcodes do nothing
    }
    if (depth < pops)
      return Fail(pc, "stack underflow: %d values needed, %d on the stack", pops, depth);
    if (kDecode) pops_[pc - base_] = pops;
    // Where the callee's return must leave the stack: this many slots above
    // the caller's BP (the interpreter checks it, so frame links a program
    // overwrote cannot land a return anywhere else).
    if (kDecode && (in.op == OpCall || in.op == OpCallIndirect))
      Op(pc).c = f.frameSize + 2 + static_cast<uint32_t>(depth - pops);
    int32_t after = depth - pops + pushes;
    uint32_t peak = static_cast<uint32_t>(std::max(depth + peakExtra, after));
    maxDepth = std::max(maxDepth, peak);
    if (maxDepth > stackCount)
      return Fail(pc, "stack overflow: %u values in one frame", maxDepth);
    auto follow = [&](uint32_t to) -> bool {
      if (to >= f.end) return Fail(pc, "runs past the end of its function");
      int32_t& seen = Depth(to);
      if (seen == kUnvisited) {
        seen = after;
        if (next != kNoNext) work.push_back(next);
        next = to;
      } else if (seen != after) {
        return Fail(to, "stack depth %d on one path and %d on another", seen, after);
      }
      return true;
    };
    if (fallsThrough && !follow(pc + 1)) return false;
    if (jumps && !follow(jumpTo)) return false;
  }
  f.maxDepth = maxDepth;
  if constexpr (kDecode) Op(f.start).b = f.locals + maxDepth;
  // Which form each dereference runs in refuses nothing: a check alone,
  // whose decoded entries are thrown away, need not choose.
  if (kDecode) ChooseDereferences(f);
  return true;
}

bool ScriptVerifier::CheckFunction(ScriptFunctionInfo& f) {
  if (decodeAll_) return CheckFunctionAs<true, false>(f);
  if (packedCode_ != nullptr) return QuickCheck<true>(f) || CheckFunctionAs<false, true>(f);
  return QuickCheck<false>(f) || CheckFunctionAs<false, false>(f);
}

// The depth-first walk of CheckFunctionAs keeps a depth per instruction
// and a list of paths to follow. A compiler's code needs neither: read in
// code order, an instruction is reached by falling through from the one
// before it or by a jump, and a jump back lands where the pass has already
// been. So one depth runs down each straight stretch of code, and only
// the jump targets keep the depth a path brought them. Every check
// CheckFunctionAs makes of a reached instruction is made here too (the
// stack's peak once, at the end); what the order of reading cannot
// settle (a jump back to code no path had reached yet) gives up, as does
// any fault, and leaves the function to CheckFunctionAs. Passing here
// means the same set of instructions is reached with the same depths, so
// CheckFunctionAs would pass too.
template <bool kPacked>
bool ScriptVerifier::QuickCheck(ScriptFunctionInfo& f) {
  if (f.start + 1 >= f.end) return false;
  for (uint32_t pc = f.entry; pc < f.start; ++pc)
    if (!DecodeTrace<kPacked>(pc)) return false;
  // The function's jumps, as CheckFunctionAs finds them; on giving up the
  // cursor stays at the first, where CheckFunctionAs looks again.
  if (jumpAt_ > jumps_.size() || (jumpAt_ > 0 && jumps_[jumpAt_ - 1] > f.start)) jumpAt_ = 0;
  while (jumpAt_ < jumps_.size() && jumps_[jumpAt_] <= f.start) ++jumpAt_;
  size_t lastJump = jumpAt_;
  std::vector<uint32_t>& targets = targets_;
  targets.clear();
  for (; lastJump < jumps_.size() && jumps_[lastJump] < f.end; ++lastJump) {
    const uint32_t to = View<kPacked>(jumps_[lastJump]).operand.Word();
    if (to <= f.start || to >= f.end) return false;
    targets.push_back(to);
  }
  if (!std::is_sorted(targets.begin(), targets.end())) std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  landing_.assign(targets.size(), kUnvisited);
  const uint32_t* const tg = targets.data();
  int32_t* const landing = landing_.data();
  const size_t nt = targets.size();

  const uint32_t globals = vm_.Image().GlobalCount();
  const uint32_t natives = vm_.Image().NativeCount();
  const StringPool* pool = vm_.Image().Strings();
  const uint32_t strings = pool != nullptr ? pool->Count() : 0;
  // A frame slot is a non-negative index below the frame's size.
  const uint32_t frameSlots = std::min<uint32_t>(f.frameSize, uint32_t{INT32_MAX} + 1);
  // Whether a reference to a variable (modes 0 to 2) names one that exists
  // with depth temporaries present (VarSlotOk's test).
  auto slotOk = [&](uint32_t word, uint32_t mode, int32_t depth) {
    if (mode == REF_GLOBAL) return word < globals;
    if (mode == REF_FRAME) return word < frameSlots;
    // REF_STACK: -depth <= index < 0.
    return 0u - word - 1u < static_cast<uint32_t>(depth);
  };

  // The instructions are read where they lie, packed or in the code array,
  // a stride apart: the opcode first, then the operand's low payload word and
  // its tag word (type, mode and count from the low byte up).
  static_assert(offsetof(ScriptInstruction, op) == 0 && offsetof(ScriptInstruction, operand) == 8 &&
                    sizeof(ScriptInstruction) == 24,
                "an instruction is its opcode, then its operand's payload and tag words");
  constexpr size_t kStride = kPacked ? kScriptInstructionFileSize : sizeof(ScriptInstruction);
  constexpr size_t kWordAt = kPacked ? 4 : 8;
  constexpr size_t kTagsAt = kPacked ? 8 : 16;
  const uint8_t* const code0 = opBytes_;
  const uint8_t* const codeEnd = code0 + kStride * f.end;
  const uint8_t* at = code0 + kStride * (f.start + 1);
  auto pcOf = [&](const uint8_t* p) { return static_cast<uint32_t>(static_cast<size_t>(p - code0) / kStride); };
  auto read32 = [](const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  int32_t depth = 0;
  int32_t peak = 0;
  size_t ti = 0;  // the first target past the instruction read: tg[0, ti) lie at or before it
  // Where a jump at pc lands with after values on the stack: a target ahead
  // takes the depth (or must match the one another path brought), one
  // behind must have been reached with it.
  auto land = [&](uint32_t pc, uint32_t to, int32_t after) {
    if (to > pc) {
      int32_t& seen = landing[std::lower_bound(tg + ti, tg + nt, to) - tg];
      if (seen == kUnvisited) seen = after;
      return seen == after;
    }
    return landing[std::lower_bound(tg, tg + ti, to) - tg] == after;
  };
  for (;;) {
    // at is reached, with depth values on the stack: on to the next target.
    const uint8_t* const runEnd = ti < nt ? code0 + kStride * tg[ti] : codeEnd;
    for (; at < runEnd; at += kStride) {
      const uint32_t tags = read32(at + kTagsAt);
      // OperandKindOk: a number, or a reference of mode 0 to 3.
      if (((tags >> 8) & 0xFF) >= kOperandModes[tags & 0xFF]) return false;
      const uint32_t op = std::min<uint32_t>(read32(at), kQuickOps - 1);
      const uint32_t step = kQuickSteps[op];
      if (depth < static_cast<int32_t>((step >> 8) & 0xFF)) return false;
      const int32_t before = depth;
      depth += static_cast<int32_t>(step) >> 24;
      peak = std::max(peak, depth);
      if ((step & 0xFF) == kQuickPlain) continue;
      const uint32_t word = read32(at + kWordAt);
      const uint32_t mode = (tags >> 8) & 0xFF;
      const int32_t count = static_cast<int32_t>(tags >> 16);
      // A reference to a variable (modes 0 to 2).
      const bool isVariable = (tags & 0xFF) == SVT_REFERENCE && mode <= REF_STACK;
      switch (static_cast<QuickMore>(step & 0xFF)) {
        case kQuickPushVar:
          if (isVariable && !slotOk(word, mode, before)) return false;
          break;
        case kQuickPushArray:
          if (!isVariable || !slotOk(word, mode, before)) return false;
          break;
        case kQuickStore:
          // The value is popped before a stack-relative slot is resolved.
          if (isVariable && !slotOk(word, mode, depth)) return false;
          break;
        case kQuickIndexed:
          if (!isVariable) return false;
          break;
        case kQuickString:
          if (word >= strings) return false;
          break;
        case kQuickCountString:
          if (static_cast<uint32_t>(count) >= strings) return false;
          break;
        case kQuickPushFunction:
          if (word >= known_ || CalleeAt(word) == nullptr) return false;
          break;
        case kQuickCall: {
          if (word >= known_) return false;
          const ScriptFunctionInfo* callee = CalleeAt(word);
          if (callee == nullptr || (!callee->broken && static_cast<uint32_t>(count) != callee->argc) ||
              before < count)
            return false;
          peak = std::max(peak, before + 2);
          depth = before - count + 1;
          break;
        }
        case kQuickCallNative:
          if (word >= natives || before < count) return false;
          depth = before - count + 1;
          peak = std::max(peak, depth);
          break;
        case kQuickCallIndirect:
          if (!isVariable || !slotOk(word, mode, before) || before < count) return false;
          peak = std::max(peak, before + 2);
          depth = before - count + 1;
          break;
        case kQuickReturn:
          if (depth != 0) return false;
          goto ended;
        case kQuickReturnValue:
          if (depth != 1) return false;
          goto ended;
        case kQuickJump:
          if (!land(pcOf(at), word, depth)) return false;
          goto ended;
        case kQuickBranch:
          if (!land(pcOf(at), word, depth)) return false;
          break;
        default:  // OpEnter
          return false;
      }
    }
    // The last instruction runs on: past the function's end, or into a
    // target, which must see the depth every other path brings.
    if (at == codeEnd) return false;
    if (landing[ti] != kUnvisited && landing[ti] != depth) return false;
    landing[ti++] = depth;
    continue;
  ended:
    // After a jump or a return, code runs again only where a jump ahead
    // landed; code before a target no jump ahead reached is not reached
    // (unless a jump back lands there, which gives up).
    for (;; ++ti) {
      if (ti == nt) {
        if (static_cast<uint32_t>(peak) > vm_.StackCount()) return false;
        f.maxDepth = static_cast<uint32_t>(peak);
        jumpAt_ = lastJump;
        return true;
      }
      if (landing[ti] != kUnvisited) break;
    }
    at = code0 + kStride * tg[ti];
    depth = landing[ti++];
  }
}

// An element address (what OpAddIndex leaves) is followed by the plain
// OpLoadThrough and OpStoreThrough only where the check proves its array
// still lives: the address was made in the same straight run of code, and
// nothing that could free an array (a call, a delete) or overwrite a
// temporary (a store through an address or into the stack, an indexed
// store) ran in between. Every other dereference takes the checked form,
// which looks the array up when it runs; so an address kept in a variable,
// passed along or held across a call can never reach freed storage.
void ScriptVerifier::ChooseDereferences(const ScriptFunctionInfo& f) {
  std::vector<uint8_t>& fresh = fresh_;
  bool flows = false;  // the previous instruction runs on into this one
  for (uint32_t pc = f.start + 1; pc < f.end; ++pc) {
    const int32_t depth = Depth(pc);
    if (depth == kUnvisited) {
      flows = false;
      continue;
    }
    // Where paths join, what each brought is unknown.
    if (!flows || target_[pc - base_] != 0 || fresh.size() != static_cast<size_t>(depth))
      fresh.assign(static_cast<size_t>(depth), 0);
    const ScriptInstruction& in = At(pc);
    const ScriptValue& v = in.operand;
    const int32_t pops = pops_[pc - base_];
    bool killAll = false;
    uint8_t pushed = 0;
    switch (in.op) {
      case OpLoadThrough:
        if (fresh[depth - 1] == 0) Set(pc, EK_LoadThroughChecked);
        break;
      case OpStoreThrough:
        if (fresh[depth - 2] == 0) Set(pc, EK_StoreThroughChecked);
        killAll = true;
        break;
      case OpAddIndex: pushed = 1; break;
      case OpPushVar:
        if (IsRef(v) && v.Mode() == REF_STACK) pushed = fresh[depth + SignedWord(v)];
        break;
      case OpStore: killAll = IsRef(v) && v.Mode() == REF_STACK; break;
      case OpCall:
      case OpCallNative:
      case OpCallIndirect:
      case OpFreeArray:
      case OpStoreIndexed:
        killAll = true;
        break;
      default:
        killAll = in.op >= OpAssert && in.op <= OpStepOff;
        break;
    }
    fresh.resize(static_cast<size_t>(depth - pops));
    if (killAll) std::fill(fresh.begin(), fresh.end(), 0);
    flows = in.op != OpJump && in.op != OpReturn && in.op != OpReturnValue;
    if (flows && pc + 1 < f.end && Depth(pc + 1) > depth - pops) fresh.push_back(pushed);
  }
}

// A push of a text that only a comparison, a join or a native call reads,
// next, lends it instead of copying it (the View kinds): the push and its
// reader lie in one straight run of code, and nothing between them could
// change or free the text (no store of any kind, call, delete, branch or
// trace instruction). Anything else that takes the value, or a value whose
// reader is not known (a jump target, a branch), keeps the copy. A native
// call that was lent texts is marked (its entry's c): the interpreter
// hands the texts on to a native bound as one that borrows them and makes
// the copies for any other, as the binding may change after this check.
// Only with fusion on: the plain form is what the fused one is compared
// with.
void ScriptVerifier::ChooseTextViews(const ScriptFunctionInfo& f) {
  enum : uint8_t { kLendsNone = 0, kLendsToReader = 1, kLendsRefused = 2 };
  std::vector<uint32_t>& lender = lender_;
  std::vector<uint8_t>& lends = lends_;
  lends.assign(f.end - base_, kLendsNone);
  auto refuse = [&](uint32_t slot) {
    if (slot != 0) lends[slot - 1 - base_] = kLendsRefused;
  };
  auto refuseAll = [&] {
    for (uint32_t& slot : lender) {
      refuse(slot);
      slot = 0;
    }
  };
  std::vector<uint32_t>& lentTo = lentTo_;
  lentTo.clear();
  bool flows = false;
  for (uint32_t pc = f.start + 1; pc < f.end; ++pc) {
    const int32_t depth = Depth(pc);
    if (depth == kUnvisited) {
      refuseAll();
      flows = false;
      continue;
    }
    if (!flows || target_[pc - base_] != 0 || lender.size() != static_cast<size_t>(depth)) {
      refuseAll();
      lender.assign(static_cast<size_t>(depth), 0);
    }
    const ScriptInstruction& in = At(pc);
    const int32_t pops = pops_[pc - base_];
    const uintptr_t kind = reinterpret_cast<uintptr_t>(Op(pc).handler);
    bool reader = false, killAll = false;
    switch (in.op) {
      case OpEqString: case OpNeString: case OpGtString: case OpLtString: case OpGeString:
      case OpLeString: case OpConcat:
        reader = true;
        break;
      case OpCallNative:
        // Its arguments are read before anything else happens; what the
        // native does may change any text below them.
        reader = true;
        killAll = true;
        break;
      case OpPushVar: killAll = kind == EK_PushStack; break;
      case OpStore: case OpStoreThrough: case OpStoreIndexed: case OpCall:
      case OpCallIndirect: case OpFreeArray: case OpJumpIfZero: case OpJumpIfNotZero:
      case OpPrint:
        killAll = true;
        break;
      default:
        killAll = in.op >= OpAssert && in.op <= OpStepOff;
        break;
    }
    for (int32_t k = 0; k < pops; ++k) {
      uint32_t slot = lender[static_cast<size_t>(depth - 1 - k)];
      if (slot == 0) continue;
      if (!reader) {
        refuse(slot);
      } else if (lends[slot - 1 - base_] == kLendsNone) {
        lends[slot - 1 - base_] = kLendsToReader;
        if (in.op == OpCallNative) lentTo.push_back(pc);
      }
    }
    lender.resize(static_cast<size_t>(depth - pops));
    if (killAll) refuseAll();
    flows = in.op != OpJump && in.op != OpReturn && in.op != OpReturnValue;
    if (flows && pc + 1 < f.end && Depth(pc + 1) > depth - pops) {
      const bool lendable = kind == EK_PushLocal || kind == EK_PushGlobal ||
                            kind == EK_PushString || kind == EK_LoadThrough;
      lender.push_back(lendable ? pc + 1 : 0);
    }
  }
  refuseAll();
  for (uint32_t pc = f.start + 1; pc < f.end; ++pc) {
    if (lends[pc - base_] != kLendsToReader) continue;
    ScriptDecodedOp& d = Op(pc);
    switch (reinterpret_cast<uintptr_t>(d.handler)) {
      case EK_PushLocal: d.handler = reinterpret_cast<const void*>(uintptr_t{EK_PushLocalView}); break;
      case EK_PushGlobal: d.handler = reinterpret_cast<const void*>(uintptr_t{EK_PushGlobalView}); break;
      case EK_PushString: d.handler = reinterpret_cast<const void*>(uintptr_t{EK_PushStringView}); break;
      default: d.handler = reinterpret_cast<const void*>(uintptr_t{EK_LoadThroughView}); break;
    }
  }
  for (uint32_t pc : lentTo) Op(pc).c = 1;
}

// A push of a local's text that joins extend and a store puts back in the
// same local (s = s + a + b) moves the text onto the stack instead of
// copying it, so that the joins can grow it in place. Between the push and
// the store the pushed value is only the left side of joins, nothing jumps
// or lands, and nothing could read the local: only pushes of other
// variables, constants and elements, natives, joins and arithmetic, in a
// function that makes no reference to its own frame (no AddFrameBase).
// Only with fusion on, as the lent texts.
void ScriptVerifier::ChooseTextMoves(const ScriptFunctionInfo& f) {
  for (uint32_t pc = f.start + 1; pc < f.end; ++pc)
    if (At(pc).op == OpAddFrameBase && Depth(pc) != kUnvisited) return;
  auto kindAt = [&](uint32_t pc) { return reinterpret_cast<uintptr_t>(Op(pc).handler); };
  for (uint32_t pc = f.start + 1; pc < f.end; ++pc) {
    if (At(pc).op != OpPushVar || Depth(pc) == kUnvisited ||
        (kindAt(pc) != EK_PushLocal && kindAt(pc) != EK_PushLocalView))
      continue;
    const uint32_t slot = At(pc).operand.Word();
    const int32_t at = Depth(pc);  // the pushed value's place on the stack
    for (uint32_t q = pc + 1; q < f.end; ++q) {
      const int32_t depth = Depth(q);
      if (depth == kUnvisited || target_[q - base_] != 0) break;
      const ScriptInstruction& in = At(q);
      const bool namesSlot = in.operand.Type() == SVT_REFERENCE && in.operand.Mode() == REF_FRAME &&
                             in.operand.Word() == slot;
      if (depth - pops_[q - base_] <= at) {
        // The instruction takes the pushed value: a join onto it goes on, the
        // store into the same local ends the run.
        if (in.op == OpConcat && depth == at + 2) continue;
        if (in.op == OpStore && depth == at + 1 && namesSlot && kindAt(q) == EK_StoreLocal)
          Op(pc).handler = reinterpret_cast<const void*>(uintptr_t{EK_PushLocalMove});
        break;
      }
      if (namesSlot) break;
      const uintptr_t kind = kindAt(q);
      bool reads;
      switch (in.op) {
        case OpPushConst: case OpPushString: case OpCallNative: case OpConcat: case OpAddIndex:
        case OpLoadThrough: case OpNop:
          reads = false;
          break;
        case OpPushVar:
          reads = kind != EK_PushLocal && kind != EK_PushLocalView && kind != EK_PushGlobal &&
                  kind != EK_PushGlobalView;
          break;
        case OpPushArray:
          reads = kind != EK_PushArrayLocal && kind != EK_PushArrayGlobal;
          break;
        default:
          // Arithmetic, comparisons and conversions.
          reads = !(in.op >= OpAddInt && in.op <= OpBitXorAlt);
          break;
      }
      if (reads) break;
    }
  }
}

ScriptRunState::~ScriptRunState() { delete debugger_; }

ScriptDebugger* ScriptRunState::Debugger() {
  if (debugger_ == nullptr) debugger_ = new ScriptDebugger();
  return debugger_;
}

bool ScriptRunState::CheckOnly(ScriptMachine& vm) {
  checked_ = false;
  failure_[0] = '\0';
  ScriptVerifier verifier(vm, *this);
  verifier.RunCheckOnly();
  return failure_[0] == '\0';
}

bool ScriptRunState::Prepare(ScriptMachine& vm) {
  const ScriptImage& image = vm.Image();
  uint32_t strings = image.Strings() != nullptr ? image.Strings()->Count() : 0;
  if (checked_ && codeSeen_ == image.Code() && codeCountSeen_ == image.CodeCount() &&
      globalCountSeen_ == image.GlobalCount() && nativeCountSeen_ == image.NativeCount() &&
      stringCountSeen_ == strings)
    return true;
  checked_ = true;
  codeSeen_ = image.Code();
  codeCountSeen_ = image.CodeCount();
  globalCountSeen_ = image.GlobalCount();
  nativeCountSeen_ = image.NativeCount();
  stringCountSeen_ = strings;
  failure_[0] = '\0';
  ScriptVerifier verifier(vm, *this);
  verifier.Run();
  return true;
}

const ScriptFunctionInfo* ScriptRunState::FunctionAt(uint32_t pc) const {
  auto it = std::upper_bound(functions_.begin(), functions_.end(), pc,
                             [](uint32_t p, const ScriptFunctionInfo& f) { return p < f.entry; });
  if (it == functions_.begin()) return nullptr;
  --it;
  return pc < it->end ? &*it : nullptr;
}

const ScriptFunctionInfo* ScriptRunState::FunctionStartingAt(uint32_t address) const {
  const ScriptFunctionInfo* f = FunctionAt(address);
  return (f != nullptr && address <= f->start) ? f : nullptr;
}

const char* ScriptRunState::Reason(const ScriptFunctionInfo& f) const {
  if (f.reason < 0 || static_cast<size_t>(f.reason) >= reasons_.size()) return "unknown fault";
  return reasons_[static_cast<size_t>(f.reason)].c_str();
}
