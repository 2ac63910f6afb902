// The interpreter loop: ScriptMachine::Run and the dispatch over the decoded
// instructions. The code checker (ScriptVerifier.cpp) has proven the stack
// depths, jump targets and constant indices, so the handlers check only what
// depends on values met at run time: division by zero and overflow, indices
// into arrays and variable areas, pointers, the stack room a call needs,
// and unbound natives. Joined texts are cut at their length limit.
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/TruncateToInt.h"
#include "script/NativeFunction.h"
#include "script/ScriptDebugger.h"
#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptMachine.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptStop.h"
#include "script/ScriptVMError.h"
#include "script/StringPool.h"
#include "script/TextOrder.h"
#include "script/TextPart.h"

namespace {

enum ExecStatus { kDone = kScriptExecDone, kFaulted = kScriptExecFaulted };

template <ScriptExecKind K>
inline constexpr uint32_t kScriptRunOf = ScriptRunLength(K);
// The element loads run one LoadThrough past their address forms.
static_assert(ScriptRunLength(EK_IndexLoad) == ScriptRunLength(EK_IndexAddr) + 1 &&
                  ScriptRunLength(EK_IndexLoadK) == ScriptRunLength(EK_IndexAddrK) + 1,
              "a load form is its address form and a LoadThrough");

constexpr size_t kMaxConcat = kScriptMaxConcat;

// The number a value holds for arithmetic and ordering: a text, a buffer or
// an array counts as 0, since its payload is an address that no script may
// read (the compiler never emits such code; a crafted program may).
[[gnu::always_inline]] inline uint32_t NumberWord(const ScriptValue& v) { return v.ExportWord(); }
[[gnu::always_inline]] inline int32_t NumberInt(const ScriptValue& v) { return v.NumberInt(); }
[[gnu::always_inline]] inline float NumberFloat(const ScriptValue& v) { return v.NumberFloat(); }
// An index or a count on the stack: an int (the usual case) as it stands,
// anything else as the arithmetic reads it.
[[gnu::always_inline]] inline int32_t IndexOf(const ScriptValue& v) {
  return __builtin_expect(v.Type() == SVT_INT, 1) ? v.Int() : v.NumberInt();
}
// The common case, tested first: ints (or empty values), whose payloads are
// numbers as they stand.
inline bool IntsOnly(const ScriptValue& a, const ScriptValue& b) {
  return (a.Type() | b.Type() | SVT_INT) == SVT_INT;
}

// The payload of a float result. Every NaN becomes the one NaN the
// processor makes for an invalid operation: which operand's NaN an addition
// or multiplication of two NaNs passes on depends on the order the compiler
// gave the operands, so the bits would differ between the fused and plain
// forms of an instruction, or between two builds of the program. The NaN
// is looked for by a branch the processor predicts (a NaN is rare), not by
// a conditional move: the word is ready as soon as the float is, and a loop
// of float arithmetic, each step waiting on the last, does not wait on the
// test as well.
[[gnu::always_inline]] inline uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  if (__builtin_expect(f != f, 0)) {
    // Kept a branch: the compiler would otherwise select with a
    // conditional move, which waits on the comparison.
    asm volatile("");
    w = 0xFFC00000u;
  }
  return w;
}

// What SetWordOf leaves in a target that held a value a copy does not take
// as it stands (a text whose storage goes): kept out of line so that the
// fused stores, whose targets hold numbers or nothing in the usual case,
// hold no register for it.
[[gnu::noinline, gnu::cold]] void ReplaceWithNumber(ScriptValue* target, uint32_t tags, uint32_t word) {
  target->Clear();
  target->InitTagged(word, tags);
}

// target.SetWordOf(number, word) where number holds an int or a float: a
// target that owns nothing (a number, an empty value, an object) takes the
// word and the tags in two stores.
[[gnu::always_inline]] inline void StoreNumber(ScriptValue* target, const ScriptValue& number, uint32_t word) {
  const uint32_t tags = number.TagWord();
  if (__builtin_expect(ScriptValue::IsPlainCopyType(target->Type()), 1))
    target->InitTagged(word, tags);
  else
    ReplaceWithNumber(target, tags, word);
}

inline float WordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// z P r for the outer operation P (an opcode) of an accumulation, with no
// jump table: the fuser pairs an integer operation only with an integer P
// and a float one with a float P, so each handler knows P's class. Integers
// pick add, subtract or multiply with conditional moves; a float computes
// only the one it needs. A float r is the inner result as the processor
// left it (INNER_ below): only the outer result becomes a payload word, so
// the inner one never leaves its register. That gives the same word: a NaN
// operand makes the outer result a NaN too, which FloatBits makes the one
// NaN whatever NaN the inner result was.
[[gnu::always_inline]] inline uint32_t AccumulateInt(uint32_t op, uint32_t z, uint32_t r) {
  uint32_t sum = z + (op == OpSubInt ? 0u - r : r);
  return op == OpMulInt ? z * r : sum;
}
[[gnu::always_inline]] inline uint32_t AccumulateFloat(uint32_t op, uint32_t z, float y) {
  const float x = WordFloat(z);
  return FloatBits(op == OpMulFloat ? x * y : op == OpSubFloat ? x - y : x + y);
}
#define ACCUMULATE_AddInt AccumulateInt
#define ACCUMULATE_SubInt AccumulateInt
#define ACCUMULATE_MulInt AccumulateInt
#define ACCUMULATE_DivInt AccumulateInt
#define ACCUMULATE_ModInt AccumulateInt
#define ACCUMULATE_AddFloat AccumulateFloat
#define ACCUMULATE_SubFloat AccumulateFloat
#define ACCUMULATE_MulFloat AccumulateFloat
#define ACCUMULATE_DivFloat AccumulateFloat

// The slot a reference value names for OpLoadThrough and OpStoreThrough: a
// global (mode 0) or an absolute stack slot below limit (mode 2, a variable
// passed by reference once OpAddFrameBase made its index absolute). Null for
// anything else.
ScriptValue* Referenced(const ScriptValue& ref, ScriptValue* globals, uint32_t globalCount,
                        ScriptValue* stack, const ScriptValue* limit) {
  if (ref.Type() != SVT_REFERENCE) return nullptr;
  uint32_t index = ref.Word();
  if (ref.Mode() == REF_GLOBAL) return index < globalCount ? &globals[index] : nullptr;
  if (ref.Mode() == REF_STACK) return index < static_cast<uint64_t>(limit - stack) ? &stack[index] : nullptr;
  return nullptr;
}

// Referenced, or the element an object value addresses while its array is
// live; null otherwise.
ScriptValue* LiveTarget(const ScriptValue& ref, const ScriptArrayTable& arrays, ScriptValue* globals,
                        uint32_t globalCount, ScriptValue* stack, const ScriptValue* limit) {
  if (ref.IsVmObject()) {
    ScriptValue* p = static_cast<ScriptValue*>(ref.VmObject());
    return arrays.HoldsElement(p, ref.Count()) ? p : nullptr;
  }
  return Referenced(ref, globals, globalCount, stack, limit);
}

