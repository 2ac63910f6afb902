/*
 * Keeps each table of the image in memory cut from block_. Globals are reserved raw and their
 * values made from the front as they are reached. Code is either lent by a builder (whole, as a
 * window, or packed) or owned. Modules and natives live in pointer arrays that grow by capacity,
 * and the string pool is made on first need. Each Destroy helper frees one table and resets its
 * fields, so a table can be replaced on its own. Every Lend call drops the current code first,
 * then calls NoteCodeWindow so that Instruction() checks against the new bounds.
 */
#include "script/ScriptImage.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "script/ScriptModule.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptTables.h"
#include "script/StringPool.h"

ScriptImage::ScriptImage(MemoryBlock* block) : block_(block) {}

ScriptImage::~ScriptImage() {
  if (pool_ != nullptr) {
    // The pool was built with placement new in block memory, so it is destroyed by hand and then
    // its memory is returned to the block.
    pool_->~StringPool();
    FreeFrom(block_, pool_);
    pool_ = nullptr;
  }
  DestroyGlobals();
  DestroyCode();
  DestroyModules();
  DestroyNatives();
}

void ScriptImage::BuildGlobals(uint32_t n) const {
  if (n > globalCount_) n = globalCount_;
  // globalsBuilt_ only grows, so each value is made once and the made ones always form a prefix of
  // the table.
  for (; globalsBuilt_ < n; ++globalsBuilt_) new (&globals_[globalsBuilt_]) ScriptValue();
}

bool ScriptImage::ReserveGlobals(uint32_t capacity) {
  DestroyGlobals();
  if (capacity == 0) return true;
  globals_ = static_cast<ScriptValue*>(AllocFrom(block_, sizeof(ScriptValue) * static_cast<size_t>(capacity)));
  // On failure the count stays 0, so Global() gives null for every index instead of touching a
  // null array.
  globalCount_ = globals_ != nullptr ? capacity : 0;
  return globals_ != nullptr;
}

void ScriptImage::DestroyGlobals() {
  // Only the values already made are destroyed; slots past globalsBuilt_ are raw memory.
  DeleteScriptValues(block_, globals_, globalsBuilt_);
  globals_ = nullptr;
  globalCount_ = 0;
  globalsBuilt_ = 0;
}

void ScriptImage::LendCode(ScriptInstruction* code, uint32_t count) {
  DestroyCode();
  code_ = code;
  codeCount_ = code != nullptr ? count : 0;
  codeStorage_ = code != nullptr ? CodeStorage::kLent : CodeStorage::kNone;
  NoteCodeWindow();
}

void ScriptImage::NoteCodeWindow() {
  // Example: window of first 100 and count 150 gives codeRoom_ 50 and codeAt0_ 100 instructions
  // before window. Instruction(120) computes 20 < 50 and gives window+20. Instruction(99) wraps to
  // a huge unsigned value and gives null.
  codeRoom_ = code_ != nullptr ? codeCount_ - codeBase_ : 0;
  codeAt0_ = reinterpret_cast<uintptr_t>(code_) - sizeof(ScriptInstruction) * static_cast<uintptr_t>(codeBase_);
}

void ScriptImage::LendCodeWindow(ScriptInstruction* window, uint32_t first, uint32_t count) {
  DestroyCode();
  // A first past count is refused, so the image is left with no code rather than a window whose
  // room would wrap.
  if (window == nullptr || first > count) return;
  code_ = window;
  codeBase_ = first;
  codeCount_ = count;
  codeStorage_ = CodeStorage::kLent;
  NoteCodeWindow();
}

void ScriptImage::LendPackedCode(ScriptPackedCode* code, uint32_t count) {
  DestroyCode();
  if (code == nullptr) return;
  packed_ = code;
  codeCount_ = count;
  // No instruction is reachable through Instruction().
  codeBase_ = count;
  // code_ is null here, so codeRoom_ becomes 0 as well.
  NoteCodeWindow();
  codeStorage_ = CodeStorage::kLent;
}

void ScriptImage::DestroyCode() {
  if (codeStorage_ == CodeStorage::kOwned) {
    // Instructions are destroyed in reverse order of construction.
    for (uint32_t i = codeCount_; i-- > 0;) code_[i].~ScriptInstruction();
    FreeFrom(block_, code_);
  }
  codeStorage_ = CodeStorage::kNone;
  code_ = nullptr;
  codeBase_ = 0;
  codeCount_ = 0;
  packed_ = nullptr;
  NoteCodeWindow();
}

