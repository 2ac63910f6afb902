// What the compiler emits and leaves in the program image: conversions,
// operator variants, assertions, directives, limits, interfaces, messages
// and sends.
#include <algorithm>

#include "script/ModuleEntry.h"
#include "script/NativeFunction.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptType.h"
#include "script/StandardNatives.h"
#include "tests/script/CompilerFixture.h"
#include "tests/script/TestValues.h"

namespace {

// Each test compiles a source through CompilerFixture's Compile. It then either compares the
// opcodes left behind, read through Ops() or image_'s instructions, or runs the program and checks
// what it printed or returned. BodyOf narrows the opcodes to Main, so each expectation lists only
// the statements under test.
class CompilerCodeTest : public CompilerFixture {
protected:
  // The opcodes of Main's body between its OpEnter and its last OpReturn.
  std::vector<int32_t> BodyOf(const std::string& declarations, const std::string& body) {
    // Main is appended after the declarations, so any function the declarations define comes
    // before it in the code. On a failed compile the failure is recorded without stopping the
    // test. The empty list returned then makes the caller's EXPECT_EQ fail as well, instead of
    // reading an image that was not built.
    if (!Compile(declarations + "\nexport func void Main() {\n" + body + "\n}\n")) {
      ADD_FAILURE() << report_;
      return {};
    }
    std::vector<int32_t> ops = Ops();
    // Searching from the end finds the last OpEnter. That is Main's, since Main is the last
    // function in the source. A function given in the declarations, such as F in
    // PureChainsOfTestsStopEarly, lies before it with its own OpEnter and is left out.
    auto enter = std::find(ops.rbegin(), ops.rend(), OpEnter);
    // base() of a reverse iterator points one element past the one found, so the copy starts at
    // the first opcode after Main's OpEnter and runs to the end of the code.
    std::vector<int32_t> inner(enter.base(), ops.end());
    // The last opcode is Main's closing OpReturn; dropping it leaves only the statements. An empty
    // list stays empty instead of being popped.
    if (!inner.empty()) inner.pop_back();  // the OpReturn
    return inner;
  }
};

using OpList = std::vector<int32_t>;

// The right operand is converted to the left operand's type before the operator. The same two
// variables therefore give an int addition one way round and a float addition the other. An
// assignment converts the value to the variable's type before OpStore.
TEST_F(CompilerCodeTest, RightOperandTakesTheLeftOperandsType) {
  EXPECT_EQ(BodyOf("var i32x a; var f32x f;", "FOO a + f;"),
            (OpList{OpPushVar, OpPushVar, OpToInt, OpAddInt, OpPrint}));
  EXPECT_EQ(BodyOf("var i32x a; var f32x f;", "FOO f + a;"),
            (OpList{OpPushVar, OpPushVar, OpToFloat, OpAddFloat, OpPrint}));
  EXPECT_EQ(BodyOf("var i32x a; var f32x f;", "a = f;"), (OpList{OpPushVar, OpToInt, OpStore}));
}

// The comparison opcode is chosen from the left operand alone. Texts get the string variants, and
// a boolx compares as an int. A float on the left turns an int on the right into a float. An
// object compared with 0 uses the int comparison.
TEST_F(CompilerCodeTest, ComparisonVariantFollowsTheLeftType) {
  EXPECT_EQ(BodyOf("var szx s;", "FOO s == \"x\";"), (OpList{OpPushVar, OpPushString, OpEqString, OpPrint}));
  EXPECT_EQ(BodyOf("var szx s;", "FOO s != \"x\";"), (OpList{OpPushVar, OpPushString, OpNeString, OpPrint}));
  EXPECT_EQ(BodyOf("var boolx b;", "FOO b == 1;"), (OpList{OpPushVar, OpPushConst, OpEqInt, OpPrint}));
  EXPECT_EQ(BodyOf("var f32x f; var i32x i;", "FOO f >= i;"),
            (OpList{OpPushVar, OpPushVar, OpToFloat, OpGeFloat, OpPrint}));
  EXPECT_EQ(BodyOf("class C { var i32x v; }; var C c;", "FOO c == 0;"),
            (OpList{OpPushVar, OpPushConst, OpEqInt, OpPrint}));
  // An alias of i32x and i32x itself convert without an instruction.
  EXPECT_EQ(BodyOf("typedef i32x Count; var Count n; var i32x i;", "n = i; i = n;"),
            (OpList{OpPushVar, OpStore, OpPushVar, OpStore}));
  // boolx and i32x share their base: no instruction either.
  EXPECT_EQ(BodyOf("var boolx b; var i32x i;", "b = i;"), (OpList{OpPushVar, OpStore}));
}

// Operators whose operands are number constants become one constant, the
// value the interpreter computes (each case also runs with the operands in
// variables); a division that would fault, and any operand that is not a
// constant, stay as they are.
TEST_F(CompilerCodeTest, ConstantOperandsFold) {
  // A fully folded expression leaves a single OpPushConst before OpPrint, however many operators
  // the source had.
  const OpList constant{OpPushConst, OpPrint};
  // Each case is checked twice. The folded source must compile to one constant. What it prints
  // must also equal what the interpreter prints for the same computation on variables. So the fold
  // must copy the run-time arithmetic, including the cases at the ends of the int range.
  struct Case {
    const char* folded;
    const char* variables;  // the same computation at run time
  } cases[] = {
      {"FOO -64.0;", "var f32x x = 64.0; FOO -x;"},
      {"FOO -2147483647 - 1;", "var i32x x = 2147483647, y = 1; FOO -x - y;"},
      {"FOO 2147483647 + 1;", "var i32x x = 2147483647, y = 1; FOO x + y;"},
      {"FOO 24 * 24 + 1;", "var i32x x = 24, y = 1; FOO x * x + y;"},
      {"FOO -7 / 2 % 3;", "var i32x x = 7, y = 2, z = 3; FOO -x / y % z;"},
      {"FOO -2147483647 % -1;", "var i32x x = 2147483647, y = 1; FOO -x % -y;"},
      {"FOO ~5;", "var i32x x = 5; FOO ~x;"},
      {"FOO 1.5 * 3 - 0.25;", "var f32x x = 1.5, z = 0.25; var i32x y = 3; FOO x * y - z;"},
      {"FOO 1.0 / 3.0;", "var f32x x = 1.0, y = 3.0; FOO x / y;"},
      {"FOO 7 + 2.9;", "var i32x x = 7; var f32x y = 2.9; FOO x + y;"},
  };
  // For 7 + 2.9 the left operand is an int, so the fold must convert 2.9 as the run-time
  // conversion does. For 2147483647 + 1 and -2147483647 % -1 it must give whatever the interpreter
  // gives.
  for (const Case& c : cases) {
    EXPECT_EQ(BodyOf("", c.folded), constant) << c.folded;
    // Run executes the image BodyOf just built, so the folded output has to be taken before the
    // next Compile replaces it.
    const std::string folded = Run("Main");
    // The variables version is compiled on its own, with its locals declared in Main's body. Its
    // printed output is the expected value.
    ASSERT_TRUE(Compile(std::string("export func void Main() {\n") + c.variables + "\n}\n")) << report_;
    EXPECT_EQ(folded, Run("Main")) << c.folded;
  }
  // Dividing by a zero constant would fault, and so would dividing the smallest int by -1. In both
  // cases both operands stay and the fault is left to run time. In the last case the inner
  // -2147483647 - 1 still folds to one constant, which gives the two pushes.
  EXPECT_EQ(BodyOf("", "FOO 1 / 0;"), (OpList{OpPushConst, OpPushConst, OpDivInt, OpPrint}));
  EXPECT_EQ(BodyOf("", "FOO 1 % 0;"), (OpList{OpPushConst, OpPushConst, OpModInt, OpPrint}));
  EXPECT_EQ(BodyOf("", "FOO (-2147483647 - 1) / -1;"),
            (OpList{OpPushConst, OpPushConst, OpDivInt, OpPrint}));
  // A constant converted to the left's type is folded with it. The 1 is pushed as one constant
  // with no OpToFloat, unlike the int variable i in ComparisonVariantFollowsTheLeftType.
  EXPECT_EQ(BodyOf("var f32x f;", "FOO f >= 1;"), (OpList{OpPushVar, OpPushConst, OpGeFloat, OpPrint}));
  // Only a subtree whose operands are all constants folds, so 2 * 3 becomes one constant. a * 2 *
  // 3 groups as (a * 2) * 3, which has no such subtree, and operands are not regrouped to make
  // one.
  EXPECT_EQ(BodyOf("var i32x a;", "FOO a + 2 * 3;"), (OpList{OpPushVar, OpPushConst, OpAddInt, OpPrint}));
  EXPECT_EQ(BodyOf("var i32x a;", "FOO a * 2 * 3;"),
            (OpList{OpPushVar, OpPushConst, OpMulInt, OpPushConst, OpMulInt, OpPrint}));
  // Negating a variable stays an instruction.
  EXPECT_EQ(BodyOf("var i32x a;", "FOO -a;"), (OpList{OpPushVar, OpNegInt, OpPrint}));
}

// No jump lands on an unconditional jump: arms that end inside other arms,
// or at the bottom of a loop that jumps back up, go straight on.
TEST_F(CompilerCodeTest, JumpsDoNotLandOnJumps) {
  // The nested if-else chains end inside other arms, and the second loop ends with an if. These
  // are the places where a jump could land on another jump.
  ASSERT_TRUE(Compile("export func i32x Main(i32x n) {\n"
                      "  var i32x i, s; var f32x x;\n"
                      "  i = 0; s = 0;\n"
                      "  while (i < n) {\n"
                      "    if (i % 3 == 0) { if (i % 2 == 0) s = s + 1; else s = s + 2; }\n"
                      "    else if (i % 3 == 1) s = s + 10;\n"
                      "    else s = s + 100;\n"
                      "    i = i + 1;\n"
                      "  }\n"
                      "  x = 0.0;\n"
                      "  while (x < 2.0) { if (x > 1.0) x = x + 1.0; else x = x + 0.5; }\n"
                      "  return s + x;\n}\n"))
      << report_;
  // Every instruction from 1 up to the builder's Pc is scanned. For each jump, conditional or not,
  // the operand's Word is its target. The instruction there must not be an OpJump: the jump must
  // already aim at that jump's own target.
  int jumps = 0;
  for (uint32_t i = 1; i < image_->Builder()->Pc(); ++i) {
    const ScriptInstruction* ins = image_->Image().Instruction(i);
    if (ins->op != OpJump && ins->op != OpJumpIfZero && ins->op != OpJumpIfNotZero) continue;
    ++jumps;
    EXPECT_NE(image_->Image().Instruction(ins->operand.Word())->op, OpJump) << "jump at " << i;
  }
  // The count keeps the check from passing on a program that compiled to few jumps.
  EXPECT_GT(jumps, 8);
  ScriptValue result;
  // With n = 10, s ends at 336. That is 2 from 0 and 6, plus 4 from 3 and 9, plus 30 from 1, 4 and
  // 7, plus 300 from 2, 5 and 8. x goes 0, 0.5, 1.0, 1.5, 2.5. s + x takes the int type of s,
  // giving 338.
  Run("Main", {IntValue(10)}, &result);
  EXPECT_EQ(result.Int(), 338);
}

// Each kind of unconditional jump alone in its function still has the
// jumps that land on it threaded: an else arm's exit (the inner arm's exit
// lands on the outer one's) and a loop's jump back (the skip of an if that
// ends the body lands on it).
TEST_F(CompilerCodeTest, JumpsAreThreadedWhateverJumpTheFunctionHas) {
  // a and b are Main's two arguments and expected is its return value.
  struct Row {
    const char* source;
    int32_t a, b, expected;
  };
  // In the first row, a = 1 and b = 0 take the outer then arm and the inner else, so s = 2. In the
  // second row, i runs from 1 to 10 and s counts those above 3, so s = 7.
  const Row rows[] = {
      {"export func i32x Main(i32x a, i32x b) {\n  var i32x s;\n"
       "  if (a > 0) { if (b > 0) s = 1; else s = 2; } else s = 3;\n  return s;\n}\n",
       1, 0, 2},
      {"export func i32x Main(i32x a, i32x b) {\n  var i32x i, s;\n  i = 0; s = 0;\n"
       "  while (i < a) { i = i + 1; if (i > b) s = s + 1; }\n  return s;\n}\n",
       10, 3, 7},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(Compile(row.source)) << report_;
    int jumps = 0;
    // The same scan as in JumpsDoNotLandOnJumps, once per source, with the source in the failure
    // message.
    for (uint32_t i = 1; i < image_->Builder()->Pc(); ++i) {
      const ScriptInstruction* ins = image_->Image().Instruction(i);
      if (ins->op != OpJump && ins->op != OpJumpIfZero && ins->op != OpJumpIfNotZero) continue;
      ++jumps;
      EXPECT_NE(image_->Image().Instruction(ins->operand.Word())->op, OpJump) << row.source << "jump at " << i;
    }
    // Each source must still hold at least the two jumps the row is about, or the scan checks
    // nothing.
    EXPECT_GE(jumps, 2) << row.source;
    ScriptValue result;
    Run("Main", {IntValue(row.a), IntValue(row.b)}, &result);
    EXPECT_EQ(result.Int(), row.expected) << row.source;
  }
}

// A test of an if or a while that is a chain of && or || stops at the
// operand that decides it when the operands it skips are pure: the results
// are those of evaluating every operand. An operand that calls, loads an
// element or divides is always evaluated.
TEST_F(CompilerCodeTest, PureChainsOfTestsStopEarly) {
  // Each if adds its own weight to r: a power of two, or 1000 for the one else. The loops change
  // a, b and c, and c is returned times 10000 to keep it apart from r. One returned number
  // therefore shows which arms ran.
  ASSERT_TRUE(Compile("export func i32x Main(i32x a, i32x b, i32x c) {\n"
                      "  var i32x r; var f32x x;\n"
                      "  r = 0; x = a;\n"
                      "  if (a > 0 && b > 0 && c > 0) r = r + 1;\n"
                      "  if (a > 0 || b > 0 || c > 0) r = r + 2;\n"
                      "  if (a > 0 && b > 0 || c > 0) r = r + 4;\n"
                      "  if (a > 0 || b > 0 && c > 0) r = r + 8;\n"
                      "  if (a == 1 || b != 0 || c < 1) r = r + 16; else r = r + 1000;\n"
                      "  if (x < 0.5 || x >= 2.0 || b == 1) r = r + 32;\n"
                      "  while (a < 3 && b < 3) { a = a + 1; b = b + 1; r = r + 64; }\n"
                      "  while (c < 1 || c == 1) c = c + 1;\n"
                      "  return r + c * 10000;\n}\n"))
      << report_;
  // Only the first operands of the two mixed chains keep their operator.
  const std::vector<int32_t> ops = Ops();
  // Across the whole program only two OpLogicalAnd or OpLogicalOr remain. Every other operand of a
  // pure chain is compiled as jumps that stop at the deciding operand.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), OpLogicalAnd) + std::count(ops.begin(), ops.end(), OpLogicalOr), 2);
  // The C++ model repeats each test for every a, b and c from 0 to 2, 27 runs in all. The script
  // must return the same number each time, so stopping early may not change any outcome.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c) {
        int r = 0, wa = a, wb = b, wc = c;
        // x mirrors the script's x = a, an int stored into a float.
        const float x = static_cast<float>(a);
        if (a > 0 && b > 0 && c > 0) r += 1;
        if (a > 0 || b > 0 || c > 0) r += 2;
        // The parentheses show how the script groups a mixed chain: left to right, with no
        // precedence of && over ||. So a > 0 || b > 0 && c > 0 is (a > 0 || b > 0) && c > 0.
        if ((a > 0 && b > 0) || c > 0) r += 4;
        if ((a > 0 || b > 0) && c > 0) r += 8;
        r += (a == 1 || b != 0 || c < 1) ? 16 : 1000;
        if (x < 0.5f || x >= 2.0f || b == 1) r += 32;
        while (wa < 3 && wb < 3) ++wa, ++wb, r += 64;
        while (wc < 1 || wc == 1) ++wc;
        ScriptValue result;
        Run("Main", {IntValue(a), IntValue(b), IntValue(c)}, &result);
        // wc always ends at 2. For c = 0 the last loop steps through 1 to 2, for c = 1 it steps
        // once, and for c = 2 it does not run.
        EXPECT_EQ(result.Int(), r + wc * 10000) << a << b << c;
      }
  // Each right operand here loads an element, calls F or divides, so it is never skipped. Both
  // operands are evaluated, combined by OpLogicalAnd and tested by one OpJumpIfZero. i / 0 also
  // stays, since i is not a constant.
  EXPECT_EQ(BodyOf("var i32x i; var i32x a[3]; func i32x F(i32x v) { return v; }",
                   "if (i > 5 && a[i] > 0) i = 1; if (i > 5 && F(i) > 0) i = 2; if (i > 5 && i / 0 > 0) i = 3;"),
            (OpList{OpPushVar, OpPushConst, OpGtInt, OpPushVar, OpPushIndexed, OpPushConst, OpGtInt, OpLogicalAnd,
                    OpJumpIfZero, OpPushConst, OpStore, OpPushVar, OpPushConst, OpGtInt, OpPushVar, OpCall,
                    OpPushConst, OpGtInt, OpLogicalAnd, OpJumpIfZero, OpPushConst, OpStore, OpPushVar, OpPushConst,
                    OpGtInt, OpPushVar, OpPushConst, OpDivInt, OpPushConst, OpGtInt, OpLogicalAnd, OpJumpIfZero,
                    OpPushConst, OpStore}));
}

