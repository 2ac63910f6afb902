#pragma once
// The script compiler: one pass from a ".bnd" source (and the files it
// includes) to the code, globals, modules and native records of a
// compile-time program image. Every construct emits its instructions while
// it is parsed; jumps are patched once their target is known, and the
// image's fix-up turns the function symbols left in calls, enters and
// returns into addresses and counts at the end.
//
// The first error ends the compilation: it is written to the log as
// "%s(%d): error [%d]: %s\n" (file, line, column, text), kept for the
// caller, and Compile returns false. Nothing is half-compiled afterwards:
// the caller throws the image away.
//
// The work is split by concern:
//   Compiler.cpp              driver, token step, reports, shared helpers
//   CompileDeclarations.cpp   top level, variables, parameters, functions,
//                             includes
//   CompileExpressions.cpp    conversions, expressions, calls
//   CompileAccessPaths.cpp    array elements, members, reference arguments
//   CompileStatements.cpp     statements and blocks
//   CompileTypes.cpp          typedef, class, message and interface
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptArena.h"
#include "script/ScriptBuilder.h"
#include "script/ScriptLexer.h"
#include "script/ScriptSourceFile.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptToken.h"
#include "script/TypeTable.h"

class MemoryBlock;
class ProgressBar;
class ScriptBuilder;
class ScriptImage;
class ScriptLexer;
class ScriptType;
class ScriptVM;
class SymbolTable;
class TypeTable;
struct ScriptInstruction;
struct ScriptSymbol;

class ScriptCompiler {
public:
  // Error codes passed with a report (not printed): syntax and type errors,
  // and a type that cannot be created.
  static constexpr int kSyntaxError = 3;
  static constexpr int kTypeError = 7;
  // Nesting limits: blocks, statements and parenthesised expressions deeper
  // than this, or includes nested deeper than kMaxIncludeDepth, are errors
  // rather than a blown native stack.
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxIncludeDepth = 32;

  // Everything the compiler makes for itself (symbols, scopes, types and
  // their names in an arena) comes from block, the system heap without one;
  // the sources it reads are in the system heap. program is the
  // compile-time program that receives the code: the compiler emits through
  // its builder into its image.
  ScriptCompiler(MemoryBlock* block, ScriptVM* program);
  ~ScriptCompiler();
  ScriptCompiler(const ScriptCompiler&) = delete;
  ScriptCompiler& operator=(const ScriptCompiler&) = delete;

  // Stepped by 1 for every included file.
  void SetProgressBar(ProgressBar* bar) { progress_ = bar; }
  // When off (the default) assert statements are checked but emit nothing.
  void SetAssertions(bool on) { assertions_ = on; }
  // When off, the code is emitted as the source reads, with none of the
  // rewrites that only make it faster (constants folded, comparisons
  // mirrored, && and || chains in tests stopped early, jumps threaded): the
  // program the differential tests compare the rewritten one with.
  void SetRewrites(bool on) { rewrites_ = on; }
  // The stack slots the program will run with: a function whose parameters
  // and locals need more is refused here rather than by the code check of
  // the running program. 0 leaves only the compiler's own bound.
  void SetStackSlots(uint32_t slots) { stackSlots_ = slots; }
  // The largest source file, the main one or an include, in bytes; larger
  // ones (and devices or pipes) are refused before they are read.
  void SetMaxSourceSize(size_t bytes) { maxSource_ = bytes; }

  // Registers the path in the image's file table, compiles it and its
  // includes, logs "*** Compiling ok.\n" and fixes the image up. False after
  // the first error (Report() has the line).
  bool Compile(const char* path);
  // The same over a source held in memory; name stands in for the path in
  // the file table and in reports. Includes are still read from files.
  bool CompileText(const char* name, const char* text, size_t length);

  // The source files the last compilation read: the main one (unless it
  // was given as text) and every include.
  const std::vector<ScriptSourceFile>& SourcesRead() const { return sourcesRead_; }

  // The report line of the error that ended the compilation ("" when none),
  // without its line end; its code, file, line and column.
  const char* Report() const { return report_.c_str(); }
  const char* ErrorText() const { return errorText_.c_str(); }
  // After a compilation that failed because the code did not fit its
  // capacity: the instructions the whole program needs; 0 otherwise.
  uint64_t CodeNeeded() const { return codeNeeded_; }
  uint32_t ErrorLine() const { return errorLine_; }

