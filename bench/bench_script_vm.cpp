// Speed of the script interpreter next to Lua 5.4 on the same programs.
//
// Groups: four small programs assembled by hand and compiled from source
// (the "source" argument); the seven workloads of programs/vm_workloads.bnd
// and .lua; and two sets of workloads of many shapes, programs/vm_breadth
// and programs/vm_breadth2 (.bnd and .lua), the second written apart from
// the first; and one loop of calls made directly and through function values
// held in a local, a global, a record's field and an array's element
// (programs/vm_calls), where a call through a value is held to a direct
// call's cost. Each iteration
// runs the project's program and then Lua's, both inside this process and on
// the same clock, so the ratio always compares two runs made side by side.
// The main time is the project's (manual time); counters: the median of each
// side over the iterations ("ms_project", "ms_lua") and their ratio
// "vs_lua" (below 1 the project is faster). Compile time is excluded on both
// sides. A workload whose two results differ is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef ZD_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

#include "core/Log.h"
#include "script/Compiler.h"
#include "script/NativeFunction.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/StandardNatives.h"

namespace {

constexpr int32_t kLoopN = 10000000;
constexpr int32_t kFibN = 27;
constexpr int32_t kNativeN = 10000000;
constexpr int32_t kStringN = 1000000;
constexpr int kPairs = 5;  // project/Lua pairs per benchmark run

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a program returned, in a form both languages' results compare in.
struct Result {
  enum Kind { kNone, kInt, kFloat, kText } kind = kNone;
  long long i = 0;
  double f = 0;
  std::string text;
  bool operator==(const Result& o) const {
    return kind == o.kind && i == o.i && f == o.f && text == o.text;
  }
  std::string Show() const {
    switch (kind) {
      case kInt: return std::to_string(i);
      case kFloat: return std::to_string(f);
      case kText: return "\"" + text + "\"";
      default: return "nothing";
    }
  }
};

Result FromScript(const ScriptValue& v) {
  Result r;
  if (v.Type() == SVT_INT) {
    r.kind = Result::kInt;
    r.i = v.Int();
  } else if (v.Type() == SVT_FLOAT) {
    r.kind = Result::kFloat;
    r.f = v.Float();
  } else if (v.Type() == SVT_STRING) {
    r.kind = Result::kText;
    r.text = v.Text();
  }
  return r;
}

// Lua 5.4 inside this process: a chunk that returns a function of n (or a
// table of such functions) is loaded once; each Run calls one of them.
class LuaPeer {
public:
#ifdef ZD_HAVE_LUA
  LuaPeer() : L_(luaL_newstate()) { luaL_openlibs(L_); }
  ~LuaPeer() { lua_close(L_); }
  static bool Available() { return true; }
  // Loads a chunk and keeps what it returns under key.
  void Load(const std::string& key, const std::string& chunk, const std::string& label) {
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), label.c_str()) != LUA_OK ||
        lua_pcall(L_, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s: %s\n", label.c_str(), lua_tostring(L_, -1));
      std::abort();
    }
    lua_setfield(L_, LUA_REGISTRYINDEX, key.c_str());
  }
  // Calls key(n), or key[field](n) when field is given; seconds taken.
  double Run(const std::string& key, const char* field, long long n, Result* out) {
    lua_getfield(L_, LUA_REGISTRYINDEX, key.c_str());
    if (field != nullptr) {
      lua_getfield(L_, -1, field);
      lua_remove(L_, -2);
    }
    lua_pushinteger(L_, n);
    auto t0 = Clock::now();
    int status = lua_pcall(L_, 1, 1, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (status != LUA_OK) {
      std::fprintf(stderr, "lua: %s\n", lua_tostring(L_, -1));
      std::abort();
    }
    if (out != nullptr) {
      *out = Result{};
      if (lua_isinteger(L_, -1)) {
        out->kind = Result::kInt;
        out->i = lua_tointeger(L_, -1);
      } else if (lua_type(L_, -1) == LUA_TNUMBER) {
        out->kind = Result::kFloat;
        out->f = lua_tonumber(L_, -1);
      } else if (lua_type(L_, -1) == LUA_TSTRING) {
        out->kind = Result::kText;
        out->text = lua_tostring(L_, -1);
      }
    }
    lua_pop(L_, 1);
    return seconds;
  }

private:
  lua_State* L_;
#else
  static bool Available() { return false; }
  void Load(const std::string&, const std::string&, const std::string&) {}
  double Run(const std::string&, const char*, long long, Result*) { return 0; }
#endif
};

