#pragma once
// Hand assembly of script programs for the virtual machine's tests: a
// compile-time image filled instruction by instruction, then saved and
// loaded into a run-time image, the only way a program ever runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "script/NativeFunction.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "tests/script/ValuePoolFixture.h"

class ScriptAssembler {
public:
  explicit ScriptAssembler(MemoryBlock* block, uint32_t code = 4096, uint32_t globals = 256)
      : vm_(block, code, globals) {}

  ScriptVM& Program() { return vm_; }
  uint32_t Here() const { return vm_.Builder()->Pc(); }

  // An instruction with its payload word and count.
  ScriptInstruction* Op(int32_t op, uint32_t word = 0, uint16_t count = 0) {
    ScriptInstruction* ins = vm_.Builder()->EmitOp(op, 0);
    ins->operand.SetWord(word);
    ins->operand.SetCount(count);
    return ins;
  }
  // An instruction whose operand is a reference.
  ScriptInstruction* Ref(int32_t op, int32_t index, uint8_t mode, uint16_t count = 0) {
    ScriptInstruction* ins = vm_.Builder()->EmitOp(op, 0);
    ins->operand.SetReference(static_cast<uint32_t>(index), mode);
    ins->operand.SetCount(count);
    return ins;
  }
  ScriptInstruction* Int(int32_t v) {
    ScriptValue c;
    c.SetInt(v);
    return vm_.Builder()->EmitValue(OpPushConst, c);
  }
  ScriptInstruction* Float(float f) {
    ScriptValue c;
    c.SetFloat(f);
    return vm_.Builder()->EmitValue(OpPushConst, c);
  }
  ScriptInstruction* Text(const char* text) { return vm_.Builder()->EmitText(OpPushString, text); }
  void PatchTarget(ScriptInstruction* jump, uint32_t target) { jump->operand.SetWord(target); }

  // Starts a function with its OpEnter and exports it under name (when not
  // null) with argc int parameters. Returns its address.
  uint32_t Function(const char* name, int32_t argc, uint32_t locals) {
    uint32_t address = Here();
    Op(OpEnter, locals);
    if (name != nullptr) Export(name, address, argc);
    return address;
  }
  void Export(const char* name, uint32_t address, int32_t argc, ScriptModule* module = nullptr) {
    ScriptSymbol& s = symbols_.emplace_back();
    s.name = names_.emplace_back(name).c_str();
    s.kind = SYMBOL_FUNCTION;
    s.address = static_cast<int32_t>(address);
    s.count = argc;
    if (module != nullptr)
      module->AddEntry(&s, name);
    else
      vm_.Image().AddExport(&s);
  }
  int32_t Native(const char* name, int32_t argc) {
    NativeFunction* n = NativeFunction::Create(vm_.Image().Block());
    n->SetName(name);
    n->SetArgCount(argc);
    return vm_.Image().AddNative(n);
  }
  int32_t Global(const ScriptValue& value) {
    ScriptSymbol g;
    g.address = vm_.Builder()->AllocGlobals(1);
    vm_.Machine().SetGlobal(&g, value);
    return g.address;
  }
  int32_t GlobalInt(int32_t v) {
    ScriptValue value;
    value.SetInt(v);
    return Global(value);
  }

  // Saves the image and loads it into a new run-time image.
  std::unique_ptr<ScriptVM> Load(MemoryBlock* block, uint32_t stackSlots = 1024) {
    vm_.Builder()->FixUp();
    void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(vm_.SaveToMemory(&data, &size, false), 0);
    auto loaded = std::make_unique<ScriptVM>(block, stackSlots);
    EXPECT_EQ(loaded->LoadFromMemory(data, size, "test.bxe"), 0);
    std::free(data);
    return loaded;
  }

private:
  ScriptVM vm_;
  std::deque<ScriptSymbol> symbols_;
  std::deque<std::string> names_;
};

// A managed block for the images and a hook that collects script errors
// instead of ending the test program.
class ScriptVmFixture : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x2000000, "Parser");
    previous_ = SetScriptErrorHook(&Collect, &errors_, &previousContext_);
  }
  void TearDown() override {
    SetScriptErrorHook(previous_, previousContext_);
    // Images, records and every array a script left behind come back.
    EXPECT_EQ(block_->UsedChunkCount(), 0);
    delete block_;
    ValuePoolFixture::TearDown();
  }
  static void Collect(const char* message, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
  }
  // The only error reported since the last call, or "" (failing the test)
  // when there was none or more than one.
  std::string TakeError() {
    std::vector<std::string> seen;
    seen.swap(errors_);
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? std::string() : seen.front();
  }

  MemoryBlock* block_ = nullptr;
  std::vector<std::string> errors_;
  ScriptErrorHook previous_ = nullptr;
  void* previousContext_ = nullptr;
};
