// Element stores and reads of script arrays against the number of arrays
// alive: a store or a read costs the same with 10, 2,000 or 20,000 other
// arrays and records live. The stores write through an element address
// taken before a call on the right side (`h.big[j] = Id(i)`), which the
// machine checks again after the call: past element 65,535 the address
// keeps no exact index, and its array is found among the large ones.
// Items per second count stores or reads; "live" is the number of records
// made beside the arrays stored into.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "script/Compiler.h"
#include "script/ScriptVM.h"

namespace {

constexpr int32_t kStores = 1000000;

const char kSource[] = R"(
class Holder { var i32x big[]; var i32x small[]; var i32x tag; };
var Holder gH;
var Holder gKeep[];
var i32x gLive;

func i32x Id(i32x v) { return v; }

export func i32x Setup(i32x live) {
  var i32x i;
  var Holder k;
  gH = new Holder;
  gH.big = new i32x[200000];
  gH.small = new i32x[1000];
  gKeep = new Holder[live];
  gLive = live;
  i = 0;
  while (i < live) { k = new Holder; k.tag = i; gKeep[i] = k; i = i + 1; }
  i = 0;
  while (i < 200000) { gH.big[i] = 0; i = i + 1; }
  i = 0;
  while (i < 1000) { gH.small[i] = 0; i = i + 1; }
  return live;
}

export func i32x Teardown(i32x unused) {
  var i32x i;
  i = 0;
  while (i < gLive) { delete gKeep[i]; i = i + 1; }
  delete gKeep;
  delete gH.big;
  delete gH.small;
  delete gH;
  return 0;
}

// Stores past element 65,535, the right side a call.
export func i32x StoreLargeAfterCall(i32x n) {
  var Holder h;
  var i32x i, j;
  h = gH;
  i = 0;
  j = 70000;
  while (i < n) {
    h.big[j] = Id(i);
    j = j + 1;
    if (j == 200000) j = 70000;
    i = i + 1;
  }
  return h.big[70001];
}

// Stores below element 1,000, the right side a call.
export func i32x StoreSmallAfterCall(i32x n) {
  var Holder h;
  var i32x i, j;
  h = gH;
  i = 0;
  j = 0;
  while (i < n) {
    h.small[j] = Id(i);
    j = j + 1;
    if (j == 1000) j = 0;
    i = i + 1;
  }
  return h.small[1];
}

// Reads past element 65,535 beside a call.
export func i32x ReadLargeBesideCall(i32x n) {
  var Holder h;
  var i32x i, j, s;
  h = gH;
  i = 0;
  j = 70000;
  s = 0;
  while (i < n) {
    s = s + h.big[j] + Id(i);
    j = j + 1;
    if (j == 200000) j = 70000;
    i = i + 1;
  }
  return s;
}
)";

std::unique_ptr<ScriptVM> Compile() {
  void* data = nullptr;
  size_t size = 0;
  {
    ScriptVM image(nullptr, 65536, 256);
    ScriptCompiler compiler(nullptr, &image);
    if (!compiler.CompileText("arrays.bnd", kSource, sizeof kSource - 1)) {
      std::fprintf(stderr, "arrays.bnd: %s\n", compiler.Report());
      std::abort();
    }
    if (image.SaveToMemory(&data, &size, false) != 0) std::abort();
  }
  auto vm = std::make_unique<ScriptVM>(nullptr, 65536);
  if (vm->LoadFromMemory(data, size, "arrays.bnd") != 0) std::abort();
  std::free(data);
  return vm;
}

int32_t Call(ScriptVM& vm, const char* name, int32_t n) {
  ScriptValue arg, result;
  arg.SetInt(n);
  if (vm.Call(name, 1, &arg, &result) != 0) {
    std::fprintf(stderr, "%s faulted\n", name);
    std::abort();
  }
  return result.Int();
}

void RunWithLive(benchmark::State& state, const char* entry) {
  auto vm = Compile();
  const int32_t live = static_cast<int32_t>(state.range(0));
  Call(*vm, "Setup", live);
  for (auto _ : state) benchmark::DoNotOptimize(Call(*vm, entry, kStores));
  state.SetItemsProcessed(state.iterations() * kStores);
  state.counters["arrays"] = static_cast<double>(vm->Machine().RunState().arrays.LiveCount());
  Call(*vm, "Teardown", 0);
}

void BM_StoreLargeAfterCall(benchmark::State& state) { RunWithLive(state, "StoreLargeAfterCall"); }
void BM_StoreSmallAfterCall(benchmark::State& state) { RunWithLive(state, "StoreSmallAfterCall"); }
void BM_ReadLargeBesideCall(benchmark::State& state) { RunWithLive(state, "ReadLargeBesideCall"); }

void LiveArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("live")->Arg(10)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StoreLargeAfterCall)->Apply(LiveArgs);
BENCHMARK(BM_StoreSmallAfterCall)->Apply(LiveArgs);
BENCHMARK(BM_ReadLargeBesideCall)->Apply(LiveArgs);

}  // namespace

BENCHMARK_MAIN();
