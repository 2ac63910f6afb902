// Every compile error stops the compilation at once with its text; a table
// of sources, each with exactly one fault, and the text it must report.
#include <cstdio>

#include "tests/script/CompilerFixture.h"
#include "tests/script/TestValues.h"

namespace {

// A source with one fault, and the exact text of the error it must stop on.
struct ErrorCase {
  const char* source;
  const char* text;
};

// Wraps statements into a function with a few variables to work on.
std::string InMain(const std::string& body) {
  return "typedef struct Point { i32x x; i32x y; };\n"
         "class Node { var i32x value; var Node next; };\n"
         "class Other { var i32x value; };\n"
         "message Hello(i32x a, szx b);\n"
         "func i32x Add(i32x a, i32x b) { return a + b; }\n"
         "func void Move(Point p) { p.x = 1; }\n"
         "export func void Main() {\n"
         "  var i32x i, arr[2];\n"
         "  var i32x dyn[];\n"
         "  var szx s;\n"
         "  var Point p;\n"
         "  var Node n;\n" +
         body + "\n}\n";
}

// Each row of the tables below runs ReportsTheFirstError once, read through GetParam.
class CompilerErrorTest : public CompilerFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompilerErrorTest, ReportsTheFirstError) {
  const ErrorCase& c = GetParam();
  std::string source = c.source;
  // rfind from position 0 can only match at the start, so this tests for the @ prefix.
  if (source.rfind("@", 0) == 0) source = InMain(source.substr(1));
  // ErrorOf compiles and gives the error text, which is compared whole. Any change of wording in
  // the compiler fails here.
  EXPECT_EQ(ErrorOf(source), c.text) << source;
  // One report line, in the report format.
  EXPECT_NE(report_.find("test.bnd("), std::string::npos);
  EXPECT_NE(report_.find("): error ["), std::string::npos);
  // A failed compile never also prints the success line.
  EXPECT_EQ(log_->text.find("*** Compiling ok."), std::string::npos);
}

// A leading "@" puts the text into the body of Main (see InMain).
const ErrorCase kDeclarationErrors[] = {
    {"extern var i32x a;", "Expecting func, got 'var'."},
    {"export i32x a;", "Expecting func, got 'i32x'."},
    {"42", "Unexpected 42."},
    {"var nosuch x;", "Expecting a type name, got 'nosuch'."},
    {"var i32x 5;", "expecting an identifier instead of '5'."},
    {"var i32x a; var i32x a;", "a function or variable already defined with that name."},
    {"var i32x a[3 4];", "expecting a closing bracket (']') instead of '4' ."},
    {"var i32x a[x];", "incorrect array declaration."},
    {"var i32x a = -x;", "expecting a number, not 'x'."},
    {"var i32x a = \"s\";", "Expecting a valid initial value, not 's'."},
    {"var boolx b = true;", "This identifer isn't a function pointer."},
    {"typedef func i32x F(i32x); var F f = nosuch;", "'nosuch' is not declared!"},
    {"typedef func i32x F(i32x); func szx G() { return \"\"; } var F f = G;",
     "'G': type does not match with 'f'"},
    {"typedef func i32x F(i32x); var F f; var F g = f;", "'f': is a pointer to a function, not a function name."},
    {"var i32x a b;", "expecting an indentifier list instead of 'b' (check your variables declarations)."},
    {"func void f(.. i32x a) { }", "expecting '(' instead of 'i32x'"},
    {"var i32x g; func void f(i32x g) { }", "identifier 'g' already defined."},
    {"func void f(i32x a i32x b) { }",
     "expecting an indentifier list instead of 'i32x' (check your variables declarations)."},
    {"func void f(nosuch a) { }", "Expecting a type name, got 'nosuch'."},
    {"typedef struct S { i32x a; }; func S f() { }",
     "Returning a complex type is not permited (no structures, no table)."},
    {"func nosuch f() { }", "Expecting a type name, got 'nosuch'."},
    {"func i32x 5() { }", "Unexpected 5."},
    {"func void f() { } func void f() { }", "'f' function already defined..."},
    {"var i32x f; func void f() { }", "'f' is a function pointer"},
    {"typedef struct T { i32x a; }; func void T() { }",
     "'T' type already defined with that name. This function probably already has a body"},
    {"func void f;", "expecting '(', not ';'."},
    {"func i32x f(i32x a); func szx f(i32x a) { return \"\"; }",
     "'f' function type changed since its prototype declaration."},
    {"func i32x f(i32x a); func i32x f(szx a) { return 1; }", "'f' function is not coherent with predeclaration"},
    {"func i32x f(i32x a); func i32x f(i32x a, i32x b) { return 1; }",
     "'f' function is not coherent with predeclaration"},
    {"extern func void f() { }", "external function 'f' can not have body"},
    {"func void f() x", "expecting '}' or ';', not 'x'."},
    {"include foo", "Expecting a string constant, not foo."},
    {"func void f(); export func void Main() { f(); }", "'f' function is used but has no body."},
    {"func void a(); func void f(); export func void Main() { a(); f(); a(); f(); } func void a() { }",
     "'f' function is used but has no body."},
    {"var i32x g; export func void Main() { var i32x g; }", "g function or variable already defined with that name."},
    // A function named as a value, not called, needs its body all the same.
    {"typedef func void F(); func void f(); func void g(F p) { } export func void Main() { g(f); }",
     "'f' function is used but has no body."},
};
// Rows of this table run with the Declarations prefix in their test names.
INSTANTIATE_TEST_SUITE_P(Declarations, CompilerErrorTest, ::testing::ValuesIn(kDeclarationErrors));

