// Compiling speed of the script compiler over a generated script of 100,000
// lines (declarations, structures, classes, loops, conditions, calls and
// expressions), with `luac -p` parsing a Lua program of the same size and
// shape beside it when luac is installed. Reports lines per second and the
// peak resident memory of the process (for luac: of the child).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "script/Compiler.h"
#include "script/ScriptVM.h"

namespace {

constexpr int kTargetLines = 100000;

// Counts newline characters only, so a last line without a trailing newline would not be counted;
// both generators end every line with one.
int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// About 20 lines per function.
std::string MakeScript() {
  std::string s =
      "typedef struct Pair { i32x a; f32x b; };\n"
      "class Item { var i32x value; var Item next; var i32x slots[4]; };\n"
      "extern func szx itoa(i32x v);\n"
      "var i32x gTotal = 0;\n"
      "var szx gName = \"bench\";\n";
  // The loop keeps a running count by counting only the text just appended (from `from` onward),
  // rather than recounting the whole script each time. The header is 5 lines and each function
  // adds 21, so it stops after 4,762 functions at 5 + 4,762 × 21 = 100,007 lines, slightly over
  // the target.
  for (int i = 0, lines = CountLines(s); lines < kTargetLines; ++i) {
    const size_t from = s.size();
    const std::string n = std::to_string(i);
    s += "// function " + n + "\n";
    s += "func i32x Work" + n + "(i32x count, f32x scale, szx label) {\n";
    s += "  var i32x index, total;\n";
    s += "  var Pair pair;\n";
    s += "  var Item item;\n";
    s += "  index = 0; total = " + n + ";\n";
    s += "  pair.a = count * 2; pair.b = scale + 1.5;\n";
    s += "  item = new Item;\n";
    s += "  while (index < count) {\n";
    s += "    total = total + index * 3 - (index % 7);\n";
    s += "    if ((total > 1000) && (index != 5)) {\n";
    s += "      total = total / 2;\n";
    s += "    } else {\n";
    s += "      item.slots[index % 4] = total;\n";
    s += "    }\n";
    s += "    index = index + 1;\n";
    s += "  }\n";
    // The text literal embeds the function number, so no two functions share the same comparison
    // string.
    s += "  if (label == \"x" + n + "\") FOO label + itoa(total);\n";
    s += "  delete item;\n";
    s += "  return total + pair.a;\n";
    s += "}\n";
    lines += CountLines(s.substr(from));
  }
  return s;
}

// Mirrors MakeScript line for line: the class becomes a table constructor, `!=` becomes `~=`, and
// integer division uses `//`. The header is 2 lines and each function is 21, so the loop ends at 2
// + 4,762 × 21 = 100,004 lines.
std::string MakeLua() {
  std::string s = "local gTotal = 0\nlocal gName = \"bench\"\n";
  for (int i = 0, lines = CountLines(s); lines < kTargetLines; ++i) {
    const size_t from = s.size();
    const std::string n = std::to_string(i);
    s += "-- function " + n + "\n";
    s += "function Work" + n + "(count, scale, label)\n";
    s += "  local index, total\n";
    s += "  local pair = {}\n";
    s += "  local item\n";
    s += "  index = 0; total = " + n + "\n";
    s += "  pair.a = count * 2; pair.b = scale + 1.5\n";
    s += "  item = { value = 0, next = nil, slots = {} }\n";
    s += "  while index < count do\n";
    s += "    total = total + index * 3 - (index % 7)\n";
    s += "    if (total > 1000) and (index ~= 5) then\n";
    s += "      total = total // 2\n";
    s += "    else\n";
    s += "      item.slots[index % 4] = total\n";
    s += "    end\n";
    s += "    index = index + 1\n";
    s += "  end\n";
    s += "  if label == \"x" + n + "\" then print(label .. tostring(total)) end\n";
    s += "  item = nil\n";
    s += "  return total + pair.a\n";
    s += "end\n";
    lines += CountLines(s.substr(from));
  }
  return s;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB. For RUSAGE_SELF it is the peak
// since the process started, so it also covers building the source and any benchmark run earlier
// in the same process.
double PeakRssMb(int who) {
  struct rusage usage;
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// VmHWM of a running process, in MB; 0 when it cannot be read.
double HighWaterMb(pid_t pid) {
  // Reads the Linux /proc status file of pid; its VmHWM value is in kB. If the file cannot be
  // opened, or the process has already exited, the loop reads nothing and 0 is returned.
  std::ifstream in("/proc/" + std::to_string(static_cast<long>(pid)) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void BM_CompileScript(benchmark::State& state) {
  SetLogMask(0);
  const std::string source = MakeScript();
  const int lines = CountLines(source);
  // One memory block is shared by every iteration's image and compiler.
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
  for (auto _ : state) {
    // Room for the ~350,000 instructions the script makes.
    ScriptVM image(&block, 0x60000, 0x1000);
    // The image and compiler are built fresh each iteration, so each timing covers a full compile
    // from an empty image.
    ScriptCompiler compiler(&block, &image);
    if (!compiler.CompileText("bench.bnd", source.data(), source.size())) {
      state.SkipWithError(compiler.Report());
      break;
    }
    benchmark::DoNotOptimize(image.Builder()->Pc());
    // The counter is overwritten on each iteration, so only the last compile's instruction count
    // is reported.
    state.counters["instructions"] = image.Builder()->Pc();
  }
  state.counters["lines"] = lines;
  // With kIsRate the value is divided by the total timed seconds: lines × iterations over elapsed
  // time.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = PeakRssMb(RUSAGE_SELF);
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

void BM_LuacParse(benchmark::State& state) {
  // `command -v` exits nonzero when luac is not on the PATH.
  if (std::system("command -v luac >/dev/null 2>&1") != 0) {
    state.SkipWithError("luac is not installed");
    return;
  }
  const std::string lua = MakeLua();
  const int lines = CountLines(lua);
  // Including the process id in the file name keeps concurrent runs from writing to the same file.
  const std::string path = "/tmp/bench_script_compiler_" + std::to_string(static_cast<long>(getpid())) + ".lua";
  {
    std::ofstream out(path);
    out << lua;
  }
  double peak = 0;
  for (auto _ : state) {
    // posix_spawnp takes a null-terminated array of non-const char pointers, hence the casts.
    char* argv[] = {const_cast<char*>("luac"), const_cast<char*>("-p"), const_cast<char*>(path.c_str()), nullptr};
    // The measured interval includes spawning the child and up to one 200 µs polling sleep after
    // it exits.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "luac", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("luac cannot be started");
      break;
    }
    // The child's own high-water mark, read while it runs (its rusage
    // would also count the parent's memory it ran in before exec).
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, so the memory sample is
    // retaken about every 200 µs until the child exits.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      peak = std::max(peak, HighWaterMb(pid));
      usleep(200);
    }
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("luac -p failed");
      break;
    }
    // This time replaces the benchmark's own timing because UseManualTime is set on the
    // registration.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // This is also reached after a break out of the loop, so the temporary file is removed on
  // failure too.
  std::remove(path.c_str());
  state.counters["lines"] = lines;
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  // The peak is the largest sample taken over all iterations, not just the last one.
  state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_LuacParse)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
