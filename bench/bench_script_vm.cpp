// Speed of the script interpreter on four small programs, each next to the
// same program in Lua 5.4 (when the lua5.4 program is installed): a counting
// loop, recursive fib(27), native calls and string building. Each program
// runs twice: assembled by hand, and compiled from its script source (the
// "Source" rows). Counters: ns per executed instruction or per call, and the
// ratio to Lua (below 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/Log.h"
#include "script/Compiler.h"
#include "script/NativeFunction.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"

namespace {

constexpr int32_t kLoopN = 10000000;
constexpr int32_t kFibN = 27;
constexpr int32_t kNativeN = 10000000;
constexpr int32_t kStringN = 1000000;

class Assembler {
public:
  Assembler() : vm_(nullptr, 1024, 16) {}
  ScriptVM& Image() { return vm_; }
  uint32_t Here() const { return vm_.Pc(); }
  ScriptInstruction* Op(int32_t op, uint32_t word = 0, uint16_t count = 0) {
    ScriptInstruction* ins = vm_.EmitOp(op, 0);
    ins->operand.SetWord(word);
    ins->operand.SetCount(count);
    return ins;
  }
  void Local(int32_t op, int32_t slot) {
    ScriptInstruction* ins = vm_.EmitOp(op, 0);
    ins->operand.SetReference(static_cast<uint32_t>(slot), REF_FRAME);
  }
  void Int(int32_t v) {
    ScriptValue c;
    c.SetInt(v);
    vm_.EmitValue(OpPushConst, c);
  }
  void Export(const char* name, uint32_t address, int32_t params) {
    auto& s = symbols_[name];
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.kind = SYMBOL_FUNCTION;
    s.address = static_cast<int32_t>(address);
    s.count = params;
    vm_.AddExport(&s);
  }
  std::unique_ptr<ScriptVM> Load() {
    vm_.FixUp();
    void* data = nullptr;
    size_t size = 0;
    if (vm_.SaveToMemory(&data, &size, false) != 0) std::abort();
    auto run = std::make_unique<ScriptVM>(nullptr, 65536);
    if (run->LoadFromMemory(data, size, "bench.bxe") != 0) std::abort();
    std::free(data);
    return run;
  }

private:
  ScriptVM vm_;
  std::map<std::string, ScriptSymbol> symbols_;
};

// while (i < n) { <body>; i = i + 1; } with i in local 1 and n in
// parameter 0; body emits the statement.
template <class Body>
void Loop(Assembler& a, Body body) {
  uint32_t top = a.Here();
  a.Local(OpPushVar, 1);
  a.Local(OpPushVar, 0);
  a.Op(OpLtInt);
  ScriptInstruction* exit = a.Op(OpJumpIfZero);
  body();
  a.Local(OpPushVar, 1);
  a.Int(1);
  a.Op(OpAddInt);
  a.Local(OpStore, 1);
  a.Op(OpJump, top);
  exit->operand.SetWord(a.Here());
}

int Identity(void*, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(vm->Arg(0)->Int());
  return 0;
}

std::unique_ptr<ScriptVM> BuildPrograms() {
  Assembler a;
  // Count(n): s = 0; i = 0; while (i < n) { s = s + i; i = i + 1; } return s;
  uint32_t count = a.Here();
  a.Op(OpEnter, 2);
  Loop(a, [&] {
    a.Local(OpPushVar, 2);
    a.Local(OpPushVar, 1);
    a.Op(OpAddInt);
    a.Local(OpStore, 2);
  });
  a.Local(OpPushVar, 2);
  a.Op(OpReturnValue, 3);
  a.Op(OpReturn, 3);
  a.Export("Count", count, 1);

  // Fib(n): if (n < 2) return n; return Fib(n - 1) + Fib(n - 2);
  uint32_t fib = a.Here();
  a.Op(OpEnter, 0);
  a.Local(OpPushVar, 0);
  a.Int(2);
  a.Op(OpLtInt);
  ScriptInstruction* big = a.Op(OpJumpIfZero);
  a.Local(OpPushVar, 0);
  a.Op(OpReturnValue, 1);
  big->operand.SetWord(a.Here());
  a.Local(OpPushVar, 0);
  a.Int(1);
  a.Op(OpSubInt);
  a.Op(OpCall, fib, 1);
  a.Local(OpPushVar, 0);
  a.Int(2);
  a.Op(OpSubInt);
  a.Op(OpCall, fib, 1);
  a.Op(OpAddInt);
  a.Op(OpReturnValue, 1);
  a.Op(OpReturn, 1);
  a.Export("Fib", fib, 1);

  // Natives(n): s = 0; i = 0; while (i < n) { s = s + Identity(i); ... }
  NativeFunction* identity = NativeFunction::Create(&a.Image());
  identity->SetName("Identity");
  identity->SetArgCount(1);
  int32_t nativeIndex = a.Image().AddNative(identity);
  uint32_t natives = a.Here();
  a.Op(OpEnter, 2);
  Loop(a, [&] {
    a.Local(OpPushVar, 2);
    a.Local(OpPushVar, 1);
    a.Op(OpCallNative, static_cast<uint32_t>(nativeIndex), 1);
    a.Op(OpAddInt);
    a.Local(OpStore, 2);
  });
  a.Local(OpPushVar, 2);
  a.Op(OpReturnValue, 3);
  a.Op(OpReturn, 3);
  a.Export("Natives", natives, 1);

  // Strings(n): s = ""; i = 0; while (i < n) { s = "item " + "name"; ... }
  uint32_t strings = a.Here();
  a.Op(OpEnter, 2);
  Loop(a, [&] {
    a.Image().EmitText(OpPushString, "item ");
    a.Image().EmitText(OpPushString, "name");
    a.Op(OpConcat);
    a.Local(OpStore, 2);
  });
  a.Local(OpPushVar, 2);
  a.Op(OpReturnValue, 3);
  a.Op(OpReturn, 3);
  a.Export("Strings", strings, 1);

  auto vm = a.Load();
  vm->RegisterNative(nullptr, "Identity", Identity);
  return vm;
}

const char kSource[] = R"(
extern func i32x Identity(i32x x);
export func i32x Count(i32x n) {
  var i32x i, s;
  i = 0; s = 0;
  while (i < n) { s = s + i; i = i + 1; }
  return s;
}
export func i32x Fib(i32x n) {
  if (n < 2) return n;
  return Fib(n - 1) + Fib(n - 2);
}
export func i32x Natives(i32x n) {
  var i32x i, s;
  i = 0; s = 0;
  while (i < n) { s = s + Identity(i); i = i + 1; }
  return s;
}
export func szx Strings(i32x n) {
  var i32x i;
  var szx s, name;
  name = "name"; i = 0;
  while (i < n) { s = "item " + name; i = i + 1; }
  return s;
}
)";