  // Called once a compilation has succeeded, while its global scope and
  // type table still exist (the debug dumps read them); null for none.
  using TablesObserver = void (*)(const SymbolTable& globals, const TypeTable& types, void* context);
  void SetTablesObserver(TablesObserver observer, void* context) {
    tablesObserver_ = observer;
    tablesContext_ = context;
  }

private:
  struct CompileAbort {};
  struct ScopeDeleter {
    void operator()(SymbolTable* table) const;
  };
  struct SymbolDeleter {
    ScriptArena* arena;
    void operator()(ScriptSymbol* symbol) const;
  };
  struct TypeDeleter {
    void operator()(ScriptType* type) const;
  };
  struct LexerDeleter {
    void operator()(ScriptLexer* lexer) const;
  };
  using ScopePtr = std::unique_ptr<SymbolTable, ScopeDeleter>;
  using SymbolPtr = std::unique_ptr<ScriptSymbol, SymbolDeleter>;
  using TypePtr = std::unique_ptr<ScriptType, TypeDeleter>;
  using LexerPtr = std::unique_ptr<ScriptLexer, LexerDeleter>;

  // What an access path leaves for the load or store that follows.
  enum AccessMode : int32_t {
    ACCESS_VARIABLE = 0,  // a slot named by the operand (slotAddress, slotKind)
    ACCESS_INDEXED = 1,   // the variable's slot plus an int offset on the stack
    ACCESS_POINTER = 2,   // a pointer to an element on the stack
  };

  // The state of an access path while it is parsed. A location is either a
  // variable's own slots or the elements of an object (a dynamic array, a
  // class record or the box of a structure parameter) whose value is on the
  // stack; the offset into it is a constant known now plus, when `dynamic`
  // is set, an int left on the stack by index expressions.
  struct Access {
    ScriptSymbol* symbol = nullptr;  // the variable the path starts at
    int32_t typeId = 0;              // type of what is selected; negative: a dynamic array
    int32_t arrayCount = 0;          // fixed array length of the selection, 0 when none
    bool inObject = false;
    bool dynamic = false;
    int32_t constant = 0;
    // The fixed array that the first index into the current location (the
    // variable, or the object last entered) selects: the offset of its
    // first slot and its slots, which the instruction that applies the
    // index checks it against. 0 slots: the first index selects a dynamic
    // array, or the array is too large for an instruction's count, and the
    // whole variable area or object bounds it.
    int32_t rangeOffset = 0;
    int32_t rangeSlots = 0;
    // Result, once finished.
    int32_t mode = ACCESS_VARIABLE;
    int32_t slotAddress = 0;
    int32_t slotKind = 0;
  };

  // A function whose prototype was used (called, taken as a pointer,
  // exported, bound in an interface) and that needs a body by the end.
  struct PendingBody {
    ScriptSymbol* symbol;
    int32_t fileIndex;
    uint32_t line;
    uint32_t column;
  };

  // A global function pointer initialised with a function: its value is the
  // function's code address, known once the whole program is read.
  struct PendingPointer {
    ScriptSymbol* variable;
    ScriptSymbol* function;
  };

