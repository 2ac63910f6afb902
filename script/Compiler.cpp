#include "script/Compiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "script/ScriptInstruction.h"
#include "script/ModuleEntry.h"
#include "script/ScriptLexer.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/ScriptVM.h"
#include "script/StringPool.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

void ScriptCompiler::ScopeDeleter::operator()(SymbolTable* table) const { SymbolTable::Destroy(table); }
void ScriptCompiler::SymbolDeleter::operator()(ScriptSymbol* symbol) const {
  ScriptSymbol::Destroy(arena, symbol);
}
void ScriptCompiler::TypeDeleter::operator()(ScriptType* type) const { ScriptType::Destroy(type); }
void ScriptCompiler::LexerDeleter::operator()(ScriptLexer* lexer) const { delete lexer; }

ScriptCompiler::ScriptCompiler(MemoryBlock* block, ScriptVM* program)
    : block_(block),
      program_(program),
      image_(program->Image()),
      builder_(*program->Builder()),
      arena_(block),
      token_(block),
      maxSource_(ScriptLexer::kDefaultMaxSourceSize) {}

ScriptCompiler::~ScriptCompiler() { Reset(); }

void ScriptCompiler::Reset() {
  lexers_.clear();
  lexer_ = nullptr;
  function_ = nullptr;
  frameCounter_ = nullptr;
  pending_.clear();
  pointers_.clear();
  depth_ = 0;
  // Every table, symbol, type and name lives in the arena: they go with it
  // at once, not one by one.
  types_ = nullptr;
  globals_ = nullptr;
  arena_.Release();
}

bool ScriptCompiler::Compile(const char* path) { return Run(path, nullptr, 0); }

bool ScriptCompiler::CompileText(const char* name, const char* text, size_t length) {
  return Run(name, text != nullptr ? text : "", text != nullptr ? length : 0);
}

bool ScriptCompiler::Run(const char* name, const char* text, size_t length) {
  Reset();
  report_.clear();
  errorText_.clear();
  errorFile_.clear();
  errorLine_ = 0;
  codeFull_ = false;
  codeNeeded_ = 0;
  sourcesRead_.clear();
  builder_.SetEmitting(true);

  bool ok = false;
  try {
    const int32_t fileIndex = image_.AddFile(name);
    if (fileIndex < 0) ErrorAt(-1, 0, 0, kSyntaxError, "the source file name cannot be stored");
    const char* registered = image_.FileName(static_cast<uint32_t>(fileIndex));
    // Sources are read into the system heap: a source lives only while it
    // is compiled, and a large one would crowd the compiler's block.
    lexers_.emplace_back(new ScriptLexer(nullptr));
    lexer_ = lexers_.back().get();
    lexer_->SetMaxSourceSize(maxSource_);
    const bool opened = text != nullptr
                            ? lexer_->OpenText(fileIndex, registered, text, length)
                            : lexer_->Open(fileIndex, registered);
    if (!opened) ErrorAt(fileIndex, lexer_->Line(), lexer_->Column(), kSyntaxError, lexer_->ErrorText());
    if (text == nullptr) sourcesRead_.push_back({registered, lexer_->Identity()});

    globals_ = SymbolTable::Create(&arena_, nullptr);
    types_ = TypeTable::Create(&arena_);
    if (!globals_ || !types_ || !types_->Ok())
      ErrorAt(fileIndex, 0, 0, kTypeError, "Could not create a type...");

    CompileTopLevel(-1);
    CheckBodies();
    ResolvePointers();
    CheckCapacity();
    ReportCodeOverflow();
    CheckLoadLimits();
    Log("*** Compiling ok.\n");
    builder_.FixUp();
    if (tablesObserver_) tablesObserver_(*globals_, *types_, tablesContext_);
    ok = true;
  } catch (const CompileAbort&) {
    ok = false;
  }
  builder_.SetEmitting(true);
  Reset();
  return ok;
}

// --- tokens and reports ---

void ScriptCompiler::LexerFailed() {
  ErrorAt(lexer_->FileIndex(), lexer_->Line(), lexer_->Column(), kSyntaxError, lexer_->ErrorText());
}

void ScriptCompiler::SkipTokens() {
  do {
    if (!lexer_->NextToken(token_)) LexerFailed();
  } while (IsSkippedToken(token_.Kind()));
}

const char* ScriptCompiler::FileNameOf(int32_t fileIndex) const {
  const char* name = fileIndex >= 0 ? image_.FileName(static_cast<uint32_t>(fileIndex)) : nullptr;
  return name != nullptr ? name : "";
}

