#include <gtest/gtest.h>

#include <string>

#include "script/ScriptDebugger.h"
#include "script/ScriptVM.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ScriptAssembler.h"

namespace {

class DebuggerTest : public ScriptVmFixture {
protected:
  // Two instrumented functions, f calling g: each opens its trace frame
  // before its OpEnter, reports its first line, watches its values, steps a
  // line, closes its frame and returns. Tracing and stepping are switched
  // by Main's arguments.
  std::unique_ptr<ScriptVM> Program() {
    ScriptAssembler a(block_);
    uint16_t file = static_cast<uint16_t>(a.Program().Image().AddFile("/src/race.bnd"));
    int32_t look = a.Native("Look", 0);
    uint32_t g = a.Here();
    a.Program().Builder()->EmitText(OpPushFrame, "g");
    a.Program().Builder()->EmitText(OpWatchParam, "n");
    a.Op(OpEnter, 1);
    a.Program().Builder()->EmitText(OpWatchLocal, "k");
    a.Op(OpEnterLine, 20, file);
    a.Int(77);
    a.Ref(OpStore, 1, REF_FRAME);
    a.Op(OpCallNative, static_cast<uint32_t>(look), 0);
    a.Op(OpPop);
    a.Op(OpStepLine, 21);
    a.Ref(OpPushVar, 0, REF_FRAME);
    a.Op(OpPopFrame);
    a.Op(OpReturnValue, 2);

    uint32_t f = a.Here();
    a.Program().Builder()->EmitText(OpPushFrame, "f");
    a.Op(OpEnter, 0);
    a.Op(OpEnterLine, 10, file);
    a.Op(OpCheckpoint);
    a.Op(OpStepLine, 11);
    a.Int(5);
    a.Op(OpCall, g, 1);
    a.Op(OpStepLine, 12);
    a.Op(OpPopFrame);
    a.Op(OpReturnValue, 0);

    // Main(trace, step): switches the counters, runs f, switches them back.
    a.Function("Main", 2, 0);
    for (int32_t which : {0, 1}) {
      a.Ref(OpPushVar, which, REF_FRAME);
      ScriptInstruction* skip = a.Op(OpJumpIfZero);
      a.Op(which == 0 ? OpTraceOn : OpStepOn);
      a.PatchTarget(skip, a.Here());
    }
    a.Op(OpCall, f, 0);
    for (int32_t which : {0, 1}) {
      a.Ref(OpPushVar, which, REF_FRAME);
      ScriptInstruction* skip = a.Op(OpJumpIfZero);
      a.Op(which == 0 ? OpTraceOff : OpStepOff);
      a.PatchTarget(skip, a.Here());
    }
    a.Op(OpReturnValue, 2);
    auto vm = a.Load(block_);
    vm->Image().RegisterNative(&looked_, "Look", [](void* h, ScriptMachine& vm, int32_t, ScriptValue*,
                                             ScriptValue*) {
      DebugFrame* f = vm.Debugger()->Current();
      auto* seen = static_cast<std::string*>(h);
      *seen = std::string(f->function) + " " + std::to_string(f->paramCount) + " " +
              std::to_string(f->localCount) + " " + std::to_string(f->params[0].value->Int()) +
              " " + std::to_string(f->locals[0].value->Int()) + " " +
              std::to_string(vm.Debugger()->Depth());
      return 0;
    });
    return vm;
  }
  std::string looked_;

  std::string RunMain(ScriptVM& vm, int trace, int step) {
    ScriptValue args[2], r;
    args[0].SetInt(trace);
    args[1].SetInt(step);
    LogCapture log;
    EXPECT_EQ(vm.Call("Main", 2, args, &r), 0);
    EXPECT_EQ(r.Int(), 5);
    EXPECT_TRUE(errors_.empty());
    return log.text;
  }
};

}  // namespace

