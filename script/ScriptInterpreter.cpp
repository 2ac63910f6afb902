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
#include "script/NativeFunction.h"
#include "script/ScriptDebugger.h"
#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptMachine.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptStop.h"
#include "script/ScriptVMError.h"
#include "script/StringPool.h"

namespace {

enum ExecStatus { kDone = kScriptExecDone, kFaulted = kScriptExecFaulted };

template <ScriptExecKind K>
inline constexpr uint32_t kScriptRunOf = ScriptRunLength(K);
// The element loads run one LoadThrough past their address forms.
static_assert(ScriptRunLength(EK_IndexLoad) == ScriptRunLength(EK_IndexAddr) + 1 &&
                  ScriptRunLength(EK_IndexLoadK) == ScriptRunLength(EK_IndexAddrK) + 1,
              "a load form is its address form and a LoadThrough");

constexpr size_t kMaxConcat = kScriptMaxConcat;

// Float to int truncated toward zero; outside the int range and NaN give the
// smallest int, as the processor's conversion does, never undefined
// behaviour.
inline int32_t TruncateToInt(float f) {
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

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
// forms of an instruction, or between two builds of the program.
inline uint32_t FloatBits(float f) {
  if (__builtin_expect(f != f, 0)) return 0xFFC00000u;
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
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
// only the one it needs.
[[gnu::always_inline]] inline uint32_t AccumulateInt(uint32_t op, uint32_t z, uint32_t r) {
  uint32_t sum = z + (op == OpSubInt ? 0u - r : r);
  return op == OpMulInt ? z * r : sum;
}
[[gnu::always_inline]] inline uint32_t AccumulateFloat(uint32_t op, uint32_t z, uint32_t r) {
  const float x = WordFloat(z), y = WordFloat(r);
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
    int32_t r = std::strcmp(b->TextOrView(), t->TextOrView()) rel 0 ? 1 : 0; \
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
L_Call: {
  POLL_STOP();
  ScriptValue* newBp = sp - OP.b;
  const ScriptDecodedOp* entry = base + OP.a;
  if (entry->handler == &&L_Enter &&
      static_cast<size_t>(entry->b) + 2 <= static_cast<size_t>(stackEnd - sp)) {
    // A call straight to the callee's entry does its work too: the links go
    // above the callee's locals (free slots, already empty) at once.
    sp += entry->a;
    sp[0].InitReference(static_cast<uint32_t>(bp - S), REF_FRAME);
    sp[1].InitReference(static_cast<uint32_t>(ip - base), REF_CODE);
    sp += 2;
    bp = newBp;
    ip = entry + 1;
    DISPATCH();
  }
  sp[0].InitReference(static_cast<uint32_t>(bp - S), REF_FRAME);
  sp[1].InitReference(static_cast<uint32_t>(ip - base), REF_CODE);
  sp += 2;
  bp = newBp;
  ip = entry;
  DISPATCH();
}
L_Enter: {
  // One check covers the whole frame: the locals and the most temporaries
  // the function ever holds (calls included) must fit.
  if (OP.b > static_cast<uint32_t>(stackEnd - sp))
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
L_CallIndirectGlobal:
  callee = &G[OP.a];
  goto call_indirect;
L_CallIndirectLocal:
  callee = &bp[OP.a];
  goto call_indirect;
L_CallIndirectStack:
  callee = &sp[static_cast<int32_t>(OP.a)];
call_indirect: {
  POLL_STOP();
  // The usual case: a value that names where a checked function of that
  // many parameters starts. Anything else is looked up, to say why it
  // cannot be called.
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
  ScriptValue* newBp = sp - OP.b;
  sp[0].InitReference(static_cast<uint32_t>(bp - S), REF_FRAME);
  sp[1].InitReference(static_cast<uint32_t>(ip - base), REF_CODE);
  sp += 2;
  bp = newBp;
  ip = base + callee->Word();
  DISPATCH();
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
  if (retPc != mark) {
    const void* call = retPc != 0 && retPc < codeCount ? base[retPc - 1].handler : nullptr;
    if ((call != &&L_Call && call != &&L_CallIndirectGlobal && call != &&L_CallIndirectLocal &&
         call != &&L_CallIndirectStack) ||
        static_cast<uint32_t>(bp - S) - savedBp != base[retPc - 1].c)
      FAULT("return to %u, which follows no call of this function", retPc);
  }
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

  // z = r where r came from the number xv: z = z + 1 and the like change
  // the payload alone.
#define STORE_LOCAL(xv, r)                 \
  do {                                     \
    if (OP.d == OP.a)                      \
      bp[OP.a].SetNumberWord(r);           \
    else                                   \
      bp[OP.d].SetWordOf(xv, r);           \
  } while (0)
  // The fused forms around one arithmetic instruction O (ScriptExecKinds.h),
  // one macro per shape. The operands are read in place; a value that is
  // not a number sends the run back to its first instruction, run alone.
#define FUSED_LL(O)                                              \
  L_##O##_LL: {                                                  \
    const ScriptValue& xv = bp[OP.a];                            \
    const ScriptValue& yv = bp[OP.c];                            \
    if (!xv.IsNumber() || !yv.IsNumber()) goto L_PushLocal;      \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 2);                       \
    sp->InitWordOf(xv, r);                                       \
    ++sp;                                                        \
    ip += SKIP(O##_LL);                                          \
    DISPATCH();                                                  \
  }
#define FUSED_LK(O)                                              \
  L_##O##_LK: {                                                  \
    const ScriptValue& xv = bp[OP.a];                            \
    if (!xv.IsNumber()) goto L_PushLocal;                        \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), OP.c, 2);                            \
    sp->InitWordOf(xv, r);                                       \
    ++sp;                                                        \
    ip += SKIP(O##_LK);                                          \
    DISPATCH();                                                  \
  }
#define FUSED_TL(O)                                              \
  L_##O##_TL: {                                                  \
    const ScriptValue& yv = bp[OP.a];                            \
    ScriptValue* b = sp - 1;                                     \
    if (!yv.IsNumber() || !b->IsNumber()) goto L_PushLocal;      \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), yv.Word(), 1);                       \
    b->SetNumberWord(r);                                         \
    ip += SKIP(O##_TL);                                          \
    DISPATCH();                                                  \
  }
#define FUSED_TK(O)                                              \
  L_##O##_TK: {                                                  \
    ScriptValue* b = sp - 1;                                     \
    if (!b->IsNumber()) goto L_PushOperand;                      \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), OP.c, 1);                            \
    b->SetNumberWord(r);                                         \
    ip += SKIP(O##_TK);                                          \
    DISPATCH();                                                  \
  }
