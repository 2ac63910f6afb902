// Declarations that make types and dispatch tables rather than code:
// typedef (aliases, function types, structures), class, message and
// interface.
#include <cstdint>

#include "script/Compiler.h"
#include "script/ScriptModule.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/ScriptVM.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

constexpr const char* kExpectingTypeIdentifier = "expecting a valid type name (identifier), got '%s'.";
// Two spellings of the same message: DeclareMessage, DefineAlias and DefineFunctionType report a
// clash with kSymbolExistsAllready, while DeclareInterface, DeclareClass and DefineStruct use
// kSymbolExists.
constexpr const char* kSymbolExistsAllready = "there is allready a symbol with that name : '%s'.";
constexpr const char* kSymbolExists = "there is already a symbol with that name : '%s'.";
constexpr const char* kTypeExists = "there is already a type with that name : '%s'.";
constexpr const char* kExpectingSemicolon = "expecting a semicolon, got '%s'.";
constexpr const char* kUndefinedType = "undefined type '%s'.";

}  // namespace

// --- message ---

// message name ( parameters ) ;
void ScriptCompiler::DeclareMessage() {
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, kExpectingTypeIdentifier, Text());
  // A message is both a type of kind TYPE_MESSAGE, whose base is BASE_STRING, and a global symbol
  // of kind SYMBOL_MESSAGE with the same name. The clash check on the next line looks only at the
  // globals.
  TypePtr type = NewType(Text());
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExistsAllready, Text());
  type->SetBase(BASE_STRING);
  type->SetKind(TYPE_MESSAGE);
  SymbolPtr symbol = NewSymbol(Text());
  symbol->kind = SYMBOL_MESSAGE;
  symbol->referenced = true;

  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "expecting a '(', not'%s'.", Text());
  ScopePtr parameters = NewScope(nullptr);
  int32_t counter = 0;
  // function_ is saved and cleared while the parameters are parsed, so ParseParameters runs with
  // no current function. It is restored before anything else here reads it.
  ScriptSymbol* outer = function_;
  function_ = nullptr;
  ParseParameters(parameters.get(), counter, type.get());
  function_ = outer;
  // The parameters are copied into the symbol; the scope itself is freed when `parameters` goes
  // out of scope.
  if (!symbol->CopyParameters(*parameters)) Error(kTypeError, "Out of memory while compiling.");
  // Every parameter's type id must resolve to a known type, or the declaration fails naming that
  // parameter.
  for (int32_t i = 0; i < parameters->Count(); ++i)
    if (TypeById(parameters->Item(i)->typeId) == nullptr)
      Error(kSyntaxError, kUndefinedType, parameters->Item(i)->name);

  NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, kExpectingSemicolon, Text());
  // The raw pointer is taken before AddType receives the owning pointer, so the type's id can
  // still be read afterwards.
  ScriptType* added = type.get();
  AddType(type, true);
  symbol->typeId = added->Id();
  // frameSize is read from the count that CopyParameters left on the symbol.
  symbol->frameSize = symbol->count;
  // A duplicate name makes Add fail. Ownership is released only after a successful Add, once
  // globals_ holds the symbol.
  if (!globals_->Add(symbol.get())) Error(kSyntaxError, kSymbolExistsAllready, symbol->name);
  symbol.release();
  NextToken();
}

// --- interface ---

// interface name { function entry-name ; ... }
void ScriptCompiler::DeclareInterface() {
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting an identifier");
  // An interface's name must be new both as a symbol and as a type.
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExists, Text());
  if (types_->FindByName(Name()) != nullptr) Error(kSyntaxError, kTypeExists, Text());

  ScriptModule* module = ScriptModule::Create(image_.Block(), Text());
  if (module == nullptr) Error(kTypeError, "Out of memory while compiling.");
  const int32_t index = image_.AddModule(module);
  // A module the image could not register is destroyed here, because nothing else holds it.
  if (index < 0) {
    ScriptModule::Destroy(module);
    Error(kTypeError, "Out of memory while compiling.");
  }

  SymbolPtr owned = NewSymbol(Text());
  ScriptSymbol* symbol = owned.get();
  symbol->kind = SYMBOL_GLOBAL;
  symbol->typeId = TYPEID_INTERFACE;
  symbol->referenced = true;
  // The interface is a global variable of type TYPEID_INTERFACE taking one slot. Its value, set
  // below in the machine, is the module's index in the image.
  const int32_t slot = builder_.AllocGlobals(1);
  if (slot < 0) Error(kSyntaxError, "'%s' : the global table is full (%u slots).", symbol->name, image_.GlobalCount());
  symbol->address = slot;
  if (!globals_->Add(symbol)) Error(kSyntaxError, kSymbolExists, symbol->name);
  owned.release();
  ScriptValue value;
  value.SetInt(index);
  program_->Machine().SetGlobal(symbol, value);

  NextToken();
  if (!Is(TOK_LBRACE)) Error(kSyntaxError, "'%s' : expecting '{'", Text());
  NextToken();
  // Each entry reads as function-name entry-name ;. An empty body `{}` leaves a module with no
  // entries.
  while (!Is(TOK_RBRACE)) {
    if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting a function pointer here, found '%s'.", Text());
    ScriptSymbol* function = globals_->Find(Name(), true);
    if (function == nullptr) Error(kSyntaxError, "Unknown identifier '%s' found.", Text());
    // An entry runs code: only a script function can be bound.
    if (TypeById(function->typeId) == nullptr || function->kind != SYMBOL_FUNCTION)
      Error(kSyntaxError, "Expecting a function pointer type.");
    NextToken();
    if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting an identifier, not '%s'.", Text());
    if (module->AddEntry(function, Text()) < 0) Error(kTypeError, "Out of memory while compiling.");
    UseFunction(function);
    NextToken();
    if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "Expecting a semicolon (';') not '%s'.", Text());
    NextToken();
  }
  // Only the `}` is consumed: unlike a class, an interface takes no `;` after its body.
  NextToken();
}