// A local on the left of a comparison is pushed after a longer right
// operand that cannot change it (the comparison mirrored): every order of
// ints, floats and texts gives what it gave. The operands of + and * keep
// their order, since the result keeps the left operand's tags.
TEST_F(CompilerCodeTest, LocalOperandsMoveBehindTheRightOperand) {
  // As k runs from 0 to 2, x is 4, 5, 6 against 5; y is 1.0, 1.25, 1.5 against 1.25; s is l, m, n
  // against m. So each comparison meets its right operand from below, equal and above, each with
  // its own power-of-two weight in r.
  ASSERT_TRUE(Compile("export func i32x Main(i32x k) {\n"
                      "  var i32x a[]; var f32x f[]; var szx t[];\n"
                      "  var i32x x, r; var f32x y; var szx s;\n"
                      "  a = new i32x[1]; f = new f32x[1]; t = new szx[1];\n"
                      "  a[0] = 5; f[0] = 1.25; t[0] = \"m\";\n"
                      "  x = k + 4; y = 0.25 * (k + 4); s = \"l\";\n"
                      "  if (k == 1) s = \"m\";\n  if (k == 2) s = \"n\";\n"
                      "  r = (x < a[0]) + 2 * (x <= a[0]) + 4 * (x > a[0]) + 8 * (x >= a[0]) + 16 * (x == a[0]);\n"
                      "  r = r + 32 * (x != a[0]) + 64 * (y < f[0]) + 128 * (y <= f[0]) + 256 * (y > f[0]);\n"
                      "  r = r + 512 * (y >= f[0]) + 1024 * (y == f[0]) + 2048 * (y != f[0]) + 4096 * (s < t[0]);\n"
                      "  r = r + 8192 * (s <= t[0]) + 16384 * (s > t[0]) + 32768 * (s >= t[0]);\n"
                      "  r = r + 65536 * (s == t[0]) + 131072 * (s != t[0]);\n"
                      "  r = r + x * a[0] * 1000000 + (3 < x) * 2000 + 7 * x * 10000;\n"
                      "  delete a; delete f; delete t;\n  return r;\n}\n"))
      << report_;
  for (int k = 0; k < 3; ++k) {
    const int x = k + 4, a = 5;
    const float y = 0.25f * static_cast<float>(k + 4), f = 1.25f;
    // The model takes only the sign of std::string::compare of the same one-letter texts against
    // m.
    const int c = std::string(k == 0 ? "l" : k == 1 ? "m" : "n").compare("m");
    // The sum matches the script term by term. The last three terms check that x * a[0], 3 < x and
    // 7 * x keep their values whether their operands are reordered or kept.
    const int expected = (x < a) + 2 * (x <= a) + 4 * (x > a) + 8 * (x >= a) + 16 * (x == a) + 32 * (x != a) +
                         64 * (y < f) + 128 * (y <= f) + 256 * (y > f) + 512 * (y >= f) + 1024 * (y == f) +
                         2048 * (y != f) + 4096 * (c < 0) + 8192 * (c <= 0) + 16384 * (c > 0) + 32768 * (c >= 0) +
                         65536 * (c == 0) + 131072 * (c != 0) + x * a * 1000000 + (3 < x) * 2000 + 7 * x * 10000;
    ScriptValue result;
    Run("Main", {IntValue(k)}, &result);
    EXPECT_EQ(result.Int(), expected) << k;
  }
  // x < a[1] + 1 is emitted as a[1] + 1 > x. The index 1, the element load, the 1 and the addition
  // come first, then x, with the comparison mirrored to OpGtInt.
  EXPECT_EQ(BodyOf("", "var i32x x; var i32x a[2]; FOO x < a[1] + 1;"),
            (OpList{OpPushConst, OpPushIndexed, OpPushConst, OpAddInt, OpPushVar, OpGtInt, OpPrint}));
  // 2 * x keeps its order. 0 < x is emitted as x > 0, with the constant pushed last.
  EXPECT_EQ(BodyOf("", "var i32x x; FOO 2 * x; FOO 0 < x;"),
            (OpList{OpPushConst, OpPushVar, OpMulInt, OpPrint, OpPushVar, OpPushConst, OpGtInt, OpPrint}));
  // An addition is never reordered: x is pushed before the longer a[1] * 2.
  EXPECT_EQ(BodyOf("", "var i32x x; var i32x a[2]; FOO x + a[1] * 2;"),
            (OpList{OpPushVar, OpPushConst, OpPushIndexed, OpPushConst, OpMulInt, OpAddInt, OpPrint}));
  // A right operand that calls may change the local: the order stays.
  EXPECT_EQ(BodyOf("func i32x F() { return 2; }", "var i32x x; FOO x < F() + 1;"),
            (OpList{OpPushVar, OpCall, OpPushConst, OpAddInt, OpLtInt, OpPrint}));
}