#define FUSED_Z(O)                                               \
  L_##O##_Z: {                                                   \
    ScriptValue* t = sp - 1;                                     \
    ScriptValue* b = sp - 2;                                     \
    if (!b->IsNumber() || !t->IsNumber()) goto L_##O;            \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), t->Word(), 0);                       \
    bp[OP.a].SetWordOf(*b, r);                                   \
    t->ClearPlain();                                             \
    b->ClearPlain();                                             \
    sp -= 2;                                                     \
    ip += SKIP(O##_Z);                                           \
    DISPATCH();                                                  \
  }
#define FUSED_LLZ(O)                                             \
  L_##O##_LLZ: {                                                 \
    const ScriptValue& xv = bp[OP.a];                            \
    const ScriptValue& yv = bp[OP.c];                            \
    if (!xv.IsNumber() || !yv.IsNumber()) goto L_PushLocal;      \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 2);                       \
    STORE_LOCAL(xv, r);                                          \
    ip += SKIP(O##_LLZ);                                         \
    DISPATCH();                                                  \
  }
#define FUSED_LKZ(O)                                             \
  L_##O##_LKZ: {                                                 \
    const ScriptValue& xv = bp[OP.a];                            \
    if (!xv.IsNumber()) goto L_PushLocal;                        \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), OP.c, 2);                            \
    STORE_LOCAL(xv, r);                                          \
    ip += SKIP(O##_LKZ);                                         \
    DISPATCH();                                                  \
  }
#define FUSED_TLZ(O)                                             \
  L_##O##_TLZ: {                                                 \
    const ScriptValue& yv = bp[OP.a];                            \
    ScriptValue* b = sp - 1;                                     \
    if (!yv.IsNumber() || !b->IsNumber()) goto L_PushLocal;      \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), yv.Word(), 1);                       \
    bp[OP.d].SetWordOf(*b, r);                                   \
    b->ClearPlain();                                             \
    --sp;                                                        \
    ip += SKIP(O##_TLZ);                                         \
    DISPATCH();                                                  \
  }
#define FUSED_TKZ(O)                                             \
  L_##O##_TKZ: {                                                 \
    ScriptValue* b = sp - 1;                                     \
    if (!b->IsNumber()) goto L_PushOperand;                      \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), OP.c, 1);                            \
    bp[OP.d].SetWordOf(*b, r);                                   \
    b->ClearPlain();                                             \
    --sp;                                                        \
    ip += SKIP(O##_TKZ);                                         \
    DISPATCH();                                                  \
  }
  // Its twin, a jump back, looks for a stop before the run.
#define FUSED_LKZJ(O)                                            \
  L_##O##_LKZJ_Back:                                             \
    POLL_STOP();                                                 \
  L_##O##_LKZJ: {                                                \
    const ScriptValue& xv = bp[OP.a];                            \
    if (!xv.IsNumber()) goto L_PushLocal;                        \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), OP.c, 2);                            \
    STORE_LOCAL(xv, r);                                          \
    ip = base + OP.b;                                            \
    DISPATCH();                                                  \
  }
  // ...; StoreThrough: numbers only, into an element's address (the code
  // check proved it); else the first instruction alone.
