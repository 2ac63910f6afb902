// Every run-time fault of the virtual machine reaches the script error
// report with its cause, abandons the call and leaves the machine ready for
// the next one.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "script/ScriptArray.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/DecodedKinds.h"
#include "tests/script/ScriptAssembler.h"

namespace {

class VmFaultTest : public ScriptVmFixture {
protected:
  // Runs entry through a call by name and expects one error containing
  // cause; then the machine must run "Good" normally.
  void ExpectFault(ScriptVM& vm, const char* entry, int32_t argc, const ScriptValue* args,
                   const char* cause) {
    SCOPED_TRACE(entry);
    ScriptValue r;
    r.SetString("stale");
    EXPECT_EQ(vm.Call(entry, argc, args, &r), -1);
    EXPECT_EQ(r.Type(), SVT_NONE);
    std::string error = TakeError();
    EXPECT_NE(error.find(cause), std::string::npos) << error;
    EXPECT_EQ(vm.Machine().Sp(), 0u);
    EXPECT_EQ(vm.Machine().Bp(), 0u);
    EXPECT_EQ(vm.Machine().Pc(), 0u);
    ASSERT_EQ(vm.Call("Good", 0, nullptr, &r), 0);
    EXPECT_EQ(r.Int(), 1);
    EXPECT_TRUE(errors_.empty());
  }
  void Good(ScriptAssembler& a) {
    a.Function("Good", 0, 0);
    a.Int(1);
    a.Op(OpReturnValue, 0);
  }
};

int CallBack(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(vm.Call(static_cast<const char*>(holder), 0, nullptr, nullptr));
  // After a fault every further call of the abandoned run is refused.
  EXPECT_EQ(vm.Call("Good", 0, nullptr, nullptr), -1);
  return 0;
}

}  // namespace

TEST_F(VmFaultTest, ArithmeticFaults) {
  ScriptAssembler a(block_);
  Good(a);
  struct {
    const char* name;
    int32_t op, below, top;
  } const cases[] = {
      {"DivZero", OpDivInt, 7, 0},
      {"ModZero", OpModInt, 7, 0},
      {"DivOverflow", OpDivInt, INT_MIN, -1},
  };
  for (const auto& c : cases) {
    a.Function(c.name, 0, 0);
    a.Int(c.below);
    a.Int(c.top);
    a.Op(c.op);
    a.Op(OpReturnValue, 0);
  }
  auto vm = a.Load(block_);
  ExpectFault(*vm, "DivZero", 0, nullptr, "integer division by zero");
  ExpectFault(*vm, "ModZero", 0, nullptr, "integer remainder by zero");
  ExpectFault(*vm, "DivOverflow", 0, nullptr, "integer division overflow");
}

// A frame that just fits the stack runs, one slot less faults: entered
// from the host (the links already pushed) and by a call (the call's own
// check, before it pushes them), the room the frame asks for is its
// entry's slots and the two links, exactly.
TEST_F(VmFaultTest, AFrameThatJustFitsRunsAndOneSlotLessFaults) {
  ScriptAssembler a(block_);
  Good(a);
  const uint32_t wide = a.Function("Wide", 0, 6);
  a.Int(5);
  a.Op(OpReturnValue, 6);
  a.Function("Outer", 0, 0);
  a.Op(OpCall, wide, 0);
  a.Op(OpReturnValue, 0);
  // The slots the code check gave Wide's entry, from a checked program.
  auto checked = a.Load(block_);
  ScriptValue ran;
  ASSERT_EQ(checked->Call("Good", 0, nullptr, &ran), 0);
  ASSERT_NE(checked->Machine().RunState().Ops(), nullptr);
  const uint32_t slots = checked->Machine().RunState().Ops()[wide].b;
  ASSERT_GE(slots, 6u);
  struct Route {
    const char* entry;
    uint32_t below;  // the slots the stack holds under Wide's links
  };
  for (const Route& route : {Route{"Wide", 0}, Route{"Outer", 2}}) {
    SCOPED_TRACE(route.entry);
    const uint32_t needed = route.below + 2 + slots;
    for (uint32_t stack = needed - 2; stack <= needed + 1; ++stack) {
      SCOPED_TRACE(stack);
      auto vm = a.Load(block_, stack);
      ScriptValue r;
      if (stack >= needed) {
        ASSERT_EQ(vm->Call(route.entry, 0, nullptr, &r), 0) << TakeError();
        EXPECT_EQ(r.Int(), 5);
      } else {
        ExpectFault(*vm, route.entry, 0, nullptr, "stack overflow");
      }
    }
  }
}

TEST_F(VmFaultTest, StackOverflowAndUnderflow) {
  ScriptAssembler a(block_);
  Good(a);
  uint32_t recurse = a.Function("Recurse", 0, 2);
  a.Op(OpCall, recurse, 0);
  a.Op(OpReturnValue, 2);
  int32_t again = a.Native("Again", 0);
  a.Function("ThroughNatives", 0, 0);
  a.Op(OpCallNative, static_cast<uint32_t>(again), 0);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_, 512);
  ExpectFault(*vm, "Recurse", 0, nullptr, "stack overflow");
  // Script to native to script, without end: the nesting is bounded before
  // the host's own stack runs out.
  vm->Image().RegisterNative(const_cast<char*>("ThroughNatives"), "Again",
                     [](void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
                       return vm.Call(static_cast<const char*>(h), 0, nullptr, r);
                     });
  ScriptValue r;
  EXPECT_EQ(vm->Call("ThroughNatives", 0, nullptr, &r), -1);
  std::string error = TakeError();
  EXPECT_NE(error.find("stack overflow"), std::string::npos) << error;
  EXPECT_EQ(vm->Machine().Sp(), 0u);

  // Underflow is found when the code is checked, before anything runs;
  // the rest of the program still runs.
  ScriptAssembler b(block_);
  Good(b);
  b.Function("Underflow", 0, 0);
  b.Op(OpPop);
  b.Op(OpReturn, 0);
  auto bad = b.Load(block_);
  LogCapture log;
  ExpectFault(*bad, "Underflow", 0, nullptr, "stack underflow");
  EXPECT_NE(log.text.find("'Underflow' cannot run: instruction 5: stack underflow"),
            std::string::npos)
      << log.text;
}