std::unique_ptr<ScriptVM> CompilePrograms() {
  void* data = nullptr;
  size_t size = 0;
  {
    ScriptVM image(nullptr, 4096, 64);
    ScriptCompiler compiler(nullptr, &image);
    if (!compiler.CompileText("bench.bnd", kSource, sizeof kSource - 1)) {
      std::fprintf(stderr, "bench.bnd: %s\n", compiler.Report());
      std::abort();
    }
    if (image.SaveToMemory(&data, &size, false) != 0) std::abort();
  }
  auto vm = std::make_unique<ScriptVM>(nullptr, 65536);
  if (vm->LoadFromMemory(data, size, "bench.bxe") != 0) std::abort();
  std::free(data);
  vm->RegisterNative(nullptr, "Identity", Identity);
  return vm;
}

ScriptVM& Programs(bool source) {
  static std::unique_ptr<ScriptVM> assembled = BuildPrograms();
  static std::unique_ptr<ScriptVM> compiled = CompilePrograms();
  return source ? *compiled : *assembled;
}

// Seconds Lua 5.4 takes for the same program, timed inside Lua; 0 when
// lua5.4 is not installed.
double LuaSeconds(const std::string& body) {
  static std::map<std::string, double> cache;
  auto it = cache.find(body);
  if (it != cache.end()) return it->second;
  std::string script = "local t0 = os.clock() " + body + " io.write(os.clock() - t0)";
  std::string command = "lua5.4 -e '" + script + "' 2>/dev/null";
  double seconds = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    pclose(p);
  }
  cache[body] = seconds;
  return seconds;
}

// state.range(0): 1 runs the compiled source, 0 the hand-assembled code.
void RunEntry(benchmark::State& state, const char* name, int32_t n, const std::string& lua,
              double units, const char* unitName) {
  ScriptVM& vm = Programs(state.range(0) != 0);
  ScriptValue arg, result;
  arg.SetInt(n);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    vm.Call(name, 1, &arg, &result);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(result.Word());
  }
  double perRun = total / static_cast<double>(state.iterations());
  state.counters[unitName] = perRun * 1e9 / units;
  double luaSeconds = LuaSeconds(lua);
  if (luaSeconds > 0) state.counters["vs_lua"] = perRun / luaSeconds;
}

void BM_CountingLoop(benchmark::State& state) {
  // 13 instructions per turn.
  RunEntry(state, "Count", kLoopN,
           "local s, i, n = 0, 0, " + std::to_string(kLoopN) +
               " while i < n do s = s + i; i = i + 1 end",
           13.0 * kLoopN, "ns_per_instruction");
}
BENCHMARK(BM_CountingLoop)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Fib(benchmark::State& state) {
  // calls(n) = 1 + calls(n - 1) + calls(n - 2), calls(0) = calls(1) = 1.
  double before = 1, calls = 1;
  for (int k = 2; k <= kFibN; ++k) {
    double next = 1 + calls + before;
    before = calls;
    calls = next;
  }
  RunEntry(state, "Fib", kFibN,
           "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
           "local r = fib(" + std::to_string(kFibN) + ")",
           calls, "ns_per_call");
}
BENCHMARK(BM_Fib)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NativeCalls(benchmark::State& state) {
  RunEntry(state, "Natives", kNativeN,
           "local function identity(x) return x end local s, i, n = 0, 0, " +
               std::to_string(kNativeN) + " while i < n do s = s + identity(i); i = i + 1 end",
           kNativeN, "ns_per_call");
}
BENCHMARK(BM_NativeCalls)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StringBuilding(benchmark::State& state) {
  RunEntry(state, "Strings", kStringN,
           "local s, i, n, name = \"\", 0, " + std::to_string(kStringN) +
               ", \"name\" while i < n do s = \"item \" .. name; i = i + 1 end",
           kStringN, "ns_per_concat");
}
BENCHMARK(BM_StringBuilding)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
