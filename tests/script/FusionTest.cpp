// The load-time fusion of instruction runs changes how fast a program runs,
// never what it does: every fused form is run next to the same code with
// fusion off, over operands of every kind (numbers, values the fused forms
// hand back to the plain instructions, faults), and the results, the values
// left in variables and the fault reports must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptVM.h"
#include "tests/script/FusedFormOperation.h"
#include "tests/script/FusionFixture.h"

namespace {

using namespace fusion_test;

// Whether the table holds the form of a shape (the end of its kind's name,
// "_ACCK") around the operation op.
bool HasForm(int32_t op, const std::string& shape) {
  for (const ScriptFusedForm& form : kScriptFusedForms) {
    const std::string name = form.name;
    if (form.op == op && name.size() > shape.size() &&
        name.compare(name.size() - shape.size(), shape.size(), shape) == 0)
      return true;
  }
  return false;
}

const int32_t kArithOps[] = {OpAddInt,   OpSubInt,   OpMulInt,   OpDivInt,  OpModInt,
                             OpAddFloat, OpSubFloat, OpMulFloat, OpDivFloat};
const int32_t kCompareOps[] = {OpLtInt,   OpLeInt,   OpGtInt,   OpGeInt,   OpEqInt,   OpNeInt,
                               OpLtFloat, OpLeFloat, OpGtFloat, OpGeFloat, OpEqFloat, OpNeFloat};

}  // namespace

TEST_F(FusionTest, ArithmeticFormsMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  // Each shape emits one fused form around the operation op; k pushes the
  // constant operand.
  using Emit = std::function<void(int32_t op, const std::function<void()>& k)>;
  auto storeAndReturn = [&] {
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kZ);
    Return(a);
  };
  const std::vector<std::pair<const char*, Emit>> shapes = {
      {"LL", [&](int32_t op, auto&) { Var(a, OpPushVar, kX); Var(a, OpPushVar, kY); a.Op(op); Return(a); }},
      {"LK", [&](int32_t op, auto& k) { Var(a, OpPushVar, kX); k(); a.Op(op); Return(a); }},
      {"TL", [&](int32_t op, auto&) { Var(a, OpPushVar, kX); Barrier(a); Var(a, OpPushVar, kY); a.Op(op); Return(a); }},
      {"TK", [&](int32_t op, auto& k) { Var(a, OpPushVar, kX); Barrier(a); k(); a.Op(op); Return(a); }},
      {"Z", [&](int32_t op, auto&) {
         Var(a, OpPushVar, kX); Barrier(a); Var(a, OpPushVar, kY); Barrier(a); a.Op(op);
         storeAndReturn(); }},
      {"LLZ", [&](int32_t op, auto&) { Var(a, OpPushVar, kX); Var(a, OpPushVar, kY); a.Op(op); storeAndReturn(); }},
      {"LKZ", [&](int32_t op, auto& k) { Var(a, OpPushVar, kX); k(); a.Op(op); storeAndReturn(); }},
      {"TLZ", [&](int32_t op, auto&) {
         Var(a, OpPushVar, kX); Barrier(a); Var(a, OpPushVar, kY); a.Op(op); storeAndReturn(); }},
      {"TKZ", [&](int32_t op, auto& k) { Var(a, OpPushVar, kX); Barrier(a); k(); a.Op(op); storeAndReturn(); }},
  };
  const std::vector<std::pair<const char*, std::function<void()>>> constants = {
      {"i3", [&] { a.Int(3); }}, {"i0", [&] { a.Int(0); }}, {"f05", [&] { a.Float(0.5f); }}};
  std::vector<std::string> names;
  for (int32_t op : kArithOps) {
    for (const auto& [shape, emit] : shapes) {
      for (const auto& [kname, k] : constants) {
        names.push_back(std::string(shape) + "_" + std::to_string(op) + "_" + kname);
        a.Function(names.back().c_str(), kArgs, 0);
        emit(op, k);
      }
    }
  }
  Load(a);
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), TextValue("old"));
  EXPECT_GT(runs_, 0);

  // Two different NaNs (the ints -3 and -1 read as floats) added or
  // multiplied give the one NaN of an invalid operation, whichever operand
  // the compiled code took first.
  for (const char* name : {"LL_27_i3", "TL_27_i3", "LL_31_i3", "TL_31_i3"}) {
    for (int32_t x : {-3, -1}) {
      ScriptValue args[kArgs] = {IntValue(x), IntValue(-4 - x), IntValue(0), IntValue(0)};
      EXPECT_EQ(Run(*fused_, name, args).word, 0xFFC00000u) << name << " " << x;
      EXPECT_EQ(Run(*plain_, name, args).word, 0xFFC00000u) << name << " " << x;
    }
  }
}