#define FUSED_TKS(O)                                             \
  L_##O##_TKS: {                                                 \
    ScriptValue* b = sp - 1;                                     \
    ScriptValue* target = static_cast<ScriptValue*>(sp[-2].VmObject()); \
    if (target == nullptr || !b->IsNumber()) goto L_PushOperand; \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), OP.c, 1);                            \
    target->SetWordOf(*b, r);                                    \
    b->ClearPlain();                                             \
    sp[-2].ClearPlain();                                         \
    sp -= 2;                                                     \
    ip += SKIP(O##_TKS);                                         \
    DISPATCH();                                                  \
  }
#define FUSED_S(O)                                               \
  L_##O##_S: {                                                   \
    ScriptValue* t = sp - 1;                                     \
    ScriptValue* b = sp - 2;                                     \
    ScriptValue* target = static_cast<ScriptValue*>(sp[-3].VmObject()); \
    if (target == nullptr || !b->IsNumber() || !t->IsNumber())   \
      goto L_##O;                                                \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), t->Word(), 0);                       \
    target->SetWordOf(*b, r);                                    \
    t->ClearPlain();                                             \
    b->ClearPlain();                                             \
    sp[-3].ClearPlain();                                         \
    sp -= 3;                                                     \
    ip += SKIP(O##_S);                                           \
    DISPATCH();                                                  \
  }
  // z = w P (b O t): numbers only, else O runs alone.
#define FUSED_PZ(O)                                              \
  L_##O##_PZ: {                                                  \
    ScriptValue* t = sp - 1;                                     \
    ScriptValue* b = sp - 2;                                     \
    ScriptValue* w = sp - 3;                                     \
    if (!w->IsNumber() || !b->IsNumber() || !t->IsNumber())      \
      goto L_##O;                                                \
    uint32_t r;                                                  \
    ARITH_##O(r, b->Word(), t->Word(), 0);                       \
    bp[OP.a].SetWordOf(*w, ACCUMULATE_##O(OP.b, w->Word(), r));  \
    t->ClearPlain();                                             \
    b->ClearPlain();                                             \
    w->ClearPlain();                                             \
    sp -= 3;                                                     \
    ip += SKIP(O##_PZ);                                          \
    DISPATCH();                                                  \
  }
#define FUSED_ACCK(O)                                            \
  L_##O##_ACCK: {                                                \
    ScriptValue& zv = bp[OP.a];                                  \
    const ScriptValue& xv = bp[OP.c];                            \
    if (!zv.IsNumber() || !xv.IsNumber()) goto L_PushLocal;      \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), OP.d, 3);                            \
    zv.SetNumberWord(ACCUMULATE_##O(OP.b, zv.Word(), r));        \
    ip += SKIP(O##_ACCK);                                        \
    DISPATCH();                                                  \
  }
  // The same with a local for k (z = z + x * y).
#define FUSED_ACCL(O)                                            \
  L_##O##_ACCL: {                                                \
    ScriptValue& zv = bp[OP.a];                                  \
    const ScriptValue& xv = bp[OP.c];                            \
    const ScriptValue& yv = bp[OP.d];                            \
    if (!zv.IsNumber() || !xv.IsNumber() || !yv.IsNumber())      \
      goto L_PushLocal;                                          \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 3);                       \
    zv.SetNumberWord(ACCUMULATE_##O(OP.b, zv.Word(), r));        \
    ip += SKIP(O##_ACCL);                                        \
    DISPATCH();                                                  \
  }
  // top = top P (x O y), a step of an expression (0.0 - k * x - c * v):
  // numbers only, else the push of x alone.
#define FUSED_LLP(O)                                             \
  L_##O##_LLP: {                                                 \
    ScriptValue* w = sp - 1;                                     \
    const ScriptValue& xv = bp[OP.a];                            \
    const ScriptValue& yv = bp[OP.c];                            \
    if (!w->IsNumber() || !xv.IsNumber() || !yv.IsNumber())      \
      goto L_PushLocal;                                          \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 2);                       \
    w->SetNumberWord(ACCUMULATE_##O(OP.b, w->Word(), r));        \
    ip += SKIP(O##_LLP);                                         \
    DISPATCH();                                                  \
  }
  // An array of a local and the first step of its index; anything but an
  // array the machine made runs PushArray.
#define FUSED_ALL(O)                                             \
  L_##O##_ALL: {                                                 \
    const ScriptValue& av = bp[OP.a];                            \
    const ScriptValue& xv = bp[OP.b];                            \
    const ScriptValue& yv = bp[OP.c];                            \
    if (!av.IsVmObject() || !xv.IsNumber() || !yv.IsNumber())    \
      goto L_PushArrayLocal;                                     \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 3);                       \
    sp[0].InitVmObjectFrom(av);                                  \
    sp[1].InitWordOf(xv, r);                                     \
    sp += 2;                                                     \
    ip += SKIP(O##_ALL);                                         \
    DISPATCH();                                                  \
  }
