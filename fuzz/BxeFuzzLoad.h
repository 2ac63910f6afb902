#pragma once
// What the ".bxe" loader's fuzz target does with one input, shared with the
// test that replays kept inputs (tests/script/BxeRegressionTest.cpp).
//
// The input is loaded twice: over a live program (a failed load must leave
// it exactly as it was) and into an empty image. A load that succeeds must
// save and load again to the same bytes, and its code goes through the
// load-time checker; code without backward jumps (so it always ends) is run
// from every exported entry, every fault going to a hook instead of ending
// the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/ModuleEntry.h"
#include "script/NativeFunction.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"

namespace bxefuzz {

inline std::vector<uint8_t> SaveBytes(ScriptVM& vm, bool compress = false) {
  void* data = nullptr;
  size_t size = 0;
  std::vector<uint8_t> bytes;
  if (vm.SaveToMemory(&data, &size, compress) == 0)
    bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  std::free(data);
  return bytes;
}

// A small program that uses most of the instruction set: globals of each
// kind, strings, natives, calls, a function pointer, an array, a loop, a
// traced function and an interface module.
inline std::vector<uint8_t> BuildSample(bool compress) {
  ScriptVM vm(nullptr, 256, 16);
  ScriptSymbol g;
  ScriptValue v;
  g.address = vm.Builder()->AllocGlobals(1);
  v.SetString("ab");
  vm.Machine().SetGlobal(&g, v);
  g.address = vm.Builder()->AllocGlobals(1);
  v.SetInt(7);
  vm.Machine().SetGlobal(&g, v);
  g.address = vm.Builder()->AllocGlobals(1);
  v.SetFloat(2.5f);
  vm.Machine().SetGlobal(&g, v);
  g.address = vm.Builder()->AllocGlobals(1);  // a function pointer / array slot
  int32_t file = vm.Image().AddFile("/src/sample.bnd");
  const char* natives[] = {"print", "Gui_Post"};
  for (const char* name : natives) {
    NativeFunction* n = NativeFunction::Create(vm.Image().Block());
    n->SetName(name);
    n->SetArgCount(1);
    vm.Image().AddNative(n);
  }
  auto op = [&](int32_t code, uint32_t word = 0, uint16_t count = 0) {
    ScriptInstruction* ins = vm.Builder()->EmitOp(code, 0);
    ins->operand.SetWord(word);
    ins->operand.SetCount(count);
    return ins;
  };
  auto ref = [&](int32_t code, int32_t index, uint8_t mode, uint16_t count = 0) {
    ScriptInstruction* ins = vm.Builder()->EmitOp(code, 0);
    ins->operand.SetReference(static_cast<uint32_t>(index), mode);
    ins->operand.SetCount(count);
  };
  auto pushInt = [&](int32_t i) {
    ScriptValue c;
    c.SetInt(i);
    vm.Builder()->EmitValue(OpPushConst, c);
  };
  static ScriptSymbol symbols[4];
  auto exportAs = [&](int i, const char* name, uint32_t address, int32_t params) {
    symbols[i].name = name;
    symbols[i].kind = SYMBOL_FUNCTION;
    symbols[i].address = static_cast<int32_t>(address);
    symbols[i].count = params;
    vm.Image().AddExport(&symbols[i]);
  };

  // Sum(a, b): traced, one local.
  uint32_t sum = vm.Builder()->Pc();
  vm.Builder()->EmitText(OpPushFrame, "Sum");
  vm.Builder()->EmitText(OpWatchParam, "a");
  op(OpEnter, 1);
  op(OpEnterLine, 3, static_cast<uint16_t>(file));
  ref(OpPushVar, 0, REF_FRAME);
  ref(OpPushVar, 1, REF_FRAME);
  op(OpAddInt);
  ref(OpStore, 2, REF_FRAME);
  op(OpStepLine, 4);
  ref(OpPushVar, 2, REF_FRAME);
  op(OpPopFrame);
  op(OpReturnValue, 3);
  exportAs(0, "Sum", sum, 2);

  // Main(): strings, natives, arrays, a pointer call, a counting loop.
  uint32_t main = vm.Builder()->Pc();
  op(OpEnter, 1);
  ref(OpPushVar, 0, REF_GLOBAL);
  vm.Builder()->EmitText(OpPushString, "cd");
  op(OpConcat);
  op(OpCallNative, 0, 1);
  op(OpPop);
  op(OpNewArray, 3);
  ref(OpStore, 3, REF_GLOBAL);
  ref(OpPushArray, 3, REF_GLOBAL);
  pushInt(1);
  op(OpAddIndex);
  pushInt(9);
  op(OpStoreThrough);
  ref(OpPushVar, 3, REF_GLOBAL);
  op(OpFreeArray);
  op(OpPushFunction, sum, 2);
  ref(OpStore, 3, REF_GLOBAL);
  pushInt(2);
  pushInt(3);
  ref(OpCallIndirect, 3, REF_GLOBAL, 2);
  ref(OpStore, 0, REF_FRAME);
  uint32_t loop = vm.Builder()->Pc();
  ref(OpPushVar, 0, REF_FRAME);
  pushInt(10);
  op(OpLtInt);
  ScriptInstruction* exit = op(OpJumpIfZero);
  ref(OpPushVar, 0, REF_FRAME);
  pushInt(1);
  op(OpAddInt);
  ref(OpStore, 0, REF_FRAME);
  op(OpJump, loop);
  exit->operand.SetWord(vm.Builder()->Pc());
  ref(OpPushVar, 0, REF_FRAME);
  pushInt(3);
  op(OpModInt);
  op(OpToFloat);
  ref(OpPushVar, 2, REF_GLOBAL);
  op(OpMulFloat);
  op(OpToInt);
  op(OpReturnValue, 1);
  exportAs(1, "Main", main, 0);

  ScriptModule* iface = ScriptModule::Create(vm.Image().Block(), "Clickable");
  vm.Image().AddModule(iface);
  iface->AddEntry(&symbols[0], "OnClick");
  vm.Builder()->FixUp();
  return SaveBytes(vm, compress);
}

inline const std::vector<uint8_t>& Sample() {
  static const std::vector<uint8_t> bytes = BuildSample(false);
  return bytes;
}

inline int Quiet(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(1);
  return 0;
}

inline void IgnoreError(const char*, void*) {}

// The whole observable state of an image.
inline std::string Fingerprint(ScriptVM& vm) {
  std::vector<uint8_t> b = SaveBytes(vm);
  std::string s(b.begin(), b.end());
  for (uint32_t i = 0; i < vm.Image().NativeCount(); ++i)
    s += vm.Image().Native(i)->Callback() != nullptr ? 'B' : 'u';
  s += std::to_string(vm.Image().ModuleCount());
  return s;
}

// Runs every entry of module 0 when no jump goes backwards (so every run
// ends: calls either return or overflow the stack).
inline void RunEntries(ScriptVM& vm) {
  // The check alone must find what the full check finds.
  const bool alone = vm.Machine().CheckCode();
  const std::string aloneFailure = vm.Machine().RunState().Failure();
  const bool full = vm.Machine().Verify();  // functions that fail it fault when called, which is run too
  if (alone != full || aloneFailure != vm.Machine().RunState().Failure()) std::abort();
  for (uint32_t i = 0; i < vm.Image().CodeCount(); ++i) {
    const ScriptInstruction& ins = vm.Image().Code()[i];
    if ((ins.op == OpJump || ins.op == OpJumpIfZero || ins.op == OpJumpIfNotZero) &&
        ins.operand.Word() <= i)
      return;
  }
  ScriptModule* exports = vm.Image().GetModule(0);
  if (exports == nullptr) return;
  ScriptValue args[16];
  for (uint32_t e = 0; e < exports->EntryCount() && e < 16; ++e) {
    ModuleEntry* entry = exports->Entry(e);
    if (entry == nullptr || entry->ParamCount() < 0 || entry->ParamCount() > 16) continue;
    ScriptValue result;
    vm.Run(entry->Address(), entry->ParamCount(), args, &result);
    if (vm.Machine().Sp() != 0 || vm.Machine().Pc() != 0) std::abort();  // a call must leave the machine as it was
  }
}

inline void Run(const uint8_t* data, size_t size) {
  void* previousContext = nullptr;
  ScriptErrorHook previous = SetScriptErrorHook(&IgnoreError, nullptr, &previousContext);
  {
    ScriptVM live(nullptr, 256);
    const std::vector<uint8_t>& sample = Sample();
    if (live.LoadFromMemory(sample.data(), sample.size(), "sample.bxe") != 0) std::abort();
    live.Image().RegisterNative(nullptr, "print", Quiet);
    std::string before = Fingerprint(live);
    int rc = live.LoadFromMemory(data, size, "fuzz.bxe");
    if (rc != 0) {
      if (Fingerprint(live) != before) std::abort();  // a failed load changed the program
    } else {
      std::vector<uint8_t> saved = SaveBytes(live);
      ScriptVM again(nullptr, 256);
      if (again.LoadFromMemory(saved.data(), saved.size(), "again.bxe") != 0) std::abort();
      if (SaveBytes(again) != saved) std::abort();
      RunEntries(live);
    }
  }
  {
    ScriptVM empty(nullptr, 64);
    if (empty.LoadFromMemory(data, size, "fuzz.bxe") == 0) {
      empty.Image().RegisterNative(nullptr, "print", Quiet);
      RunEntries(empty);
    }
  }
  SetScriptErrorHook(previous, previousContext);
}

}  // namespace bxefuzz