LuaPeer& Lua() {
  static LuaPeer lua;
  return lua;
}

// Runs the project's side and Lua's side in turn kPairs times per run (the
// benchmark's iterations) and sets the counters. project(result) returns
// its seconds; lua(result) too (not called when Lua is missing).
template <class Project, class Peer>
void Alternate(benchmark::State& state, Project project, Peer peer, double units,
               const char* unitName, bool compare) {
  std::vector<double> ours, theirs;
  bool checked = false;
  for (auto _ : state) {
    Result a, b;
    double t = project(&a);
    state.SetIterationTime(t);
    ours.push_back(t);
    if (LuaPeer::Available()) {
      theirs.push_back(peer(&b));
      if (compare && !checked) {
        checked = true;
        if (!(a == b)) {
          state.SkipWithError(("results differ: project " + a.Show() + ", Lua " + b.Show()).c_str());
          break;
        }
      }
    }
  }
  double mine = Median(ours);
  state.counters["ms_project"] = mine * 1e3;
  if (units > 0) state.counters[unitName] = mine * 1e9 / units;
  if (!theirs.empty()) {
    double peerSeconds = Median(theirs);
    state.counters["ms_lua"] = peerSeconds * 1e3;
    if (peerSeconds > 0) state.counters["vs_lua"] = mine / peerSeconds;
  }
}

double TimeCall(ScriptVM& vm, const char* name, int32_t n, Result* out) {
  ScriptValue arg, result;
  arg.SetInt(n);
  auto t0 = Clock::now();
  int status = vm.Call(name, 1, &arg, &result);
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (status != 0) {
    std::fprintf(stderr, "%s faulted\n", name);
    std::abort();
  }
  if (out != nullptr) *out = FromScript(result);
  return seconds;
}

// ---------------------------------------------------------------------------
// The seven workloads.

std::unique_ptr<ScriptVM> CompileToImage(const char* label, const std::string& source) {
  void* data = nullptr;
  size_t size = 0;
  {
    ScriptVM image(nullptr, 65536, 256);
    ScriptCompiler compiler(nullptr, &image);
    if (!compiler.CompileText(label, source.data(), source.size())) {
      std::fprintf(stderr, "%s: %s\n", label, compiler.Report());
      std::abort();
    }
    if (image.SaveToMemory(&data, &size, false) != 0) std::abort();
  }
  auto vm = std::make_unique<ScriptVM>(nullptr, 65536);
  if (vm->LoadFromMemory(data, size, label) != 0) std::abort();
  std::free(data);
  return vm;
}

// A program compiled into its own VM with the standard natives, and its Lua
// namesake loaded under key.
std::unique_ptr<ScriptVM> LoadPair(const char* stem, const char* key) {
  const std::string base = std::string(ZD_BENCH_PROGRAMS) + "/" + stem;
  auto image = CompileToImage((std::string(stem) + ".bnd").c_str(), ReadFile(base + ".bnd"));
  RegisterStandardNatives(*image);
  Lua().Load(key, ReadFile(base + ".lua"), std::string(stem) + ".lua");
  return image;
}

ScriptVM& Workloads() {
  static std::unique_ptr<ScriptVM> vm = LoadPair("vm_workloads", "workloads");
  return *vm;
}

void RunWorkload(benchmark::State& state, const char* name, int32_t n, double units,
                 const char* unitName) {
  ScriptVM& vm = Workloads();
  Alternate(
      state, [&](Result* r) { return TimeCall(vm, name, n, r); },
      [&](Result* r) { return Lua().Run("workloads", name, n, r); }, units, unitName, true);
}