// Joins below's text and the text b into below, cut at the length limit;
// false when it was cut (*length is then the length the join would have).
bool Concat(ScriptValue* below, const char* b, size_t* length) {
  const char* a = below->TextOrView();
  size_t la = std::strlen(a), lb = std::strlen(b);
  *length = la + lb;
  const bool cut = la + lb > kMaxConcat;
  if (cut) {
    // A text longer than the limit can come from a native or a peer.
    if (la > kMaxConcat) la = kMaxConcat;
    lb = kMaxConcat - la < lb ? kMaxConcat - la : lb;
  }
  if (below->Type() == SVT_STRING && below->Bits() != 0 && below->Count() >= la + lb + 1) {
    // The storage below holds is big enough: append in place.
    char* text = const_cast<char*>(a);
    std::memcpy(text + la, b, lb);
    text[la + lb] = '\0';
    return !cut;
  }
  char joined[kMaxConcat + 1];
  std::memcpy(joined, a, la);
  std::memcpy(joined + la, b, lb);
  joined[la + lb] = '\0';
  below->SetString(joined);
  return !cut;
}

// A word of the decoded code read afresh: where it equals a value just
// loaded, the compiler would otherwise use that value, and what depends on
// the word would wait on the value's load.
[[gnu::always_inline]] inline uint64_t KeptWord(const uint32_t& word) {
  uint64_t kept = word;
#if defined(__GNUC__)
  asm("" : "+r"(kept));
#endif
  return kept;
}

// The text in slot becomes its part of count bytes from position: the
// parts TextPartInPlace does not take from the table of one-character texts,
// kept apart so that the usual case saves and restores less.
[[gnu::noinline]] void TextPartInto(ScriptValue* slot, const char* text, int32_t position, int32_t count) {
  ScriptValue part;
  TextPart(text, position, count, &part);
  slot->Clear();
  slot->Swap(part);
}

// A native call of the text part with a constant count (the TextPart fused
// forms): when call, the call's own entry, is bound to NativeTextPart with
// its three arguments, the text in slot becomes its part from position, a
// character of it taken from the table of one-character texts with no call
// and no storage; false, with nothing done, for any other call. Kept out of
// the dispatch loop, whose register use would otherwise shift for every
// other handler.
[[gnu::noinline]] bool TextPartInPlace(const ScriptImage& image, const ScriptDecodedOp& call,
                                       ScriptValue* slot, const ScriptValue& position, uint32_t count) {
  if (image.Native(call.a)->Callback() != &NativeTextPart || call.b != 3) return false;
  const char* text = slot->TextOrView();
  const int32_t at = position.NumberInt();
  char c;
  if (count != 1 || !TextCharAt(text, at, &c)) {
    TextPartInto(slot, text, at, static_cast<int32_t>(count));
    return true;
  }
  slot->SetCharText(c);
  return true;
}

// The dispatch loop. With table set it only hands out its handler table.
int Execute(ScriptMachine* const machine, ScriptRunState* rs, uint32_t start, uint32_t mark,
            const void* const** table) {
  static const void* const kHandlers[] = {
#define SCRIPT_EXEC_LABEL(name) &&L_##name,
      SCRIPT_EXEC_KINDS(SCRIPT_EXEC_LABEL)
#undef SCRIPT_EXEC_LABEL
  };
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == EK_Count, "one handler per kind");
  if (table != nullptr) {
    *table = kHandlers;
    return kDone;
  }

  const ScriptImage& image = machine->Image();
  ScriptValue* const S = machine->Stack();
  ScriptValue* const stackEnd = S + machine->StackCount();
  ScriptValue* const G = image.GlobalCount() != 0 ? image.Global(0) : nullptr;
  const uint32_t globalCount = image.GlobalCount();
  const ScriptDecodedOp* const base = rs->Ops();
  const uint32_t codeCount = image.CodeCount();
  const ScriptInstruction* const code = image.Code();
  StringPool* const pool = image.Strings();
  ScriptArrayTable& arrays = rs->arrays;
  const uint8_t* const callEntries = rs->CallEntries();
  const uint32_t* const enterEntries = rs->EnterEntries();
  const uint32_t* const returnSites = rs->ReturnSites();
  ScriptDecodedOp* const sites = rs->CallSites();
  uint32_t* const secondCallees = rs->SecondCallees();

  // The instruction, stack and frame pointers stay in registers of their
  // own: left to itself the compiler keeps some of them in memory across
  // this large function, a load and a store on every dispatch.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  register ScriptValue* sp asm("r13") = S + machine->Sp();
  register ScriptValue* bp asm("r14") = S + machine->Bp();
  register const ScriptDecodedOp* ip asm("r15") = base + start;
#else
  ScriptValue* sp = S + machine->Sp();
  ScriptValue* bp = S + machine->Bp();
  const ScriptDecodedOp* ip = base + start;
#endif
  const ScriptValue* arrayVar;
  const ScriptValue* callee;
  // The array and index of an element of a member array at a sum
  // (o.a[i + 1]), for the read its forms share.
  ScriptValue* sumArray;
  int32_t sumIndex;
  // The row width of an element of a member array in a row (o.a[r * o.n
  // + c]), for the read its forms share.
  const ScriptValue* rowWidth;
  bool returnValue;
  // A native's result and a returning function's result pass through this
  // one value, empty between uses (declared here: a computed goto may not
  // leave the scope of a value with a destructor).
  ScriptValue temp;

#define DISPATCH() goto* (ip++)->handler
#define OP (ip[-1])
#define PC_NOW static_cast<uint32_t>(ip - 1 - base)
#define SYNC()                                   \
  do {                                           \
    machine->SetSp(static_cast<uint32_t>(sp - S));    \
    machine->SetBp(static_cast<uint32_t>(bp - S));    \
    machine->SetPc(static_cast<uint32_t>(ip - base)); \
  } while (0)
#define FAULT(...)                            \
  do {                                        \
    SYNC();                                   \
    ScriptReportFault(*machine, *rs, PC_NOW, __VA_ARGS__); \
    return kFaulted;                          \
  } while (0)
// A stop asked from outside (ScriptStop.h) is looked for before every jump
// that may lead back (the twins of the kinds that jump, ScriptExecKinds.h)
// and every call, so no script runs on for ever: the instruction at PC_NOW
// has not run its jump or call yet. A jump ahead cannot close a loop and
// never looks.
#define POLL_STOP()                                         \
  do {                                                      \
    if (__builtin_expect(script_stop::Asked(), 0)) goto stop_asked; \
  } while (0)
// Goes on at next when holds, else jumps to target: BRANCH for a target
// ahead, BRANCH_Back (in the twins) for one that may lie behind.
#define BRANCH(holds, next, target) \
  do {                              \
    if (holds) {                    \
      ip = (next);                  \
    } else {                        \
      ip = base + (target);         \
    }                               \
  } while (0)
#define BRANCH_Back(holds, next, target) \
  do {                                   \
    if (holds) {                         \
      ip = (next);                       \
    } else {                             \
      POLL_STOP();                       \
      ip = base + (target);              \
    }                                    \
  } while (0)
// The plain arithmetic and comparisons: numbers (the usual case) change in
// place; anything else takes the general path.
#define BINARY_WORD(expr)                             \
  do {                                                \
    ScriptValue* t = sp - 1;                          \
    ScriptValue* b = sp - 2;                          \
    uint32_t x = b->Word(), y = t->Word();            \
    if (__builtin_expect(IntsOnly(*b, *t), 1)) {      \
      b->SetNumberWord(expr);                         \
      t->ClearPlain();                                \
    } else {                                          \
      x = NumberWord(*b);                             \
      y = NumberWord(*t);                             \
      b->SetWord(expr);                               \
      t->Clear();                                     \
    }                                                 \
    --sp;                                             \
  } while (0)
