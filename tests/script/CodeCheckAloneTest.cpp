// The code check run alone (bndc's before it writes a compiled file, and
// the check of a file the game loads) reads code in one pass in code order
// and leaves anything that pass cannot settle to the full walk. Whatever
// the code, it must pass and refuse exactly what the full check (the one
// that decodes the code for the interpreter) does, with the same words and
// the same table of functions, for code held as an array and packed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "script/NativeFunction.h"
#include "script/ScriptBuilder.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/StringPool.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

// One instruction as the file holds it: opcode, payload word and tags.
struct Ins {
  int32_t op;
  uint32_t word = 0;
  uint8_t type = SVT_NONE;
  uint8_t mode = 0;
  uint16_t count = 0;
};

Ins Plain(int32_t op, uint32_t word = 0, uint16_t count = 0) { return {op, word, SVT_NONE, 0, count}; }
Ins Number(int32_t v) { return {OpPushConst, static_cast<uint32_t>(v), SVT_INT, 0, 0}; }
Ins Ref(int32_t op, int32_t index, uint8_t mode, uint16_t count = 0) {
  return {op, static_cast<uint32_t>(index), SVT_REFERENCE, mode, count};
}

// What a check found: whether it passed, its failure text and, per
// function, its extent, frame, deepest stack, and why it cannot run.
struct Findings {
  bool passed = false;
  std::string failure;
  std::vector<std::string> functions;
};

constexpr uint32_t kStackSlots = 64;
constexpr uint32_t kGlobals = 3;

class CodeCheckAloneTest : public ParserBlockFixture {
protected:

  static Findings Found(ScriptVM& vm, bool passed) {
    Findings found;
    found.passed = passed;
    const ScriptRunState& rs = vm.Machine().RunState();
    found.failure = rs.Failure();
    for (const ScriptFunctionInfo& f : rs.Functions()) {
      found.functions.push_back(std::to_string(f.entry) + " " + std::to_string(f.start) + " " +
                                std::to_string(f.end) + " " + std::to_string(f.argc) + " " +
                                std::to_string(f.locals) + " " + std::to_string(f.frameSize) + " " +
                                std::to_string(f.maxDepth) + " " + std::to_string(f.broken) + " " +
                                (f.broken ? rs.Reason(f) : ""));
    }
    return found;
  }

  // Builds code into a builder (packed or as an array) with kGlobals
  // globals, string 0 and native 0 (one argument), then checks it alone;
  // full, the array is checked in full afterwards instead.
  Findings Check(const std::vector<Ins>& code, bool packed, bool full) {
    ScriptVM vm(block_, 1024, 16, kStackSlots);
    ScriptBuilder& b = *vm.Builder();
    if (packed) {
      EXPECT_TRUE(b.KeepCodePacked());
    }
    b.AllocGlobals(kGlobals);
    vm.Image().MakeStrings()->Add("s");
    NativeFunction* n = NativeFunction::Create(vm.Image().Block());
    n->SetName("n");
    n->SetArgCount(1);
    vm.Image().AddNative(n);
    for (const Ins& in : code) {
      ScriptInstruction* at = b.EmitOp(in.op, 0);
      EXPECT_NE(at, nullptr);
      if (at != nullptr) at->operand.SetUntrusted(in.type, in.mode, in.count, in.word);
    }
    b.FixUp();
    b.LendEmittedCode();
    LogCapture log;  // a refused function is logged
    const bool passed = full ? vm.Machine().Verify() : vm.Machine().CheckCode();
    return Found(vm, passed);
  }

  // The check alone of the array and of the packed code finds what the full
  // check finds.
  Findings ExpectAlike(const std::vector<Ins>& code) {
    const Findings whole = Check(code, false, true);
    const Findings alone = Check(code, false, false);
    const Findings packed = Check(code, true, false);
    EXPECT_EQ(alone.passed, whole.passed);
    EXPECT_EQ(alone.failure, whole.failure);
    EXPECT_EQ(alone.functions, whole.functions);
    EXPECT_EQ(packed.passed, whole.passed);
    EXPECT_EQ(packed.failure, whole.failure);
    EXPECT_EQ(packed.functions, whole.functions);
    return whole;
  }

};

// Code starts at instruction 1; F is a function of one parameter and one
// local (frame 2) at 1, G one without either after it.
constexpr uint32_t kF = 1;

std::vector<Ins> With(std::vector<Ins> body, uint32_t locals = 1, uint32_t frame = 2) {
  std::vector<Ins> code{Plain(OpEnter, locals)};
  for (Ins& in : body) {
    if (in.op == OpReturn || in.op == OpReturnValue) in.word = frame;
    code.push_back(in);
  }
  return code;
}