// A local dynamic array holds the array's address: one frame slot, whatever
// the size of its elements.
TEST_F(CompilerCodeTest, LocalDynamicArrayTakesOneSlot) {
  // Row holds 64 ints, so a frame sized by the element would show here. The frame must hold only
  // g's address and k.
  ASSERT_TRUE(Compile("typedef struct Row { i32x c[64]; } Row;\n"
                      "export func i32x Main() {\n"
                      "  var Row g[];\n  var i32x k;\n"
                      "  g = new Row[2];\n  g[1].c[63] = 5;\n  k = g[1].c[63] + g[0].c[0];\n"
                      "  delete g;\n  return k;\n}\n"))
      << report_;
  const std::vector<int32_t> ops = Ops();
  // Main is the only function, so the first OpEnter is its own.
  const auto enter = std::find(ops.begin(), ops.end(), OpEnter);
  ASSERT_NE(enter, ops.end());
  // The position in Ops() plus one gives the instruction's number, since instructions are numbered
  // from 1 as in the scans above. OpEnter's operand must be 2: one slot for g and one for k.
  EXPECT_EQ(image_->Image().Instruction(static_cast<uint32_t>(enter - ops.begin()) + 1)->operand.Word(), 2u);
  ScriptValue result;
  Run("Main", {}, &result);
  // 5 is g[1].c[63] plus g[0].c[0], which must read 0 after new.
  EXPECT_EQ(result.Int(), 5);
}

