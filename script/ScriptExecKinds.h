#pragma once
// The handlers of the interpreter's dispatch. The checker decodes every
// instruction into one of these (specialised by reference mode where the
// mode is known when the code loads), and the interpreter links each kind to
// its handler. Fused kinds stand for a short run of instructions that the
// checker found with no jump landing inside it; the instructions after the
// first keep their own kinds.
#include <cstdint>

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
  /* fused: push variable, push int constant, compare, jump if false */                         \
  X(FusedCmpJump)                                                                               \
  /* fused: push variable, push variable or int constant, add or subtract, store */             \
  X(FusedArithStore)

enum ScriptExecKind : uint16_t {
#define SCRIPT_EXEC_ENUM(name) EK_##name,
  SCRIPT_EXEC_KINDS(SCRIPT_EXEC_ENUM)
#undef SCRIPT_EXEC_ENUM
  EK_Count
};
