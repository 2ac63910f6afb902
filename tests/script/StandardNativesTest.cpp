/*
 * Exercises the standard script natives through a NativeHarness. The fixture declares every
 * standard name plus one near-miss, then registers the library through a ScriptStdLib whose
 * compile hook counts its calls; each test calls natives by name with ScriptValues it builds. Most
 * case tables run twice, once with text arguments copied and once lent, and both passes must give
 * the same results. A NativeLog captures what the natives write, which is how tests tell that a
 * limit or a bad argument was reported. The last test calls the formatting helpers directly with
 * buffers too small for their text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CrtRandom.h"
#include "script/Parser.h"
#include "script/ScriptArray.h"
#include "script/StandardNatives.h"
#include "NativeHarness.h"
#include "ValuePoolFixture.h"

namespace {

// Every name RegisterStandardNatives must bind: SetUp declares each one and BindsEveryNameExactly
// checks that each ends up bound.
const char* const kStandardNames[] = {
    "CompileScript", "isdebug", "isAIdebug", "isLoopTest", "GetBuildDate", "CheckObjectType",
    "GetObjectType", "print", "println", "strlen", "strcmp", "strfind", "strupr", "strlwr",
    "strncpy", "strcat", "ctoi", "itoc", "itoa", "itohex8", "atoi", "ftoa", "Formattedftoa",
    "GetHMS", "GetMonetary", "RemoveWhiteSpace", "GetNumeric", "atof", "rand", "randomize",
    "randomizetimer", "GetBit", "SetBit", "abs", "fabs", "fmod", "cos", "sin", "tan", "acos",
    "asin", "atan", "sqrt", "getratio", "getbetween", "MakeARGB", "GetAlpha", "GetRed",
    "GetGreen", "GetBlue"};

class StandardNativesTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    for (const char* name : kStandardNames) natives_.Declare({name});
    // "Print" differs from "print" only in case, so its staying unbound shows that names are
    // matched case for case.
    natives_.Declare({"Print"});  // a different name: must stay unbound
    RegisterStandardNatives(natives_.Vm(), lib_);
  }

  // The context is the address of compiles_, so each call through the hook raises compiles_ by
  // one.
  static void CountCompile(void* context) { ++*static_cast<int*>(context); }

  int compiles_ = 0;
  // The hook and &compiles_ travel together; the CompileScript call in BindsEveryNameExactly shows
  // up as compiles_ going from 0 to 1.
  ScriptStdLib lib_{&StandardNativesTest::CountCompile, &compiles_};
  NativeHarness natives_;
};

TEST_F(StandardNativesTest, BindsEveryNameExactly) {
  for (const char* name : kStandardNames) EXPECT_TRUE(natives_.IsBound(name)) << name;
  EXPECT_FALSE(natives_.IsBound("Print"));
  // CompileScript answers 0 and calls the hook exactly once.
  EXPECT_EQ(natives_.CallInt("CompileScript", {}), 0);
  EXPECT_EQ(compiles_, 1);
  for (const char* name : {"isdebug", "isAIdebug", "isLoopTest", "randomizetimer"})
    EXPECT_EQ(natives_.CallInt(name, {}), 0) << name;
  EXPECT_EQ(natives_.CallText("GetBuildDate", {}), "May 26 2003");
  EXPECT_EQ(natives_.CallInt("CheckObjectType", {IntValue(0), IntValue(7)}), 1);
}

TEST_F(StandardNativesTest, TextResults) {
  struct Case {
    const char* name;
    std::initializer_list<ScriptValue> args;
    const char* expected;
  };
  // itohex8 prints only the low 8 bits as two upper-case digits, so 256 gives 00 and -1 gives FF.
  // Formattedftoa takes a width and a precision: width 8 right-aligns "3.14" behind four spaces,
  // and width -6 left-aligns "2.5" ahead of three.
  const Case cases[] = {
      {"itohex8", {IntValue(10)}, "0A"},
      {"itohex8", {IntValue(255)}, "FF"},
      {"itohex8", {IntValue(256)}, "00"},
      {"itohex8", {IntValue(7)}, "07"},
      {"itohex8", {IntValue(-1)}, "FF"},
      {"itoa", {IntValue(-42)}, "-42"},
      {"itoa", {IntValue(INT_MIN)}, "-2147483648"},
      {"ftoa", {FloatValue(1.5f)}, "1.50000"},
      {"Formattedftoa", {FloatValue(3.14159f), IntValue(8), IntValue(2)}, "    3.14"},
      {"Formattedftoa", {FloatValue(2.5f), IntValue(-6), IntValue(1)}, "2.5   "},
      {"GetHMS", {FloatValue(3599.6f)}, "1h00'00"},
      {"GetHMS", {FloatValue(3725.0f)}, "1h02'05"},
      {"GetHMS", {FloatValue(125.4f)}, "2'05"},
      {"GetHMS", {FloatValue(59.6f)}, "1'00"},
      {"GetHMS", {FloatValue(7.2f)}, "7"},
      {"GetHMS", {FloatValue(0.0f)}, "0"},
      // Past 999 hours the text reads as the longest duration it can show.
      {"GetHMS", {FloatValue(1e9f)}, "999h59'59"},
      {"GetHMS", {FloatValue(3599999.0f)}, "999h59'59"},
      {"GetHMS", {FloatValue(3599998.6f)}, "999h59'59"},
      {"GetHMS", {FloatValue(3600000.0f)}, "999h59'59"},
      {"GetHMS", {FloatValue(INFINITY)}, "999h59'59"},
      {"GetHMS", {FloatValue(NAN)}, "0"},
      {"GetMonetary", {FloatValue(1234567.0f)}, "1 234 567"},
      {"GetMonetary", {FloatValue(0.5f)}, "0"},
      {"GetMonetary", {FloatValue(1234.5f)}, "1 234"},
      {"GetMonetary", {FloatValue(123.0f)}, " 123"},
      {"GetMonetary", {FloatValue(-1234.5f)}, "-1 234"},
      {"strncpy", {TextValue("abcdef"), IntValue(2), IntValue(3)}, "cde"},
      {"strncpy", {TextValue("abcdef"), IntValue(6), IntValue(3)}, ""},
      {"strncpy", {TextValue("abcdef"), IntValue(7), IntValue(3)}, "abcdef"},
      {"strncpy", {TextValue("abcdef"), IntValue(-1), IntValue(3)}, "abcdef"},  // unsigned position
      {"strncpy", {TextValue("abcdef"), IntValue(4), IntValue(10)}, "ef"},
      {"strncpy", {TextValue("abcdef"), IntValue(5), IntValue(1)}, "f"},
      {"strncpy", {TextValue("abcdef"), IntValue(0), IntValue(6)}, "abcdef"},
      {"strncpy", {TextValue("abcdef"), IntValue(7), IntValue(-1)}, "abcdef"},
      {"strcat", {TextValue("ab"), TextValue("cd")}, "abcd"},
      {"strcat", {ScriptValue(), TextValue("x")}, "x"},  // a null text is the empty text
      {"strupr", {TextValue("aBz1\xE9")}, "ABZ1\xE9"},
      {"strlwr", {TextValue("AbZ1\xC9")}, "abz1\xC9"},
      {"RemoveWhiteSpace", {TextValue(" a b\tc\n\xA0")}, "abc\xA0"},
      {"GetNumeric", {TextValue("a1-b2.3")}, "123"},
  };
  // The texts as copies, then lent to the natives that borrow them.
  for (bool lend : {false, true}) {
    // SetLendTexts switches text arguments between copies and borrowed texts, and every case must
    // give the same result either way.
    natives_.SetLendTexts(lend);
    for (const Case& c : cases)
      EXPECT_EQ(natives_.CallText(c.name, c.args), c.expected) << c.name << (lend ? " lent" : "");
  }
  // Back to copies, so the calls below do not depend on the last pass of the loop.
  natives_.SetLendTexts(false);
  // The filters keep at most 128 characters.
  std::string many(300, '7');
  // 300 digits come back as 128, the filters' limit.
  EXPECT_EQ(natives_.CallText("GetNumeric", {TextValue(many.c_str())}).size(), 128u);
  EXPECT_EQ(natives_.CallText("RemoveWhiteSpace", {TextValue(many.c_str())}).size(), 128u);
}

TEST_F(StandardNativesTest, IntAndFloatResults) {
  struct IntCase {
    const char* name;
    std::initializer_list<ScriptValue> args;
    int32_t expected;
  };
  // strcmp answers only -1, 0 or 1 and compares bytes as unsigned. strfind answers 1 when the word
  // equals a whole token split at any of the delimiter characters: "greyish grey" matches through
  // its second token, "bluegrey" does not. With no delimiters the whole text is the one token.
  // atoi clamps an overflowing number to INT_MAX or INT_MIN.
  const IntCase ints[] = {
      {"strlen", {TextValue("hello")}, 5},
      {"strlen", {ScriptValue()}, 0},
      {"strcmp", {TextValue("a"), TextValue("b")}, -1},
      {"strcmp", {TextValue("b"), TextValue("b")}, 0},
      {"strcmp", {TextValue("\xE9"), TextValue("z")}, 1},  // unsigned bytes
      {"strfind", {TextValue("a,b;c"), TextValue("b"), TextValue(",;")}, 1},
      {"strfind", {TextValue("a,b;c"), TextValue("ab"), TextValue(",;")}, 0},
      {"strfind", {TextValue(",,c,,"), TextValue("c"), TextValue(",")}, 1},
      {"strfind", {TextValue("abc"), TextValue("abc"), TextValue("")}, 1},
      {"strfind", {TextValue(""), TextValue(""), TextValue(",")}, 0},
      // The word inside a longer token first, then as a token of its own.
      {"strfind", {TextValue("greyish grey"), TextValue("grey"), TextValue(" ")}, 1},
      {"strfind", {TextValue("greyish bluegrey"), TextValue("grey"), TextValue(" ")}, 0},
      {"strfind", {TextValue("aaa aa"), TextValue("aa"), TextValue(" ")}, 1},
      {"strfind", {TextValue("a b"), TextValue("a b"), TextValue(" ")}, 0},  // never one token
      {"strfind", {TextValue("ab"), TextValue("b"), TextValue("")}, 0},
      {"ctoi", {IntValue(65)}, 65},
      {"itoc", {IntValue(-3)}, -3},
      {"atoi", {TextValue("  -17x")}, -17},
      {"atoi", {TextValue("abc")}, 0},
      {"atoi", {TextValue("99999999999")}, INT_MAX},
      {"atoi", {TextValue("-99999999999")}, INT_MIN},
      {"GetBit", {IntValue(12), IntValue(2)}, 4},
      {"GetBit", {IntValue(12), IntValue(34)}, 4},  // bit 34 is bit 2
      {"GetBit", {IntValue(INT_MIN), IntValue(31)}, INT_MIN},
      {"SetBit", {IntValue(12), IntValue(0), IntValue(1)}, 13},
      {"SetBit", {IntValue(13), IntValue(0), IntValue(0)}, 12},
      {"SetBit", {IntValue(0), IntValue(31), IntValue(1)}, INT_MIN},
      {"SetBit", {IntValue(12), IntValue(32), IntValue(1)}, 13},  // bit 32 is bit 0
      {"SetBit", {IntValue(0), IntValue(-1), IntValue(1)}, INT_MIN},  // bit -1 is bit 31
      {"abs", {IntValue(-5)}, 5},
      {"abs", {IntValue(INT_MIN)}, INT_MIN},
      {"MakeARGB", {IntValue(255), IntValue(1), IntValue(2), IntValue(3)}, static_cast<int32_t>(0xFF010203u)},
      {"MakeARGB", {IntValue(0), IntValue(0x1FF), IntValue(0), IntValue(0)}, 0x01FF0000},  // no masking
      {"GetAlpha", {IntValue(static_cast<int32_t>(0x80402010u))}, 0x80},
      {"GetRed", {IntValue(static_cast<int32_t>(0x80402010u))}, 0x40},
      {"GetGreen", {IntValue(static_cast<int32_t>(0x80402010u))}, 0x20},
      {"GetBlue", {IntValue(static_cast<int32_t>(0x80402010u))}, 0x10},
  };
  // The same copy-then-lend passes as for the text results.
  for (bool lend : {false, true}) {
    natives_.SetLendTexts(lend);
    for (const IntCase& c : ints)
      EXPECT_EQ(natives_.CallInt(c.name, c.args), c.expected) << c.name << (lend ? " lent" : "");
  }
  natives_.SetLendTexts(false);

  struct FloatCase {
    const char* name;
    std::initializer_list<ScriptValue> args;
    float expected;
  };
  // getratio places a value within a range and clamps the result to 0..1: 5 in 0..10 gives 0.5 and
  // -1 gives 0. A range of zero width, 3..3, gives 0. getbetween goes the other way: 0.25 of 0..8
  // is 2. fmod keeps the sign of the dividend, so -7 by 3 gives -1.
  const FloatCase floats[] = {
      {"getratio", {FloatValue(5), FloatValue(0), FloatValue(10)}, 0.5f},
      {"getratio", {FloatValue(-1), FloatValue(0), FloatValue(10)}, 0.0f},
      {"getratio", {FloatValue(10), FloatValue(0), FloatValue(10)}, 1.0f},
      {"getratio", {FloatValue(3), FloatValue(3), FloatValue(3)}, 0.0f},
      {"getbetween", {FloatValue(0.25f), FloatValue(0), FloatValue(8)}, 2.0f},
      {"fmod", {FloatValue(-7), FloatValue(3)}, -1.0f},
      {"fabs", {FloatValue(-2.5f)}, 2.5f},
      {"sqrt", {FloatValue(9)}, 3.0f},
      {"cos", {FloatValue(0)}, 1.0f},
      {"sin", {FloatValue(0)}, 0.0f},
      {"tan", {FloatValue(0)}, 0.0f},
      {"acos", {FloatValue(1)}, 0.0f},
      {"asin", {FloatValue(1)}, static_cast<float>(M_PI / 2)},
      {"atan", {FloatValue(1)}, static_cast<float>(M_PI / 4)},
      {"atof", {TextValue("2.5e1")}, 25.0f},
  };
  for (bool lend : {false, true}) {
    natives_.SetLendTexts(lend);
    for (const FloatCase& c : floats)
      EXPECT_FLOAT_EQ(natives_.CallFloat(c.name, c.args), c.expected) << c.name << (lend ? " lent" : "");
  }
  natives_.SetLendTexts(false);
}

// Arguments at the edges of what the natives take give the right figure: a
// negative duration keeps its minutes, a zero amount has no sign, a bit
// number outside 0 to 31 names the bit it is modulo 32.
TEST_F(StandardNativesTest, ArgumentsAtTheEdgesGiveTheRightFigure) {
  struct TextCase {
    const char* name;
    std::initializer_list<ScriptValue> args;
    const char* expected;
  };
  // A negative duration is its magnitude's text with a minus in front: -125.4 reads "-2'05". A
  // value that rounds to zero, such as -0.3, loses its sign, and so does GetMonetary's -0.4.
  const TextCase texts[] = {
      {"GetHMS", {FloatValue(-125.4f)}, "-2'05"},
      {"GetHMS", {FloatValue(-3725.0f)}, "-1h02'05"},
      {"GetHMS", {FloatValue(-7.2f)}, "-7"},
      {"GetHMS", {FloatValue(-0.3f)}, "0"},
      {"GetHMS", {FloatValue(-0.0f)}, "0"},
      {"GetHMS", {FloatValue(-1.0e38f)}, "-999h59'59"},
      {"GetHMS", {FloatValue(-INFINITY)}, "-999h59'59"},
      {"GetMonetary", {FloatValue(-2147483648.0f)}, "-2 147 483 648"},
      {"GetMonetary", {FloatValue(-0.0f)}, "0"},
      {"GetMonetary", {FloatValue(-0.4f)}, "0"},
      {"GetMonetary", {FloatValue(-1.0f)}, "-1"},
      // An int handed where the amount's float is declared reads as its
      // bits: INT_MIN's are a negative zero.
      {"GetMonetary", {IntValue(INT_MIN)}, "0"},
  };
  // The log gathers what natives write while it lives; taking it empty after all these cases shows
  // that none of these edge arguments is reported.
  NativeLog log;
  for (const TextCase& c : texts) EXPECT_EQ(natives_.CallText(c.name, c.args), c.expected) << c.name;
  EXPECT_EQ(log.Take(), "");

  // A bit number is taken modulo 32, silently: every int names a bit.
  struct BitCase {
    const char* name;
    std::initializer_list<ScriptValue> args;
    int32_t expected;
  };
  // Only the low 5 bits of the bit number count. -1 and INT_MAX both name bit 31, INT_MIN names
  // bit 0, and -33, whose low bits are 11111, names bit 31 too, so clearing it in -1 leaves
  // INT_MAX. SetBit(5, 31, 1) is 5 | 0x80000000, which is -2147483643.
  const BitCase bits[] = {
      {"GetBit", {IntValue(5), IntValue(0)}, 1},
      {"GetBit", {IntValue(INT_MIN), IntValue(31)}, INT_MIN},
      {"GetBit", {IntValue(5), IntValue(32)}, 1},
      {"GetBit", {IntValue(-1), IntValue(-1)}, INT_MIN},
      {"GetBit", {IntValue(-1), IntValue(INT_MIN)}, 1},
      {"GetBit", {IntValue(4), IntValue(INT_MAX)}, 0},
      {"SetBit", {IntValue(5), IntValue(31), IntValue(1)}, -2147483643},
      {"SetBit", {IntValue(5), IntValue(-1), IntValue(1)}, -2147483643},
      {"SetBit", {IntValue(5), IntValue(32), IntValue(0)}, 4},
      {"SetBit", {IntValue(-1), IntValue(-33), IntValue(0)}, INT_MAX},
  };
  for (const BitCase& c : bits) EXPECT_EQ(natives_.CallInt(c.name, c.args), c.expected) << c.name;
  EXPECT_EQ(log.Take(), "");
}

// "itoa" and "ftoa" write what "%d" and "%5.5f" write, for every kind of
// number: signs, zeros, the ends of the ranges, NaNs and infinities,
// values halfway between two five-decimal texts, and a sweep of bit
// patterns.
TEST_F(StandardNativesTest, NumberTextsMatchPrintf) {
  std::vector<float> floats = {0.0f, -0.0f, 1.0f / 64, 3.0f / 64, -5.0f / 128, 0.5f, 2.5f,
                               1e-6f, 4e-6f, 5e-6f, 123456.789f, -0.000004f, 1e-45f, FLT_MIN,
                               FLT_MAX, -FLT_MAX, NAN, -NAN, INFINITY, -INFINITY};
  std::vector<int32_t> ints = {0, -1, 1, 9, 10, -10, INT_MAX, INT_MIN, 1000000};
  uint32_t bits = 12345;
  for (int i = 0; i < 4000; ++i) {
    // A fixed-seed linear congruential step, so the 4000 patterns are the same on every run.
    bits = bits * 1664525u + 1013904223u;
    float f;
    // The raw bits read as a float reach NaNs, infinities and subnormals as well as ordinary
    // values.
    std::memcpy(&f, &bits, 4);
    floats.push_back(f);
    // Multiples of 1/64 are exact, and those with odd numerators end in a 5 at the sixth decimal,
    // which puts them halfway between two five-decimal texts.
    floats.push_back(static_cast<float>(static_cast<int32_t>(bits) % 100000) / 64.0f);
    ints.push_back(static_cast<int32_t>(bits));
  }
  char expected[64];
  for (float f : floats) {
    // The float is widened to double, as printf receives any float, so ftoa must match the double
    // printing of the same value.
    std::snprintf(expected, sizeof expected, "%5.5f", static_cast<double>(f));
    // ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(natives_.CallText("ftoa", {FloatValue(f)}), expected) << f;
  }
  for (int32_t i : ints) {
    std::snprintf(expected, sizeof expected, "%d", i);
    ASSERT_EQ(natives_.CallText("itoa", {IntValue(i)}), expected) << i;
  }
}

TEST_F(StandardNativesTest, RandomFollowsTheSharedGenerator) {
  // Seeding with 1 fixes the sequence, so the draws below have known values.
  EXPECT_EQ(natives_.CallInt("randomize", {IntValue(1)}), 0);
  EXPECT_EQ(natives_.CallInt("rand", {IntValue(100)}), 41);
  EXPECT_EQ(natives_.CallInt("rand", {IntValue(100000)}), 18467);
  {
    NativeLog log;
    // rand of 0 gives 0, says so, and draws nothing.
    EXPECT_EQ(natives_.CallInt("rand", {IntValue(0)}), 0);
    EXPECT_NE(log.Take().find("rand"), std::string::npos);
  }
  EXPECT_EQ(natives_.CallInt("rand", {IntValue(100000)}), 6334);
  // The simulation's draws and the scripts' share one sequence.
  natives_.CallInt("randomize", {IntValue(1)});
  // After reseeding, the platform generator yields the value the script's first rand gave, so both
  // read one shared state.
  EXPECT_EQ(platform::CrtRand(), 41);
  EXPECT_EQ(natives_.CallInt("rand", {IntValue(-100000)}), 18467);  // sign of the draw
}

TEST_F(StandardNativesTest, LimitsGiveEmptyTextAndALogLine) {
  NativeLog log;
  std::string big(20000, 'a');
  // Two 20000-byte texts together pass the 32767-character limit: strcat refuses the whole result
  // and logs its name.
  EXPECT_EQ(natives_.CallText("strcat", {TextValue(big.c_str()), TextValue(big.c_str())}), "");
  EXPECT_NE(log.Take().find("strcat"), std::string::npos);
  // 32766 characters plus one make exactly 32767, which still fits and logs nothing.
  std::string exact(32767 - 1, 'b');
  EXPECT_EQ(natives_.CallText("strcat", {TextValue(exact.c_str()), TextValue("c")}).size(), 32767u);
  EXPECT_TRUE(log.Take().empty());

  std::string huge(40000, 'x');
  // strncpy cuts an over-long copy to 32767 characters instead of refusing it, but still logs.
  EXPECT_EQ(natives_.CallText("strncpy", {TextValue(huge.c_str()), IntValue(0), IntValue(40000)}).size(),
            32767u);
  EXPECT_NE(log.Take().find("strncpy"), std::string::npos);
  // A negative count gives the empty text and a log line.
  EXPECT_EQ(natives_.CallText("strncpy", {TextValue("abc"), IntValue(0), IntValue(-2)}), "");
  EXPECT_NE(log.Take().find("strncpy"), std::string::npos);

  struct Case {
    int32_t width, precision;
    float x;
  };
  // Widths of 100, -100 and INT_MIN, precisions of -1 and 70, and 1e30 at precision 40 are each
  // refused with the empty text and a log line; a width of 63 with precision 0 still gives 63
  // characters.
  const Case refused[] = {{100, 2, 1.0f}, {-100, 2, 1.0f}, {8, -1, 1.0f}, {8, 70, 1.0f},
                          {8, 40, 1e30f}, {INT_MIN, 2, 1.0f}};
  for (const Case& c : refused) {
    EXPECT_EQ(natives_.CallText("Formattedftoa", {FloatValue(c.x), IntValue(c.width), IntValue(c.precision)}), "")
        << c.width << "." << c.precision;
    EXPECT_NE(log.Take().find("Formattedftoa"), std::string::npos);
  }
  EXPECT_EQ(natives_.CallText("Formattedftoa", {FloatValue(1.0f), IntValue(63), IntValue(0)}).size(), 63u);

  // An amount of 1e25 has too many digits and is refused with a log line.
  EXPECT_EQ(natives_.CallText("GetMonetary", {FloatValue(1e25f)}), "");
  EXPECT_NE(log.Take().find("GetMonetary"), std::string::npos);
  // 20 digits, the point and 2 decimals: 23 characters still fit.
  EXPECT_EQ(natives_.CallText("GetMonetary", {FloatValue(5e19f)}), "50 000 001 002 043 867 136");
  // 1e20 has 21 digits, one more than still fits, so it is refused.
  EXPECT_EQ(natives_.CallText("GetMonetary", {FloatValue(1e20f)}), "");
  // An infinity or NaN is no amount: no letters cut into digit groups.
  for (float x : {INFINITY, -INFINITY, NAN, -NAN}) {
    EXPECT_EQ(natives_.CallText("GetMonetary", {FloatValue(x)}), "") << x;
    EXPECT_NE(log.Take().find("GetMonetary"), std::string::npos);
  }
}

TEST_F(StandardNativesTest, PrintWritesTheTextUnchanged) {
  NativeLog log;
  // print returns no value and writes its text as given: the percent signs are not read as format
  // directives.
  ScriptValue r = natives_.Call("print", {TextValue("100% sure %s")});
  EXPECT_EQ(r.Type(), SVT_NONE);
  natives_.Call("println", {TextValue("done")});
  // print adds nothing after its text and println adds one newline, so the two writes run
  // together.
  EXPECT_EQ(log.text, "100% sure %sdone\n");
}

TEST_F(StandardNativesTest, ObjectTypeComesFromTheFirstTypeName) {
  // Records come from the run state's array table, the same one the natives read from.
  ScriptArrayTable& arrays = natives_.Vm().Machine().RunState().arrays;
  ScriptValue* horse = arrays.New(4);
  ASSERT_NE(horse, nullptr);
  horse[0].SetInt(7);
  // The first type-name value in the record decides the answer: the int in slot 0 is passed over
  // and "Other" in slot 3 is never reached.
  horse[2].SetTypeName("Cheval");
  horse[3].SetTypeName("Other");
  ScriptValue object;
  object.SetVmObject(horse);
  EXPECT_EQ(natives_.CallText("GetObjectType", {object}), "Cheval");

  ScriptValue* plain = arrays.New(2);
  object.SetVmObject(plain);
  // A record holding no type name gives this fixed text instead of an empty one.
  EXPECT_EQ(natives_.CallText("GetObjectType", {object}), "not a dynamic type");

  // Only the first 128 values are searched.
  ScriptValue* longRecord = arrays.New(200);
  longRecord[150].SetTypeName("Late");
  object.SetVmObject(longRecord);
  EXPECT_EQ(natives_.CallText("GetObjectType", {object}), "not a dynamic type");

  // Handles, ints and deleted records are no objects: the result stays empty.
  NativeLog log;
  object.SetObjectHandle(12345);
  // A handle, a plain int and a freed record give no value at all, unlike the records above; the
  // one log take afterwards shows at least one of them was reported.
  EXPECT_EQ(natives_.Call("GetObjectType", {object}).Type(), SVT_NONE);
  EXPECT_EQ(natives_.Call("GetObjectType", {IntValue(99)}).Type(), SVT_NONE);
  object.SetVmObject(horse);
  ASSERT_TRUE(arrays.Free(horse));
  EXPECT_EQ(natives_.Call("GetObjectType", {object}).Type(), SVT_NONE);
  EXPECT_NE(log.Take().find("GetObjectType"), std::string::npos);
  // The remaining records are freed; horse was already freed above.
  arrays.Free(plain);
  arrays.Free(longRecord);
}

TEST_F(StandardNativesTest, CompileScriptSetsTheFacadesRequest) {
  NativeLog quiet;  // the facade reports that it found no program
  Parser parser("no-such-script.bnd", "no-such-script.bxe", 64, 64, 64, nullptr, false);
  // Registering this library on the harness's VM makes CompileScript reach this parser instead of
  // the fixture's counting hook.
  ScriptStdLib lib(&parser);
  lib.Register(natives_.Vm());
  EXPECT_FALSE(parser.CompileRequested());
  EXPECT_EQ(natives_.CallInt("CompileScript", {}), 0);
  EXPECT_TRUE(parser.CompileRequested());
  // Without a facade the request is only logged.
  ScriptStdLib alone;
  alone.Register(natives_.Vm());
  NativeLog log;
  EXPECT_EQ(natives_.CallInt("CompileScript", {}), 0);
  EXPECT_NE(log.Take().find("CompileScript"), std::string::npos);
}

// The direct formatters return false and leave the empty string when the text does not fit:
// "1h02'05" needs 8 bytes with its terminator, twice the 4 on offer.
TEST(StandardFormats, DirectCallsFitTheirBuffers) {
  char small[4];
  EXPECT_FALSE(FormatHms(3725.0f, small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(FormatMonetary(1234567.0f, small, sizeof small));
  EXPECT_STREQ(small, "");
  char ok[16];
  // "-5" and its terminator fit easily in 16 bytes, so the call succeeds and writes the amount
  // with its sign.
  EXPECT_TRUE(FormatMonetary(-5.0f, ok, sizeof ok));
  EXPECT_STREQ(ok, "-5");
}

}  // namespace