// Texts take + only with a text on the right, and - not at all. dyn == 0 is refused, though an
// object compared with 0 compiles in ComparisonVariantFollowsTheLeftType. A char constant is
// unexpected in an expression, though it is a valid global initial value in
// GlobalsKeepExactIntegersAndFloats.
const ErrorCase kExpressionErrors[] = {
    {"@FOO \"a\" - \"b\";", "The type of the expression is not correct."},
    {"@FOO \"a\" + 1;", "type checking error."},
    {"@FOO 5 % 2.0;", "Expecting an integral type (integers...)."},
    {"@FOO 5.0 % 2;", "Expecting an integral type (integers...)."},
    {"@FOO -\"a\";", "Cannot negate a value that is not a number."},
    {"@FOO ~1.5;", "Type checking error: expecting an integer."},
    {"@FOO (1 + 2;", "expecting ')', got ';'."},
    {"@FOO nosuch;", "unknown identifier 'nosuch'"},
    {"@FOO Hello(1, \"x\");", "'Hello' : is not a function"},
    {"@FOO p;", "Can't use a standalone compound variable."},
    {"@FOO Hello;", "Can't use a standalone compound variable."},
    {"@FOO n.value + p;", "Can't use a standalone compound variable."},
    {"@FOO - -1;", "unexpected -!"},
    {"@FOO 'c';", "unexpected 'c'!"},
    {"@FOO i[0];", "The variable 'i' is not an array."},
    {"@FOO arr[0;", "Expecting ']', got ;."},
    {"@FOO i.x;", "The variable 'i' is not a structure or a class."},
    {"@FOO p.z;", "The structure have no member z."},
    {"@FOO n.z;", "The structure have no member z."},
    {"@FOO i();", "The 'i' identifier is not a function or a pointer to a function."},
    {"@FOO Add(1);", "expecting ',', got ')'."},
    {"@FOO Add(1, 2, 3);", "expecting ')' in call to function Add, found ','."},
    {"@FOO Add(1, \"x\");", "type checking error."},
    {"@Move(5);", "expecting an identifier got '5'."},
    {"@Move(i);", "type checking error."},
    {"@Move(p.q);", "The structure have no member q."},
    {"@FOO dyn == 0;", "type checking error."},
    {"@FOO 1 || \"a\";", "type checking error."},
    {"@FOO \"a\" && 1;", "type checking error."},
};
INSTANTIATE_TEST_SUITE_P(Expressions, CompilerErrorTest, ::testing::ValuesIn(kExpressionErrors));