#define FUSED_ALK(O)                                             \
  L_##O##_ALK: {                                                 \
    const ScriptValue& av = bp[OP.a];                            \
    const ScriptValue& xv = bp[OP.b];                            \
    if (!av.IsVmObject() || !xv.IsNumber()) goto L_PushArrayLocal; \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), OP.c, 3);                            \
    sp[0].InitVmObjectFrom(av);                                  \
    sp[1].InitWordOf(xv, r);                                     \
    sp += 2;                                                     \
    ip += SKIP(O##_ALK);                                         \
    DISPATCH();                                                  \
  }
  // The same with a local pushed between them, a number copied with its
  // tags, a later step's left operand (a[x + (y + 1) % n]).
#define FUSED_ALLK(O)                                            \
  L_##O##_ALLK: {                                                \
    const ScriptValue& av = bp[OP.a];                            \
    const ScriptValue& yv = bp[OP.d];                            \
    const ScriptValue& xv = bp[OP.b];                            \
    if (!av.IsVmObject() || !xv.IsNumber() || !yv.IsNumber())    \
      goto L_PushArrayLocal;                                     \
    uint32_t r;                                                  \
    ARITH_##O(r, yv.Word(), OP.c, 4);                            \
    sp[0].InitVmObjectFrom(av);                                  \
    sp[1].InitWordOf(xv, xv.Word());                             \
    sp[2].InitWordOf(yv, r);                                     \
    sp += 3;                                                     \
    ip += SKIP(O##_ALLK);                                        \
    DISPATCH();                                                  \
  }
  // ALL after a push of a local, a number accumulator copied with its
  // tags (s = s + a[i + j]).
#define FUSED_LALL(O)                                            \
  L_##O##_LALL: {                                                \
    const ScriptValue& av = bp[OP.b];                            \
    const ScriptValue& xv = bp[OP.c];                            \
    const ScriptValue& yv = bp[OP.d];                            \
    const ScriptValue& zv = bp[OP.a];                            \
    if (!av.IsVmObject() || !xv.IsNumber() || !yv.IsNumber() ||  \
        !zv.IsNumber())                                          \
      goto L_PushLocal;                                          \
    uint32_t r;                                                  \
    ARITH_##O(r, xv.Word(), yv.Word(), 4);                       \
    sp[0].InitWordOf(zv, zv.Word());                             \
    sp[1].InitVmObjectFrom(av);                                  \
    sp[2].InitWordOf(xv, r);                                     \
    sp += 3;                                                     \
    ip += SKIP(O##_LALL);                                        \
    DISPATCH();                                                  \
  }

  // The comparisons. Loop tests: b holds the pc of the run (a jump back to
  // the test carries a copy of the entry, as the twin), d where the loop
  // exits. The twin looks for a stop before the test.
#define FUSED_LLJ(C)                                                             \
  L_##C##_LLJ_Back:                                                              \
    POLL_STOP();                                                                 \
  L_##C##_LLJ: {                                                                 \
    const ScriptValue& xv = bp[OP.a];                                            \
    const ScriptValue& yv = bp[OP.c];                                            \
    if (!(xv.IsNumber() && yv.IsNumber()) &&                                     \
        (!CMP_READS_##C(xv) || !CMP_READS_##C(yv)))                              \
      goto loop_test_fallback;                                                   \
    ip = CMP_##C(xv.Bits(), yv.Bits()) ? base + OP.b + RUN(C##_LLJ) : base + OP.d; \
    DISPATCH();                                                                  \
  }
#define FUSED_LKJ(C)                                                             \
  L_##C##_LKJ_Back:                                                              \
    POLL_STOP();                                                                 \
  L_##C##_LKJ: {                                                                 \
    const ScriptValue& xv = bp[OP.a];                                            \
    if (!xv.IsNumber() && !CMP_READS_##C(xv)) goto loop_test_fallback;           \
    ip = CMP_##C(xv.Bits(), static_cast<uint64_t>(OP.c)) ? base + OP.b + RUN(C##_LKJ) \
                                                          : base + OP.d;         \
    DISPATCH();                                                                  \
  }
  // Tests of a value computed on the stack: d is where the code goes when
  // the comparison fails; the operands on the stack are popped. Each is
  // made twice: for back empty, and for _Back, the twin, which looks for a
  // stop when it jumps.
#define FUSED_TLJ(C) FUSED_TLJ_AS(C, ) FUSED_TLJ_AS(C, _Back)
#define FUSED_TLJ_AS(C, back)                                                    \
  L_##C##_TLJ##back: {                                                           \
    const ScriptValue& yv = bp[OP.a];                                            \
    ScriptValue* b = sp - 1;                                                     \
    bool holds;                                                                  \
    if (__builtin_expect(b->IsNumber() && yv.IsNumber(), 1)) {                   \
      holds = CMP_##C(b->Bits(), yv.Bits());                                     \
      b->ClearPlain();                                                           \
    } else {                                                                     \
      if (!CMP_READS_##C(yv)) goto L_PushLocal;                                  \
      holds = CMP_##C(CMP_ARG_##C(*b), CMP_ARG_##C(yv));                         \
      b->Clear();                                                                \
    }                                                                            \
    --sp;                                                                        \
    BRANCH##back(holds, ip + SKIP(C##_TLJ), OP.d);                               \
    DISPATCH();                                                                  \
  }
#define FUSED_TKJ(C) FUSED_TKJ_AS(C, ) FUSED_TKJ_AS(C, _Back)
#define FUSED_TKJ_AS(C, back)                                                    \
  L_##C##_TKJ##back: {                                                           \
    ScriptValue* b = sp - 1;                                                     \
    bool holds;                                                                  \
    if (__builtin_expect(b->IsNumber(), 1)) {                                    \
      holds = CMP_##C(b->Bits(), static_cast<uint64_t>(OP.c));                   \
      b->ClearPlain();                                                           \
    } else {                                                                     \
      holds = CMP_##C(CMP_ARG_##C(*b), static_cast<uint64_t>(OP.c));             \
      b->Clear();                                                                \
    }                                                                            \
    --sp;                                                                        \
    BRANCH##back(holds, ip + SKIP(C##_TKJ), OP.d);                               \
    DISPATCH();                                                                  \
  }
