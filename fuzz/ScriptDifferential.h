#pragma once
// The script compiler's rewrites and the interpreter's fused forms must not
// change what a program computes. One input is turned into a random program
// (MakeProgram): one of values of mixed tags (ScriptProgramMaker.h) or one
// whose loops work on arrays held in records' members, among hazards to
// those arrays and records (MemberProgramMaker.h). The program is compiled with the rewrites and
// without them, each run fused and plain; what the four runs print, the
// faults they report and the globals they leave (type, payload, text) must
// be the same. Shared by the fuzz target (fuzz_script_differential.cpp)
// and the test that replays its findings (tests/script/DifferentialTest.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "fuzz/MemberProgramMaker.h"
#include "fuzz/ScriptProgramMaker.h"
#include "script/Compiler.h"
#include "script/ScriptLimits.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"

namespace scriptdiff {

// An input whose first byte is even makes, from the bytes after it, a
// program of records with array members (MemberProgramMaker.h); any other
// input the mixed-tag program of all its bytes (ScriptProgramMaker.h), as
// before the member programs came, so the inputs kept from fuzzing make the
// programs they were kept for.
inline std::string MakeProgram(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] % 2 == 0) {
    Choices c(data + 1, size - 1);
    return MemberProgramMaker(c).Make();
  }
  Choices c(data, size);
  return ProgramMaker(c).Make();
}

// What one run shows: the printed lines, the faults (their cause without
// the position or slot numbers, which depend on the code's layout), the
// status and the globals left.
class RunRecord {
public:
  RunRecord() {
    saved_ = GetLogMask();
    SetLogMask(0xFFFFFFFFu);
    SetDebugOutputObserver(&RunRecord::Observe, this);
  }
  ~RunRecord() {
    SetDebugOutputObserver(nullptr, nullptr);
    SetLogMask(saved_);
  }
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;
  std::string text;

private:
  static void Observe(const char* line, void* context) {
    auto* self = static_cast<RunRecord*>(context);
    std::string s = line;
    if (s.rfind("Sortie: ", 0) == 0) {
      self->text += s;
    } else if (s.find("run-time error: ") != std::string::npos) {
      std::string cause = s.substr(s.find("run-time error: "));
      const size_t cut = cause.find_first_of("(,");
      self->text += "fault: " + cause.substr(0, cut) + "\n";
    }
  }
  uint32_t saved_;
};

inline std::string ShowValue(const ScriptValue& v) {
  char line[64];
  if (v.Type() == SVT_STRING) return std::string("text '") + v.Text() + "'";
  // A record's address differs from run to run; whether there is one does
  // not.
  if (v.IsVmObject()) return v.PayloadIsZero() ? "no record" : "a record";
  std::snprintf(line, sizeof line, "type %u word %08x", v.Type(), v.Word());
  return line;
}

// Compiles source with or without the rewrites and saves it; false when the
// compiler refuses it.
inline bool CompileToMemory(MemoryBlock* block, const std::string& source, bool rewrites, void** bytes,
                            size_t* length) {
  ScriptVM image(block, kGameScriptSizes.codeCapacity, kGameScriptSizes.globals);
  ScriptCompiler compiler(block, &image);
  compiler.SetStackSlots(4096);
  compiler.SetRewrites(rewrites);
  if (!compiler.CompileText("diff.bnd", source.data(), source.size())) return false;
  return image.SaveToMemory(bytes, length, false) == 0;
}

// Runs Main of the saved program, fused or plain; what it showed.
inline std::string RunSaved(MemoryBlock* block, const void* bytes, size_t length, bool fused) {
  ScriptVM program(block, 4096);
  if (program.LoadFromMemory(bytes, length, "diff.bxe") != 0) return "does not load";
  program.Machine().RunState().SetFusion(fused);
  if (!program.Machine().Verify()) return std::string("fails the code check: ") + program.Machine().RunState().Failure();
  std::string shown;
  {
    RunRecord record;
    ScriptValue result;
    const int status = program.Call("Main", 0, nullptr, &result);
    shown = record.text + "status " + std::to_string(status) + "\n";
  }
  for (uint32_t g = 0; g < program.Image().GlobalCount(); ++g) shown += ShowValue(*program.Image().Global(g)) + "\n";
  return shown;
}

// "" when the program is refused or all four runs agree; otherwise the
// program and what differed.
inline std::string Check(const std::string& source) {
  MemoryBlock block(MEMBLOCK_SYSTEM, 0, "Parser");
  void* plainBytes = nullptr;
  void* rewrittenBytes = nullptr;
  size_t plainLength = 0, rewrittenLength = 0;
  std::string failure;
  const bool plainOk = CompileToMemory(&block, source, false, &plainBytes, &plainLength);
  const bool rewrittenOk = CompileToMemory(&block, source, true, &rewrittenBytes, &rewrittenLength);
  if (plainOk != rewrittenOk) {
    failure = "compiles only " + std::string(plainOk ? "without" : "with") + " the rewrites";
  } else if (plainOk) {
    const std::string reference = RunSaved(&block, plainBytes, plainLength, false);
    const std::string runs[3] = {RunSaved(&block, plainBytes, plainLength, true),
                                 RunSaved(&block, rewrittenBytes, rewrittenLength, false),
                                 RunSaved(&block, rewrittenBytes, rewrittenLength, true)};
    static const char* const kNames[3] = {"unrewritten fused", "rewritten plain", "rewritten fused"};
    for (int k = 0; k < 3 && failure.empty(); ++k)
      if (runs[k] != reference)
        failure = std::string(kNames[k]) + " differs from unrewritten plain:\n--- plain\n" + reference +
                  "--- " + kNames[k] + "\n" + runs[k];
  }
  std::free(plainBytes);
  std::free(rewrittenBytes);
  return failure.empty() ? "" : failure + "--- program\n" + source;
}

}  // namespace scriptdiff
