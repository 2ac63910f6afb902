#include "script/ScriptVM.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "platform/PageAdvice.h"
#include "script/ModuleEntry.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/StringPool.h"

ScriptValue* ScriptVM::NewValues(MemoryBlock* block, uint32_t n) {
  if (n == 0) return nullptr;
  void* p = AllocFrom(block, sizeof(ScriptValue) * static_cast<size_t>(n));
  if (p == nullptr) return nullptr;
  auto* values = static_cast<ScriptValue*>(p);
  for (uint32_t i = 0; i < n; ++i) new (&values[i]) ScriptValue();
  return values;
}

void ScriptVM::DeleteValues(MemoryBlock* block, ScriptValue* values, uint32_t n) {
  if (values == nullptr) return;
  for (uint32_t i = n; i-- > 0;) values[i].~ScriptValue();
  FreeFrom(block, values);
}

namespace {

// Grows a block-allocated pointer array: capacity doubles with a minimum of
// 32, the new part zeroed.
template <class T>
bool GrowPointers(MemoryBlock* block, T**& array, uint32_t& capacity, uint32_t minimum) {
  if (minimum <= capacity) return true;
  uint64_t grown = capacity < 32 ? 32 : capacity;
  while (grown < minimum) grown *= 2;
  if (grown > 0x40000000u) return false;
  auto* p = static_cast<T**>(ReallocFrom(block, array, sizeof(T*) * static_cast<size_t>(grown)));
  if (p == nullptr) return false;
  const size_t added = sizeof(T*) * (grown - capacity);
  if (added >= (size_t{64} << 10)) platform::PrefaultForWrite(p + capacity, added);
  std::memset(p + capacity, 0, added);
  array = p;
  capacity = static_cast<uint32_t>(grown);
  return true;
}

bool TakesValue(int32_t op) { return op == OpNewArray || op == OpJump || op == OpStepLine; }
bool TakesText(int32_t op) {
  return op == OpPushString || op == OpPushFrame || op == OpWatchParam || op == OpWatchLocal ||
         op == OpNop;
}
bool TakesPair(int32_t op) { return op == OpCallNative || op == OpAssert || op == OpEnterLine; }
bool TakesSymbolSlot(int32_t op) {
  return op == OpPushVar || op == OpPushIndexed || op == OpPushArray || op == OpStore ||
         op == OpStoreIndexed;
}
bool WaitsForFixUp(int32_t op) {
  return op == OpCall || op == OpEnter || op == OpReturn || op == OpReturnValue ||
         op == OpPushFunction;
}

}  // namespace

ScriptVM::ScriptVM(MemoryBlock* block, uint32_t stackSlots) : block_(block), run_(block) {
  stackCount_ = stackSlots;
}

ScriptValue* ScriptVM::MakeStack() const {
  if (stackCount_ == 0) return nullptr;
  stack_ = NewValues(block_, stackCount_);
  if (stack_ == nullptr) {
    Log("ScriptVM: cannot allocate %u stack slots\n", stackCount_);
    stackCount_ = 0;
  }
  return stack_;
}

ScriptVM::ScriptVM(MemoryBlock* block, uint32_t codeCapacity, uint32_t globalCapacity)
    : block_(block), compileTime_(true), run_(block) {
  pc_ = 1;  // instruction 0 stays all zero
  if (codeCapacity != 0) {
    // All-zero bytes are the fresh instruction, so the capacity is taken as
    // fresh zeroed pages of the system heap and left untouched: only the
    // part a program fills is ever faulted in, so a capacity as large as a
    // compiled file may hold costs no more than the program compiled.
    // A capacity of many MiB starts on a large page and is asked for in
    // large pages whole: its code is then faulted in a few times, not page
    // by page.
    constexpr size_t kLargePage = size_t{2} << 20;
    const size_t bytes = sizeof(ScriptInstruction) * static_cast<size_t>(codeCapacity);
    void* p = std::calloc(bytes + kLargePage, 1);
    if (p != nullptr) {
      const uintptr_t at = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) / kLargePage * kLargePage;
      code_ = reinterpret_cast<ScriptInstruction*>(at);
      codeAllocation_ = p;
      codeBytes_ = bytes;
      codeCount_ = codeCapacity;
      codeInHeap_ = true;
      // Pages are populated a run at a time as the code reaches them.
      codeRun_ = size_t{64} << 10;
      platform::AdviseLargePages(code_, bytes);
    } else {
      Log("ScriptVM: cannot allocate %u instructions\n", codeCapacity);
    }
  }
  if (globalCapacity != 0)
    globals_ = static_cast<ScriptValue*>(AllocFrom(block_, sizeof(ScriptValue) * static_cast<size_t>(globalCapacity)));
  globalCount_ = globals_ != nullptr ? globalCapacity : 0;
  pool_ = new (AllocFrom(block_, sizeof(StringPool))) StringPool(block_);
  ScriptModule* exports = ScriptModule::Create(block_, "<export>");
  currentModule_ = 0;
  if (exports == nullptr || AddModule(exports) != 0) {
    Log("ScriptVM: cannot create the module <export>\n");
    ScriptModule::Destroy(exports);
  }
}