#define FUSED_TTJ(C) FUSED_TTJ_AS(C, ) FUSED_TTJ_AS(C, _Back)
#define FUSED_TTJ_AS(C, back)                                                    \
  L_##C##_TTJ##back: {                                                           \
    ScriptValue* t = sp - 1;                                                     \
    ScriptValue* b = sp - 2;                                                     \
    bool holds;                                                                  \
    if (__builtin_expect(b->IsNumber() && t->IsNumber(), 1)) {                   \
      holds = CMP_##C(b->Bits(), t->Bits());                                     \
      t->ClearPlain();                                                           \
      b->ClearPlain();                                                           \
    } else {                                                                     \
      holds = CMP_##C(CMP_ARG_##C(*b), CMP_ARG_##C(*t));                         \
      t->Clear();                                                                \
      b->Clear();                                                                \
    }                                                                            \
    sp -= 2;                                                                     \
    BRANCH##back(holds, ip + SKIP(C##_TTJ), OP.d);                               \
    DISPATCH();                                                                  \
  }
  // A field of the record in local a (its slot k) against the value on top:
  // numbers are compared in place; anything else (no live record, a slot
  // outside it, a value of another kind) runs the PushArray alone.
#define FIELD_OPERAND(C)                                                         \
    ScriptValue* first = static_cast<ScriptValue*>(bp[OP.a].VmObject());         \
    ScriptValue* b = sp - 1;                                                     \
    if (first == nullptr || !arrays.IsLive(first) ||                             \
        OP.c >= static_cast<uint32_t>(ScriptArrayTable::Count(first)) ||         \
        !b->IsNumber() || !first[OP.c].IsNumber())                               \
      goto L_PushArrayLocal;                                                     \
    const bool holds = CMP_##C(b->Bits(), first[OP.c].Bits())
#define FUSED_TFJ(C) FUSED_TFJ_AS(C, ) FUSED_TFJ_AS(C, _Back)
#define FUSED_TFJ_AS(C, back)                                                    \
  L_##C##_TFJ##back: {                                                           \
    FIELD_OPERAND(C);                                                            \
    b->ClearPlain();                                                             \
    --sp;                                                                        \
    BRANCH##back(holds, ip + SKIP(C##_TFJ), OP.d);                               \
    DISPATCH();                                                                  \
  }
#define FUSED_TF(C)                                                              \
  L_##C##_TF: {                                                                  \
    FIELD_OPERAND(C);                                                            \
    b->SetFreshInt(holds ? 1 : 0);                                               \
    ip += SKIP(C##_TF);                                                          \
    DISPATCH();                                                                  \
  }
#define FUSED_NUMBER_ROW(X, shape, op) FUSED_##shape(op)
  SCRIPT_FUSED_NUMBER_ROWS(FUSED_NUMBER_ROW, _)
#undef FUSED_NUMBER_ROW
#undef FUSED_LL
#undef FUSED_LK
#undef FUSED_TL
#undef FUSED_TK
#undef FUSED_Z
#undef FUSED_LLZ
#undef FUSED_LKZ
#undef FUSED_TLZ
#undef FUSED_TKZ
#undef FUSED_LKZJ
#undef FUSED_TKS
#undef FUSED_S
#undef FUSED_PZ
#undef FUSED_ACCK
#undef FUSED_ACCL
#undef FUSED_LLP
#undef FUSED_ALL
#undef FUSED_ALK
#undef FUSED_ALLK
#undef FUSED_LALL
#undef FUSED_LLJ
#undef FUSED_LKJ
#undef FUSED_TLJ
#undef FUSED_TKJ
#undef FUSED_TTJ
#undef FUSED_TLJ_AS
#undef FUSED_TKJ_AS
#undef FUSED_TTJ_AS
#undef FUSED_TFJ
#undef FUSED_TFJ_AS
#undef FUSED_TF
#undef FIELD_OPERAND
  // Tests of texts: the plain comparison and its JumpIfZero in one, and its
  // twin.