int32_t ScriptCompiler::CurrentFileIndex() const { return lexer_ ? lexer_->FileIndex() : -1; }

void ScriptCompiler::Error(int code, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The report is one line: a text that ends with its own line feed keeps
  // only the report's.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = 0;
  ErrorAt(CurrentFileIndex(), token_.Line(), token_.Column(), code, text);
}

void ScriptCompiler::ErrorAt(int32_t fileIndex, uint32_t line, uint32_t column, int code,
                             const char* text) {
  errorText_ = text != nullptr ? text : "";
  errorFile_ = FileNameOf(fileIndex);
  errorLine_ = line;
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, "%s(%d): error [%d]: %s", errorFile_.c_str(),
                static_cast<int>(line), static_cast<int>(column), errorText_.c_str());
  report_ = buffer;
  Log("%s\n", report_.c_str());
  throw CompileAbort{};
}

void ScriptCompiler::Warning(int32_t fileIndex, uint32_t line, const char* format, const char* name) {
  Log(format, FileNameOf(fileIndex), static_cast<int>(line), name);
}

// --- emission ---

void ScriptCompiler::NoteOverflow() {
  // A full code array: the compilation goes on to the end, counting the
  // instructions that no longer fit, so that the report can say how many
  // the program needs. Strings or fix-ups that did not fit end it here.
  if (builder_.CodeOverflow() == 0)
    Error(kSyntaxError, "The program does not fit in its %u instructions.", image_.CodeCount());
  if (!codeFull_) {
    codeFull_ = true;
    codeFullFile_ = CurrentFileIndex();
    codeFullLine_ = token_.Line();
    codeFullColumn_ = token_.Column();
  }
}

void ScriptCompiler::ReportCodeOverflow() {
  if (!codeFull_) return;
  codeNeeded_ = builder_.Pc() + builder_.CodeOverflow();
  const uint32_t capacity = image_.CodeCount();
  const uint32_t most = program_->LoadLimits().maxCode;
  const unsigned long long needed = codeNeeded_, more = codeNeeded_ - capacity;
  char text[256];
  if (capacity < most)
    std::snprintf(text, sizeof text, "The program does not fit in its %u instructions: it needs %llu, %llu more.",
                  capacity, needed, more);
  else
    std::snprintf(text, sizeof text,
                  "The program needs %llu instructions, %llu more than a compiled program holds (%u).", needed,
                  needed - most, most);
  ErrorAt(codeFullFile_, codeFullLine_, codeFullColumn_, kSyntaxError, text);
}

// A compiled file past the loader's limits would be refused when it is
// loaded: the program is refused here instead.
void ScriptCompiler::CheckLoadLimits() {
  const ScriptLoadLimits& limits = program_->LoadLimits();
  auto refuse = [this](const char* what, uint64_t count, uint32_t most) {
    Error(kSyntaxError, "The program has %llu %s; a compiled program holds at most %u.",
          static_cast<unsigned long long>(count), what, most);
  };
  if (builder_.Pc() > limits.maxCode) refuse("instructions", builder_.Pc(), limits.maxCode);
  if (builder_.GlobalsUsed() > limits.maxGlobals)
    refuse("global slots", builder_.GlobalsUsed(), limits.maxGlobals);
  for (uint32_t i = 0; i < builder_.GlobalsUsed(); ++i) {
    const ScriptValue* global = image_.Global(i);
    if (global != nullptr && global->Type() == SVT_STRING &&
        std::strlen(global->Text()) + 1 > limits.maxTextGlobal)
      refuse("bytes in the text of a global", std::strlen(global->Text()) + 1, limits.maxTextGlobal);
  }
  if (image_.ModuleCount() > limits.maxModules)
    refuse("interfaces and exports", image_.ModuleCount(), limits.maxModules);
  for (uint32_t m = 0; m < image_.ModuleCount(); ++m) {
    const ScriptModule* module = image_.GetModule(m);
    if (module == nullptr) continue;
    if (module->EntryCount() > limits.maxEntries)
      refuse(m == 0 ? "exported functions" : "entries in one interface", module->EntryCount(),
             limits.maxEntries);
    for (uint32_t e = 0; e < module->EntryCount(); ++e) {
      const ModuleEntry* entry = module->Entry(e);
      if (entry != nullptr && static_cast<uint32_t>(entry->ParamCount()) > limits.maxParams)
        refuse("parameters in an entry", static_cast<uint32_t>(entry->ParamCount()), limits.maxParams);
    }
  }
  if (image_.NativeCount() > limits.maxNatives) refuse("natives", image_.NativeCount(), limits.maxNatives);
  const StringPool* strings = image_.Strings();
  if (strings != nullptr && strings->Count() > limits.maxStrings)
    refuse("strings", strings->Count(), limits.maxStrings);
  if (strings != nullptr && strings->BytesUsed() > limits.maxStringBytes)
    refuse("bytes of strings", strings->BytesUsed(), limits.maxStringBytes);
}