TEST_F(CompilerCodeTest, AssertionsAndDirectivesEmitNothingByDefault) {
  // The same statements alone are the expectation. The fixture's assertions_ flag is off in this
  // test.
  const OpList plain = BodyOf("var i32x a;", "a = 1;\nFOO a;");
  // The assertion, with its condition and message, leaves no instruction.
  EXPECT_EQ(BodyOf("var i32x a;", "a = 1;\nassert((a == 1), \"one\");\nFOO a;"), plain);
  // #trace_on, #checkpoint with its name, and #trace_off leave no instruction either.
  EXPECT_EQ(BodyOf("var i32x a;", "a = 1;\n#trace_on\n#checkpoint here\nFOO a;\n#trace_off\n"), plain);
}

TEST_F(CompilerCodeTest, AssertionsRunWhenSwitchedOn) {
  // The flag is read while compiling, so it must be set before Compile.
  assertions_ = true;
  ASSERT_TRUE(Compile("export func void Main() {\n  var i32x a = 2;\n  assert((a == 1), \"a is not one\");\n"
                      "  assert((a == 2), \"never shown\");\n  FOO a;\n}\n"))
      << report_;
  // The first assertion fails with a = 2, yet Main goes on and prints 2. A failing assertion
  // writes to the log and does not stop the run.
  EXPECT_EQ(Run("Main"), "2\n");
  // The log line names the file, the assert's source line (3 here) and the message, followed by
  // (vm assert).
  EXPECT_NE(log_->text.find("/test.bnd(3): a is not one (vm assert)\n"), std::string::npos) << log_->text;
  // An assertion that holds writes nothing.
  EXPECT_EQ(log_->text.find("never shown"), std::string::npos);
}