// Every row of the table of forms around an arithmetic or comparison
// instruction (numbers and texts), emitted from its pattern: the fuser must
// decode the run into the row's kind, and the run must do what the plain
// instructions do. The A and G rows (an array in a local or a global pushed
// before the operands) are
// emitted with w an array and w a number, and they store the result through
// the address of the pushed array's first element, read back through w (or,
// reading an element at the computed index, return it). The
// S rows store through the address of w[0], made before their operands,
// which come from the globals (a push of a local would fuse with what
// follows). The rows that compare a field (w[1] holding y, or w[2] past its
// end) with x are emitted with w an array and w a number too, and so are the
// rows that compare an element of w (w[y], w[1] holding x) with a constant.
TEST_F(FusionTest, EveryArithmeticAndComparisonFormOfTheTableMatchesThePlainInstructions) {
  ScriptAssembler a(block_, 65536);
  const int32_t gx = a.GlobalInt(0), gy = a.GlobalInt(0), gz = a.GlobalInt(0), gw = a.GlobalInt(0);
  struct Case {
    std::string name;
    ScriptExecKind kind;
    uint32_t pc;
    bool neighbour;  // the form with one instruction changed, which must not fuse into it
  };
  std::vector<Case> cases;
  for (const ScriptFusedForm& form : kScriptFusedForms) {
    const std::string kind = form.name;
    const int32_t op = form.op;
    // Element and text forms: the tests below; the element of a member
    // array at a sum (o.a[i + 1]): FusedElementTest.
    if (op == 0 || kind.find("_FALKE") != std::string::npos) continue;
    const bool compare = std::string(form.pattern).find("JumpIfZero") != std::string::npos;
    const bool floats = kind.find("Float") != std::string::npos;
    std::vector<std::string> tokens;
    std::stringstream in(form.pattern);
    for (std::string t; std::getline(in, t, ';');) tokens.push_back(t.substr(t.find_first_not_of(' ')));
    // A field compared (A a; I k; AddIndex; LoadThrough; C ...) reads w[1],
    // which holds y, against x pushed first.
    const bool field = std::string(form.pattern).rfind("A a; I k; AddIndex; LoadThrough; ", 0) == 0;
    // A field compared with a local (...; LoadThrough; L y; C ...) reads
    // w[1], which holds x, against y: nothing is pushed before the run.
    const bool fieldLocal = field && std::string(form.pattern).find("LoadThrough; L y") != std::string::npos;
    // Such a comparison as the right side of an && (...; C; LogicalAnd;
    // JumpIfZero t) finds its left side, x, pushed first.
    const bool andsBelow = std::string(form.pattern).find("LogicalAnd") != std::string::npos;
    // An element of w compared with a constant (G a; L i; AddIndex;
    // LoadThrough; K k; C ...) reads w[y], w[1] holding x: y goes in and
    // past the array and through values of every kind.
    const bool elementCompared =
        std::string(form.pattern).rfind("G a; L i; AddIndex; LoadThrough; K k; C", 0) == 0;
    // An accumulator pushed before the array (L z; A a; ...) stays below
    // what the run leaves.
    const bool pushesArray =
        !field && !elementCompared &&
        (form.pattern[0] == 'A' || form.pattern[0] == 'G' || std::string(form.pattern).rfind("L z; A ", 0) == 0);
    const bool storesThrough = tokens.back() == "S";
    // An element read at a computed index (A a; ...; AddIndex; LoadThrough)
    // leaves the element alone.
    const bool loadsElement = tokens.back() == "LoadThrough";
    // An element read as an operation's right side (A a; L i; AddIndex;
    // LoadThrough; O) finds its left side, x, on the stack; the result is
    // returned.
    const bool elementOperand = std::string(form.pattern).rfind("A a; L i; AddIndex; LoadThrough; O", 0) == 0;
    // An accumulation whose accumulator is not its first push (O; P; Z z,
    // L x; L y; O; P) finds it pushed below x.
    const bool accumulatorBelow = std::find(tokens.begin(), tokens.end(), "P") != tokens.end() &&
                                  tokens.front() != "L z";
    const bool accumulates = kind.find("_ACC") != std::string::npos || accumulatorBelow;
    // Each row as it stands and its neighbours: the operation replaced by
    // one of no fused family (&&), a comparison's jump by JumpIfNotZero, an
    // accumulation's outer operation by a division, which can fault.
    const int neighbours = compare || accumulates ? 3 : 2;
    for (int variant = 0; variant < 2 * (pushesArray || storesThrough || field || elementCompared ? 2 : 1) * neighbours;
         ++variant) {
      const int constant = variant / neighbours, neighbour = variant % neighbours;
      Case c{kind + "_" + std::to_string(constant) + "_" + std::to_string(neighbour), form.kind, 0,
             neighbour != 0};
      a.Function(c.name.c_str(), kArgs, 0);
      if (constant >= 2) {
        // w = new [2]
        a.Int(2);
        a.Op(OpNewArrayTop);
        Var(a, OpStore, kW);
      }
      // The globals take the arguments first.
      const int32_t slots[3] = {kX, kY, kZ}, globals[3] = {gx, gy, gz};
      for (int v = 0; v < 3; ++v) {
        Var(a, OpPushVar, slots[v]);
        a.Ref(OpStore, globals[v], REF_GLOBAL);
      }
      if (field && constant >= 2) StoreElement(a, kW, 1, fieldLocal ? kX : kY);
      if (elementCompared && constant >= 2) StoreElement(a, kW, 1, kX);
      if (form.pattern[0] == 'G') {
        // A G row pushes w from a global.
        Var(a, OpPushVar, kW);
        a.Ref(OpStore, gw, REF_GLOBAL);
      }
      Barrier(a);
      // The operands the pattern finds on the stack.
      int before = 0;
      for (const std::string& t : tokens) {
        if (t == "O" || t == "C") break;
        ++before;
      }
      if (accumulates && !accumulatorBelow) --before;  // its L z is P's operand
      if (field || elementOperand) before = fieldLocal && !andsBelow ? 2 : 1;
      if (elementCompared) before = andsBelow ? 1 : 2;
      if (accumulatorBelow) {
        Var(a, OpPushVar, kZ);
        Barrier(a);
      }
      if (storesThrough) {
        a.Ref(OpPushArray, kW, REF_FRAME);
        a.Int(0);
        a.Op(OpAddIndex);
        for (int k = 0; k < 2 - before; ++k) a.Ref(OpPushVar, k == 0 ? gx : gy, REF_GLOBAL);
        before = 2;
      }
      for (int k = 0; k < 2 - before; ++k) {
        Var(a, OpPushVar, k == 0 ? kX : kY);
        Barrier(a);
      }
      c.pc = a.Here();
      ScriptInstruction* no = nullptr;
      bool stored = false;
      for (const std::string& t : tokens) {
        const char v = t.size() > 2 ? t[2] : ' ';
        const int index = v == 'x' ? 0 : v == 'y' || (elementCompared && v == 'i') ? 1 : 2;
        if (t == "AddIndex" || t == "LoadThrough") {
          a.Op(t == "AddIndex" ? OpAddIndex : OpLoadThrough);
        } else if (t == "LogicalAnd") {
          a.Op(OpLogicalAnd);
        } else if (OperationOf(t + "_") != 0) {
          a.Op(OperationOf(t + "_"));  // a comparison the pattern names
        } else if (t[0] == 'A') {
          Var(a, OpPushArray, kW);
        } else if (t[0] == 'G') {
          a.Ref(OpPushArray, gw, REF_GLOBAL);
        } else if (t[0] == 'L') {
          Var(a, OpPushVar, slots[index]);
        } else if (t == "K k") {
          if (constant % 2 == 0) a.Int(3); else a.Float(0.5f);
        } else if (t == "I k") {
          a.Int(constant % 2 == 0 ? 1 : 2);  // y's slot, or one past w
        } else if (t == "O" || t == "C") {
          a.Op(neighbour == 1 ? OpLogicalAnd : op);
        } else if (t == "P") {
          if (neighbour == 2) a.Op(floats ? OpDivFloat : OpDivInt); else a.Op(floats ? OpSubFloat : OpSubInt);
        } else if (t[0] == 'Z') {
          Var(a, OpStore, kZ);
          stored = true;
        } else if (t == "S") {
          a.Op(OpStoreThrough);
        } else if (t == "Jump t") {
          ScriptInstruction* j = a.Op(OpJump);
          a.PatchTarget(j, a.Here());
        } else if (t.rfind("JumpIfZero", 0) == 0) {
          no = a.Op(neighbour == 2 ? OpJumpIfNotZero : OpJumpIfZero);
        } else {
          ADD_FAILURE() << kind << ": no emitter for '" << t << "'";
        }
      }
      if (compare) {
        a.Int(1);
        Return(a);
        a.PatchTarget(no, a.Here());
        a.Int(0);
      } else if (stored) {
        Var(a, OpPushVar, kZ);
      } else if (storesThrough) {
        a.Ref(OpPushArray, kW, REF_FRAME);
        a.Int(0);
        a.Op(OpAddIndex);
        a.Op(OpLoadThrough);
      } else if (loadsElement || elementOperand) {
        // The element, returned as it stands.
      } else if (pushesArray) {
        // z = result; [y = x, the local pushed between;] (pushed array)[0]
        // = z; return w[0]
        Var(a, OpStore, kZ);
        if (form.pattern[0] == 'A' && before == 4) Var(a, OpStore, kY);
        a.Int(0);
        a.Op(OpAddIndex);
        Var(a, OpPushVar, kZ);
        a.Op(OpStoreThrough);
        if (form.pattern[0] == 'L') Var(a, OpStore, kY);  // the accumulator below
        Var(a, OpPushArray, kW);
        a.Int(0);
        a.Op(OpAddIndex);
        a.Op(OpLoadThrough);
      }
      Return(a);
      cases.push_back(c);
    }
  }
  Load(a);
  // Every row around an operation was emitted, and fuses where it stands.
  std::set<ScriptExecKind> emitted;
  for (const Case& c : cases)
    if (!c.neighbour) emitted.insert(c.kind);
  for (const ScriptFusedForm& form : kScriptFusedForms)
    EXPECT_TRUE(form.op == 0 || std::string(form.name).find("_FALKE") != std::string::npos ||
                emitted.count(form.kind))
        << form.name << " was not emitted";
  std::vector<ScriptValue> operands = Operands();
  operands.push_back(TextValue("12"));
  operands.push_back(TextValue("13"));
  for (const Case& c : cases) {
    if (c.neighbour)
      EXPECT_NE(KindAt(c.pc), c.kind) << c.name << ": a neighbour of the form fused into it";
    else
      EXPECT_EQ(KindAt(c.pc), c.kind) << c.name << ": the fuser made another form";
    Compare(c.name, operands, operands, IntValue(10));
    // An accumulator pushed first (L z; A a; ...) of every other kind:
    // anything but a number runs the instructions one by one.
    if (c.name.find("_LALL_") != std::string::npos)
      for (const ScriptValue& z : {FloatValue(1.5f), TextValue("12"), Handle(3), Odd()})
        Compare(c.name, operands, operands, z);
  }
}