// Each way the code can fail, and code the one-pass reading cannot settle
// that passes: each compared with the full check, and its finding named.
TEST_F(CodeCheckAloneTest, FindsWhatTheFullCheckFinds) {
  const Ins ret = Plain(OpReturn), retValue = Plain(OpReturnValue);
  const struct {
    const char* name;
    std::vector<Ins> code;
    const char* finds;  // part of the failure, or null when it passes
  } cases[] = {
      {"sound straight code",
       With({Number(1), Ref(OpPushVar, 0, REF_FRAME), Plain(OpAddInt), Ref(OpStore, 1, REF_FRAME),
             Ref(OpPushVar, 2, REF_GLOBAL), Ref(OpPushVar, -1, REF_STACK), Plain(OpConcat), Plain(OpPop), ret}),
       nullptr},
      {"an operand holding a text", With({{OpPushConst, 0, SVT_STRING, 0, 0}, Plain(OpPop), ret}),
       "operand of type 1"},
      {"a reference of mode 4", With({Ref(OpPushVar, 0, 4), Plain(OpPop), ret}), "operand of type 5, mode 4"},
      {"a code reference pushed", With({Ref(OpPushVar, 0, REF_CODE), Plain(OpPop), ret}), nullptr},
      {"stack underflow", With({Number(1), Plain(OpAddInt), Plain(OpPop), ret}), "stack underflow"},
      {"a store with nothing to store", With({Ref(OpStore, -1, REF_STACK), ret}), "stack slot -1"},
      {"a store with nothing to store, to the frame", With({Ref(OpStore, 0, REF_FRAME), ret}),
       "stack underflow"},
      {"a missing global", With({Ref(OpPushVar, 99, REF_GLOBAL), Plain(OpPop), ret}),
       "global 99 does not exist"},
      {"a slot past the frame", With({Ref(OpPushVar, 2, REF_FRAME), Plain(OpPop), ret}), "frame slot 2"},
      {"a negative frame slot", With({Ref(OpPushVar, -1, REF_FRAME), Plain(OpPop), ret}), "frame slot -1"},
      {"a stack slot at the top", With({Number(1), Ref(OpPushVar, 0, REF_STACK), Plain(OpPop), Plain(OpPop), ret}),
       "stack slot 0"},
      {"a stack slot below the temporaries",
       With({Number(1), Ref(OpPushVar, -2, REF_STACK), Plain(OpPop), Plain(OpPop), ret}), "stack slot -2"},
      {"a stored stack slot counts the stored value out",
       With({Number(1), Number(2), Ref(OpStore, -2, REF_STACK), Plain(OpPop), ret}), "stack slot -2"},
      {"an array without a variable", With({Plain(OpPushArray), Plain(OpPop), ret}), "array access"},
      {"an array in a missing global", With({Ref(OpPushArray, 99, REF_GLOBAL), Plain(OpPop), ret}), "global 99"},
      {"an indexed push without a variable", With({Number(0), Plain(OpPushIndexed), Plain(OpPop), ret}),
       "indexed access"},
      {"an indexed store without a variable",
       With({Number(0), Number(0), Ref(OpStoreIndexed, 0, REF_CODE), ret}), "indexed access"},
      {"an indexed store", With({Number(0), Number(0), Ref(OpStoreIndexed, 0, REF_FRAME, 2), ret}), nullptr},
      {"a missing string", With({Plain(OpPushString, 1), Plain(OpPop), ret}), "string 1 is not"},
      {"an assertion naming a missing file", With({Number(1), Plain(OpAssert, 0, 1), ret}), "string 1 is not"},
      {"a line naming a missing file", With({Plain(OpEnterLine, 0, 1), ret}), "string 1 is not"},
      {"a watch of a missing name", With({Plain(OpWatchLocal, 4), ret}), "string 4 is not"},
      {"trace instructions", With({Plain(OpEnterLine, 3, 0), Plain(OpPushFrame, 0), Plain(OpStepLine, 2), ret}),
       nullptr},
      {"a pointer to no function", With({Plain(OpPushFunction, kF + 1), Plain(OpPop), ret}), "pointer to 2"},
      {"a call of no function", With({Plain(OpCall, 0), Plain(OpPop), ret}), "call of 0"},
      {"a call with too few arguments", With({Plain(OpCall, kF, 0), Plain(OpPop), ret}), "takes 1"},
      {"a call with its arguments missing", With({Plain(OpCall, kF, 1), Plain(OpPop), ret}), "stack underflow"},
      {"a call of itself", With({Number(4), Plain(OpCall, kF, 1), Plain(OpPop), ret}), nullptr},
      {"an undeclared native", With({Number(1), Plain(OpCallNative, 1, 1), Plain(OpPop), ret}), "native 1"},
      {"a native with its argument missing", With({Plain(OpCallNative, 0, 1), Plain(OpPop), ret}),
       "stack underflow"},
      {"a native without arguments", With({Plain(OpCallNative, 0, 0), Plain(OpPop), ret}), nullptr},
      {"an indirect call without a variable", With({Plain(OpCallIndirect), Plain(OpPop), ret}), "indirect call"},
      {"an indirect call through a missing slot", With({Ref(OpCallIndirect, 5, REF_FRAME), Plain(OpPop), ret}),
       "frame slot 5"},
      {"a return leaving a value", With({Number(1), ret}), "return with 1 values"},
      {"a value return without one", With({retValue}), "return with 0 values"},
      {"a jump out of the function", With({Plain(OpJump, 40), ret}), "leaves the function"},
      {"a jump onto the function's entry", With({Plain(OpJump, kF), ret}), "leaves the function"},
      {"a jump out of unreached code", With({ret, Plain(OpJump, 40), ret}), "leaves the function"},
      {"a function entry ends the function before it", With({Number(1), Plain(OpPop), Plain(OpEnter), ret}),
       "function without a return"},
      {"paths meeting at different depths",
       With({Number(1), Plain(OpJumpIfZero, kF + 4), Number(2), Number(3), Plain(OpPop), ret}),
       "stack depth 0 on one path and 1 on another"},
      {"a loop back at another depth",
       With({Number(1), Number(1), Plain(OpJumpIfNotZero, kF + 1), Plain(OpPop), ret}), "stack depth"},
      {"a sound loop",
       With({Number(1), Plain(OpJumpIfZero, kF + 6), Ref(OpPushVar, 1, REF_FRAME), Plain(OpPop),
             Plain(OpJump, kF + 1), ret}),
       nullptr},
      {"a loop whose body only its end reaches",
       With({Plain(OpJump, kF + 4), Ref(OpPushVar, 0, REF_FRAME), Plain(OpPop), Plain(OpNop), Number(1),
             Plain(OpJumpIfNotZero, kF + 2), ret}),
       nullptr},
      {"a fault in a body only a jump back reaches",
       With({Plain(OpJump, kF + 4), Ref(OpPushVar, 9, REF_FRAME), Plain(OpPop), Plain(OpNop), Number(1),
             Plain(OpJumpIfNotZero, kF + 2), ret}),
       "frame slot 9"},
      {"a jump to itself", With({Plain(OpJump, kF + 1), ret}), nullptr},
      {"running off the end", With({Plain(OpJump, kF + 3), ret, Number(1), Plain(OpPop)}), "runs past the end"},
      {"faults in code no path reaches",
       With({Plain(OpJump, kF + 6), Plain(OpAddInt), {OpPop, 0, SVT_OBJECT, 0, 0}, Ref(OpPushVar, 99, REF_FRAME),
             Plain(OpReturnValue), ret}),
       nullptr},
      {"a target only a later forward jump reaches",
       With({Number(1), Plain(OpJumpIfZero, kF + 4), ret, Number(2), Plain(OpPop), ret}), nullptr},
      {"unknown opcodes do nothing", With({Plain(0), Plain(OpNop), Plain(200), Plain(-3), ret}), nullptr},
      {"a body of its entry only", {Plain(OpEnter, 0)}, "without a return"},
      {"a function ended by the next one's entry", {Plain(OpEnter, 0), Plain(OpEnter, 0), Plain(OpReturn, 0)},
       "without a return"},
      {"too deep a stack",
       [] {
         std::vector<Ins> body;
         for (uint32_t i = 0; i <= kStackSlots; ++i) body.push_back(Number(1));
         for (uint32_t i = 0; i <= kStackSlots; ++i) body.push_back(Plain(OpPop));
         body.push_back(Plain(OpReturn));
         return With(body);
       }(),
       "stack overflow"},
      {"a call at the top of the stack",
       [] {
         std::vector<Ins> body;
         for (uint32_t i = 0; i + 1 < kStackSlots; ++i) body.push_back(Number(1));
         body.push_back(Plain(OpCall, kF, 1));
         for (uint32_t i = 0; i + 1 < kStackSlots; ++i) body.push_back(Plain(OpPop));
         body.push_back(Plain(OpReturn));
         return With(body);
       }(),
       "stack overflow"},
      {"a traced entry",
       {Plain(OpPushFrame, 0), Plain(OpEnterLine, 1, 0), Plain(OpEnter, 0), Plain(OpPopFrame), Plain(OpReturn, 0)},
       nullptr},
      {"a traced entry naming a missing string",
       {Plain(OpPushFrame, 3), Plain(OpEnter, 0), Plain(OpReturn, 0)}, "string 3 is not"},
      {"a call of a traced entry",
       {Plain(OpStepOn), Plain(OpEnter, 0), Plain(OpCall, 1, 0), Plain(OpCall, 2, 0), Plain(OpPop), Plain(OpPop),
        Plain(OpReturn, 0)},
       nullptr},
      {"a call of a function that cannot run, with any count",
       {Plain(OpEnter, 0), Number(1), Plain(OpReturn, 0), Plain(OpEnter, 0), Number(1), Number(2), Number(3),
        Plain(OpCall, 1, 3), Plain(OpReturnValue, 0)},
       "instruction 3: return with 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Findings found = ExpectAlike(c.code);
    EXPECT_EQ(found.passed, c.finds == nullptr) << found.failure;
    if (c.finds != nullptr) {
      EXPECT_NE(found.failure.find(c.finds), std::string::npos) << found.failure;
    }
  }
}

// A small deterministic generator of code: mostly sound, with loops,
// branches, calls and dead code, and now and then a fault of any kind.
class CodeGenerator {
public:
  explicit CodeGenerator(uint32_t seed) : state_(seed * 2654435761u + 1) {}

  uint32_t Next(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return n == 0 ? 0 : state_ % n;
  }
  bool Chance(uint32_t percent) { return Next(100) < percent; }

  std::vector<Ins> Program() {
    const uint32_t functions = 1 + Next(3);
    std::vector<uint32_t> frames, argcs;
    for (uint32_t k = 0; k < functions; ++k) {
      argcs.push_back(Next(3));
      frames.push_back(argcs.back() + Next(3));
    }
    // The functions' addresses are known only as they are written: calls
    // name earlier ones or, guessed, later ones.
    std::vector<uint32_t> starts;
    std::vector<Ins> code;
    for (uint32_t k = 0; k < functions; ++k) {
      if (Chance(10)) code.push_back(Plain(OpStepLine, Next(5)));
      starts.push_back(1 + static_cast<uint32_t>(code.size()));
      code.push_back(Plain(OpEnter, frames[k] - argcs[k]));
      Body(code, starts, argcs, frames[k]);
    }
    return code;
  }

private:
  Ins Garbage() {
    Ins in = Plain(static_cast<int32_t>(Next(90)), Next(6), static_cast<uint16_t>(Next(3)));
    in.type = static_cast<uint8_t>(Next(7));
    in.mode = static_cast<uint8_t>(Next(5));
    return in;
  }

  void Body(std::vector<Ins>& code, const std::vector<uint32_t>& starts, const std::vector<uint32_t>& argcs,
            uint32_t frame) {
    const uint32_t first = static_cast<uint32_t>(code.size());  // the OpEnter
    auto pc = [&] { return 1 + static_cast<uint32_t>(code.size()); };
    int32_t depth = 0;
    struct Mark {
      uint32_t pc;
      int32_t depth;
    };
    std::vector<Mark> marks;           // places reached with a known depth
    std::vector<size_t> open;          // forward jumps still to land
    std::vector<int32_t> openDepth;
    const uint32_t steps = 1 + Next(24);
    for (uint32_t s = 0; s < steps; ++s) {
      switch (Next(17)) {
        case 0:
        case 1: code.push_back(Number(static_cast<int32_t>(Next(9)))); ++depth; break;
        case 2: {
          const uint32_t mode = Next(3);
          int32_t index = mode == REF_GLOBAL  ? static_cast<int32_t>(Next(kGlobals + 1))
                          : mode == REF_FRAME ? static_cast<int32_t>(Next(frame + 1))
                                              : -static_cast<int32_t>(Next(static_cast<uint32_t>(depth) + 2));
          code.push_back(Ref(Chance(80) ? OpPushVar : OpPushArray, index, static_cast<uint8_t>(mode)));
          ++depth;
          break;
        }
        case 3:
          if (depth >= 2 || Chance(5)) {
            code.push_back(Plain(OpAddInt + static_cast<int32_t>(Next(8))));
            --depth;
          }
          break;
        case 4:
          if (depth >= 1 || Chance(5)) {
            code.push_back(Chance(50) ? Plain(OpPop) : Ref(OpStore, static_cast<int32_t>(Next(frame + 1)), REF_FRAME));
            --depth;
          }
          break;
        case 5: marks.push_back({pc(), depth}); break;
        case 6:
          // A loop back to a place of the same depth.
          for (const Mark& m : marks)
            if (m.depth == depth && Chance(60)) {
              code.push_back(Number(1));
              code.push_back(Plain(Chance(50) ? OpJumpIfNotZero : OpJumpIfZero, m.pc));
              break;
            }
          break;
        case 7:
          // A branch ahead, landed later.
          if (depth >= 1) {
            --depth;
            open.push_back(code.size());
            openDepth.push_back(depth);
            code.push_back(Plain(OpJumpIfZero, 0));
          }
          break;
        case 8:
          for (size_t k = 0; k < open.size(); ++k)
            if (openDepth[k] == depth || Chance(5)) {
              code[open[k]].word = pc();
              open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
              openDepth.erase(openDepth.begin() + static_cast<std::ptrdiff_t>(k));
              break;
            }
          break;
        case 9: {
          // Dead code jumped over.
          const size_t jump = code.size();
          code.push_back(Plain(OpJump, 0));
          const uint32_t dead = 1 + Next(3);
          for (uint32_t d = 0; d < dead; ++d) code.push_back(Garbage());
          code[jump].word = pc();
          break;
        }
        case 10: {
          // A call of a function written so far, or of a guessed address.
          const size_t k = Next(static_cast<uint32_t>(starts.size()));
          const uint32_t to = Chance(90) ? starts[k] : pc() + Next(40);
          const uint32_t argc = Chance(90) ? argcs[k] : Next(3);
          if (static_cast<int32_t>(argc) > depth && !Chance(5)) break;
          code.push_back(Chance(85) ? Plain(OpCall, to, static_cast<uint16_t>(argc)) : Plain(OpPushFunction, to));
          depth += code.back().op == OpCall ? 1 - static_cast<int32_t>(argc) : 1;
          break;
        }
        case 11:
          if (depth >= 1) code.push_back(Plain(OpCallNative, Chance(95) ? 0 : 1, 1));
          break;
        case 12: code.push_back(Chance(50) ? Plain(OpStepLine, Next(9)) : Plain(OpEnterLine, 1, Chance(90) ? 0 : 2)); break;
        case 13: code.push_back(Plain(OpPushString, Chance(90) ? 0 : 3)); ++depth; break;
        case 14:
          if (Chance(30)) code.push_back(Garbage());
          break;
        case 15: {
          // A loop entered at its test, at the bottom: its body is reached
          // only by the jump back.
          const size_t enter = code.size();
          code.push_back(Plain(OpJump, 0));
          const uint32_t body = pc();
          code.push_back(Chance(90) ? Ref(OpPushVar, static_cast<int32_t>(Next(frame + 1)), REF_FRAME) : Garbage());
          code.push_back(Plain(OpPop));
          code[enter].word = pc();
          code.push_back(Number(1));
          code.push_back(Plain(OpJumpIfNotZero, body));
          break;
        }
        default:
          // A return in the middle, and whatever follows it.
          if (Chance(30)) {
            while (depth > 0) {
              code.push_back(Plain(OpPop));
              --depth;
            }
            code.push_back(Plain(OpReturn, frame));
          }
          break;
      }
    }
    for (size_t k : open) code[k].word = Chance(80) ? pc() : first + 1 + Next(pc() - first + 3);
    while (depth > 1) {
      code.push_back(Plain(OpPop));
      --depth;
    }
    if (Chance(97)) code.push_back(Plain(depth == 1 ? OpReturnValue : OpReturn, Chance(97) ? frame : frame + 1));
  }

  uint32_t state_;
};

// Thousands of generated programs: the check alone, of the array and of
// the packed code, passes, refuses and words each as the full check does.
TEST_F(CodeCheckAloneTest, GeneratedCodeIsJudgedAsTheFullCheckJudgesIt) {
  int passed = 0, refused = 0;
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    CodeGenerator generator(seed);
    const std::vector<Ins> code = generator.Program();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Findings found = ExpectAlike(code);
    (found.passed ? passed : refused) += 1;
    if (HasFailure()) break;
  }
  // Both kinds are well represented, so both were compared.
  EXPECT_GT(passed, 300);
  EXPECT_GT(refused, 300);
}

}  // namespace
