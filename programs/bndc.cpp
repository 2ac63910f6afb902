// bndc: compiles one script source into a compiled script file.
//
//   bndc [--code N] [--globals N] SOURCE.bnd OUT.bxe
//
// --help prints the usage on stdout. Always compiles (the compiled file is
// rewritten). By default the code may take as many instructions as a
// compiled file may hold (the loader's limit; the memory grows with the
// program, not with the limit) and the game's 0x10000 globals; the code
// check runs with the game's stack. --code and --globals go up to what a
// compiled file may hold. A program past the code given says how many
// instructions it needs.
// Beside OUT.bxe it writes OUT.bxe.names, the names of the functions no
// module exports, which the loaders read with it. Both reach the disk before
// they replace the old files.
// The log (the compile report of the first error, warnings, the included
// files) goes to stderr. Neither file is written over the source, a file it
// includes or each other (by whatever name: links are followed). Exits 0
// when OUT.bxe was written, 1 on a missing source, a compile error (nothing
// is written), an output that is an input, or when the file cannot be
// written, 2 on a bad command line.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "platform/ProgramSignals.h"
#include "script/Parser.h"
#include "script/ScriptLimits.h"
#include "script/ScriptVM.h"

namespace {

constexpr const char* kUsage = "usage: bndc [--code N] [--globals N] SOURCE.bnd OUT.bxe\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool ReadCount(const char* text, uint32_t most, uint32_t* out) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || value == 0 || value > most) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  SetDebugOutputToStderr(true);
  SetLogMask(0xFFFFFFFFu);
  const ScriptLoadLimits limits;
  uint32_t code = limits.maxCode;
  uint32_t globals = kGameScriptSizes.globals;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--code") == 0) {
      if (!ReadCount(argv[i + 1], limits.maxCode, &code)) return Usage();
    } else if (std::strcmp(argv[i], "--globals") == 0) {
      if (!ReadCount(argv[i + 1], limits.maxGlobals, &globals)) return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - i != 2) return Usage();

  if (!CheckInputFile("bndc", argv[i])) return 1;
  // The compiler's large arrays (the code, the packed code, a short
  // program's file bytes and its packed file) are made and freed one after
  // another: kept in the one heap, and its top not handed back to the
  // system, each reuses the pages the one before it already touched.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 4 << 20);
  // The program is compiled, checked and written as the game does it,
  // checked where the compiler made it (nothing runs it here). It is not
  // taken apart at the end: the process ends right after the file
  // is written (or refused), and handing every value back to the heap
  // first only costs time. The standard streams are flushed here.
  Parser* parser = new Parser(Parser::FileOnly{}, argv[i], argv[i + 1], code, globals, kGameScriptSizes.stackSlots);
  int status = 0;
  // The compiled bytes, and the names file written beside them, never go
  // over the source or a file it includes, nor over each other: the
  // compilation refuses them before it writes a byte.
  if (!parser->SaveRefusal().empty()) {
    std::fprintf(stderr, "bndc: %s; nothing is written\n", parser->SaveRefusal().c_str());
    status = 1;
  } else if (!parser->Ok()) {
    status = 1;
    const uint64_t needed = parser->CodeNeeded();
    if (needed > code && needed <= limits.maxCode)
      std::fprintf(stderr, "bndc: the program compiles with --code %llu (or more)\n",
                   static_cast<unsigned long long>(needed));
  } else if (parser->SaveFailed()) {
    std::fprintf(stderr, "bndc: cannot write %s\n", argv[i + 1]);
    status = 1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
