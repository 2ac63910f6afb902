#pragma once
// The script compiler's rewrites and the interpreter's fused forms must not
// change what a program computes. One input is turned into a random program
// (MakeProgram) of values of mixed tags: locals never assigned, parameters
// given such empty values, ints and floats mixed both ways, texts,
// structures passed at computed indices, && and || chains whose operands
// call functions that print. The program is compiled with the rewrites and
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
#include "script/Compiler.h"
#include "script/ScriptLimits.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"

namespace scriptdiff {

// Draws choices from the input's bytes; 0 once they run out, so that every
// input makes a finite program.
class Choices {
public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Byte() % n; }
  bool Exhausted() const { return at_ >= size_; }

private:
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class ProgramMaker {
public:
  explicit ProgramMaker(Choices& c) : c_(c) {}

  std::string Make() {
    std::string s =
        "typedef struct P { i32x x; i32x y; };\n"
        "var P gp[3];\nvar i32x gi[4];\nvar i32x g0, g1;\nvar f32x gf;\nvar szx gt;\n"
        // Both parameters may be the same element: a write through one is
        // seen through the other.
        "func void Touch(P p, P q) { p.x = p.x + 1; FOO q.x; q.y = p.x * 2; }\n"
        // Side effects inside tests: a print and a global changed.
        "func i32x Note(i32x v) { FOO v; g1 = g1 + 1; return v; }\n";
    // F takes an int, a float and a text, any of them possibly empty.
    s += "func i32x F(i32x a, f32x b, szx t) {\n  var i32x l0, l1; var f32x lf; var szx lt;\n";
    inFunction_ = true;
    s += Statements(2, 0);
    s += "  return " + Int(2) + ";\n}\n";
    inFunction_ = false;
    s += "export func void Main() {\n  var i32x i0, i1, i2, c0, c1; var f32x f0, f1; var szx t0, t1;"
         " var P lp[2];\n";
    s += Statements(3, 0);
    while (!c_.Exhausted() && s.size() < 6000) s += Statements(1, 0);
    s += "}\n";
    return s;
  }

private:
  std::string IntVar() {
    static const char* const kMain[] = {"i0", "i1", "i2", "g0", "g1"};
    static const char* const kF[] = {"l0", "l1", "a", "g0", "g1"};
    return (inFunction_ ? kF : kMain)[c_.Below(5)];
  }
  std::string FloatVar() {
    static const char* const kMain[] = {"f0", "f1", "gf"};
    static const char* const kF[] = {"lf", "b", "gf"};
    return (inFunction_ ? kF : kMain)[c_.Below(3)];
  }
  std::string TextVar() {
    static const char* const kMain[] = {"t0", "t1", "gt"};
    static const char* const kF[] = {"lt", "t", "gt"};
    return (inFunction_ ? kF : kMain)[c_.Below(3)];
  }
  // A small index that may fall outside the arrays now and then.
  std::string Index(uint32_t n) {
    switch (c_.Below(4)) {
      case 0: return std::to_string(c_.Below(n));
      case 1: return IntVar() + " & " + std::to_string(n == 4 ? 3 : 1);
      default: return "(" + IntVar() + " % " + std::to_string(n) + ")";
    }
  }
  std::string Element() {
    const bool local = !inFunction_ && c_.Below(2) == 0;
    return local ? "lp[" + Index(2) + "]" : "gp[" + Index(3) + "]";
  }

  std::string Int(int depth) {
    const uint32_t pick = c_.Below(depth <= 0 ? 3 : 16);
    switch (pick) {
      case 0: {
        static const char* const kConstants[] = {"0", "1", "2", "7", "-3", "100000", "2147483647"};
        return kConstants[c_.Below(7)];
      }
      case 1: case 2: return IntVar();
      case 3: case 4: {
        static const char* const kOps[] = {"+", "-", "*", "&", "|", "^"};
        return "(" + Int(depth - 1) + " " + kOps[c_.Below(6)] + " " + Int(depth - 1) + ")";
      }
      case 5: {
        // A division or remainder by an odd number, never 0.
        return "(" + Int(depth - 1) + (c_.Below(2) ? " / (" : " % (") + Int(depth - 1) + " | 1))";
      }
      case 6: return "(" + Int(depth - 1) + " + " + Float(depth - 1) + ")";
      case 7: {
        static const char* const kCmp[] = {"<", "<=", ">", ">=", "==", "!="};
        const uint32_t kind = c_.Below(3);
        const char* op = kCmp[c_.Below(6)];
        if (kind == 0) return "(" + Int(depth - 1) + " " + op + " " + Int(depth - 1) + ")";
        if (kind == 1) return "(" + Float(depth - 1) + " " + op + " " + Float(depth - 1) + ")";
        return "(" + Text(depth - 1) + " " + op + " " + Text(depth - 1) + ")";
      }
      case 8: return "(" + Int(depth - 1) + (c_.Below(2) ? " && " : " || ") + Int(depth - 1) + ")";
      case 9: return "gi[" + Index(4) + "]";
      case 10: return Element() + (c_.Below(2) ? ".x" : ".y");
      case 11: return c_.Below(2) ? "-" + IntVar() : "!" + IntVar();
      case 12: return "Note(" + Int(depth - 1) + ")";
      case 13:
        if (!inFunction_) return "F(" + Int(depth - 1) + ", " + Float(depth - 1) + ", " + Text(depth - 1) + ")";
        return IntVar();
      case 14: return "(" + std::to_string(c_.Below(5)) + " * " + IntVar() + ")";
      default: return "(" + IntVar() + " + " + std::to_string(c_.Below(3)) + ")";
    }
  }
  std::string Float(int depth) {
    switch (c_.Below(depth <= 0 ? 3 : 7)) {
      case 0: {
        static const char* const kConstants[] = {"0.0", "1.5", "-2.25", "0.1", "3"};
        return kConstants[c_.Below(5)];
      }
      case 1: case 2: return FloatVar();
      case 3: {
        static const char* const kOps[] = {"+", "-", "*", "/"};
        return "(" + Float(depth - 1) + " " + kOps[c_.Below(4)] + " " + Float(depth - 1) + ")";
      }
      case 4: return "(" + Float(depth - 1) + " * " + Int(depth - 1) + ")";
      case 5: return "(2.5 * " + FloatVar() + ")";
      default: return "-" + FloatVar();
    }
  }
  std::string Text(int depth) {
    switch (c_.Below(depth <= 0 ? 3 : 4)) {
      case 0: {
        static const char* const kConstants[] = {"\"\"", "\"a\"", "\"ab\"", "\"B\""};
        return kConstants[c_.Below(4)];
      }
      case 1: case 2: return TextVar();
      default: return "(" + Text(depth - 1) + " + " + Text(depth - 1) + ")";
    }
  }
  // A test of an if or a while: often a chain of && or ||.
  std::string Test() {
    std::string t = Int(2);
    const char* chain = c_.Below(2) ? " && " : " || ";
    for (uint32_t n = c_.Below(4); n > 0; --n) t += chain + Int(2);
    return t;
  }

  std::string Statements(int depth, int loops) {
    std::string s;
    for (uint32_t n = 1 + c_.Below(4); n > 0; --n) s += Statement(depth, loops);
    return s;
  }
  std::string Statement(int depth, int loops) {
    switch (c_.Below(depth <= 0 ? 8 : 12)) {
      case 0: case 1: return "  " + IntVar() + " = " + Int(3) + ";\n";
      case 2: return "  " + FloatVar() + " = " + (c_.Below(2) ? Float(3) : Int(3)) + ";\n";
      case 3: return "  " + TextVar() + " = " + Text(2) + ";\n";
      case 4: {
        const uint32_t what = c_.Below(3);
        return "  FOO " + (what == 0 ? Int(3) : what == 1 ? Float(3) : TextVar()) + ";\n";
      }
      case 5: return "  gi[" + Index(4) + "] = " + Int(2) + ";\n";
      case 6: return "  " + Element() + (c_.Below(2) ? ".x = " : ".y = ") + Int(2) + ";\n";
      case 7: return "  Touch(" + Element() + ", " + Element() + ");\n";
      case 8: case 9: {
        std::string s = "  if (" + Test() + ") {\n" + Statements(depth - 1, loops) + "  }";
        if (c_.Below(2)) s += " else {\n" + Statements(depth - 1, loops) + "  }";
        return s + "\n";
      }
      default: {
        // A loop on a counter nothing else assigns: it ends.
        if (loops >= 2 || inFunction_) return "  " + IntVar() + " = " + Int(2) + ";\n";
        const std::string c = loops == 0 ? "c0" : "c1";
        return "  " + c + " = 0;\n  while (" + c + " < " + std::to_string(1 + c_.Below(5)) + " && (" + Test() +
               ")) {\n" + Statements(depth - 1, loops + 1) + "    " + c + " = " + c + " + 1;\n  }\n";
      }
    }
  }

  Choices& c_;
  bool inFunction_ = false;
};

inline std::string MakeProgram(const uint8_t* data, size_t size) {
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
