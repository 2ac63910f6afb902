#pragma once
// The handlers of the interpreter's dispatch. The checker decodes every
// instruction into one of these (specialised by reference mode where the
// mode is known when the code loads), and the interpreter links each kind to
// its handler. Fused kinds stand for a short run of instructions that the
// checker found with no jump landing inside it; the instructions after the
// first keep their own kinds. A fused entry keeps the first instruction's
// operand, so its handler can run that instruction alone when a value is not
// of the kind it expects.
//
// The fused forms are stated once, in SCRIPT_FUSED_FORMS below: each row
// gives the kind, the run length (the instructions it covers), the pattern
// the fuser matches and where the entry keeps the operands. The kinds, the
// run lengths the handlers and the fuser use (ScriptRunLength) and the list
// the differential test walks (kScriptFusedForms) all come from it.
#include <cstddef>
#include <cstdint>

// The plain kinds: one instruction each.
#define SCRIPT_PLAIN_KINDS(X)                                                                   \
  X(Bad) X(Nop) X(Pop)                                                                          \
  X(PushGlobal) X(PushLocal) X(PushStack) X(PushOperand) X(PushNumber) X(PushString)            \
  X(NewArray) X(NewArrayTop)                                                                    \
  X(PushIndexedGlobal) X(PushIndexedLocal) X(PushIndexedStack)                                  \
  X(PushArrayGlobal) X(PushArrayLocal) X(PushArrayStack)                                        \
  X(AddFrameBase) X(Call) X(Enter) X(CallNative)                                                \
  X(CallIndirectGlobal) X(CallIndirectLocal) X(CallIndirectStack)                               \
  X(Return) X(ReturnValue) X(PushFunction)                                                      \
  X(Jump) X(JumpIfZero) X(JumpIfNotZero)                                                        \
  X(StoreGlobal) X(StoreLocal) X(StoreStack) X(StoreNowhere)                                    \
  X(StoreIndexedGlobal) X(StoreIndexedLocal) X(StoreIndexedStack)                               \
  X(StoreThrough) X(FreeArray) X(LoadThrough) X(Concat)                                         \
  X(AddInt) X(AddFloat) X(SubInt) X(SubFloat) X(MulInt) X(MulFloat)                             \
  X(DivInt) X(DivFloat) X(ModInt) X(AddIndex) X(ToInt) X(ToFloat)                               \
  X(EqInt) X(EqString) X(EqFloat) X(NeInt) X(NeString) X(NeFloat)                               \
  X(GtInt) X(GtFloat) X(GtString) X(LtInt) X(LtFloat) X(LtString)                               \
  X(GeInt) X(GeFloat) X(GeString) X(LeInt) X(LeFloat) X(LeString)                               \
  X(NotInt) X(NotFloat) X(BitNot) X(NegInt) X(NegFloat)                                         \
  X(BitOr) X(BitAnd) X(BitXor) X(LogicalOr) X(LogicalAnd)                                       \
  X(Assert) X(StepLine) X(EnterLine) X(PushFrame) X(WatchParam) X(WatchLocal) X(PopFrame)      \
  X(Checkpoint) X(Breakpoint) X(TraceOn) X(TraceOff) X(StepOn) X(StepOff) X(Print)              \
  /* through an address the code check could not prove live: the array is looked up */         \
  X(LoadThroughChecked) X(StoreThroughChecked)                                                  \
  /* pushes whose text only a comparison or a join reads, next, with nothing in between */     \
  /* that could change it: the text is read where it lives (SVT_TEXT_VIEW), not copied */       \
  X(PushLocalView) X(PushGlobalView) X(PushStringView) X(LoadThroughView)                      \
  /* a push of a local's text that joins extend and a store puts back in the same local */    \
  /* (s = s + ...), with nothing in between that could read the local: the text moves */     \
  X(PushLocalMove)

