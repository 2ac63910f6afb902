// The compiler's rewrites and the interpreter's fused forms against the
// program as written, run plain (fuzz/ScriptDifferential.h): generated
// programs (of mixed tags, and of records whose members are arrays), the
// inputs kept from fuzzing, and the programs whose results the rewrites
// once changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "fuzz/ScriptDifferential.h"
#include "script/ScriptVMError.h"
#include "tests/core/FuzzReplay.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

class DifferentialTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    SetDebugOutputToStderr(false);
    // A run-time fault (an index past an array) abandons the faulting call,
    // as in the fuzz target: the fault is part of what the runs must agree
    // on.
    previousHook_ = SetScriptErrorHook([](const char*, void*) {}, nullptr, &previousContext_);
  }
  void TearDown() override {
    SetScriptErrorHook(previousHook_, previousContext_);
    SetDebugOutputToStderr(true);
    ValuePoolFixture::TearDown();
  }
  ScriptErrorHook previousHook_ = nullptr;
  void* previousContext_ = nullptr;
};

}  // namespace

// Operands whose tags differ: an uninitialised local on either side of +
// and *, a parameter given an empty value, a float held in an int local,
// a structure element passed twice at a computed index.
TEST_F(DifferentialTest, ProgramsTheRewritesOnceChanged) {
  const char* const sources[] = {
      "export func void Main() {\n  var i32x i, n, k; var f32x avg, g;\n"
      "  i = 0; while (i < 10) { n = 1 + n; i = i + 1; }\n  avg = n; FOO avg;\n  g = 5 + k; FOO g;\n"
      "  FOO 2 * k; FOO k * 2;\n}\n",
      "var i32x gt;\nfunc i32x Score(i32x v) { return v; }\n"
      "export func void Main() {\n  var i32x t, a, b, k;\n  a = 3; b = 4;\n  t = t + (a * b + 1); FOO t; gt = t;\n"
      "  FOO Score(5 + k); FOO 0 < k; FOO k < a * b;\n}\n",
      "typedef struct P { i32x x; i32x y; };\nvar P ps[3];\n"
      "func void Both(P a, P b) { a.x = 5; FOO b.x; }\nfunc void Direct(P a) { ps[0].x = 99; a.y = 7; }\n"
      "export func void Main() {\n  var i32x i;\n  ps[1].x = 1; i = 1;\n  Both(ps[i], ps[i]);\n  i = 0;\n"
      "  Direct(ps[i]); FOO ps[0].x; FOO ps[0].y;\n}\n",
      "var i32x calls;\nfunc i32x Side(i32x v) { calls = calls + 1; FOO v; return v; }\n"
      "export func void Main() {\n  var i32x a, b; var f32x f;\n  a = 1;\n"
      "  if (a > 0 && b < 1 && Side(2) > 1) FOO 3;\n  if (b > 0 || a == 1 || Side(4) > 0) FOO 5;\n"
      "  if (f < 1.5 || f >= 2.0) FOO 6;\n  FOO calls;\n}\n",
      // Accumulators left of a product of elements: empty, a parameter given
      // an empty value, of the other class.
      "func f32x Dot(f32x s, f32x x) {\n  var f32x c[];\n  c = new f32x[2]; c[0] = x; c[1] = 2.0;\n"
      "  s = s + c[0] * c[1]; delete c; return s;\n}\n"
      "export func void Main() {\n  var f32x a[]; var f32x b[]; var i32x v[];\n"
      "  var f32x s, e, d; var i32x t, k, m;\n  a = new f32x[3]; b = new f32x[3]; v = new i32x[3];\n"
      "  m = 0; while (m < 3) { a[m] = 1.5; b[m] = 2.0 - m; v[m] = m + 2; m = m + 1; }\n"
      "  k = 1; d = 1.0; m = 0;\n"
      "  while (m < 3) { s = s + a[m] * b[m]; t = t + v[m] * v[m]; k = k * (v[m] - v[0]);\n"
      "    d = d - a[m] / b[m]; m = m + 1; }\n"
      "  FOO s; FOO t; FOO k; FOO d; FOO Dot(e, 3.0); FOO Dot(2.0, e);\n}\n",
      // An element at a wrapped index whose left operand is an empty
      // local, then an int, then a float.
      "func i32x At(i32x from, f32x g) {\n  var i32x c[]; var i32x i, k, r;\n"
      "  c = new i32x[16]; k = 0; while (k < 16) { c[k] = k * 3; k = k + 1; }\n"
      "  r = c[from + (i + 7) % 8]; FOO r; i = 2; FOO c[from + (i + 7) % 8]; FOO c[from + (i - 1) * 2];\n"
      "  from = g; FOO c[from + (i + 7) % 8]; FOO c[from + (i + 1) % 8];\n  delete c; return r;\n}\n"
      "export func void Main() {\n  var i32x e; var f32x h;\n  FOO At(e, h); FOO At(3, 1.5); FOO At(e, 2.5);\n}\n",
  };
  for (const char* source : sources) EXPECT_EQ(scriptdiff::Check(source), "") << source;
}

