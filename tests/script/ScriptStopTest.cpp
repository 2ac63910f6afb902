// A stop asked from outside (a signal, the run's time limit) stops a script
// at its next jump back or call, whichever instruction or fused form makes
// it: every form of the table whose run ends in a jump is made to jump
// back, and the plain jumps, a jump back that runs a fused loop test, a
// fused test run as its plain instructions and the calls each loop or
// recurse for ever. The call returns as after a fault, the log names the
// function and the instruction, and nothing of the request is left for the
// next call. A jump ahead cannot close a loop and never looks for a stop:
// the same forms made to jump ahead let a script that asked for one run to
// its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptStop.h"
#include "script/ScriptStopTimer.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/DecodedKinds.h"
#include "tests/script/FusedFormOperation.h"
#include "tests/script/ScriptAssembler.h"
#include "tests/script/TestValues.h"

namespace {

// The locals of every test function (no parameters).
constexpr int32_t kX = 0, kY = 1, kZ = 2, kLocals = 3;
// What a test function returns when it runs to its end.
constexpr int32_t kWhole = 7;

// What the natives of a run do: count their calls (the turns of the loop),
// ask for a stop at one turn and, should the script still run many turns
// later, end it with a fault, so a stop that is never looked for fails the
// test instead of hanging it. Operand0 and Operand1 also give the values a
// test of values on the stack compares.
struct Turns {
  int count = 0;
  int stopAt = 1;  // 0: never ask
  int faultAt = 1000;
  ScriptValue operands[2];
};

int Turn(void* holder, ScriptMachine& vm) {
  Turns& t = *static_cast<Turns*>(holder);
  ++t.count;
  if (t.count == t.stopAt) ScriptRequestStop(SIGTERM);
  if (t.count == t.faultAt) {
    ScriptValue ignored;
    vm.Call("Fault", 0, nullptr, &ignored);
  }
  return 0;
}
int Tick(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  Turn(holder, vm);
  result->SetInt(static_cast<Turns*>(holder)->count);
  return 0;
}
int Operand0(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  Turn(holder, vm);
  result->Assign(static_cast<Turns*>(holder)->operands[0]);
  return 0;
}
int Operand1(void*  holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->Assign(static_cast<Turns*>(holder)->operands[1]);
  return 0;
}

// Operands x and y for which the comparison of the kind fails, so its jump
// (taken when the comparison fails) is always taken.
void Failing(const std::string& kind, ScriptValue* x, ScriptValue* y) {
  // (x O y) C k with k = y (the LLK rows): x = 3 and y = 1 give a result
  // above 1 for an add, subtract or multiply, x = -3 one below it.
  const size_t computed = kind.find("_LLK");
  if (computed != std::string::npos) {
    *x = FloatValue(kind[computed + 4] == 'G' ? -3.0f : 3.0f);
    *y = FloatValue(1.0f);
    return;
  }
  const bool text = kind.find("String") != std::string::npos;
  const bool real = kind.find("Float") != std::string::npos;
  int32_t a = 0, b = 1;  // Gt, Ge, Eq: 0 C 1 fails
  if (kind.rfind("Lt", 0) == 0 || kind.rfind("Le", 0) == 0) a = 1, b = 0;
  if (kind.rfind("Ne", 0) == 0) b = 0;
  if (text) {
    *x = TextValue(a == 0 ? "a" : "b");
    *y = TextValue(b == 0 ? "a" : "b");
  } else if (real) {
    *x = FloatValue(static_cast<float>(a));
    *y = FloatValue(static_cast<float>(b));
  } else {
    *x = IntValue(a);
    *y = IntValue(b);
  }
}

// Where the jumps of a test function go: back to the top of a loop that
// they close, or ahead to the function's end.
enum class Way { kBack, kAhead };

struct Case {
  std::string name;
  ScriptExecKind kind;  // what the instruction at pc must decode into
  uint32_t pc;          // where the stop must happen (kBack)
  ScriptValue operands[2];
  uint32_t kindAt = 0;  // where kind is, when not at pc
};

// The natives the test functions call.
struct Natives {
  int32_t tick, operand0, operand1;
};

class ScriptStopTest : public ScriptVmFixture {
protected:
  void TearDown() override {
    turns_ = Turns{};  // its texts go back to the pool before it ends
    ScriptVmFixture::TearDown();
  }
  void Push(ScriptAssembler& a, const ScriptValue& v) {
    if (v.Type() == SVT_FLOAT)
      a.Float(v.Float());
    else
      a.Int(v.Int());
  }
  void Local(ScriptAssembler& a, int32_t op, int32_t slot) { a.Ref(op, slot, REF_FRAME); }
  void Return(ScriptAssembler& a) {
    a.Int(kWhole);
    a.Op(OpReturnValue, kLocals);
  }
  // Ends the run with a fault when a native asks for it (Turns::faultAt).
  void FaultFunction(ScriptAssembler& a) {
    a.Function("Fault", 0, 0);
    a.Int(1);
    a.Int(0);
    a.Op(OpDivInt);
    a.Op(OpReturnValue, 0);
  }
  Natives Declare(ScriptAssembler& a) {
    FaultFunction(a);
    return {a.Native("Tick", 0), a.Native("Operand0", 0), a.Native("Operand1", 0)};
  }
  // A jump of a test function: to top (kBack) or, once Ahead patched it, to
  // where the code goes on after it.
  void Jump(ScriptAssembler& a, int32_t op, Way way, uint32_t top, std::vector<ScriptInstruction*>* ahead) {
    ScriptInstruction* jump = a.Op(op, way == Way::kBack ? top : 0);
    if (way == Way::kAhead) ahead->push_back(jump);
  }
  void Ahead(ScriptAssembler& a, std::vector<ScriptInstruction*>* ahead) {
    for (ScriptInstruction* jump : *ahead) a.PatchTarget(jump, a.Here());
    ahead->clear();
  }
  // The kind a jump the way way decodes into.
  static ScriptExecKind Going(ScriptExecKind kind, Way way) {
    return way == Way::kBack ? ScriptBackKind(kind) : kind;
  }

