// Lexing speed over a synthetic script of the usual mix: declarations,
// expressions, texts, comments and directives.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptLexer.h"
#include "script/ScriptToken.h"

namespace {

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

void BM_LexScript(benchmark::State& state) {
  const std::string source = MakeSource(static_cast<int>(state.range(0)));
  ScriptLexer lexer;
  ScriptToken token;
  size_t tokens = 0;
  for (auto _ : state) {
    lexer.OpenText(0, "bench.bnd", source.data(), source.size());
    while (lexer.NextToken(token) && token.Kind() != TOK_EOF) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_LexScript)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
