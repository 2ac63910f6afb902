// Top level, variable declarations (global, local and member), parameter
// lists, function definitions (script functions, natives, exports) and
// includes.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/ProgressBar.h"
#include "core/TruncateToInt.h"
#include "script/Compiler.h"
#include "script/NativeFunction.h"
#include "script/ScriptLexer.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/ScriptVM.h"
#include "script/ShortDecimal.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

constexpr const char* kExpectingTypeName = "Expecting a type name, got '%s'.";
constexpr const char* kExpectingIdentifier = "expecting an identifier instead of '%s'.";
constexpr const char* kIdentifierList =
    "expecting an indentifier list instead of '%s' (check your variables declarations).";

// Largest number of slots one declaration may take: far beyond any table a
// program can have, small enough that offsets never overflow.
constexpr int64_t kMaxSlots = 0x1000000;

enum FunctionMode { FUNCTION_PLAIN = 0, FUNCTION_EXPORT = 1, FUNCTION_NATIVE = 2 };

}  // namespace

int64_t ScriptCompiler::FrameLimit() const {
  return stackSlots_ != 0 && stackSlots_ < kMaxSlots ? stackSlots_ : kMaxSlots;
}

// --- numbers ---

// An integer literal is read exactly, its decimal digits as written; one
// past the int range (2147483647, or 2147483648 behind a minus sign) is an
// error naming it rather than a value wrapped to 32 bits.
int32_t ScriptCompiler::IntegerLiteral(bool negated) {
  const char* text = Text();
  const uint64_t limit = negated ? 2147483648u : 2147483647u;
  uint64_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10u + static_cast<uint64_t>(*p - '0');
    if (value > limit)
      Error(kSyntaxError, "the integer constant '%s%s' is out of the int range (-2147483648 to 2147483647).",
            negated ? "-" : "", text);
  }
  return static_cast<int32_t>(negated ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
}

// The lexer's reals are plain decimal texts: a short one is read at once
// (see ShortDecimal.h); from_chars reads the others several times as fast
// as strtof and rounds them the same (correctly); a text it does not take
// whole (out of float's range) goes to strtof.
float ScriptCompiler::RealValue(const char* text) {
  const size_t n = std::strlen(text);
  float value = 0;
  if (ReadShortDecimal(text, n, &value)) return value;
  const char* end = text + n;
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error == std::errc() && stop == end) return value;
  return std::strtof(text, nullptr);
}

// A real literal past the largest float (3.4028235e38, or a text that
// rounds beyond it) reads as an infinity: an error naming it rather than a
// value no written number means.
float ScriptCompiler::RealLiteral(bool negated) {
  const float value = RealValue(Text());
  if (std::isinf(value))
    Error(kSyntaxError, "the real constant '%s%s' is out of the float range (-3.4028235e38 to 3.4028235e38).",
          negated ? "-" : "", Text());
  return value;
}

// --- top level ---

void ScriptCompiler::CompileTopLevel(int32_t globalCounter) {
  NextToken();
  while (!Is(TOK_EOF)) {
    switch (token_.Kind()) {
      case TOK_VAR: {
        NextToken();
        int32_t counter = globalCounter;
        DeclareVariables(globals_, counter, false);
        break;
      }
      case TOK_TYPEDEF:
        DefineType();
        break;
      case TOK_FUNC:
        DefineFunction(FUNCTION_PLAIN);
        break;
      case TOK_EXTERN:
        NextToken();
        if (!Is(TOK_FUNC)) Error(kSyntaxError, "Expecting func, got '%s'.", Text());
        DefineFunction(FUNCTION_NATIVE);
        break;
      case TOK_EXPORT:
        NextToken();
        if (!Is(TOK_FUNC)) Error(kSyntaxError, "Expecting func, got '%s'.", Text());
        DefineFunction(FUNCTION_EXPORT);
        break;
      case TOK_INTERFACE:
        DeclareInterface();
        break;
      case TOK_MESSAGE:
        DeclareMessage();
        break;
      case TOK_CLASS:
        DeclareClass();
        break;
      case TOK_INCLUDE:
        Include(globalCounter);
        break;
      default:
        Error(kSyntaxError, "Unexpected %s.", Text());
    }
  }
}

