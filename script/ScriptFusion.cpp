// The load-time rewrite of checked code into fused entries: short runs of
// instructions that make an expression step, a store, a loop test or an
// array access are decoded into one entry of the interpreter's dispatch, so
// the operands are read where they live instead of travelling over the
// stack. The compiled file's instructions stay as they are; only the decoded
// form changes. A run never spans a jump target (except its first
// instruction), and every instruction after the first keeps its own decoded
// entry, so a fused handler can fall back to running the run one by one.
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptVM.h"

namespace {

// The kinds of each arithmetic and comparison instruction's forms.
struct ArithKinds {
  int32_t op;
  ScriptExecKind ll, lk, tl, tk, z, llz, lkz, tlz, tkz, acck, pz, all, alk, lkzj, tks,
      s;
};
#define SCRIPT_ARITH_ROW(F, X, O)                                                              \
  {Op##O,         EK_##O##_LL,   EK_##O##_LK,   EK_##O##_TL,   EK_##O##_TK,                  \
   EK_##O##_Z,    EK_##O##_LLZ,  EK_##O##_LKZ,  EK_##O##_TLZ,  EK_##O##_TKZ,                 \
   EK_##O##_ACCK, EK_##O##_PZ,                                                                 \
   EK_##O##_ALL,  EK_##O##_ALK,  EK_##O##_LKZJ, EK_##O##_TKS,  EK_##O##_S},
const ArithKinds kArith[] = {SCRIPT_FUSED_ARITH_OPS(SCRIPT_ARITH_ROW, _, _)};
#undef SCRIPT_ARITH_ROW

struct CmpKinds {
  int32_t op;
  ScriptExecKind llj, lkj, tlj, tkj, ttj, vvj, vcj;
};
#define SCRIPT_CMP_ROW(F, X, C)                                                                \
  {Op##C,        EK_##C##_LLJ, EK_##C##_LKJ, EK_##C##_TLJ,                                     \
   EK_##C##_TKJ, EK_##C##_TTJ, EK_##C##_VVJ, EK_##C##_VCJ},
const CmpKinds kCmp[] = {SCRIPT_FUSED_CMP_OPS(SCRIPT_CMP_ROW, _, _)};
#undef SCRIPT_CMP_ROW

struct TextCmpKinds {
  int32_t op;
  ScriptExecKind ttj;
};
#define SCRIPT_TEXT_CMP_ROW(F, X, C) {Op##C, EK_##C##_TTJ},
const TextCmpKinds kTextCmp[] = {SCRIPT_FUSED_TEXT_CMP_OPS(SCRIPT_TEXT_CMP_ROW, _, _)};
#undef SCRIPT_TEXT_CMP_ROW

const ArithKinds* ArithOf(int32_t op) {
  for (const ArithKinds& k : kArith)
    if (k.op == op) return &k;
  return nullptr;
}

const CmpKinds* CmpOf(int32_t op) {
  for (const CmpKinds& k : kCmp)
    if (k.op == op) return &k;
  return nullptr;
}

const TextCmpKinds* TextCmpOf(int32_t op) {
  for (const TextCmpKinds& k : kTextCmp)
    if (k.op == op) return &k;
  return nullptr;
}

// The outer operations of an accumulation, which cannot fault.
// Whether outer, an add, subtract or multiply, accumulates the result of
// inner in a fused form: both of one class (integer or float), so the
// handler of inner's form knows which arithmetic outer is.
bool IsAccumulation(int32_t inner, int32_t outer) {
  bool floatInner = inner == OpAddFloat || inner == OpSubFloat || inner == OpMulFloat ||
                    inner == OpDivFloat;
  if (floatInner) return outer == OpAddFloat || outer == OpSubFloat || outer == OpMulFloat;
  return outer == OpAddInt || outer == OpSubInt || outer == OpMulInt;
}

bool IsLocal(const ScriptValue& v) {
  return v.Type() == SVT_REFERENCE && v.Mode() == REF_FRAME;
}

bool IsPlainVar(const ScriptValue& v) {
  return v.Type() == SVT_REFERENCE && (v.Mode() == REF_GLOBAL || v.Mode() == REF_FRAME);
}

// A push of a local or of a number constant: the second operand of a fused
// form. Sets *local and *word (the slot or the constant's payload).
bool IsSource(const ScriptInstruction& in, bool* local, uint32_t* word) {
  if (in.op == OpPushVar && IsLocal(in.operand)) {
    *local = true;
    *word = in.operand.Word();
    return true;
  }
  if (in.op == OpPushConst &&
      (in.operand.Type() == SVT_INT || in.operand.Type() == SVT_FLOAT)) {
    *local = false;
    *word = in.operand.Word();
    return true;
  }
  return false;
}

bool IsIntConst(const ScriptInstruction& in) {
  return in.op == OpPushConst && in.operand.Type() == SVT_INT;
}

bool IsLocalPush(const ScriptInstruction& in) { return in.op == OpPushVar && IsLocal(in.operand); }
bool IsLocalStore(const ScriptInstruction& in) { return in.op == OpStore && IsLocal(in.operand); }

class Fuser {
public:
  Fuser(const ScriptInstruction* code, const ScriptFunctionInfo& f, const int32_t* depth,
        const uint8_t* target, ScriptDecodedOp* ops)
      : code_(code), f_(f), depth_(depth), target_(target), ops_(ops) {}

  void Run() {
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (Depth(pc) < 0) continue;
      uint32_t n = FuseAt(pc);
      if (n > 1) pc += n - 1;
    }
    // A jump back to a fused loop test runs the test itself: one dispatch
    // less on every turn of the loop.
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (Depth(pc) < 0 || code_[pc].op != OpJump || !IsPlainJump(pc)) continue;
      uint32_t to = code_[pc].operand.Word();
      if (IsLoopTest(to)) ops_[pc] = ops_[to];
    }
  }

private:
  // Whether the run of n instructions at pc may become one entry.
  bool Free(uint32_t pc, uint32_t n) const {
    if (pc + n > f_.end) return false;
    for (uint32_t k = 1; k < n; ++k)
      if (target_[pc + k - f_.entry]) return false;
    return true;
  }
  int32_t Depth(uint32_t pc) const { return depth_[pc - f_.entry]; }
  bool IsPlainJump(uint32_t pc) const {
    return reinterpret_cast<uintptr_t>(ops_[pc].handler) == EK_Jump;
  }
  // A store through an address the code check proved live (made in the
  // same straight run), not one it must look up.
  bool IsProvenStoreThrough(uint32_t pc) const {
    return reinterpret_cast<uintptr_t>(ops_[pc].handler) == EK_StoreThrough;
  }
  // Whether the run at pc fuses into a loop test (LLJ or LKJ), which the
  // run after it may not have been decoded into yet.
  bool IsLoopTestRun(uint32_t pc) const {
    bool yLocal;
    uint32_t y;
    return pc >= f_.start + 1 && pc < f_.end && Depth(pc) >= 0 && IsLocalPush(At(pc)) &&
           Free(pc, 4) && IsSource(At(pc + 1), &yLocal, &y) && CmpOf(At(pc + 2).op) != nullptr &&
           At(pc + 3).op == OpJumpIfZero;
  }
  bool IsLoopTest(uint32_t pc) const {
    uintptr_t kind = reinterpret_cast<uintptr_t>(ops_[pc].handler);
    for (const CmpKinds& k : kCmp)
      if (kind == k.llj || kind == k.lkj) return true;
    return false;
  }
  // Makes pc an entry of kind; returns the run's length from the table of
  // forms.
  uint32_t Put(uint32_t pc, ScriptExecKind kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    ScriptDecodedOp& e = ops_[pc];
    e.handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(kind));
    e.a = a;
    e.b = b;
    e.c = c;
    e.d = d;
    return ScriptRunLength(kind);
  }
  const ScriptInstruction& At(uint32_t pc) const { return code_[pc]; }