  std::unique_ptr<ScriptVM> Load(ScriptAssembler& a) {
    std::unique_ptr<ScriptVM> vm = a.Load(block_);
    vm->Image().RegisterNative(&turns_, "Tick", Tick);
    vm->Image().RegisterNative(&turns_, "Operand0", Operand0);
    vm->Image().RegisterNative(&turns_, "Operand1", Operand1);
    EXPECT_TRUE(vm->Machine().Verify()) << vm->Machine().RunState().Failure();
    return vm;
  }

  // Every row of the table of forms whose run ends in a jump, emitted from
  // its pattern with the jump the way way: a comparison that always fails
  // (its jump is taken when it fails) or the row's arithmetic and its jump.
  // The values a test of the stack compares come from natives, which no
  // form takes in, so nothing before the run fuses with it.
  std::vector<Case> FusedFormCases(ScriptAssembler& a, const Natives& n, Way way) {
    std::vector<Case> cases;
    for (const ScriptFusedForm& form : kScriptFusedForms) {
      const std::string pattern = form.pattern;
      if (pattern.find("Jump") == std::string::npos) continue;
      const std::string kind = form.name;
      const int32_t op = OperationOf(kind);
      EXPECT_NE(op, 0) << kind << ": a form with a jump of no family the test knows";
      std::vector<std::string> tokens;
      std::stringstream in(pattern);
      for (std::string t; std::getline(in, t, ';');) tokens.push_back(t.substr(t.find_first_not_of(' ')));
      Case c{(way == Way::kBack ? "T_" : "Ahead_") + kind, Going(form.kind, way), 0, {}};
      ScriptValue x, y;
      const bool compare = pattern.find("JumpIfZero") != std::string::npos;
      if (compare) {
        Failing(kind, &x, &y);
      } else {
        // z = x O 1, then the jump.
        const bool real = kind.find("Float") != std::string::npos;
        x = real ? FloatValue(1.0f) : IntValue(1);
        y = x;
      }
      const bool text = x.Type() == SVT_STRING;
      // A V row needs x global, else the run is a row on locals.
      const int32_t gx = text ? 0 : a.Global(x);
      a.Function(c.name.c_str(), 0, kLocals);
      if (!text) {
        Push(a, x);
        Local(a, OpStore, kX);
        Push(a, y);
        Local(a, OpStore, kY);
      }
      // A field compared (A a; I k; ...): z = new [2], z[1] = y; x comes
      // from the stack. A field compared with a local (...; L y; C) holds
      // x instead, and nothing comes from the stack.
      const bool field = tokens.front() == "A a";
      const bool fieldLocal = field && std::find(tokens.begin(), tokens.end(), "L y") != tokens.end();
      if (field) {
        a.Int(2);
        a.Op(OpNewArrayTop);
        Local(a, OpStore, kZ);
        Local(a, OpPushArray, kZ);
        a.Int(1);
        a.Op(OpAddIndex);
        Local(a, OpPushVar, fieldLocal ? kX : kY);
        a.Op(OpStoreThrough);
      }
      // An element of a global array compared with a constant (G a; L i;
      // ...; K k; C ...): the global holds new [2] with x at 1, z the index
      // 1; the left side of its && comes from the stack.
      const bool element = tokens.front() == "G a";
      const int32_t ga = element ? a.Global(IntValue(0)) : 0;
      if (element) {
        a.Int(2);
        a.Op(OpNewArrayTop);
        a.Ref(OpStore, ga, REF_GLOBAL);
        a.Ref(OpPushArray, ga, REF_GLOBAL);
        a.Int(1);
        a.Op(OpAddIndex);
        Local(a, OpPushVar, kX);
        a.Op(OpStoreThrough);
        a.Int(1);
        Local(a, OpStore, kZ);
      }
      const uint32_t top = a.Here();
      int onStack = 2;
      for (const std::string& t : tokens) {
        if (t == "C" || t == "O") break;
        --onStack;
      }
      // The right side of an && (...; C; LogicalAnd; JumpIfZero t) finds
      // its left side on the stack.
      const bool ands = std::find(tokens.begin(), tokens.end(), "LogicalAnd") != tokens.end();
      if (field) onStack = fieldLocal && !ands ? 0 : 1;
      if (element) onStack = ands ? 1 : 0;
      if (!compare || onStack == 0) {
        a.Op(OpCallNative, static_cast<uint32_t>(n.tick), 0);
        a.Op(OpPop);
      } else {
        c.operands[0] = x;
        c.operands[1] = y;
        a.Op(OpCallNative, static_cast<uint32_t>(n.operand0), 0);
        if (onStack == 2) a.Op(OpCallNative, static_cast<uint32_t>(n.operand1), 0);
      }
      c.pc = a.Here();
      std::vector<ScriptInstruction*> ahead;
      for (const std::string& t : tokens) {
        if (t == "L x") {
          Local(a, OpPushVar, kX);
        } else if (t == "L y") {
          Local(a, OpPushVar, kY);
        } else if (t == "V x") {
          a.Ref(OpPushVar, gx, REF_GLOBAL);
        } else if (t == "V y") {
          Local(a, OpPushVar, kY);
        } else if (t == "K k" || t == "C k") {
          Push(a, y);
        } else if (t == "A a") {
          Local(a, OpPushArray, kZ);
        } else if (t == "G a") {
          a.Ref(OpPushArray, ga, REF_GLOBAL);
        } else if (t == "L i") {
          Local(a, OpPushVar, kZ);
        } else if (t == "I k") {
          a.Int(1);
        } else if (t == "AddIndex" || t == "LoadThrough") {
          a.Op(t == "AddIndex" ? OpAddIndex : OpLoadThrough);
        } else if (t == "LogicalAnd") {
          a.Op(OpLogicalAnd);
        } else if (t == "C" || t == "O") {
          a.Op(op);
        } else if (t == "Z z") {
          Local(a, OpStore, kZ);
        } else if (t == "Jump t") {
          Jump(a, OpJump, way, top, &ahead);
        } else if (t == "JumpIfZero t") {
          Jump(a, OpJumpIfZero, way, top, &ahead);
        } else if (OperationOf(t + "_") != 0) {
          a.Op(OperationOf(t + "_"));  // a comparison the pattern names
        } else {
          ADD_FAILURE() << kind << ": no emitter for '" << t << "'";
        }
      }
      Ahead(a, &ahead);
      Return(a);
      cases.push_back(c);
    }
    EXPECT_FALSE(cases.empty());
    return cases;
  }