void ScriptCompiler::Patch(ScriptInstruction* jump, uint32_t target) {
  if (jump != nullptr) jump->operand.SetWord(target);
}

// --- symbols, scopes and types ---


// An alias shares the id of the type it names, and the first type with an
// id is the original: the one that carries the members and the size.
ScriptType* ScriptCompiler::TypeByName(const char* name) const {
  // Mostly the name asked for is the current token, which the lexer hashed.
  ScriptType* type = name == token_.Text() ? types_->FindByName(token_.Name()) : types_->FindByName(name);
  if (type == nullptr) return nullptr;
  ScriptType* original = types_->FindById(type->Id());
  return original != nullptr ? original : type;
}

void ScriptCompiler::TooDeep() {
  Error(kSyntaxError, "The source is nested too deeply (more than %d levels).", kMaxNesting);
}

int32_t ScriptCompiler::SizeOf(int32_t typeId) const {
  const ScriptType* type = TypeById(typeId);
  return type != nullptr ? type->Size(*types_) : 1;
}

const SymbolTable* ScriptCompiler::ParamsOf(const ScriptType* type) {
  const SymbolTable* members = type->Members();
  if (members == nullptr && type->ParamCounter() > 0) Error(kTypeError, "Out of memory while compiling.");
  return members;
}

ScriptCompiler::ScopePtr ScriptCompiler::NewScope(SymbolTable* parent) {
  ScopePtr scope(SymbolTable::Create(&arena_, parent));
  if (!scope) Error(kTypeError, "Out of memory while compiling.");
  return scope;
}

ScriptCompiler::SymbolPtr ScriptCompiler::NewSymbol(const char* name) {
  // The current token's name was hashed by the lexer.
  SymbolPtr symbol(name == token_.Text() ? ScriptSymbol::Create(&arena_, token_.Name()) : ScriptSymbol::Create(&arena_, name),
                   SymbolDeleter{&arena_});
  if (!symbol) Error(kTypeError, "Out of memory while compiling.");
  return symbol;
}

ScriptCompiler::TypePtr ScriptCompiler::NewType(const char* name) {
  // The current token's name was hashed by the lexer.
  return NewType(name == token_.Text() ? token_.Name() : ScriptName::Of(name));
}

ScriptCompiler::TypePtr ScriptCompiler::NewType(const ScriptName& name) {
  TypePtr type(ScriptType::Create(&arena_));
  if (!type || !type->SetName(name)) Error(kTypeError, "Could not create a type...");
  return type;
}

void ScriptCompiler::AddType(TypePtr& type, bool newId) {
  if (!types_->Add(type.get(), newId)) Error(kTypeError, "Could not create a type...");
  type.release();
}

// A prototype without a body runs nothing useful: its calls would jump to
// address 0. Every use is remembered and checked once the whole program is
// read.
void ScriptCompiler::UseFunction(ScriptSymbol* symbol) {
  if (symbol == nullptr || symbol->kind != SYMBOL_FUNCTION || symbol->referenced) return;
  // Code that is not emitted (an assert while assertions are off) runs
  // nothing.
  if (!builder_.Emitting()) return;
  if (symbol->awaitingBody) return;
  symbol->awaitingBody = true;
  pending_.push_back({symbol, CurrentFileIndex(), token_.Line(), token_.Column()});
}

void ScriptCompiler::CheckBodies() {
  for (const PendingBody& p : pending_) {
    if (p.symbol->referenced) continue;
    char text[256];
    std::snprintf(text, sizeof text, "'%s' function is used but has no body.", p.symbol->name);
    ErrorAt(p.fileIndex, p.line, p.column, kSyntaxError, text);
  }
  pending_.clear();
}

void ScriptCompiler::ResolvePointers() {
  for (const PendingPointer& p : pointers_) {
    ScriptValue value;
    value.SetReference(static_cast<uint32_t>(p.function->address), REF_CODE);
    value.SetCount(static_cast<uint16_t>(p.function->count));
    program_->Machine().SetGlobal(p.variable, value);
  }
  pointers_.clear();
}