// --- variables ---

// After `var` (or, for structure members, directly): the token is the type
// name. A negative counter declares globals; otherwise the counter is the
// frame or member offset and grows by each variable's size. member is set
// for structure and class members, whose initial values cannot be applied.
void ScriptCompiler::DeclareVariables(SymbolTable* scope, int32_t& counter, bool member) {
  const ScriptType* type = TypeByName(Text());
  if (type == nullptr) Error(kSyntaxError, kExpectingTypeName, Text());
  const bool global = counter < 0;
  const int32_t size = type->Size(*types_);

  for (;;) {
    NextToken();
    if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, kExpectingIdentifier, Text());
    SymbolPtr owned = NewSymbol(Text());
    ScriptSymbol* symbol = owned.get();
    symbol->typeId = type->Id();
    if (global) {
      symbol->kind = SYMBOL_GLOBAL;
      const int32_t slot = builder_.AllocGlobals(static_cast<uint32_t>(size));
      if (slot < 0)
        Error(kSyntaxError, "'%s' : the global table is full (%u slots).", symbol->name, image_.GlobalCount());
      symbol->address = slot;
    } else {
      symbol->kind = SYMBOL_LOCAL;
      symbol->address = counter;
      if (static_cast<int64_t>(counter) + size > FrameLimit())
        Error(kSyntaxError, "'%s' : too many variables.", symbol->name);
      counter += size;
    }
    // A function-pointer variable knows its parameters; the count of any
    // other variable is its array length (0 for a single value).
    if (type->Kind() == TYPE_FUNCTION) {
      const SymbolTable* params = ParamsOf(type);
      if (params != nullptr && !symbol->CopyParameters(*params))
        Error(kTypeError, "Out of memory while compiling.");
    }
    if (!scope->Add(symbol))
      Error(kSyntaxError, "%s function or variable already defined with that name.", symbol->name);
    owned.release();

    NextToken();
    if (Is(TOK_LBRACKET)) {
      NextToken();
      if (Is(TOK_INTEGER) && Text()[0] != '.') {
        const int32_t length = IntegerLiteral(false);
        // An array needs at least one element; a function pointer keeps its
        // parameter count in the same field, so it cannot be an array.
        if (length <= 0 || static_cast<int64_t>(length) * size > kMaxSlots || type->Kind() == TYPE_FUNCTION)
          Error(kSyntaxError, "incorrect array declaration.");
        symbol->count = length;
        const int64_t more = static_cast<int64_t>(length - 1) * size;
        if (global) {
          if (more > 0 && builder_.AllocGlobals(static_cast<uint32_t>(more)) < 0)
            Error(kSyntaxError, "'%s' : the global table is full (%u slots).", symbol->name,
                  image_.GlobalCount());
        } else {
          if (counter + more > FrameLimit()) Error(kSyntaxError, "'%s' : too many variables.", symbol->name);
          counter += static_cast<int32_t>(more);
        }
        NextToken();
        if (!Is(TOK_RBRACKET)) Error(kSyntaxError, "expecting a closing bracket (']') instead of '%s' .", Text());
      } else if (Is(TOK_RBRACKET)) {
        if (type->Kind() == TYPE_FUNCTION) Error(kSyntaxError, "incorrect array declaration.");
        symbol->MarkDynamicArray();
        // A local dynamic array holds only the array's address: one slot,
        // whatever the size of its elements.
        if (!global && !member && size > 1) counter -= size - 1;
      } else {
        Error(kSyntaxError, "incorrect array declaration.");
      }
      NextToken();
    }

    if (Is(TOK_ASSIGN)) ReadInitialValue(scope, symbol, type, member);

    if (Is(TOK_COMMA)) continue;
    if (Is(TOK_SEMICOLON)) {
      if (function_ != nullptr && !global && !member) function_->frameSize = counter;
      NextToken();
      return;
    }
    Error(kSyntaxError, kIdentifierList, Text());
  }
}