TEST_F(FusionTest, AccumulationsMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  std::vector<std::string> names;
  // Where each accumulation starts, and whether it must fuse: the table has
  // the form for O with y a constant (ACCK) or a local (ACCL), P an add,
  // subtract or multiply (which cannot fault) of O's class (integer or
  // float). The neighbours that must not fuse are tried too: a division or
  // a remainder (which fault), the bitwise and logical operations.
  std::vector<std::pair<uint32_t, bool>> starts;
  const int32_t outer[] = {OpAddInt,   OpSubInt,   OpMulInt,   OpAddFloat, OpSubFloat, OpMulFloat,
                           OpDivInt,   OpModInt,   OpDivFloat, OpBitOr,    OpBitAnd,   OpBitXor,
                           OpLogicalOr, OpLogicalAnd};
  const auto isFloat = [](int32_t op) {
    return op == OpAddFloat || op == OpSubFloat || op == OpMulFloat || op == OpDivFloat;
  };
  const auto accumulates = [](int32_t op) {
    return op == OpAddInt || op == OpSubInt || op == OpMulInt || op == OpAddFloat || op == OpSubFloat ||
           op == OpMulFloat;
  };
  for (int32_t op : kArithOps) {
    for (int32_t p : outer) {
      for (int local = 0; local < 2; ++local) {
        // z = z P (x O y|3)
        names.push_back("Acc_" + std::to_string(op) + "_" + std::to_string(p) + "_" +
                        std::to_string(local));
        a.Function(names.back().c_str(), kArgs, 0);
        starts.emplace_back(a.Here(),
                            accumulates(p) && isFloat(op) == isFloat(p) &&
                                HasForm(op, local ? "_ACCL" : "_ACCK"));
        Var(a, OpPushVar, kZ);
        Var(a, OpPushVar, kX);
        if (local)
          Var(a, OpPushVar, kY);
        else
          a.Int(3);
        a.Op(op);
        a.Op(p);
        Var(a, OpStore, kZ);
        Var(a, OpPushVar, kZ);
        Return(a);
      }
    }
  }
  Load(a);
  for (size_t k = 0; k < starts.size(); ++k) {
    const ScriptExecKind kind = KindAt(starts[k].first);
    const size_t form = kind - (EK_Count - kScriptFusedFormCount);
    const std::string made = kind >= EK_Count - kScriptFusedFormCount ? kScriptFusedForms[form].name : "";
    EXPECT_EQ(made.find("_ACC") != std::string::npos, starts[k].second) << names[k] << " made " << made;
  }
  const ScriptValue zs[] = {IntValue(10), FloatValue(1.5f), Handle(3), Odd()};
  for (const std::string& name : names)
    for (const ScriptValue& z : zs) Compare(name, AllOperands(), AllOperands(), z);
}

