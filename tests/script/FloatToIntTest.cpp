// A real becomes an int by one rule wherever the conversion happens: an
// initial value (global or local), an assignment of a real constant, a real
// variable assigned to an int at run time, and a value set as a number.
// Truncation toward zero; values past the int range saturate, NaN gives 0.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/TruncateToInt.h"
#include "script/ScriptValue.h"
#include "tests/script/CompilerFixture.h"

namespace {

using FloatToIntTest = CompilerFixture;

struct ConversionCase {
  const char* literal;  // a real as the source writes it
  int32_t expected;
};

const ConversionCase kConversions[] = {
    {"2.9", 2},
    {"-2.9", -2},
    {"0.5", 0},
    {"-0.5", 0},
    {"1e-40", 0},
    {"16777217.0", 16777216},        // held as a float first
    {"2147483520.0", 2147483520},    // the largest float below 2 to the 31
    {"2147483648.0", INT_MAX},       // 2 to the 31: one past the range
    {"3e9", INT_MAX},
    {"3.4e38", INT_MAX},
    {"-2147483648.0", INT_MIN},      // the range's own end
    {"-2147483904.0", INT_MIN},      // the next float down
    {"-3e9", INT_MIN},
    {"-3.4e38", INT_MIN},
};

// The same literal through every path: a global's and a local's initial
// value, an assignment, and a float variable assigned to an int.
TEST_F(FloatToIntTest, EveryPathGivesTheSameInt) {
  for (const ConversionCase& c : kConversions) {
    SCOPED_TRACE(c.literal);
    const std::string lit = c.literal;
    const std::string source = "var i32x g = " + lit +
                               ";\n"
                               "export func void Main() {\n"
                               "  var i32x a = " + lit + ";\n"
                               "  var i32x b;\n"
                               "  var i32x c;\n"
                               "  var f32x f = " + lit + ";\n"
                               "  b = " + lit + ";\n"
                               "  c = f;\n"
                               "  FOO g;\n  FOO a;\n  FOO b;\n  FOO c;\n"
                               "}\n";
    ASSERT_TRUE(Compile(source)) << report_;
    const std::string n = std::to_string(c.expected) + "\n";
    EXPECT_EQ(Run("Main"), n + n + n + n);
    EXPECT_TRUE(faults_.empty());

    const float f = std::strtof(c.literal, nullptr);
    EXPECT_EQ(TruncateToInt(f), c.expected);
    ScriptValue v;
    v.SetNumber(SVT_INT, f);
    EXPECT_EQ(v.Int(), c.expected);
  }
}

// Values no literal writes, computed at run time: the infinities saturate
// like the finite values past the range, and NaN gives 0.
TEST_F(FloatToIntTest, InfinitiesSaturateAndNanGivesZero) {
  ASSERT_TRUE(Compile("export func void Main() {\n"
                      "  var f32x big = 3.0e38;\n"
                      "  var f32x ten = 10.0;\n"
                      "  var f32x inf;\n"
                      "  var f32x nan;\n"
                      "  var i32x i;\n"
                      "  inf = big * ten;\n"
                      "  i = inf;\n  FOO i;\n"
                      "  i = -inf;\n  FOO i;\n"
                      "  nan = inf - inf;\n"
                      "  i = nan;\n  FOO i;\n"
                      "}\n"))
      << report_;
  EXPECT_EQ(Run("Main"), std::to_string(INT_MAX) + "\n" + std::to_string(INT_MIN) + "\n0\n");
  EXPECT_TRUE(faults_.empty());
  EXPECT_EQ(TruncateToInt(NAN), 0);
  EXPECT_EQ(TruncateToInt(-NAN), 0);
  EXPECT_EQ(TruncateToInt(INFINITY), INT_MAX);
  EXPECT_EQ(TruncateToInt(-INFINITY), INT_MIN);
}

}  // namespace