// The token is `=`. Globals receive the value at once; locals get the code
// that stores it. A member has no storage to receive it: the value is read
// and a warning says it is ignored.
void ScriptCompiler::ReadInitialValue(SymbolTable* scope, ScriptSymbol* symbol, const ScriptType* type,
                                      bool member) {
  const bool global = symbol->kind == SYMBOL_GLOBAL;
  const uint32_t line = token_.Line();
  ScriptValue value;

  NextToken();
  if (symbol->typeId == TYPEID_STRING) {
    // Whatever the token is, its text is the value.
    if (global) {
      value.SetString(Text());
      program_->Machine().SetGlobal(symbol, value);
    } else if (!member) {
      EmitText(OpPushString, Text());
      EmitSymbol(OpStore, symbol);
    }
  } else if (symbol->typeId == TYPEID_INT || symbol->typeId == TYPEID_FLOAT) {
    const bool integer = symbol->typeId == TYPEID_INT;
    bool negate = false;
    if (Is(TOK_MINUS)) {
      NextToken();
      if (!Is(TOK_INTEGER) && !Is(TOK_REAL)) Error(kSyntaxError, "expecting a number, not '%s'.", Text());
      negate = true;
    }
    // Integers are kept exact; only a real text goes through a float.
    bool isReal = false;
    int32_t i = 0;
    float f = 0.0f;
    if (Is(TOK_INTEGER) && Text()[0] != '.') {
      i = IntegerLiteral(negate);
    } else if (Is(TOK_INTEGER) || Is(TOK_REAL)) {
      isReal = true;
      f = RealLiteral(negate);
    } else if (Is(TOK_CHAR)) {
      i = static_cast<signed char>(Text()[1]);
    } else if (Is(TOK_TRUE)) {
      i = 1;
    } else if (Is(TOK_FALSE)) {
      i = 0;
    } else {
      Error(kSyntaxError, "Expecting a valid initial value, not '%s'.", Text());
    }
    if (negate) f = -f;  // an integer literal was read negated
    if (integer)
      value.SetInt(isReal ? TruncateToInt(f) : i);
    else
      value.SetFloat(isReal ? f : static_cast<float>(i));
    if (global) {
      program_->Machine().SetGlobal(symbol, value);
    } else if (!member) {
      if (integer)
        EmitInt(OpPushConst, value.Int());
      else
        EmitFloat(OpPushConst, value.Float());
      EmitSymbol(OpStore, symbol);
    }
  } else {
    if (type->Kind() != TYPE_FUNCTION || symbol->IsDynamicArray())
      Error(kSyntaxError, "This identifer isn't a function pointer.");
    ScriptSymbol* function = scope->Find(Name(), true);
    if (function == nullptr) function = globals_->Find(Name(), true);
    if (function == nullptr) Error(kSyntaxError, "'%s' is not declared!", Text());
    const ScriptType* functionType = TypeById(function->typeId);
    if (functionType == nullptr) Error(kSyntaxError, "'%s' has no type!!! How did you do that????", Text());
    if (!type->IsCompatible(*functionType))
      Error(kSyntaxError, "'%s': type does not match with '%s'", Text(), symbol->name);
    if (function->kind != SYMBOL_FUNCTION)
      Error(kSyntaxError, "'%s': is a pointer to a function, not a function name.", Text());
    // The value is the function's code address. A global receives it once
    // the whole program is read, a local through code that the fix-up
    // completes, so a prototype serves as well as a body written earlier.
    UseFunction(function);
    if (global) {
      pointers_.push_back({symbol, function});
    } else if (!member) {
      EmitSymbol(OpPushFunction, function);
      EmitSymbol(OpStore, symbol);
    }
  }
  if (member)
    Warning(CurrentFileIndex(), line, "%s(%d) : warning : '%s' : the initial value of a member is ignored\n",
            symbol->name);
  symbol->referenced = true;
  NextToken();
}

// --- parameters ---