  // The plain jumps, made to jump the way way; a jump to a fused loop test
  // whose comparison holds, which runs the test (kBack: the loop's jump
  // back; kAhead: a jump ahead to a test whose body ends the function); and
  // (kBack) a fused test of a local the form does not read, which runs as
  // its plain instructions, so that the run's own JumpIfZero jumps back.
  std::vector<Case> PlainJumpCases(ScriptAssembler& a, const Natives& n, Way way) {
    std::vector<Case> cases;
    const std::string prefix = way == Way::kBack ? "" : "Ahead_";
    std::vector<ScriptInstruction*> ahead;
    auto start = [&](const std::string& name, ScriptExecKind kind) {
      cases.push_back({prefix + name, Going(kind, way), 0, {}});
      return a.Function(cases.back().name.c_str(), 0, kLocals);
    };
    auto end = [&] {
      Ahead(a, &ahead);
      Return(a);
    };
    auto tickAndPop = [&] {
      a.Op(OpCallNative, static_cast<uint32_t>(n.tick), 0);
      a.Op(OpPop);
    };

    start("Jump", EK_Jump);
    uint32_t top = a.Here();
    tickAndPop();
    cases.back().pc = a.Here();
    Jump(a, OpJump, way, top, &ahead);
    end();

    // Tick's count is never 0; Operand0 gives 0.
    start("JumpIfNotZero", EK_JumpIfNotZero);
    top = a.Here();
    a.Op(OpCallNative, static_cast<uint32_t>(n.tick), 0);
    cases.back().pc = a.Here();
    Jump(a, OpJumpIfNotZero, way, top, &ahead);
    end();

    start("JumpIfZero", EK_JumpIfZero);
    cases.back().operands[0] = IntValue(0);
    top = a.Here();
    a.Op(OpCallNative, static_cast<uint32_t>(n.operand0), 0);
    cases.back().pc = a.Here();
    Jump(a, OpJumpIfZero, way, top, &ahead);
    end();

    // while (x < y) or (x < 1) { Tick(); }, or Tick(); then a jump ahead to
    // the test, whose body ends the function.
    for (const bool constant : {false, true}) {
      start(constant ? "LoopTestLK" : "LoopTestLL", constant ? EK_LtInt_LKJ : EK_LtInt_LLJ);
      a.Int(0);
      Local(a, OpStore, kX);
      a.Int(1);
      Local(a, OpStore, kY);
      if (way == Way::kAhead) {
        tickAndPop();
        cases.back().pc = a.Here();
        Jump(a, OpJump, way, 0, &ahead);
        Ahead(a, &ahead);
      }
      top = a.Here();
      Local(a, OpPushVar, kX);
      if (constant) a.Int(1); else Local(a, OpPushVar, kY);
      a.Op(OpLtInt);
      ScriptInstruction* exit = a.Op(OpJumpIfZero);
      if (way == Way::kBack) {
        tickAndPop();
        cases.back().pc = a.Here();
        a.Op(OpJump, top);
      }
      a.PatchTarget(exit, a.Here());
      Return(a);
    }

    if (way == Way::kBack) {
      // y = "b"; while (!(Operand0() < y)) {}: a text is no operand the
      // fused test of the value on the stack reads, so its plain
      // instructions run (the text counts as 0, the comparison fails) and
      // the run's own JumpIfZero jumps back.
      start("TestRunAsPlainInstructions", EK_LtInt_TLJ);
      a.Text("b");
      Local(a, OpStore, kY);
      top = a.Here();
      cases.back().operands[0] = IntValue(1);
      a.Op(OpCallNative, static_cast<uint32_t>(n.operand0), 0);
      cases.back().kindAt = a.Here();
      Local(a, OpPushVar, kY);
      a.Op(OpLtInt);
      cases.back().pc = a.Here();
      cases.push_back({prefix + "TestRunAsPlainInstructions", EK_JumpIfZero_Back, cases.back().pc, {IntValue(1)}});
      a.Op(OpJumpIfZero, top);
      end();
    }
    return cases;
  }