// An assignment needs = or << after its target. new takes only a class or a dynamic array of the
// target's type. A return must match the function's type: the int 1 is refused for boolx, though
// assigning an i32x to a boolx compiles. The last row leaves Main's brace open.
const ErrorCase kStatementErrors[] = {
    {"@5;", "Unexpected 5."},
    {"@i = 1 2;", "'2' : Expecting ';'"},
    {"@i = \"s\";", "bad type in affectation to i."},
    {"@i + 1;", "'=' or '<<' expected, got +."},
    {"@Add(1, 2) x", "';' expected, got x."},
    {"@Hello(1, \"x\");", "'Hello' : is not a function"},
    {"@nosuch = 1;", "unknown identifier 'nosuch'"},
    {"@Add = 1;", "'Add' is not a variable."},
    {"@i = new i32x;", "not a class or a dynamic array"},
    {"@n = new Other;", "Type mismatch (Other)."},
    {"@n = new nosuch;", "Expecting a type name, got 'nosuch'."},
    {"@dyn = new i32x 4;", "Expecting an array, got '4'."},
    {"@dyn = new i32x[4;", "Expecting an array, got ';'."},
    {"@n << Hello(1, \"x\");", "Wrong type, expecting a Client or a component..."},
    {"@delete i;", "can not delete  (not an object or a dynamic array)';'"},
    {"@delete nosuch;", "unknown identifier 'nosuch'"},
    {"@delete n n;", "Expecting semi colon, got 'n'."},
    {"@FOO 1 2;", "'2' : Expecting ';'"},
    {"@if i FOO 1;", "Expecting '(', got 'i'."},
    {"@while i FOO 1;", "expecting '(', got 'i'."},
    {"@while (i) && (i) FOO 1;", "Unexpected &&."},
    {"@if (i) }", "Unexpected }."},
    {"@return 1;", "Please, pay attention to the return types..."},
    {"func boolx F() { return 1; }", "Please, pay attention to the return types..."},
    {"func i32x F() { return 1 2; }", "expecting a semi colon after a return, got '2'."},
    {"func i32x F() { return; }", "unexpected ;!"},
    {"@assert x;", "expecting '(', not 'x'."},
    {"@assert(x);", "Expecting '(', got 'x'."},
    {"@assert((1) 2);", "Expecting ',', got '2'."},
    {"@assert((1), 2);", "Expecting string"},
    {"@assert((1), \"m\";", "Expecting ')', got ';'."},
    {"@assert((1), \"m\") x", "Expecting ')', got 'x'."},
    {"@assert((nosuch), \"m\");", "unknown identifier 'nosuch'"},
    {"@var i32x i;", "i function or variable already defined with that name."},
    {"export func void Main() { FOO 1;", "Unexpected EOF."},
};
INSTANTIATE_TEST_SUITE_P(Statements, CompilerErrorTest, ::testing::ValuesIn(kStatementErrors));

