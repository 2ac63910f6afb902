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

#include "script/ScriptOpcodes.h"

// The plain kinds: one instruction each.
#define SCRIPT_PLAIN_KINDS(X)                                                                   \
  X(Bad) X(Nop) X(Pop)                                                                          \
  X(PushGlobal) X(PushLocal) X(PushStack) X(PushOperand) X(PushNumber) X(PushString)            \
  X(NewArray) X(NewArrayTop)                                                                    \
  X(PushIndexedGlobal) X(PushIndexedLocal) X(PushIndexedStack)                                  \
  X(PushArrayGlobal) X(PushArrayLocal) X(PushArrayStack)                                        \
  X(AddFrameBase) X(Call) X(Enter) X(CallNative)                                                \
  X(CallIndirectGlobal) X(CallIndirectLocal) X(CallIndirectStack)                               \
  /* the same calls at a site that has called three functions or more: no callees kept */      \
  X(CallIndirectGlobalMany) X(CallIndirectLocalMany) X(CallIndirectStackMany)                   \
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
  X(PushLocalMove)                                                                              \
  /* the first entry of a loop whose member arrays are read once as it is entered */          \
  /* (ScriptLoopLift.cpp), and a jump back to it that leaves them as they are */               \
  X(LoopEnter) X(LoopBack)                                                                      \
  /* the member paths of such a loop: the fused forms named after Lifted, reading the */    \
  /* member array from the frame slot c (and the keys of FieldNested from the slot b) */      \
  X(LiftedFieldIndexAddr) X(LiftedFieldIndexLoad) X(LiftedFieldIndexStore)                      \
  X(LiftedFieldIndexLoadZ) X(LiftedFieldIndexLoadS)                                             \
  X(LiftedFieldNestedAddr) X(LiftedFieldNestedLoad)                                             \
  X(LiftedFieldElementFieldAddr) X(LiftedFieldElementFieldLoad)                                \
  /* and the element of a member array at a local plus or minus a constant (o.a[i + 1]) */  \
  X(LiftedAddInt_FALKE) X(LiftedSubInt_FALKE)                                                   \
  /* a member of such a loop's record read whole (IndexLoadK: o.n, or o.a indexed by a */     \
  /* sum the code works out), kept in the frame slot in the upper half of c */                 \
  X(LiftedIndexLoadK)                                                                           \
  /* and the row width of TopRowIndexLoadF (the record in b), kept the same way */            \
  X(LiftedTopRowIndexLoadF)                                                                     \
  /* and the forms that compare or step with such a member (i < o.n, r * o.n) */              \
  SCRIPT_FUSED_FIELD_ROWS(SCRIPT_LIFTED_FIELD_KIND, X)
#define SCRIPT_LIFTED_FIELD_KIND(X, shape, op) X(Lifted##op##_##shape)

// The fused forms. A form earns its row when some committed script (the
// game's scripts, the tests' scripts, the benchmark programs) produces it
// and it pays on the benchmarks: tests/script/FusedFormUseTest.cpp fails on
// a row no committed script produces, and the fuser (ScriptFusion.cpp)
// reads every row when it is compiled, so a row it cannot read fails the
// build. The fuser matches the patterns as they stand: at each instruction
// it tries the forms that start there, longest first and, among forms of
// one length, in the order of the rows. A pattern is its instructions,
// separated by "; ", each a letter or an instruction's name and, where the
// entry keeps its operand, a name for it:
//   L a push of a local, K of a number constant, I of an int constant, A a
//   PushArray of a local, G of a global; Z a store to a local, S a StoreThrough the code
//   check proved, to the address below the operands; F a call through the
//   function value in a local; Jump t a jump whose
//   target is not a fused loop test (a jump to one runs the test itself); O
//   stands for the row's arithmetic, C for its comparison, P for an add,
//   subtract or multiply of O's class (the operation its name keeps). A
//   name used twice is the same variable.
// The operands text ends, after its last colon, with where the entry keeps
// them: "a x, c y" puts x's operand in a and y's in c; pc is the entry's own
// address (a jump back to an entry that keeps it runs the entry: the loop
// tests); "b tags k" puts the tag word of the constant k (its type, mode
// and count) in b, for a result that takes them from k. An entry whose first instruction is a push of a local keeps that
// local in a, where the push's own handler reads it when the fused handler
// runs the first instruction alone. T stands for the value on top of the
// stack in the kinds' names.