void BM_Workload_IntLoop(benchmark::State& state) {
  RunWorkload(state, "IntLoop", 10000000, 10000000, "ns_per_turn");
}
void BM_Workload_Fib(benchmark::State& state) {
  RunWorkload(state, "Fib", 34, 18454929, "ns_per_call");
}
void BM_Workload_Calls4(benchmark::State& state) {
  RunWorkload(state, "Calls4", 5000000, 5000000, "ns_per_call");
}
void BM_Workload_StringGrow(benchmark::State& state) {
  RunWorkload(state, "StringGrow", 2000, 2000 * 500.0, "ns_per_join");
}
void BM_Workload_ShortConcat(benchmark::State& state) {
  RunWorkload(state, "ShortConcat", 2000000, 2000000, "ns_per_join");
}
void BM_Workload_ArrayFill(benchmark::State& state) {
  RunWorkload(state, "ArrayFill", 4000, 4000 * 2000.0, "ns_per_element");
}
void BM_Workload_FloatLoop(benchmark::State& state) {
  RunWorkload(state, "FloatLoop", 5000000, 5000000, "ns_per_turn");
}
#define WORKLOAD(fn) \
  BENCHMARK(fn)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond)
WORKLOAD(BM_Workload_IntLoop);
WORKLOAD(BM_Workload_Fib);
WORKLOAD(BM_Workload_Calls4);
WORKLOAD(BM_Workload_StringGrow);
WORKLOAD(BM_Workload_ShortConcat);
WORKLOAD(BM_Workload_ArrayFill);
WORKLOAD(BM_Workload_FloatLoop);
#undef WORKLOAD

// ---------------------------------------------------------------------------
// The workloads of many shapes (programs/vm_breadth.bnd and .lua), and a
// second set written apart from the first, of other shapes
// (programs/vm_breadth2.bnd and .lua): a change that speeds one kind of
// work and slows another shows here.

ScriptVM& Breadth() {
  static std::unique_ptr<ScriptVM> vm = LoadPair("vm_breadth", "breadth");
  return *vm;
}

ScriptVM& Breadth2() {
  static std::unique_ptr<ScriptVM> vm = LoadPair("vm_breadth2", "breadth2");
  return *vm;
}

struct BreadthCase {
  const char* name;
  int32_t n;
  double units;  // per run, for ns_per_unit
};

// Sizes that take Lua roughly 50 to 150 ms a run.
const BreadthCase kBreadth[] = {
    {"Objects", 1000000, 1000000},        {"ObjectArray", 2000, 2000 * 1000.0},
    {"Methods", 2000000, 2000000},        {"Dispatch", 3000000, 3000000},
    {"TextCompare", 60000, 60000 * 63.0}, {"TextSearch", 200000, 200000 * 8.0},
    {"TextFormat", 300000, 300000},       {"TextBuild", 1000000, 1000000},
    {"Grid", 1000, 1000 * 62.0 * 62.0},   {"Sort", 60, 60 * 5000.0},
    {"HashTable", 200, 200 * 7500.0},     {"Recursion", 30, 2692537},
    {"Simulation", 50000, 50000 * 64.0},  {"FloatWave", 5000000, 5000000},
    {"Collatz", 100000, 10753840},        {"RaceDay", 30000, 30000 * 12.0},
};

// The second set; units are characters, keys, products, nodes, steps,
// lookups, cells, lines, foals and events.
const BreadthCase kBreadth2[] = {
    {"Tokenize", 10000, 10000 * 86.0},         {"PriorityQueue", 40, 40 * 8000.0},
    {"MatrixMultiply", 500, 500 * 13824.0},    {"LinkedList", 250, 250 * 8000.0},
    {"StateMachine", 4000000, 4000000},        {"SearchTree", 20, 20 * 9000.0},
    {"Automaton", 800, 800 * 2048.0},          {"ResultsTable", 10000, 10000 * 12.0},
    {"Pedigree", 50000, 50000},                {"EventQueue", 200000, 200000},
};