// The arithmetic and comparison instructions that fuse with the pushes of
// their operands: G(F, X, O) for each.
#define SCRIPT_FUSED_ARITH_OPS(G, F, X)                                                         \
  G(F, X, AddInt) G(F, X, SubInt) G(F, X, MulInt) G(F, X, DivInt) G(F, X, ModInt)               \
  G(F, X, AddFloat) G(F, X, SubFloat) G(F, X, MulFloat) G(F, X, DivFloat)
#define SCRIPT_FUSED_CMP_OPS(G, F, X)                                                           \
  G(F, X, LtInt) G(F, X, LeInt) G(F, X, GtInt) G(F, X, GeInt) G(F, X, EqInt) G(F, X, NeInt)     \
  G(F, X, LtFloat) G(F, X, LeFloat) G(F, X, GtFloat) G(F, X, GeFloat) G(F, X, EqFloat)          \
  G(F, X, NeFloat)

// The comparisons of texts, which fuse with the jump that tests them.
#define SCRIPT_FUSED_TEXT_CMP_OPS(G, F, X)                                                      \
  G(F, X, LtString) G(F, X, LeString) G(F, X, GtString) G(F, X, GeString) G(F, X, EqString)     \
  G(F, X, NeString)

// The rows: F(X, kind, run length, pattern, operands). A form earns its row
// when the game's scripts, the benchmarks or the compiler's output for
// realistic programs produce it. The fuser matches the patterns as they
// stand (ScriptFusion.cpp): at each instruction it tries the forms that
// start there, longest first and, among forms of one length, in the order
// of the rows. A pattern is its instructions, separated by "; ", each a
// letter or an instruction's name and, where the entry keeps its operand, a
// name for it:
//   L a push of a local, K of a number constant, I of an int constant,
//   C k of a constant of any type a plain copy keeps, V of a local or a
//   global, A a PushArray of a local; Z a store to a local, S a
//   StoreThrough the code check proved, to the address below the operands;
//   Jump t a jump whose target is not a fused loop test (a jump to one
//   runs the test itself); O stands for the row's arithmetic, a C without a
//   name for its comparison, P for an add, subtract or multiply of O's class
//   (the operation its name keeps). A name used twice is the same variable.
// The operands text ends, after its last colon, with where the entry keeps
// them: "a x, c y" puts x's operand in a and y's in c; pc is the entry's own
// address, where the bits that say which V variables are locals. T stands
// for the value on top of the stack in the kinds' names.

