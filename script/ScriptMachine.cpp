#include "script/ScriptMachine.h"

#include <algorithm>

#include "core/Log.h"
#include "script/ModuleEntry.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptModule.h"
#include "script/ScriptStop.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptTables.h"
#include "script/ScriptVMError.h"

namespace {

// Deepest nesting of script calls made from natives; each level costs the
// host's stack, so it is bounded well below what the process stack holds.
constexpr int32_t kMaxNesting = 200;

}  // namespace

ScriptMachine::ScriptMachine(ScriptImage& image, uint32_t stackSlots)
    : image_(image), stackCount_(stackSlots), run_(image.Block()) {}

ScriptMachine::~ScriptMachine() {
  DeleteScriptValues(image_.Block(), stack_, stackCount_);
  stack_ = nullptr;
  stackCount_ = 0;
}

ScriptValue* ScriptMachine::MakeStack() const {
  if (stackCount_ == 0) return nullptr;
  stack_ = NewScriptValues(image_.Block(), stackCount_);
  if (stack_ == nullptr) {
    Log("ScriptVM: cannot allocate %u stack slots\n", stackCount_);
    stackCount_ = 0;
  }
  return stack_;
}

void ScriptMachine::SetGlobal(const ScriptSymbol* symbol, const ScriptValue& value) {
  if (symbol == nullptr) return;
  ScriptValue* slot = nullptr;
  switch (symbol->kind) {
    case 0:
      slot = image_.Global(static_cast<uint32_t>(symbol->address));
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

bool ScriptMachine::Verify() { return run_.Prepare(*this) && run_.AllFunctionsPass(); }

bool ScriptMachine::CheckCode() { return run_.CheckOnly(*this); }

int ScriptMachine::Call(const char* name, int32_t argc, const ScriptValue* args, ScriptValue* result) {
  if (name == nullptr) name = "";
  ScriptModule* module = image_.CurrentModule();
  ModuleEntry* entry = module != nullptr ? module->FindEntry(name) : nullptr;
  if (entry == nullptr) {
    ScriptVMError(0, "Script run-time error: call of the script function '%s', which the program "
                     "does not export\n", name);
    if (result != nullptr) result->Clear();
    return -1;
  }
  // The entry's parameter count decides how many values the function takes
  // off the stack, so a caller that passes another count would unbalance it.
  if (argc != entry->ParamCount()) {
    ScriptVMError(0, "Script run-time error: call of '%s' with %d arguments, it takes %d\n", name,
                  argc, entry->ParamCount());
    if (result != nullptr) result->Clear();
    return -1;
  }
  return Run(entry->Address(), entry->ParamCount(), args, result);
}

ScriptValue* ScriptMachine::ResolveReference(const ScriptValue* ref, uint32_t count) {
  if (ref == nullptr) return nullptr;
  uint64_t index = ref->Word();
  uint64_t end = index + count;
  if (ref->Type() == SVT_REFERENCE && ref->Mode() == REF_GLOBAL && end <= image_.GlobalCount()) {
    image_.BuildGlobals(static_cast<uint32_t>(end));
    ScriptValue* globals = image_.GlobalCount() != 0 ? image_.Global(0) : nullptr;
    return globals + index;
  }
  if (ref->Type() == SVT_REFERENCE && ref->Mode() == REF_STACK && end <= sp_)
    return &stack_[index];
  if (ref->IsVmObject()) {
    // An array, or an element inside one (a structure inside an array or a
    // record): the values from there on.
    auto* at = static_cast<ScriptValue*>(ref->VmObject());
    const ScriptValue* first = run_.arrays.ArrayHolding(at, ref->Count());
    if (first != nullptr && static_cast<uint64_t>(at - first) + count <=
                                static_cast<uint64_t>(std::max(ScriptArrayTable::Count(first), 0)))
      return at;
  }
  Log("ScriptVM: the reference (type %u, mode %u, index %u) does not name %u values\n",
      ref->Type(), ref->Mode(), ref->Word(), count);
  return nullptr;
}

int ScriptMachine::Run(uint32_t start, int32_t argc, const ScriptValue* args, ScriptValue* result) {
  ScriptRunState& rs = run_;
  // Every refusal is a fault: the enclosing calls, if any, are abandoned.
  auto refuse = [&](void) {
    if (result != nullptr) result->Clear();
    rs.faulted = rs.nesting > 0;
    return -1;
  };
  if (rs.faulted) {  // an outer call is being abandoned
    if (result != nullptr) result->Clear();
    return -1;
  }
  // The interpreter reads the global table whole.
  image_.BuildGlobals(image_.GlobalCount());
  rs.Prepare(*this);
  if (rs.nesting >= kMaxNesting) {
    ScriptReportFault(*this, rs, pc_, "stack overflow (%d script calls nested through natives)",
                rs.nesting);
    return refuse();
  }
  const ScriptFunctionInfo* f = rs.FunctionStartingAt(start);
  if (f == nullptr) {
    ScriptVMError(0, "Script run-time error: no function starts at %u\n", start);
    return refuse();
  }
  if (f->broken) {
    ScriptReportFault(*this, rs, start, "the function failed the code check (%s)", rs.Reason(*f));
    return refuse();
  }
  if (argc < 0 || static_cast<uint32_t>(argc) != f->argc || (argc > 0 && args == nullptr)) {
    ScriptReportFault(*this, rs, start, "call with %d arguments of a function that takes %u", argc,
                f->argc);
    return refuse();
  }
  // The first run makes the stack; without it there is no room at all.
  (void)Stack();
  if (sp_ > stackCount_ || static_cast<uint32_t>(argc) + 2 > stackCount_ - sp_) {
    ScriptReportFault(*this, rs, start, "stack overflow (no room for the call's %d arguments)", argc);
    return refuse();
  }
  uint32_t entrySp = sp_, entryBp = bp_, mark = pc_;
  for (int32_t i = 0; i < argc; ++i) stack_[sp_++].Assign(args[i]);
  stack_[sp_].Clear();
  stack_[sp_].SetReference(bp_, REF_FRAME);
  stack_[sp_ + 1].Clear();
  stack_[sp_ + 1].SetReference(mark, REF_CODE);
  sp_ += 2;
  bp_ = entrySp;
  pc_ = start;
  ++rs.nesting;
  script_stop::RunBegins();
  int status = ScriptExecute(this, &rs, start, mark);
  script_stop::RunEnds();
  --rs.nesting;
  if (rs.nesting == 0 && !rs.textCuts.empty()) ScriptReportTextCuts(*this, rs);
  if (status == kScriptExecDone) {
    ScriptValue* top = &stack_[--sp_];
    if (result != nullptr) result->Assign(*top);
    top->Clear();
    pc_ = mark;
    if (rs.nesting == 0) rs.faulted = false;
    return 0;
  }
  // A fault: drop whatever this call left on the stack and give the caller
  // back the registers it had. Every enclosing call is abandoned too.
  for (uint32_t i = sp_ < stackCount_ ? sp_ : stackCount_; i-- > entrySp;) stack_[i].Clear();
  sp_ = entrySp;
  bp_ = entryBp;
  pc_ = mark;
  return refuse();
}

ScriptValue* ScriptMachine::MissingArg(int32_t i) {
  Log("ScriptVM::Arg: the native has no argument %d\n", i);
  run_.scratch.Clear();
  return &run_.scratch;
}