void RunBreadth(benchmark::State& state, ScriptVM& vm, const char* key, const BreadthCase& c) {
  Alternate(
      state, [&](Result* r) { return TimeCall(vm, c.name, c.n, r); },
      [&](Result* r) { return Lua().Run(key, c.name, c.n, r); }, c.units, "ns_per_unit", true);
  state.SetLabel(c.name);
}

void BM_Breadth(benchmark::State& state) { RunBreadth(state, Breadth(), "breadth", kBreadth[state.range(0)]); }
void BM_Breadth2(benchmark::State& state) {
  RunBreadth(state, Breadth2(), "breadth2", kBreadth2[state.range(0)]);
}

template <size_t N>
void CaseArgs(benchmark::internal::Benchmark* b, const BreadthCase (&)[N]) {
  for (size_t i = 0; i < N; ++i) b->Arg(static_cast<int64_t>(i));
}
void BreadthArgs(benchmark::internal::Benchmark* b) { CaseArgs(b, kBreadth); }
void Breadth2Args(benchmark::internal::Benchmark* b) { CaseArgs(b, kBreadth2); }
BENCHMARK(BM_Breadth)->Apply(BreadthArgs)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Breadth2)->Apply(Breadth2Args)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same loop of calls, made directly and through function values held in
// the places a program keeps them (programs/vm_calls.bnd and .lua): each
// ns_per_unit (a call) beside its direct twin's shows what a call through a
// value adds.
ScriptVM& Calls() {
  static std::unique_ptr<ScriptVM> vm = LoadPair("vm_calls", "calls");
  return *vm;
}

// Each call through a value next to its direct twin: Direct for the local
// and the global, DirectField and DirectElement (the same reads of the
// value, then a direct call) for the field and the element, DirectRecord
// and DirectRecords for a value called with the record that holds it (one
// record, or four in turn holding four functions).
const BreadthCase kCalls[] = {
    {"Direct", 5000000, 5000000},        {"ThroughLocal", 5000000, 5000000},
    {"ThroughGlobal", 5000000, 5000000}, {"DirectField", 5000000, 5000000},
    {"ThroughField", 5000000, 5000000},  {"DirectElement", 5000000, 5000000},
    {"ThroughElement", 5000000, 5000000}, {"DirectRecord", 5000000, 5000000},
    {"ThroughRecord", 5000000, 5000000},  {"DirectRecords", 5000000, 5000000},
    {"ThroughRecords", 5000000, 5000000},
};

void BM_Calls(benchmark::State& state) { RunBreadth(state, Calls(), "calls", kCalls[state.range(0)]); }
void CallsArgs(benchmark::internal::Benchmark* b) { CaseArgs(b, kCalls); }
BENCHMARK(BM_Calls)->Apply(CallsArgs)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The four small programs, assembled by hand and compiled from source.

class Assembler {
public:
  Assembler() : vm_(nullptr, 1024, 16) {}
  ScriptVM& Program() { return vm_; }
  uint32_t Here() const { return vm_.Builder()->Pc(); }
  ScriptInstruction* Op(int32_t op, uint32_t word = 0, uint16_t count = 0) {
    ScriptInstruction* ins = vm_.Builder()->EmitOp(op, 0);
    ins->operand.SetWord(word);
    ins->operand.SetCount(count);
    return ins;
  }
  void Local(int32_t op, int32_t slot) {
    ScriptInstruction* ins = vm_.Builder()->EmitOp(op, 0);
    ins->operand.SetReference(static_cast<uint32_t>(slot), REF_FRAME);
  }
  void Int(int32_t v) {
    ScriptValue c;
    c.SetInt(v);
    vm_.Builder()->EmitValue(OpPushConst, c);
  }
  void Export(const char* name, uint32_t address, int32_t params) {
    auto at = symbols_.try_emplace(name).first;
    ScriptSymbol& s = at->second;
    s.name = at->first.c_str();
    s.kind = SYMBOL_FUNCTION;
    s.address = static_cast<int32_t>(address);
    s.count = params;
    vm_.Image().AddExport(&s);
  }
  std::unique_ptr<ScriptVM> Load() {
    vm_.Builder()->FixUp();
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

int Identity(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(vm.Arg(0)->Int());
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
  NativeFunction* identity = NativeFunction::Create(a.Program().Image().Block());
  identity->SetName("Identity");
  identity->SetArgCount(1);
  int32_t nativeIndex = a.Program().Image().AddNative(identity);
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
    a.Program().Builder()->EmitText(OpPushString, "item ");
    a.Program().Builder()->EmitText(OpPushString, "name");
    a.Op(OpConcat);
    a.Local(OpStore, 2);
  });
  a.Local(OpPushVar, 2);
  a.Op(OpReturnValue, 3);
  a.Op(OpReturn, 3);
  a.Export("Strings", strings, 1);