TEST_F(VmFaultTest, IndicesOutsideArrays) {
  ScriptAssembler a(block_);
  Good(a);
  int32_t table = a.GlobalInt(0);
  a.GlobalInt(0);
  int32_t obj = a.GlobalInt(0);
  a.Function("Element", 0, 0);
  a.Op(OpNewArray, 3);
  a.Int(3);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpReturnValue, 0);
  a.Function("Negative", 0, 0);
  a.Op(OpNewArray, 3);
  a.Int(-1);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpReturnValue, 0);
  a.Function("GlobalArea", 1, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Int(9);
  a.Ref(OpStoreIndexed, table, REF_GLOBAL);
  a.Op(OpReturn, 1);
  a.Function("FrameArea", 1, 2);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushIndexed, 1, REF_FRAME);
  a.Op(OpReturnValue, 3);
  a.Function("NullObject", 0, 0);
  a.Ref(OpPushArray, obj, REF_GLOBAL);
  a.Int(0);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpReturnValue, 0);
  // Delete, then use the deleted object, or delete it again.
  a.Function("Make", 0, 0);
  a.Op(OpNewArray, 2);
  a.Ref(OpStore, obj, REF_GLOBAL);
  a.Ref(OpPushVar, obj, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Op(OpReturn, 0);
  a.Function("FreeAgain", 0, 0);
  a.Ref(OpPushVar, obj, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Op(OpReturn, 0);
  a.Function("StoreThroughInt", 0, 0);
  a.Int(5);
  a.Int(6);
  a.Op(OpStoreThrough);
  a.Op(OpReturn, 0);
  auto vm = a.Load(block_);
  ExpectFault(*vm, "Element", 0, nullptr, "array index 3 out of range (3 elements)");
  ExpectFault(*vm, "Negative", 0, nullptr, "array index -1 out of range");
  ScriptValue i;
  i.SetInt(-3);
  ExpectFault(*vm, "GlobalArea", 1, &i, "array index -3 out of range");
  i.SetInt(2);
  ExpectFault(*vm, "FrameArea", 1, &i, "array index 2 out of range");
  ExpectFault(*vm, "NullObject", 0, nullptr, "null object");
  ASSERT_EQ(vm->Call("Make", 0, nullptr, nullptr), 0);
  ExpectFault(*vm, "NullObject", 0, nullptr, "no longer exists");
  ExpectFault(*vm, "FreeAgain", 0, nullptr, "no longer exists");
  ExpectFault(*vm, "StoreThroughInt", 0, nullptr, "not an array element");
}

// An element address is followed only while its array lives: kept in a
// variable past a delete (a crafted file: the read of the element turned into
// a no-op), or held on the stack across a call that deletes the array, it
// faults instead of reaching freed storage; while the array lives the same
// code works.
TEST_F(VmFaultTest, ElementAddressesNeverOutliveTheirArray) {
  ScriptAssembler a(block_);
  const uint32_t good = a.Here();
  Good(a);
  const int32_t n = a.GlobalInt(0);
  // Keep(): p = &n[1] in a local; Drop() deletes n; Poke(p) writes through it.
  const uint32_t drop = a.Function("Drop", 0, 0);
  a.Ref(OpPushVar, n, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Int(0);
  a.Ref(OpStore, n, REF_GLOBAL);
  a.Int(0);
  a.Op(OpReturnValue, 0);
  for (bool deleted : {false, true}) {
    a.Function(deleted ? "KeptPastDelete" : "KeptLive", 0, 1);
    a.Op(OpNewArray, 2);
    a.Ref(OpStore, n, REF_GLOBAL);
    a.Ref(OpPushArray, n, REF_GLOBAL);
    a.Int(1);
    a.Op(OpAddIndex);
    a.Op(OpNop);  // was the element's read
    a.Ref(OpStore, 0, REF_FRAME);
    if (deleted) {
      a.Op(OpCall, drop, 0);
      a.Op(OpPop);
    }
    a.Ref(OpPushVar, 0, REF_FRAME);
    a.Int(7);
    a.Op(OpStoreThrough);
    a.Ref(OpPushVar, 0, REF_FRAME);
    a.Op(OpLoadThrough);
    a.Op(OpReturnValue, 1);
  }
  // n[0] = Drop(): the address waits on the stack while the call deletes n.
  a.Function("AcrossACall", 0, 0);
  a.Op(OpNewArray, 2);
  a.Ref(OpStore, n, REF_GLOBAL);
  a.Ref(OpPushArray, n, REF_GLOBAL);
  a.Int(0);
  a.Op(OpAddIndex);
  a.Op(OpCall, drop, 0);
  a.Op(OpStoreThrough);
  a.Int(1);
  a.Op(OpReturnValue, 0);
  // The same shape with a live array: n[1] = Good().
  a.Function("AcrossALiveCall", 0, 0);
  a.Op(OpNewArray, 2);
  a.Ref(OpStore, n, REF_GLOBAL);
  a.Ref(OpPushArray, n, REF_GLOBAL);
  a.Int(1);
  a.Op(OpAddIndex);
  a.Op(OpCall, good, 0);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, n, REF_GLOBAL);
  a.Int(1);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Ref(OpPushVar, n, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);
  ScriptValue r;
  ASSERT_EQ(vm->Call("KeptLive", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 7);
  ASSERT_EQ(vm->Call("Drop", 0, nullptr, &r), 0);
  ExpectFault(*vm, "KeptPastDelete", 0, nullptr, "store through a value that is not an array element or whose array no longer exists");
  ExpectFault(*vm, "AcrossACall", 0, nullptr, "store through a value that is not an array element or whose array no longer exists");
  ASSERT_EQ(vm->Call("AcrossALiveCall", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 1);
}

TEST_F(VmFaultTest, NativesAndCallsByName) {
  ScriptAssembler a(block_);
  Good(a);
  int32_t unbound = a.Native("Unbound", 0);
  a.Function("CallsUnbound", 0, 0);
  a.Op(OpCallNative, static_cast<uint32_t>(unbound), 0);
  a.Op(OpReturnValue, 0);
  a.Function("Two", 2, 0);
  a.Int(0);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  ExpectFault(*vm, "CallsUnbound", 0, nullptr, "call of the native 'Unbound', which no library bound");
  ExpectFault(*vm, "ZDConstructor", 6, nullptr, "'ZDConstructor', which the program does not export");
  ScriptValue three[3];
  ExpectFault(*vm, "Two", 3, three, "call of 'Two' with 3 arguments, it takes 2");
  ExpectFault(*vm, "Two", 1, three, "call of 'Two' with 1 arguments, it takes 2");
  // Run at an address where no function starts.
  EXPECT_EQ(vm->Run(0, 0, nullptr, nullptr), -1);
  EXPECT_NE(TakeError().find("no function starts at 0"), std::string::npos);
  EXPECT_EQ(vm->Run(1u << 30, 0, nullptr, nullptr), -1);
  EXPECT_NE(TakeError().find("no function starts"), std::string::npos);
}

// A fault inside a call that a native made abandons the whole run: one
// report, the native's further calls refused, the outer call failed.
TEST_F(VmFaultTest, FaultInsideANestedCallAbandonsTheRun) {
  ScriptAssembler a(block_);
  Good(a);
  a.Function("Bad", 0, 0);
  a.Int(1);
  a.Int(0);
  a.Op(OpDivInt);
  a.Op(OpReturnValue, 0);
  int32_t nest = a.Native("Nest", 0);
  a.Function("Outer", 0, 0);
  a.Int(5);
  a.Op(OpCallNative, static_cast<uint32_t>(nest), 0);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);
  vm->Image().RegisterNative(const_cast<char*>("Bad"), "Nest", CallBack);
  ExpectFault(*vm, "Outer", 0, nullptr, "integer division by zero");
}

// Code that cannot run is refused when it is first called, with the reason.
TEST_F(VmFaultTest, TheCheckerRefusesBrokenCode) {
  struct Case {
    const char* name;
    std::function<void(ScriptAssembler&)> body;
    const char* cause;
  };
  const Case cases[] = {
      {"jump out of the function",
       [](ScriptAssembler& a) {
         a.Op(OpJump, 1);
         a.Op(OpReturn, 0);
       },
       "leaves the function"},
      {"call with the wrong count",
       [](ScriptAssembler& a) {
         a.Op(OpCall, 1, 3);
         a.Op(OpReturnValue, 0);
       },
       "which takes 0"},
      {"call where no function starts",
       [](ScriptAssembler& a) {
         a.Op(OpCall, 3, 0);
         a.Op(OpReturnValue, 0);
       },
       "where no function starts"},
      {"depths that disagree",
       [](ScriptAssembler& a) {
         a.Int(1);
         ScriptInstruction* j = a.Op(OpJumpIfZero);
         a.Int(2);
         a.PatchTarget(j, a.Here());
         a.Op(OpReturn, 0);
       },
       "stack depth"},
      {"return leaving values behind",
       [](ScriptAssembler& a) {
         a.Int(1);
         a.Int(2);
         a.Op(OpReturnValue, 0);
       },
       "return with 2 values"},
      {"returns of different frames",
       [](ScriptAssembler& a) {
         a.Int(1);
         ScriptInstruction* j = a.Op(OpJumpIfZero);
         a.Op(OpReturn, 0);
         a.PatchTarget(j, a.Here());
         a.Op(OpReturn, 1);
       },
       "returns drop"},
      {"a stack slot below the temporaries",
       [](ScriptAssembler& a) {
         a.Int(1);
         a.Ref(OpPushVar, -2, REF_STACK);
         a.Op(OpPop);
         a.Op(OpPop);
         a.Op(OpReturn, 0);
       },
       "stack slot -2 outside the 1 temporaries"},
      {"a frame slot outside the frame",
       [](ScriptAssembler& a) {
         a.Ref(OpPushVar, 1, REF_FRAME);
         a.Op(OpPop);
         a.Op(OpReturn, 0);
       },
       "frame slot 1 outside the frame of 0 slots"},
      // Operands are numbers, indices and references only: a text, buffer,
      // object or unknown kind would put an address in the script's hands.
      {"a text operand pushed",
       [](ScriptAssembler& a) {
         a.Op(OpPushVar)->operand.SetUntrusted(SVT_STRING, 0, 0, 0);
         a.Int(1);
         a.Op(OpAddInt);
         a.Op(OpReturnValue, 0);
       },
       "operand of type 1, mode 0 is not a number, index or reference"},
      {"a buffer constant",
       [](ScriptAssembler& a) {
         a.Op(OpPushConst)->operand.SetUntrusted(SVT_BUFFER, 0, 0, 0);
         a.Op(OpReturnValue, 0);
       },
       "operand of type 4"},
      {"an object constant",
       [](ScriptAssembler& a) {
         a.Op(OpPushConst)->operand.SetUntrusted(SVT_OBJECT, 0, 0, 0x1234);
         a.Op(OpReturnValue, 0);
       },
       "operand of type 6"},
      {"an unknown kind on a jump",
       [](ScriptAssembler& a) {
         a.Op(OpJump, 2)->operand.SetUntrusted(7, 0, 0, 2);
         a.Op(OpReturn, 0);
       },
       "operand of type 7"},
      {"a reference of no mode",
       [](ScriptAssembler& a) {
         a.Ref(OpPushConst, 0, 4);
         a.Op(OpReturnValue, 0);
       },
       "operand of type 5, mode 4"},
      {"a text operand on a trace instruction",
       [](ScriptAssembler& a) {
         a.Op(OpStepLine)->operand.SetUntrusted(SVT_TYPENAME, 0, 0, 0);
         a.Op(OpReturn, 0);
       },
       "operand of type 9"},
      {"running off the end",
       [](ScriptAssembler& a) {
         ScriptInstruction* j = a.Op(OpJump);
         a.Op(OpReturn, 0);
         a.PatchTarget(j, a.Here());
         a.Int(1);
         a.Op(OpPop);
       },
       "runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptAssembler a(block_);
    a.Function("F", 0, 0);
    c.body(a);
    auto vm = a.Load(block_);
    LogCapture log;
    // The check without decoding finds the same fault; a call afterwards
    // still checks and decodes in full.
    EXPECT_FALSE(vm->Machine().CheckCode());
    EXPECT_NE(std::string(vm->Machine().RunState().Failure()).find(c.cause), std::string::npos)
        << vm->Machine().RunState().Failure();
    EXPECT_EQ(vm->Call("F", 0, nullptr, nullptr), -1);
    std::string error = TakeError();
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(vm->Machine().Sp(), 0u);
  }
}

// A function that fails the check faults when called, directly or through a
// pointer; the functions that call it still pass.
TEST_F(VmFaultTest, CallsIntoAFunctionThatFailedTheCheck) {
  ScriptAssembler a(block_);
  Good(a);
  int32_t fp = a.GlobalInt(0);
  uint32_t broken = a.Function(nullptr, 0, 0);
  a.Int(1);
  a.Int(2);
  a.Op(OpReturnValue, 0);
  a.Function("Caller", 0, 0);
  a.Op(OpCall, broken, 0);
  a.Op(OpReturnValue, 0);
  a.Function("Pointer", 0, 0);
  a.Op(OpPushFunction, broken, 0);
  a.Ref(OpStore, fp, REF_GLOBAL);
  a.Ref(OpCallIndirect, fp, REF_GLOBAL, 0);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);
  LogCapture log;
  EXPECT_FALSE(vm->Machine().CheckCode());
  const std::string checkOnly = vm->Machine().RunState().Failure();
  EXPECT_FALSE(vm->Machine().Verify());
  EXPECT_EQ(checkOnly, vm->Machine().RunState().Failure());
  EXPECT_NE(std::string(vm->Machine().RunState().Failure()).find("the function at 4 cannot run"),
            std::string::npos);
  ExpectFault(*vm, "Caller", 0, nullptr, "failed the code check (instruction 7: return with 2");
  ExpectFault(*vm, "Pointer", 0, nullptr, "failed the code check");

  // Code that passes the check alone runs afterwards.
  ScriptAssembler b(block_);
  Good(b);
  auto good = b.Load(block_);
  EXPECT_TRUE(good->Machine().CheckCode());
  ScriptValue r;
  ASSERT_EQ(good->Call("Good", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 1);
}

TEST_F(VmFaultTest, PrintOfAReferenceToNoVariable) {
  ScriptAssembler a(block_);
  Good(a);
  a.Function("Print", 0, 0);
  ScriptValue ref;
  ref.SetReference(static_cast<uint32_t>(-100000), REF_FRAME);
  a.Program().Builder()->EmitValue(OpPushConst, ref);
  a.Op(OpPrint);
  a.Op(OpReturn, 0);
  auto vm = a.Load(block_);
  ExpectFault(*vm, "Print", 0, nullptr, "print of a reference to no variable");
}

// Arrays are bounded one by one and together: a request past either gives
// the null array and a log line, and freeing makes room again.
TEST_F(VmFaultTest, ArraysPastTheirBudgetAreRefused) {
  ScriptAssembler a(block_);
  Good(a);
  a.Function("Make", 1, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpNewArrayTop);
  a.Op(OpReturnValue, 1);
  auto vm = a.Load(nullptr);  // the system heap: the test block is smaller than the budget
  LogCapture log;
  ScriptValue n, r;
  n.SetInt(kScriptArrayMaxCount + 1);
  ASSERT_EQ(vm->Call("Make", 1, &n, &r), 0);
  EXPECT_EQ(r.Type(), SVT_OBJECT);
  EXPECT_EQ(r.VmObject(), nullptr);
  n.SetInt(-1);
  ASSERT_EQ(vm->Call("Make", 1, &n, &r), 0);
  EXPECT_EQ(r.VmObject(), nullptr);
  ScriptValue* big = vm->Machine().NewArray(kScriptArrayMaxCount);
  ASSERT_NE(big, nullptr);
  n.SetInt(1);
  ASSERT_EQ(vm->Call("Make", 1, &n, &r), 0);
  EXPECT_EQ(r.VmObject(), nullptr);
  EXPECT_NE(log.text.find("the live arrays hold 8388608 elements"), std::string::npos);
  EXPECT_TRUE(vm->Machine().FreeArray(big));
  ASSERT_EQ(vm->Call("Make", 1, &n, &r), 0);
  EXPECT_NE(r.VmObject(), nullptr);
  EXPECT_TRUE(errors_.empty());
}

// A call through a function value enters only where a function that passed
// the check starts, taking as many arguments as the call passes, whatever
// slot holds the value (a global, a local, a temporary on the stack) and
// whatever else its payload may name; a value that names one rightly (its
// OpEnter, or the trace instruction before it) is entered and returns to
// the call.
TEST_F(VmFaultTest, CallsThroughValuesEnterOnlyCheckedEntries) {
  ScriptAssembler a(block_);
  Good(a);
  const uint32_t two = a.Function(nullptr, 2, 0);  // x - y
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  const uint32_t one = a.Function(nullptr, 1, 0);  // x
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 1);
  const uint32_t traced = a.Here();  // x + y, after a trace instruction
  a.Op(OpStepLine, 7);
  a.Function(nullptr, 2, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 2);
  auto code = [](uint32_t pc) {
    ScriptValue v;
    v.SetReference(pc, REF_CODE);
    return v;
  };
  ScriptValue entryAsInt;
  entryAsInt.SetInt(static_cast<int32_t>(two));
  struct Case {
    const char* name;
    ScriptValue value;
    const char* cause;  // null: the call runs and gives result
    int32_t result;
  };
  const Case cases[] = {
      {"IntNamingAnEntry", entryAsInt, "call through a value of type 2, not a function", 0},
      {"CodeInsideAFunction", code(two + 1), "where no function starts", 0},
      {"CodePastTheCode", code(100000), "where no function starts", 0},
      {"EntryOfAnotherCount", code(one), "call with 2 arguments of the function at", 0},
      {"Entry", code(two), nullptr, 7},
      {"TracedEntry", code(traced), nullptr, 13},
      {"TracedStart", code(traced + 1), nullptr, 13},
  };
  const char* const sites[] = {"Global", "Local", "Stack"};
  std::vector<std::string> names;
  for (const Case& c : cases)
    for (const char* site : sites) names.push_back(std::string(c.name) + "Through" + site);
  size_t n = 0;
  for (const Case& c : cases) {
    const int32_t g = a.Global(c.value);
    for (int kind = 0; kind < 3; ++kind) {
      a.Function(names[n++].c_str(), 0, 1);
      if (kind == 0) {
        a.Int(10);
        a.Int(3);
        a.Ref(OpCallIndirect, g, REF_GLOBAL, 2);
        a.Op(OpReturnValue, 1);
      } else if (kind == 1) {
        a.Ref(OpPushVar, g, REF_GLOBAL);
        a.Ref(OpStore, 0, REF_FRAME);
        a.Int(10);
        a.Int(3);
        a.Ref(OpCallIndirect, 0, REF_FRAME, 2);
        a.Op(OpReturnValue, 1);
      } else {
        // The value lies below the arguments; the result lands above it.
        a.Ref(OpPushVar, g, REF_GLOBAL);
        a.Int(10);
        a.Int(3);
        a.Ref(OpCallIndirect, -3, REF_STACK, 2);
        a.Ref(OpStore, 0, REF_FRAME);
        a.Op(OpPop);
        a.Ref(OpPushVar, 0, REF_FRAME);
        a.Op(OpReturnValue, 1);
      }
    }
  }
  auto vm = a.Load(block_);
  n = 0;
  for (const Case& c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      const char* name = names[n++].c_str();
      if (c.cause != nullptr) {
        ExpectFault(*vm, name, 0, nullptr, c.cause);
        continue;
      }
      SCOPED_TRACE(name);
      ScriptValue r;
      ASSERT_EQ(vm->Call(name, 0, nullptr, &r), 0);
      EXPECT_EQ(r.Int(), c.result);
      EXPECT_EQ(vm->Machine().Sp(), 0u);
    }
  }
  EXPECT_TRUE(errors_.empty());
}

// A write through a reference can reach the links above a frame's locals:
// the return checks them and returns only right after a call that made a
// frame like this one.
TEST_F(VmFaultTest, ReturnLinksOverwrittenThroughAReference) {
  ScriptAssembler a(block_);
  const uint32_t good = a.Here();
  Good(a);
  // Call sites in a function with a frame of another size, never run: a
  // direct call and a call through a function value.
  const int32_t goodValue = a.GlobalInt(0);
  a.Function("Decoy", 0, 5);
  a.Op(OpCall, good, 0);
  const uint32_t afterDecoyCall = a.Here();
  a.Ref(OpCallIndirect, goodValue, REF_GLOBAL, 0);
  const uint32_t afterDecoyValueCall = a.Here();
  a.Op(OpPop);
  a.Op(OpReturnValue, 5);
  struct Case {
    const char* name;
    int kind;  // 0: an int, 1: a function's start, 2: after the decoy's call, 3: after its call
               // through a value
    const char* cause;
  };
  const Case cases[] = {
      {"IntOverLink", 0, "the frame's return links were overwritten"},
      {"FunctionStartOverLink", 1, "which follows no call of this function"},
      {"OtherCallSiteOverLink", 2, "which follows no call of this function"},
      {"OtherValueCallSiteOverLink", 3, "which follows no call of this function"},
  };
  for (const Case& c : cases) {
    // Inner (one local): the return link lies two slots above the local.
    const uint32_t inner = a.Function(nullptr, 0, 1);
    ScriptValue ref;
    ref.SetReference(2, REF_STACK);
    a.Program().Builder()->EmitValue(OpPushConst, ref);
    a.Op(OpAddFrameBase);
    if (c.kind == 0) a.Int(1234);
    if (c.kind == 1) a.Op(OpPushFunction, good);
    if (c.kind >= 2) {
      // A code address as a constant: the code check lets it through.
      ScriptValue site;
      site.SetReference(c.kind == 2 ? afterDecoyCall : afterDecoyValueCall, REF_CODE);
      a.Program().Builder()->EmitValue(OpPushConst, site);
    }
    a.Op(OpStoreThrough);
    a.Int(0);
    a.Op(OpReturnValue, 1);
    a.Function(c.name, 0, 0);
    a.Op(OpCall, inner, 0);
    a.Op(OpReturnValue, 0);
  }
  // The same write of the link the call left there returns as usual.
  const uint32_t inner = a.Function(nullptr, 0, 1);
  ScriptValue ref;
  ref.SetReference(2, REF_STACK);
  a.Program().Builder()->EmitValue(OpPushConst, ref);
  a.Op(OpAddFrameBase);
  a.Program().Builder()->EmitValue(OpPushConst, ref);
  a.Op(OpAddFrameBase);
  a.Op(OpLoadThrough);
  a.Op(OpStoreThrough);
  a.Int(5);
  a.Op(OpReturnValue, 1);
  a.Function("SameLink", 0, 0);
  a.Op(OpCall, inner, 0);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);
  for (const Case& c : cases) ExpectFault(*vm, c.name, 0, nullptr, c.cause);
  ScriptValue r;
  ASSERT_EQ(vm->Call("SameLink", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 5);
  EXPECT_TRUE(errors_.empty());
}

// A call through a function value hands the callee exactly the arguments it
// takes: a value naming a function of another count faults with both
// counts, through a global, a local or a value on the stack, however few or
// many arguments the call pushes.
TEST_F(VmFaultTest, ACallThroughAFunctionValueWithAnotherArgumentCountFaults) {
  ScriptAssembler a(block_);
  Good(a);
  const int32_t fp = a.GlobalInt(0);
  // sub(x, y) = x - y
  const uint32_t sub = a.Function(nullptr, 2, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  auto pushArgs = [&](int n) {
    for (int i = 0; i < n; ++i) a.Int(10 * (i + 1));
  };
  for (int n : {1, 2, 3}) {
    const std::string suffix = std::to_string(n);
    // Through a global.
    a.Function(("Global" + suffix).c_str(), 0, 0);
    a.Op(OpPushFunction, sub, 2);
    a.Ref(OpStore, fp, REF_GLOBAL);
    pushArgs(n);
    a.Ref(OpCallIndirect, fp, REF_GLOBAL, static_cast<uint16_t>(n));
    a.Op(OpReturnValue, 0);
    // Through a local.
    a.Function(("Local" + suffix).c_str(), 0, 1);
    a.Op(OpPushFunction, sub, 2);
    a.Ref(OpStore, 0, REF_FRAME);
    pushArgs(n);
    a.Ref(OpCallIndirect, 0, REF_FRAME, static_cast<uint16_t>(n));
    a.Op(OpReturnValue, 1);
    // Through the value below the arguments on the stack.
    a.Function(("Stack" + suffix).c_str(), 0, 1);
    a.Op(OpPushFunction, sub, 2);
    pushArgs(n);
    a.Ref(OpCallIndirect, -(n + 1), REF_STACK, static_cast<uint16_t>(n));
    a.Ref(OpStore, 0, REF_FRAME);
    a.Op(OpPop);
    a.Ref(OpPushVar, 0, REF_FRAME);
    a.Op(OpReturnValue, 1);
  }
  auto vm = a.Load(block_);
  for (const char* form : {"Global", "Local", "Stack"}) {
    SCOPED_TRACE(form);
    ScriptValue r;
    ASSERT_EQ(vm->Call((std::string(form) + "2").c_str(), 0, nullptr, &r), 0);
    EXPECT_EQ(r.Int(), -10);
    for (int n : {1, 3}) {
      const std::string cause = "call with " + std::to_string(n) + " arguments of the function at " +
                                std::to_string(sub) + ", which takes 2";
      ExpectFault(*vm, (std::string(form) + std::to_string(n)).c_str(), 0, nullptr, cause.c_str());
    }
  }
}

// The counts a call through a value can pass reach past a byte: a call of
// 255 or 256 arguments enters only a function that takes as many, never an
// address where no function starts, whatever count such an address is
// marked with, and a function of 255 or 256 parameters runs when the count
// is its own.
TEST_F(VmFaultTest, CallsThroughValuesOfManyArgumentsEnterOnlyTheirOwnCount) {
  ScriptAssembler a(block_);
  Good(a);
  // wide(x0..x254) = x254, wider(x0..x255) = x255.
  const uint32_t wide = a.Function(nullptr, 255, 0);
  a.Ref(OpPushVar, 254, REF_FRAME);
  a.Op(OpReturnValue, 255);
  const uint32_t wider = a.Function(nullptr, 256, 0);
  a.Ref(OpPushVar, 255, REF_FRAME);
  a.Op(OpReturnValue, 256);
  auto code = [](uint32_t pc) {
    ScriptValue v;
    v.SetReference(pc, REF_CODE);
    return v;
  };
  struct Case {
    const char* name;
    ScriptValue value;
    int argc;
    const char* cause;  // null: the call runs and gives the last argument
  };
  const std::string wideTakes = "call with 256 arguments of the function at " + std::to_string(wide) +
                                ", which takes 255";
  const std::string widerTakes = "call with 255 arguments of the function at " + std::to_string(wider) +
                                 ", which takes 256";
  const Case cases[] = {
      {"Wide255", code(wide), 255, nullptr},
      {"Wider256", code(wider), 256, nullptr},
      {"Wide256", code(wide), 256, wideTakes.c_str()},
      {"Wider255", code(wider), 255, widerTakes.c_str()},
      {"Inside255", code(wide + 1), 255, "where no function starts"},
      {"Inside256", code(wider + 1), 256, "where no function starts"},
  };
  for (const Case& c : cases) {
    const int32_t g = a.Global(c.value);
    a.Function(c.name, 0, 1);
    a.Ref(OpPushVar, g, REF_GLOBAL);
    a.Ref(OpStore, 0, REF_FRAME);
    for (int i = 0; i < c.argc; ++i) a.Int(i + 1);
    a.Ref(OpCallIndirect, 0, REF_FRAME, static_cast<uint16_t>(c.argc));
    a.Op(OpReturnValue, 1);
  }
  auto vm = a.Load(block_);
  for (const Case& c : cases) {
    if (c.cause != nullptr) {
      ExpectFault(*vm, c.name, 0, nullptr, c.cause);
      continue;
    }
    SCOPED_TRACE(c.name);
    ScriptValue r;
    ASSERT_EQ(vm->Call(c.name, 0, nullptr, &r), 0);
    EXPECT_EQ(r.Int(), c.argc);
    EXPECT_EQ(vm->Machine().Sp(), 0u);
  }
  EXPECT_TRUE(errors_.empty());
}

// An indexed access to a fixed array held among the temporaries on the
// stack (a form the compiler never emits; a crafted compiled file can) keeps
// to the array's count even where the slot past it lies inside the stack:
// here the array of two is followed by a third value, which index 2 would
// read or overwrite.
TEST_F(VmFaultTest, IndexedAccessThroughTheStackKeepsToTheArraysCount) {
  ScriptAssembler a(block_);
  Good(a);
  auto threeValues = [&] {
    a.Int(10);
    a.Int(20);
    a.Int(30);
  };
  // Read(i): the stack holds 10, 20, 30; returns {10, 20}[i].
  a.Function("Read", 1, 1);
  threeValues();
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushIndexed, -4, REF_STACK, 2);
  a.Ref(OpStore, 1, REF_FRAME);
  a.Op(OpPop);
  a.Op(OpPop);
  a.Op(OpPop);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpReturnValue, 2);
  // Write(i): {10, 20}[i] = 99 with 30 above; returns the middle value.
  a.Function("Write", 1, 1);
  threeValues();
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Int(99);
  a.Ref(OpStoreIndexed, -5, REF_STACK, 2);
  a.Op(OpPop);
  a.Ref(OpStore, 1, REF_FRAME);
  a.Op(OpPop);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  struct Case {
    const char* entry;
    int32_t index;
    int32_t result;  // 0: a fault
  };
  const Case cases[] = {
      {"Read", 0, 10},  {"Read", 1, 20},  {"Read", 2, 0},  {"Read", -1, 0},
      {"Write", 0, 20}, {"Write", 1, 99}, {"Write", 2, 0}, {"Write", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.index));
    ScriptValue i;
    i.SetInt(c.index);
    if (c.result == 0) {
      const std::string cause = "array index " + std::to_string(c.index) + " out of range (stack slot";
      ExpectFault(*vm, c.entry, 1, &i, cause.c_str());
      continue;
    }
    ScriptValue r;
    ASSERT_EQ(vm->Call(c.entry, 1, &i, &r), 0);
    EXPECT_EQ(r.Int(), c.result);
    EXPECT_TRUE(errors_.empty());
  }
}