  // --- Compiler.cpp ---
  bool Run(const char* name, const char* text, size_t length);
  void Reset();
  // The token step: the next token that is not a comment or directive.
  // Inline: every token of the source passes here once.
  void NextToken() {
    if (!lexer_->NextToken(token_)) [[unlikely]]
      LexerFailed();
    if (IsSkippedToken(token_.Kind())) [[unlikely]]
      SkipTokens();
  }
  // Reports the lexer's fatal error; does not return.
  [[noreturn]] void LexerFailed();
  // Steps over comments and directives to the next other token.
  void SkipTokens();
  bool Is(int32_t kind) const { return token_.Kind() == kind; }
  const char* Text() const { return token_.Text(); }
  // The token as a name to look up, hashed by the lexer.
  ScriptName Name() const { return token_.Name(); }
  // Reports the error at the current token and ends the compilation.
  [[noreturn]] void Error(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  [[noreturn]] void ErrorAt(int32_t fileIndex, uint32_t line, uint32_t column, int code,
                            const char* text);
  void Warning(int32_t fileIndex, uint32_t line, const char* format, const char* name);
  const char* FileNameOf(int32_t fileIndex) const;
  int32_t CurrentFileIndex() const;
  // Emission with the capacity checked: a program past the image's code
  // capacity is a compile error. Inline: the expression code emits an
  // instruction for nearly every token.
  ScriptInstruction* Emit(int32_t op, int32_t value = 0) { return Checked(builder_.EmitOp(op, value)); }
  ScriptInstruction* EmitText(int32_t op, const char* text) { return Checked(builder_.EmitText(op, text)); }
  ScriptInstruction* EmitPair(int32_t op, int32_t value, int32_t count) {
    return Checked(builder_.EmitPair(op, value, count));
  }
  ScriptInstruction* EmitSymbol(int32_t op, ScriptSymbol* symbol) { return Checked(builder_.EmitSymbol(op, symbol)); }
  ScriptInstruction* EmitValue(int32_t op, const ScriptValue& value) { return Checked(builder_.EmitValue(op, value)); }
  ScriptInstruction* EmitInt(int32_t op, int32_t value) {
    ScriptValue v;
    v.SetInt(value);
    return EmitValue(op, v);
  }
  ScriptInstruction* EmitFloat(int32_t op, float value) {
    ScriptValue v;
    v.SetFloat(value);
    return EmitValue(op, v);
  }
  // The instruction just emitted, once the code array's room is checked.
  ScriptInstruction* Checked(ScriptInstruction* ins) {
    CheckCapacity();
    return ins;
  }
  void CheckCapacity() {
    if (builder_.EmitOverflowed()) [[unlikely]]
      NoteOverflow();
  }
  // The rest of CheckCapacity once the code array is full.
  void NoteOverflow();
  // Fails the compilation whose code ran past its capacity, saying by how
  // much.
  void ReportCodeOverflow();
  void CheckLoadLimits();
  uint32_t Pc() const { return builder_.Pc(); }
  // Writes the target into a jump emitted earlier (nothing while emission
  // was off).
  static void Patch(ScriptInstruction* jump, uint32_t target);
  ScriptType* TypeById(int32_t id) const { return types_->FindById(id); }
  // The type a name stands for: an alias resolves to the type it names.
  ScriptType* TypeByName(const char* name) const;
  int32_t SizeOf(int32_t typeId) const;
  // The member table of a type (a function type's parameters); null when it
  // has none. A table that cannot be made is a compile error.
  const SymbolTable* ParamsOf(const ScriptType* type);
  bool IsFunctionType(int32_t typeId) const {
    const ScriptType* type = typeId >= 0 ? TypeById(typeId) : nullptr;
    return type != nullptr && type->Kind() == TYPE_FUNCTION;
  }
  ScopePtr NewScope(SymbolTable* parent);
  SymbolPtr NewSymbol(const char* name);
  TypePtr NewType(const char* name);
  // The same for a name already measured and hashed.
  TypePtr NewType(const ScriptName& name);
  void AddType(TypePtr& type, bool newId);
  void UseFunction(ScriptSymbol* symbol);
  void CheckBodies();
  void ResolvePointers();
  // Most slots a function's frame (parameters and locals) may take.
  int64_t FrameLimit() const;
  // Guards the native stack against sources nested without end.
  void Enter() {
    if (++depth_ > kMaxNesting) [[unlikely]]
      TooDeep();
  }
  // Reports a source nested past kMaxNesting; does not return.
  [[noreturn]] void TooDeep();
  void Leave() { --depth_; }

  // --- CompileDeclarations.cpp ---
  void CompileTopLevel(int32_t globalCounter);
  void DeclareVariables(SymbolTable* scope, int32_t& counter, bool member);
  void ReadInitialValue(SymbolTable* scope, ScriptSymbol* symbol, const ScriptType* type, bool member);
  void ParseParameters(SymbolTable* scope, int32_t& counter, ScriptType* functionType);
  void DefineFunction(int mode);
  void Include(int32_t globalCounter);
  // Numbers as the compiler reads them: the current token's integer literal
  // (decimal digits, no leading point) exactly, negated when a minus sign
  // stood before it (a literal past the int range is an error that names
  // it), reals as 32-bit floats: the current token's real literal, whose
  // value past the float range is an error that names it.
  int32_t IntegerLiteral(bool negated);
  float RealLiteral(bool negated);
  static float RealValue(const char* text);

  // --- CompileExpressions.cpp ---
  int Convert(int32_t target, int32_t source, bool fatal);
  int32_t ParseExpression(SymbolTable* scope);
  int32_t ParseBitwise(SymbolTable* scope);
  int32_t ParseComparison(SymbolTable* scope);
  int32_t ParseAdditive(SymbolTable* scope);
  int32_t ParseMultiplicative(SymbolTable* scope);
  int32_t ParseUnary(SymbolTable* scope);
  int32_t ParsePrimary(SymbolTable* scope);
  // The levels' heads and loops (see CompileExpressions.cpp).
  int32_t LogicalHead(SymbolTable* scope);
  int32_t BitwiseHead(SymbolTable* scope);
  int32_t ComparisonHead(SymbolTable* scope);
  int32_t AdditiveHead(SymbolTable* scope);
  int32_t MultiplicativeHead(SymbolTable* scope);
  int32_t UnaryHead(SymbolTable* scope);
  int32_t LogicalRest(SymbolTable* scope, int32_t left);
  int32_t BitwiseRest(SymbolTable* scope, int32_t left);
  int32_t ComparisonRest(SymbolTable* scope, int32_t left, uint32_t start);
  int32_t AdditiveRest(SymbolTable* scope, int32_t left, uint32_t start);
  int32_t MultiplicativeRest(SymbolTable* scope, int32_t left, uint32_t start);
  int32_t UnaryRest(SymbolTable* scope, int32_t kind);
  int32_t ParseCall(SymbolTable* scope, ScriptSymbol* callee, ScriptInstruction** call = nullptr);
  // Parses an index expression (the token is `[`) and leaves it, multiplied
  // by the element size, on the stack.
  void ParseIndex(SymbolTable* scope, int32_t elementSize);
  bool IsCompatibleWith(int32_t typeId, int32_t builtinId) const;
  // Constant folding. Expressions are straight-line code: no jump lands
  // inside one, so a number pushed by the last instruction is the value on
  // top of the stack. Each emits the operator, or folds it into the
  // constant(s) when its operands are number constants and the result is
  // the one the interpreter would compute (never a fault).
  ScriptInstruction* NumberConstantAt(uint32_t at) const;
  // The operands are the code from start on: two constants fold.
  void EmitBinary(int32_t op, uint32_t start);
  // The operand is the code from start on: one constant folds.
  void EmitUnary(int32_t op, uint32_t start);
  // A conversion of the value on top of the stack.
  void EmitConversion(int32_t op);
  // Moves the push of a local left operand [start, mid) of an operator that
  // has a swapped form behind its right operand when that changes nothing;
  // returns the operator to emit.
  int32_t PushLocalLast(int32_t op, uint32_t start, uint32_t mid);
  void DropLastInstruction();

  // --- CompileAccessPaths.cpp ---
  // Parses the steps after a variable's name (the token is the one behind
  // it) and leaves what the load or store needs on the stack.
  void ParseAccessPath(Access& access, SymbolTable* scope);
  // Inline: every use of a variable starts a path.
  void BeginAccess(Access& access, ScriptSymbol* symbol) {
    access = Access();
    access.symbol = symbol;
    access.typeId = symbol->typeId;
    const bool variable = symbol->kind == SYMBOL_GLOBAL || symbol->kind == SYMBOL_LOCAL;
    access.arrayCount = variable && !IsFunctionType(symbol->typeId) ? symbol->count : 0;
    if (access.arrayCount < 0) access.arrayCount = 0;
  }
  void FinishAccess(Access& access);
  // Loads the value at the current location and makes it the object that
  // further steps index into.
  void EnterObject(Access& access);
  void LoadAccess(const Access& access);
  // Pushes the value of a variable's slot, or the address of a function
  // named without a call, as a finished path of mode ACCESS_VARIABLE loads.
  void LoadVariable(ScriptSymbol* symbol, int32_t slotAddress, int32_t slotKind);
  // A compile error when a path's result of this type cannot be used as a
  // value: a whole structure or message.
  void CheckStandalone(int32_t typeId);
  // The path that starts at symbol (the token is the one behind its name),
  // loaded as a value; returns its type id.
  int32_t LoadPath(ScriptSymbol* symbol, SymbolTable* scope);
  void StoreAccess(const Access& access);
  // Emits an instruction on a slot given by address and kind (0 global,
  // 1 frame, 2 stack).
  ScriptInstruction* EmitSlot(int32_t op, int32_t address, int32_t kind);
  void NoteFixedIndex(Access& access, int32_t elementSize) const;
  void EmitIndexOffset(const Access& access, int32_t extra);
  void EmitRangedSlot(int32_t op, const Access& access);
  void EmitAddIndex(const Access& access);
  // A structure argument: boxes the structure and records the copy back.
  int32_t ParseReferenceArgument(SymbolTable* scope);
  // Pushes the element k of a structure's location.
  int32_t HiddenLocal();
  // Slots a class object needs for its members; slots a structure's
  // members use (its size without the unused entries).
  int32_t ClassSlots(const ScriptType* type) const;
  int32_t MemberExtent(const ScriptType* type) const;
  bool IsStruct(int32_t typeId) const;
  bool IsClass(int32_t typeId) const;

  // --- CompileStatements.cpp ---
  void ParseStatement(SymbolTable* scope, int32_t& counter, int32_t returnType, bool& more);
  void ParseBlock(SymbolTable* scope, int32_t& counter, int32_t returnType);
  void ParseAssignment(SymbolTable* scope);
  void ParseNew(SymbolTable* scope, int32_t typeId);
  void ClearAfterDelete(const Access& access);
  void ParseSend(SymbolTable* scope, const Access& target);
  void ParseDelete(SymbolTable* scope);
  void ParsePrint(SymbolTable* scope);
  void ParseIf(SymbolTable* scope, int32_t& counter, int32_t returnType);
  void ParseWhile(SymbolTable* scope, int32_t& counter, int32_t returnType);
  // Rewrites the test [start, Pc()) of an if or a while that is a chain of
  // && or || with pure operands so that it stops at the operand that
  // decides it; *falseJumps receives the jumps that leave it as false.
  void ShortCircuit(uint32_t start, std::vector<uint32_t>* falseJumps);
  // Points every jump of the function starting at first that lands on an
  // unconditional jump at that jump's target.
  // Threads the jumps of the function that starts at first, when an
  // unconditional jump was emitted since plainJumps_ read plainJumpsBefore.
  void ThreadJumps(uint32_t first, uint32_t plainJumpsBefore);
  // An unconditional jump (OpJump), counted in plainJumps_. Every OpJump the
  // compiler writes goes through here: ThreadJumps passes over a function
  // that has none.
  ScriptInstruction* EmitPlainJump(int32_t target);
  void ParseReturn(SymbolTable* scope, int32_t returnType);
  void ParseAssert(SymbolTable* scope);

  // --- CompileTypes.cpp ---
  void DefineType();
  void DefineAlias();
  void DefineFunctionType();
  void DefineStruct();
  void DeclareClass();
  void DeclareMessage();
  void DeclareInterface();

  MemoryBlock* block_;
  ScriptVM* program_;
  ScriptImage& image_;
  ScriptBuilder& builder_;
  // Symbols, scopes, types and names of the compilation.
  ScriptArena arena_;
  ProgressBar* progress_ = nullptr;
  bool assertions_ = false;
  bool rewrites_ = true;
  // Unconditional jumps emitted so far (see EmitPlainJump).
  uint32_t plainJumps_ = 0;
  ScriptToken token_;
  // The lexer of the main source and one more per open include; the last
  // one is current.
  std::vector<LexerPtr> lexers_;
  ScriptLexer* lexer_ = nullptr;
  SymbolTable* globals_ = nullptr;
  TypeTable* types_ = nullptr;
  TablesObserver tablesObserver_ = nullptr;
  void* tablesContext_ = nullptr;
  // The function whose declaration or body is being compiled.
  ScriptSymbol* function_ = nullptr;
  // Frame counter of the function being compiled (hidden locals grow it).
  int32_t* frameCounter_ = nullptr;
  int depth_ = 0;
  uint32_t stackSlots_ = 0;
  size_t maxSource_;
  std::vector<PendingBody> pending_;
  std::vector<PendingPointer> pointers_;

  std::string report_;
  std::string errorText_;
  std::string errorFile_;
  std::vector<ScriptSourceFile> sourcesRead_;
  // Where the code first ran past its capacity (compiling goes on, counting
  // what no longer fits, until the end reports it).
  bool codeFull_ = false;
  int32_t codeFullFile_ = -1;
  uint32_t codeFullLine_ = 0;
  uint32_t codeFullColumn_ = 0;
  uint64_t codeNeeded_ = 0;
  uint32_t errorLine_ = 0;
};
