// A native call whose last argument is a constant (PushVar i; PushConst n;
// CallNative, or PushConst n; CallNative with the position computed) runs
// strncpy in place when the native is bound to the text part with three
// arguments, and as the plain call otherwise. Each case runs next to the
// same code with fusion off, over texts (empty, one character, longer than
// a small storage, a value of another kind) and positions (the first, the
// last character, at and past the end, negative, of every other kind): the
// results and the faults must be the same.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "script/NativeFunction.h"
#include "script/TextPart.h"
#include "tests/script/FusionFixture.h"

namespace {

using namespace fusion_test;
using FusedTextPartTest = FusionTest;

// A native of strncpy's shape that is not the text part: what the call
// gave it.
int OtherNative(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  std::string seen;
  for (int32_t i = 0; i < argc; ++i) seen += std::string(args[i].TextOrView()) + "/" + std::to_string(args[i].NumberInt()) + ";";
  result->SetString(seen.c_str());
  return 0;
}

}  // namespace

TEST_F(FusedTextPartTest, PartsTakenInPlaceMatchTheNativeCall) {
  ScriptAssembler a(block_, 8192);
  const int32_t part = a.Native("strncpy", 3);
  const int32_t other = a.Native("Other", 3);
  const int32_t unbound = a.Native("Unbound", 3);
  struct Case {
    std::string name;
    uint32_t pc;           // where the form starts
    ScriptExecKind kind;   // the form made there
  };
  std::vector<Case> cases;
  const int32_t counts[] = {1, 2, 0, -1, 40000};
  for (int32_t native : {part, other, unbound}) {
    for (int32_t n : counts) {
      const std::string tag = std::to_string(native) + "_" + std::to_string(n);
      // strncpy(x, y, n): the position in a local.
      cases.push_back({"Local" + tag, 0, EK_TextPartL});
      a.Function(cases.back().name.c_str(), kArgs, 0);
      Var(a, OpPushVar, kX);
      cases.back().pc = a.Here();
      Var(a, OpPushVar, kY);
      a.Int(n);
      a.Op(OpCallNative, static_cast<uint32_t>(native), 3);
      Return(a);
      // strncpy(x + "", y + 1, n): the position computed, the text a join
      // that the part replaces.
      cases.push_back({"Top" + tag, 0, EK_TextPartT});
      a.Function(cases.back().name.c_str(), kArgs, 0);
      Var(a, OpPushVar, kX);
      a.Text("");
      a.Op(OpConcat);
      Var(a, OpPushVar, kY);
      a.Int(1);
      a.Op(OpAddInt);
      cases.back().pc = a.Here();
      a.Int(n);
      a.Op(OpCallNative, static_cast<uint32_t>(native), 3);
      Return(a);
    }
  }
  // The call of strncpy with two arguments: the count is read past them.
  cases.push_back({"TwoArguments", 0, EK_TextPartL});
  a.Function("TwoArguments", kArgs, 0);
  cases.back().pc = a.Here();
  Var(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpCallNative, static_cast<uint32_t>(part), 2);
  Return(a);
  // z = strncpy(x, y, 1); x = x + "!" (appended in place); return z + x:
  // the character taken stays as it was.
  cases.push_back({"WrittenAfter", 0, EK_TextPartL});
  a.Function("WrittenAfter", kArgs, 0);
  Var(a, OpPushVar, kX);
  cases.back().pc = a.Here();
  Var(a, OpPushVar, kY);
  a.Int(1);
  a.Op(OpCallNative, static_cast<uint32_t>(part), 3);
  Var(a, OpStore, kZ);
  Var(a, OpPushVar, kX);
  a.Text("!");
  a.Op(OpConcat);
  Var(a, OpStore, kX);
  Var(a, OpPushVar, kZ);
  Var(a, OpPushVar, kX);
  a.Op(OpConcat);
  Return(a);
  Load(a);
  for (ScriptVM* vm : {fused_.get(), plain_.get()}) {
    vm->Image().RegisterNative(nullptr, "strncpy", NativeTextPart, NativeTexts::kBorrows);
    vm->Image().RegisterNative(nullptr, "Other", OtherNative, NativeTexts::kBorrows);
  }

  for (const Case& c : cases) EXPECT_EQ(KindAt(c.pc), c.kind) << c.name;
  std::vector<ScriptValue> texts = {TextValue(""), TextValue("s"), TextValue("stable"),
                                    TextValue("a text longer than the smallest storage there is"),
                                    IntValue(7), Handle(2)};
  std::vector<ScriptValue> positions = {IntValue(0),       IntValue(1),  IntValue(4),  IntValue(5),
                                        IntValue(6),       IntValue(47), IntValue(48), IntValue(-1),
                                        IntValue(-2),      IntValue(INT_MIN), FloatValue(2.0f),
                                        TextValue("2"),    Handle(1),    ScriptValue()};
  auto compareAll = [&] {
    for (const Case& c : cases) Compare(c.name, texts, positions, IntValue(0));
  };
  compareAll();
  EXPECT_EQ(Run(*fused_, "Local" + std::to_string(part) + "_1",
                std::array<ScriptValue, kArgs>{TextValue("stable"), IntValue(5), IntValue(0), IntValue(0)}.data())
                .text,
            "e");
  EXPECT_EQ(Run(*fused_, "WrittenAfter",
                std::array<ScriptValue, kArgs>{TextValue("stable"), IntValue(2), IntValue(0), IntValue(0)}.data())
                .text,
            "astable!");
  // Bound the other way round after the code check: the forms call
  // whatever each name is bound to now.
  for (ScriptVM* vm : {fused_.get(), plain_.get()}) {
    vm->Image().RegisterNative(nullptr, "strncpy", OtherNative, NativeTexts::kBorrows);
    vm->Image().RegisterNative(nullptr, "Other", NativeTextPart, NativeTexts::kBorrows);
  }
  compareAll();
}