#define FUSED_TEXT_ROW(X, shape, C) FUSED_TEXT_AS(shape, C, ) FUSED_TEXT_AS(shape, C, _Back)
#define FUSED_TEXT_AS(shape, C, back)                                            \
  L_##C##_##shape##back: {                                                       \
    ScriptValue* t = sp - 1;                                                     \
    ScriptValue* b = sp - 2;                                                     \
    bool holds = std::strcmp(b->TextOrView(), t->TextOrView()) TEXT_REL_##C 0;   \
    t->Clear();                                                                  \
    b->Clear();                                                                  \
    sp -= 2;                                                                     \
    BRANCH##back(holds, ip + SKIP(C##_##shape), OP.d);                           \
    DISPATCH();                                                                  \
  }
#define TEXT_REL_LtString <
#define TEXT_REL_LeString <=
#define TEXT_REL_GtString >
#define TEXT_REL_GeString >=
#define TEXT_REL_EqString ==
#define TEXT_REL_NeString !=
  SCRIPT_FUSED_TEXT_ROWS(FUSED_TEXT_ROW, _)
#undef FUSED_TEXT_ROW
#undef FUSED_TEXT_AS
#undef TEXT_REL_LtString
#undef TEXT_REL_LeString
#undef TEXT_REL_GtString
#undef TEXT_REL_GeString
#undef TEXT_REL_EqString
#undef TEXT_REL_NeString
loop_test_fallback:
  ip = base + OP.b + 1;
  goto L_PushLocal;

  // Element and field access: PushArray a; PushVar i|PushConst k; AddIndex
  // [; LoadThrough] with a in a local, or the same without the PushArray on
  // the array on top of the stack. ELEMENT checks the array first and the
  // index, faulting as the run's AddIndex (at offset at) would; anything
  // but the start of a live array (an element's address among them) runs
  // the plain instructions from plain. Then it runs pop and leaves the
  // element's address (or, with load, its value) in *slot; the run's last
  // instruction is followed next. slot (evaluated once, after the checks)
  // owns no storage: a free stack slot or the array value on top.
// What the run's last instruction, a LoadThrough (or, lending the text, a
// LoadThroughView), leaves in slot, where the plain instructions would have
// left the address of the element: a copy of the element by the copy rule
// made over that address (a text keeps the address's mode, a type name is
// not copied and the address stays).
#define LOAD_ELEMENT(slot, first, index, run)                                                \
  do {                                                                                     \
    const ScriptValue& e_ = (first)[index];                                                \
    if (__builtin_expect(ScriptValue::IsPlainCopyType(e_.Type()), 1)) {                    \
      (slot)->InitFrom(e_);                                                                \
    } else if (e_.Type() == SVT_STRING && ip[(run) - 2].handler == &&L_LoadThroughView) {  \
      (slot)->SetTextView(e_.Text());                                                      \
    } else {                                                                               \
      (slot)->InitVmElement(first, index);                                                 \
      (slot)->InitFrom(e_);                                                                \
    }                                                                                      \
  } while (0)
// The checks of ELEMENT alone: the array live, the index inside it.
#define ELEMENT_CHECK(at, plain)                                                             \
  do {                                                                                     \
    if (__builtin_expect(!arrays.IsLive(first), 0)) goto plain;                            \
    const int32_t n = ScriptArrayTable::Count(first);                                      \
    if (__builtin_expect(static_cast<uint32_t>(index) >= static_cast<uint32_t>(n), 0))     \
      FAULT_AT(at, "array index %d out of range (%d elements)", index, n);                 \
  } while (0)
// What a push of the local v and a StoreThrough to the element leave: the
// element holds a copy of v made by the push's copy rule.
#define STORE_ELEMENT(first, index, v)                                                       \
  do {                                                                                     \
    sp->InitFrom(v);                                                                       \
    (first)[index].TakeFrom(*sp);                                                          \
  } while (0)
#define ELEMENT(slot, at, load, run, plain, pop)                                             \
  do {                                                                                     \
    ELEMENT_CHECK(at, plain);                                                              \
    pop;                                                                                   \
    ScriptValue* const slot_ = (slot);                                                     \
    if (load)                                                                              \
      LOAD_ELEMENT(slot_, first, index, run);                                              \
    else                                                                                   \
      slot_->InitVmElement(first, index);                                                  \
    ip += (run) - 1;                                                                       \
    DISPATCH();                                                                            \
  } while (0)
#define INDEX_LOCAL(kind, load)                                                             \
  L_##kind: {                                                                              \
    const ScriptValue& iv = bp[OP.c];                                                      \
    ScriptValue* first = static_cast<ScriptValue*>(bp[OP.a].VmObject());                   \
    if (first == nullptr || !iv.IsNumber()) goto L_PushArrayLocal;                         \
    const int32_t index = iv.Int();                                                        \
    ELEMENT(sp++, SKIP(IndexAddr), load, RUN(kind), L_PushArrayLocal, (void)0);            \
  }