ScriptVM::~ScriptVM() {
  if (pool_ != nullptr) {
    pool_->~StringPool();
    FreeFrom(block_, pool_);
    pool_ = nullptr;
  }
  DestroyGlobals();
  DestroyStack();
  DestroyCode();
  DestroyModules();
  DestroyNatives();
  if (fixupsInHeap_)
    std::free(fixups_);
  else
    FreeFrom(block_, fixups_);
}

void ScriptVM::BuildGlobals(uint32_t n) const {
  if (n > globalCount_) n = globalCount_;
  for (; globalsBuilt_ < n; ++globalsBuilt_) new (&globals_[globalsBuilt_]) ScriptValue();
}

void ScriptVM::DestroyGlobals() {
  DeleteValues(block_, globals_, globalsBuilt_);
  globals_ = nullptr;
  globalCount_ = 0;
  globalsBuilt_ = 0;
  globalsUsed_ = 0;
}

void ScriptVM::DestroyStack() {
  DeleteValues(block_, stack_, stackCount_);
  stack_ = nullptr;
  stackCount_ = 0;
}

void ScriptVM::DestroyCode() {
  if (code_ != nullptr) {
    uint32_t live = codeLive_ < codeCount_ ? codeLive_ : codeCount_;
    for (uint32_t i = live; i-- > 0;) code_[i].~ScriptInstruction();
    if (codeInHeap_)
      std::free(codeAllocation_);
    else
      FreeFrom(block_, code_);
  }
  codeInHeap_ = false;
  codeAllocation_ = nullptr;
  codeBytes_ = 0;
  code_ = nullptr;
  codeCount_ = 0;
  codeLive_ = 0;
  last_ = nullptr;
}

void ScriptVM::DestroyModules() {
  // Modules retired by a shorter reload stay allocated beyond the count.
  for (uint32_t i = 0; i < moduleCapacity_; ++i) ScriptModule::Destroy(modules_[i]);
  FreeFrom(block_, modules_);
  modules_ = nullptr;
  moduleCapacity_ = moduleCount_ = 0;
}

void ScriptVM::DestroyNatives() {
  for (uint32_t i = 0; i < nativeCapacity_; ++i) NativeFunction::Destroy(natives_[i]);
  FreeFrom(block_, natives_);
  natives_ = nullptr;
  nativeCapacity_ = nativeCount_ = 0;
}

// --- globals ---

int32_t ScriptVM::AllocGlobals(uint32_t n) {
  if (static_cast<uint64_t>(globalsUsed_) + n >= globalCount_) {
    Log("ScriptVM: the global table is full (%u of %u slots used, %u more asked)\n", globalsUsed_,
        globalCount_, n);
    return -1;
  }
  uint32_t first = globalsUsed_;
  globalsUsed_ += n;
  BuildGlobals(globalsUsed_);
  return static_cast<int32_t>(first);
}

void ScriptVM::SetGlobal(const ScriptSymbol* symbol, const ScriptValue& value) {
  if (symbol == nullptr) return;
  ScriptValue* slot = nullptr;
  switch (symbol->kind) {
    case 0:
      slot = Global(static_cast<uint32_t>(symbol->address));
      break;
    case 1:
      slot = StackSlot(static_cast<uint32_t>(static_cast<int64_t>(bp_) + symbol->address));
      break;
    case 2:
      slot = StackSlot(static_cast<uint32_t>(static_cast<int64_t>(sp_) + symbol->address));
      break;
    default:
      return;
  }
  if (slot == nullptr) {
    Log("ScriptVM: %s names slot %d of kind %d, outside its table\n", symbol->name,
        symbol->address, symbol->kind);
    return;
  }
  slot->Assign(value);
}

// --- files ---

const char* ScriptVM::FileName(uint32_t i) const { return pool_ ? pool_->Get(i) : nullptr; }