// Rows for declaring messages, interfaces, classes, typedefs of types, function types and
// structures. For most of them a name already held by a variable, or a built-in type's name, is
// refused.
const ErrorCase kTypeErrors[] = {
    {"message 5", "expecting a valid type name (identifier), got '5'."},
    {"var i32x M; message M(i32x a);", "there is allready a symbol with that name : 'M'."},
    {"message M;", "expecting a '(', not';'."},
    {"message M(i32x a) x", "expecting a semicolon, got 'x'."},
    {"message M(nosuch a);", "Expecting a type name, got 'nosuch'."},
    {"interface 5", "Expecting an identifier"},
    {"var i32x I; interface I { }", "there is already a symbol with that name : 'I'."},
    {"interface i32x { }", "there is already a type with that name : 'i32x'."},
    {"interface I ;", "';' : expecting '{'"},
    {"interface I { 5 }", "Expecting a function pointer here, found '5'."},
    {"interface I { nosuch Entry; }", "Unknown identifier 'nosuch' found."},
    {"var i32x v; interface I { v Entry; }", "Expecting a function pointer type."},
    {"func void F() { } interface I { F 5; }", "Expecting an identifier, not '5'."},
    {"func void F() { } interface I { F Entry }", "Expecting a semicolon (';') not '}'."},
    {"class 5", "Expecting an identifier"},
    {"var i32x C; class C;", "there is already a symbol with that name : 'C'."},
    {"class C { i32x a; };", "expecting var or func got 'i32x'."},
    {"class C { var i32x a; }", "expecting a semicolon, got 'EOF'."},
    {"class C x", "expecting an open accolade, not'x'."},
    {"class i32x;", "there is already a type with that name : 'i32x'."},
    {"typedef nosuch X;", "undefined type 'nosuch'."},
    {"typedef i32x 5;", "expecting a valid type name (identifier), got '5'."},
    {"var i32x X; typedef i32x X;", "there is allready a symbol with that name : 'X'."},
    {"typedef i32x f32x;", "there is allready a type with that name : 'f32x'."},
    {"typedef i32x X", "expecting a semicolon, got 'EOF'."},
    {"typedef func 5", "Expecting an identifier"},
    {"typedef func nosuch F();", "undefined type 'nosuch'."},
    {"typedef func i32x 5();", "expecting a valid type name (identifier), got '5'."},
    {"var i32x F; typedef func i32x F();", "there is allready a symbol with that name : 'F'."},
    {"typedef func i32x F;", "expecting a '(', not';'."},
    {"typedef func i32x F(5);", "expecting a valid type name, not'5'."},
    {"typedef func i32x F(nosuch);", "undefined type 'nosuch'."},
    {"typedef func i32x F(i32x a b);", "expecting a ',' or a ')' here, not'b'."},
    {"typedef func i32x F(i32x) x", "expecting a semicolon, got 'x'."},
    {"typedef struct 5", "Expecting an identifier"},
    {"var i32x S; typedef struct S { i32x a; };", "there is already a symbol with that name : 'S'."},
    {"typedef struct S ;", "expecting a '{', not';'."},
    {"typedef struct S { var i32x a; };", "Expecting a type name, got 'var'."},
    {"typedef struct S { i32x a; } S x", "expecting a semicolon, got 'x'."},
    {"typedef 5", "'5' is not valid in a type definition."},
};
INSTANTIATE_TEST_SUITE_P(Types, CompilerErrorTest, ::testing::ValuesIn(kTypeErrors));

using CompilerLimitTest = CompilerFixture;

// Nesting without end is an error, not a blown stack.
TEST_F(CompilerLimitTest, DeepNestingIsAnError) {
  // 5000 open parentheses, or 5000 open braces, stop with the nesting error once past 200 levels,
  // instead of being followed all the way down.
  EXPECT_EQ(ErrorOf(InMain("FOO " + std::string(5000, '(') + "1;")),
            "The source is nested too deeply (more than 200 levels).");
  EXPECT_EQ(ErrorOf(InMain(std::string(5000, '{'))), "The source is nested too deeply (more than 200 levels).");
  // 150 levels, below the limit, still compile.
  std::string deep = std::string(150, '(') + "1" + std::string(150, ')');
  EXPECT_TRUE(Compile(InMain("FOO " + deep + ";"))) << report_;
  // Nested ifs count every level.
  std::string nested;
  // Each if without braces nests the next one, so 250 of them pass 200. The else-if chain of
  // ElseIfChainIsOneLevel, by contrast, counts as one level.
  for (int i = 0; i < 250; ++i) nested += "if (i == " + std::to_string(i) + ") ";
  EXPECT_EQ(ErrorOf(InMain(nested + "FOO 1;")), "The source is nested too deeply (more than 200 levels).");
}