TEST_F(CompilerCodeTest, GlobalsKeepExactIntegersAndFloats) {
  // 16777217 is 2^24 + 1, the first int a float cannot hold exactly, so it shows initial values
  // are not passed through a float. -2147483648 is the smallest int, and 'z' is stored as its
  // character code.
  ASSERT_TRUE(Compile("var i32x big = 16777217, neg = -2147483648, c = 'z';\nvar f32x f = 0.1;\n"
                      "var i32x truncated = -2.9;\n"))
      << report_;
  EXPECT_EQ(image_->Image().Global(0)->Int(), 16777217);
  EXPECT_EQ(image_->Image().Global(1)->Int(), INT32_MIN);
  EXPECT_EQ(image_->Image().Global(2)->Int(), 'z');
  // 0.1 is stored as the float nearest to it, which equals 0.1f.
  EXPECT_EQ(image_->Image().Global(3)->Float(), 0.1f);
  // A real initial value for an int is cut toward zero, so -2.9 becomes -2.
  EXPECT_EQ(image_->Image().Global(4)->Int(), -2);
  // program_'s image carries the same first global as image_.
  EXPECT_EQ(program_->Image().Global(0)->Int(), 16777217);
}

TEST_F(CompilerCodeTest, StructureSizesFollowTheSizeRule) {
  // Three ints take three slots, so the next global starts at 3; eleven ints
  // take eleven.
  ASSERT_TRUE(Compile("typedef struct S3 { i32x a, b, c; };\n"
                      "typedef struct S11 { i32x a, b, c, d, e, f, g, h, i, j, k; };\n"
                      "var S3 one; var i32x after; var S11 two; var i32x last;\n"
                      "export func void Main() { after = 1; last = 2; }\n"))
      << report_;
  // 16 = 3 for S3, 1 for after, 11 for S11 and 1 for last. That is one slot per int member, with
  // nothing added between the globals.
  EXPECT_EQ(image_->Builder()->GlobalsUsed(), 3u + 1u + 11u + 1u);
}