  // Runs the case's function, which asks for a stop at its first turn, and
  // checks that its code decoded into the kind under test and that it ran
  // with no fault: the call's status.
  int Run(ScriptVM& vm, const Case& c, ScriptValue* result) {
    const uint32_t at = c.kindAt != 0 ? c.kindAt : c.pc;
    EXPECT_EQ(DecodedKind(vm, at), c.kind) << "the code did not decode into the form under test at " << at;
    turns_ = Turns{};
    turns_.operands[0] = c.operands[0];
    turns_.operands[1] = c.operands[1];
    log_.Clear();
    const int status = vm.Call(c.name.c_str(), 0, nullptr, result);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    errors_.clear();
    return status;
  }

  // The function must stop at instruction pc, with a log line naming both.
  void ExpectStopped(ScriptVM& vm, const Case& c) {
    SCOPED_TRACE(c.name);
    const int stops = ScriptStopCount();
    ScriptValue r;
    EXPECT_EQ(Run(vm, c, &r), -1);
    EXPECT_EQ(ScriptStopCount(), stops + 1);
    EXPECT_EQ(turns_.count, 1) << "the script ran on after the stop was asked";
    const std::string line = "Script: signal " + std::to_string(SIGTERM) + " (" + strsignal(SIGTERM) +
                             ") stopped the script at instruction " + std::to_string(c.pc) + " in '" + c.name +
                             "'\n";
    EXPECT_NE(log_.text.find(line), std::string::npos) << "expected " << line << "log:\n" << log_.text;
    EXPECT_EQ(vm.Machine().Sp(), 0u);
  }