#define INDEX_LOCAL_K(kind, load)                                                           \
  L_##kind: {                                                                              \
    ScriptValue* first = static_cast<ScriptValue*>(bp[OP.a].VmObject());                   \
    if (first == nullptr) goto L_PushArrayLocal;                                           \
    const int32_t index = static_cast<int32_t>(OP.c);                                      \
    ELEMENT(sp++, SKIP(IndexAddrK), load, RUN(kind), L_PushArrayLocal, (void)0);           \
  }
  INDEX_LOCAL(IndexAddr, false)
  INDEX_LOCAL(IndexLoad, true)
  INDEX_LOCAL_K(IndexAddrK, false)
  INDEX_LOCAL_K(IndexLoadK, true)
#undef INDEX_LOCAL
#undef INDEX_LOCAL_K
L_IndexStore: {
  // PushArray a; PushVar i; AddIndex; PushVar v; StoreThrough: a[i] = v.
  const ScriptValue& iv = bp[OP.c];
  ScriptValue* first = static_cast<ScriptValue*>(bp[OP.a].VmObject());
  if (first == nullptr || !iv.IsNumber()) goto L_PushArrayLocal;
  const int32_t index = iv.Int();
  ELEMENT_CHECK(SKIP(IndexAddr), L_PushArrayLocal);
  STORE_ELEMENT(first, index, bp[OP.d]);
  ip += SKIP(IndexStore);
  DISPATCH();
}
  // PushArray a; PushVar x; PushConst k|PushVar w; MulInt; PushVar y;
  // AddInt; AddIndex; LoadThrough: a[x * k + y], the element of a row of k
  // (or w) laid out one row after another. The index is worked out as the
  // plain instructions work it out (on the numbers' payloads); anything but
  // numbers runs the PushArray alone.
#define INDEX_ROW(kind, width)                                                              \
  L_##kind: {                                                                              \
    const ScriptValue& xv = bp[OP.b];                                                      \
    const ScriptValue& yv = bp[OP.d];                                                      \
    ScriptValue* first = static_cast<ScriptValue*>(bp[OP.a].VmObject());                   \
    if (first == nullptr || !xv.IsNumber() || !yv.IsNumber()) goto L_PushArrayLocal;       \
    uint32_t w_;                                                                           \
    width;                                                                                 \
    const int32_t index = static_cast<int32_t>(xv.Word() * w_ + yv.Word());                \
    ELEMENT(sp++, 6, true, RUN(kind), L_PushArrayLocal, (void)0);                          \
  }
  INDEX_ROW(RowIndexLoadK, w_ = OP.c)
  INDEX_ROW(RowIndexLoad, if (!bp[OP.c].IsNumber()) goto L_PushArrayLocal; w_ = bp[OP.c].Word())
#undef INDEX_ROW
  // The array on top of the stack, indexed by a local or a constant.
#define INDEX_TOP(kind, load)                                                               \
  L_##kind: {                                                                              \
    const ScriptValue& iv = bp[OP.a];                                                      \
    ScriptValue* first = static_cast<ScriptValue*>(sp[-1].VmObject());                     \
    if (first == nullptr || !iv.IsNumber()) goto L_PushLocal;                              \
    const int32_t index = iv.Int();                                                        \
    ELEMENT(sp - 1, 1, load, RUN(kind), L_PushLocal, (void)0);                             \
  }
#define INDEX_TOP_K(kind, load)                                                             \
  L_##kind: {                                                                              \
    ScriptValue* first = static_cast<ScriptValue*>(sp[-1].VmObject());                     \
    if (first == nullptr) goto L_PushOperand;                                              \
    const int32_t index = static_cast<int32_t>(OP.c);                                      \
    ELEMENT(sp - 1, 1, load, RUN(kind), L_PushOperand, (void)0);                           \
  }
  INDEX_TOP(TopIndexAddr, false)
  INDEX_TOP(TopIndexLoad, true)
  INDEX_TOP_K(TopIndexAddrK, false)
  INDEX_TOP_K(TopIndexLoadK, true)
#undef INDEX_TOP
#undef INDEX_TOP_K
  // PushArray a; PushConst k; AddIndex; LoadThrough; PushVar i; AddIndex
  // [; LoadThrough]: element i of the array in field k of the record in a.
  // Anything but two live arrays and indices inside them (a null or deleted
  // record or array, a field that holds no array, an index out of range)
  // runs the instructions one by one, which fault as they would alone.
  // The store form (... PushVar v; StoreThrough) puts a copy of the local
  // v into the element instead.