// The end of z = z P (x O y) where x and y came from elements: the
// accumulator, pushed first, stays on the left, so the result keeps its tags
// (an empty or non-number accumulator runs the instructions one by one). The
// neighbours must not fuse: a division, remainder or bitwise operation as P,
// P of the other class than O, a store to something else, an O the table
// has no such form for.
TEST_F(FusionTest, AccumulationsOfComputedValuesMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  struct Case {
    std::string name;
    uint32_t pc;
    bool fuses;
  };
  std::vector<Case> cases;
  const int32_t outer[] = {OpAddInt, OpSubInt,   OpMulInt,   OpAddFloat, OpSubFloat,
                           OpMulFloat, OpDivInt, OpModInt, OpDivFloat, OpBitOr};
  const auto isFloat = [](int32_t op) {
    return op == OpAddFloat || op == OpSubFloat || op == OpMulFloat || op == OpDivFloat;
  };
  const auto accumulates = [](int32_t op) {
    return op == OpAddInt || op == OpSubInt || op == OpMulInt || op == OpAddFloat ||
           op == OpSubFloat || op == OpMulFloat;
  };
  for (int32_t op : kArithOps) {
    for (int32_t p : outer) {
      for (int toW = 0; toW < 2; ++toW) {
        // z = z P (x O y), or w = z P (x O y): the store names any local
        cases.push_back({"AccT_" + std::to_string(op) + "_" + std::to_string(p) + "_" +
                             std::to_string(toW),
                         0, accumulates(p) && isFloat(op) == isFloat(p) && HasForm(op, "_PZ")});
        a.Function(cases.back().name.c_str(), kArgs, 0);
        Var(a, OpPushVar, kZ);
        Barrier(a);
        Var(a, OpPushVar, kX);
        Barrier(a);
        Var(a, OpPushVar, kY);
        Barrier(a);
        cases.back().pc = a.Here();
        a.Op(op);
        a.Op(p);
        Var(a, OpStore, toW ? kW : kZ);
        Var(a, OpPushVar, toW ? kW : kZ);
        Return(a);
      }
    }
  }
  Load(a);
  for (const Case& c : cases) {
    const ScriptExecKind kind = KindAt(c.pc);
    const size_t form = kind - (EK_Count - kScriptFusedFormCount);
    const std::string made =
        kind >= EK_Count - kScriptFusedFormCount ? kScriptFusedForms[form].name : "";
    EXPECT_EQ(made.size() > 3 && made.compare(made.size() - 3, 3, "_PZ") == 0, c.fuses)
        << c.name << " made " << made;
  }
  const ScriptValue zs[] = {IntValue(10), FloatValue(1.5f), ScriptValue(), TextValue("4"), Handle(3), Odd()};
  for (const Case& c : cases)
    for (const ScriptValue& z : zs) Compare(c.name, AllOperands(), AllOperands(), z);
}