// The shapes of the forms around one operation: run length, pattern,
// operands.
#define SCRIPT_FUSED_SHAPE_LL 3, "L x; L y; O", "push (x O y): a x, c y"
#define SCRIPT_FUSED_SHAPE_LK 3, "L x; K k; O", "push (x O k): a x, c k"
#define SCRIPT_FUSED_SHAPE_KL 3, "K k; L x; O", "push (k O x): a x, b tags k, c k"
#define SCRIPT_FUSED_SHAPE_TL 2, "L y; O", "top = top O y: a y"
#define SCRIPT_FUSED_SHAPE_TK 2, "K k; O", "top = top O k: c k"
#define SCRIPT_FUSED_SHAPE_Z 2, "O; Z z", "z = below O top, pop both: a z"
#define SCRIPT_FUSED_SHAPE_LLZ 4, "L x; L y; O; Z z", "z = x O y: a x, c y, d z"
#define SCRIPT_FUSED_SHAPE_LKZ 4, "L x; K k; O; Z z", "z = x O k: a x, c k, d z"
#define SCRIPT_FUSED_SHAPE_TLZ 3, "L y; O; Z z", "z = top O y, pop: a y, d z"
#define SCRIPT_FUSED_SHAPE_TKZ 3, "K k; O; Z z", "z = top O k, pop: c k, d z"
#define SCRIPT_FUSED_SHAPE_LKZJ 5, "L x; K k; O; Z z; Jump t", "z = x O k, go to t: a x, b t, c k, d z"
#define SCRIPT_FUSED_SHAPE_ACCK 6, "L z; L x; K k; O; P; Z z", "z = z P (x O k): a z, b P, c x, d k"
#define SCRIPT_FUSED_SHAPE_ACCL 6, "L z; L x; L y; O; P; Z z", "z = z P (x O y): a z, b P, c x, d y"
#define SCRIPT_FUSED_SHAPE_LLP 4, "L x; L y; O; P", "top = top P (x O y): a x, b P, c y"
#define SCRIPT_FUSED_SHAPE_PZ 3, "O; P; Z z", "z = below2 P (below O top), pop all three: a z, b P"
#define SCRIPT_FUSED_SHAPE_ALL 4, "A a; L x; L y; O", "push a, push (x O y): a a, b x, c y"
#define SCRIPT_FUSED_SHAPE_ALK 4, "A a; L x; K k; O", "push a, push (x O k): a a, b x, c k"
#define SCRIPT_FUSED_SHAPE_ALKE 6, "A a; L x; K k; O; AddIndex; LoadThrough", "push a[x O k]: a a, b x, c k"
#define SCRIPT_FUSED_SHAPE_FALKE 9, "A a; I k; AddIndex; LoadThrough; L x; K j; O; AddIndex; LoadThrough", \
  "push a[k][x O j]: a a, b j, c k, d x"
#define SCRIPT_FUSED_SHAPE_GLKE 6, "G a; L x; K k; O; AddIndex; LoadThrough", "push a[x O k]: a a, b x, c k"
#define SCRIPT_FUSED_SHAPE_ALLK 5, "A a; L x; L y; K k; O", \
  "push a, push x, push (y O k): a a, b x, c k, d y"
#define SCRIPT_FUSED_SHAPE_LALL 5, "L z; A a; L x; L y; O", \
  "push z, push a, push (x O y): a z, b a, c x, d y"