// An integer literal is its value exactly, or an error that names it and
// where it stands: never a value wrapped to 32 bits. Behind a minus sign the
// range reaches -2147483648, in an expression and in an initial value.
TEST_F(CompilerLimitTest, IntegerLiteralsPastTheIntRangeAreErrors) {
  struct LiteralCase {
    const char* source;
    const char* printed;  // what Main prints, or null for an error
    const char* error;    // the error's text, or null when it compiles
    const char* column;   // where the report places it
  };
  // %s is replaced by the literal as the report names it.
  const char* const tooBig = "the integer constant '%s' is out of the int range (-2147483648 to 2147483647).";
  // A minus directly before the literal, even with a space between, extends the range to
  // -2147483648. Leading zeros do not count. In 1 - 2147483648 the minus is binary, so 2147483648
  // alone is out of range. Int literals for an f32x and for an array size are checked the same
  // way. The column is where the digits start, one past a minus, though the text includes the
  // sign.
  const LiteralCase cases[] = {
      {"FOO 2147483647;", "2147483647\n", nullptr, nullptr},
      {"FOO -2147483648;", "-2147483648\n", nullptr, nullptr},
      {"FOO - 2147483648;", "-2147483648\n", nullptr, nullptr},
      {"FOO 000000000002147483647;", "2147483647\n", nullptr, nullptr},
      {"FOO -2147483647 - 1;", "-2147483648\n", nullptr, nullptr},
      {"var i32x a = -2147483648; FOO a;", "-2147483648\n", nullptr, nullptr},
      {"var f32x f = -2147483648; FOO f;", "-2147483648.000000\n", nullptr, nullptr},
      {"FOO 2147483648;", nullptr, "2147483648", "[7]"},
      {"FOO 4294967297;", nullptr, "4294967297", "[7]"},
      {"FOO 99999999999999999999;", nullptr, "99999999999999999999", "[7]"},
      {"FOO -2147483649;", nullptr, "-2147483649", "[8]"},
      {"FOO 1 - 2147483648;", nullptr, "2147483648", "[11]"},
      {"var i32x a = 4294967295;", nullptr, "4294967295", "[16]"},
      {"var i32x a = -4294967297;", nullptr, "-4294967297", "[17]"},
      {"var f32x f = 4294967296;", nullptr, "4294967296", "[16]"},
      {"var i32x a[4294967297];", nullptr, "4294967297", "[14]"},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = std::string("export func void Main() {\n  ") + c.source + "\n}\n";
    if (c.error == nullptr) {
      ASSERT_TRUE(Compile(source)) << report_;
      EXPECT_EQ(Run("Main"), c.printed);
      continue;
    }
    // 256 bytes hold the format with the longest literal here, 20 digits.
    char text[256];
    std::snprintf(text, sizeof text, tooBig, c.error);
    EXPECT_EQ(ErrorOf(source), text);
    // The error is placed on the case's line, 2.
    EXPECT_EQ(errorLine_, 2u);
    // The report puts the column in brackets between error and the text.
    EXPECT_NE(report_.find("test.bnd(2): error " + std::string(c.column) + ": " + text), std::string::npos)
        << report_;
  }
}

