// The load-time fusion of instruction runs changes how fast a program runs,
// never what it does: every fused form is run next to the same code with
// fusion off, over operands of every kind (numbers, values the fused forms
// hand back to the plain instructions, faults), and the results, the values
// left in variables and the fault reports must be the same.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptOpcodes.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ScriptAssembler.h"

namespace {

// Parameters of every test function: x, y, w (spare) and z.
constexpr int32_t kX = 0, kY = 1, kW = 2, kZ = 3, kArgs = 4;

struct Outcome {
  int status = 0;
  uint8_t type = 0, mode = 0;
  uint16_t count = 0;
  uint32_t word = 0;
  std::string text;
  std::string error;
  std::string Show() const {
    char line[160];
    std::snprintf(line, sizeof line, "status %d type %u mode %u count %u word %08x", status, type,
                  mode, count, word);
    return line + (" text '" + text + "' error '" + error + "'");
  }
  bool operator==(const Outcome& o) const {
    return status == o.status && type == o.type && mode == o.mode && count == o.count &&
           word == o.word && text == o.text && error == o.error;
  }
};

ScriptValue Int(int32_t v) {
  ScriptValue s;
  s.SetInt(v);
  return s;
}
ScriptValue Float(float f) {
  ScriptValue s;
  s.SetFloat(f);
  return s;
}
ScriptValue Text(const char* t) {
  ScriptValue s;
  s.SetString(t);
  return s;
}
ScriptValue Handle(uint32_t h) {
  ScriptValue s;
  s.SetObjectHandle(h);
  return s;
}
// A value of a type no plain copy carries (a copy of it is the empty value).
ScriptValue Odd() {
  ScriptValue s;
  s.SetUntrusted(7, 0, 0, 99);
  return s;
}

// Operands of every kind but texts and arrays (AllOperands adds them).
std::vector<ScriptValue> Operands() {
  return {Int(7),        Int(-3),      Int(0),    Int(INT_MIN), Int(-1), Int(2),
          Float(2.5f),   Float(-0.0f), Float(3.0f), Handle(5),  ScriptValue(), Odd()};
}

class FusionTest : public ScriptVmFixture {
protected:
  // Saves the image once and loads it twice: fused and plain.
  void Load(ScriptAssembler& a) {
    a.Image().FixUp();
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(a.Image().SaveToMemory(&data, &size, false), 0);
    fused_ = std::make_unique<ScriptVM>(block_, 1024);
    plain_ = std::make_unique<ScriptVM>(block_, 1024);
    ASSERT_EQ(fused_->LoadFromMemory(data, size, "fused.bxe"), 0);
    ASSERT_EQ(plain_->LoadFromMemory(data, size, "plain.bxe"), 0);
    std::free(data);
    plain_->RunState().SetFusion(false);
    ASSERT_TRUE(fused_->Verify()) << fused_->RunState().Failure();
    ASSERT_TRUE(plain_->Verify()) << plain_->RunState().Failure();
  }
  void TearDown() override {
    fused_.reset();
    plain_.reset();
    ScriptVmFixture::TearDown();
  }

  // Operands() with a text and an array of the fused machine (both
  // machines see the same address; nothing here reads through it).
  std::vector<ScriptValue> AllOperands() {
    std::vector<ScriptValue> all = Operands();
    all.push_back(Text("12"));
    ScriptValue array;
    array.SetVmObject(fused_->NewArray(2));
    all.push_back(array);
    return all;
  }

  Outcome Run(ScriptVM& vm, const std::string& name, const ScriptValue* args) {
    Outcome o;
    ScriptValue r;
    o.status = vm.Call(name.c_str(), kArgs, args, &r);
    o.type = r.Type();
    o.mode = r.Mode();
    o.count = r.Count();
    if (r.Type() == SVT_STRING)
      o.text = r.Text();
    else
      o.word = r.Word();
    for (const std::string& e : errors_) o.error += e;
    errors_.clear();
    return o;
  }