#define BINARY_FLOAT(expr)                                          \
  do {                                                              \
    ScriptValue* t = sp - 1;                                        \
    ScriptValue* b = sp - 2;                                        \
    float x = NumberFloat(*b), y = NumberFloat(*t);                 \
    if (__builtin_expect(b->IsNumberOrEmpty() && t->IsNumberOrEmpty(), 1)) { \
      b->SetNumberWord(FloatBits(expr));                            \
      t->ClearPlain();                                              \
    } else {                                                        \
      b->SetWord(FloatBits(expr));                                  \
      t->Clear();                                                   \
    }                                                               \
    --sp;                                                           \
  } while (0)
#define COMPARE(expr)                                               \
  do {                                                              \
    ScriptValue* t = sp - 1;                                        \
    ScriptValue* b = sp - 2;                                        \
    int32_t r = (expr);                                             \
    b->SetFreshInt(r);                                              \
    t->Clear();                                                     \
    --sp;                                                           \
  } while (0)
// The instructions a fused kind's run covers, from the table of forms, and
// how many follow the first.
#define RUN(kind) (kScriptRunOf<EK_##kind>)
#define SKIP(kind) (RUN(kind) - 1)
// A fault of the instruction at offset at inside a fused run.
#define FAULT_AT(at, ...)   \
  do {                      \
    ip += (at);             \
    FAULT(__VA_ARGS__);     \
  } while (0)
// The arithmetic of the fused forms on payload words: r = x O y, faulting
// as the instruction at offset at of the run would.
#define ARITH_AddInt(r, x, y, at) r = (x) + (y)
#define ARITH_SubInt(r, x, y, at) r = (x) - (y)
#define ARITH_MulInt(r, x, y, at) r = (x) * (y)
#define ARITH_DivInt(r, x, y, at)                                                      \
  do {                                                                                 \
    int32_t n_ = static_cast<int32_t>(x), d_ = static_cast<int32_t>(y);                \
    if (d_ == 0) FAULT_AT(at, "integer division by zero (%d / 0)", n_);               \
    if (d_ == -1 && n_ == INT32_MIN) FAULT_AT(at, "integer division overflow (%d / -1)", n_); \
    r = static_cast<uint32_t>(n_ / d_);                                                \
  } while (0)
#define ARITH_ModInt(r, x, y, at)                                                      \
  do {                                                                                 \
    int32_t n_ = static_cast<int32_t>(x), d_ = static_cast<int32_t>(y);                \
    if (d_ == 0) FAULT_AT(at, "integer remainder by zero (%d %% 0)", n_);             \
    r = d_ == -1 ? 0u : static_cast<uint32_t>(n_ % d_);                                \
  } while (0)
#define ARITH_AddFloat(r, x, y, at) r = FloatBits(WordFloat(x) + WordFloat(y))
#define ARITH_SubFloat(r, x, y, at) r = FloatBits(WordFloat(x) - WordFloat(y))
#define ARITH_MulFloat(r, x, y, at) r = FloatBits(WordFloat(x) * WordFloat(y))
#define ARITH_DivFloat(r, x, y, at) r = FloatBits(WordFloat(x) / WordFloat(y))
// The inner operation of an accumulation (z = z P (x O y)), declared and
// worked out by INNER(O, r, x, y, at): an int one as ARITH_ makes it, a
// float one left a float, for AccumulateFloat to finish.
#define INNER(O, r, x, y, at) INNER_##O(r, x, y, at)
#define INNER_AddInt(r, x, y, at) uint32_t r; ARITH_AddInt(r, x, y, at)
#define INNER_SubInt(r, x, y, at) uint32_t r; ARITH_SubInt(r, x, y, at)
#define INNER_MulInt(r, x, y, at) uint32_t r; ARITH_MulInt(r, x, y, at)
#define INNER_DivInt(r, x, y, at) uint32_t r; ARITH_DivInt(r, x, y, at)
#define INNER_ModInt(r, x, y, at) uint32_t r; ARITH_ModInt(r, x, y, at)
#define INNER_AddFloat(r, x, y, at) const float r = WordFloat(x) + WordFloat(y)
#define INNER_SubFloat(r, x, y, at) const float r = WordFloat(x) - WordFloat(y)
#define INNER_MulFloat(r, x, y, at) const float r = WordFloat(x) * WordFloat(y)
#define INNER_DivFloat(r, x, y, at) const float r = WordFloat(x) / WordFloat(y)
// The comparisons of the fused loop tests on the whole payloads xb and yb,
// as the plain comparison instructions make them.
#define REL_INT(xb, yb, rel) \
  (static_cast<int32_t>(static_cast<uint32_t>(xb)) rel static_cast<int32_t>(static_cast<uint32_t>(yb)))
#define REL_FLOAT(xb, yb, rel) \
  (WordFloat(static_cast<uint32_t>(xb)) rel WordFloat(static_cast<uint32_t>(yb)))
// Which values the fused loop tests read in place: equality compares whole
// payloads (objects by identity); ordering reads numbers, and an array's
// address counts as 0 there, so arrays take the plain instructions.
#define CMP_READS_EQ(v) ScriptValue::IsPlainCopyType((v).Type())
#define CMP_READS_ORDER(v) (ScriptValue::IsPlainCopyType((v).Type()) && !(v).IsVmObject())
#define CMP_READS_LtInt CMP_READS_ORDER
#define CMP_READS_LeInt CMP_READS_ORDER
#define CMP_READS_GtInt CMP_READS_ORDER
#define CMP_READS_GeInt CMP_READS_ORDER
#define CMP_READS_EqInt CMP_READS_EQ
#define CMP_READS_NeInt CMP_READS_EQ
#define CMP_READS_LtFloat CMP_READS_ORDER
#define CMP_READS_LeFloat CMP_READS_ORDER
#define CMP_READS_GtFloat CMP_READS_ORDER
#define CMP_READS_GeFloat CMP_READS_ORDER
#define CMP_READS_EqFloat CMP_READS_ORDER
#define CMP_READS_NeFloat CMP_READS_ORDER
#define CMP_LtInt(xb, yb) REL_INT(xb, yb, <)
#define CMP_LeInt(xb, yb) REL_INT(xb, yb, <=)
#define CMP_GtInt(xb, yb) REL_INT(xb, yb, >)
#define CMP_GeInt(xb, yb) REL_INT(xb, yb, >=)
#define CMP_EqInt(xb, yb) ((xb) == (yb))
#define CMP_NeInt(xb, yb) ((xb) != (yb))
#define CMP_LtFloat(xb, yb) REL_FLOAT(xb, yb, <)
#define CMP_LeFloat(xb, yb) REL_FLOAT(xb, yb, <=)
#define CMP_GtFloat(xb, yb) REL_FLOAT(xb, yb, >)
#define CMP_GeFloat(xb, yb) REL_FLOAT(xb, yb, >=)
#define CMP_EqFloat(xb, yb) REL_FLOAT(xb, yb, ==)
#define CMP_NeFloat(xb, yb) REL_FLOAT(xb, yb, !=)
// The operand of a comparison as the plain instruction reads it: equality
// compares whole payloads, ordering the number a value holds.
#define CMP_ARG_EQ(v) ((v).Bits())
#define CMP_ARG_ORDER(v) static_cast<uint64_t>(NumberWord(v))
#define CMP_ARG_LtInt CMP_ARG_ORDER
#define CMP_ARG_LeInt CMP_ARG_ORDER
#define CMP_ARG_GtInt CMP_ARG_ORDER
#define CMP_ARG_GeInt CMP_ARG_ORDER
#define CMP_ARG_EqInt CMP_ARG_EQ
#define CMP_ARG_NeInt CMP_ARG_EQ
#define CMP_ARG_LtFloat CMP_ARG_ORDER
#define CMP_ARG_LeFloat CMP_ARG_ORDER
#define CMP_ARG_GtFloat CMP_ARG_ORDER
#define CMP_ARG_GeFloat CMP_ARG_ORDER
#define CMP_ARG_EqFloat CMP_ARG_ORDER
#define CMP_ARG_NeFloat CMP_ARG_ORDER
#define CMP_INT(rel)                                                                  \
  COMPARE((__builtin_expect(IntsOnly(*b, *t), 1) ? b->Int() rel t->Int()               \
                                                 : NumberInt(*b) rel NumberInt(*t)) ? 1 : 0)