TEST_F(FusionTest, LoopTestsMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  std::vector<std::string> names;
  for (int32_t op : kCompareOps) {
    for (int local = 0; local < 2; ++local) {
      // A branch on (x C y|2), and a loop that counts x up while (x C y|2)
      // holds, at most 20 turns (w counts them), its jump back running the
      // test.
      names.push_back("If_" + std::to_string(op) + "_" + std::to_string(local));
      a.Function(names.back().c_str(), kArgs, 0);
      Var(a, OpPushVar, kX);
      if (local) Var(a, OpPushVar, kY); else a.Int(2);
      a.Op(op);
      ReturnTested(a);

      names.push_back("Loop_" + std::to_string(op) + "_" + std::to_string(local));
      a.Function(names.back().c_str(), kArgs, 0);
      uint32_t top = a.Here();
      Var(a, OpPushVar, kX);
      if (local) Var(a, OpPushVar, kY); else a.Int(2);
      a.Op(op);
      ScriptInstruction* exit = a.Op(OpJumpIfZero);
      Var(a, OpPushVar, kW);
      a.Int(20);
      a.Op(OpGeInt);
      ScriptInstruction* enough = a.Op(OpJumpIfNotZero);
      Var(a, OpPushVar, kX);
      a.Int(1);
      a.Op(OpAddInt);
      Var(a, OpStore, kX);
      Var(a, OpPushVar, kW);
      a.Int(1);
      a.Op(OpAddInt);
      Var(a, OpStore, kW);
      a.Op(OpJump, top);
      a.PatchTarget(exit, a.Here());
      a.PatchTarget(enough, a.Here());
      Var(a, OpPushVar, kX);
      Var(a, OpPushVar, kW);
      a.Op(OpMulInt);
      Return(a);
    }
  }
  Load(a);
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), IntValue(0));
}

TEST_F(FusionTest, TestsOfComputedValuesMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  std::vector<std::string> names;
  // Emits the operands of (x C y|2) with a barrier after x, and after y when
  // both come from the stack.
  const std::vector<std::pair<const char*, std::function<void()>>> shapes = {
      {"TL", [&] { Var(a, OpPushVar, kX); Barrier(a); Var(a, OpPushVar, kY); }},
      {"TK", [&] { Var(a, OpPushVar, kX); Barrier(a); a.Int(2); }},
      {"TKf", [&] { Var(a, OpPushVar, kX); Barrier(a); a.Float(2.5f); }},
      {"TT", [&] { Var(a, OpPushVar, kX); Barrier(a); Var(a, OpPushVar, kY); Barrier(a); }},
  };
  for (int32_t op : kCompareOps) {
    for (const auto& [shape, emit] : shapes) {
      names.push_back(std::string(shape) + "J_" + std::to_string(op));
      a.Function(names.back().c_str(), kArgs, 0);
      emit();
      a.Op(op);
      ReturnTested(a);
    }
  }
  Load(a);
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), IntValue(0));
}

// A local compared with a constant whose result a jump tests next fuses as
// a test (the comparison with its jump), never as the comparison pushed
// for a plain jump; with nothing testing it, it is pushed in one entry.
TEST_F(FusionTest, AComparisonAJumpTestsFusesWithTheJump) {
  ScriptAssembler a(block_, 4096);
  struct Case {
    std::string name;
    uint32_t pc;
    int32_t jump;  // 0: the result is returned
  };
  std::vector<Case> cases;
  for (int32_t op : {OpGtInt, OpEqInt})
    for (int32_t jump : {int32_t{OpJumpIfZero}, int32_t{OpJumpIfNotZero}, int32_t{0}}) {
      cases.push_back({"C_" + std::to_string(op) + "_" + std::to_string(jump), 0, jump});
      a.Function(cases.back().name.c_str(), kArgs, 0);
      cases.back().pc = a.Here();
      Var(a, OpPushVar, kX);
      a.Int(3);
      a.Op(op);
      if (jump != 0) ReturnTested(a, jump); else Return(a);
    }
  Load(a);
  for (const Case& c : cases) {
    const ScriptExecKind kind = KindAt(c.pc);
    const bool pushed = kind == EK_GtInt_LKC || kind == EK_EqInt_LKC;
    EXPECT_EQ(pushed, c.jump == 0) << c.name << " made " << kind;
    Compare(c.name, AllOperands(), AllOperands(), IntValue(0));
  }
}

