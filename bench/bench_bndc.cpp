// The script compiler as a whole process against luac: bndc compiling a
// generated script of 1,000 to 1,000,000 lines into its compiled file,
// and `luac -o` compiling a Lua program of the same size and shape
// (bench/programs/make_compile_input.py), started in turn, several rounds.
// Counters: each side's median wall time, "vs_luac" the median of the
// ratios of the pairs (below 1 bndc is faster) and bndc's lines per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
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

// Runs argv with its output streams sent to /dev/null; the wall seconds from
// the start to the end of the child, or a negative number when it failed.
double RunSeconds(const std::vector<std::string>& args) {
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
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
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

void BM_BndcVsLuac(benchmark::State& state) {
  const char* luac = FindLuac();
  if (luac == nullptr) {
    state.SkipWithError("luac is not installed");
    return;
  }
  const long lines = state.range(0);
  const fs::path dir = fs::temp_directory_path() / ("bench_bndc_" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(dir);
  const std::string bnd = (dir / "in.bnd").string(), lua = (dir / "in.lua").string();
  const std::string make = "python3 " ZD_BENCH_PROGRAMS "/make_compile_input.py " + std::to_string(lines) + " " +
                           bnd + " " + lua;
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("the inputs could not be generated (python3)");
    fs::remove_all(dir);
    return;
  }
  // A million lines need more than the game's instruction count.
  std::vector<std::string> ours = {ZD_BNDC_PATH};
  if (lines > 200000) ours.insert(ours.end(), {"--code", "0x200000"});
  ours.insert(ours.end(), {bnd, (dir / "out.bxe").string()});
  const std::vector<std::string> theirs = {luac, "-o", (dir / "out.luac").string(), lua};

  // The two run side by side in time, in turn first, and each pair gives a
  // ratio: a machine whose speed drifts moves both halves of a pair alike.
  std::vector<double> a, b, ratio;
  for (auto _ : state) {
    const bool oursFirst = a.size() % 2 == 0;
    const double first = RunSeconds(oursFirst ? ours : theirs);
    const double second = RunSeconds(oursFirst ? theirs : ours);
    const double x = oursFirst ? first : second, y = oursFirst ? second : first;
    if (x < 0 || y < 0) {
      state.SkipWithError(x < 0 ? "bndc failed" : "luac failed");
      break;
    }
    a.push_back(x);
    b.push_back(y);
    ratio.push_back(x / y);
    state.SetIterationTime(x);
  }
  fs::remove_all(dir);
  if (a.empty()) return;
  state.counters["ms_bndc"] = Median(a) * 1e3;
  state.counters["ms_luac"] = Median(b) * 1e3;
  state.counters["vs_luac"] = Median(ratio);
  state.counters["lines_per_second"] = static_cast<double>(lines) / Median(a);
}
BENCHMARK(BM_BndcVsLuac)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(101)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->Arg(30000)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->Arg(100000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BndcVsLuac)->Arg(1000000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