#define SCRIPT_FUSED_SHAPE_TE 5, "A a; L i; AddIndex; LoadThrough; O", "top = top O a[i]: a a, c i"
#define SCRIPT_FUSED_SHAPE_TKS 3, "K k; O; S", "*below = top O k, pop both: c k"
#define SCRIPT_FUSED_SHAPE_S 2, "O; S", "*below2 = below O top, pop all three"
// Comparisons, each of which jumps to t unless it holds.
#define SCRIPT_FUSED_SHAPE_LLJ 4, "L x; L y; C; JumpIfZero t", "x C y: a x, b pc, c y, d t"
#define SCRIPT_FUSED_SHAPE_LKJ 4, "L x; K k; C; JumpIfZero t", "x C k: a x, b pc, c k, d t"
#define SCRIPT_FUSED_SHAPE_TLJ 3, "L y; C; JumpIfZero t", "top C y, pop: a y, d t"
#define SCRIPT_FUSED_SHAPE_TKJ 3, "K k; C; JumpIfZero t", "top C k, pop: c k, d t"
#define SCRIPT_FUSED_SHAPE_TTJ 2, "C; JumpIfZero t", "below C top, pop both: d t"
// The result of an operation on two locals compared with a constant, one
// shape for each float comparison (x + y <= k).
#define SCRIPT_FUSED_SHAPE_LLKLt 6, "L x; L y; O; K k; LtFloat; JumpIfZero t", "(x O y) < k: a x, b k, c y, d t"
#define SCRIPT_FUSED_SHAPE_LLKLe 6, "L x; L y; O; K k; LeFloat; JumpIfZero t", "(x O y) <= k: a x, b k, c y, d t"
#define SCRIPT_FUSED_SHAPE_LLKGt 6, "L x; L y; O; K k; GtFloat; JumpIfZero t", "(x O y) > k: a x, b k, c y, d t"
#define SCRIPT_FUSED_SHAPE_LLKGe 6, "L x; L y; O; K k; GeFloat; JumpIfZero t", "(x O y) >= k: a x, b k, c y, d t"
// A field of a record in a local, compared with the value on top of the
// stack (x.f != y.f): tested, or left as the comparison's result.
#define SCRIPT_FUSED_SHAPE_TFJ 6, "A a; I k; AddIndex; LoadThrough; C; JumpIfZero t", \
  "top C a[k], pop: a a, c k, d t"
#define SCRIPT_FUSED_SHAPE_TF 5, "A a; I k; AddIndex; LoadThrough; C", "top = top C a[k]: a a, c k"
// The same field as the right side of an arithmetic step (r * o.n).
#define SCRIPT_FUSED_SHAPE_TFO 5, "A a; I k; AddIndex; LoadThrough; O", "top = top O a[k]: a a, c k"
// A field of a record in a local compared with a local (the test of a loop
// that runs to a count the record keeps, i < o.n): tested.
#define SCRIPT_FUSED_SHAPE_FLJ 7, "A a; I k; AddIndex; LoadThrough; L y; C; JumpIfZero t", \
  "a[k] C y: a a, b y, c k, d t"
// The same comparison as the right side of an && whose left side lies on
// the stack (going == 1 && c < o.n, a test the compiler leaves whole when
// its right side reads a member): tested together.
#define SCRIPT_FUSED_SHAPE_FLAJ 8, "A a; I k; AddIndex; LoadThrough; L y; C; LogicalAnd; JumpIfZero t", \
  "top && a[k] C y, pop: a a, b y, c k, d t"
// A local compared with a constant, the result left on the stack (the left
// side of such an &&: going == 1).
#define SCRIPT_FUSED_SHAPE_LKC 3, "L x; K k; C", "push (x C k): a x, c k"
// An element of a global array at a local compared with a constant, the
// result left on the stack (the left side of an && of two reads, which the
// compiler leaves whole because a read can fault: grid[q] == 0), and the
// same comparison as the right side of such an && (... && dist[q] < 0):
// tested together with the left side on top.
#define SCRIPT_FUSED_SHAPE_GEKC 6, "G a; L i; AddIndex; LoadThrough; K k; C", "push (a[i] C k): a a, b i, c k"
#define SCRIPT_FUSED_SHAPE_GEKAJ 8, "G a; L i; AddIndex; LoadThrough; K k; C; LogicalAnd; JumpIfZero t", \
  "top && a[i] C k, pop: a a, b i, c k, d t"