// Equality looks at the whole payload: numbers keep the upper half zero,
// and two objects are equal only when they are the same.
#define CMP_BITS(rel) COMPARE(b->Bits() rel t->Bits() ? 1 : 0)
#define CMP_FLOAT(rel) COMPARE(NumberFloat(*b) rel NumberFloat(*t) ? 1 : 0)
// A comparison of texts gives a plain int: nothing of what its operands
// held (a text copied over an element's address keeps that address's mode,
// a lent one does not) stays in it.
#define CMP_STRING(rel)                                                    \
  do {                                                                     \
    ScriptValue* t = sp - 1;                                               \
    ScriptValue* b = sp - 2;                                               \
    int32_t r = TextOrder(b->TextOrView(), t->TextOrView()) rel 0 ? 1 : 0;    \
    t->Clear();                                                            \
    b->SetFreshInt(r);                                                     \
    --sp;                                                                  \
  } while (0)

  DISPATCH();

stop_asked:
  SYNC();
  ScriptReportStop(*machine, *rs, PC_NOW);
  return kFaulted;
L_Bad: {
  const ScriptFunctionInfo* f = rs->FunctionAt(PC_NOW);
  if (f != nullptr && f->broken)
    FAULT("the function at %u failed the code check (%s)", f->entry, rs->Reason(*f));
  FAULT("instruction %u lies in no function", PC_NOW);
}
L_Nop:
  DISPATCH();
L_Pop:
  (--sp)->Clear();
  DISPATCH();
L_PushGlobal:
  sp->InitFrom(G[OP.a]);
  ++sp;
  DISPATCH();
L_PushLocal:
  sp->InitFrom(bp[OP.a]);
  ++sp;
  DISPATCH();
L_PushStack:
  sp->InitFrom(sp[static_cast<int32_t>(OP.a)]);
  ++sp;
  DISPATCH();
  // The pushes whose text a comparison or a join reads next (the code check
  // chose them): the text is read where it lives.
L_PushLocalView: {
  sp->InitViewOf(bp[OP.a]);
  ++sp;
  DISPATCH();
}
L_PushLocalMove: {
  // The local gets its text back from the store that ends the run; any
  // other value is copied as PushLocal copies it.
  ScriptValue& v = bp[OP.a];
  if (v.Type() == SVT_STRING)
    sp->MoveFrom(v);
  else
    sp->InitFrom(v);
  ++sp;
  DISPATCH();
}
L_PushGlobalView: {
  sp->InitViewOf(G[OP.a]);
  ++sp;
  DISPATCH();
}
L_PushStringView:
  sp->SetTextView(pool->Get(OP.a));
  ++sp;
  DISPATCH();
L_LoadThroughView: {
  ScriptValue* t = sp - 1;
  const ScriptValue* source = static_cast<const ScriptValue*>(t->VmObject());
  if (source == nullptr) source = Referenced(*t, G, globalCount, S, t);
  if (source == nullptr) FAULT("read through a value that is not an array element");
  t->InitViewOf(*source);
  DISPATCH();
}
L_PushOperand:
  sp->InitFrom(code[PC_NOW].operand);
  ++sp;
  DISPATCH();
L_PushNumber:
  sp->InitTagged(OP.a, OP.b);
  ++sp;
  DISPATCH();
L_PushString:
  sp->SetString(pool->Get(OP.a));
  ++sp;
  DISPATCH();
L_NewArray: {
  ScriptValue* first = arrays.New(static_cast<int32_t>(OP.a));
  if (first != nullptr)
    sp->SetVmObject(first);
  else
    sp->SetObjectHandle(0);
  ++sp;
  DISPATCH();
}
L_NewArrayTop: {
  ScriptValue* t = sp - 1;
  ScriptValue* first = arrays.New(IndexOf(*t));
  if (first != nullptr)
    t->SetVmObject(first);
  else
    t->SetObjectHandle(0);
  DISPATCH();
}
// A variable's slot a + index, which must lie in [c, b): the fixed array
// the index selects in (the instruction's count), or the whole area.
#define INDEXED_FAULT(i, index, area, limit)                                                   \
  do {                                                                                         \
    if (code[PC_NOW].operand.Count() != 0)                                                     \
      FAULT("array index %d out of range (%s slots %u to %u)", (i), area, OP.c, OP.b - 1);     \
    FAULT("array index %d out of range (%s slot %" PRId64 " of %u)", (i), area, index, limit); \
  } while (0)
L_PushIndexedGlobal: {
  ScriptValue* t = sp - 1;
  const int32_t i = IndexOf(*t);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  if (index < static_cast<int64_t>(OP.c) || index >= static_cast<int64_t>(OP.b))
    INDEXED_FAULT(i, index, "global", globalCount);
  if (__builtin_expect(t->Type() != SVT_INT, 0)) t->Clear();
  t->InitFrom(G[index]);
  DISPATCH();
}
L_PushIndexedLocal: {
  ScriptValue* t = sp - 1;
  const int32_t i = IndexOf(*t);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  if (index < static_cast<int64_t>(OP.c) || index >= static_cast<int64_t>(OP.b))
    INDEXED_FAULT(i, index, "frame", OP.b);
  if (__builtin_expect(t->Type() != SVT_INT, 0)) t->Clear();
  t->InitFrom(bp[index]);
  DISPATCH();
}
L_PushIndexedStack: {
  ScriptValue* t = sp - 1;
  const int32_t i = IndexOf(*t);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  if (index < (bp + OP.b) - sp || index >= 0 || (OP.c != 0 && static_cast<uint32_t>(i) >= OP.c))
    FAULT("array index %d out of range (stack slot %" PRId64 ")", i, index);
  if (__builtin_expect(t->Type() != SVT_INT, 0)) t->Clear();
  t->InitFrom(sp[index]);
  DISPATCH();
}
L_PushArrayGlobal:
  arrayVar = &G[OP.a];
  goto push_array;
L_PushArrayLocal:
  arrayVar = &bp[OP.a];
  goto push_array;
L_PushArrayStack:
  arrayVar = &sp[static_cast<int32_t>(OP.a)];
