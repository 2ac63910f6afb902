// The script compiler as a whole process against luac: bndc compiling a
// generated script of 1,000 to 1,000,000 lines into its compiled file,
// and `luac -o` compiling a Lua program of the same size and shape
// (bench/programs/make_compile_input.py, make_compile_shapes.py and
// make_compile_heldout.py), started in turn, several rounds. Four shapes: "mixed" (structures,
// classes, loops over if/else chains, texts, floats, calls between
// functions, comments, in a varying order), "uniform" (one function after
// one large record, again and again), "texts" (screens' text lookups,
// messages and layouts: mostly literals and calls) and "kernels" (integer
// mixing, long float expressions, unrolled matrix products); and four
// written apart from the tuning: "screens" (screen state, key handlers,
// drawing, interfaces), "content" (record classes of many fields filled
// with rows of constants, tables of numbers), "exprs" (long conditions,
// mixed int and float expressions with nested calls) and "accessors" (a
// great many one-line functions); and two more written apart from the tuning: "roster" (a large
// data table of records, one row a line) and "formulas" (long int and float expressions).
// Counters: each side's median wall time, "vs_luac" the median of the
// ratios of the pairs (below 1 bndc is faster), each side's median
// processor time (user and system) and "cpu_vs_luac" the median of its
// pairs' ratios, bndc's lines per second, each side's median peak memory
// and "mem_vs_luac" their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one run of a process took: wall seconds (negative when it failed),
// processor seconds (user and system) and its peak resident memory in
// bytes.
struct Run {
  double seconds = -1;
  double cpuSeconds = 0;
  double peakBytes = 0;
};

// Runs argv with its output streams sent to /dev/null.
Run RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Run run;
  if (spawned != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = std::chrono::duration<double>(end - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  return run;
}

const char* FindLuac() {
  for (const char* name : {"luac5.4", "luac"})
    if (std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0) return name;
  return nullptr;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each shape and the program that writes its inputs.
struct Shape {
  const char* name;
  const char* generator;
};
const Shape kShapes[] = {{"mixed", "make_compile_input.py"},
                         {"uniform", "make_compile_input.py"},
                         {"texts", "make_compile_shapes.py"},
                         {"kernels", "make_compile_shapes.py"},
                         {"screens", "make_compile_heldout.py"},
                         {"content", "make_compile_heldout.py"},
                         {"exprs", "make_compile_heldout.py"},
                         {"accessors", "make_compile_heldout.py"},
                         {"roster", "make_compile_tables.py"},
                         {"formulas", "make_compile_tables.py"}};

void BM_BndcVsLuac(benchmark::State& state) {
  const char* luac = FindLuac();
  if (luac == nullptr) {
    state.SkipWithError("luac is not installed");
    return;
  }
  const long lines = state.range(0);
  const Shape& shape = kShapes[state.range(1)];
  state.SetLabel(shape.name);
  const fs::path dir = fs::temp_directory_path() / ("bench_bndc_" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(dir);
  const std::string bnd = (dir / "in.bnd").string(), lua = (dir / "in.lua").string();
  const std::string make = std::string("python3 " ZD_BENCH_PROGRAMS "/") + shape.generator + " " +
                           std::to_string(lines) + " " + bnd + " " + lua + " " + shape.name;
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("the inputs could not be generated (python3)");
    fs::remove_all(dir);
    return;
  }
  // No flag for a large program: the code takes what the program needs.
  const std::vector<std::string> ours = {ZD_BNDC_PATH, bnd, (dir / "out.bxe").string()};
  const std::vector<std::string> theirs = {luac, "-o", (dir / "out.luac").string(), lua};

  // The two run side by side in time, in turn first, and each pair gives a
  // ratio: a machine whose speed drifts moves both halves of a pair alike.
  std::vector<double> a, b, ratio, cpuA, cpuB, cpuRatio, memA, memB;
  for (auto _ : state) {
    const bool oursFirst = a.size() % 2 == 0;
    const Run first = RunProcess(oursFirst ? ours : theirs);
    const Run second = RunProcess(oursFirst ? theirs : ours);
    const Run& x = oursFirst ? first : second;
    const Run& y = oursFirst ? second : first;
    if (x.seconds < 0 || y.seconds < 0) {
      state.SkipWithError(x.seconds < 0 ? "bndc failed" : "luac failed");
      break;
    }
    a.push_back(x.seconds);
    b.push_back(y.seconds);
    ratio.push_back(x.seconds / y.seconds);
    cpuA.push_back(x.cpuSeconds);
    cpuB.push_back(y.cpuSeconds);
    if (y.cpuSeconds > 0) cpuRatio.push_back(x.cpuSeconds / y.cpuSeconds);
    memA.push_back(x.peakBytes);
    memB.push_back(y.peakBytes);
    state.SetIterationTime(x.seconds);
  }
  fs::remove_all(dir);
  if (a.empty()) return;
  state.counters["ms_bndc"] = Median(a) * 1e3;
  state.counters["ms_luac"] = Median(b) * 1e3;
  state.counters["vs_luac"] = Median(ratio);
  state.counters["cpu_ms_bndc"] = Median(cpuA) * 1e3;
  state.counters["cpu_ms_luac"] = Median(cpuB) * 1e3;
  if (!cpuRatio.empty()) state.counters["cpu_vs_luac"] = Median(cpuRatio);
  state.counters["lines_per_second"] = static_cast<double>(lines) / Median(a);
  state.counters["mb_bndc"] = Median(memA) / 1e6;
  state.counters["mb_luac"] = Median(memB) / 1e6;
  state.counters["mem_vs_luac"] = Median(memA) / Median(memB);
}
BENCHMARK(BM_BndcVsLuac)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1, 2, 3}})
    ->Iterations(101)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{30000}, {0, 1, 2, 3}})->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{100000}, {0, 1, 2, 3}})->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{300000}, {2, 3}})->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
// The held-out shapes at the sizes the game's content and screens reach
// (luac takes at most 131071 functions in one chunk: the accessors stop
// below that).
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{10000, 100000}, {4, 5, 6, 7}})->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{200000}, {4, 5}})->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
// The data table and the formulas at the size of a large content file.
BENCHMARK(BM_BndcVsLuac)->ArgsProduct({{10000, 150000}, {8, 9}})->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)
    ->ArgsProduct({{600000, 1000000}, {0, 1}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
