// Lexing speed over a synthetic script of the usual mix (declarations,
// expressions, texts, comments and directives), and over the shape of the
// compiler's whole-process input (bench/programs/make_compile_input.py):
// short names, indented statements and many operators.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptLexer.h"
#include "script/ScriptToken.h"

namespace {

// Each function packs in a line comment, a block comment spanning two lines, a float with an
// exponent, a text containing a `\t` escape and a directive line, so every token kind appears.
std::string MakeSource(int functions) {
  std::string s;
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    s += "// function " + n + "\n";
    s += "func i32x Compute" + n + "(i32x a, f32x b, szx name)\n{\n";
    s += "  var i32x total = 0, index;\n";
    s += "  var f32x scale = 1.5e-3;\n";
    s += "  /* walk the table\n     and sum it */\n";
    s += "  while (index < a) { total = total + Table_Get(index) * 2; index = index + 1; }\n";
    s += "  if ((total >= 100) && (name != \"Cheval\\t" + n + "\")) { FOO \"big: \" + name; }\n";
    s += "#trace_on\n";
    s += "  return total;\n}\n\n";
  }
  return s;
}

std::string MakeCompileShape(int functions) {
  std::string s;
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    s += "typedef struct Rec" + n + " {\n";
    // Each record has 18 fields, giving many short names and punctuation tokens per function.
    for (int k = 0; k < 18; ++k) s += "  i32x f" + std::to_string(k) + ";\n";
    s += "};\n// function " + n + "\n";
    s += "func i32x W" + n + "(i32x c, f32x s, szx l) {\n";
    s += "  var i32x i, t;\n  var Pair p;\n  var Item m;\n";
    s += "  i = 0; t = " + n + ";\n";
    s += "  p.a = c * 2; p.b = s + 1.5;\n";
    s += "  m = new Item; t = t + ";
    // Every function after the first calls the one before it; function 0 has no predecessor, so it
    // adds the literal 0 instead.
    if (i > 0) {
      s += 'W';
      s += std::to_string(i - 1);
      s += "(c, s, l)";
    } else {
      s += '0';
    }
    s += ";\n";
    s += "  while (i < c) {\n    t = t + i * 3 - (i % 7);\n    if ((t > 1000) && (i != 5)) {\n";
    s += "      t = t / 2;\n    } else {\n      m.slots[i % 4] = t;\n    }\n    i = i + 1;\n  }\n";
    s += "  if (l == \"x" + n + "\") FOO l + itoa(t);\n  delete m;\n  return t + p.a;\n}\n";
  }
  return s;
}

// The lexer and token are reused across iterations; OpenText restarts the lexer on the same buffer
// each time.
void Lex(benchmark::State& state, const std::string& source) {
  ScriptLexer lexer;
  ScriptToken token;
  size_t tokens = 0;
  for (auto _ : state) {
    lexer.OpenText(0, "bench.bnd", source.data(), source.size());
    while (lexer.NextToken(token) && token.Kind() != TOK_EOF) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  // Reporting bytes processed makes the output bytes per second: iterations × source size. The
  // token count only keeps the lexing loop from being optimized away.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void BM_LexScript(benchmark::State& state) { Lex(state, MakeSource(static_cast<int>(state.range(0)))); }
// Both sizes run, so the results show whether lexing speed holds up as the input grows twentyfold.
BENCHMARK(BM_LexScript)->Arg(100)->Arg(2000);

void BM_LexCompileShape(benchmark::State& state) { Lex(state, MakeCompileShape(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_LexCompileShape)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
