#pragma once
// The handlers of the interpreter's dispatch. The checker decodes every
// instruction into one of these (specialised by reference mode where the
// mode is known when the code loads), and the interpreter links each kind to
// its handler. Fused kinds stand for a short run of instructions that the
// checker found with no jump landing inside it; the instructions after the
// first keep their own kinds. A fused entry keeps the first instruction's
// operand, so its handler can run that instruction alone when a value is not
// of the kind it expects.
#include <cstdint>

// The arithmetic and comparison instructions that fuse with the pushes of
// their operands (F is applied to each with the extra argument X).
#define SCRIPT_FUSED_ARITH_OPS(F, X)                                                            \
  F(X, AddInt) F(X, SubInt) F(X, MulInt) F(X, DivInt) F(X, ModInt)                              \
  F(X, AddFloat) F(X, SubFloat) F(X, MulFloat) F(X, DivFloat)
#define SCRIPT_FUSED_CMP_OPS(F, X)                                                              \
  F(X, LtInt) F(X, LeInt) F(X, GtInt) F(X, GeInt) F(X, EqInt) F(X, NeInt)                       \
  F(X, LtFloat) F(X, LeFloat) F(X, GtFloat) F(X, GeFloat) F(X, EqFloat) F(X, NeFloat)

// The fused forms of one arithmetic instruction O, with L a local, K a
// number constant, T the value on top of the stack and S a local or
// constant:
//   O_LL, O_LK    push (L O S)                  PushVar; PushVar|PushConst; O
//   O_TL, O_TK    top = top O S                 PushVar|PushConst; O
//   O_Z           local = below O top, pop both O; Store
//   O_LLZ, O_LKZ  local = L O S                 PushVar; PushVar|PushConst; O; Store
//   O_TLZ, O_TKZ  local = top O S, pop          PushVar|PushConst; O; Store
//   O_ACCL, O_ACCK  z = z P (L O S), P an add, subtract or multiply:
//                 PushVar z; PushVar; PushVar|PushConst; O; P; Store z
#define SCRIPT_FUSED_ARITH_FORMS_OF(X, O)                                                       \
  X(O##_LL) X(O##_LK) X(O##_TL) X(O##_TK) X(O##_Z) X(O##_LLZ) X(O##_LKZ) X(O##_TLZ) X(O##_TKZ)  \
  X(O##_ACCL) X(O##_ACCK)
// The fused forms of one comparison C: jump unless (L C S), from
// PushVar; PushVar|PushConst; C; JumpIfZero.
#define SCRIPT_FUSED_CMP_FORMS_OF(X, C) X(C##_LLJ) X(C##_LKJ)

#define SCRIPT_EXEC_KINDS(X)                                                                    \
  X(Bad) X(Nop) X(Pop)                                                                          \
  X(PushGlobal) X(PushLocal) X(PushStack) X(PushOperand) X(PushString)                          \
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
  /* fused: push variable, push int constant, compare, jump if false */                         \
  X(FusedCmpJump)                                                                               \
  /* fused: push variable, push variable or int constant, add or subtract, store */             \
  X(FusedArithStore)                                                                            \
  /* fused on locals and number constants (ScriptFusion.cpp) */                                 \
  SCRIPT_FUSED_ARITH_OPS(SCRIPT_FUSED_ARITH_FORMS_OF, X)                                        \
  SCRIPT_FUSED_CMP_OPS(SCRIPT_FUSED_CMP_FORMS_OF, X)                                            \
  X(IndexAddr) X(IndexLoad) X(AppendText)

enum ScriptExecKind : uint16_t {
#define SCRIPT_EXEC_ENUM(name) EK_##name,
  SCRIPT_EXEC_KINDS(SCRIPT_EXEC_ENUM)
#undef SCRIPT_EXEC_ENUM
  EK_Count
};