// The forms around one arithmetic or comparison instruction on numbers:
// R(X, shape, operation), the kind named operation_shape.
#define SCRIPT_FUSED_NUMBER_ROWS(R, X)                                                          \
  R(X, LL, AddInt) R(X, LL, SubInt) R(X, LL, AddFloat) R(X, LL, SubFloat) R(X, LL, MulFloat)    \
  R(X, LL, DivFloat)                                                                            \
  R(X, LK, AddInt) R(X, LK, SubInt) R(X, LK, MulInt) R(X, LK, ModInt) R(X, LK, MulFloat)        \
  R(X, LK, SubFloat) R(X, LK, AddFloat) R(X, LK, DivFloat)                                      \
  R(X, KL, MulFloat) R(X, KL, SubFloat) R(X, KL, DivFloat) R(X, KL, SubInt) R(X, KL, MulInt)     \
  R(X, KL, DivInt)                                                                              \
  R(X, TL, AddInt) R(X, TL, SubInt) R(X, TL, MulInt) R(X, TL, AddFloat) R(X, TL, DivFloat)      \
  R(X, TL, SubFloat) R(X, TL, MulFloat)                                                         \
  R(X, TK, AddInt) R(X, TK, MulInt) R(X, TK, DivInt) R(X, TK, ModInt) R(X, TK, MulFloat)        \
  R(X, TK, AddFloat) R(X, TK, SubFloat) R(X, TK, DivFloat)                                      \
  R(X, Z, AddInt) R(X, Z, SubFloat) R(X, Z, AddFloat) R(X, Z, MulFloat) R(X, Z, DivFloat)       \
  R(X, LLZ, AddInt) R(X, LLZ, AddFloat) R(X, LLZ, SubFloat) R(X, LLZ, DivFloat)                 \
  R(X, LLZ, MulFloat)                                                                           \
  R(X, LKZ, AddInt) R(X, LKZ, SubInt) R(X, LKZ, ModInt) R(X, LKZ, AddFloat)                     \
  R(X, LKZ, SubFloat) R(X, LKZ, MulFloat) R(X, LKZ, DivFloat)                                   \
  R(X, TLZ, AddInt) R(X, TLZ, AddFloat) R(X, TLZ, SubFloat) R(X, TLZ, MulFloat)                 \
  R(X, TLZ, DivFloat)                                                                           \
  R(X, TKZ, AddInt) R(X, TKZ, ModInt) R(X, TKZ, AddFloat) R(X, TKZ, SubFloat)                   \
  R(X, TKZ, MulFloat) R(X, TKZ, DivFloat) R(X, TKZ, DivInt)                                     \
  R(X, LKZJ, AddInt) R(X, LKZJ, SubInt) R(X, LKZJ, DivInt)                                      \
  R(X, ACCK, ModInt)                                                                            \
  R(X, ACCL, MulInt) R(X, ACCL, MulFloat) R(X, LLP, MulInt) R(X, LLP, MulFloat)                 \
  R(X, PZ, MulFloat) R(X, PZ, AddFloat) R(X, PZ, SubFloat) R(X, PZ, DivFloat)                   \
  R(X, ALL, AddInt) R(X, ALL, MulInt)                                                           \
  R(X, ALK, AddInt) R(X, ALK, SubInt) R(X, ALK, MulInt) R(X, ALK, ModInt)                       \
  R(X, ALKE, AddInt) R(X, ALKE, SubInt) R(X, GLKE, AddInt) R(X, GLKE, SubInt)                   \
  R(X, FALKE, AddInt) R(X, FALKE, SubInt)                                                      \
  R(X, ALLK, AddInt)                                                                            \
  R(X, LALL, AddInt)                                                                            \
  R(X, TE, AddInt) R(X, TE, AddFloat) R(X, TE, SubFloat) R(X, TE, MulFloat)                    \
  R(X, TKS, AddInt) R(X, TKS, ModInt) R(X, TKS, SubFloat) R(X, TKS, AddFloat)                   \
  R(X, TKS, MulFloat) R(X, TKS, DivFloat)                                                       \
  R(X, S, AddInt) R(X, S, AddFloat) R(X, S, SubFloat) R(X, S, MulFloat) R(X, S, DivFloat)       \
  R(X, LLJ, LtInt) R(X, LLJ, LeInt) R(X, LLJ, EqInt) R(X, LLJ, NeInt) R(X, LLJ, LtFloat)        \
  R(X, LLJ, GtFloat) R(X, LLJ, LeFloat) R(X, LLJ, GeFloat)                                      \
  R(X, LKJ, LtInt) R(X, LKJ, LeInt) R(X, LKJ, GeInt) R(X, LKJ, EqInt) R(X, LKJ, NeInt)          \
  R(X, LKJ, LtFloat) R(X, LKJ, GtFloat) R(X, LKJ, GeFloat) R(X, LKJ, LeFloat)                   \
  R(X, TLJ, LtInt) R(X, TLJ, GtInt) R(X, TLJ, GeInt) R(X, TLJ, EqInt) R(X, TLJ, LtFloat)        \
  R(X, TLJ, LeFloat) R(X, TLJ, GtFloat) R(X, TLJ, GeFloat)                                      \
  R(X, TKJ, LtInt) R(X, TKJ, GtInt) R(X, TKJ, EqInt) R(X, TKJ, NeInt) R(X, TKJ, LtFloat)        \
  R(X, TKJ, GtFloat) R(X, TKJ, GeFloat) R(X, TKJ, LeFloat)                                      \
  R(X, TTJ, LtInt) R(X, TTJ, NeInt) R(X, TTJ, GtFloat) R(X, TTJ, LeFloat) R(X, TTJ, LtFloat)    \
  R(X, TTJ, GeFloat)                                                                            \
  R(X, LLKLt, MulFloat) R(X, LLKLe, AddFloat) R(X, LLKGt, SubFloat) R(X, LLKGe, MulFloat)      \
  R(X, LKC, EqInt) R(X, LKC, GtInt)                                                            \
  R(X, GEKC, EqInt) R(X, GEKAJ, LtInt) R(X, GEKAJ, EqInt)                                      \
  SCRIPT_FUSED_FIELD_ROWS(R, X)