  // Calls name with every pair of xs and ys (z as given) in both images.
  void Compare(const std::string& name, const std::vector<ScriptValue>& xs,
               const std::vector<ScriptValue>& ys, const ScriptValue& z) {
    for (size_t i = 0; i < xs.size(); ++i) {
      for (size_t j = 0; j < ys.size(); ++j) {
        ScriptValue args[kArgs] = {xs[i], ys[j], Int(0), z};
        Outcome f = Run(*fused_, name, args);
        Outcome p = Run(*plain_, name, args);
        EXPECT_EQ(f, p) << name << " x#" << i << " y#" << j << "\n fused: " << f.Show()
                        << "\n plain: " << p.Show();
        ++runs_;
      }
    }
  }

  LogCapture quiet_;  // thousands of expected fault lines
  std::unique_ptr<ScriptVM> fused_, plain_;
  int runs_ = 0;
};

// A jump to the next instruction: a jump target there keeps the runs on
// either side apart.
void Barrier(ScriptAssembler& a) {
  ScriptInstruction* j = a.Op(OpJump);
  a.PatchTarget(j, a.Here());
}
void Var(ScriptAssembler& a, int32_t op, int32_t slot) { a.Ref(op, slot, REF_FRAME); }
void Return(ScriptAssembler& a) { a.Op(OpReturnValue, kArgs); }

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
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), Text("old"));
  EXPECT_GT(runs_, 0);

  // Two different NaNs (the ints -3 and -1 read as floats) added or
  // multiplied give the one NaN of an invalid operation, whichever operand
  // the compiled code took first.
  for (const char* name : {"LL_27_i3", "TL_27_i3", "LL_31_i3", "TL_31_i3"}) {
    for (int32_t x : {-3, -1}) {
      ScriptValue args[kArgs] = {Int(x), Int(-4 - x), Int(0), Int(0)};
      EXPECT_EQ(Run(*fused_, name, args).word, 0xFFC00000u) << name << " " << x;
      EXPECT_EQ(Run(*plain_, name, args).word, 0xFFC00000u) << name << " " << x;
    }
  }
}

TEST_F(FusionTest, AccumulationsMatchThePlainInstructions) {
  ScriptAssembler a(block_, 16384);
  std::vector<std::string> names;
  const int32_t outer[] = {OpAddInt, OpSubInt, OpMulInt, OpAddFloat, OpSubFloat, OpMulFloat};
  for (int32_t op : kArithOps) {
    for (int32_t p : outer) {
      for (int local = 0; local < 2; ++local) {
        // z = z P (x O y|3)
        names.push_back("Acc_" + std::to_string(op) + "_" + std::to_string(p) + "_" +
                        std::to_string(local));
        a.Function(names.back().c_str(), kArgs, 0);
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
  const ScriptValue zs[] = {Int(10), Float(1.5f), Handle(3), Odd()};
  for (const std::string& name : names)
    for (const ScriptValue& z : zs) Compare(name, AllOperands(), AllOperands(), z);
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
      ScriptInstruction* no = a.Op(OpJumpIfZero);
      a.Int(1);
      Return(a);
      a.PatchTarget(no, a.Here());
      a.Int(0);
      Return(a);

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
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), Int(0));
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
      ScriptInstruction* no = a.Op(OpJumpIfZero);
      a.Int(1);
      Return(a);
      a.PatchTarget(no, a.Here());
      a.Int(0);
      Return(a);
    }
  }
  Load(a);
  for (const std::string& name : names) Compare(name, AllOperands(), AllOperands(), Int(0));
}

