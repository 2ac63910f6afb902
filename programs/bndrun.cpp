// bndrun: runs a script program.
//
//   bndrun FILE [ENTRY]
//
// FILE is a compiled script (".bxe") or a source (".bnd"), which is compiled
// first (into a temporary file that is removed again). The natives of the
// standard and timer libraries are bound, then the exported entry ENTRY
// (default "Main", no arguments) runs. The log, print statements included,
// goes to stdout. Exits 0 when the entry ran, 1 on a compile or load error,
// 2 on a run-time error, 3 on a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "script/Parser.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "script/ScriptValue.h"
#include "script/StandardNatives.h"
#include "script/TimerLib.h"

namespace {

bool g_faulted = false;

void WriteStdout(const char* text, void*) { std::fputs(text, stdout); }

void OnScriptError(const char*, void*) { g_faulted = true; }

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[s.size() - n + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bndrun FILE.bxe|FILE.bnd [ENTRY]\n");
    return 3;
  }
  SetLogMask(0xFFFFFFFFu);
  SetDebugOutputObserver(WriteStdout, nullptr);
  SetScriptErrorHook(OnScriptError, nullptr);
  const std::string file = argv[1];
  const char* entry = argc > 2 ? argv[2] : "Main";

  const bool source = EndsWith(file, ".bnd");
  std::string compiled = file;
  if (source) {
    const char* dir = std::getenv("TMPDIR");
    compiled = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/bndrun-" +
               std::to_string(static_cast<long>(getpid())) + ".bxe";
  }
  int status = 0;
  {
    Parser parser(source ? file.c_str() : "", compiled.c_str(), 0x40000, 0x10000, 0x10000, nullptr, source);
    if (source) std::remove(compiled.c_str());
    if (!parser.Ok()) {
      if (!source) std::printf("bndrun: %s is not a loadable compiled script\n", file.c_str());
      std::fflush(stdout);
      return 1;
    }
    ScriptStdLib standard;
    standard.Register(*parser.Program());
    TimerLib timers(16);
    RegisterTimerNatives(*parser.Program(), timers);
    ScriptValue result;
    if (parser.Call(entry, 0, nullptr, &result) != 0 || g_faulted) status = 2;
  }
  std::fflush(stdout);
  SetDebugOutputObserver(nullptr, nullptr);
  return status;
}