// --- class ---

// class name ; (forward) or class name { var declarations } ;
void ScriptCompiler::DeclareClass() {
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting an identifier");
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExists, Text());
  // An existing class type is reused, which is how a body completes an earlier forward
  // declaration. Any other existing type with this name is an error.
  ScriptType* type = TypeByName(Text());
  if (type == nullptr) {
    TypePtr created = NewType(Text());
    created->SetKind(TYPE_CLASS);
    created->SetBase(BASE_OBJECT);
    type = created.get();
    AddType(created, true);
  } else if (type->Kind() != TYPE_CLASS) {
    // Members on a scalar or structure type would change what it is.
    Error(kSyntaxError, kTypeExists, Text());
  }

  NextToken();
  // A forward declaration `class name;` ends here, leaving the class registered with no members
  // set.
  if (Is(TOK_SEMICOLON)) {
    NextToken();
    return;
  }
  if (!Is(TOK_LBRACE)) Error(kSyntaxError, "expecting an open accolade, not'%s'.", Text());
  ScopePtr members = NewScope(nullptr);
  // Member slots are numbered from 0 within the class, independent of any frame.
  int32_t counter = 0;
  NextToken();
  while (!Is(TOK_RBRACE)) {
    if (!Is(TOK_VAR)) Error(kSyntaxError, "expecting var or func got '%s'.", Text());
    NextToken();
    DeclareVariables(members.get(), counter, true);
  }
  // The members' scope is released to the type, which then holds it.
  type->SetMembers(members.release());
  NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, kExpectingSemicolon, Text());
  NextToken();
}

// --- typedef ---

void ScriptCompiler::DefineType() {
  NextToken();
  // The token after `typedef` picks the form: `func`, `struct`, or the name of an existing type
  // for an alias.
  if (Is(TOK_FUNC))
    DefineFunctionType();
  else if (Is(TOK_STRUCT))
    DefineStruct();
  else if (Is(TOK_IDENTIFIER))
    DefineAlias();
  else
    Error(kSyntaxError, "'%s' is not valid in a type definition.", Text());
}

// typedef existing-type new-name ; the alias is the same type (same id)
// under a second name.
void ScriptCompiler::DefineAlias() {
  // The current token is the existing type's name, left unread by DefineType.
  const ScriptType* existing = TypeByName(Text());
  if (existing == nullptr) Error(kSyntaxError, kUndefinedType, Text());
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, kExpectingTypeIdentifier, Text());
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExistsAllready, Text());
  if (types_->FindByName(Name()) != nullptr)
    Error(kSyntaxError, "there is allready a type with that name : '%s'.", Text());
  TypePtr alias = NewType(Text());
  alias->SetKind(TYPE_SCALAR);
  // The alias takes the existing type's id, so values of either name have one id and compare as
  // the same type. Its base is set to that id as well.
  alias->SetId(existing->Id());
  alias->SetBase(existing->Id());
  NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, kExpectingSemicolon, Text());
  AddType(alias, false);
  NextToken();
}

// typedef func return-type name ( types ) ;
void ScriptCompiler::DefineFunctionType() {
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting an identifier");
  const ScriptType* returnType = TypeByName(Text());
  if (returnType == nullptr) Error(kSyntaxError, kUndefinedType, Text());
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, kExpectingTypeIdentifier, Text());
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExistsAllready, Text());
  TypePtr type = NewType(Text());
  type->SetKind(TYPE_FUNCTION);
  // A function type keeps its return type's id as its base.
  type->SetBase(returnType->Id());
  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "expecting a '(', not'%s'.", Text());
  NextToken();
  // Parameter type ids are appended in order of appearance. An empty list `()` gives a function
  // type with no parameters.
  while (!Is(TOK_RPAREN)) {
    if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "expecting a valid type name, not'%s'.", Text());
    const ScriptType* param = TypeByName(Text());
    if (param == nullptr) Error(kSyntaxError, kUndefinedType, Text());
    if (!type->AddParam(param->Id())) Error(kTypeError, "Out of memory while compiling.");
    NextToken();
    if (Is(TOK_IDENTIFIER)) NextToken();  // the parameter's name says nothing
    if (Is(TOK_COMMA)) {
      NextToken();
      continue;
    }
    if (!Is(TOK_RPAREN)) Error(kSyntaxError, "expecting a ',' or a ')' here, not'%s'.", Text());
  }
  NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, kExpectingSemicolon, Text());
  AddType(type, true);
  NextToken();
}

// typedef struct name { members } [name] ; members are declared without
// `var`.
void ScriptCompiler::DefineStruct() {
  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Expecting an identifier");
  if (globals_->Find(Name(), true) != nullptr) Error(kSyntaxError, kSymbolExists, Text());
  TypePtr type = NewType(Text());
  type->SetKind(TYPE_STRUCT);
  NextToken();
  if (!Is(TOK_LBRACE)) Error(kSyntaxError, "expecting a '{', not'%s'.", Text());
  ScopePtr members = NewScope(nullptr);
  int32_t counter = 0;
  NextToken();
  while (!Is(TOK_RBRACE)) DeclareVariables(members.get(), counter, true);
  NextToken();
  // An optional name after the `}`, as in C's `typedef struct a {...} a;`, is skipped.
  if (Is(TOK_IDENTIFIER)) NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, kExpectingSemicolon, Text());
  // The members are attached before AddType, so the type is registered complete.
  type->SetMembers(members.release());
  AddType(type, true);
  NextToken();
}