TEST_F(CompilerCodeTest, FullGlobalTableAndFullCodeAreErrors) {
  // Compile's second and third arguments set the code and global capacities. a[100] needs 100
  // slots, and only 50 exist.
  EXPECT_FALSE(Compile("var i32x a[100];", 0x100, 50));
  EXPECT_EQ(errorText_, "'a' : the global table is full (50 slots).");
  // a takes one slot and fits. b's 60 slots would pass 50, so the error names b, the first
  // declaration that does not fit.
  EXPECT_FALSE(Compile("var i32x a; var i32x b[60];", 0x100, 50));
  EXPECT_EQ(errorText_, "'b' : the global table is full (50 slots).");
  std::string body;
  for (int i = 0; i < 100; ++i) body += "FOO 1;\n";
  const std::string program = "export func void Main() {\n" + body + "}\n";
  // Compiled with room to spare, Pc gives the number of instructions the program needs, the count
  // the error below must report.
  ASSERT_TRUE(Compile(program, 0x4000, 16)) << report_;
  const uint32_t needed = image_->Builder()->Pc();
  // Past its capacity the compilation goes on to count what the program
  // needs, and reports it where the code first did not fit.
  EXPECT_FALSE(Compile(program, 64, 16));
  // With room for 64 instructions, the text gives both the need and the shortfall, needed - 64.
  EXPECT_EQ(errorText_, "The program does not fit in its 64 instructions: it needs " + std::to_string(needed) +
                            ", " + std::to_string(needed - 64) + " more.");
  EXPECT_GT(errorLine_, 2u);
  EXPECT_LT(errorLine_, 100u);
  // A capacity as large as a compiled file may hold names that limit.
  ScriptVM image(block_, 64, 16);
  ScriptLoadLimits limits;
  limits.maxCode = 64;
  image.SetLoadLimits(limits);
  ScriptCompiler compiler(block_, &image);
  EXPECT_FALSE(compiler.CompileText("test.bnd", program.data(), program.size()));
  EXPECT_EQ(std::string(compiler.ErrorText()), "The program needs " + std::to_string(needed) + " instructions, " +
                                                   std::to_string(needed - 64) +
                                                   " more than a compiled program holds (64).");
  // CodeNeeded keeps the full count after the failure.
  EXPECT_EQ(compiler.CodeNeeded(), needed);
}

TEST_F(CompilerCodeTest, InterfaceEntryRunsByModuleAndName) {
  // Screen lists OnTimer and OnClick under the entry names Timer and Click. Which returns Screen's
  // value as an int, which is used below as the module's index.
  ASSERT_TRUE(Compile("func void OnTimer(i32x handle) { FOO handle * 10; }\n"
                      "func void OnClick(i32x x, szx who) { FOO who; }\n"
                      "interface Screen { OnTimer Timer; OnClick Click; }\n"
                      "var Interface other;\n"
                      "export func i32x Which() { var i32x index; index = Screen; return index; }\n"))
      << report_;
  ScriptValue which;
  Run("Which", {}, &which);
  ASSERT_EQ(which.Type(), SVT_INT);
  // The int the script returned is the key for GetModule, which ties the script's interface value
  // to the image's module table.
  ScriptModule* module = program_->Image().GetModule(static_cast<uint32_t>(which.Int()));
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->Name(), "Screen");
  ModuleEntry* entry = module->FindEntry("Timer");
  ASSERT_NE(entry, nullptr);
  // Timer's signature comes from OnTimer: one i32x parameter.
  EXPECT_EQ(entry->ParamCount(), 1);
  EXPECT_EQ(entry->ParamType(0), TYPEID_INT);
  ScriptValue three = IntValue(3);
  // Clearing the log makes Printed show only the entry's output.
  log_->Clear();
  // Running Timer's address with 3 calls OnTimer, which prints 3 * 10.
  EXPECT_EQ(program_->Run(entry->Address(), 1, &three, nullptr), 0);
  EXPECT_EQ(Printed(), "30\n");
  ModuleEntry* click = module->FindEntry("Click");
  ASSERT_NE(click, nullptr);
  // Click keeps OnClick's second parameter, a text.
  EXPECT_EQ(click->ParamType(1), TYPEID_STRING);
}