// A call site through a function value keeps the callees it entered, yet
// every value it is handed is judged as the full check judges it: after the
// site took its callees (two, then a third, which leaves it keeping none),
// a value of another type naming a kept callee, a function of another
// count, a function that failed the check, an address inside a function
// and the address just past the code each fault with the usual message,
// and the kept callees still run. A site handed the refused values first
// keeps none of them: the same values fault again.
TEST_F(VmFaultTest, CallSitesThroughValuesKeepOnlyCheckedCallees) {
  ScriptAssembler a(block_);
  Good(a);
  const uint32_t sub = a.Function(nullptr, 2, 0);  // x - y
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  const uint32_t add = a.Function(nullptr, 2, 0);  // x + y
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 2);
  const uint32_t mul = a.Function(nullptr, 2, 0);  // x * y
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpMulInt);
  a.Op(OpReturnValue, 2);
  const uint32_t one = a.Function(nullptr, 1, 0);  // x
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 1);
  const uint32_t broken = a.Function(nullptr, 2, 0);  // leaves two values
  a.Int(1);
  a.Int(2);
  a.Op(OpReturnValue, 2);
  enum Value { kSub, kAdd, kMul, kOne, kBroken, kSubAsInt, kInside, kPastTheCode };
  struct Step {
    Value value;
    const char* cause;  // null: the call runs and gives result
    int32_t result;
  };
  const char* const notAFunction = "call through a value of type 2, not a function";
  const char* const noFunction = "where no function starts";
  const char* const otherCount = "call with 2 arguments of the function at";
  const char* const failed = "failed the code check";
  const std::vector<Step> refused = {
      {kSubAsInt, notAFunction, 0}, {kOne, otherCount, 0},    {kBroken, failed, 0},
      {kInside, noFunction, 0},     {kPastTheCode, noFunction, 0},
  };
  std::vector<Step> keptFirst = {{kSub, nullptr, 7}, {kAdd, nullptr, 13}, {kSub, nullptr, 7},
                                 {kAdd, nullptr, 13}};
  keptFirst.insert(keptFirst.end(), refused.begin(), refused.end());
  keptFirst.insert(keptFirst.end(), {{kSub, nullptr, 7}, {kAdd, nullptr, 13}, {kMul, nullptr, 30},
                                     {kSub, nullptr, 7}});
  keptFirst.insert(keptFirst.end(), refused.begin(), refused.end());
  std::vector<Step> refusedFirst;
  for (const Step& step : refused) refusedFirst.insert(refusedFirst.end(), {step, step});
  refusedFirst.insert(refusedFirst.end(), {{kAdd, nullptr, 13}, {kSub, nullptr, 7}});
  refusedFirst.insert(refusedFirst.end(), refused.begin(), refused.end());
  struct Sequence {
    const char* name;
    const std::vector<Step>* steps;
    bool keepsNone;  // the site met three functions
  };
  const Sequence sequences[] = {{"KeptFirst", &keptFirst, true}, {"RefusedFirst", &refusedFirst, false}};
  // Each sequence runs on sites of its own, one of each kind, that call the
  // value they are given with (10, 3).
  const int32_t g = a.GlobalInt(0);
  const char* const kinds[] = {"Global", "Local", "Stack"};
  std::vector<std::string> names;
  std::vector<uint32_t> callAt;
  for (const Sequence& sequence : sequences) {
    for (int kind = 0; kind < 3; ++kind) {
      names.push_back(std::string(sequence.name) + "Through" + kinds[kind]);
      a.Function(names.back().c_str(), 1, 1);
      if (kind == 0) {
        a.Ref(OpPushVar, 0, REF_FRAME);
        a.Ref(OpStore, g, REF_GLOBAL);
        a.Int(10);
        a.Int(3);
        callAt.push_back(a.Here());
        a.Ref(OpCallIndirect, g, REF_GLOBAL, 2);
        a.Op(OpReturnValue, 2);
      } else if (kind == 1) {
        a.Int(10);
        a.Int(3);
        callAt.push_back(a.Here());
        a.Ref(OpCallIndirect, 0, REF_FRAME, 2);
        a.Op(OpReturnValue, 2);
      } else {
        a.Ref(OpPushVar, 0, REF_FRAME);
        a.Int(10);
        a.Int(3);
        callAt.push_back(a.Here());
        a.Ref(OpCallIndirect, -3, REF_STACK, 2);
        a.Ref(OpStore, 1, REF_FRAME);
        a.Op(OpPop);
        a.Ref(OpPushVar, 1, REF_FRAME);
        a.Op(OpReturnValue, 2);
      }
    }
  }
  auto vm = a.Load(block_);
  auto code = [](uint32_t pc) {
    ScriptValue v;
    v.SetReference(pc, REF_CODE);
    return v;
  };
  ScriptValue values[] = {code(sub), code(add), code(mul), code(one), code(broken), {}, code(sub + 1),
                          code(vm->Image().CodeCount())};
  values[kSubAsInt].SetInt(static_cast<int32_t>(sub));
  size_t n = 0;
  for (const Sequence& sequence : sequences) {
    for (int kind = 0; kind < 3; ++kind, ++n) {
      const char* name = names[n].c_str();
      SCOPED_TRACE(name);
      for (size_t k = 0; k < sequence.steps->size(); ++k) {
        const Step& step = (*sequence.steps)[k];
        SCOPED_TRACE(k);
        if (step.cause != nullptr) {
          ExpectFault(*vm, name, 1, &values[step.value], step.cause);
          continue;
        }
        ScriptValue r;
        ASSERT_EQ(vm->Call(name, 1, &values[step.value], &r), 0);
        EXPECT_EQ(r.Int(), step.result);
        EXPECT_EQ(vm->Machine().Sp(), 0u);
      }
      const ScriptExecKind keeps[] = {EK_CallIndirectGlobal, EK_CallIndirectLocal, EK_CallIndirectStack};
      const ScriptExecKind many[] = {EK_CallIndirectGlobalMany, EK_CallIndirectLocalMany,
                                     EK_CallIndirectStackMany};
      EXPECT_EQ(DecodedKind(*vm, callAt[n]), sequence.keepsNone ? many[kind] : keeps[kind]);
    }
  }
  EXPECT_TRUE(errors_.empty());
}

