#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/core/FuzzReplay.h"
#include "fuzz/BxeFuzzLoad.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

class BxeRegressionTest : public ValuePoolFixture {};

}  // namespace

// The fuzz target's checks hold for its own sample program: it loads over a
// live program, saves and loads again to the same bytes, and runs.
TEST_F(BxeRegressionTest, SampleProgramPassesTheFuzzChecks) {
  LogCapture quiet;
  const std::vector<uint8_t>& sample = bxefuzz::Sample();
  ASSERT_FALSE(sample.empty());
  bxefuzz::Run(sample.data(), sample.size());
  std::vector<uint8_t> packed = bxefuzz::BuildSample(true);
  bxefuzz::Run(packed.data(), packed.size());
  // Its Main computes (10 % 3) * 2.5 after a loop, a pointer call and an
  // array round trip.
  ScriptVM vm(nullptr, 256);
  ASSERT_EQ(vm.LoadFromMemory(sample.data(), sample.size(), "sample.bxe"), 0);
  vm.Image().RegisterNative(nullptr, "print", bxefuzz::Quiet);
  ScriptValue r;
  ASSERT_EQ(vm.Call("Main", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 2);
}

// Replays every input kept from fuzzing the loader: each must go through the
// same checks as in the fuzz target without a fault (the sanitizers judge).
TEST_F(BxeRegressionTest, FuzzInputsReplayCleanly) {
  ReplayKeptFuzzInputs("bxe", [](const uint8_t* data, size_t size) { bxefuzz::Run(data, size); });
}

namespace {

// A compiled program changed by hand in two instructions: the read of the
// element in "p = n.m0" is a no-op, so the local keeps the element's
// address, and a later join is a store through p, after "delete n".
std::vector<uint8_t> StaleElementProgram() {
  ScriptVM vm(nullptr, 256, 16);
  ScriptSymbol g;
  g.address = vm.Builder()->AllocGlobals(1);
  ScriptValue zero;
  zero.SetInt(0);
  vm.Machine().SetGlobal(&g, zero);
  auto op = [&](int32_t code, uint32_t word = 0) { vm.Builder()->EmitOp(code, 0)->operand.SetWord(word); };
  auto ref = [&](int32_t code, int32_t index, uint8_t mode) {
    vm.Builder()->EmitOp(code, 0)->operand.SetReference(static_cast<uint32_t>(index), mode);
  };
  static ScriptSymbol main;
  main.name = "Main";
  main.kind = SYMBOL_FUNCTION;
  main.address = static_cast<int32_t>(vm.Builder()->Pc());
  main.count = 0;
  op(OpEnter, 1);
  op(OpNewArray, 2);
  ref(OpStore, g.address, REF_GLOBAL);  // n = new ...
  ref(OpPushArray, g.address, REF_GLOBAL);
  ScriptValue c;
  c.SetInt(0);
  vm.Builder()->EmitValue(OpPushConst, c);
  op(OpAddIndex);
  op(OpNop);  // was OpLoadThrough
  ref(OpStore, 0, REF_FRAME);  // p = n.m0
  ref(OpPushVar, g.address, REF_GLOBAL);
  op(OpFreeArray);
  vm.Builder()->EmitValue(OpPushConst, c);
  ref(OpStore, g.address, REF_GLOBAL);  // delete n
  ref(OpPushVar, 0, REF_FRAME);
  vm.Builder()->EmitText(OpPushString, "!");
  op(OpStoreThrough);  // was OpConcat
  c.SetInt(1);
  vm.Builder()->EmitValue(OpPushConst, c);
  op(OpReturnValue, 1);
  vm.Image().AddExport(&main);
  vm.Builder()->FixUp();
  return bxefuzz::SaveBytes(vm);
}

}  // namespace

// The hand-changed program loads and passes the load-time check; run, its
// store through the kept address of a deleted array's element faults
// instead of writing into freed memory (the sanitizers judge), and the
// machine is ready for the next call. The fuzz target's checks hold for it
// (the same bytes are kept as fuzz/regressions/bxe/stale-element-address.bxe).
TEST_F(BxeRegressionTest, AnElementAddressKeptPastItsArrayFaults) {
  const std::vector<uint8_t> bytes = StaleElementProgram();
  LogCapture quiet;
  bxefuzz::Run(bytes.data(), bytes.size());
  std::vector<std::string> errors;
  void* previousContext = nullptr;
  ScriptErrorHook previous = SetScriptErrorHook(
      [](const char* message, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(message); },
      &errors, &previousContext);
  {
    ScriptVM vm(nullptr, 256);
    ASSERT_EQ(vm.LoadFromMemory(bytes.data(), bytes.size(), "stale.bxe"), 0);
    EXPECT_TRUE(vm.Machine().Verify()) << vm.Machine().RunState().Failure();
    ScriptValue r;
    EXPECT_EQ(vm.Call("Main", 0, nullptr, &r), -1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("store through a value that is not an array element or whose array no longer exists"), std::string::npos)
        << errors[0];
    EXPECT_EQ(vm.Machine().Sp(), 0u);
  }
  SetScriptErrorHook(previous, previousContext);
}