// A real literal past the float range is an error that names it and where
// it stands, never an infinity; the largest float and a literal too small to
// hold (read as 0) compile. Behind a minus sign in an initial value the
// name carries the sign.
TEST_F(CompilerLimitTest, RealLiteralsPastTheFloatRangeAreErrors) {
  struct LiteralCase {
    const char* source;
    const char* error;   // the literal the error names, or null when it compiles
    const char* column;  // where the report places it
  };
  const char* const tooBig =
      "the real constant '%s' is out of the float range (-3.4028235e38 to 3.4028235e38).";
  // 3.40282356e38 rounds to the largest float and compiles, and 1e-50 compiles as 0. In an
  // expression the minus is not part of the literal, so -1e40 names 1e40 at the column after the
  // sign. In an initial value, -1e39 is named with its sign, with the column still after it. A
  // real literal for an i32x gets the same check.
  const LiteralCase cases[] = {
      {"FOO 3.4028235e38;", nullptr, nullptr},
      {"FOO 3.40282356e38;", nullptr, nullptr},  // rounds down to the largest float
      {"FOO 1e-50;", nullptr, nullptr},
      {"var f32x f = -3.4e38; FOO f;", nullptr, nullptr},
      {"FOO 1e40;", "1e40", "[7]"},
      {"FOO 1.0e999;", "1.0e999", "[7]"},
      {"FOO 3.5e38;", "3.5e38", "[7]"},
      {"FOO .5e39;", ".5e39", "[7]"},
      {"FOO -1e40;", "1e40", "[8]"},
      {"FOO 1 + 1e40;", "1e40", "[11]"},
      {"var f32x f = 1e39;", "1e39", "[16]"},
      {"var f32x f = -1e39;", "-1e39", "[17]"},
      {"var i32x a = 1.0e999;", "1.0e999", "[16]"},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = std::string("export func void Main() {\n  ") + c.source + "\n}\n";
    // Cases that compile are not run; only the compile is checked.
    if (c.error == nullptr) {
      EXPECT_TRUE(Compile(source)) << report_;
      continue;
    }
    char text[256];
    std::snprintf(text, sizeof text, tooBig, c.error);
    EXPECT_EQ(ErrorOf(source), text);
    EXPECT_EQ(errorLine_, 2u);
    EXPECT_NE(report_.find("test.bnd(2): error " + std::string(c.column) + ": " + text), std::string::npos)
        << report_;
  }
  // A global's initial value takes the same check.
  EXPECT_EQ(ErrorOf("var f32x g = 1e40;"),
            "the real constant '1e40' is out of the float range (-3.4028235e38 to 3.4028235e38).");
}

// An else-if chain is one level however many arms it has; each arm runs
// exactly when its condition is the first to hold, and a name declared in
// an arm stays visible to the arms after it, as when the chain is nested.
TEST_F(CompilerLimitTest, ElseIfChainIsOneLevel) {
  // The chain has 1000 arms, each printing ten times its index, then an else printing -1. FOO 7
  // after the chain checks that every arm leaves to the same place. 1000 arms would pass the
  // 200-level limit if each arm counted as a level.
  std::string chain = "export func void Pick(i32x i) {\n";
  for (int k = 0; k < 1000; ++k)
    chain += (k == 0 ? "  if (i == " : "  else if (i == ") + std::to_string(k) + ") { FOO " +
             std::to_string(k * 10) + "; }\n";
  chain += "  else { FOO -1; }\n  FOO 7;\n}\n";
  ASSERT_TRUE(Compile(chain)) << report_;
  // The runs take the first arm, a few early ones, 249 (past 200 arms), the last arm 999, and 1000
  // for the else.
  EXPECT_EQ(Run("Pick", {IntValue(0)}), "0\n7\n");
  EXPECT_EQ(Run("Pick", {IntValue(3)}), "30\n7\n");
  EXPECT_EQ(Run("Pick", {IntValue(4)}), "40\n7\n");
  EXPECT_EQ(Run("Pick", {IntValue(249)}), "2490\n7\n");
  EXPECT_EQ(Run("Pick", {IntValue(999)}), "9990\n7\n");
  EXPECT_EQ(Run("Pick", {IntValue(1000)}), "-1\n7\n");
  // a declared in the first arm is still visible in the next arm, so declaring it again there is
  // refused.
  EXPECT_EQ(ErrorOf("export func void Main() { var i32x i; if (i == 0) var i32x a; else if (i == 1) var i32x a; }"),
            "a function or variable already defined with that name.");
}