// A function that calls itself through a function value its call site
// keeps, the first or the second it took, still runs out of stack with the
// usual fault, and the machine runs on.
TEST_F(VmFaultTest, RecursionThroughAKeptCalleeOverflowsTheStack) {
  ScriptAssembler a(block_);
  Good(a);
  const uint32_t sub = a.Function(nullptr, 2, 0);  // x - y
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  // Recurse(x, y): calls sub(x, y) when x is 0, else itself, through its
  // local f and one call site.
  const uint32_t recurse = a.Function("Recurse", 2, 1);
  a.Ref(OpPushVar, 0, REF_FRAME);
  ScriptInstruction* toSub = a.Op(OpJumpIfZero);
  a.Op(OpPushFunction, recurse, 2);
  a.Ref(OpStore, 2, REF_FRAME);
  ScriptInstruction* toCall = a.Op(OpJump);
  a.PatchTarget(toSub, a.Here());
  a.Op(OpPushFunction, sub, 2);
  a.Ref(OpStore, 2, REF_FRAME);
  a.PatchTarget(toCall, a.Here());
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Ref(OpCallIndirect, 2, REF_FRAME, 2);
  a.Op(OpReturnValue, 3);
  auto vm = a.Load(block_, 512);
  ScriptValue args[2];
  args[1].SetInt(3);
  // Kept first: the site's first callee is Recurse itself.
  args[0].SetInt(1);
  ExpectFault(*vm, "Recurse", 2, args, "stack overflow");
  ExpectFault(*vm, "Recurse", 2, args, "stack overflow");
  args[0].SetInt(0);
  ScriptValue r;
  ASSERT_EQ(vm->Call("Recurse", 2, args, &r), 0);
  EXPECT_EQ(r.Int(), -3);
  // Kept second, on a fresh machine: sub first, then Recurse.
  auto fresh = a.Load(block_, 512);
  ASSERT_EQ(fresh->Call("Recurse", 2, args, &r), 0);
  EXPECT_EQ(r.Int(), -3);
  args[0].SetInt(1);
  ExpectFault(*fresh, "Recurse", 2, args, "stack overflow");
  ExpectFault(*fresh, "Recurse", 2, args, "stack overflow");
  EXPECT_TRUE(errors_.empty());
}