TEST_F(FusionTest, ElementAndFieldAccessMatchThePlainInstructions) {
  ScriptAssembler a(block_, 8192);
  // w = new [4], every element set to y through the fused store forms.
  auto newArray = [&] {
    a.Int(4);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
  };
  auto finish = [&] {
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kW);
    a.Op(OpFreeArray);
    Var(a, OpPushVar, kZ);
    Return(a);
  };
  std::vector<std::string> names;
  for (int32_t k : {0, 3, 4, -1}) {
    // w[k] = y; return w[k] with w a local (IndexAddrK, IndexLoadK).
    names.push_back("LocalK_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newArray();
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
    Var(a, OpPushVar, kY);
    a.Op(OpStoreThrough);
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    finish();
    // The same with the array on the stack (TopIndexAddrK, TopIndexLoadK).
    names.push_back("TopK_" + std::to_string(k));
    a.Function(names.back().c_str(), kArgs, 0);
    newArray();
    Var(a, OpPushVar, kW);
    a.Int(k);
    a.Op(OpAddIndex);
    Var(a, OpPushVar, kY);
    a.Op(OpStoreThrough);
    Var(a, OpPushVar, kW);
    a.Int(k);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    finish();
  }
  // w[x] = y; return w[x] with the array on the stack (TopIndexAddr,
  // TopIndexLoad), and w[x + 1] at an index computed on the stack
  // (AddIndexLoad).
  a.Function("TopL", kArgs, 0);
  newArray();
  Var(a, OpPushVar, kW);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  Var(a, OpPushVar, kW);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  finish();
  a.Function("Computed", kArgs, 0);
  newArray();
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpAddInt);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  finish();
  // x[0] and x[y] where x is anything: the forms hand whatever is no
  // array of this machine back to the plain instructions.
  a.Function("AnyK", kArgs, 0);
  Var(a, OpPushVar, kX);
  a.Int(0);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  a.Function("AnyL", kArgs, 0);
  Var(a, OpPushVar, kX);
  Var(a, OpPushVar, kY);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  a.Function("AnyComputed", kArgs, 0);
  Var(a, OpPushVar, kX);
  Barrier(a);
  Var(a, OpPushVar, kY);
  Barrier(a);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  Load(a);

  std::vector<ScriptValue> values = Operands();
  values.push_back(Text("held"));
  std::vector<ScriptValue> indices = Operands();
  indices.push_back(Int(3));
  indices.push_back(Int(4));
  indices.push_back(Text("1"));
  for (const std::string& name : names) Compare(name, {Int(0)}, values, Int(0));
  Compare("TopL", indices, values, Int(0));
  Compare("Computed", indices, values, Int(0));
  Compare("AnyK", values, {Int(0)}, Int(0));
  Compare("AnyL", values, indices, Int(0));
  Compare("AnyComputed", values, indices, Int(0));
}

TEST_F(FusionTest, ArrayAccessAndTextAppendMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  // a = new [4]; a[x] = y; z = a[x]; delete a; return z
  a.Function("Index", kArgs, 0);
  a.Int(4);
  a.Op(OpNewArrayTop);
  Var(a, OpStore, kW);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, kY);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  Var(a, OpPushVar, kZ);
  Return(a);
  // An element of a deleted array.
  a.Function("Dead", kArgs, 0);
  a.Int(4);
  a.Op(OpNewArrayTop);
  Var(a, OpStore, kW);
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  a.Ref(OpPushArray, kW, REF_FRAME);
  Var(a, OpPushVar, kX);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  Return(a);
  // x = x + "ab" (twice), return x
  a.Function("Append", kArgs, 0);
  for (int k = 0; k < 2; ++k) {
    Var(a, OpPushVar, kX);
    a.Text("ab");
    a.Op(OpConcat);
    Var(a, OpStore, kX);
  }
  Var(a, OpPushVar, kX);
  Return(a);
  Load(a);

  std::vector<ScriptValue> values = Operands();
  values.push_back(Text("held"));
  Compare("Index", Operands(), values, Int(0));
  Compare("Dead", {Int(0), Int(2)}, {Int(0)}, Int(0));
  const std::string nearLimit(2045, 'n');
  Compare("Append", {Text(""), Text("12"), Text(nearLimit.c_str()), Int(7), ScriptValue(), Handle(2)},
          {Int(0)}, Int(0));

  // A cut text is logged naming the Concat instruction, fused or not.
  std::string logged[2];
  for (int k = 0; k < 2; ++k) {
    quiet_.Clear();
    ScriptValue args[kArgs] = {Text(nearLimit.c_str()), Int(0), Int(0), Int(0)};
    Run(k == 0 ? *fused_ : *plain_, "Append", args);
    logged[k] = quiet_.text;
  }
  EXPECT_NE(logged[0].find("was cut to 2047"), std::string::npos) << logged[0];
  EXPECT_EQ(logged[0], logged[1]);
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
  Load(a);
  ScriptValue args[kArgs] = {Int(1), Int(0), Int(0), Int(0)};
  Outcome o = Run(*fused_, "Div", args);
  EXPECT_EQ(o.status, -1);
  std::string where = "at instruction " + std::to_string(f + 3) + " in 'Div'";
  EXPECT_NE(o.error.find("integer division by zero"), std::string::npos) << o.error;
  EXPECT_NE(o.error.find(where), std::string::npos) << o.error;
}