TEST_F(DebuggerTest, CountersDecideWhatIsWritten) {
  auto vm = Program();
  // Idle: only the checkpoint reports.
  EXPECT_EQ(RunMain(*vm, 0, 0), "/src/race.bnd(10): checkpoint\n");
  // Tracing: entry and exit lines, with the path of open frames.
  EXPECT_EQ(RunMain(*vm, 1, 0),
            "/src/race.bnd(10):\t -> /f\n"
            "/src/race.bnd(10): checkpoint\n"
            "/src/race.bnd(20):\t -> /f/g\n"
            "/src/race.bnd(21):\t <- /f/g\n"
            "/src/race.bnd(12):\t <- /f\n");
  // Stepping: statement lines as well.
  EXPECT_EQ(RunMain(*vm, 0, 1),
            "/src/race.bnd(10):\t -> /f\n"
            "/src/race.bnd(10): checkpoint\n"
            "/src/race.bnd(11):\t *step*\n"
            "/src/race.bnd(20):\t -> /f/g\n"
            "/src/race.bnd(21):\t *step*\n"
            "/src/race.bnd(21):\t <- /f/g\n"
            "/src/race.bnd(12):\t *step*\n"
            "/src/race.bnd(12):\t <- /f\n");
  ScriptDebugger* d = vm->Machine().Debugger();
  EXPECT_EQ(d->Depth(), 0);
  EXPECT_EQ(d->Current(), nullptr);
  EXPECT_EQ(d->TraceCounter(), 0);
  EXPECT_EQ(d->StepCounter(), 0);
}

// The watched values are the parameters from BP and the locals from where
// the OpEnter puts them; closing a frame zeroes it.
TEST_F(DebuggerTest, WatchesPointAtTheFramesValues) {
  auto vm = Program();
  RunMain(*vm, 0, 0);
  EXPECT_EQ(looked_, "g 1 1 5 77 2");
  ScriptDebugger* d = vm->Machine().Debugger();
  EXPECT_EQ(d->Depth(), 0);
  EXPECT_EQ(d->Frame(0)->function, nullptr);
  EXPECT_EQ(d->Frame(1)->paramCount, 0);
}

TEST(ScriptDebuggerTest, FramesWatchesAndLimits) {
  ScriptDebugger d;
  ScriptValue stack[80];
  // StepLine without a frame does nothing, checkpoint still reports.
  {
    LogCapture log;
    d.StepOn();
    d.StepLine(3);
    d.StepOff();
    d.Checkpoint();
    EXPECT_EQ(log.text, "(no script frame): checkpoint\n");
  }
  d.PushFrame("f", &stack[0], &stack[2]);
  for (int i = 0; i < 40; ++i) d.WatchLocal("x");
  for (int i = 0; i < 3; ++i) d.WatchParam("p");
  DebugFrame* f = d.Current();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->localCount, 32);  // the 33rd and later are ignored
  EXPECT_EQ(f->locals[31].value, &stack[2 + 31]);
  EXPECT_EQ(f->paramCount, 3);
  EXPECT_EQ(f->params[2].value, &stack[2]);

  // Frames past 256 are counted but not recorded, and balance.
  for (int i = 1; i < 300; ++i) d.PushFrame("deep", &stack[0], &stack[0]);
  EXPECT_EQ(d.Depth(), 300);
  EXPECT_EQ(d.Current(), nullptr);
  {
    LogCapture log;
    d.EnterLine(5, "x.bnd");  // nothing to record into
    d.WatchParam("p");
    EXPECT_EQ(log.text, "");
  }
  for (int i = 1; i < 300; ++i) d.PopFrame();
  EXPECT_EQ(d.Current(), f);
  d.PopFrame();
  EXPECT_EQ(d.Current(), nullptr);
  EXPECT_EQ(d.Depth(), 0);
  d.PopFrame();  // more closes than opens: nothing happens
  EXPECT_EQ(d.Depth(), 0);
  {
    LogCapture log;
    d.StepOn();
    d.StepLine(7);
    d.StepOff();
    EXPECT_EQ(log.text, "");
  }
}