  // The function, which jumps only ahead after the request, must run to its
  // end; the request is forgotten when it returns.
  void ExpectRanWhole(ScriptVM& vm, const Case& c) {
    SCOPED_TRACE(c.name);
    const int stops = ScriptStopCount();
    ScriptValue r;
    EXPECT_EQ(Run(vm, c, &r), 0);
    EXPECT_EQ(r.Int(), kWhole);
    EXPECT_EQ(ScriptStopCount(), stops);
    EXPECT_EQ(turns_.count, 1);
    EXPECT_EQ(log_.text.find("stopped the script"), std::string::npos) << log_.text;
  }

  Turns turns_;
  LogCapture log_;
};

TEST_F(ScriptStopTest, EveryFusedFormThatJumpsBackStops) {
  ScriptAssembler a(block_, 65536);
  const Natives n = Declare(a);
  const std::vector<Case> cases = FusedFormCases(a, n, Way::kBack);
  auto vm = Load(a);
  for (const Case& c : cases) ExpectStopped(*vm, c);
}

// The plain jumps back, a jump back that runs a fused loop test whose
// comparison holds (the test jumps back as it goes on), a fused test run as
// its plain instructions, and the calls, in functions that recurse for ever
// and hold no jump at all.
TEST_F(ScriptStopTest, PlainJumpsLoopTestsAndCallsStop) {
  ScriptAssembler a(block_, 4096);
  const Natives n = Declare(a);
  std::vector<Case> cases = PlainJumpCases(a, n, Way::kBack);
  auto tickAndPop = [&] {
    a.Op(OpCallNative, static_cast<uint32_t>(n.tick), 0);
    a.Op(OpPop);
  };

  // Recursion with no jump: Tick(); F();
  cases.push_back({"Call", EK_Call, 0, {}});
  const uint32_t f = a.Function("Call", 0, kLocals);
  tickAndPop();
  cases.back().pc = a.Here();
  a.Op(OpCall, f, 0);
  a.Op(OpPop);
  Return(a);

  // The same through a function value: z = &G; Tick(); z();
  cases.push_back({"CallIndirect", EK_CallIndirectLocal, 0, {}});
  const uint32_t g = a.Function("CallIndirect", 0, kLocals);
  a.Op(OpPushFunction, g);
  Local(a, OpStore, kZ);
  tickAndPop();
  cases.back().pc = a.Here();
  a.Ref(OpCallIndirect, kZ, REF_FRAME);
  a.Op(OpPop);
  Return(a);

  // A value stored and called at once, the fused StoreCall form, which
  // makes the store and the pushes before its call looks for the stop:
  // Tick(); z = &First; z(x, y).
  const uint32_t first = a.Function(nullptr, 2, 0);
  Local(a, OpPushVar, 0);
  a.Op(OpReturnValue, 2);
  cases.push_back({"StoredCall", EK_StoreCall, 0, {}});
  a.Function("StoredCall", 0, kLocals);
  tickAndPop();
  a.Op(OpPushFunction, first);
  cases.back().kindAt = a.Here();
  Local(a, OpStore, kZ);
  Local(a, OpPushVar, kX);
  Local(a, OpPushVar, kY);
  cases.back().pc = a.Here();
  a.Ref(OpCallIndirect, kZ, REF_FRAME, 2);
  a.Op(OpPop);
  Return(a);

  auto vm = Load(a);
  for (const Case& c : cases) ExpectStopped(*vm, c);
}

// The same jumps, plain and fused, made to jump ahead: each decodes into
// the kind that never looks for a stop, and a script that asked for one
// and then jumps only ahead runs to its end.
TEST_F(ScriptStopTest, NoJumpAheadLooksForAStop) {
  ScriptAssembler a(block_, 65536);
  const Natives n = Declare(a);
  std::vector<Case> cases = FusedFormCases(a, n, Way::kAhead);
  const std::vector<Case> plain = PlainJumpCases(a, n, Way::kAhead);
  cases.insert(cases.end(), plain.begin(), plain.end());
  auto vm = Load(a);
  for (const Case& c : cases) ExpectRanWhole(*vm, c);
}

// A request while no script runs is for none: the next call runs whole. A
// request still pending when the outermost call ends (asked in its last
// native, with no jump or call after) is forgotten too.
TEST_F(ScriptStopTest, ARequestIsOnlyForTheScriptsRunningWhenItIsMade) {
  ScriptAssembler a(block_, 4096);
  FaultFunction(a);
  const int32_t tick = a.Native("Tick", 0);
  // Counts x up to 10, then calls Tick once (it asks at that turn).
  a.Function("CountThenTick", 0, kLocals);
  a.Int(0);
  Local(a, OpStore, kX);
  const uint32_t top = a.Here();
  Local(a, OpPushVar, kX);
  a.Int(10);
  a.Op(OpLtInt);
  ScriptInstruction* exit = a.Op(OpJumpIfZero);
  Local(a, OpPushVar, kX);
  a.Int(1);
  a.Op(OpAddInt);
  Local(a, OpStore, kX);
  a.Op(OpJump, top);
  a.PatchTarget(exit, a.Here());
  a.Op(OpCallNative, static_cast<uint32_t>(tick), 0);
  a.Op(OpReturnValue, kLocals);
  auto vm = Load(a);

  ScriptRequestStop(SIGTERM);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    turns_ = Turns{};
    const int stops = ScriptStopCount();
    ScriptValue r;
    EXPECT_EQ(vm->Call("CountThenTick", 0, nullptr, &r), 0);
    EXPECT_EQ(r.Int(), 1);
    EXPECT_EQ(ScriptStopCount(), stops);
  }
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(log_.text.find("stopped the script"), std::string::npos) << log_.text;
}