push_array:
  // The array the variable points to (with the element index an element's
  // address keeps), not a copy of it. Anything that is not an array the
  // machine made is at most a handle and is never followed.
  if (arrayVar->IsVmObject())
    sp->InitVmObjectFrom(*arrayVar);
  else
    sp->SetObjectHandle(ScriptValue::IsOwningType(arrayVar->Type()) ? 0 : arrayVar->Word());
  ++sp;
  DISPATCH();
L_AddFrameBase:
  sp[-1].SetWord(sp[-1].Word() + static_cast<uint32_t>(bp - S));
  DISPATCH();
  // A call of the function whose first instruction is entry, OP.b
  // arguments on the stack: the links to the caller go above them. When
  // entry is the callee's OpEnter and the frame fits, the call does the
  // entry's work too: the links go above the callee's locals (free slots,
  // already empty) at once and its first instruction runs next.
  // Keeps sp out of the arithmetic on a value loaded from the code: a
  // function without locals (the usual callee) leaves it as it was, and the
  // stack operations that follow need not wait for the loads of the
  // callee's entry (an add of the loaded count, 0 or not, would make them).
#if defined(__GNUC__)
#define SP_UNCHANGED() asm("" : "+r"(sp))
#else
#define SP_UNCHANGED() ((void)0)
#endif
// The stack-room rule at a function's entry, stated once: the frame's
// slots (its locals and the most temporaries it holds, calls included) fit
// between the stack's top and its end, with the links to the caller, when
// they are not pushed yet, below them.
#define FRAME_FITS(slots, linksToPush) \
  (static_cast<size_t>(slots) + (linksToPush) <= static_cast<size_t>(stackEnd - sp))
#define ENTER_FITS(entry) FRAME_FITS((entry)->b, 2)
#define ENTER_AT(entry)                                                  \
  do {                                                                   \
    ScriptValue* newBp = sp - OP.b;                                      \
    if (__builtin_expect((entry)->a != 0, 0)) {                          \
      sp += (entry)->a;                                                  \
    } else {                                                             \
      SP_UNCHANGED();                                                    \
    }                                                                    \
    sp[0].InitReference(static_cast<uint32_t>(bp - S), REF_FRAME);      \
    sp[1].InitReference(OP.d, REF_CODE);                                 \
    sp += 2;                                                             \
    bp = newBp;                                                          \
    ip = (entry) + 1;                                                    \
    DISPATCH();                                                          \
  } while (0)
#define CALL_INTO(entryAt)                                               \
  do {                                                                   \
    const ScriptDecodedOp* entry = (entryAt);                            \
    if (entry->handler == &&L_Enter && ENTER_FITS(entry)) ENTER_AT(entry); \
    ScriptValue* newBp = sp - OP.b;                                      \
    sp[0].InitReference(static_cast<uint32_t>(bp - S), REF_FRAME);      \
    sp[1].InitReference(OP.d, REF_CODE);                                 \
    sp += 2;                                                             \
    bp = newBp;                                                          \
    ip = entry;                                                          \
    DISPATCH();                                                          \
  } while (0)
L_Call:
  POLL_STOP();
  CALL_INTO(base + OP.a);
L_Enter: {
  // One check covers the whole frame: the locals and the most temporaries
  // the function ever holds (calls included) must fit.
  if (!FRAME_FITS(OP.b, 0))
    FAULT("stack overflow (%u slots needed, %u left)", OP.b,
          static_cast<uint32_t>(stackEnd - sp));
  uint32_t locals = OP.a;
  if (locals != 0) {
    uint32_t savedBp = sp[-2].Word();
    uint32_t ret = sp[-1].Word();
    sp[-2].ClearPlain();
    sp[-1].ClearPlain();
    sp += locals;
    sp[-2].InitReference(savedBp, REF_FRAME);
    sp[-1].InitReference(ret, REF_CODE);
  }
  DISPATCH();
}
L_CallNative: {
  NativeFunction* native = image.Native(OP.a);
  NativeCallback callback = native->Callback();
  if (callback == nullptr) FAULT("call of the native '%s', which no library bound", native->Name());
  uint32_t argc = OP.b;
  ScriptValue* args = sp - argc;
  // Texts the code check lent to this call: a native that does not borrow
  // them gets its copies, as the plain pushes would have made them.
  if (OP.c != 0 && !native->BorrowsTexts())
    for (uint32_t i = 0; i < argc; ++i) args[i].OwnViewedText();
  SYNC();
  machine->SetBp(static_cast<uint32_t>(args - S));
  int32_t outerArgc = rs->nativeArgc;
  rs->nativeArgc = static_cast<int32_t>(argc);
  callback(native->Holder(), *machine, static_cast<int32_t>(argc), args, &temp);
  rs->nativeArgc = outerArgc;
  machine->SetBp(static_cast<uint32_t>(bp - S));
  if (rs->faulted) {
    // A script call the native made faulted: abandon this one too.
    temp.Clear();
    return kFaulted;
  }
  while (sp > args) (--sp)->Clear();
  sp->Swap(temp);
  ++sp;
  DISPATCH();
}
  // A call through a function value. The site keeps the callees it entered
  // (ScriptRunState::CallSites): a value of type reference whose whole
  // payload (so no pointer's upper half passes) names one of them goes on
  // as a direct call of it does, the callee's address read again from where
  // the site keeps it (KEPT), so that what runs next waits on a predicted
  // branch, not on the load of the value. Anything else takes the miss path
  // below, which checks the value and may keep it.
#define KEPT(word) KeptWord(word)
#define CALL_THROUGH(calleeAt, miss)                                     \
  do {                                                                   \
    POLL_STOP();                                                         \
    const ScriptValue& value = (calleeAt);                               \
    CALL_KEPT(value.Type(), value.Bits(), miss);                         \
  } while (0)
  // The same for a value of type type and payload bits already read (the
  // value the call's variable holds).
#define CALL_KEPT(type, bits, miss)                                      \
  do {                                                                   \
    const uint64_t at = (bits);                                          \
    if (__builtin_expect((type) == SVT_REFERENCE, 1)) {                  \
      const uint64_t first = KEPT(OP.c);                                 \
      if (__builtin_expect(at == first, 1)) {                            \
        const ScriptDecodedOp* entry = base + first;                     \
        if (__builtin_expect(ENTER_FITS(entry), 1)) ENTER_AT(entry);      \
      } else {                                                           \
        const uint64_t second = KEPT(secondCallees[OP.d]);               \
        if (at == second) {                                              \
          const ScriptDecodedOp* entry = base + second;                  \
          if (__builtin_expect(ENTER_FITS(entry), 1)) ENTER_AT(entry);    \
        }                                                                \
      }                                                                  \
    }                                                                    \
    goto miss;                                                           \
  } while (0)
  // The check of a call through a value when the site keeps none of it
  // (keep says what to do with a value that passes): the value is a
  // reference (of any mode: a function value read back from a compiled file
  // has lost its mode), inside the code (the whole payload compared),
  // where the OpEnter of a checked function that takes OP.b parameters
  // lies (one load from the table of such entries, whose other addresses
  // hold a count no call passes). Anything else (the entry of a function
  // with a trace prologue among them) takes the full look-up below, which
  // says why a value cannot be called.
#define CALL_CHECKED(calleeAt, slow, keep)                               \
  do {                                                                   \
    const ScriptValue& value = (calleeAt);                               \
    CALL_CHECKED_BITS(value.Type(), value.Bits(), slow, keep);           \
  } while (0)
  // The same for a value of type type and payload bits already read.