  auto vm = a.Load();
  vm->Image().RegisterNative(nullptr, "Identity", Identity);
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

// The same four in Lua, each a chunk returning a function of n.
const char* const kLuaCount =
    "return function(n) local s, i = 0, 0 while i < n do s = s + i; i = i + 1 end return s end";
const char* const kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
    "return fib";
const char* const kLuaNatives =
    "local function identity(x) return x end return function(n) local s, i = 0, 0 "
    "while i < n do s = s + identity(i); i = i + 1 end return s end";
const char* const kLuaStrings =
    "return function(n) local s, i, name = \"\", 0, \"name\" "
    "while i < n do s = \"item \" .. name; i = i + 1 end return s end";

ScriptVM& Programs(bool source) {
  static std::unique_ptr<ScriptVM> assembled = [] {
    Lua().Load("Count", kLuaCount, "count");
    Lua().Load("Fib", kLuaFib, "fib");
    Lua().Load("Natives", kLuaNatives, "natives");
    Lua().Load("Strings", kLuaStrings, "strings");
    return BuildPrograms();
  }();
  static std::unique_ptr<ScriptVM> compiled = [] {
    auto vm = CompileToImage("bench.bnd", std::string(kSource, sizeof kSource - 1));
    vm->Image().RegisterNative(nullptr, "Identity", Identity);
    return vm;
  }();
  return source ? *compiled : *assembled;
}

// state.range(0): 1 runs the compiled source, 0 the hand-assembled code.
void RunEntry(benchmark::State& state, const char* name, int32_t n, double units,
              const char* unitName) {
  ScriptVM& vm = Programs(state.range(0) != 0);
  Alternate(
      state, [&](Result* r) { return TimeCall(vm, name, n, r); },
      [&](Result* r) { return Lua().Run(name, nullptr, n, r); }, units, unitName, false);
}

void BM_CountingLoop(benchmark::State& state) {
  // 13 instructions per turn.
  RunEntry(state, "Count", kLoopN, 13.0 * kLoopN, "ns_per_instruction");
}
BENCHMARK(BM_CountingLoop)->ArgName("source")->Arg(0)->Arg(1)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Fib(benchmark::State& state) {
  // calls(n) = 1 + calls(n - 1) + calls(n - 2), calls(0) = calls(1) = 1.
  double before = 1, calls = 1;
  for (int k = 2; k <= kFibN; ++k) {
    double next = 1 + calls + before;
    before = calls;
    calls = next;
  }
  RunEntry(state, "Fib", kFibN, calls, "ns_per_call");
}
BENCHMARK(BM_Fib)->ArgName("source")->Arg(0)->Arg(1)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NativeCalls(benchmark::State& state) {
  RunEntry(state, "Natives", kNativeN, kNativeN, "ns_per_call");
}
BENCHMARK(BM_NativeCalls)->ArgName("source")->Arg(0)->Arg(1)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StringBuilding(benchmark::State& state) {
  RunEntry(state, "Strings", kStringN, kStringN, "ns_per_concat");
}
BENCHMARK(BM_StringBuilding)->ArgName("source")->Arg(0)->Arg(1)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
