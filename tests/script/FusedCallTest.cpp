// A function value stored in a local and called at once (Store f; PushVar
// x; PushVar y; CallIndirect f, the StoreCall form) runs as the plain
// instructions run it: each case runs next to the same code with fusion off,
// handed functions of the call's count (two of them, then a third, so the
// site keeps callees and then keeps none), a function of another count,
// addresses inside a function and past the code, a function's address as an
// int, and values of every other kind, over locals that hold numbers, texts
// and arrays. The results, the faults and the kinds the call sites end with
// must be the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/FusionFixture.h"

namespace {

using namespace fusion_test;
using FusedCallTest = FusionTest;

ScriptValue Code(uint32_t pc) {
  ScriptValue v;
  v.SetReference(pc, REF_CODE);
  return v;
}

}  // namespace

TEST_F(FusedCallTest, CallsThroughAStoredValueMatchThePlainInstructions) {
  ScriptAssembler a(block_, 4096);
  const uint32_t sub = a.Function(nullptr, 2, 0);  // x - y
  Var(a, OpPushVar, 0);
  Var(a, OpPushVar, 1);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  const uint32_t add = a.Function(nullptr, 2, 0);  // x + y
  Var(a, OpPushVar, 0);
  Var(a, OpPushVar, 1);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 2);
  const uint32_t mul = a.Function(nullptr, 2, 0);  // x * y
  Var(a, OpPushVar, 0);
  Var(a, OpPushVar, 1);
  a.Op(OpMulInt);
  a.Op(OpReturnValue, 2);
  const uint32_t one = a.Function(nullptr, 1, 0);  // x
  Var(a, OpPushVar, 0);
  a.Op(OpReturnValue, 1);

  // Each case stores x (or an element holding x) into a local f and calls
  // f with two locals; the call's result is returned. fuses: the store
  // must decode into StoreCall (else the case is a neighbour of the form,
  // one instruction changed, which must not).
  struct Case {
    const char* name;
    bool fuses;
    std::function<void()> emit;
    uint32_t store = 0, call = 0;
  };
  uint32_t* store = nullptr;
  uint32_t* call = nullptr;
  // x pushed apart from the store (a push of a local and a store to a local
  // fuse into a copy), stored into f, then the pushes and the call.
  auto storeAndCall = [&](int32_t f, int32_t first, int32_t second, int32_t through, uint8_t mode) {
    *store = a.Here();
    Var(a, OpStore, f);
    Var(a, OpPushVar, first);
    Var(a, OpPushVar, second);
    *call = a.Here();
    a.Ref(OpCallIndirect, through, mode, 2);
    Return(a);
  };
  auto fromX = [&] {
    Var(a, OpPushVar, kX);
    Barrier(a);
  };
  std::vector<Case> cases = {
      {"Stored", true, [&] { fromX(); storeAndCall(kZ, kY, kW, kZ, REF_FRAME); }},
      // The stored value is an argument too, and the arguments' order.
      {"StoredIsAnArgument", true, [&] { fromX(); storeAndCall(kZ, kZ, kY, kZ, REF_FRAME); }},
      {"StoredIntoAnotherLocal", true, [&] { fromX(); storeAndCall(kW, kY, kX, kW, REF_FRAME); }},
      // f is the local the value came from: x = x, then x(y, w).
      {"StoredOverItself", true, [&] { fromX(); storeAndCall(kX, kY, kW, kX, REF_FRAME); }},
      // z = w[0], where w = new [1] holds x: the element read of a table
      // of functions.
      {"FromAnElement", true,
       [&] {
         a.Int(1);
         a.Op(OpNewArrayTop);
         Var(a, OpStore, kW);
         StoreElement(a, kW, 0, kX);
         a.Ref(OpPushArray, kW, REF_FRAME);
         a.Int(0);
         a.Op(OpAddIndex);
         a.Op(OpLoadThrough);
         *store = a.Here();
         Var(a, OpStore, kZ);
         Var(a, OpPushVar, kY);
         Var(a, OpPushVar, kY);
         *call = a.Here();
         a.Ref(OpCallIndirect, kZ, REF_FRAME, 2);
         Var(a, OpStore, kY);
         Var(a, OpPushVar, kW);
         a.Op(OpFreeArray);
         Var(a, OpPushVar, kY);
         Return(a);
       }},
      // The neighbours: a call through another local, through the global
      // of the same index, a jump landing inside the run (when x is zero
      // the call goes through z as it was passed).
      {"CallsAnotherLocal", false, [&] { fromX(); storeAndCall(kZ, kY, kW, kX, REF_FRAME); }},
      {"CallsAGlobal", false, [&] { fromX(); storeAndCall(kZ, kY, kW, kZ, REF_GLOBAL); }},
      {"JumpLandsInsideTheRun", false,
       [&] {
         Var(a, OpPushVar, kY);
         Var(a, OpPushVar, kX);
         ScriptInstruction* inside = a.Op(OpJumpIfZero);
         a.Op(OpPop);
         fromX();
         *store = a.Here();
         Var(a, OpStore, kZ);
         Var(a, OpPushVar, kY);
         a.PatchTarget(inside, a.Here());
         Var(a, OpPushVar, kW);
         *call = a.Here();
         a.Ref(OpCallIndirect, kZ, REF_FRAME, 2);
         Return(a);
       }},
  };
  a.GlobalInt(0);
  a.GlobalInt(0);
  a.GlobalInt(0);
  a.GlobalInt(0);  // the global kZ, an int: the call through it faults
  for (Case& c : cases) {
    a.Function(c.name, kArgs, 0);
    store = &c.store;
    call = &c.call;
    c.emit();
  }
  Load(a);
  for (const Case& c : cases) {
    if (c.fuses)
      EXPECT_EQ(KindAt(c.store), EK_StoreCall) << c.name;
    else
      EXPECT_NE(KindAt(c.store), EK_StoreCall) << c.name;
  }

  // The values stored, in the order the sites meet them: the values every
  // site refuses (the address past the code among them, where a site that
  // keeps no callee yet points its kept ones), the two functions a site
  // keeps, the refused values, a third function (the site keeps none from
  // then on), the refused values again.
  const uint32_t codeCount = fused_->Image().CodeCount();
  std::vector<ScriptValue> refused = {Code(one), Code(sub + 1), Code(codeCount), IntValue(static_cast<int32_t>(sub))};
  for (const ScriptValue& v : AllOperands()) refused.push_back(v);
  std::vector<ScriptValue> stored = refused;
  stored.insert(stored.end(), {Code(sub), Code(add), Code(sub), Code(add)});
  stored.insert(stored.end(), refused.begin(), refused.end());
  for (uint32_t f : {sub, add, mul, sub, add}) stored.push_back(Code(f));
  stored.insert(stored.end(), refused.begin(), refused.end());
  // y: numbers, a text and an array (a copy the fused form does not make).
  const std::vector<ScriptValue> ys = {IntValue(7), IntValue(-3), TextValue("12"), AllOperands().back()};
  for (const Case& c : cases) {
    // z, the stored value's local in most cases: an int, then a text (a
    // local that owns storage).
    for (const ScriptValue& z : {IntValue(5), TextValue("old")}) Compare(c.name, stored, ys, z);
    EXPECT_EQ(KindAt(c.call), DecodedKind(*plain_, c.call)) << c.name;
  }
  EXPECT_EQ(KindAt(cases.front().call), EK_CallIndirectLocalMany);
}