#define CALL_CHECKED_BITS(type, bits, slow, keep)                        \
  do {                                                                   \
    const uint64_t at = (bits);                                          \
    if (__builtin_expect((type) == SVT_REFERENCE && at < codeCount &&    \
                             enterEntries[at] == OP.b, 1)) {              \
      keep;                                                              \
      const ScriptDecodedOp* entry = base + at;                          \
      if (__builtin_expect(ENTER_FITS(entry), 1)) ENTER_AT(entry);        \
    }                                                                    \
    goto slow;                                                           \
  } while (0)
  // A callee that passed the check, kept in the first free place of the
  // site; a site that has both taken and meets a third becomes its Many
  // kind, which keeps none and checks every value (a branch on the kept
  // callees would be mispredicted there as often as not).
#define KEEP_CALLEE(many)                                                \
  do {                                                                   \
    ScriptDecodedOp& site = sites[OP.d - 1];                             \
    uint32_t& second = secondCallees[OP.d];                              \
    if (at != site.c && at != second) {                                  \
      if (site.c == codeCount)                                           \
        site.c = static_cast<uint32_t>(at);                              \
      else if (second == codeCount)                                      \
        second = static_cast<uint32_t>(at);                              \
      else                                                               \
        site.handler = (many);                                           \
    }                                                                    \
  } while (0)
  // The full look-up finds the value again: the usual case keeps nothing
  // for it (FORGET_OPERANDS hides that the operands were read already, so
  // the compiler holds no register for this path in the usual one).
#if defined(__GNUC__)
#define FORGET_OPERANDS() asm("" : "+r"(ip))
#else
#define FORGET_OPERANDS() ((void)0)
#endif
L_CallIndirectGlobal:
  CALL_THROUGH(G[OP.a], call_miss_global);
L_CallIndirectLocal:
  CALL_THROUGH(bp[OP.a], call_miss_local);
L_CallIndirectStack:
  CALL_THROUGH(sp[static_cast<int32_t>(OP.a)], call_miss_stack);
call_through_global:
  FORGET_OPERANDS();
  callee = &G[OP.a];
  goto call_indirect;
call_through_local:
  FORGET_OPERANDS();
  callee = &bp[OP.a];
  goto call_indirect;
call_through_stack:
  FORGET_OPERANDS();
  callee = &sp[static_cast<int32_t>(OP.a)];
call_indirect: {
  // A value that names where a checked function of that many parameters
  // starts goes on as a direct call of it does. Anything else is looked
  // up, to say why it cannot be called.
  if (__builtin_expect(callee->Type() != SVT_REFERENCE || callee->Word() >= codeCount ||
                           callEntries[callee->Word()] != OP.b + 1,
                       0)) {
    if (callee->Type() != SVT_REFERENCE)
      FAULT("call through a value of type %u, not a function", callee->Type());
    const ScriptFunctionInfo* f = rs->FunctionStartingAt(callee->Word());
    if (f == nullptr) FAULT("call through a pointer to %u, where no function starts", callee->Word());
    if (f->broken)
      FAULT("call of the function at %u, which failed the code check (%s)", f->entry,
            rs->Reason(*f));
    if (f->argc != OP.b)
      FAULT("call with %u arguments of the function at %u, which takes %u", OP.b, f->entry,
            f->argc);
  }
  CALL_INTO(base + callee->Word());
}
L_Return:
  returnValue = false;
  goto do_return;
L_ReturnValue:
  returnValue = true;
do_return: {
  // The result, if any, waits above the links while the frame is cleared.
  ScriptValue* links = returnValue ? sp - 1 : sp;
  ScriptValue* ret = links - 1;
  ScriptValue* saved = links - 2;
  uint32_t retPc = ret->Word();
  uint32_t savedBp = saved->Word();
  // The frame's links live above its locals, where only a write through a
  // reference could reach them; check them before trusting them. A return
  // into the code must land right after a call, with the stack exactly as
  // that call left it.
  if (ret->Type() != SVT_REFERENCE || ret->Mode() != REF_CODE ||
      saved->Type() != SVT_REFERENCE || saved->Mode() != REF_FRAME ||
      savedBp > static_cast<uint32_t>(bp - S))
    FAULT("the frame's return links were overwritten");
  // Any other return lands right after a call, of any kind, that left the
  // stack as this frame stands: the table of return sites holds, for each
  // address, the frame height of the call before it, or a height no frame
  // has.
  if (retPc != mark &&
      __builtin_expect(retPc >= codeCount ||
                           returnSites[retPc] != static_cast<uint32_t>(bp - S) - savedBp,
                       0))
    FAULT("return to %u, which follows no call of this function", retPc);
  ret->ClearPlain();
  saved->ClearPlain();
  ScriptValue* frame = saved;
  for (uint32_t n = OP.a; n != 0; --n) (--frame)->Clear();
  // The result (or the empty value) takes the frame's first slot.
  if (returnValue) frame->MoveFrom(*links);
  sp = frame + 1;
  bp = S + savedBp;
  if (retPc == mark) {
    SYNC();
    return kDone;
  }
  ip = base + retPc;
  DISPATCH();
}
L_PushFunction:
  sp->SetReference(OP.a, REF_CODE);
  ++sp;
  DISPATCH();
  // The twins of the plain jumps look for a stop when they jump, then run
  // as the jumps ahead.
L_Jump_Back:
  POLL_STOP();
L_Jump:
  ip = base + OP.a;
  DISPATCH();
L_JumpIfZero_Back:
  if (sp[-1].Bits() == 0) POLL_STOP();
L_JumpIfZero: {
  --sp;
  bool zero = sp->Bits() == 0;
  sp->Clear();
  if (zero) ip = base + OP.a;
  DISPATCH();
}
L_JumpIfNotZero_Back:
  if (sp[-1].Bits() != 0) POLL_STOP();
L_JumpIfNotZero: {
  --sp;
  bool zero = sp->Bits() == 0;
  sp->Clear();
  if (!zero) ip = base + OP.a;
  DISPATCH();
}
L_StoreGlobal:
  --sp;
  G[OP.a].TakeFrom(*sp);
  DISPATCH();
L_StoreLocal:
  --sp;
  bp[OP.a].TakeFrom(*sp);
  DISPATCH();
L_StoreStack:
  --sp;
  sp[static_cast<int32_t>(OP.a)].Assign(*sp);
  sp->Clear();
  DISPATCH();
L_StoreNowhere:
  (--sp)->Clear();
  DISPATCH();