#define FIELD_INDEX(kind, ...)                                                                 \
  L_##kind: {                                                                                 \
    ScriptValue* record = static_cast<ScriptValue*>(bp[OP.a].VmObject());                     \
    const ScriptValue& iv = bp[OP.d];                                                         \
    if (record == nullptr || !iv.IsNumber() || !arrays.IsLive(record) ||                      \
        OP.c >= static_cast<uint32_t>(ScriptArrayTable::Count(record)))                       \
      goto L_PushArrayLocal;                                                                  \
    ScriptValue* first = static_cast<ScriptValue*>(record[OP.c].VmObject());                  \
    const int32_t index = iv.Int();                                                           \
    if (first == nullptr || !arrays.IsLive(first) ||                                          \
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(ScriptArrayTable::Count(first))) \
      goto L_PushArrayLocal;                                                                  \
    __VA_ARGS__;                                                                              \
    ip += SKIP(kind);                                                                         \
    DISPATCH();                                                                               \
  }
  FIELD_INDEX(FieldIndexAddr, sp->InitVmElement(first, index); ++sp)
  FIELD_INDEX(FieldIndexLoad, LOAD_ELEMENT(sp, first, index, RUN(FieldIndexLoad)); ++sp)
  FIELD_INDEX(FieldIndexStore, STORE_ELEMENT(first, index, bp[OP.b]))
  // ...; LoadThrough; Store z: the element's copy taken by the local z.
  FIELD_INDEX(FieldIndexLoadZ, LOAD_ELEMENT(sp, first, index, RUN(FieldIndexLoadZ) - 1);
              bp[OP.b].TakeFrom(*sp))
  // ...; LoadThrough; StoreThrough: the element's copy taken by the element
  // whose address lies below (an address the code check proved, so an
  // element's while it lives).
  FIELD_INDEX(FieldIndexLoadS, ScriptValue* target = static_cast<ScriptValue*>(sp[-1].VmObject());
              if (target == nullptr) goto L_PushArrayLocal;
              LOAD_ELEMENT(sp, first, index, RUN(FieldIndexLoadS) - 1); target->TakeFrom(*sp);
              (--sp)->ClearPlain())
#undef FIELD_INDEX
L_AddIndexLoad: {
  // AddIndex; LoadThrough on an array and an index computed on the stack.
  ScriptValue* first = static_cast<ScriptValue*>(sp[-2].VmObject());
  if (first == nullptr || !sp[-1].IsNumber()) goto L_AddIndex;
  const int32_t index = sp[-1].Int();
  ELEMENT(sp - 1, 0, true, RUN(AddIndexLoad), L_AddIndex, (--sp)->ClearPlain());
}
  // [PushVar y;] AddInt; AddIndex [; LoadThrough]: the array below a sum
  // computed on the stack. Numbers add as the plain AddInt adds them (their
  // payload words); anything else runs the instructions one by one.
#define SUM_INDEX(kind, local, load)                                                          \
  L_##kind: {                                                                                \
    ScriptValue* x = local ? sp - 1 : sp - 2;                                                \
    const ScriptValue& yv = local ? bp[OP.a] : sp[-1];                                       \
    ScriptValue* first = static_cast<ScriptValue*>(x[-1].VmObject());                        \
    if (first == nullptr || !x->IsNumber() || !yv.IsNumber()) {                              \
    kind##_plain:                                                                            \
      if (local) goto L_PushLocal;                                                           \
      goto L_AddInt;                                                                         \
    }                                                                                        \
    const int32_t index = static_cast<int32_t>(x->Word() + yv.Word());                       \
    ELEMENT(sp - 1, local ? 2 : 1, load, RUN(kind), kind##_plain,                            \
            do {                                                                             \
              if (!local) (--sp)->ClearPlain();                                              \
              (--sp)->ClearPlain();                                                          \
            } while (0));                                                                    \
  }
  SUM_INDEX(SumIndexAddr, true, false)
  SUM_INDEX(SumIndexLoad, true, true)
  SUM_INDEX(AddSumIndexAddr, false, false)
  SUM_INDEX(AddSumIndexLoad, false, true)
#undef SUM_INDEX
#undef ELEMENT
#undef ELEMENT_CHECK
#undef STORE_ELEMENT
#undef LOAD_ELEMENT
L_NegFloatLZ: {
  // PushVar x; NegFloat; Store z: a number in a local negated as the plain
  // instructions negate it; anything else runs the push alone.
  const ScriptValue& xv = bp[OP.a];
  if (!xv.IsNumber()) goto L_PushLocal;
  bp[OP.d].SetWordOf(xv, FloatBits(-WordFloat(xv.Word())));
  ip += SKIP(NegFloatLZ);
  DISPATCH();
}
L_AppendText: {
  // PushVar s; PushString k; Concat; Store s: s grows in place.
  ScriptValue* text = &bp[OP.a];
  if (text->Type() != SVT_STRING) goto L_PushLocal;
  size_t length;
  // A cut names the run's Concat, as the plain instructions do.
  if (!Concat(text, pool->Get(OP.c), &length)) ScriptNoteTextCut(*rs, PC_NOW + 2, length);
  ip += SKIP(AppendText);
  DISPATCH();
}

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
    ops[i].handler = table[kind < EK_Count ? kind : static_cast<uintptr_t>(EK_Bad)];
  }
}

int ScriptExecute(ScriptMachine* machine, ScriptRunState* rs, uint32_t start, uint32_t mark) {
  return Execute(machine, rs, start, mark, nullptr);
}