// The rows among them that read a field of the record in a local whole (F):
// a loop that keeps its record's members has a Lifted twin of each.
#define SCRIPT_FUSED_FIELD_ROWS(R, X)                                                           \
  R(X, TFJ, EqInt) R(X, TFJ, NeInt) R(X, TFJ, LtInt) R(X, TFJ, GtInt) R(X, TFJ, LeInt)          \
  R(X, TFJ, GeInt)                                                                              \
  R(X, TF, LtInt) R(X, TF, GtInt)                                                              \
  R(X, TFO, AddInt) R(X, TFO, SubInt) R(X, TFO, MulInt)                                        \
  R(X, FLJ, GtInt) R(X, FLJ, GeInt)                                                            \
  R(X, FLAJ, GtInt) R(X, FLAJ, GeInt)

// The comparisons of texts with the jump that tests them.
#define SCRIPT_FUSED_TEXT_ROWS(R, X)                                                            \
  R(X, TTJ, LtString) R(X, TTJ, LeString) R(X, TTJ, GeString) R(X, TTJ, EqString)              \
  R(X, TTJ, NeString)

// Element and field access, text appends and negations: F(X, kind, op, run,
// pattern, operands) with no operation (op 0).
#define SCRIPT_FUSED_OTHER_FORMS(F, X)                                                          \
  F(X, IndexAddr, 0, 3, "A a; L i; AddIndex", "push &a[i]: a a, c i")                        \
  F(X, IndexLoad, 0, 4, "A a; L i; AddIndex; LoadThrough", "push a[i]: a a, c i")            \
  F(X, GlobalIndexLoad, 0, 4, "G a; L i; AddIndex; LoadThrough", "push a[i]: a a, c i")      \
  F(X, IndexAddrK, 0, 3, "A a; I i; AddIndex", "push &a[i]: a a, c i")                       \
  F(X, IndexLoadK, 0, 4, "A a; I i; AddIndex; LoadThrough", "push a[i]: a a, c i")           \
  F(X, IndexStore, 0, 5, "A a; L i; AddIndex; L v; S", "a[i] = v: a a, c i, d v")            \
  F(X, TopIndexAddr, 0, 2, "L i; AddIndex", "top = &top[i]: a i")                            \
  F(X, TopIndexLoad, 0, 3, "L i; AddIndex; LoadThrough", "top = top[i]: a i")                \
  F(X, TopIndexAddrK, 0, 2, "I i; AddIndex", "top = &top[i]: c i")                           \
  F(X, TopIndexLoadK, 0, 3, "I i; AddIndex; LoadThrough", "top = top[i]: c i")               \
  F(X, AddIndexLoad, 0, 2, "AddIndex; LoadThrough", "below = below[top], pop")               \
  F(X, SumIndexAddr, 0, 3, "L y; AddInt; AddIndex", "below = &below[top + y], pop: a y")     \
  F(X, SumIndexLoad, 0, 4, "L y; AddInt; AddIndex; LoadThrough",                             \
    "below = below[top + y], pop: a y")                                                         \
  F(X, AddSumIndexAddr, 0, 2, "AddInt; AddIndex", "below2 = &below2[below + top], pop both") \
  F(X, AddSumIndexLoad, 0, 3, "AddInt; AddIndex; LoadThrough",                               \
    "below2 = below2[below + top], pop both")                                                   \
  F(X, RowIndexLoadK, 0, 8, "A a; L x; I k; MulInt; L y; AddInt; AddIndex; LoadThrough",     \
    "push a[x * k + y]: a a, b x, c k, d y")                                                    \
  F(X, RowIndexLoad, 0, 8, "A a; L x; L w; MulInt; L y; AddInt; AddIndex; LoadThrough",      \
    "push a[x * w + y]: a a, b x, c w, d y")                                                    \
  /* the array on top read in a row as wide as field k of the record in a: */                \
  /* o.a[r * o.n + c], whose o.a IndexLoadK pushed */                                         \
  F(X, TopRowIndexLoadF, 0, 10,                                                                 \
    "L x; A a; I k; AddIndex; LoadThrough; MulInt; L y; AddInt; AddIndex; LoadThrough",        \
    "top = top[x * a[k] + y]: a x, b a, c k, d y")                                              \
  F(X, FieldIndexAddr, 0, 6, "A a; I k; AddIndex; LoadThrough; L i; AddIndex",               \
    "push &a[k][i]: a a, c k, d i")                                                             \
  F(X, FieldIndexLoad, 0, 7, "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough",  \
    "push a[k][i]: a a, c k, d i")                                                              \
  F(X, FieldIndexStore, 0, 8, "A a; I k; AddIndex; LoadThrough; L i; AddIndex; L v; S",      \
    "a[k][i] = v: a a, b v, c k, d i")                                                          \
  F(X, FieldIndexLoadZ, 0, 8, "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; Z z", \
    "z = a[k][i]: a a, b z, c k, d i")                                                          \
  F(X, FieldIndexLoadS, 0, 8, "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; S", \
    "*top = a[k][i], pop: a a, c k, d i")                                                       \
  /* element o.b[i] of one array of the record o as the index into another, o.a: */         \
  /* o.a[o.b[i]] (a count by key, a gather through a permutation) */                          \
  F(X, FieldNestedAddr, 0, 12,                                                                  \
    "A o; I k; AddIndex; LoadThrough; A o; I j; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; AddIndex", \
    "push &o[k][o[j][i]]: a o, b j, c k, d i")                                                  \
  F(X, FieldNestedLoad, 0, 13,                                                                  \
    "A o; I k; AddIndex; LoadThrough; A o; I j; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; " \
    "AddIndex; LoadThrough",                                                                    \
    "push o[k][o[j][i]]: a o, b j, c k, d i")                                                   \
  /* a member of an element of a member array: o.a[i].f, read or its address */              \
  F(X, FieldElementFieldAddr, 0, 9,                                                             \
    "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; I f; AddIndex",              \
    "push &a[k][i][f]: a a, b f, c k, d i")                                                     \
  F(X, FieldElementFieldLoad, 0, 10,                                                            \
    "A a; I k; AddIndex; LoadThrough; L i; AddIndex; LoadThrough; I f; AddIndex; LoadThrough", \
    "push a[k][i][f]: a a, b f, c k, d i")                                                      \
  F(X, AppendText, 0, 4, "L s; PushString k; Concat; Z s", "s = s + k: a s, c k")            \
  /* a call of a native with a constant last argument: strncpy(text, i, n) when the native */ \
  /* is bound to the text part (TextPart.h), run in place; any other call runs as it is */   \
  F(X, TextPartL, 0, 3, "L i; I n; CallNative", "top = strncpy(top, i, n): a i, c n")         \
  F(X, TextPartT, 0, 2, "I n; CallNative", "below = strncpy(below, top, n), pop: a n, b tags n") \
  F(X, NegFloatLZ, 0, 3, "L x; NegFloat; Z z", "z = -x: a x, d z")                         \
  F(X, CopyLocal, 0, 2, "L x; Z z", "z = x: a x, d z")                                      \
  F(X, StoreCall, 0, 4, "Z f; L x; L y; F f", "f = top, pop, push x, push y, call f: a f, b x, c y")