L_StoreIndexedGlobal: {
  int32_t i = IndexOf(sp[-2]);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  if (index < static_cast<int64_t>(OP.c) || index >= static_cast<int64_t>(OP.b))
    INDEXED_FAULT(i, index, "global", globalCount);
  G[index].TakeFrom(sp[-1]);
  sp[-2].Clear();
  sp -= 2;
  DISPATCH();
}
L_StoreIndexedLocal: {
  int32_t i = IndexOf(sp[-2]);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  if (index < static_cast<int64_t>(OP.c) || index >= static_cast<int64_t>(OP.b))
    INDEXED_FAULT(i, index, "frame", OP.b);
  bp[index].TakeFrom(sp[-1]);
  sp[-2].Clear();
  sp -= 2;
  DISPATCH();
}
L_StoreIndexedStack: {
  int32_t i = IndexOf(sp[-2]);
  int64_t index = static_cast<int64_t>(static_cast<int32_t>(OP.a)) + i;
  // Never the two operands themselves, which the store pops.
  if (index < (bp + OP.b) - sp || index >= -2 || (OP.c != 0 && static_cast<uint32_t>(i) >= OP.c))
    FAULT("array index %d out of range (stack slot %" PRId64 ")", i, index);
  sp[index].TakeFrom(sp[-1]);
  sp[-2].Clear();
  sp -= 2;
  DISPATCH();
}
L_StoreThrough: {
  ScriptValue* target = static_cast<ScriptValue*>(sp[-2].VmObject());
  if (__builtin_expect(target != nullptr, 1)) {
    // An element's address, which owns nothing.
    target->TakeFrom(sp[-1]);
    sp[-2].ClearPlain();
    sp -= 2;
    DISPATCH();
  }
  target = Referenced(sp[-2], G, globalCount, S, sp - 2);
  if (target == nullptr) FAULT("store through a value that is not an array element");
  target->TakeFrom(sp[-1]);
  sp[-2].Clear();
  sp -= 2;
  DISPATCH();
}
L_StoreThroughChecked: {
  // An element address that may have outlived its array (kept in a
  // variable, or held across a call or a delete): followed only while the
  // array it came from is live.
  ScriptValue* target = LiveTarget(sp[-2], arrays, G, globalCount, S, sp - 2);
  if (target == nullptr)
    FAULT("store through a value that is not an array element or whose array no longer exists");
  target->TakeFrom(sp[-1]);
  sp[-2].Clear();
  sp -= 2;
  DISPATCH();
}
L_LoadThroughChecked: {
  ScriptValue* t = sp - 1;
  const ScriptValue* source = LiveTarget(*t, arrays, G, globalCount, S, t);
  if (source == nullptr)
    FAULT("read through a value that is not an array element or whose array no longer exists");
  t->InitFrom(*source);
  DISPATCH();
}
L_FreeArray: {
  // A null object deletes nothing; a pointer that names no live array (an
  // object deleted before, or an element) is a fault, never freed.
  ScriptValue* t = sp - 1;
  if (t->IsVmObject() && !arrays.Free(static_cast<ScriptValue*>(t->VmObject())))
    FAULT("delete of an object or array that no longer exists");
  t->Clear();
  --sp;
  DISPATCH();
}
L_LoadThrough: {
  ScriptValue* t = sp - 1;
  const ScriptValue* source = static_cast<const ScriptValue*>(t->VmObject());
  if (source == nullptr) source = Referenced(*t, G, globalCount, S, t);
  if (source == nullptr) FAULT("read through a value that is not an array element");
  t->InitFrom(*source);
  DISPATCH();
}
L_Concat: {
  size_t length;
  if (!Concat(sp - 2, sp[-1].TextOrView(), &length)) ScriptNoteTextCut(*rs, PC_NOW, length);
  (--sp)->Clear();
  DISPATCH();
}
L_AddInt:
  BINARY_WORD(x + y);
  DISPATCH();
L_AddFloat:
  BINARY_FLOAT(x + y);
  DISPATCH();
L_SubInt:
  BINARY_WORD(x - y);
  DISPATCH();
L_SubFloat:
  BINARY_FLOAT(x - y);
  DISPATCH();
L_MulInt:
  BINARY_WORD(x * y);
  DISPATCH();
L_MulFloat:
  BINARY_FLOAT(x * y);
  DISPATCH();
L_DivInt: {
  int32_t d = NumberInt(sp[-1]), n = NumberInt(sp[-2]);
  if (d == 0) FAULT("integer division by zero (%d / 0)", n);
  if (d == -1 && n == INT32_MIN) FAULT("integer division overflow (%d / -1)", n);
  BINARY_WORD(static_cast<uint32_t>(static_cast<int32_t>(x) / static_cast<int32_t>(y)));
  DISPATCH();
}
L_DivFloat:
  BINARY_FLOAT(x / y);
  DISPATCH();
L_ModInt: {
  int32_t d = NumberInt(sp[-1]), n = NumberInt(sp[-2]);
  if (d == 0) FAULT("integer remainder by zero (%d %% 0)", n);
  // The remainder of the smallest int by -1 is 0; the processor would trap.
  BINARY_WORD(y == 0xFFFFFFFFu ? 0u : static_cast<uint32_t>(static_cast<int32_t>(x) % static_cast<int32_t>(y)));
  DISPATCH();
}
L_AddIndex: {
  // An index into a fixed array inside the object or the structure lies in
  // the array's b slots from slot a.
  if (OP.b != 0 && static_cast<uint64_t>(static_cast<int64_t>(IndexOf(sp[-1])) - OP.a) >= OP.b)
    FAULT("array index %" PRId64 " out of range (%u slots from slot %u)",
          static_cast<int64_t>(IndexOf(sp[-1])) - OP.a, OP.b, OP.a);
  if (sp[-2].Type() == SVT_REFERENCE) {
    // A variable passed by reference: the index moves along its slots, which
    // are checked when read or written through.
    sp[-2].SetWord(sp[-2].Word() + static_cast<uint32_t>(IndexOf(sp[-1])));
    (--sp)->Clear();
    DISPATCH();
  }
  ScriptValue* first = static_cast<ScriptValue*>(sp[-2].VmObject());
  if (first == nullptr) FAULT("index into a null object or array");
  int64_t i = IndexOf(sp[-1]);
  if (!arrays.IsLive(first)) {
    // The address of an element (a structure inside an array or a record,
    // passed to a function): the index counts from that element, inside
    // the array that holds it.
    ScriptValue* element = first;
    first = arrays.ArrayHolding(element, sp[-2].Count());
    if (first == nullptr) FAULT("index into an object or array that no longer exists");
    i += element - first;
  }
  int32_t n = ScriptArrayTable::Count(first);
  if (i < 0 || i >= n) FAULT("array index %" PRId64 " out of range (%d elements)", i, n);
  sp[-2].InitVmElement(first, static_cast<int32_t>(i));
  (--sp)->Clear();
  DISPATCH();
}
L_ToInt: {
  ScriptValue* t = sp - 1;
  if (t->Type() == SVT_FLOAT)
    t->SetInt(TruncateToInt(t->Float()));
  else if (t->Type() != SVT_INT)
    t->SetInt(0);
  DISPATCH();
}
L_ToFloat: {
  ScriptValue* t = sp - 1;
  if (t->Type() == SVT_INT)
    t->SetFloat(static_cast<float>(t->Int()));
  else if (t->Type() != SVT_FLOAT)
    t->SetFloat(0.0f);
  DISPATCH();
}
L_EqInt: CMP_BITS(==); DISPATCH();
L_EqString: CMP_STRING(==); DISPATCH();
L_EqFloat: CMP_FLOAT(==); DISPATCH();
L_NeInt: CMP_BITS(!=); DISPATCH();
L_NeString: CMP_STRING(!=); DISPATCH();
L_NeFloat: CMP_FLOAT(!=); DISPATCH();
L_GtInt: CMP_INT(>); DISPATCH();
L_GtFloat: CMP_FLOAT(>); DISPATCH();
L_GtString: CMP_STRING(>); DISPATCH();
L_LtInt: CMP_INT(<); DISPATCH();
L_LtFloat: CMP_FLOAT(<); DISPATCH();
L_LtString: CMP_STRING(<); DISPATCH();
L_GeInt: CMP_INT(>=); DISPATCH();
L_GeFloat: CMP_FLOAT(>=); DISPATCH();
L_GeString: CMP_STRING(>=); DISPATCH();
L_LeInt: CMP_INT(<=); DISPATCH();
L_LeFloat: CMP_FLOAT(<=); DISPATCH();
L_LeString: CMP_STRING(<=); DISPATCH();
L_NotInt:
  sp[-1].SetInt(sp[-1].Bits() == 0 ? 1 : 0);
  DISPATCH();