// Loops that keep member arrays in frame slots while they run, fused,
// against the same loops run plain: members replaced through a second
// variable, a field stored below and above them, a record replaced, nested
// loops, a member of a record in a member array, a loop entered by a jump.
TEST_F(DifferentialTest, MemberLoopsRunAlikeFusedAndPlain) {
  const char* const sources[] = {
      "class T { var i32x a[]; var i32x b[]; var i32x n; };\n"
      "export func void Main() {\n  var T t, u, w; var i32x i, s, j;\n"
      "  s = 0; t = new T; t.n = 5; t.a = new i32x[5]; t.b = new i32x[5];\n"
      "  i = 0; while (i < t.n) { t.a[i] = i * 3 + 1; t.b[i] = 4 - i; i = i + 1; }\n"
      "  u = t; i = 0; while (i < t.n) { s = s + t.a[t.b[i]]; if (i == 1) u.a = t.b; i = i + 1; }\n"
      "  FOO s; j = 0;\n"
      "  while (j < 3) { i = 0; if (j == 1) { s = 1; } else { s = 2; }\n"
      "    while (i < 5) { t.a[i] = t.a[i] + t.b[i] * s; t.n = t.n + 1; i = i + 1; }\n"
      "    t.b = t.a; j = j + 1; }\n"
      "  FOO t.a[4]; FOO t.n; w = new T; w.a = new i32x[5]; w.a[3] = 100; w.a[4] = 1000;\n"
      "  i = 0; while (i < 5) { s = s + t.a[i]; if (i == 2) t = w; i = i + 1; }\n"
      "  FOO s;\n}\n",
      "class L { var i32x n; var i32x a[]; };\nclass E { var i32x v; var f32x w; };\n"
      "class B { var E e[]; var i32x n; };\n"
      "export func void Main() {\n  var L l; var B b; var i32x i, s; var f32x f;\n"
      "  s = 0; f = 0.0; l = new L; l.n = 4; l.a = new i32x[4];\n"
      "  i = 0; while (i < l.n) { l.a[i] = i + 1; s = s + l.a[i]; l.n = l.n - 1; i = i + 1; }\n"
      "  FOO s; b = new B; b.n = 3; b.e = new E[3];\n"
      "  i = 0; while (i < b.n) { b.e[i] = new E; b.e[i].v = i; b.e[i].w = 0.5 * i; i = i + 1; }\n"
      "  i = 0; while (i < b.n) { b.e[i].v = b.e[i].v * 2 + 1; f = f + b.e[i].w; b.e[i].w = f; i = i + 1; }\n"
      "  FOO b.e[2].v; FOO b.e[2].w; FOO f;\n"
      "  i = 0; while (i < 4) { s = s + b.e[i].v; i = i + 1; }\n  FOO s;\n}\n",
  };
  for (const char* source : sources) EXPECT_EQ(scriptdiff::Check(source), "") << source;
}

// Programs made from random bytes, as the fuzz target makes them.
TEST_F(DifferentialTest, GeneratedProgramsRunAlikeEveryWay) {
  std::mt19937 random(42);
  int compiled = 0;
  for (int n = 0; n < 150; ++n) {
    std::vector<uint8_t> bytes(40 + random() % 400);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const std::string source = scriptdiff::MakeProgram(bytes.data(), bytes.size());
    EXPECT_EQ(scriptdiff::Check(source), "") << "program " << n;
    MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
    void* data = nullptr;
    size_t size = 0;
    if (scriptdiff::CompileToMemory(&block, source, true, &data, &size)) ++compiled;
    std::free(data);
  }
  // The generator writes programs the compiler takes.
  EXPECT_GT(compiled, 140);
}

TEST_F(DifferentialTest, KeptFuzzInputsRunAlikeEveryWay) {
  ReplayKeptFuzzInputs("script_differential", [](const uint8_t* data, size_t size) {
    EXPECT_EQ(scriptdiff::Check(scriptdiff::MakeProgram(data, size)), "");
  });
}