// The token is `(`. Each parameter takes one frame slot (a structure is
// passed by reference); the function type records the parameter types.
void ScriptCompiler::ParseParameters(SymbolTable* scope, int32_t& counter, ScriptType* functionType) {
  NextToken();
  if (Is(TOK_RPAREN)) return;
  for (;;) {
    if (Is(TOK_DOT_DOT)) {
      functionType->SetVariadic(true);
      NextToken();
      if (!Is(TOK_RPAREN)) Error(kSyntaxError, "expecting '(' instead of '%s'", Text());
      return;
    }
    const ScriptType* type = TypeByName(Text());
    if (type == nullptr) Error(kSyntaxError, kExpectingTypeName, Text());
    if (!functionType->AddParam(type->Id())) Error(kTypeError, "Out of memory while compiling.");
    NextToken();
    if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, kExpectingIdentifier, Text());
    SymbolPtr owned = NewSymbol(Text());
    ScriptSymbol* symbol = owned.get();
    symbol->kind = SYMBOL_LOCAL;
    symbol->typeId = type->Id();
    symbol->address = counter;
    // A structure is passed by reference: the slot holds the caller's box.
    symbol->byReference = type->Kind() == TYPE_STRUCT;
    if (counter >= FrameLimit()) Error(kSyntaxError, "too many parameters.");
    ++counter;
    if (type->Kind() == TYPE_FUNCTION) {
      const SymbolTable* params = ParamsOf(type);
      if (params != nullptr && !symbol->CopyParameters(*params))
        Error(kTypeError, "Out of memory while compiling.");
    }
    if (function_ != nullptr) function_->frameSize = counter;
    symbol->referenced = true;
    if (!scope->Add(symbol)) Error(kSyntaxError, "identifier '%s' already defined.", symbol->name);
    owned.release();
    NextToken();
    if (!Is(TOK_COMMA)) break;
    NextToken();
  }
  if (!Is(TOK_RPAREN)) Error(kSyntaxError, kIdentifierList, Text());
}

// --- functions ---