// The run's time limit stops a script that never returns, and keeps asking
// while it is up, so a script that starts after the moment stops too.
TEST_F(ScriptStopTest, TheTimeLimitStopsAScriptThatNeverReturns) {
  ScriptAssembler a(block_, 4096);
  FaultFunction(a);
  const int32_t tick = a.Native("Tick", 0);
  a.Function("Forever", 0, kLocals);
  const uint32_t top = a.Here();
  a.Op(OpCallNative, static_cast<uint32_t>(tick), 0);
  a.Op(OpPop);
  const uint32_t jump = a.Here();
  a.Op(OpJump, top);
  Return(a);
  auto vm = Load(a);

  ScriptStopTimer limit;
  limit.Arm(0.05);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Never asked by the native; a fault after this many turns (seconds of
    // running) should the limit not come.
    turns_ = Turns{};
    turns_.stopAt = 0;
    turns_.faultAt = 20000000;
    log_.Clear();
    ScriptValue r;
    EXPECT_EQ(vm->Call("Forever", 0, nullptr, &r), -1);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    errors_.clear();
    EXPECT_NE(log_.text.find("Script: the run's time limit stopped the script at instruction " + std::to_string(jump) +
                             " in 'Forever'"),
              std::string::npos)
        << log_.text;
    EXPECT_TRUE(limit.Expired());
  }
  limit.Disarm();
  EXPECT_TRUE(limit.Expired());
}

}  // namespace
