/*
 * Checks the program image and its builder through a ScriptVM. A ScriptVM made with code and
 * global capacities is a compile-time image. One made with only a stack size is a run-time image,
 * which gets code only by loading saved bytes. The builder emits instructions from slot 1 on and
 * hands out global indexes. On FixUp it copies addresses, counts and frame sizes from its symbols
 * into operands and module entries. Modules find entries by exact name, natives bind callbacks by
 * exact name, the string pool and file list hand out indexes, and each lookup tested returns null
 * past its range.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MemoryBlock.h"
#include "script/ModuleEntry.h"
#include "script/NativeFunction.h"
#include "script/ScriptHash.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/StringPool.h"
#include "tests/core/LogCapture.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

// Adds nothing to ParserBlockFixture; each test takes block_ from it for its images, modules and
// pools.
class ImageTest : public ParserBlockFixture {
protected:
};

// Builds a function symbol whose count holds the parameter count and frameSize the whole frame,
// which FixUp turns into operands; for example, 2 parameters in a frame of 5 leave 3 locals for
// OpEnter.
ScriptSymbol Function(const char* name, int32_t address, int32_t params, int32_t frame) {
  ScriptSymbol s;
  s.name = name;
  s.kind = SYMBOL_FUNCTION;
  s.address = address;
  s.count = params;
  s.frameSize = frame;
  return s;
}

// Native callback for the binding test: it counts each call through holder and sets the result to
// argc, so a call with 3 arguments yields the int 3; it then returns 0.
int Recorder(void* holder, ScriptMachine&, int32_t argc, ScriptValue*, ScriptValue* result) {
  *static_cast<int*>(holder) += 1;
  result->SetInt(argc);
  return 0;
}

}  // namespace

TEST_F(ImageTest, FreshCompileTimeImage) {
  // Two size arguments make a compile-time image with 100 instruction slots and 12 globals. Slot 0
  // stays all zero, so the first emitted instruction lands at 1.
  ScriptVM vm(block_, 100, 12);
  EXPECT_EQ(vm.Builder()->Pc(), 1u);
  ASSERT_EQ(vm.Image().ModuleCount(), 1u);
  // The export module is created with the image as module 0 and starts as the current module.
  EXPECT_STREQ(vm.Image().GetModule(0)->Name(), "<export>");
  EXPECT_EQ(vm.Image().GetModule(0)->EntryCount(), 0u);
  EXPECT_EQ(vm.Image().CurrentModule(), vm.Image().GetModule(0));
  EXPECT_EQ(vm.Image().CodeCount(), 100u);
  EXPECT_EQ(vm.Image().GlobalCount(), 12u);
  EXPECT_EQ(vm.Image().Code()[0].op, 0);
  EXPECT_EQ(vm.Image().Code()[0].operand.Mode(), 0);  // all bytes zero
  EXPECT_EQ(vm.Image().Strings()->Count(), 0u);
}

TEST_F(ImageTest, LookupsByIndexAreBounded) {
  ScriptVM vm(block_, 10, 4);
  // One string is added so that Get(0) succeeds while Get(1) is one past the end.
  vm.Image().Strings()->Add("one");
  EXPECT_EQ(vm.Image().GetModule(1), nullptr);
  // An all-ones index is refused like any other out-of-range index.
  EXPECT_EQ(vm.Image().GetModule(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(vm.Image().GetModule(0)->Entry(0), nullptr);
  EXPECT_EQ(vm.Image().Global(4), nullptr);
  EXPECT_NE(vm.Image().Global(3), nullptr);
  EXPECT_EQ(vm.Image().Strings()->Get(1), nullptr);
  EXPECT_STREQ(vm.Image().Strings()->Get(0), "one");
  EXPECT_EQ(vm.Image().FileName(7), nullptr);
  EXPECT_EQ(vm.Image().Native(0), nullptr);
  EXPECT_EQ(vm.Image().Instruction(10), nullptr);
  EXPECT_EQ(vm.Machine().StackSlot(0), nullptr);  // a compile-time image has no stack

  // One size argument makes a run-time image whose 8 stack slots are valid at indexes 0 to 7, each
  // starting in fresh mode.
  ScriptVM run(block_, 8);
  EXPECT_EQ(run.Image().CurrentModule(), nullptr);  // nothing loaded yet
  EXPECT_EQ(run.Machine().StackCount(), 8u);
  EXPECT_EQ(run.Machine().StackSlot(8), nullptr);
  EXPECT_EQ(run.Machine().StackSlot(7)->Mode(), SCRIPT_MODE_FRESH);
}

TEST_F(ImageTest, AllocGlobalsRefusesTheLastSlotAndReportsFullTable) {
  LogCapture log;
  ScriptVM vm(block_, 4, 12);
  // AllocGlobals returns the first index of the run it reserves, here 10 slots starting at 0.
  EXPECT_EQ(vm.Builder()->AllocGlobals(10), 0);
  EXPECT_EQ(vm.Builder()->AllocGlobals(2), -1);  // 10 + 2 reaches the capacity
  EXPECT_NE(log.text.find("global table is full"), std::string::npos);
  // After the refusal a single slot still fits: it gets index 10, bringing the count to 11, so a
  // request reaching all 12 slots is the one refused.
  EXPECT_EQ(vm.Builder()->AllocGlobals(1), 10);
  EXPECT_EQ(vm.Builder()->GlobalsUsed(), 11u);
}

TEST_F(ImageTest, SetGlobalByKind) {
  ScriptVM vm(block_, 4, 4);
  ScriptSymbol g;
  g.kind = SYMBOL_GLOBAL;
  g.address = 2;
  ScriptValue v;
  v.SetString("init");
  // A global-kind symbol writes the table slot named by its address.
  vm.Machine().SetGlobal(&g, v);
  EXPECT_STREQ(vm.Image().Global(2)->Text(), "init");
  // The stored global holds its own copy of the text, not v's buffer.
  EXPECT_NE(vm.Image().Global(2)->Text(), v.Text());
  g.address = 9;  // outside the table: nothing
  vm.Machine().SetGlobal(&g, v);
  // A function-kind symbol writes nothing, so global 1 keeps its initial none type.
  g.kind = SYMBOL_FUNCTION;
  g.address = 1;
  vm.Machine().SetGlobal(&g, v);
  EXPECT_EQ(vm.Image().Global(1)->Type(), SVT_NONE);

  ScriptVM run(block_, 6);
  // Local addresses count from bp, so bp 2 plus address 1 reaches stack slot 3.
  run.Machine().SetBp(2);
  run.Machine().SetSp(5);
  ScriptSymbol local;
  local.kind = SYMBOL_LOCAL;
  local.address = 1;
  ScriptValue seven;
  seven.SetInt(7);
  run.Machine().SetGlobal(&local, seven);
  EXPECT_EQ(run.Machine().StackSlot(3)->Int(), 7);
  // Kind 2 with address -2 writes int 7 again, and slot 3 still holds an int 7 afterward.
  local.kind = 2;
  local.address = -2;
  run.Machine().SetGlobal(&local, seven);
  EXPECT_EQ(run.Machine().StackSlot(3)->Int(), 7);
  EXPECT_EQ(run.Machine().StackSlot(3)->Type(), SVT_INT);
  local.address = -9;  // below the stack: nothing
  run.Machine().SetGlobal(&local, seven);
}

TEST_F(ImageTest, ModulesEntriesAndExports) {
  ScriptVM vm(block_, 4, 4);
  ScriptSymbol params[2];
  params[0].typeId = SVT_INT;
  params[1].typeId = SVT_STRING;
  ScriptSymbol f = Function("OnClick", 5, 2, 3);
  f.members = params;
  f.memberCount = 2;
  // The entry takes its parameter types from the symbol's members.
  vm.Image().AddExport(&f);
  vm.Image().AddExport(&f);  // already there: unchanged
  ScriptModule* exports = vm.Image().GetModule(0);
  ASSERT_EQ(exports->EntryCount(), 1u);
  ModuleEntry* e = exports->FindEntry("OnClick");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Owner(), exports);
  EXPECT_EQ(e->ParamCount(), 2);
  EXPECT_EQ(e->ParamType(0), SVT_INT);
  EXPECT_EQ(e->ParamType(1), SVT_STRING);
  // A parameter index at or past memberCount gives -1.
  EXPECT_EQ(e->ParamType(2), -1);
  EXPECT_EQ(exports->FindEntry("onclick"), nullptr);

  ScriptModule* iface = ScriptModule::Create(block_, "Clickable");
  // Module 0 is the export module, so the first module added gets index 1.
  EXPECT_EQ(vm.Image().AddModule(iface), 1);
  ScriptSymbol g = Function("Draw", 0, 0, 0);
  // AddEntry does not reject repeated names: a second Draw gets index 1.
  EXPECT_EQ(iface->AddEntry(&g, "Draw"), 0);
  EXPECT_EQ(iface->AddEntry(&g, "Draw"), 1);
  EXPECT_EQ(iface->FindEntry("Draw"), iface->Entry(0));  // the first of two

  // Addresses come from the symbols when the program is fixed up.
  g.address = 40;
  // FixUp reads the symbols again, so addresses set after AddEntry, 40 and 30, are what the
  // entries end up with.
  f.address = 30;
  vm.Builder()->FixUp();
  EXPECT_EQ(iface->Entry(0)->Address(), 40u);
  EXPECT_EQ(e->Address(), 30u);

  // Many modules and entries grow their arrays.
  for (int i = 0; i < 70; ++i) {
    // Module indexes continue from 2 after module 1, and entry indexes from 2 after the two Draw
    // entries, across 70 additions.
    ASSERT_EQ(vm.Image().AddModule(ScriptModule::Create(block_, "m")), i + 2);
    ASSERT_EQ(iface->AddEntry(&g, "x"), i + 2);
  }
}

TEST_F(ImageTest, NativesBindByExactName) {
  ScriptVM vm(block_, 4, 4);
  // Two natives share the name print, at indexes 0 and 2.
  const char* names[] = {"print", "rand", "print"};
  for (const char* name : names) {
    NativeFunction* n = NativeFunction::Create(vm.Image().Block());
    n->SetName(name);
    n->SetArgCount(1);
    vm.Image().AddNative(n);
  }
  // FindNative returns the first index whose name matches exactly, case included.
  EXPECT_EQ(vm.Image().FindNative("print"), 0);
  EXPECT_EQ(vm.Image().FindNative("rand"), 1);
  EXPECT_EQ(vm.Image().FindNative("Print"), -1);
  int calls = 0;
  // Registering under Print binds nothing, since no native has that exact name.
  vm.Image().RegisterNative(&calls, "Print", Recorder);
  EXPECT_EQ(vm.Image().Native(0)->Callback(), nullptr);
  // Registering under print binds every native of that name, here 0 and 2, and leaves rand
  // unbound.
  vm.Image().RegisterNative(&calls, "print", Recorder);
  EXPECT_EQ(vm.Image().Native(0)->Callback(), &Recorder);
  EXPECT_EQ(vm.Image().Native(2)->Callback(), &Recorder);
  EXPECT_EQ(vm.Image().Native(1)->Callback(), nullptr);
  ScriptValue result;
  // Call reaches Recorder, so calls becomes 1 and the result is argc, 3.
  vm.Image().Native(2)->Call(vm.Machine(), 3, nullptr, &result);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result.Int(), 3);

  LogCapture log;
  ScriptValue untouched;
  vm.Image().Native(1)->Call(vm.Machine(), 0, nullptr, &untouched);  // unbound: logged, result left alone
  // The second call on the same unbound native adds no log line, so only one line, naming rand, is
  // logged.
  vm.Image().Native(1)->Call(vm.Machine(), 0, nullptr, &untouched);
  EXPECT_EQ(untouched.Type(), SVT_NONE);
  EXPECT_EQ(log.lines, 1);
  EXPECT_NE(log.text.find("rand"), std::string::npos);
}

TEST_F(ImageTest, StringPoolGrowthAndFiles) {
  StringPool pool(block_);
  // Add returns a new index each time, even for equal text.
  EXPECT_EQ(pool.Add("same"), 0);
  EXPECT_EQ(pool.Add("same"), 1);  // no sharing of equal texts
  // A fresh pool starts with 512 buffer bytes and 256 offsets.
  EXPECT_EQ(pool.BufferCapacity(), 512u);
  EXPECT_EQ(pool.OffsetCapacity(), 256u);
  StringPool big(block_);
  // 600 characters plus the terminator overflow 512 bytes, and the buffer grows to 1024.
  big.Add(std::string(600, 'x').c_str());
  EXPECT_EQ(big.BufferCapacity(), 1024u);
  // 301 strings exceed 256 offsets, which double to 512. Index 0 is the long string, so index 300
  // is the last s.
  for (int i = 0; i < 300; ++i) big.Add("s");
  EXPECT_EQ(big.OffsetCapacity(), 512u);
  EXPECT_STREQ(big.Get(300), "s");

  ScriptVM vm(block_, 4, 4);
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // A relative path is stored joined to the working directory with a slash.
  int32_t rel = vm.Image().AddFile("scripts/game");
  EXPECT_EQ(std::string(vm.Image().FileName(rel)), std::string(cwd) + "/scripts/game");
  // Paths starting with a slash, a backslash or a drive letter are stored as given.
  for (const char* kept : {"/abs/x.bnd", "\\win\\y.bnd", "C:\\z.bnd"}) {
    int32_t i = vm.Image().AddFile(kept);
    EXPECT_STREQ(vm.Image().FileName(i), kept);
  }
}

// A module of many entries finds them through its name index: each name,
// the first of two entries that share one, nothing for a name it lacks, and
// the new names after a reload renamed its entries.
TEST_F(ImageTest, ManyEntriesAreFoundByName) {
  ScriptModule* module = ScriptModule::Create(block_, "many");
  ScriptModule* staged = ScriptModule::Create(block_, "many");
  ScriptSymbol f = Function("F", 0, 0, 0);
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(module->AddEntry(&f, ("E" + std::to_string(i)).c_str()), i);
    if (i % 50 == 49) {  // asked for while it grows
      EXPECT_EQ(module->FindEntry(("E" + std::to_string(i)).c_str()), module->Entry(i));
      EXPECT_EQ(module->FindEntry("E0"), module->Entry(0));
    }
  }
  // A duplicate E5 is appended at index 300, but lookups still return the earlier entry at 5.
  ASSERT_EQ(module->AddEntry(&f, "E5"), n);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(module->FindEntry(("E" + std::to_string(i)).c_str()), module->Entry(i)) << i;
  EXPECT_EQ(module->FindEntry("E5"), module->Entry(5));
  // E300 was never added; entry 300 is named E5.
  EXPECT_EQ(module->FindEntry("E300"), nullptr);
  EXPECT_EQ(module->FindEntry(""), nullptr);

  for (int i = 0; i < 100; ++i) ASSERT_EQ(staged->AddEntry(&f, ("G" + std::to_string(i)).c_str()), i);
  // Reserve makes room for the staged entries, then TakeContents replaces the E entries, so the
  // index answers only to the G names.
  ASSERT_TRUE(module->Reserve(staged->EntryCount()));
  module->TakeContents(staged);
  ScriptModule::Destroy(staged);
  ASSERT_EQ(module->EntryCount(), 100u);
  EXPECT_EQ(module->FindEntry("G7"), module->Entry(7));
  EXPECT_EQ(module->FindEntry("G99"), module->Entry(99));
  EXPECT_EQ(module->FindEntry("E7"), nullptr);
  ScriptModule::Destroy(module);
}

TEST_F(ImageTest, HashString) {
  // The empty string leaves the starting value unchanged.
  EXPECT_EQ(HashString(""), 0xDEADC0DEu);
  // One byte: h = (h + s) ^ T[c], with T starting 432037, 394332, ...
  EXPECT_EQ(HashString("\x01"), (0xDEADC0DEu + 0x7FED7FEDu) ^ 394332u);
  EXPECT_EQ(HashString("\x05"), (0xDEADC0DEu + 0x7FED7FEDu) ^ 205714u);
  // Every table entry lies in its range: h ^ (h + s) recovers T[c].
  for (int c = 1; c < 256; ++c) {
    char text[2] = {static_cast<char>(c), 0};
    uint32_t t = HashString(text) ^ (0xDEADC0DEu + 0x7FED7FEDu);
    EXPECT_GE(t, 152933u);
    EXPECT_LE(t, 939194u);
  }
  // The hash depends on byte order, not only on which bytes occur.
  EXPECT_NE(HashString("ab"), HashString("ba"));
}

TEST_F(ImageTest, EmissionAndFixUp) {
  // Emission starts at slot 1, so eleven instructions end with Pc at 12.
  ScriptVM vm(block_, 64, 8);
  // f has 2 parameters in a frame of 5.
  ScriptSymbol f = Function("f", 0, 2, 5);
  ScriptSymbol var;
  var.kind = SYMBOL_LOCAL;
  var.address = 3;
  var.frameSize = 9;
  var.count = 4;

  ScriptInstruction* call = vm.Builder()->EmitSymbol(OpCall, &f);
  ScriptInstruction* enter = vm.Builder()->EmitSymbol(OpEnter, &f);
  ScriptInstruction* ret = vm.Builder()->EmitSymbol(OpReturnValue, &f);
  ScriptInstruction* fp = vm.Builder()->EmitSymbol(OpPushFunction, &f);
  // A local-kind symbol becomes a frame reference whose word is its address and whose count is its
  // frameSize.
  ScriptInstruction* push = vm.Builder()->EmitSymbol(OpPushVar, &var);
  ScriptInstruction* indirect = vm.Builder()->EmitSymbol(OpCallIndirect, &var);
  // EmitText stores the text in the string pool, and the operand word holds its index.
  ScriptInstruction* text = vm.Builder()->EmitText(OpPushString, "hi");
  ScriptInstruction* jump = vm.Builder()->EmitOp(OpJump, 17);
  ScriptInstruction* pop = vm.Builder()->EmitOp(OpPop, 99);  // takes no operand
  ScriptInstruction* native = vm.Builder()->EmitPair(OpCallNative, 4, 2);
  ScriptValue c;
  c.SetFloat(1.5f);
  ScriptInstruction* konst = vm.Builder()->EmitValue(OpPushConst, c);
  EXPECT_EQ(vm.Builder()->LastInstruction(), konst);
  EXPECT_EQ(call, &vm.Image().Code()[1]);
  EXPECT_EQ(vm.Builder()->Pc(), 12u);

  f.address = 20;  // the body begins later
  vm.Builder()->FixUp();
  // OpCall gets the function's address and its parameter count.
  EXPECT_EQ(call->operand.Word(), 20u);
  EXPECT_EQ(call->operand.Count(), 2);
  EXPECT_EQ(enter->operand.Word(), 3u);  // locals = frame - params
  // OpReturnValue gets the full frame size, 5.
  EXPECT_EQ(ret->operand.Word(), 5u);
  // OpPushFunction gets the address, with the frame size as its count.
  EXPECT_EQ(fp->operand.Word(), 20u);
  EXPECT_EQ(fp->operand.Count(), 5);
  EXPECT_EQ(push->operand.Type(), SVT_REFERENCE);
  EXPECT_EQ(push->operand.Mode(), REF_FRAME);
  EXPECT_EQ(push->operand.Word(), 3u);
  EXPECT_EQ(push->operand.Count(), 9);
  // OpCallIndirect takes its count field from the symbol, here 4.
  EXPECT_EQ(indirect->operand.Count(), 4);
  EXPECT_STREQ(vm.Image().Strings()->Get(text->operand.Word()), "hi");
  EXPECT_EQ(jump->operand.Word(), 17u);
  // The operand given to OpPop is dropped, leaving word 0.
  EXPECT_EQ(pop->operand.Word(), 0u);
  EXPECT_EQ(native->operand.Word(), 4u);
  EXPECT_EQ(native->operand.Count(), 2);
  EXPECT_EQ(konst->operand.Float(), 1.5f);
  // After FixUp no emitted instruction, slot 0 included, keeps a fixup mark.
  for (uint32_t i = 0; i < vm.Builder()->Pc(); ++i) EXPECT_EQ(vm.Image().Code()[i].fixup, 0u);

  // With emitting off, EmitOp returns null and the PC stays at 12.
  vm.Builder()->SetEmitting(false);
  EXPECT_EQ(vm.Builder()->EmitOp(OpPop, 0), nullptr);
  EXPECT_EQ(vm.Builder()->Pc(), 12u);
}

TEST_F(ImageTest, EmissionPastTheCapacityIsRefusedNotWritten) {
  LogCapture log;
  // Three code slots with slot 0 reserved leave room for two instructions.
  ScriptVM vm(block_, 3, 1);
  EXPECT_EQ(vm.Builder()->EmitOp(OpPop, 0), &vm.Image().Code()[1]);
  EXPECT_EQ(vm.Builder()->EmitOp(OpPop, 0), &vm.Image().Code()[2]);
  EXPECT_FALSE(vm.Builder()->EmitOverflowed());
  // The third emit does not fit. It returns a scratch instruction that callers can still patch,
  // sets the overflow flag, keeps Pc at 3 and logs one line.
  ScriptInstruction* spill = vm.Builder()->EmitOp(OpJump, 5);
  ASSERT_NE(spill, nullptr);  // a patchable scratch slot, never the code
  spill->operand.SetWord(9);
  EXPECT_TRUE(vm.Builder()->EmitOverflowed());
  EXPECT_EQ(vm.Builder()->Pc(), 3u);
  EXPECT_EQ(log.lines, 1);
}

// A loaded program has no builder: nothing can be emitted into it or reserved
// in it, its own PC stays the machine's, and it saves exactly the bytes it
// was loaded from.
TEST_F(ImageTest, LoadedProgramHasNothingToEmitIntoAndSavesItsOwnBytes) {
  ScriptVM built(block_, 16, 4);
  ScriptSymbol g;
  // The index from AllocGlobals becomes the symbol's address, so SetGlobal fills that global
  // before saving.
  g.address = built.Builder()->AllocGlobals(1);
  ScriptValue seven;
  seven.SetInt(7);
  built.Machine().SetGlobal(&g, seven);
  built.Builder()->EmitOp(OpEnter, 0);
  built.Builder()->EmitText(OpPushString, "kept");
  built.Builder()->EmitOp(OpPop, 0);
  // FixUp resolves the operands before the image is saved.
  built.Builder()->FixUp();
  void* first = nullptr;
  size_t firstSize = 0;
  // SaveToMemory allocates the buffer, and both buffers are released with free at the end.
  ASSERT_EQ(built.SaveToMemory(&first, &firstSize, false), 0);

  // A run-time image with 64 stack slots, filled only by loading the saved bytes.
  ScriptVM loaded(block_, 64u);
  ASSERT_EQ(loaded.LoadFromMemory(first, firstSize, "first.bxe"), 0);
  EXPECT_NE(built.Builder(), nullptr);
  EXPECT_EQ(loaded.Builder(), nullptr);  // nothing to emit into or reserve in
  EXPECT_EQ(loaded.Machine().Pc(), 0u);
  // The load keeps only the emitted slots: as many instructions as the builder's Pc, slot 0
  // included.
  EXPECT_EQ(loaded.Image().CodeCount(), built.Builder()->Pc());
  EXPECT_EQ(loaded.Image().Strings()->Count(), built.Image().Strings()->Count());

  void* second = nullptr;
  size_t secondSize = 0;
  // Saving the loaded image must reproduce the first save byte for byte.
  ASSERT_EQ(loaded.SaveToMemory(&second, &secondSize, false), 0);
  ASSERT_EQ(secondSize, firstSize);
  EXPECT_EQ(std::memcmp(first, second, firstSize), 0);
  std::free(first);
  std::free(second);
}
