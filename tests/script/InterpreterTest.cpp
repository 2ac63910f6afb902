#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "script/ScriptArray.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ScriptAssembler.h"

namespace {

class InterpreterTest : public ScriptVmFixture {};

// A constant of any kind the instruction table needs.
struct Operand {
  char kind;  // 'i' int, 'f' float, 's' string, 'w' float of the bits in i, '-' none
  int32_t i;
  float f;
  const char* s;
};
Operand I(int32_t v) { return {'i', v, 0, nullptr}; }
Operand F(float v) { return {'f', 0, v, nullptr}; }
Operand S(const char* v) { return {'s', 0, 0, v}; }
constexpr Operand kNone{'-', 0, 0, nullptr};

void Push(ScriptAssembler& a, const Operand& o) {
  if (o.kind == 'i') a.Int(o.i);
  if (o.kind == 'f') a.Float(o.f);
  if (o.kind == 's') a.Text(o.s);
}

uint32_t Bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

int SetSeven(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(7);
  return 0;
}
int LeaveAlone(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) { return 0; }

}  // namespace

// The frame of the worked example: a function of 2 parameters and 1 local
// called with 5 and 7 returns 12, and the stack pointer ends where it began.
TEST_F(InterpreterTest, FunctionOfTwoArgumentsAndOneLocal) {
  ScriptAssembler a(block_);
  int32_t peek = a.Native("Peek", 0);
  uint32_t add = a.Function("Add", 2, 1);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpAddInt);
  a.Ref(OpStore, 2, REF_FRAME);
  a.Op(OpCallNative, static_cast<uint32_t>(peek), 0);
  a.Op(OpPop);
  a.Ref(OpPushVar, 2, REF_FRAME);
  a.Op(OpReturnValue, 3);
  a.Function("Main", 0, 0);
  a.Int(100);  // a temporary below the call
  a.Int(5);
  a.Int(7);
  a.Op(OpCall, add, 2);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);

  // Inside Add the stack holds 5, 7, the local, the saved BP and the
  // return address, from BP up.
  struct Frame {
    uint32_t sp = 0;
    ScriptValue slots[5];
  } seen;
  vm->Image().RegisterNative(&seen, "Peek", [](void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
    auto* f = static_cast<Frame*>(h);
    f->sp = vm.Sp();
    for (int i = 0; i < 5; ++i) f->slots[i].Assign(*vm.StackSlot(vm.Sp() - 5 + i));
    return 0;
  });

  EXPECT_TRUE(vm->Machine().Verify());
  ScriptValue args[2];
  args[0].SetInt(5);
  args[1].SetInt(7);
  ScriptValue r;
  ASSERT_EQ(vm->Run(add, 2, args, &r), 0);
  EXPECT_EQ(r.Type(), SVT_INT);
  EXPECT_EQ(r.Int(), 12);
  EXPECT_EQ(vm->Machine().Sp(), 0u);
  EXPECT_EQ(vm->Machine().Bp(), 0u);
  EXPECT_EQ(vm->Machine().Pc(), 0u);
  // Called from the host with SP 0: the frame starts at slot 0.
  EXPECT_EQ(seen.sp, 5u);
  EXPECT_EQ(seen.slots[0].Int(), 5);
  EXPECT_EQ(seen.slots[1].Int(), 7);
  EXPECT_EQ(seen.slots[2].Int(), 12);
  EXPECT_EQ(seen.slots[3].Type(), SVT_REFERENCE);
  EXPECT_EQ(seen.slots[3].Mode(), REF_FRAME);
  EXPECT_EQ(seen.slots[4].Type(), SVT_REFERENCE);
  EXPECT_EQ(seen.slots[4].Mode(), REF_CODE);
  EXPECT_EQ(seen.slots[4].Word(), 0u);  // the host's return mark

  // Called by OpCall above a temporary of Main's.
  ASSERT_EQ(vm->Call("Main", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 112);
  EXPECT_EQ(vm->Machine().Sp(), 0u);
  EXPECT_EQ(seen.slots[0].Int(), 5);
  EXPECT_EQ(seen.slots[4].Mode(), REF_CODE);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(InterpreterTest, InstructionTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t op;
    Operand below, top, expected;
  };
  const Case cases[] = {
      {OpDivInt, I(-7), I(2), I(-3)},
      {OpModInt, I(-7), I(2), I(-1)},
      {OpDivInt, I(7), I(-2), I(-3)},
      {OpModInt, I(7), I(-2), I(1)},
      {OpModInt, I(INT_MIN), I(-1), I(0)},
      {OpAddInt, I(INT_MAX), I(1), I(INT_MIN)},
      {OpSubInt, I(INT_MIN), I(1), I(INT_MAX)},
      {OpMulInt, I(65536), I(65537), I(65536)},
      {OpAddFloat, F(1.5f), F(2.25f), F(3.75f)},
      {OpSubFloat, F(1.0f), F(0.25f), F(0.75f)},
      {OpMulFloat, F(1.5f), F(-2.0f), F(-3.0f)},
      {OpDivFloat, F(1.0f), F(4.0f), F(0.25f)},
      // Arithmetic writes the payload and keeps below's type.
      {OpAddInt, F(1.0f), I(1), {'w', 0x3F800001, 0, nullptr}},
      {OpBitOr, I(12), I(3), I(15)},
      {OpBitAnd, I(12), I(10), I(8)},
      {OpBitXor, I(12), I(10), I(6)},
      {OpBitXorAlt, I(12), I(10), I(6)},
      {OpLogicalOr, I(0), I(5), I(1)},
      {OpLogicalAnd, I(2), I(0), I(0)},
      {OpLogicalAnd, I(2), I(-1), I(1)},
      {OpEqInt, I(3), I(3), I(1)},
      {OpNeInt, I(3), I(3), I(0)},
      {OpGtInt, I(-1), I(0), I(0)},
      {OpLtInt, I(-1), I(0), I(1)},
      {OpGeInt, I(4), I(4), I(1)},
      {OpLeInt, I(5), I(4), I(0)},
      {OpEqFloat, F(0.0f), F(-0.0f), I(1)},
      {OpEqFloat, F(nan), F(nan), I(0)},
      {OpNeFloat, F(nan), F(nan), I(1)},
      {OpLtFloat, F(nan), F(1.0f), I(0)},
      {OpGtFloat, F(2.5f), F(1.0f), I(1)},
      {OpGeFloat, F(1.0f), F(2.5f), I(0)},
      {OpLeFloat, F(1.0f), F(1.0f), I(1)},
      {OpEqString, S("abc"), S("abd"), I(0)},
      {OpNeString, S("abc"), S("abd"), I(1)},
      {OpLtString, S("abc"), S("abd"), I(1)},
      {OpLtString, S("B"), S("a"), I(1)},
      {OpGtString, S("\xE9"), S("z"), I(1)},  // unsigned bytes
      {OpGeString, S(""), S("a"), I(0)},
      {OpLeString, S("a"), S("a"), I(1)},
      // Texts that differ, or end, past their first eight bytes.
      {OpEqString, S("abcdefghij"), S("abcdefghij"), I(1)},
      {OpLtString, S("abcdefghij"), S("abcdefghik"), I(1)},
      {OpGtString, S("abcdefghi\xE9"), S("abcdefghiz"), I(1)},
      {OpLtString, S("abcdefgh"), S("abcdefghi"), I(1)},
      {OpNeString, S("abcdefgh"), S("abcdefgh "), I(1)},
      {OpGtString, S("abcd"), S("abc"), I(1)},
      {OpConcat, S("ab"), S("cd"), S("abcd")},
      {OpConcat, S(""), S(""), S("")},
      {OpToInt, F(-2.5f), kNone, I(-2)},
      {OpToInt, F(2.9f), kNone, I(2)},
      {OpToInt, F(3.0e9f), kNone, I(INT_MAX)},  // past the range: saturated
      {OpToInt, F(-3.0e9f), kNone, I(INT_MIN)},
      {OpToInt, F(NAN), kNone, I(0)},
      {OpToInt, S("12"), kNone, I(0)},
      {OpToInt, I(-4), kNone, I(-4)},
      {OpToFloat, I(3), kNone, F(3.0f)},
      {OpToFloat, I(16777217), kNone, F(16777216.0f)},
      {OpToFloat, S("x"), kNone, F(0.0f)},
      {OpNotInt, I(0), kNone, I(1)},
      {OpNotInt, I(5), kNone, I(0)},
      {OpNotFloat, F(-0.0f), kNone, I(1)},
      {OpNotFloat, F(0.5f), kNone, I(0)},
      // A text reads as 0 here as in every other operation, never as the
      // bits of its address.
      {OpNotFloat, S("x"), kNone, I(1)},
      {OpBitNot, I(0), kNone, I(-1)},
      {OpNegInt, I(5), kNone, I(-5)},
      {OpNegInt, I(INT_MIN), kNone, I(INT_MIN)},
      {OpNegFloat, F(1.5f), kNone, F(-1.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode " << c.op << " case " << (&c - cases));
    ScriptAssembler a(block_);
    a.Function("T", 0, 0);
    Push(a, c.below);
    Push(a, c.top);
    a.Op(c.op);
    a.Op(OpReturnValue, 0);
    auto vm = a.Load(block_);
    ScriptValue r;
    ASSERT_EQ(vm->Call("T", 0, nullptr, &r), 0);
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    switch (c.expected.kind) {
      case 'i':
        EXPECT_EQ(r.Type(), SVT_INT);
        EXPECT_EQ(r.Int(), c.expected.i);
        break;
      case 'f':
        EXPECT_EQ(r.Type(), SVT_FLOAT);
        EXPECT_EQ(r.Word(), Bits(c.expected.f));
        break;
      case 'w':  // a float holding these bits
        EXPECT_EQ(r.Type(), SVT_FLOAT);
        EXPECT_EQ(r.Word(), static_cast<uint32_t>(c.expected.i));
        break;
      case 's':
        EXPECT_EQ(r.Type(), SVT_STRING);
        EXPECT_STREQ(r.Text(), c.expected.s);
        break;
    }
    EXPECT_EQ(vm->Machine().Sp(), 0u);
  }
}

// The conditional jumps test the payload bits: 0.0 is zero, -0.0 is not.
TEST_F(InterpreterTest, JumpsTestThePayloadBits) {
  ScriptAssembler a(block_);
  for (int32_t jump : {OpJumpIfZero, OpJumpIfNotZero}) {
    a.Function(jump == OpJumpIfZero ? "IfZero" : "IfNotZero", 1, 0);
    a.Ref(OpPushVar, 0, REF_FRAME);
    ScriptInstruction* j = a.Op(jump);
    a.Int(0);
    a.Op(OpReturnValue, 1);
    a.PatchTarget(j, a.Here());
    a.Int(1);
    a.Op(OpReturnValue, 1);
  }
  auto vm = a.Load(block_);
  struct Case {
    ScriptValue v;
    int taken;  // for OpJumpIfZero
  };
  Case cases[4];
  cases[0].v.SetFloat(0.0f), cases[0].taken = 1;
  cases[1].v.SetFloat(-0.0f), cases[1].taken = 0;
  cases[2].v.SetInt(0), cases[2].taken = 1;
  cases[3].v.SetInt(-1), cases[3].taken = 0;
  for (Case& c : cases) {
    ScriptValue r;
    ASSERT_EQ(vm->Call("IfZero", 1, &c.v, &r), 0);
    EXPECT_EQ(r.Int(), c.taken) << c.v.Word();
    ASSERT_EQ(vm->Call("IfNotZero", 1, &c.v, &r), 0);
    EXPECT_EQ(r.Int(), 1 - c.taken) << c.v.Word();
  }
  EXPECT_EQ(vm->Machine().Sp(), 0u);
}

TEST_F(InterpreterTest, ReturnsAndNativeResults) {
  ScriptAssembler a(block_);
  int32_t seven = a.Native("Seven", 0);
  int32_t silent = a.Native("Silent", 2);
  a.Function("Nothing", 0, 0);
  a.Op(OpReturn, 0);
  a.Function("FromNative", 0, 0);
  a.Op(OpCallNative, static_cast<uint32_t>(seven), 0);
  a.Op(OpReturnValue, 0);
  a.Function("FromSilent", 0, 0);
  a.Int(1);
  a.Text("x");
  a.Op(OpCallNative, static_cast<uint32_t>(silent), 2);
  a.Op(OpReturnValue, 0);
  auto vm = a.Load(block_);
  vm->Image().RegisterNative(nullptr, "Seven", SetSeven);
  vm->Image().RegisterNative(nullptr, "Silent", LeaveAlone);

  ScriptValue r;
  r.SetString("old");
  ASSERT_EQ(vm->Call("Nothing", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Type(), SVT_NONE);
  ASSERT_EQ(vm->Call("FromNative", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 7);
  ASSERT_EQ(vm->Call("FromSilent", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Type(), SVT_NONE);
  // A null result runs the entry and drops what it gave.
  EXPECT_EQ(vm->Call("FromNative", 0, nullptr, nullptr), 0);
  EXPECT_EQ(vm->Machine().Sp(), 0u);
}

// A joined text is cut at 2,047 characters with one log line, whichever
// side is long (a text from a native or a peer may pass the limit itself).
TEST_F(InterpreterTest, JoinedTextIsCutAtItsLimit) {
  ScriptAssembler a(block_);
  a.Function("Join", 2, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpConcat);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  struct {
    size_t below, top, cutFrom;
  } const cases[] = {
      {1024, 1023, 0},     // 2,047 in all: fits
      {1024, 1024, 2048},  // one past
      {2047, 5, 2052},
      {3000, 2, 3002},     // below alone is too long
      {10, 16384, 16394},  // a peer's long argument
  };
  for (const auto& c : cases) {
    LogCapture log;
    ScriptValue args[2], r;
    args[0].SetString(std::string(c.below, 'x').c_str());
    args[1].SetString(std::string(c.top, 'y').c_str());
    ASSERT_EQ(vm->Call("Join", 2, args, &r), 0);
    const size_t keep = c.below + c.top < 2047 ? c.below + c.top : 2047;
    const size_t xs = c.below < keep ? c.below : keep;
    EXPECT_EQ(std::string(r.Text()), std::string(xs, 'x') + std::string(keep - xs, 'y'));
    const std::string line = "a joined text of " + std::to_string(c.cutFrom) + " characters was cut to 2047";
    if (c.cutFrom == 0) {
      EXPECT_EQ(log.text.find("was cut"), std::string::npos) << log.text;
    } else {
      EXPECT_NE(log.text.find(line), std::string::npos) << log.text;
      EXPECT_EQ(log.text.find("was cut"), log.text.rfind("was cut")) << "one log line";
    }
  }
}

// A loop that keeps appending to a full text logs one line for the
// instruction, with a count, when the call ends; not one line a turn.
TEST_F(InterpreterTest, RepeatedCutsOfOneJoinLogOnceWithACount) {
  ScriptAssembler a(block_);
  const std::string piece(100, 'z');
  a.Function("Grow", 0, 2);
  a.Text("");
  a.Ref(OpStore, 0, REF_FRAME);
  a.Int(0);
  a.Ref(OpStore, 1, REF_FRAME);
  const uint32_t loop = a.Here();
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Int(1100);
  a.Op(OpLtInt);
  ScriptInstruction* exit = a.Op(OpJumpIfZero);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Text(piece.c_str());
  a.Op(OpConcat);
  a.Ref(OpStore, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Int(1);
  a.Op(OpAddInt);
  a.Ref(OpStore, 1, REF_FRAME);
  a.Op(OpJump, loop);
  a.PatchTarget(exit, a.Here());
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  for (bool fused : {true, false}) {
    SCOPED_TRACE(fused ? "fused" : "one instruction at a time");
    vm->Machine().RunState().SetFusion(fused);
    LogCapture log;
    ScriptValue r;
    ASSERT_EQ(vm->Call("Grow", 0, nullptr, &r), 0);
    EXPECT_EQ(std::strlen(r.Text()), 2047u);
    EXPECT_EQ(log.text.find("was cut"), log.text.rfind("was cut")) << log.text;
    // 20 pieces fit whole; the 21st and every later one are cut.
    EXPECT_NE(log.text.find("a joined text of 2100 characters was cut to 2047, and 1079 more there "
                            "(the longest 2147 characters)"),
              std::string::npos)
        << log.text;
  }
}

// A crafted program that feeds a text or an array to arithmetic or an
// ordering gets 0 for it, never the bits of its address; the compiler's
// own code never does this.
TEST_F(InterpreterTest, AddressesNeverReachArithmetic) {
  ScriptAssembler a(block_);
  ScriptValue text;
  text.SetString("abc");
  const int32_t g = a.Global(text);
  const int32_t arr = a.GlobalInt(0);
  const int32_t out = a.GlobalInt(0);
  struct Case {
    const char* name;
    std::function<void(ScriptAssembler&)> push;  // leaves a text or an array
    int32_t op;
    int32_t expected;
  };
  auto pushText = [&](ScriptAssembler& x) { x.Text("abc"); };
  auto pushGlobalText = [&](ScriptAssembler& x) { x.Ref(OpPushVar, g, REF_GLOBAL); };
  auto pushArray = [&](ScriptAssembler& x) { x.Ref(OpPushArray, arr, REF_GLOBAL); };
  const Case cases[] = {
      {"AddText", pushText, OpAddInt, 5},        {"SubText", pushGlobalText, OpSubInt, -5},
      {"MulArray", pushArray, OpMulInt, 0},      {"OrArray", pushArray, OpBitOr, 5},
      {"XorText", pushText, OpBitXor, 5},        {"LtText", pushGlobalText, OpLtInt, 1},
      {"GeArray", pushArray, OpGeInt, 0},        {"AddFloatText", pushText, OpAddFloat, 5},
  };
  for (const Case& c : cases) {
    a.Function(c.name, 0, 0);
    c.push(a);
    if (c.op == OpAddFloat)
      a.Float(5.0f);
    else
      a.Int(5);
    a.Op(c.op);
    a.Op(OpReturnValue, 0);
  }
  a.Function("NegText", 0, 0);
  a.Text("abc");
  a.Op(OpNegInt);
  a.Op(OpReturnValue, 0);
  a.Function("NotBitsArray", 0, 0);
  a.Ref(OpPushArray, arr, REF_GLOBAL);
  a.Op(OpBitNot);
  a.Op(OpReturnValue, 0);
  // The fused form of "out = arr + 7" reads the variable directly.
  a.Function("FusedArray", 0, 0);
  a.Ref(OpPushVar, arr, REF_GLOBAL);
  a.Int(7);
  a.Op(OpAddInt);
  a.Ref(OpStore, out, REF_GLOBAL);
  a.Ref(OpPushVar, out, REF_GLOBAL);
  a.Op(OpReturnValue, 0);
  a.Function("MakeArray", 0, 0);
  a.Op(OpNewArray, 3);
  a.Ref(OpStore, arr, REF_GLOBAL);
  a.Op(OpReturn, 0);
  a.Function("FreeArray", 0, 0);
  a.Ref(OpPushVar, arr, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Op(OpReturn, 0);
  auto vm = a.Load(block_);
  ASSERT_EQ(vm->Call("MakeArray", 0, nullptr, nullptr), 0);
  ScriptValue r;
  for (const Case& c : cases) {
    ASSERT_EQ(vm->Call(c.name, 0, nullptr, &r), 0) << c.name;
    const int32_t got = c.op == OpAddFloat ? static_cast<int32_t>(r.Float()) : r.Int();
    EXPECT_EQ(got, c.expected) << c.name;
  }
  ASSERT_EQ(vm->Call("NegText", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 0);
  ASSERT_EQ(vm->Call("NotBitsArray", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), -1);
  ASSERT_EQ(vm->Call("FusedArray", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Word(), 7u);
  EXPECT_EQ(r.VmObject(), nullptr);
  ASSERT_EQ(vm->Call("FreeArray", 0, nullptr, nullptr), 0);
}

TEST_F(InterpreterTest, VariablesCopiesAndArrays) {
  ScriptAssembler a(block_);
  ScriptValue text;
  text.SetString("abc");
  int32_t g = a.Global(text);
  int32_t arr = a.GlobalInt(0);
  int32_t table = a.GlobalInt(0);
  a.GlobalInt(0);
  a.GlobalInt(0);

  // A pushed copy of a global text is independent of it.
  a.Function("CopyText", 0, 1);
  a.Ref(OpPushVar, g, REF_GLOBAL);
  a.Text("def");
  a.Op(OpConcat);
  a.Ref(OpStore, 0, REF_FRAME);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 1);

  // An array: OpPushArray pushes the variable's own array, so writing an
  // element through it changes what the variable holds.
  a.Function("Array", 0, 0);
  a.Op(OpNewArray, 3);
  a.Ref(OpStore, arr, REF_GLOBAL);
  a.Ref(OpPushArray, arr, REF_GLOBAL);
  a.Int(2);
  a.Op(OpAddIndex);
  a.Int(42);
  a.Op(OpStoreThrough);
  a.Ref(OpPushArray, arr, REF_GLOBAL);
  a.Int(2);
  a.Op(OpAddIndex);
  a.Op(OpLoadThrough);
  a.Op(OpReturnValue, 0);

  a.Function("Delete", 0, 0);
  a.Ref(OpPushVar, arr, REF_GLOBAL);
  a.Op(OpFreeArray);
  a.Op(OpReturn, 0);

  // Fixed arrays in a variable area: globals table[0..2], locals 0..2.
  a.Function("Indexed", 1, 3);
  a.Int(2);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpStoreIndexed, table, REF_GLOBAL);
  a.Int(1);
  a.Int(5);
  a.Ref(OpStoreIndexed, 1, REF_FRAME);  // local 0 is frame slot 1
  a.Int(2);
  a.Ref(OpPushIndexed, table, REF_GLOBAL);
  a.Int(1);
  a.Ref(OpPushIndexed, 1, REF_FRAME);
  a.Op(OpMulInt);
  a.Op(OpReturnValue, 4);

  // A new array of n from the top, freed at once; a class-like record.
  a.Function("Sized", 1, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpNewArrayTop);
  a.Op(OpFreeArray);
  a.Op(OpNewArray, 0);
  a.Op(OpReturnValue, 1);
  auto vm = a.Load(block_);

  ScriptValue r;
  ASSERT_EQ(vm->Call("CopyText", 0, nullptr, &r), 0);
  EXPECT_STREQ(r.Text(), "abcdef");
  EXPECT_STREQ(vm->Image().Global(g)->Text(), "abc");

  ASSERT_EQ(vm->Call("Array", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 42);
  ASSERT_TRUE(vm->Image().Global(arr)->IsVmObject());
  auto* first = static_cast<ScriptValue*>(vm->Image().Global(arr)->VmObject());
  EXPECT_EQ(ScriptArrayTable::Count(first), 3);
  EXPECT_EQ(first[2].Int(), 42);
  EXPECT_EQ(first[0].Type(), SVT_NONE);
  EXPECT_TRUE(vm->Machine().IsArray(first));
  EXPECT_EQ(vm->Machine().ResolveReference(vm->Image().Global(arr), 3), first);
  EXPECT_EQ(vm->Machine().ResolveReference(vm->Image().Global(arr), 4), nullptr);
  // An element's address (a structure inside the array) names the values
  // from there to the array's end.
  ScriptValue element;
  element.SetVmElement(first, 1);
  EXPECT_EQ(vm->Machine().ResolveReference(&element, 2), first + 1);
  EXPECT_EQ(vm->Machine().ResolveReference(&element, 3), nullptr);
  ASSERT_EQ(vm->Call("Delete", 0, nullptr, nullptr), 0);
  EXPECT_FALSE(vm->Machine().IsArray(first));

  ScriptValue three;
  three.SetInt(3);
  ASSERT_EQ(vm->Call("Indexed", 1, &three, &r), 0);
  EXPECT_EQ(r.Int(), 15);
  EXPECT_EQ(vm->Image().Global(table + 2)->Int(), 3);

  ASSERT_EQ(vm->Call("Sized", 1, &three, &r), 0);
  EXPECT_TRUE(r.IsVmObject());  // left live: the image frees it at its end
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(vm->Machine().Sp(), 0u);
}

TEST_F(InterpreterTest, FunctionPointersAndSkippedOpcodes) {
  ScriptAssembler a(block_);
  int32_t fp = a.GlobalInt(0);
  uint32_t sub = a.Function(nullptr, 2, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  a.Function("Indirect", 0, 1);
  a.Op(OpPushFunction, sub, 2);
  a.Ref(OpStore, fp, REF_GLOBAL);
  a.Op(OpPushFunction, sub, 2);
  a.Ref(OpStore, 0, REF_FRAME);
  a.Op(0);
  a.Op(82);
  a.Op(-3);
  a.Op(OpNop);
  a.Int(10);
  a.Int(4);
  a.Ref(OpCallIndirect, fp, REF_GLOBAL, 2);
  a.Int(1);
  a.Int(2);
  a.Ref(OpCallIndirect, 0, REF_FRAME, 2);  // through a local
  a.Op(OpMulInt);
  a.Op(OpReturnValue, 1);
  auto vm = a.Load(block_);
  ScriptValue r;
  ASSERT_EQ(vm->Call("Indirect", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), -6);
  EXPECT_EQ(vm->Image().Global(fp)->Type(), SVT_REFERENCE);
  EXPECT_EQ(vm->Image().Global(fp)->Mode(), REF_CODE);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(InterpreterTest, PrintAndAssertWriteTheirLines) {
  ScriptAssembler a(block_);
  ScriptValue text;
  text.SetString("global text");
  int32_t g = a.Global(text);
  int32_t file = a.Program().Image().AddFile("/src/game.bnd");
  a.Function("Main", 0, 0);
  a.Int(7);
  a.Op(OpPrint);
  a.Float(1.5f);
  a.Op(OpPrint);
  a.Text("hi");
  a.Op(OpPrint);
  ScriptValue ref;
  ref.SetReference(static_cast<uint32_t>(g), REF_GLOBAL);
  a.Program().Builder()->EmitValue(OpPushConst, ref);
  a.Op(OpPrint);
  a.Op(OpNewArray, 1);
  a.Op(OpPrint);  // an array prints nothing
  a.Text("x > 0");
  a.Op(OpAssert, 12, static_cast<uint16_t>(file));
  a.Op(OpReturn, 0);
  auto vm = a.Load(block_);
  LogCapture log;
  ASSERT_EQ(vm->Call("Main", 0, nullptr, nullptr), 0);
  EXPECT_EQ(log.text,
            "Sortie: 7\nSortie: 1.500000\nSortie: hi\nSortie: global text\n"
            "\n/src/game.bnd(12): x > 0 (vm assert)\n");
}

// A native reads its arguments, calls back into the script, and reads the
// same arguments afterwards; the script goes on after the native.
TEST_F(InterpreterTest, NativeReentersTheScript) {
  ScriptAssembler a(block_);
  int32_t outer = a.Native("Outer", 2);
  a.Function("Twice", 1, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 1);
  a.Function("Main", 1, 1);
  a.Int(1000);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Int(4);
  a.Op(OpCallNative, static_cast<uint32_t>(outer), 2);
  a.Op(OpAddInt);
  a.Ref(OpStore, 1, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  struct Seen {
    int before0, before1, after0, after1, inner;
    uint32_t bp;
  } seen{};
  vm->Image().RegisterNative(&seen, "Outer", [](void* h, ScriptMachine& vm, int32_t argc, ScriptValue* args,
                                        ScriptValue* result) {
    auto* s = static_cast<Seen*>(h);
    s->before0 = vm.Arg(0)->Int();
    s->before1 = args[1].Int();
    s->bp = vm.Bp();
    ScriptValue x, r;
    x.SetInt(21);
    vm.Call("Twice", 1, &x, &r);
    s->inner = r.Int();
    s->after0 = vm.Arg(0)->Int();
    s->after1 = vm.Arg(1)->Int();
    EXPECT_EQ(vm.Bp(), s->bp);
    EXPECT_EQ(argc, 2);
    result->SetInt(s->after0 * 100 + s->after1 + s->inner);
    return 0;
  });
  ScriptValue three, r;
  three.SetInt(3);
  ASSERT_EQ(vm->Call("Main", 1, &three, &r), 0);
  EXPECT_EQ(seen.before0, 3);
  EXPECT_EQ(seen.before1, 4);
  EXPECT_EQ(seen.inner, 42);
  EXPECT_EQ(seen.after0, 3);
  EXPECT_EQ(seen.after1, 4);
  EXPECT_EQ(r.Int(), 1000 + 304 + 42);
  EXPECT_EQ(vm->Machine().Sp(), 0u);
  EXPECT_EQ(vm->Machine().Pc(), 0u);
  EXPECT_TRUE(errors_.empty());
}

// Natives bind by exact name; a reference argument reaches the caller's
// variables.
TEST_F(InterpreterTest, NativeBindingAndReferenceArguments) {
  ScriptAssembler a(block_);
  int32_t pair = a.Native("Pair", 1);
  a.Native("Pair", 1);  // declared twice: both records bind
  int32_t g = a.GlobalInt(0);
  a.GlobalInt(0);
  a.Function("Main", 0, 2);
  // A local pair passed by reference: frame index made absolute.
  ScriptValue ref;
  ref.SetReference(0, REF_STACK);
  a.Program().Builder()->EmitValue(OpPushConst, ref);
  a.Op(OpAddFrameBase);
  a.Op(OpCallNative, static_cast<uint32_t>(pair), 1);
  a.Op(OpPop);
  // The global pair, by its slot.
  ScriptValue gref;
  gref.SetReference(static_cast<uint32_t>(g), REF_GLOBAL);
  a.Program().Builder()->EmitValue(OpPushConst, gref);
  a.Op(OpCallNative, static_cast<uint32_t>(pair) + 1, 1);
  a.Op(OpPop);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Ref(OpPushVar, 1, REF_FRAME);
  a.Op(OpSubInt);
  a.Op(OpReturnValue, 2);
  auto vm = a.Load(block_);
  NativeCallback fill = [](void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
    ScriptValue* two = vm.ResolveReference(vm.Arg(0), 2);
    if (two != nullptr) {
      two[0].SetInt(19);
      two[1].SetInt(250);
    }
    return 0;
  };
  vm->Image().RegisterNative(nullptr, "pair", fill);  // another case binds nothing
  EXPECT_EQ(vm->Image().Native(0)->Callback(), nullptr);
  vm->Image().RegisterNative(nullptr, "Pair", fill);
  EXPECT_EQ(vm->Image().Native(1)->Callback(), fill);
  ScriptValue r;
  ASSERT_EQ(vm->Call("Main", 0, nullptr, &r), 0);
  EXPECT_EQ(r.Int(), 19 - 250);
  EXPECT_EQ(vm->Image().Global(g)->Int(), 19);
  EXPECT_EQ(vm->Image().Global(g + 1)->Int(), 250);
  // A reference past the table names nothing.
  ScriptValue bad;
  bad.SetReference(static_cast<uint32_t>(g + 1), REF_GLOBAL);
  EXPECT_EQ(vm->Machine().ResolveReference(&bad, 3), nullptr);
  EXPECT_TRUE(errors_.empty());
}

// Arguments of a call by name are copied by the copy rule, so the caller's
// values stay as they were.
TEST_F(InterpreterTest, CallByNameCopiesItsArguments) {
  ScriptAssembler a(block_);
  a.Function("Shout", 1, 0);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Text("!");
  a.Op(OpConcat);
  a.Ref(OpStore, 0, REF_FRAME);
  a.Ref(OpPushVar, 0, REF_FRAME);
  a.Op(OpReturnValue, 1);
  auto vm = a.Load(block_);
  ScriptValue arg, r;
  arg.SetString("hey");
  ASSERT_EQ(vm->Call("Shout", 1, &arg, &r), 0);
  EXPECT_STREQ(r.Text(), "hey!");
  EXPECT_STREQ(arg.Text(), "hey");
}