// What a recording stand-in of a send native saw.
std::vector<std::string> g_sent;

// Joins the arguments with commas: ints in decimal, texts as they are, any other type as ?. The
// line goes into g_sent, so a test reads the calls in order. The result is set to 1.
int RecordSend(void*, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  std::string line;
  for (int32_t i = 0; i < argc; ++i) {
    if (i > 0) line += ",";
    switch (args[i].Type()) {
      case SVT_INT: line += std::to_string(args[i].Int()); break;
      case SVT_STRING: line += args[i].Text(); break;
      default: line += "?"; break;
    }
  }
  g_sent.push_back(line);
  result->SetInt(1);
  return 0;
}

// The native a send calls is picked from the target's class. Gui_Component goes to Gui_Post;
// Net_Client and Net_UDPClient both go to NetClient_Send. Each call gets the target, the message's
// name and its arguments, already evaluated, so 3 + 4 arrives as 7.
TEST_F(CompilerCodeTest, SendCallsTheNativeOfTheTargetsKind) {
  // g_sent is global, so it is emptied before the run.
  g_sent.clear();
  ASSERT_TRUE(Compile("class Gui_Component;\nclass Net_Client;\nclass Net_UDPClient;\n"
                      "extern func i32x Gui_Post(Gui_Component c, szx name, ..);\n"
                      "extern func i32x NetClient_Send(Net_Client c, szx name, ..);\n"
                      "message Hello(i32x a, szx b);\n"
                      "export func void Main(Gui_Component gui, Net_Client net, Net_UDPClient udp) {\n"
                      "  var Gui_Component many[2];\n"
                      "  many[1] = gui;\n"
                      "  gui << Hello(1, \"x\");\n"
                      "  many[1] << Hello(2, \"y\");\n"
                      "  net << Hello(3 + 4, \"z\");\n"
                      "  udp << Hello(8, \"u\");\n"
                      "}\n"))
      << report_;
  // The natives are registered by name on the compiled image before Main runs.
  program_->Image().RegisterNative(nullptr, "NetClient_Send", RecordSend);
  // The Gui stand-in marks its lines to tell the two natives apart.
  program_->Image().RegisterNative(nullptr, "Gui_Post", [](void* h, ScriptMachine& vm, int32_t argc, ScriptValue* a, ScriptValue* r) {
    RecordSend(h, vm, argc, a, r);
    g_sent.back() = "gui:" + g_sent.back();
    return 0;
  });
  // The three objects are passed as the ints 17, 23 and 29, and each line starts with the target
  // it was sent to. many[1] was given gui, so its send also shows 17.
  Run("Main", {IntValue(17), IntValue(23), IntValue(29)});
  EXPECT_TRUE(faults_.empty()) << (faults_.empty() ? "" : faults_[0]);
  EXPECT_EQ(g_sent, (std::vector<std::string>{"gui:17,Hello,1,x", "gui:17,Hello,2,y", "23,Hello,7,z", "29,Hello,8,u"}));
}

TEST_F(CompilerCodeTest, SendWithoutTheNativeDeclaredIsAnError) {
  // Without Gui_Post declared the send cannot compile, even though the message exists.
  EXPECT_EQ(ErrorOf("class Gui_Component;\nmessage Hello(i32x a);\n"
                    "export func void Main(Gui_Component gui) { gui << Hello(1); }\n"),
            "Network or Gui library haven't been linked with the compiler...");
  // Nope names nothing.
  EXPECT_EQ(ErrorOf("class Gui_Component;\nextern func i32x Gui_Post(Gui_Component c, szx name, ..);\n"
                    "export func void Main(Gui_Component gui) { gui << Nope(1); }\n"),
            "'Nope' : unknown message");
  // Main names a function, not a message.
  EXPECT_EQ(ErrorOf("class Gui_Component;\nextern func i32x Gui_Post(Gui_Component c, szx name, ..);\n"
                    "export func void Main(Gui_Component gui) { gui << Main(1); }\n"),
            "'Main' : is not a message");
  // A message's arguments need their parentheses, and every one of them: Hello takes two.
  EXPECT_EQ(ErrorOf("class Gui_Component;\nmessage Hello(i32x a);\n"
                    "export func void Main(Gui_Component gui) { gui << Hello 1; }\n"),
            "'1' : expecting '('");
  EXPECT_EQ(ErrorOf("class Gui_Component;\nmessage Hello(i32x a, szx b);\nextern func i32x Gui_Post(Gui_Component c, szx name, ..);\n"
                    "export func void Main(Gui_Component gui) { gui << Hello(1); }\n"),
            "expecting ',', got ')'.");
}