// A function value stored into a local and called at once (the fused
// StoreCall form, which judges the value as it came off the stack) is
// judged as the full check judges it: the site takes two callees, refuses a
// function that failed the check and one of another count whether it keeps
// callees or, after a third function, none; the kept callees still run.
// A function that recurses through such a site, with itself as the site's
// first or second callee, runs out of stack with the usual fault.
TEST_F(VmFaultTest, CallsThroughAStoredValueKeepOnlyCheckedCalleesAndOverflowTheStack) {
  ScriptAssembler a(block_);
  Good(a);
  auto function = [&](int32_t op) {  // x op y
    const uint32_t at = a.Function(nullptr, 2, 0);
    a.Ref(OpPushVar, 0, REF_FRAME);
    a.Ref(OpPushVar, 1, REF_FRAME);
    a.Op(op);
    a.Op(OpReturnValue, 2);
    return at;
  };
  const uint32_t sub = function(OpSubInt), add = function(OpAddInt), mul = function(OpMulInt);
  const uint32_t one = a.Function(nullptr, 1, 0);  // x
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 1);
  const uint32_t broken = a.Function(nullptr, 2, 0);  // leaves two values
  a.Int(1);
  a.Int(2);
  a.Op(OpReturnValue, 2);
  // Stored(v): f = v; return f(10, 3), with 10 and 3 in locals.
  a.Function("Stored", 1, 3);
  a.Int(10);
  a.Ref(OpStore, 2, REF_FRAME);
  a.Int(3);
  a.Ref(OpStore, 3, REF_FRAME);
  a.Ref(OpPushVar, 0, REF_FRAME);
  ScriptInstruction* apart = a.Op(OpJump);  // keeps the push from fusing with the store
  a.PatchTarget(apart, a.Here());
  const uint32_t storedAt = a.Here();
  a.Ref(OpStore, 1, REF_FRAME);
  a.Ref(OpPushVar, 2, REF_FRAME);
  a.Ref(OpPushVar, 3, REF_FRAME);
  const uint32_t callAt = a.Here();
  a.Ref(OpCallIndirect, 1, REF_FRAME, 2);
  a.Op(OpReturnValue, 4);
  // Recurse(x, y): f = x != 0 ? Recurse : sub; return f(x, y).
  const uint32_t recurse = a.Function("Recurse", 2, 1);
  a.Ref(OpPushVar, 0, REF_FRAME);
  ScriptInstruction* toSub = a.Op(OpJumpIfZero);
  a.Op(OpPushFunction, recurse, 2);
  ScriptInstruction* toStore = a.Op(OpJump);
  a.PatchTarget(toSub, a.Here());
  a.Op(OpPushFunction, sub, 2);
  a.PatchTarget(toStore, a.Here());
  const uint32_t recurseStoreAt = a.Here();
  a.Ref(OpStore, 2, REF_FRAME);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Ref(OpCallIndirect, 2, REF_FRAME, 2);
  a.Op(OpReturnValue, 3);

  auto vm = a.Load(block_, 512);
  auto code = [](uint32_t pc) {
    ScriptValue v;
    v.SetReference(pc, REF_CODE);
    return v;
  };
  struct Step {
    uint32_t function;
    const char* cause;  // null: the call runs and gives result
    int32_t result;
  };
  // The call names the callee it refuses (a callee entered unchecked would
  // fault inside it, if at all).
  const std::string failedText = "call of the function at " + std::to_string(broken) + ", which failed the code check";
  const std::string otherCountText = "call with 2 arguments of the function at " + std::to_string(one);
  const char* const failed = failedText.c_str();
  const char* const otherCount = otherCountText.c_str();
  const Step steps[] = {
      {broken, failed, 0},   {sub, nullptr, 7},     {add, nullptr, 13},   {broken, failed, 0},
      {one, otherCount, 0},  {sub, nullptr, 7},     {add, nullptr, 13},   {mul, nullptr, 30},
      {broken, failed, 0},   {one, otherCount, 0},  {sub, nullptr, 7},    {add, nullptr, 13},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.function);
    ScriptValue value = code(step.function);
    if (step.cause != nullptr) {
      ExpectFault(*vm, "Stored", 1, &value, step.cause);
      continue;
    }
    ScriptValue r;
    ASSERT_EQ(vm->Call("Stored", 1, &value, &r), 0);
    EXPECT_EQ(r.Int(), step.result);
    EXPECT_EQ(vm->Machine().Sp(), 0u);
  }
  EXPECT_EQ(DecodedKind(*vm, storedAt), EK_StoreCall);
  EXPECT_EQ(DecodedKind(*vm, callAt), EK_CallIndirectLocalMany);

  // Recursion: Recurse kept first, then, on a fresh machine, second.
  for (bool recurseFirst : {true, false}) {
    SCOPED_TRACE(recurseFirst ? "kept first" : "kept second");
    auto run = a.Load(block_, 512);
    ScriptValue args[2];
    args[1].SetInt(3);
    ScriptValue r;
    for (int turn = 0; turn < 2; ++turn) {
      args[0].SetInt(recurseFirst == (turn == 0) ? 1 : 0);
      if (args[0].Int() == 0) {
        ASSERT_EQ(run->Call("Recurse", 2, args, &r), 0);
        EXPECT_EQ(r.Int(), -3);
        continue;
      }
      ExpectFault(*run, "Recurse", 2, args, "stack overflow");
      ExpectFault(*run, "Recurse", 2, args, "stack overflow");
    }
    EXPECT_EQ(DecodedKind(*run, recurseStoreAt), EK_StoreCall);
  }
  EXPECT_TRUE(errors_.empty());
}