// One arithmetic instruction O.
#define SCRIPT_FUSED_ARITH_FORMS_OF(F, X, O)                                                    \
  F(X, O##_LL, 3, "L x; L y; O", "push (x O y): a x, c y")                                      \
  F(X, O##_LK, 3, "L x; K k; O", "push (x O k): a x, c k")                                      \
  F(X, O##_TL, 2, "L y; O", "top = top O y: a y, c y")                                          \
  F(X, O##_TK, 2, "K k; O", "top = top O k: c k")                                               \
  F(X, O##_Z, 2, "O; Z z", "z = below O top, pop both: a z")                                    \
  F(X, O##_LLZ, 4, "L x; L y; O; Z z", "z = x O y: a x, c y, d z")                              \
  F(X, O##_LKZ, 4, "L x; K k; O; Z z", "z = x O k: a x, c k, d z")                              \
  F(X, O##_TLZ, 3, "L y; O; Z z", "z = top O y, pop: a y, c y, d z")                            \
  F(X, O##_TKZ, 3, "K k; O; Z z", "z = top O k, pop: c k, d z")                                 \
  F(X, O##_ACCK, 6, "L z; L x; K k; O; P; Z z", "z = z P (x O k): a z, b P, c x, d k")          \
  F(X, O##_PZ, 3, "O; P; Z z", "z = below2 P (below O top), pop all three: a z, b P")           \
  F(X, O##_ALL, 4, "A a; L x; L y; O", "push a, push (x O y): a a, b x, c y")                   \
  F(X, O##_ALK, 4, "A a; L x; K k; O", "push a, push (x O k): a a, b x, c k")                   \
  F(X, O##_ALLK, 5, "A a; L x; L y; K k; O",                                                    \
    "push a, push x, push (y O k): a a, b x, c k, d y")                                         \
  F(X, O##_LALL, 5, "L z; A a; L x; L y; O",                                                    \
    "push z, push a, push (x O y): a z, b a, c x, d y")                                         \
  F(X, O##_LKZJ, 5, "L x; K k; O; Z z; Jump t", "z = x O k, go to t: a x, b t, c k, d z")       \
  F(X, O##_TKS, 3, "K k; O; S", "*below = top O k, pop both: c k")                              \
  F(X, O##_S, 2, "O; S", "*below2 = below O top, pop all three")

// One comparison C; each jumps to t unless the comparison holds.
#define SCRIPT_FUSED_CMP_FORMS_OF(F, X, C)                                                      \
  F(X, C##_LLJ, 4, "L x; L y; C; JumpIfZero t", "x C y: a x, b pc, c y, d t")                   \
  F(X, C##_LKJ, 4, "L x; K k; C; JumpIfZero t", "x C k: a x, b pc, c k, d t")                   \
  F(X, C##_TLJ, 3, "L y; C; JumpIfZero t", "top C y, pop: a y, c y, d t")                       \
  F(X, C##_TKJ, 3, "K k; C; JumpIfZero t", "top C k, pop: a k, c k, d t")                       \
  F(X, C##_TTJ, 2, "C; JumpIfZero t", "below C top, pop both: d t")                             \
  F(X, C##_VVJ, 4, "V x; V y; C; JumpIfZero t", "x C y: a x, b where, c y, d t")                \
  F(X, C##_VCJ, 4, "V x; C k; C; JumpIfZero t", "x C k: a x, b where, c k, d t")

// One comparison C of texts, which jumps to t unless it holds.
#define SCRIPT_FUSED_TEXT_CMP_FORMS_OF(F, X, C)                                                 \
  F(X, C##_TTJ, 2, "C; JumpIfZero t", "below C top, pop both: d t")

// Element and field access, text appends and negated constants.
#define SCRIPT_FUSED_OTHER_FORMS(F, X)                                                          \
  F(X, IndexAddr, 3, "A a; L i; AddIndex", "push &a[i]: a a, c i")                              \
  F(X, IndexLoad, 4, "A a; L i; AddIndex; LoadThrough", "push a[i]: a a, c i")                  \
  F(X, IndexAddrK, 3, "A a; I i; AddIndex", "push &a[i]: a a, c i")                             \
  F(X, IndexLoadK, 4, "A a; I i; AddIndex; LoadThrough", "push a[i]: a a, c i")                 \
  F(X, TopIndexAddr, 2, "L i; AddIndex", "top = &top[i]: a i, c i")                             \
  F(X, TopIndexLoad, 3, "L i; AddIndex; LoadThrough", "top = top[i]: a i, c i")                 \
  F(X, TopIndexAddrK, 2, "I i; AddIndex", "top = &top[i]: a i, c i")                            \
  F(X, TopIndexLoadK, 3, "I i; AddIndex; LoadThrough", "top = top[i]: a i, c i")                \
  F(X, AddIndexLoad, 2, "AddIndex; LoadThrough", "below = below[top], pop")                     \
  F(X, SumIndexAddr, 3, "L y; AddInt; AddIndex", "below = &below[top + y], pop: a y, c y")      \
  F(X, SumIndexLoad, 4, "L y; AddInt; AddIndex; LoadThrough", "below = below[top + y], pop: a y, c y") \
  F(X, AddSumIndexAddr, 2, "AddInt; AddIndex", "below2 = &below2[below + top], pop both")       \
  F(X, AddSumIndexLoad, 3, "AddInt; AddIndex; LoadThrough", "below2 = below2[below + top], pop both") \
  F(X, FieldIndexAddr, 6, "A a; I k; AddIndex; LoadThrough; L i; AddIndex",                     \
    "push &a[k][i]: a a, c k, d i")                                                             \
  F(X, FieldIndexLoad, 7, "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough",        \
    "push a[k][i]: a a, c k, d i")                                                              \
  F(X, AppendText, 4, "L s; PushString k; Concat; Z s", "s = s + k: a s, c k")                  \
  F(X, NegIntL, 2, "L x; NegInt", "push -x: a x")                                               \
  F(X, NegFloatL, 2, "L x; NegFloat", "push -x: a x")                                           \
  F(X, NegIntLZ, 3, "L x; NegInt; Z z", "z = -x: a x, d z")                                     \
  F(X, NegFloatLZ, 3, "L x; NegFloat; Z z", "z = -x: a x, d z")

#define SCRIPT_FUSED_FORMS(F, X)                                                                \
  SCRIPT_FUSED_ARITH_OPS(SCRIPT_FUSED_ARITH_FORMS_OF, F, X)                                     \
  SCRIPT_FUSED_CMP_OPS(SCRIPT_FUSED_CMP_FORMS_OF, F, X)                                         \
  SCRIPT_FUSED_TEXT_CMP_OPS(SCRIPT_FUSED_TEXT_CMP_FORMS_OF, F, X)                               \
  SCRIPT_FUSED_OTHER_FORMS(F, X)

#define SCRIPT_FUSED_FORM_KIND(X, kind, run, pattern, operands) X(kind)
#define SCRIPT_EXEC_KINDS(X) SCRIPT_PLAIN_KINDS(X) SCRIPT_FUSED_FORMS(SCRIPT_FUSED_FORM_KIND, X)

enum ScriptExecKind : uint16_t {
#define SCRIPT_EXEC_ENUM(name) EK_##name,
  SCRIPT_EXEC_KINDS(SCRIPT_EXEC_ENUM)
#undef SCRIPT_EXEC_ENUM
  EK_Count
};

// Where the b operand of the V forms says each variable lives.
constexpr uint32_t kFusedXLocal = 1u << 0;  // x is a frame slot (else a global)
constexpr uint32_t kFusedYLocal = 1u << 1;  // y is a frame slot (else a global)

struct ScriptFusedForm {
  ScriptExecKind kind;
  uint32_t run;          // instructions the entry covers
  const char* name;
  const char* pattern;   // what the fuser matches (see above)
  const char* operands;  // what the entry keeps where
};

inline constexpr ScriptFusedForm kScriptFusedForms[] = {
#define SCRIPT_FUSED_FORM_ROW(X, kind, run, pattern, operands) \
  {EK_##kind, run, #kind, pattern, operands},
    SCRIPT_FUSED_FORMS(SCRIPT_FUSED_FORM_ROW, _)
#undef SCRIPT_FUSED_FORM_ROW
};
inline constexpr size_t kScriptFusedFormCount = sizeof kScriptFusedForms / sizeof kScriptFusedForms[0];

// Whether every row's run length is the number of instructions its pattern
// names.
constexpr bool ScriptFusedRunsMatchPatterns() {
  for (const ScriptFusedForm& form : kScriptFusedForms) {
    uint32_t instructions = 1;
    for (const char* p = form.pattern; *p != '\0'; ++p) instructions += *p == ';';
    if (instructions != form.run) return false;
  }
  return true;
}
static_assert(ScriptFusedRunsMatchPatterns(), "a fused form's run length differs from its pattern");

// The instructions the entry of kind covers: 1 for a plain kind.
constexpr uint32_t ScriptRunLength(ScriptExecKind kind) {
  return kind < EK_Count - kScriptFusedFormCount
             ? 1
             : kScriptFusedForms[kind - (EK_Count - kScriptFusedFormCount)].run;
}