TEST_F(CompilerCodeTest, MessagesTakeTheNameAndTheirArguments) {
  // The message call pushes the name, then its arguments: n + 2 values
  // with the target.
  ASSERT_TRUE(Compile("class Net_Client;\nextern func i32x NetClient_Send(Net_Client c, szx name, ..);\n"
                      "message Pair(i32x a, szx b);\n"
                      "export func void Main(Net_Client net) { net << Pair(1, \"b\"); }\n"))
      << report_;
  bool found = false;
  // Every OpCallNative in the image is checked. The send is the only native call Main makes.
  for (uint32_t i = 1; i < image_->Builder()->Pc(); ++i) {
    const ScriptInstruction* ins = image_->Image().Instruction(i);
    if (ins->op != OpCallNative) continue;
    found = true;
    // Word is the native's index, the one FindNative gives for NetClient_Send. Count is 4: net,
    // the name Pair, 1 and b.
    EXPECT_EQ(ins->operand.Word(), static_cast<uint32_t>(image_->Image().FindNative("NetClient_Send")));
    EXPECT_EQ(ins->operand.Count(), 4);
  }
  EXPECT_TRUE(found);
}

TEST_F(CompilerCodeTest, NativesTakeExtraArgumentsAfterTheirParameters) {
  // Count declares one parameter and .., so the three extra arguments are passed as well and the
  // native sees 4. 4.5 is accepted as a value of the last parameter's type, i32x, while a text
  // below is not.
  ASSERT_TRUE(Compile("extern func i32x Count(i32x first, ..);\n"
                      "export func i32x Main() { return Count(1, 2, 3, 4.5); }\n"))
      << report_;
  program_->Image().RegisterNative(nullptr, "Count", [](void*, ScriptMachine&, int32_t argc, ScriptValue*, ScriptValue* r) {
    r->SetInt(argc);
    return 0;
  });
  ScriptValue result;
  Run("Main", {}, &result);
  EXPECT_EQ(result.Int(), 4);
  // Arguments beyond the parameters take the last parameter's type.
  EXPECT_EQ(ErrorOf("extern func i32x Count(i32x first, ..);\n"
                    "export func i32x Main() { return Count(1, \"two\"); }\n"),
            "type checking error.");
  // A script function drops exactly its parameters: no extra arguments.
  EXPECT_EQ(ErrorOf("func i32x Count(i32x first, ..) { return first; }\n"
                    "export func i32x Main() { return Count(1, 2); }\n"),
            "expecting ')' in call to function Count, found ','.");
}

TEST_F(CompilerCodeTest, FunctionPointersHoldCodeAddresses) {
  // Sub is only declared when global takes its address, and its body comes later. The pointer is
  // then called through a global, a local and a parameter.
  ASSERT_TRUE(Compile("typedef func i32x Op(i32x, i32x);\n"
                      "func i32x Sub(i32x a, i32x b);\n"
                      "var Op global = Sub;\n"
                      "func i32x Sub(i32x a, i32x b) { return a - b; }\n"
                      "func i32x Call(Op f) { return f(10, 3); }\n"
                      "export func i32x Main() { var Op local = Sub; return global(5, 1) * 100 + local(9, 9) + Call(Sub); }\n"))
      << report_;
  ScriptValue result;
  Run("Main", {}, &result);
  // 407 = (5 - 1) * 100 + (9 - 9) + (10 - 3).
  EXPECT_EQ(result.Int(), 407);
}

TEST_F(CompilerCodeTest, ProgramSurvivesSaveAndLoad) {
  // The same program run from the compile-time image's bytes and again
  // after another save and load gives the same output.
  const std::string source =
      "typedef struct P { i32x x; f32x y; };\nclass C { var P p; var szx s; var i32x n[3]; };\n"
      "var szx title = Title;\nvar P gp;\n"
      "func f32x Scale(P p, f32x k) { p.y = p.y * k; return p.y; }\n"
      "export func void Main() {\n  var C c;\n  c = new C;\n  c.p.x = 3; c.p.y = 1.5; c.s = title; c.n[2] = 4;\n"
      "  FOO Scale(c.p, 2);\n  FOO c.p.y + c.n[2];\n  FOO c.s + \"!\";\n  delete c;\n}\n";
  ASSERT_TRUE(Compile(source)) << report_;
  const std::string first = Run("Main");
  // Scale doubles p.y to 3.0 and returns it. The next print is 7.0 = 3.0 + 4, so the change made
  // through Scale's parameter reached c.p.
  EXPECT_EQ(first, "3.000000\n7.000000\nTitle!\n");
  void* bytes = nullptr;
  size_t size = 0;
  // SaveToMemory allocates the bytes, and the test frees them with std::free right after loading.
  ASSERT_EQ(program_->SaveToMemory(&bytes, &size), 0);
  // again is a second machine, so the run below uses only what was loaded into it.
  ScriptVM again(block_, 0x1000);
  ASSERT_EQ(again.LoadFromMemory(bytes, size, "again.bxe"), 0);
  std::free(bytes);
  // The log is cleared so Printed holds only again's output, which must match the first run.
  log_->Clear();
  ASSERT_EQ(again.Call("Main", 0, nullptr, nullptr), 0);
  EXPECT_EQ(Printed(), first);
}

}  // namespace