// A name is seen from where it is declared to the end of its scope, and no
// name may hide one that is visible: each source prints what Main prints,
// or fails with its error.
TEST_F(CompilerLimitTest, NamesAreVisibleExactlyWhileTheirScopeIsOpen) {
  struct ScopeCase {
    const char* source;
    const char* printed;  // null for an error
    const char* error;    // null when it compiles
  };
  const ScopeCase cases[] = {
      // A block's names leave with it: not seen after it nor in a sibling,
      // and free to be declared again.
      {"export func void Main() { var i32x i; { var i32x t; t = 1; } t = 2; }", nullptr, "unknown identifier 't'"},
      {"export func void Main() { var i32x i; { var i32x t; t = 1; } i = t; }", nullptr, "unknown identifier 't'"},
      {"export func void Main() { { var i32x t; t = 1; } { t = 2; } }", nullptr, "unknown identifier 't'"},
      {"export func void Main() { { var i32x t; t = 1; FOO t; } { var i32x t; t = 2; FOO t; } }", "1\n2\n", nullptr},
      {"export func void Main() { var i32x i; while (i < 2) { var i32x w; w = i; i = i + 1; } w = 1; }", nullptr,
       "unknown identifier 'w'"},
      {"export func void Main() { var i32x i; if (i == 0) { var i32x a; a = 1; } else { a = 2; } }", nullptr,
       "unknown identifier 'a'"},
      {"class C { var i32x v; }; export func void Main() { { var C c; c = new C; delete c; } delete c; }", nullptr,
       "unknown identifier 'c'"},
      // An arm's name is seen by the arms after it, not after the chain.
      {"export func void Main() { var i32x i; i = 1; if (i == 0) var i32x a; else if (i == 1) a = 2; else if (i == 2) "
       "a = 3; else if (i == 3) a = 4; else if (i == 4) a = 5; else if (i == 5) a = 6; else a = 7; a = 1; }",
       nullptr, "unknown identifier 'a'"},
      {"export func void Main() { var i32x i; i = 5; if (i == 0) var i32x a; else if (i == 1) i = 2; else if (i == 2) "
       "i = 3; else if (i == 3) i = 4; else if (i == 4) i = 5; else if (i == 5) { var i32x b; b = a; FOO 9; } "
       "else i = 7; { var i32x a, b; a = 1; b = a; FOO b; } }",
       "9\n1\n", nullptr},
      // A function's parameters and locals are not seen by the next one,
      // which may take their names.
      {"func void A() { var i32x t; t = 1; } export func void Main() { t = 2; }", nullptr, "unknown identifier 't'"},
      {"func void A(i32x p) { FOO p; } export func void Main() { p = 2; }", nullptr, "unknown identifier 'p'"},
      {"func void A(i32x t) { var i32x u; u = t; FOO u; } export func void Main() { var i32x t, u; t = 5; u = 6; "
       "A(t); FOO u; }",
       "5\n6\n", nullptr},
      {"func void A() { var i32x t; t = 1; FOO t; } var i32x t; export func void Main() { t = 5; FOO t; A(); }",
       "5\n1\n", nullptr},
      // Outer names are seen from nested blocks and loops.
      {"var i32x g; export func void Main() { var i32x i, t; t = 3; g = 4; if (i == 0) { { FOO t + g; } } "
       "while (i < 2) { var i32x w; w = t + i; FOO w; i = i + 1; } }",
       "7\n3\n4\n", nullptr},
      // No name hides a visible one: a global, a function, a message, a
      // parameter or an outer block's local.
      {"var i32x g; export func void Main() { var i32x g; }", nullptr,
       "g function or variable already defined with that name."},
      {"func void F() { } export func void Main() { var i32x F; }", nullptr,
       "F function or variable already defined with that name."},
      {"message M(i32x a); export func void Main() { var i32x M; }", nullptr,
       "M function or variable already defined with that name."},
      {"export func void Main(i32x a) { { var i32x a; } }", nullptr,
       "a function or variable already defined with that name."},
      {"export func void Main() { var i32x t; { { var i32x t; } } }", nullptr,
       "t function or variable already defined with that name."},
      // Members are apart from the globals and the locals.
      {"var i32x value; class C { var i32x value; }; export func void Main() { var C c; c = new C; c.value = 4; "
       "value = 7; FOO c.value; FOO value; }",
       "4\n7\n", nullptr},
      {"class C { var i32x value; }; export func void Main() { var C c; var i32x value; c = new C; value = 3; "
       "c.value = value + 1; FOO c.value; FOO value; }",
       "4\n3\n", nullptr},
      {"export func void Main() { var i32x x; x = Nope(1); }", nullptr, "unknown identifier 'Nope'"},
  };
  // Error cases are compared on their text; the others must compile and print exactly their text.
  for (const ScopeCase& c : cases) {
    if (c.error != nullptr) {
      EXPECT_EQ(ErrorOf(c.source), c.error) << c.source;
      continue;
    }
    ASSERT_TRUE(Compile(c.source)) << c.source << "\n" << report_;
    EXPECT_EQ(Run("Main"), c.printed) << c.source;
  }
}