int32_t ScriptVM::AddFile(const char* path) {
  if (path == nullptr) path = "";
  if (pool_ == nullptr) pool_ = new (AllocFrom(block_, sizeof(StringPool))) StringPool(block_);
  bool absolute = path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
  if (absolute) return pool_->Add(path);
  char cwd[512];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
  std::string full = std::string(cwd) + "/" + path;
  return pool_->Add(full.c_str());
}

// --- modules ---

bool ScriptVM::GrowModules(uint32_t minimum) {
  return GrowPointers(block_, modules_, moduleCapacity_, minimum);
}

bool ScriptVM::GrowNatives(uint32_t minimum) {
  return GrowPointers(block_, natives_, nativeCapacity_, minimum);
}

int32_t ScriptVM::AddModule(ScriptModule* module) {
  if (module == nullptr) return -1;
  if (moduleCount_ == moduleCapacity_ && !GrowModules(moduleCount_ + 1)) {
    Log("ScriptVM: no room for the module %s\n", module->Name());
    return -1;
  }
  // A module retired by an earlier load may still stand in this position.
  ScriptModule::Destroy(modules_[moduleCount_]);
  modules_[moduleCount_] = module;
  return static_cast<int32_t>(moduleCount_++);
}

void ScriptVM::AddExport(ScriptSymbol* symbol) {
  ScriptModule* module = CurrentModule();
  if (module == nullptr || symbol == nullptr) return;
  if (module->FindEntry(symbol->name) == nullptr) module->AddEntry(symbol, symbol->name);
}

// --- natives ---

int32_t ScriptVM::AddNative(NativeFunction* record) {
  if (record == nullptr) return -1;
  if (nativeCount_ == nativeCapacity_ && !GrowNatives(nativeCount_ + 1)) {
    Log("ScriptVM: no room for the native %s\n", record->Name());
    return -1;
  }
  NativeFunction::Destroy(natives_[nativeCount_]);
  record->SetOwner(this);
  natives_[nativeCount_] = record;
  return static_cast<int32_t>(nativeCount_++);
}

int32_t ScriptVM::FindNative(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < nativeCount_; ++i)
    if (natives_[i] != nullptr && std::strcmp(natives_[i]->Name(), name) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

void ScriptVM::RegisterNative(void* holder, const char* name, NativeCallback callback,
                              NativeTexts texts) {
  if (name == nullptr) return;
  for (uint32_t i = 0; i < nativeCount_; ++i)
    if (natives_[i] != nullptr && std::strcmp(natives_[i]->Name(), name) == 0)
      natives_[i]->Bind(holder, callback, texts);
}

// --- emission ---

ScriptInstruction* ScriptVM::NextInstruction(int32_t op) {
  if (!emitting_) return nullptr;
  ScriptInstruction* ins;
  if (code_ == nullptr || pc_ >= codeCount_) {
    if (!emitOverflow_)
      Log("ScriptVM: the program does not fit its %u instructions\n", codeCount_);
    emitOverflow_ = true;
    ++codeOverflow_;
    scratch_.operand.Clear();
    scratch_.operand = ScriptValue(ScriptValueZero{});
    scratch_.fixup = 0;
    ins = &scratch_;
  } else {
    if (pc_ >= codeFaulted_ && codeInHeap_) {
      // The array's pages are taken a run at a time, in one call, rather
      // than faulted in one by one as the instructions reach them.
      const size_t from = sizeof(ScriptInstruction) * static_cast<size_t>(pc_);
      const size_t to = std::min(codeBytes_, (from / codeRun_ + 1) * codeRun_);
      platform::PrefaultForWrite(reinterpret_cast<char*>(code_) + from, to - from);
      codeFaulted_ = static_cast<uint32_t>(to / sizeof(ScriptInstruction));
    }
    ins = &code_[pc_++];
    if (pc_ > codeLive_) codeLive_ = pc_;
  }
  ins->op = op;
  last_ = ins;
  return ins;
}

ScriptInstruction* ScriptVM::EmitOp(int32_t op, int32_t value) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesValue(op)) ins->operand.SetWord(static_cast<uint32_t>(value));
  return ins;
}

ScriptInstruction* ScriptVM::EmitText(int32_t op, const char* text) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesText(op)) {
    if (pool_ == nullptr) pool_ = new (AllocFrom(block_, sizeof(StringPool))) StringPool(block_);
    int32_t index = pool_->Add(text);
    if (index < 0) emitOverflow_ = true;
    ins->operand.SetWord(static_cast<uint32_t>(index));
  }
  return ins;
}