void ScriptImage::DestroyModules() {
  // Modules retired by a shorter reload stay allocated beyond the count.
  for (uint32_t i = 0; i < moduleCapacity_; ++i) ScriptModule::Destroy(modules_[i]);
  // Every slot up to capacity is destroyed, covering modules retired past moduleCount_.
  FreeFrom(block_, modules_);
  modules_ = nullptr;
  moduleCapacity_ = moduleCount_ = 0;
}

void ScriptImage::DestroyNatives() {
  for (uint32_t i = 0; i < nativeCapacity_; ++i) NativeFunction::Destroy(natives_[i]);
  FreeFrom(block_, natives_);
  natives_ = nullptr;
  nativeCapacity_ = nativeCount_ = 0;
}

// --- strings and files ---

StringPool* ScriptImage::MakeStrings() {
  if (pool_ == nullptr) {
    void* p = AllocFrom(block_, sizeof(StringPool));
    if (p != nullptr) pool_ = new (p) StringPool(block_);
  }
  return pool_;
}

const char* ScriptImage::FileName(uint32_t i) const { return pool_ ? pool_->Get(i) : nullptr; }

int32_t ScriptImage::AddFile(const char* path) {
  if (path == nullptr) path = "";
  StringPool* pool = MakeStrings();
  if (pool == nullptr) return -1;
  // A leading slash or backslash, or a drive letter such as "C:", counts as absolute.
  bool absolute = path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
  if (absolute) return pool->Add(path);
  char cwd[512];
  // If getcwd fails, cwd is empty and "a.bs" is stored as "/a.bs".
  if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
  std::string full = std::string(cwd) + "/" + path;
  return pool->Add(full.c_str());
}

// --- modules ---

bool ScriptImage::GrowModules(uint32_t minimum) {
  return GrowScriptPointers(block_, modules_, moduleCapacity_, minimum);
}

bool ScriptImage::GrowNatives(uint32_t minimum) {
  return GrowScriptPointers(block_, natives_, nativeCapacity_, minimum);
}

int32_t ScriptImage::AddModule(ScriptModule* module) {
  if (module == nullptr) return -1;
  // The array grows only when full, asking for room for one more.
  if (moduleCount_ == moduleCapacity_ && !GrowModules(moduleCount_ + 1)) {
    Log("ScriptVM: no room for the module %s\n", module->Name());
    return -1;
  }
  // A module retired by an earlier load may still stand in this position.
  ScriptModule::Destroy(modules_[moduleCount_]);
  modules_[moduleCount_] = module;
  return static_cast<int32_t>(moduleCount_++);
}

void ScriptImage::AddExport(ScriptSymbol* symbol) {
  ScriptModule* module = CurrentModule();
  if (module == nullptr || symbol == nullptr) return;
  // If an entry of that name already exists, the first one is kept.
  if (module->FindEntry(symbol->name) == nullptr) module->AddEntry(symbol, symbol->name);
}

// --- natives ---

int32_t ScriptImage::AddNative(NativeFunction* record) {
  if (record == nullptr) return -1;
  if (nativeCount_ == nativeCapacity_ && !GrowNatives(nativeCount_ + 1)) {
    Log("ScriptVM: no room for the native %s\n", record->Name());
    return -1;
  }
  // The old record at this slot may be one retired by an earlier load.
  NativeFunction::Destroy(natives_[nativeCount_]);
  natives_[nativeCount_] = record;
  return static_cast<int32_t>(nativeCount_++);
}

int32_t ScriptImage::FindNative(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < nativeCount_; ++i)
    if (natives_[i] != nullptr && std::strcmp(natives_[i]->Name(), name) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

void ScriptImage::RegisterNative(void* holder, const char* name, NativeCallback callback,
                                 NativeTexts texts) {
  if (name == nullptr) return;
  // Unlike FindNative, this binds every record with the name, not only the first.
  for (uint32_t i = 0; i < nativeCount_; ++i)
    if (natives_[i] != nullptr && std::strcmp(natives_[i]->Name(), name) == 0)
      natives_[i]->Bind(holder, callback, texts);
}