// What the compiler finishes, the loader takes: each of the loader's limits
// (lowered here so the sources stay small) lets a program at the limit
// compile and load, and refuses one past it at compile time.
TEST_F(CompilerLimitTest, ProgramsPastTheLoadersLimitsAreRefused) {
  // limit points at the one member of ScriptLoadLimits a case lowers, and value is what it is
  // lowered to. atLimit must compile and load; pastLimit must fail with an error that starts with
  // text.
  struct LimitCase {
    uint32_t ScriptLoadLimits::*limit;
    uint32_t value;
    std::string atLimit, pastLimit, text;
  };
  auto exports = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "export func void F" + std::to_string(i) + "() { }\n";
    return s;
  };
  auto natives = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "extern func void N" + std::to_string(i) + "();\n";
    return s;
  };
  // n interfaces, all naming F. The count is one more than the declared interfaces: interfaces(3)
  // is reported as 4 interfaces, and interfaces(2), counted as 3, sits at the limit.
  auto interfaces = [](int n) {
    std::string s = "func void F() { }\n";
    for (int i = 0; i < n; ++i) s += "interface I" + std::to_string(i) + " { F Go; }\n";
    return s;
  };
  // A global's text is counted one byte past its letters: abcd is 5 bytes, and abc is 4, the
  // limit.
  const LimitCase cases[] = {
      {&ScriptLoadLimits::maxEntries, 3, exports(3), exports(4), "The program has 4 exported functions"},
      {&ScriptLoadLimits::maxNatives, 3, natives(3), natives(4), "The program has 4 natives"},
      {&ScriptLoadLimits::maxModules, 3, interfaces(2), interfaces(3), "The program has 4 interfaces"},
      {&ScriptLoadLimits::maxParams, 2, "export func void F(i32x a, i32x b) { }",
       "export func void F(i32x a, i32x b, i32x c) { }", "The program has 3 parameters in an entry"},
      {&ScriptLoadLimits::maxGlobals, 2, "var i32x a, b;", "var i32x a, b, c;", "The program has 3 global slots"},
      {&ScriptLoadLimits::maxTextGlobal, 4, "var szx s = \"abc\";", "var szx s = \"abcd\";",
       "The program has 5 bytes in the text of a global"},
  };
  for (const LimitCase& c : cases) {
    for (int past = 0; past < 2; ++past) {
      const std::string& source = past ? c.pastLimit : c.atLimit;
      // Each compile gets a new image_ whose limits are set before compiling, since the compiler
      // checks them as it goes. The previous image_ is deleted first.
      delete image_;
      image_ = new ScriptVM(block_, 0x1000, 0x400);
      ScriptLoadLimits limits;
      // Only the case's member is set; the others keep ScriptLoadLimits' defaults.
      limits.*c.limit = c.value;
      image_->SetLoadLimits(limits);
      ScriptCompiler compiler(block_, image_);
      const bool ok = compiler.CompileText("test.bnd", source.data(), source.size());
      if (past) {
        EXPECT_FALSE(ok) << source;
        // Only the start of the text is checked, with rfind at position 0.
        EXPECT_EQ(std::string(compiler.ErrorText()).rfind(c.text, 0), 0u) << compiler.ErrorText();
        continue;
      }
      ASSERT_TRUE(ok) << compiler.Report();
      void* bytes = nullptr;
      size_t size = 0;
      ASSERT_EQ(image_->SaveToMemory(&bytes, &size), 0);
      // A separate machine with the same limits loads the saved bytes. A program the compiler
      // accepts at the limit must be one the loader accepts too.
      ScriptVM loaded(block_, 64);
      loaded.SetLoadLimits(limits);
      EXPECT_EQ(loaded.LoadFromMemory(bytes, size, "test.bxe"), 0) << source;
      std::free(bytes);
    }
  }
}

}  // namespace