TEST_F(FusionTest, TextsLentToComparisonsAndJoinsMatchThePlainCopies) {
  ScriptAssembler a(block_, 8192);
  int32_t g = a.Global(TextValue("mid"));
  const int32_t kStringOps[] = {OpEqString, OpNeString, OpGtString,
                                OpLtString, OpGeString, OpLeString, OpConcat};
  // w = new [4] with w[1] = y, an element to read texts from.
  auto newArray = [&] {
    a.Int(4);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    StoreElement(a, kW, 1, kY);
  };
  auto finish = [&] {
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kW);
    a.Op(OpFreeArray);
    Var(a, OpPushVar, kZ);
    Return(a);
  };
  // Each reader over pairs of lenders: two locals, a local and a table
  // text, a global and a local, and elements read through every load form.
  std::vector<std::string> names;
  for (int32_t op : kStringOps) {
    const std::string n = std::to_string(op);
    names.push_back("Locals" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    Var(a, OpPushVar, kX);
    Var(a, OpPushVar, kY);
    a.Op(op);
    Return(a);
    names.push_back("Table" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    Var(a, OpPushVar, kX);
    a.Text("mid");
    a.Op(op);
    Return(a);
    names.push_back("Global" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    a.Ref(OpPushVar, g, REF_GLOBAL);
    Var(a, OpPushVar, kX);
    a.Op(op);
    Return(a);
    // x <op> w[1] through IndexLoadK, w[1] <op> w[1] through TopIndexLoadK
    // and AddIndexLoad, then x <op> w[z] through TopIndexLoad, whose index
    // a handle sends to the plain instructions.
    names.push_back("Elements" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    newArray();
    Var(a, OpPushVar, kX);
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(1);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(op);
    Var(a, OpStore, kX);
    Var(a, OpPushVar, kW);
    a.Int(1);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kW);
    a.Int(0);
    a.Int(1);
    a.Op(OpAddInt);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(op);
    Var(a, OpStore, kY);
    Var(a, OpPushVar, kX);
    Var(a, OpPushVar, kW);
    Var(a, OpPushVar, kZ);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(op);
    Var(a, OpPushVar, kY);
    a.Op(op == OpConcat ? OpConcat : OpAddInt);
    finish();
  }
  // A variable stored to between its push and the reader keeps its copy:
  // the reader sees the text as it was pushed, although the store freed
  // that storage and the join of y and "+" may take it again.
  a.Function("StoredBetween", kArgs, 0);
  Var(a, OpPushVar, kX);
  a.Text("new");
  Var(a, OpStore, kX);
  Var(a, OpPushVar, kY);
  a.Text("+");
  a.Op(OpConcat);
  a.Op(OpConcat);
  Return(a);
  // A push whose value a store takes (not a reader) copies.
  a.Function("Copied", kArgs, 0);
  Var(a, OpPushVar, kX);
  Var(a, OpStore, kZ);
  a.Text("!");
  Var(a, OpStore, kX);
  Var(a, OpPushVar, kZ);
  Return(a);
  Load(a);

  for (ScriptExecKind kind : {EK_PushLocalView, EK_PushGlobalView, EK_PushStringView,
                              EK_LoadThroughView})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> texts = Operands();
  for (const char* t : {"", "mid", "mie", "a", "zz"}) texts.push_back(TextValue(t));
  for (const std::string& name : names) {
    Compare(name, texts, texts, IntValue(1));
    if (name.rfind("Elements", 0) == 0) Compare(name, texts, texts, Handle(1));
  }
  Compare("StoredBetween", texts, texts, IntValue(0));
  Compare("Copied", texts, {IntValue(0)}, IntValue(0));
  EXPECT_EQ(Run(*fused_, "StoredBetween",
                std::array<ScriptValue, kArgs>{TextValue("old"), TextValue("y"), IntValue(0), IntValue(0)}.data())
                .text,
            "oldy+");
}

// Natives for the lending test. Borrow reads its texts where they live and
// joins them with the types it saw; Keep, which copies, does what only a
// native given its own copies may: it hands its first argument back as its
// result and writes over the second.
int BorrowNative(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  std::string joined;
  for (int32_t i = 0; i < argc; ++i)
    joined += std::string(args[i].TextOrView()) + "/" + std::to_string(args[i].Type() == SVT_INT) + ";";
  result->SetString(joined.c_str());
  return 0;
}
int KeepNative(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  std::string types;
  for (int32_t i = 0; i < argc; ++i) types += std::to_string(args[i].Type()) + args[i].Text();
  if (argc > 1) args[1].SetString("overwritten");
  result->Swap(args[0]);
  if (result->Type() == SVT_STRING) types = std::string(result->Text()) + "|" + types;
  result->SetString(types.c_str());
  return 0;
}

TEST_F(FusionTest, TextsLentToNativesMatchThePlainCopies) {
  ScriptAssembler a(block_, 8192);
  int32_t g = a.Global(TextValue("global"));
  const int32_t borrow = a.Native("Borrow", 3);
  const int32_t keep = a.Native("Keep", 3);
  std::vector<std::string> names;
  for (int32_t native : {borrow, keep}) {
    const std::string n = std::to_string(native);
    // A local, a table text and a global.
    names.push_back("Vars" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    Var(a, OpPushVar, kX);
    a.Text("table");
    a.Ref(OpPushVar, g, REF_GLOBAL);
    a.Op(OpCallNative, static_cast<uint32_t>(native), 3);
    Return(a);
    // Elements through IndexLoadK and TopIndexLoad (whose index a handle
    // sends to the plain instructions), and y.
    names.push_back("Elements" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    a.Int(2);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    StoreElement(a, kW, 1, kX);
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(1);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kW);
    Var(a, OpPushVar, kZ);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kY);
    a.Op(OpCallNative, static_cast<uint32_t>(native), 3);
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kW);
    a.Op(OpFreeArray);
    Var(a, OpPushVar, kZ);
    Return(a);
    // x pushed, then a store to x before the call: x keeps its copy.
    names.push_back("StoredBetween" + n);
    a.Function(names.back().c_str(), kArgs, 0);
    Var(a, OpPushVar, kX);
    a.Text("new");
    Var(a, OpStore, kX);
    Var(a, OpPushVar, kX);
    Var(a, OpPushVar, kY);
    a.Op(OpCallNative, static_cast<uint32_t>(native), 3);
    Return(a);
  }
  Load(a);
  for (ScriptVM* vm : {fused_.get(), plain_.get()}) {
    vm->Image().RegisterNative(nullptr, "Borrow", BorrowNative, NativeTexts::kBorrows);
    vm->Image().RegisterNative(nullptr, "Keep", KeepNative);
  }

  for (ScriptExecKind kind : {EK_PushLocalView, EK_PushGlobalView, EK_PushStringView,
                              EK_LoadThroughView})
    EXPECT_TRUE(Made(kind)) << kind;
  std::vector<ScriptValue> texts = Operands();
  for (const char* t : {"", "mid", "a longer text than the smallest storage"}) texts.push_back(TextValue(t));
  auto compareAll = [&] {
    for (const std::string& name : names) {
      Compare(name, texts, texts, IntValue(1));
      if (name.rfind("Elements", 0) == 0) Compare(name, texts, texts, Handle(1));
    }
  };
  compareAll();
  EXPECT_EQ(Run(*fused_, "Vars" + std::to_string(keep),
                std::array<ScriptValue, kArgs>{TextValue("x"), IntValue(0), IntValue(0), IntValue(0)}.data())
                .text,
            "x|1x1table1global");
  // Bound the other way round after the code check: the copying native
  // still gets copies, the borrowing one may take them.
  for (ScriptVM* vm : {fused_.get(), plain_.get()}) {
    vm->Image().RegisterNative(nullptr, "Borrow", KeepNative);
    vm->Image().RegisterNative(nullptr, "Keep", BorrowNative, NativeTexts::kBorrows);
  }
  compareAll();
}

TEST_F(FusionTest, TextsJoinedBackIntoTheirLocalMoveAsThePlainCopiesWouldLeaveThem) {
  ScriptAssembler a(block_, 4096);
  // store = left + right; with landing, a jump lands between the pushes.
  auto join = [&](int32_t left, int32_t right, int32_t store, bool landing = false) {
    Var(a, OpPushVar, left);
    if (landing) Barrier(a);
    Var(a, OpPushVar, right);
    a.Op(OpConcat);
    Var(a, OpStore, store);
  };
  auto returnX = [&] {
    Var(a, OpPushVar, kX);
    Return(a);
  };
  // x = x + y + "!"; x = x + y; return x: the pushes of x move its text.
  a.Function("Grow", kArgs, 0);
  Var(a, OpPushVar, kX);
  Var(a, OpPushVar, kY);
  a.Op(OpConcat);
  a.Text("!");
  a.Op(OpConcat);
  Var(a, OpStore, kX);
  join(kX, kY, kX);
  returnX();
  // x = x + x and x = y + x read x again or take it as the right side: copies.
  a.Function("ReadAgain", kArgs, 0);
  join(kX, kX, kX);
  join(kY, kX, kX);
  returnX();
  // z = x + y, and x = x + y with a jump landing between push and store:
  // copies, x keeps its text.
  a.Function("Elsewhere", kArgs, 0);
  join(kX, kY, kZ);
  join(kX, kY, kX, true);
  Var(a, OpPushVar, kZ);
  Var(a, OpPushVar, kX);
  a.Op(OpConcat);
  Return(a);
  Load(a);

  EXPECT_TRUE(Made(EK_PushLocalMove));
  std::vector<ScriptValue> texts = Operands();
  for (const char* t : {"", "mid", "a"}) texts.push_back(TextValue(t));
  for (const char* name : {"Grow", "ReadAgain", "Elsewhere"}) Compare(name, texts, texts, IntValue(0));
  const std::array<ScriptValue, kArgs> ab{TextValue("a"), TextValue("b"), IntValue(0), IntValue(0)};
  EXPECT_EQ(Run(*fused_, "Grow", ab.data()).text, "ab!b");
  EXPECT_EQ(Run(*fused_, "Elsewhere", ab.data()).text, "abab");
}

TEST_F(FusionTest, NegatedConstantsMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  std::vector<std::string> names;
  // -k for ints and floats of every edge, each negation on both kinds of
  // constant (the plain instructions negate the payload, whatever its type).
  const std::vector<std::function<void()>> constants = {
      [&] { a.Int(5); },         [&] { a.Int(0); },       [&] { a.Int(INT_MIN); },
      [&] { a.Int(-1); },        [&] { a.Float(2.5f); },  [&] { a.Float(-0.0f); },
      [&] { a.Float(0.0f); },    [&] { a.Float(std::numeric_limits<float>::quiet_NaN()); }};
  for (size_t k = 0; k < constants.size(); ++k) {
    for (int32_t op : {OpNegInt, OpNegFloat}) {
      names.push_back("Neg" + std::to_string(op) + "_" + std::to_string(k));
      a.Function(names.back().c_str(), kArgs, 0);
      constants[k]();
      a.Op(op);
      Return(a);
    }
  }
  // -x, z = -x and x = -x for a local x of every kind (NegFloatLZ).
  std::vector<std::string> locals;
  for (int32_t op : {OpNegInt, OpNegFloat}) {
    for (int32_t z : {-1, kZ, kX}) {
      locals.push_back("NegLocal" + std::to_string(op) + "_" + std::to_string(z));
      a.Function(locals.back().c_str(), kArgs, 0);
      Var(a, OpPushVar, kX);
      a.Op(op);
      if (z >= 0) {
        Var(a, OpStore, z);
        Var(a, OpPushVar, z);
      }
      Return(a);
    }
  }
  Load(a);
  // A negated constant is folded by the compiler: it has no fused form.
  EXPECT_TRUE(Made(EK_NegFloatLZ));
  for (const std::string& name : names) Compare(name, {IntValue(0)}, {IntValue(0)}, IntValue(0));
  std::vector<ScriptValue> operands = AllOperands();
  operands.push_back(FloatValue(std::numeric_limits<float>::quiet_NaN()));
  for (const std::string& name : locals) Compare(name, operands, {IntValue(0)}, TextValue("old"));
}

// z = x (CopyLocal) for x and z of every kind: the value left in z and the
// copy returned, a text copied or replaced, an array's address copied, and
// x = x; each run twice so that the second copy finds what the first left.
TEST_F(FusionTest, LocalCopiesMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  struct Copy {
    const char* name;
    int32_t to;
    uint32_t pc = 0;
  };
  Copy copies[] = {{"CopyToY", kY}, {"CopyToX", kX}};
  for (Copy& c : copies) {
    a.Function(c.name, kArgs, 0);
    c.pc = a.Here();
    for (int turn = 0; turn < 2; ++turn) {
      Var(a, OpPushVar, kX);
      Var(a, OpStore, c.to);
      Barrier(a);
    }
    // The target, as the copies left it.
    Var(a, OpPushVar, c.to);
    Return(a);
  }
  a.Function("CopyBoth", kArgs, 0);
  const uint32_t bothPc = a.Here();
  Var(a, OpPushVar, kX);
  Var(a, OpStore, kY);
  Var(a, OpPushVar, kY);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  Load(a);
  for (const Copy& c : copies) EXPECT_EQ(KindAt(c.pc), EK_CopyLocal) << c.name;
  EXPECT_EQ(KindAt(bothPc), EK_CopyLocal);
  EXPECT_EQ(KindAt(bothPc + 2), EK_CopyLocal);
  std::vector<ScriptValue> operands = AllOperands();
  ScriptValue typeName;
  typeName.SetTypeName("Record");
  operands.push_back(typeName);
  for (const Copy& c : copies) Compare(c.name, operands, operands, IntValue(0));
  Compare("CopyBoth", operands, {IntValue(0)}, TextValue("old"));
}

TEST_F(FusionTest, FaultInsideARunNamesTheInstructionThatFaulted) {
  ScriptAssembler a(block_);
  uint32_t f = a.Function("Div", kArgs, 0);
  Var(a, OpPushVar, kX);
  Var(a, OpPushVar, kY);
  a.Op(OpDivInt);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kZ);
  Return(a);
  // The same inside the fused runs of the table: x / 0 with x computed on
  // the stack (DivInt_TK) and x % 0 (ModInt_LK), each faulting at its
  // operation, the run's second and third instruction.
  a.Function("DivTop", kArgs, 0);
  Var(a, OpPushVar, kX);
  Barrier(a);
  const uint32_t topRun = a.Here();
  a.Int(0);
  a.Op(OpDivInt);
  Return(a);
  const uint32_t mod = a.Function("Mod", kArgs, 0);
  Var(a, OpPushVar, kX);
  a.Int(0);
  a.Op(OpModInt);
  Return(a);
  Load(a);
  ScriptValue args[kArgs] = {IntValue(1), IntValue(0), IntValue(0), IntValue(0)};
  Outcome o = Run(*fused_, "Div", args);
  EXPECT_EQ(o.status, -1);
  std::string where = "at instruction " + std::to_string(f + 3) + " in 'Div'";
  EXPECT_NE(o.error.find("integer division by zero"), std::string::npos) << o.error;
  EXPECT_NE(o.error.find(where), std::string::npos) << o.error;

  EXPECT_EQ(KindAt(topRun), EK_DivInt_TK);
  EXPECT_EQ(KindAt(mod + 1), EK_ModInt_LK);
  const struct {
    const char* name;
    uint32_t at;
    const char* fault;
  } runs[] = {{"DivTop", topRun + 1, "integer division by zero"}, {"Mod", mod + 3, "integer remainder by zero"}};
  for (const auto& run : runs) {
    o = Run(*fused_, run.name, args);
    EXPECT_EQ(o.status, -1) << run.name;
    EXPECT_NE(o.error.find(run.fault), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("at instruction " + std::to_string(run.at) + " in '" + run.name + "'"),
              std::string::npos)
        << o.error;
    EXPECT_EQ(o, Run(*plain_, run.name, args)) << run.name;
  }
}