// The token is `func` (after `extern` or `export` for the other modes).
void ScriptCompiler::DefineFunction(int mode) {
  ScopePtr parameters = NewScope(globals_);
  int32_t counter = 0;

  NextToken();
  const ScriptType* returnType = TypeByName(Text());
  if (returnType == nullptr) Error(kSyntaxError, kExpectingTypeName, Text());
  if (returnType->Kind() != TYPE_SCALAR && returnType->Kind() != TYPE_FUNCTION &&
      returnType->Kind() != TYPE_CLASS)
    Error(kSyntaxError, "Returning a complex type is not permited (no structures, no table).");

  NextToken();
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "Unexpected %s.", Text());
  ScriptSymbol* symbol = globals_->Find(Name(), true);
  const bool isNew = symbol == nullptr;
  if (!isNew) {
    if (symbol->referenced) Error(kSyntaxError, "'%s' function already defined...", symbol->name);
    if (symbol->kind == SYMBOL_GLOBAL) Error(kSyntaxError, "'%s' is a function pointer", symbol->name);
    // A prototype and its definition must agree on being a native.
    if ((symbol->kind == SYMBOL_NATIVE) != (mode == FUNCTION_NATIVE) ||
        (symbol->kind != SYMBOL_FUNCTION && symbol->kind != SYMBOL_NATIVE))
      Error(kSyntaxError, "'%s' function is not coherent with predeclaration", symbol->name);
  } else {
    if (types_->FindByName(Name()) != nullptr)
      Error(kSyntaxError, "'%s' type already defined with that name. This function probably already has a body",
            Text());
    SymbolPtr owned = NewSymbol(Text());
    owned->kind = SYMBOL_FUNCTION;
    if (mode == FUNCTION_NATIVE) {
      NativeFunction* record = NativeFunction::Create(image_.Block());
      if (record == nullptr || !record->SetName(owned->name)) {
        NativeFunction::Destroy(record);
        Error(kTypeError, "Out of memory while compiling.");
      }
      const int32_t index = image_.AddNative(record);
      if (index < 0) {
        NativeFunction::Destroy(record);
        Error(kTypeError, "Out of memory while compiling.");
      }
      owned->kind = SYMBOL_NATIVE;
      owned->address = index;
    }
    if (!globals_->Add(owned.get()))
      Error(kSyntaxError, "%s function or variable already defined with that name.", owned->name);
    symbol = owned.release();
  }

  function_ = symbol;
  TypePtr type = NewType(symbol->HashedName());
  type->SetKind(TYPE_FUNCTION);
  type->SetBase(returnType->Id());
  ScriptType* functionType = type.get();
  if (isNew) AddType(type, true);

  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "expecting '(', not '%s'.", Text());
  ParseParameters(parameters.get(), counter, functionType);

  if (!isNew) {
    const ScriptType* prototype = TypeById(symbol->typeId);
    if (prototype == nullptr || !prototype->IsCompatible(*functionType))
      Error(kSyntaxError, "'%s' function type changed since its prototype declaration.", symbol->name);
    if (symbol->count != parameters->Count())
      Error(kSyntaxError, "'%s' function is not coherent with predeclaration", symbol->name);
    for (int32_t i = 0; i < symbol->count; ++i) {
      const ScriptSymbol* a = i < symbol->memberCount ? &symbol->members[i] : nullptr;
      const ScriptSymbol* b = parameters->Item(i);
      if (a == nullptr || b == nullptr || a->typeId != b->typeId)
        Error(kSyntaxError, "'%s' function is not coherent with predeclaration", symbol->name);
    }
    type.reset();
  } else {
    if (!symbol->CopyParameters(*parameters)) Error(kTypeError, "Out of memory while compiling.");
    symbol->typeId = functionType->Id();
  }

  if (symbol->kind == SYMBOL_NATIVE) {
    NativeFunction* record = image_.Native(static_cast<uint32_t>(symbol->address));
    if (record != nullptr) record->SetArgCount(symbol->count);
  }
  if (mode == FUNCTION_EXPORT) {
    image_.AddExport(symbol);
    UseFunction(symbol);
  }

  NextToken();
  if (Is(TOK_LBRACE)) {
    if (symbol->kind == SYMBOL_NATIVE) Error(kSyntaxError, "external function '%s' can not have body", symbol->name);
    symbol->address = static_cast<int32_t>(Pc());
    image_.FunctionNames().Add(Pc(), symbol->name);
    symbol->referenced = true;
    symbol->frameSize = counter;
    EmitSymbol(OpEnter, symbol);
    frameCounter_ = &counter;
    const uint32_t plainJumpsBefore = plainJumps_;
    ParseBlock(parameters.get(), counter, returnType->Id());
    frameCounter_ = nullptr;
    EmitSymbol(OpReturn, symbol);
    symbol->frameSize = counter;
    ThreadJumps(static_cast<uint32_t>(symbol->address), plainJumpsBefore);
  } else if (Is(TOK_SEMICOLON)) {
    NextToken();
  } else {
    Error(kSyntaxError, "expecting '}' or ';', not '%s'.", Text());
  }
  function_ = nullptr;
}

// --- includes ---

void ScriptCompiler::Include(int32_t globalCounter) {
  NextToken();
  if (!Is(TOK_STRING)) Error(kSyntaxError, "Expecting a string constant, not %s.", Text());
  if (static_cast<int>(lexers_.size()) > kMaxIncludeDepth)
    Error(kSyntaxError, "Too many nested includes: '%s' probably includes itself.", Text());
  Log("compiling %s\n", Text());
  const int32_t fileIndex = image_.AddFile(Text());
  if (fileIndex < 0) Error(kSyntaxError, "'%s' : the file name cannot be stored.", Text());
  LexerPtr lexer(new ScriptLexer(nullptr));  // in the system heap, as the main source
  lexer->SetMaxSourceSize(maxSource_);
  if (!lexer->Open(fileIndex, image_.FileName(static_cast<uint32_t>(fileIndex))))
    Error(kSyntaxError, "%s", lexer->ErrorText());
  sourcesRead_.push_back({image_.FileName(static_cast<uint32_t>(fileIndex)), lexer->Identity()});
  if (progress_ != nullptr) progress_->Step(1);

  ScriptLexer* including = lexer_;
  lexers_.push_back(std::move(lexer));
  lexer_ = lexers_.back().get();
  CompileTopLevel(globalCounter);
  lexers_.pop_back();
  lexer_ = including;
  NextToken();
}
