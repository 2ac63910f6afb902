#pragma once
// The fixture of the fusion tests: a program assembled once and loaded
// twice, fused and plain, and the helpers that emit the runs the fused forms
// stand for and compare the two machines' outcomes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/DecodedKinds.h"
#include "tests/script/ScriptAssembler.h"
#include "tests/script/TestValues.h"

namespace fusion_test {

// Parameters of every test function: x, y, w (spare) and z.
inline constexpr int32_t kX = 0, kY = 1, kW = 2, kZ = 3, kArgs = 4;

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

inline ScriptValue Handle(uint32_t h) {
  ScriptValue s;
  s.SetObjectHandle(h);
  return s;
}
// A value of a type no plain copy carries (a copy of it is the empty value).
inline ScriptValue Odd() {
  ScriptValue s;
  s.SetUntrusted(7, 0, 0, 99);
  return s;
}

// Operands of every kind but texts and arrays (AllOperands adds them).
inline std::vector<ScriptValue> Operands() {
  return {IntValue(7),        IntValue(-3),      IntValue(0),    IntValue(INT_MIN), IntValue(-1), IntValue(2),
          FloatValue(2.5f),   FloatValue(-0.0f), FloatValue(3.0f), Handle(5),  ScriptValue(), Odd()};
}

class FusionTest : public ScriptVmFixture {
protected:
  // Saves the image once and loads it twice: fused and plain. With
  // onTheHeap the machines take their arrays from the system heap, where
  // the sanitizers see a read past an array's end.
  void Load(ScriptAssembler& a, bool onTheHeap = false) {
    a.Program().Builder()->FixUp();
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(a.Program().SaveToMemory(&data, &size, false), 0);
    fused_ = std::make_unique<ScriptVM>(onTheHeap ? nullptr : block_, 1024);
    plain_ = std::make_unique<ScriptVM>(onTheHeap ? nullptr : block_, 1024);
    ASSERT_EQ(fused_->LoadFromMemory(data, size, "fused.bxe"), 0);
    ASSERT_EQ(plain_->LoadFromMemory(data, size, "plain.bxe"), 0);
    std::free(data);
    plain_->Machine().RunState().SetFusion(false);
    ASSERT_TRUE(fused_->Machine().Verify()) << fused_->Machine().RunState().Failure();
    ASSERT_TRUE(plain_->Machine().Verify()) << plain_->Machine().RunState().Failure();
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
    all.push_back(TextValue("12"));
    ScriptValue array;
    array.SetVmObject(fused_->Machine().NewArray(2));
    all.push_back(array);
    return all;
  }

  // The kind the fused image decoded the instruction at pc into.
  ScriptExecKind KindAt(uint32_t pc) { return DecodedKind(*fused_, pc); }

  // Whether the fused image holds an entry of kind.
  bool Made(ScriptExecKind kind) {
    for (uint32_t pc = 0; pc < fused_->Image().CodeCount(); ++pc)
      if (KindAt(pc) == kind) return true;
    return false;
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
        ScriptValue args[kArgs] = {xs[i], ys[j], IntValue(0), z};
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

// What the element tests store, and the indices they store at: in range,
// past the end, and of every kind.
inline std::vector<ScriptValue> ElementValues() {
  std::vector<ScriptValue> values = Operands();
  values.push_back(TextValue("held"));
  return values;
}
inline std::vector<ScriptValue> ElementIndices() {
  std::vector<ScriptValue> indices = Operands();
  indices.push_back(IntValue(3));
  indices.push_back(IntValue(4));
  indices.push_back(TextValue("1"));
  return indices;
}

// A jump to the next instruction: a jump target there keeps the runs on
// either side apart.
inline void Barrier(ScriptAssembler& a) {
  ScriptInstruction* j = a.Op(OpJump);
  a.PatchTarget(j, a.Here());
}
inline void Var(ScriptAssembler& a, int32_t op, int32_t slot) { a.Ref(op, slot, REF_FRAME); }
inline void Return(ScriptAssembler& a) { a.Op(OpReturnValue, kArgs); }
// jump over "return 1" to "return 0" unless the value on top holds: the
// test's outcome returned.
inline void ReturnTested(ScriptAssembler& a, int32_t jump = OpJumpIfZero) {
  ScriptInstruction* no = a.Op(jump);
  a.Int(1);
  Return(a);
  a.PatchTarget(no, a.Here());
  a.Int(0);
  Return(a);
}
// array[index] = local, through the element's address
inline void StoreElement(ScriptAssembler& a, int32_t array, int32_t index, int32_t local) {
  a.Ref(OpPushArray, array, REF_FRAME);
  a.Int(index);
  a.Op(OpAddIndex);
  Var(a, OpPushVar, local);
  a.Op(OpStoreThrough);
}
// delete w; return z
inline void FreeWReturnZ(ScriptAssembler& a) {
  Var(a, OpPushVar, kW);
  a.Op(OpFreeArray);
  Var(a, OpPushVar, kZ);
  Return(a);
}

}  // namespace fusion_test