ScriptInstruction* ScriptVM::EmitPair(int32_t op, int32_t value, int32_t count) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesPair(op)) {
    ins->operand.SetWord(static_cast<uint32_t>(value));
    ins->operand.SetCount(static_cast<uint16_t>(count));
  }
  return ins;
}

uint32_t ScriptVM::AddFixup(ScriptSymbol* symbol) {
  if (fixups_ == nullptr && codeInHeap_ && codeCount_ > 0) {
    // No more fix-ups than instructions: with the code array on the system
    // heap the list takes room for one for each, as fresh zeroed pages that
    // are faulted in only as it fills, so it never moves or is copied.
    void* p = std::calloc(codeCount_, sizeof(ScriptSymbol*));
    if (p != nullptr) {
      fixups_ = static_cast<ScriptSymbol**>(p);
      fixupCapacity_ = codeCount_;
      fixupsInHeap_ = true;
    }
  }
  if (fixupsInHeap_) {
    if (fixupCount_ >= fixupCapacity_) {
      Log("ScriptVM: no room to remember the symbol %s for the fix-up\n", symbol->name);
      emitOverflow_ = true;
      return 0;
    }
    if (fixupCount_ >= fixupsFaulted_) {
      // Taken a run at a time in one call, as the code array is.
      constexpr uint32_t kRun = (64 << 10) / sizeof(ScriptSymbol*);
      const uint32_t end = fixupCapacity_ - fixupCount_ > kRun ? fixupCount_ + kRun : fixupCapacity_;
      platform::PrefaultForWrite(&fixups_[fixupCount_], sizeof(ScriptSymbol*) * (end - fixupCount_));
      fixupsFaulted_ = end;
    }
    fixups_[fixupCount_++] = symbol;
    return fixupCount_;
  }
  if (!GrowPointers(block_, fixups_, fixupCapacity_, fixupCount_ + 1)) {
    Log("ScriptVM: no room to remember the symbol %s for the fix-up\n", symbol->name);
    emitOverflow_ = true;
    return 0;
  }
  fixups_[fixupCount_++] = symbol;
  return fixupCount_;
}

ScriptInstruction* ScriptVM::EmitSymbol(int32_t op, ScriptSymbol* symbol) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins == nullptr || symbol == nullptr) return ins;
  if (TakesSymbolSlot(op) || op == OpCallIndirect) {
    ins->operand.SetReference(static_cast<uint32_t>(symbol->address),
                              static_cast<uint8_t>(symbol->kind));
    int32_t count = op == OpCallIndirect ? symbol->count : symbol->frameSize;
    ins->operand.SetCount(static_cast<uint16_t>(count));
  } else if (WaitsForFixUp(op)) {
    if (ins != &scratch_) ins->fixup = AddFixup(symbol);
  }
  return ins;
}

ScriptInstruction* ScriptVM::EmitValue(int32_t op, const ScriptValue& value) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && op == OpPushConst) ins->operand.Assign(value);
  return ins;
}

ScriptInstruction* ScriptVM::LastInstruction() { return last_; }

void ScriptVM::FixUp() {
  uint32_t end = pc_ < codeCount_ ? pc_ : codeCount_;
  for (uint32_t i = 0; i < end; ++i) {
    ScriptInstruction& ins = code_[i];
    if (ins.fixup == 0) continue;
    if (ins.fixup > fixupCount_ || !WaitsForFixUp(ins.op)) {
      ins.fixup = 0;
      continue;
    }
    const ScriptSymbol* symbol = fixups_[ins.fixup - 1];
    ins.fixup = 0;
    ScriptValue& operand = ins.operand;
    switch (ins.op) {
      case OpCall:
        operand.SetWord(static_cast<uint32_t>(symbol->address));
        operand.SetCount(static_cast<uint16_t>(symbol->count));
        break;
      case OpEnter:
        operand.SetWord(static_cast<uint32_t>(symbol->frameSize - symbol->count));
        break;
      case OpReturn:
      case OpReturnValue:
        operand.SetWord(static_cast<uint32_t>(symbol->frameSize));
        break;
      case OpPushFunction:
        operand.SetWord(static_cast<uint32_t>(symbol->address));
        operand.SetCount(static_cast<uint16_t>(symbol->frameSize));
        break;
      default:
        break;
    }
  }
  fixupCount_ = 0;
  for (uint32_t m = 0; m < moduleCount_; ++m)
    if (modules_[m] != nullptr) modules_[m]->ResolveAddresses();
}
