// Loops that keep a member array in a frame slot while they run
// (script/ScriptLoopLift.cpp): a loop whose every way in passes its header
// keeps it, one that a jump enters in its middle does not, and both give
// what the plain instructions give.
#include <gtest/gtest.h>

#include "tests/script/FusionFixture.h"

namespace {

using namespace fusion_test;
using LoopLiftTest = FusionTest;

TEST_F(LoopLiftTest, OnlyALoopEnteredAtItsHeaderKeepsItsMember) {
  ScriptAssembler a(block_);
  struct Case {
    const char* name;
    bool intoTheMiddle;  // x nonzero jumps from before the loop into its body
    uint32_t header = 0, site = 0;
  };
  Case cases[] = {{"EnteredAtTheHeader", false}, {"EnteredInTheMiddle", true}};
  auto element = [&](int32_t array, int32_t k) {
    a.Ref(OpPushArray, array, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
  };
  for (Case& c : cases) {
    a.Function(c.name, kArgs, 0);
    // w = new [2]; w[0] = new [4] holding 1, 2, 3, 4; y = 0; z = 0.
    a.Int(2);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    element(kW, 0);
    a.Int(4);
    a.Op(OpNewArrayTop);
    a.Op(OpStoreThrough);
    for (int32_t k = 0; k < 4; ++k) {
      element(kW, 0);
      a.Op(OpLoadThrough);
      a.Int(k);
      a.Op(OpAddIndex);
      a.Int(k + 1);
      a.Op(OpStoreThrough);
    }
    a.Int(0);
    Var(a, OpStore, kY);
    a.Int(0);
    Var(a, OpStore, kZ);
    ScriptInstruction* into = nullptr;
    if (c.intoTheMiddle) {
      Var(a, OpPushVar, kX);
      into = a.Op(OpJumpIfNotZero);
    }
    // while (y < 4) { z = z + w.0[y]; y = y + 1; }
    c.header = a.Here();
    Var(a, OpPushVar, kY);
    a.Int(4);
    a.Op(OpLtInt);
    ScriptInstruction* exit = a.Op(OpJumpIfZero);
    if (into != nullptr) a.PatchTarget(into, a.Here());
    Var(a, OpPushVar, kZ);
    c.site = a.Here();
    element(kW, 0);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kY);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
    a.Op(OpAddInt);
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kY);
    a.Int(1);
    a.Op(OpAddInt);
    Var(a, OpStore, kY);
    a.PatchTarget(a.Op(OpJump), c.header);
    a.PatchTarget(exit, a.Here());
    // delete w.0; delete w; return z
    element(kW, 0);
    a.Op(OpLoadThrough);
    a.Op(OpFreeArray);
    Var(a, OpPushVar, kW);
    a.Op(OpFreeArray);
    Var(a, OpPushVar, kZ);
    Return(a);
  }
  Load(a);
  EXPECT_EQ(KindAt(cases[0].header), EK_LoopEnter);
  EXPECT_EQ(KindAt(cases[0].site), EK_LiftedFieldIndexLoad);
  EXPECT_NE(KindAt(cases[1].header), EK_LoopEnter);
  EXPECT_EQ(KindAt(cases[1].site), EK_FieldIndexLoad);
  for (const Case& c : cases) {
    Compare(c.name, {IntValue(0), IntValue(1)}, {IntValue(0)}, IntValue(0));
    ScriptValue args[kArgs] = {IntValue(1), IntValue(0), IntValue(0), IntValue(0)};
    EXPECT_EQ(Run(*fused_, c.name, args).word, 10u) << c.name;
  }
}

// A record shorter than its type: w holds one field, and the loop reads
// its field 1 as an array (w.1[y]) or as a number (y < w.1) beside the
// array in its field 0. The kept member is read from one past the record's
// end in neither: the lifted path runs the plain instructions, which fault
// as they do unlifted. The arrays lie on the system heap, so a read past
// the record is seen by the sanitizers as well.
TEST_F(LoopLiftTest, AFieldPastAShortRecordIsNeverKept) {
  ScriptAssembler a(block_);
  struct Case {
    const char* name;
    bool asNumber;  // y < w.1, else z = z + w.1[y]
    uint32_t header = 0, site = 0;
  };
  Case cases[] = {{"FieldArrayPastTheEnd", false}, {"FieldNumberPastTheEnd", true}};
  auto element = [&](int32_t k) {
    a.Ref(OpPushArray, kW, REF_FRAME);
    a.Int(k);
    a.Op(OpAddIndex);
  };
  // w.k[y]'s value.
  auto fieldElement = [&](int32_t k) {
    element(k);
    a.Op(OpLoadThrough);
    Var(a, OpPushVar, kY);
    a.Op(OpAddIndex);
    a.Op(OpLoadThrough);
  };
  for (Case& c : cases) {
    a.Function(c.name, kArgs, 0);
    // w = new [1]; w[0] = new [4]; y = 0; z = 0.
    a.Int(1);
    a.Op(OpNewArrayTop);
    Var(a, OpStore, kW);
    element(0);
    a.Int(4);
    a.Op(OpNewArrayTop);
    a.Op(OpStoreThrough);
    a.Int(0);
    Var(a, OpStore, kY);
    a.Int(0);
    Var(a, OpStore, kZ);
    // while (y < 4 (or w.1)) { z = z + w.0[y] (+ w.1[y]); y = y + 1; }
    c.header = a.Here();
    Var(a, OpPushVar, kY);
    if (c.asNumber) {
      element(1);
      a.Op(OpLoadThrough);
    } else {
      a.Int(4);
    }
    a.Op(OpLtInt);
    ScriptInstruction* exit = a.Op(OpJumpIfZero);
    Var(a, OpPushVar, kZ);
    fieldElement(0);
    a.Op(OpAddInt);
    if (!c.asNumber) {
      c.site = a.Here();
      fieldElement(1);
      a.Op(OpAddInt);
    }
    Var(a, OpStore, kZ);
    Var(a, OpPushVar, kY);
    a.Int(1);
    a.Op(OpAddInt);
    Var(a, OpStore, kY);
    a.PatchTarget(a.Op(OpJump), c.header);
    a.PatchTarget(exit, a.Here());
    // delete w.0; delete w; return z
    element(0);
    a.Op(OpLoadThrough);
    a.Op(OpFreeArray);
    FreeWReturnZ(a);
  }
  Load(a, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindAt(c.header), EK_LoopEnter);
    if (!c.asNumber) {
      EXPECT_EQ(KindAt(c.site), EK_LiftedFieldIndexLoad);
    }
    Compare(c.name, {IntValue(0)}, {IntValue(0)}, IntValue(0));
    ScriptValue args[kArgs] = {IntValue(0), IntValue(0), IntValue(0), IntValue(0)};
    EXPECT_NE(Run(*fused_, c.name, args).error.find("out of range"), std::string::npos);
  }
}

}  // namespace