  // Fuses the longest run that starts at pc; returns its length (0: none).
  uint32_t FuseAt(uint32_t pc) {
    bool yLocal = false;
    uint32_t y = 0;
    const ScriptInstruction& i0 = At(pc);
    // PushVar z; PushVar x; PushConst k; <arith>; <add|sub|mul>; Store z
    if (IsLocalPush(i0) && Free(pc, 6) && IsLocalPush(At(pc + 1)) &&
        IsSource(At(pc + 2), &yLocal, &y) && !yLocal && IsAccumulation(At(pc + 3).op, At(pc + 4).op) &&
        IsLocalStore(At(pc + 5)) && At(pc + 5).operand.Word() == i0.operand.Word()) {
      if (const ArithKinds* k = ArithOf(At(pc + 3).op)) {
        return Put(pc, k->acck, i0.operand.Word(), static_cast<uint32_t>(At(pc + 4).op),
                   At(pc + 1).operand.Word(), y);
      }
    }
    // PushVar x; PushVar|PushConst y; <arith|compare>; Store z|JumpIfZero
    if (IsLocalPush(i0) && Free(pc, 3) && IsSource(At(pc + 1), &yLocal, &y)) {
      uint32_t x = i0.operand.Word();
      int32_t op = At(pc + 2).op;
      bool four = Free(pc, 4);
      if (const ArithKinds* k = ArithOf(op)) {
        if (four && IsLocalStore(At(pc + 3))) {
          // ...; Jump t: the step that ends a loop's body (i = i + 1) and
          // the jump back to its head. A head that is a fused loop test
          // runs in the jump itself instead (see Run), as cheap.
          if (!yLocal && Free(pc, 5) && At(pc + 4).op == OpJump &&
              !IsLoopTestRun(At(pc + 4).operand.Word())) {
            return Put(pc, k->lkzj, x, At(pc + 4).operand.Word(), y, At(pc + 3).operand.Word());
          }
          return Put(pc, yLocal ? k->llz : k->lkz, x, 0, y, At(pc + 3).operand.Word());
        }
        return Put(pc, yLocal ? k->ll : k->lk, x, 0, y, 0);
      }
      if (const CmpKinds* k = CmpOf(op)) {
        if (four && At(pc + 3).op == OpJumpIfZero) {
          return Put(pc, yLocal ? k->llj : k->lkj, x, pc, y, At(pc + 3).operand.Word());
        }
      }
    }
    // PushArray a; PushVar i|PushConst k; AddIndex [; LoadThrough]: an
    // element of an array or a field of a record held in a local, and the
    // element of an array such a field holds.
    if (i0.op == OpPushArray && IsLocal(i0.operand) && Free(pc, 3) &&
        At(pc + 2).op == OpAddIndex) {
      uint32_t a = i0.operand.Word();
      bool load = Free(pc, 4) && At(pc + 3).op == OpLoadThrough;
      // ...; PushVar i; AddIndex [; LoadThrough]: an element of an array
      // held in a field of the record (a.k[i]).
      if (load && IsIntConst(At(pc + 1)) && Free(pc, 6) && IsLocalPush(At(pc + 4)) &&
          At(pc + 5).op == OpAddIndex) {
        bool loadElement = Free(pc, 7) && At(pc + 6).op == OpLoadThrough;
        return Put(pc, loadElement ? EK_FieldIndexLoad : EK_FieldIndexAddr, a, 0,
                   At(pc + 1).operand.Word(), At(pc + 4).operand.Word());
      }
      if (IsLocalPush(At(pc + 1))) {
        return Put(pc, load ? EK_IndexLoad : EK_IndexAddr, a, 0, At(pc + 1).operand.Word(), 0);
      }
      if (IsIntConst(At(pc + 1))) {
        return Put(pc, load ? EK_IndexLoadK : EK_IndexAddrK, a, 0, At(pc + 1).operand.Word(), 0);
      }
    }
    // PushArray a; PushVar x; PushVar|PushConst y; <arith>: an array and
    // the first step of the index it is read at (a[i + 1], a[i * w + j]).
    if (i0.op == OpPushArray && IsLocal(i0.operand) && Free(pc, 4) && IsLocalPush(At(pc + 1)) &&
        IsSource(At(pc + 2), &yLocal, &y)) {
      if (const ArithKinds* k = ArithOf(At(pc + 3).op)) {
        return Put(pc, yLocal ? k->all : k->alk, i0.operand.Word(), At(pc + 1).operand.Word(), y, 0);
      }
    }
    // PushVar i|PushConst k; AddIndex [; LoadThrough]: the same on the array
    // or record on top of the stack (a field that holds an array, an
    // element that is a structure).
    if (Free(pc, 2) && At(pc + 1).op == OpAddIndex &&
        (IsLocalPush(i0) || IsIntConst(i0))) {
      bool load = Free(pc, 3) && At(pc + 2).op == OpLoadThrough;
      ScriptExecKind kind = IsLocalPush(i0) ? (load ? EK_TopIndexLoad : EK_TopIndexAddr)
                                            : (load ? EK_TopIndexLoadK : EK_TopIndexAddrK);
      return Put(pc, kind, i0.operand.Word(), 0, i0.operand.Word(), 0);
    }
    // PushVar s; PushString k; Concat; Store s
    if (IsLocalPush(i0) && Free(pc, 4) && At(pc + 1).op == OpPushString &&
        At(pc + 2).op == OpConcat && IsLocalStore(At(pc + 3)) &&
        At(pc + 3).operand.Word() == i0.operand.Word()) {
      return Put(pc, EK_AppendText, i0.operand.Word(), 0, At(pc + 1).operand.Word(), 0);
    }
    // [PushVar y;] AddInt; AddIndex [; LoadThrough]: an element at an index
    // that is a sum (a row and a column, a base and an offset).
    {
      const uint32_t add = IsLocalPush(i0) ? pc + 1 : pc;
      if (Free(pc, add - pc + 2) && At(add).op == OpAddInt && At(add + 1).op == OpAddIndex) {
        const bool load = Free(pc, add - pc + 3) && At(add + 2).op == OpLoadThrough;
        if (add != pc) {
          return Put(pc, load ? EK_SumIndexLoad : EK_SumIndexAddr, i0.operand.Word(), 0,
                     i0.operand.Word(), 0);
        }
        return Put(pc, load ? EK_AddSumIndexLoad : EK_AddSumIndexAddr, 0, 0, 0, 0);
      }
    }
    if (uint32_t n = FuseGlobalRun(pc)) return n;
    // PushVar x; NegInt|NegFloat [; Store z]: a local negated.
    if (IsLocalPush(i0) && Free(pc, 2) &&
        (At(pc + 1).op == OpNegInt || At(pc + 1).op == OpNegFloat)) {
      const bool ints = At(pc + 1).op == OpNegInt;
      if (Free(pc, 3) && IsLocalStore(At(pc + 2))) {
        return Put(pc, ints ? EK_NegIntLZ : EK_NegFloatLZ, i0.operand.Word(), 0, 0,
                   At(pc + 2).operand.Word());
      }
      return Put(pc, ints ? EK_NegIntL : EK_NegFloatL, i0.operand.Word(), 0, 0, 0);
    }
    // PushVar|PushConst y; <compare>; JumpIfZero
    if (Free(pc, 3) && IsSource(i0, &yLocal, &y) && At(pc + 2).op == OpJumpIfZero) {
      if (const CmpKinds* k = CmpOf(At(pc + 1).op)) {
        return Put(pc, yLocal ? k->tlj : k->tkj, y, 0, y, At(pc + 2).operand.Word());
      }
    }
    // <compare>; JumpIfZero
    if (Free(pc, 2) && At(pc + 1).op == OpJumpIfZero) {
      if (const CmpKinds* k = CmpOf(i0.op)) {
        return Put(pc, k->ttj, 0, 0, 0, At(pc + 1).operand.Word());
      }
      if (const TextCmpKinds* k = TextCmpOf(i0.op)) {
        return Put(pc, k->ttj, 0, 0, 0, At(pc + 1).operand.Word());
      }
    }
    // AddIndex; LoadThrough: an element at a computed index.
    if (Free(pc, 2) && i0.op == OpAddIndex && At(pc + 1).op == OpLoadThrough) {
      return Put(pc, EK_AddIndexLoad, 0, 0, 0, 0);
    }
    // PushVar|PushConst y; <arith> [; Store z]
    if (Free(pc, 2) && IsSource(i0, &yLocal, &y)) {
      if (const ArithKinds* k = ArithOf(At(pc + 1).op)) {
        uint32_t a = yLocal ? y : 0;
        // ...; StoreThrough: an element set to a computed value and k.
        if (!yLocal && Free(pc, 3) && IsProvenStoreThrough(pc + 2)) return Put(pc, k->tks, 0, 0, y, 0);
        if (Free(pc, 3) && IsLocalStore(At(pc + 2))) {
          return Put(pc, yLocal ? k->tlz : k->tkz, a, 0, y, At(pc + 2).operand.Word());
        }
        return Put(pc, yLocal ? k->tl : k->tk, a, 0, y, 0);
      }
    }
    // <arith>; P; Store z: the end of z = z P (...), the accumulator pushed
    // first and kept on the left, so the result keeps its tags.
    if (Free(pc, 3) && IsLocalStore(At(pc + 2)) && IsAccumulation(i0.op, At(pc + 1).op)) {
      if (const ArithKinds* k = ArithOf(i0.op)) {
        return Put(pc, k->pz, At(pc + 2).operand.Word(), static_cast<uint32_t>(At(pc + 1).op), 0, 0);
      }
    }
    // <arith>; Store z|StoreThrough
    if (Free(pc, 2) && IsLocalStore(At(pc + 1))) {
      if (const ArithKinds* k = ArithOf(i0.op)) {
        return Put(pc, k->z, At(pc + 1).operand.Word(), 0, 0, 0);
      }
    }
    if (Free(pc, 2) && IsProvenStoreThrough(pc + 1)) {
      if (const ArithKinds* k = ArithOf(i0.op)) return Put(pc, k->s, 0, 0, 0, 0);
    }
    return 0;
  }