L_NotFloat:
  sp[-1].SetInt(NumberFloat(sp[-1]) == 0.0f ? 1 : 0);
  DISPATCH();
L_BitNot:
  sp[-1].SetInt(static_cast<int32_t>(~NumberWord(sp[-1])));
  DISPATCH();
L_NegInt:
  if (__builtin_expect(sp[-1].IsNumber(), 1))
    sp[-1].SetNumberWord(0u - sp[-1].Word());
  else
    sp[-1].SetWord(0u - NumberWord(sp[-1]));
  DISPATCH();
L_NegFloat:
  if (__builtin_expect(sp[-1].IsNumber(), 1))
    sp[-1].SetNumberWord(FloatBits(-WordFloat(sp[-1].Word())));
  else
    sp[-1].SetWord(FloatBits(-NumberFloat(sp[-1])));
  DISPATCH();
L_BitOr: BINARY_WORD(x | y); DISPATCH();
L_BitAnd: BINARY_WORD(x & y); DISPATCH();
L_BitXor: BINARY_WORD(x ^ y); DISPATCH();
L_LogicalOr:
  sp[-2].SetWord((sp[-2].Bits() != 0 || sp[-1].Bits() != 0) ? 1u : 0u);
  (--sp)->Clear();
  DISPATCH();
L_LogicalAnd:
  sp[-2].SetWord((sp[-2].Bits() != 0 && sp[-1].Bits() != 0) ? 1u : 0u);
  (--sp)->Clear();
  DISPATCH();
L_Assert:
  // The failed-assertion line the compiler's own assertions use.
  Log("\n%s(%i): %s (%s)\n", pool->Get(OP.b), static_cast<int32_t>(OP.a), sp[-1].Text(),
      "vm assert");
  (--sp)->Clear();
  DISPATCH();
L_StepLine:
  rs->Debugger()->StepLine(static_cast<int32_t>(OP.a));
  DISPATCH();
L_EnterLine:
  rs->Debugger()->EnterLine(static_cast<int32_t>(OP.a), pool->Get(OP.b));
  DISPATCH();
L_PushFrame:
  rs->Debugger()->PushFrame(pool->Get(OP.a), bp, sp - 2 >= S ? sp - 2 : S);
  DISPATCH();
L_WatchParam:
  rs->Debugger()->WatchParam(pool->Get(OP.a));
  DISPATCH();
L_WatchLocal:
  rs->Debugger()->WatchLocal(pool->Get(OP.a));
  DISPATCH();
L_PopFrame:
  rs->Debugger()->PopFrame();
  DISPATCH();
L_Checkpoint:
  rs->Debugger()->Checkpoint();
  DISPATCH();
L_Breakpoint:
  rs->Debugger()->Breakpoint();
  DISPATCH();
L_TraceOn:
  rs->Debugger()->TraceOn();
  DISPATCH();
L_TraceOff:
  rs->Debugger()->TraceOff();
  DISPATCH();
L_StepOn:
  rs->Debugger()->StepOn();
  DISPATCH();
L_StepOff:
  rs->Debugger()->StepOff();
  DISPATCH();
L_Print: {
  ScriptValue* popped = sp - 1;
  const ScriptValue* shown = ScriptResolvePrinted(*machine, popped, popped, bp);
  if (shown == nullptr) FAULT("print of a reference to no variable");
  ScriptPrintValue(*shown);
  (--sp)->Clear();
  DISPATCH();
}
  // The calls through values that keep no callee, and the miss paths of
  // those that do (CALL_THROUGH), kept apart from the usual handlers.
L_CallIndirectGlobalMany:
  POLL_STOP();
  CALL_CHECKED(G[OP.a], call_through_global, (void)0);
L_CallIndirectLocalMany:
  POLL_STOP();
  CALL_CHECKED(bp[OP.a], call_through_local, (void)0);
L_CallIndirectStackMany:
  POLL_STOP();
  CALL_CHECKED(sp[static_cast<int32_t>(OP.a)], call_through_stack, (void)0);
call_miss_global:
  FORGET_OPERANDS();
  CALL_CHECKED(G[OP.a], call_through_global, KEEP_CALLEE(&&L_CallIndirectGlobalMany));
call_miss_local:
  FORGET_OPERANDS();
  CALL_CHECKED(bp[OP.a], call_through_local, KEEP_CALLEE(&&L_CallIndirectLocalMany));
call_miss_stack:
  FORGET_OPERANDS();
  CALL_CHECKED(sp[static_cast<int32_t>(OP.a)], call_through_stack,
               KEEP_CALLEE(&&L_CallIndirectStackMany));

#include "script/ScriptFusedHandlers.inc"

#undef DISPATCH
#undef OP
#undef PC_NOW
#undef SYNC
#undef FAULT
#undef BINARY_WORD
#undef BINARY_FLOAT
#undef COMPARE
#undef CMP_INT
#undef CMP_BITS
#undef CMP_FLOAT
#undef CMP_STRING
#undef FAULT_AT
#undef POLL_STOP
#undef CALL_INTO
#undef CALL_THROUGH
#undef CALL_KEPT
#undef CALL_CHECKED
#undef CALL_CHECKED_BITS
#undef KEEP_CALLEE
#undef KEPT
#undef FORGET_OPERANDS
#undef ENTER_AT
#undef ENTER_FITS
#undef FRAME_FITS
#undef SP_UNCHANGED
#undef BRANCH
#undef BRANCH_Back
#undef RUN
#undef SKIP
#undef REL_INT
#undef REL_FLOAT
#undef STORE_LOCAL
}

}  // namespace

void ScriptInterpreterLink(ScriptDecodedOp* ops, uint32_t count) {
  const void* const* table = nullptr;
  Execute(nullptr, nullptr, 0, 0, &table);
  for (uint32_t i = 0; i < count; ++i) {
    uintptr_t kind = reinterpret_cast<uintptr_t>(ops[i].handler);
    // A call keeps where its callee returns to, the address after it, in
    // d (which the decode leaves 0): the call stores it as it stands.
    if (kind == EK_Call || kind == EK_CallIndirectGlobal || kind == EK_CallIndirectLocal ||
        kind == EK_CallIndirectStack || kind == EK_CallIndirectGlobalMany ||
        kind == EK_CallIndirectLocalMany || kind == EK_CallIndirectStackMany)
      ops[i].d = i + 1;
    ops[i].handler = table[kind < EK_Count ? kind : static_cast<uintptr_t>(EK_Bad)];
  }
}

int ScriptExecute(ScriptMachine* machine, ScriptRunState* rs, uint32_t start, uint32_t mark) {
  return Execute(machine, rs, start, mark, nullptr);
}