// Every row as F(X, kind, op, run, pattern, operands), op the opcode of its
// operation.
#define SCRIPT_FUSED_FORMS(F, X)                                                                \
  SCRIPT_FUSED_NUMBER_ROWS(SCRIPT_FUSED_SHAPED_ROW, (F, X))                                     \
  SCRIPT_FUSED_TEXT_ROWS(SCRIPT_FUSED_SHAPED_ROW, (F, X))                                       \
  SCRIPT_FUSED_OTHER_FORMS(F, X)
#define SCRIPT_FUSED_SHAPED_ROW(FX, shape, op) \
  SCRIPT_FUSED_EXPAND(SCRIPT_FUSED_UNPACK FX, op##_##shape, Op##op, SCRIPT_FUSED_SHAPE_##shape)
#define SCRIPT_FUSED_UNPACK(F, X) F, X
#define SCRIPT_FUSED_EXPAND(...) SCRIPT_FUSED_CALL(__VA_ARGS__)
#define SCRIPT_FUSED_CALL(F, X, kind, op, run, pattern, operands) F(X, kind, op, run, pattern, operands)

// The kinds that jump: J(X, kind) for each. Every one has a twin, kind_Back,
// which the checker gives an entry whose jump (or one of whose jumps) may
// land at or before the entry itself. A loop needs such a jump, so only the
// twins look for a stop asked from outside (ScriptStop.h); a jump ahead
// never does.
#define SCRIPT_JUMPING_KINDS(J, X)                                                              \
  J(X, Jump) J(X, JumpIfZero) J(X, JumpIfNotZero)                                               \
  SCRIPT_FUSED_NUMBER_ROWS(SCRIPT_FUSED_JUMPING_ROW, (J, X))                                    \
  SCRIPT_FUSED_TEXT_ROWS(SCRIPT_FUSED_JUMPING_ROW, (J, X))
#define SCRIPT_FUSED_JUMPING_ROW(JX, shape, op) SCRIPT_FUSED_JUMPS_##shape(JX, op##_##shape)
#define SCRIPT_FUSED_JUMPING(JX, kind) SCRIPT_FUSED_EXPAND_JUMPING(SCRIPT_FUSED_UNPACK JX, kind)
#define SCRIPT_FUSED_EXPAND_JUMPING(...) SCRIPT_FUSED_CALL_JUMPING(__VA_ARGS__)
#define SCRIPT_FUSED_CALL_JUMPING(J, X, kind) J(X, kind)
// Which shapes end in a jump.
#define SCRIPT_FUSED_JUMPS_LKZJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LLJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LKJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_TLJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_TKJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_TTJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_TFJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_FLJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_FLAJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_GEKAJ SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LLKLt SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LLKLe SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LLKGt SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_LLKGe SCRIPT_FUSED_JUMPING
#define SCRIPT_FUSED_JUMPS_TF SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TFO SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_NONE(JX, kind)
#define SCRIPT_FUSED_JUMPS_LL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LK SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LKC SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_KL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TK SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_Z SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LLZ SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LKZ SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TLZ SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TKZ SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ACCK SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ACCL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LLP SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_PZ SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ALL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ALK SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ALKE SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_GLKE SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_FALKE SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_ALLK SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_LALL SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TE SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_TKS SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_S SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_JUMPS_GEKC SCRIPT_FUSED_JUMPS_NONE
#define SCRIPT_FUSED_BACK_TWIN(X, kind) X(kind##_Back)

// The plain kinds, the twins, then the fused forms (last, in the order of
// their rows).
#define SCRIPT_FUSED_FORM_KIND(X, kind, op, run, pattern, operands) X(kind)
#define SCRIPT_EXEC_KINDS(X)                                                                    \
  SCRIPT_PLAIN_KINDS(X) SCRIPT_JUMPING_KINDS(SCRIPT_FUSED_BACK_TWIN, X)                         \
  SCRIPT_FUSED_FORMS(SCRIPT_FUSED_FORM_KIND, X)

enum ScriptExecKind : uint16_t {
#define SCRIPT_EXEC_ENUM(name) EK_##name,
  SCRIPT_EXEC_KINDS(SCRIPT_EXEC_ENUM)
#undef SCRIPT_EXEC_ENUM
  EK_Count
};

struct ScriptFusedForm {
  ScriptExecKind kind;
  int32_t op;            // the opcode of its operation O or C, 0 for none
  uint32_t run;          // instructions the entry covers
  const char* name;
  const char* pattern;   // what the fuser matches (see above)
  const char* operands;  // what the entry keeps where
};

inline constexpr ScriptFusedForm kScriptFusedForms[] = {
#define SCRIPT_FUSED_FORM_ROW(X, kind, op, run, pattern, operands) \
  {EK_##kind, op, run, #kind, pattern, operands},
    SCRIPT_FUSED_FORMS(SCRIPT_FUSED_FORM_ROW, _)
#undef SCRIPT_FUSED_FORM_ROW
};
inline constexpr size_t kScriptFusedFormCount = sizeof kScriptFusedForms / sizeof kScriptFusedForms[0];

// Each kind that jumps and its twin that jumps back.
struct ScriptBackTwin {
  ScriptExecKind kind;
  ScriptExecKind back;
};
inline constexpr ScriptBackTwin kScriptBackTwins[] = {
#define SCRIPT_BACK_TWIN_ROW(X, kind) {EK_##kind, EK_##kind##_Back},
    SCRIPT_JUMPING_KINDS(SCRIPT_BACK_TWIN_ROW, _)
#undef SCRIPT_BACK_TWIN_ROW
};

// The twin of a kind that jumps; EK_Bad for a kind that never jumps.
constexpr ScriptExecKind ScriptBackKind(ScriptExecKind kind) {
  for (const ScriptBackTwin& t : kScriptBackTwins)
    if (t.kind == kind) return t.back;
  return EK_Bad;
}
// The kind a twin stands for; any other kind as it is.
constexpr ScriptExecKind ScriptForwardKind(ScriptExecKind kind) {
  for (const ScriptBackTwin& t : kScriptBackTwins)
    if (t.back == kind) return t.kind;
  return kind;
}

// The instructions the entry of kind covers: 1 for a plain kind.
constexpr uint32_t ScriptRunLength(ScriptExecKind kind) {
  kind = ScriptForwardKind(kind);
  return kind < EK_Count - kScriptFusedFormCount
             ? 1
             : kScriptFusedForms[kind - (EK_Count - kScriptFusedFormCount)].run;
}