  // The loop tests on variables that may be globals, where the forms on
  // locals did not match: PushVar x; PushVar y|PushConst k; <compare>;
  // JumpIfZero. The entry's b says which variables are locals.
  uint32_t FuseGlobalRun(uint32_t pc) {
    if (!Free(pc, 4)) return 0;
    const ScriptInstruction& i0 = At(pc);
    const ScriptInstruction& i1 = At(pc + 1);
    const ScriptInstruction& i2 = At(pc + 2);
    const ScriptInstruction& i3 = At(pc + 3);
    if (i0.op != OpPushVar || !IsPlainVar(i0.operand)) return 0;
    uint32_t where = i0.operand.Mode() == REF_FRAME ? kFusedXLocal : 0;
    bool yVar;
    if (i1.op == OpPushVar && IsPlainVar(i1.operand)) {
      yVar = true;
      where |= i1.operand.Mode() == REF_FRAME ? kFusedYLocal : 0;
    } else if (i1.op == OpPushConst && ScriptValue::IsPlainCopyType(i1.operand.Type()) &&
               !i1.operand.IsVmObject()) {
      // A constant as a plain copy of it reads: its payload.
      yVar = false;
    } else {
      return 0;
    }
    uint32_t x = i0.operand.Word(), y = i1.operand.Word();
    if (const CmpKinds* k = CmpOf(i2.op); k != nullptr && i3.op == OpJumpIfZero)
      return Put(pc, yVar ? k->vvj : k->vcj, x, where, y, i3.operand.Word());
    return 0;
  }

  const ScriptInstruction* code_;
  const ScriptFunctionInfo& f_;
  const int32_t* depth_;
  const uint8_t* target_;
  ScriptDecodedOp* ops_;
};

}  // namespace

void ScriptFuseFunction(const ScriptInstruction* code, const ScriptFunctionInfo& f,
                        const int32_t* depth, const uint8_t* target, ScriptDecodedOp* ops) {
  Fuser(code, f, depth, target, ops).Run();
}
