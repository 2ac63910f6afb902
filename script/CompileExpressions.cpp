// Conversions, expressions by precedence level, primaries and calls.
//
// Every binary level is left-associative and parses its right operand at the
// next level up; the right operand is converted to the left operand's type,
// whose id is the result unless the operator says otherwise. Both operands
// are always evaluated: there is no short circuit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/TruncateToInt.h"
#include "script/Compiler.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/ScriptVM.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

constexpr const char* kBadExpressionType = "The type of the expression is not correct.";
constexpr const char* kTypeChecking = "type checking error.";

bool IsNumber(int32_t id) { return id == TYPEID_INT || id == TYPEID_FLOAT; }

}  // namespace

// --- conversions ---

// 2: no conversion needed; 1: converted (an instruction on the value on top
// of the stack) or accepted; 0: refused (only when fatal is clear).
int ScriptCompiler::Convert(int32_t target, int32_t source, bool fatal) {
  if (target == source) return 2;
  if ((target < 0) != (source < 0)) Error(kSyntaxError, kTypeChecking);
  const ScriptType* t = TypeById(target);
  const ScriptType* s = TypeById(source);
  if (t == nullptr || s == nullptr) {
    if (fatal) Error(kSyntaxError, kTypeChecking);
    return 0;
  }
  if (t->Base() == s->Base()) return 2;
  if (t->IsInterface()) {
    if (fatal) Error(kSyntaxError, kTypeChecking);
    return 0;
  }
  if (target == TYPEID_INT && source == TYPEID_FLOAT) {
    EmitConversion(OpToInt);
    return 1;
  }
  if (target == TYPEID_INT && s->IsInterface()) return 2;
  if (target == TYPEID_FLOAT && source == TYPEID_INT) {
    EmitConversion(OpToFloat);
    return 1;
  }
  if (t->IsCompatible(*s)) return 2;
  // An integer, 0 for instance, may be stored in a class variable.
  if (t->Kind() == TYPE_CLASS && source == TYPEID_INT) return 1;
  if (fatal) Error(kSyntaxError, kTypeChecking);
  return 0;
}

// --- constant folding ---

namespace {

// The interpreter's int arithmetic: 32 bits that wrap; a division that
// would fault is left to run and fault.
bool FoldInt(int32_t op, int32_t x, int32_t y, int32_t* out) {
  const uint32_t a = static_cast<uint32_t>(x), b = static_cast<uint32_t>(y);
  switch (op) {
    case OpAddInt: *out = static_cast<int32_t>(a + b); return true;
    case OpSubInt: *out = static_cast<int32_t>(a - b); return true;
    case OpMulInt: *out = static_cast<int32_t>(a * b); return true;
    case OpDivInt:
      if (y == 0 || (y == -1 && x == INT32_MIN)) return false;
      *out = x / y;
      return true;
    case OpModInt:
      if (y == 0) return false;
      *out = y == -1 ? 0 : x % y;
      return true;
    default: return false;
  }
}

// A float result as the interpreter writes it: every NaN becomes the one
// NaN the processor makes for an invalid operation.
float InterpreterFloat(float f) {
  if (f == f) return f;
  const uint32_t nan = 0xFFC00000u;
  std::memcpy(&f, &nan, 4);
  return f;
}

// The interpreter's float arithmetic, in single precision.
bool FoldFloat(int32_t op, float x, float y, float* out) {
  switch (op) {
    case OpAddFloat: *out = InterpreterFloat(x + y); return true;
    case OpSubFloat: *out = InterpreterFloat(x - y); return true;
    case OpMulFloat: *out = InterpreterFloat(x * y); return true;
    case OpDivFloat: *out = InterpreterFloat(x / y); return true;
    default: return false;
  }
}

bool IsIntOp(int32_t op) {
  return op == OpAddInt || op == OpSubInt || op == OpMulInt || op == OpDivInt || op == OpModInt ||
         op == OpNegInt || op == OpBitNot;
}

}  // namespace

ScriptInstruction* ScriptCompiler::NumberConstantAt(uint32_t at) const {
  if (!rewrites_ || !builder_.Emitting() || builder_.EmitOverflowed() || at == 0 || at >= Pc()) return nullptr;
  ScriptInstruction* ins = image_.Instruction(at);
  if (ins == nullptr || ins->op != OpPushConst || ins->fixup != 0) return nullptr;
  const uint8_t type = ins->operand.Type();
  return type == SVT_INT || type == SVT_FLOAT ? ins : nullptr;
}

// Takes back the last instruction: its slot is left as a fresh code array
// holds it, for the next emission to fill.
void ScriptCompiler::DropLastInstruction() {
  ScriptInstruction* ins = image_.Instruction(Pc() - 1);
  ins->operand.Clear();
  ins->operand = ScriptValue(ScriptValueZero{});
  ins->fixup = 0;
  ins->op = 0;
  builder_.SetPc(Pc() - 1);
}

namespace {

// The comparison that gives the same result with its operands swapped: the
// mirrored order, or the operator itself for equality; 0 for none. Only
// comparisons are swapped: their result is a fresh int whatever tags the
// operands carry, where an arithmetic result keeps the tags of its left
// operand (an uninitialised local, a float in an int variable), so that
// swapping the operands of + or * could change what a program computes.
int32_t Swapped(int32_t op) {
  switch (op) {
    case OpEqInt: case OpNeInt: case OpEqFloat: case OpNeFloat: case OpEqString: case OpNeString:
      return op;
    case OpLtInt: return OpGtInt;
    case OpGtInt: return OpLtInt;
    case OpLeInt: return OpGeInt;
    case OpGeInt: return OpLeInt;
    case OpLtFloat: return OpGtFloat;
    case OpGtFloat: return OpLtFloat;
    case OpLeFloat: return OpGeFloat;
    case OpGeFloat: return OpLeFloat;
    case OpLtString: return OpGtString;
    case OpGtString: return OpLtString;
    case OpLeString: return OpGeString;
    case OpGeString: return OpLeString;
    default: return 0;
  }
}

}  // namespace

// The left operand [start, mid) of the comparison op is the push of a local
// and its right operand [mid, Pc()) longer code that neither calls nor
// stores, so that it cannot change the local (or the left operand is a
// number constant and the right one a local): the push moves behind the
// right operand, where the interpreter fuses it with the comparison and its
// jump, and the comparison is mirrored. Returns the operator to emit.
int32_t ScriptCompiler::PushLocalLast(int32_t op, uint32_t start, uint32_t mid) {
  const int32_t swapped = Swapped(op);
  const uint32_t end = Pc();
  if (swapped == 0 || !rewrites_ || !builder_.Emitting() || builder_.EmitOverflowed() || mid != start + 1) return op;
  auto isLocal = [](const ScriptInstruction* in) {
    return in->op == OpPushVar && in->operand.Type() == SVT_REFERENCE && in->operand.Mode() == REF_FRAME;
  };
  // A number constant against a local (0 < x): the local goes first, the
  // form the interpreter fuses with the constant (x O k).
  if (end == mid + 1 && NumberConstantAt(start) != nullptr && isLocal(image_.Instruction(mid))) {
    const ScriptInstruction constant = *image_.Instruction(start);
    *image_.Instruction(start) = *image_.Instruction(mid);
    *image_.Instruction(mid) = constant;
    return swapped;
  }
  if (end < mid + 2) return op;
  ScriptInstruction* local = image_.Instruction(start);
  if (!isLocal(local)) return op;
  for (uint32_t i = mid; i < end; ++i) {
    switch (image_.Instruction(i)->op) {
      case OpCall: case OpCallNative: case OpCallIndirect: case OpStore: case OpStoreIndexed: case OpStoreThrough:
        return op;
      default:
        break;
    }
  }
  const ScriptInstruction moved = *local;
  for (uint32_t i = start; i + 1 < end; ++i) *image_.Instruction(i) = *image_.Instruction(i + 1);
  *image_.Instruction(end - 1) = moved;
  return swapped;
}

void ScriptCompiler::EmitBinary(int32_t op, uint32_t start) {
  ScriptInstruction* left = Pc() == start + 2 ? NumberConstantAt(start) : nullptr;
  ScriptInstruction* right = left != nullptr ? NumberConstantAt(start + 1) : nullptr;
  if (right != nullptr) {
    const ScriptValue& x = left->operand;
    const ScriptValue& y = right->operand;
    int32_t i = 0;
    float f = 0.0f;
    if (IsIntOp(op)) {
      if (x.Type() == SVT_INT && y.Type() == SVT_INT && FoldInt(op, x.Int(), y.Int(), &i)) {
        left->operand.SetInt(i);
        DropLastInstruction();
        return;
      }
    } else if (x.Type() == SVT_FLOAT && y.Type() == SVT_FLOAT && FoldFloat(op, x.Float(), y.Float(), &f)) {
      left->operand.SetFloat(f);
      DropLastInstruction();
      return;
    }
  }
  Emit(op);
}

void ScriptCompiler::EmitUnary(int32_t op, uint32_t start) {
  ScriptInstruction* k = Pc() == start + 1 ? NumberConstantAt(start) : nullptr;
  if (k != nullptr) {
    ScriptValue& v = k->operand;
    if (op == OpNegInt && v.Type() == SVT_INT) {
      v.SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(v.Int())));
      return;
    }
    if (op == OpBitNot && v.Type() == SVT_INT) {
      v.SetInt(~v.Int());
      return;
    }
    if (op == OpNegFloat && v.Type() == SVT_FLOAT) {
      v.SetFloat(InterpreterFloat(-v.Float()));
      return;
    }
  }
  Emit(op);
}

void ScriptCompiler::EmitConversion(int32_t op) {
  ScriptInstruction* k = Pc() > 0 ? NumberConstantAt(Pc() - 1) : nullptr;
  if (k != nullptr) {
    ScriptValue& v = k->operand;
    if (op == OpToFloat && v.Type() == SVT_INT) {
      v.SetFloat(static_cast<float>(v.Int()));
      return;
    }
    // Only a float inside the int range folds; NaN and the others keep
    // their run-time conversion, which gives the same value, so compiled
    // code keeps the form it has always had.
    if (op == OpToInt && v.Type() == SVT_FLOAT && v.Float() > -2147483904.0f && v.Float() < 2147483648.0f) {
      v.SetInt(TruncateToInt(v.Float()));
      return;
    }
  }
  Emit(op);
}

bool ScriptCompiler::IsCompatibleWith(int32_t typeId, int32_t builtinId) const {
  const ScriptType* t = TypeById(typeId);
  const ScriptType* b = TypeById(builtinId);
  return t != nullptr && b != nullptr && typeId >= 0 && t->IsCompatible(*b);
}

// --- binary levels ---

// Each level is a head and a loop. The head parses the left operand
// through the heads of the levels below, all inlined into one function, and
// returns it when the level's operator does not follow; the loop, out of
// line, takes the operators of its level with their right operands. A
// primary without operators, most of them, so costs one call instead of
// one per level. The order of everything parsed, emitted and reported is
// the plain descent's.

[[gnu::always_inline]] inline int32_t ScriptCompiler::UnaryHead(SymbolTable* scope) {
  const int32_t kind = token_.Kind();
  if (kind != TOK_PLUS && kind != TOK_MINUS && kind != TOK_TILDE && kind != TOK_NOT)
    return ParsePrimary(scope);
  return UnaryRest(scope, kind);
}

[[gnu::always_inline]] inline int32_t ScriptCompiler::MultiplicativeHead(SymbolTable* scope) {
  const uint32_t start = Pc();
  const int32_t left = UnaryHead(scope);
  const int32_t kind = token_.Kind();
  if (kind != TOK_STAR && kind != TOK_SLASH && kind != TOK_PERCENT) return left;
  return MultiplicativeRest(scope, left, start);
}

[[gnu::always_inline]] inline int32_t ScriptCompiler::AdditiveHead(SymbolTable* scope) {
  const uint32_t start = Pc();
  const int32_t left = MultiplicativeHead(scope);
  const int32_t kind = token_.Kind();
  if (kind != TOK_PLUS && kind != TOK_MINUS) return left;
  return AdditiveRest(scope, left, start);
}

[[gnu::always_inline]] inline int32_t ScriptCompiler::ComparisonHead(SymbolTable* scope) {
  const uint32_t start = Pc();
  const int32_t left = AdditiveHead(scope);
  const int32_t kind = token_.Kind();
  if (kind < TOK_NOT_EQUAL || kind > TOK_LESS_EQUAL) return left;
  return ComparisonRest(scope, left, start);
}

[[gnu::always_inline]] inline int32_t ScriptCompiler::BitwiseHead(SymbolTable* scope) {
  const int32_t left = ComparisonHead(scope);
  const int32_t kind = token_.Kind();
  if (kind != TOK_BIT_OR && kind != TOK_CARET && kind != TOK_BIT_AND) return left;
  return BitwiseRest(scope, left);
}

[[gnu::always_inline]] inline int32_t ScriptCompiler::LogicalHead(SymbolTable* scope) {
  const int32_t left = BitwiseHead(scope);
  if (!Is(TOK_LOGICAL_OR) && !Is(TOK_LOGICAL_AND)) return left;
  return LogicalRest(scope, left);
}

int32_t ScriptCompiler::ParseExpression(SymbolTable* scope) { return LogicalHead(scope); }
int32_t ScriptCompiler::ParseBitwise(SymbolTable* scope) { return BitwiseHead(scope); }
int32_t ScriptCompiler::ParseComparison(SymbolTable* scope) { return ComparisonHead(scope); }
int32_t ScriptCompiler::ParseAdditive(SymbolTable* scope) { return AdditiveHead(scope); }
int32_t ScriptCompiler::ParseMultiplicative(SymbolTable* scope) { return MultiplicativeHead(scope); }
int32_t ScriptCompiler::ParseUnary(SymbolTable* scope) { return UnaryHead(scope); }

// Level 1: || and &&.
int32_t ScriptCompiler::LogicalRest(SymbolTable* scope, int32_t left) {
  for (;;) {
    if (Is(TOK_LOGICAL_OR)) {
      NextToken();
      int32_t right = ParseBitwise(scope);
      Convert(left, right, true);
      if (!IsNumber(left)) Error(kSyntaxError, kBadExpressionType);
      Emit(OpLogicalOr);
    } else if (Is(TOK_LOGICAL_AND)) {
      NextToken();
      int32_t right = ParseBitwise(scope);
      // Both sides must be usable as an integer truth value.
      Convert(left, TYPEID_INT, true);
      Convert(right, TYPEID_INT, true);
      Emit(OpLogicalAnd);
    } else {
      return left;
    }
  }
}

// Level 2: |, ^ and &; the result is an integer.
int32_t ScriptCompiler::BitwiseRest(SymbolTable* scope, int32_t left) {
  for (;;) {
    const int32_t kind = token_.Kind();
    if (kind != TOK_BIT_OR && kind != TOK_CARET && kind != TOK_BIT_AND) return left;
    NextToken();
    int32_t right = ParseComparison(scope);
    Convert(left, right, true);
    if (!IsNumber(left)) Error(kSyntaxError, kBadExpressionType);
    if (kind == TOK_BIT_AND) {
      if (!IsNumber(right)) Error(kSyntaxError, kBadExpressionType);
      Emit(OpBitAnd);
    } else {
      Emit(kind == TOK_BIT_OR ? OpBitOr : OpBitXor);
    }
    left = TYPEID_INT;
  }
}

// Level 3: == != > >= < <=; the result is an integer. The variant follows
// the left operand's type, tested in the order each operator gives.
int32_t ScriptCompiler::ComparisonRest(SymbolTable* scope, int32_t left, uint32_t start) {
  for (;;) {
    const int32_t kind = token_.Kind();
    if (kind < TOK_NOT_EQUAL || kind > TOK_LESS_EQUAL) return left;
    NextToken();
    const uint32_t mid = Pc();
    int32_t right = ParseAdditive(scope);
    Convert(left, right, true);
    // An int or a float, most comparisons, takes its own variant whatever
    // the operator: the type tests below are for the others.
    bool isInt = left == TYPEID_INT, isFloat = left == TYPEID_FLOAT;
    bool isString = false, isClass = false, isStringBase = false;
    if (!isInt && !isFloat) {
      isInt = IsCompatibleWith(left, TYPEID_INT);
      isFloat = IsCompatibleWith(left, TYPEID_FLOAT);
      isString = IsCompatibleWith(left, TYPEID_STRING);
      const ScriptType* lt = TypeById(left);
      isClass = left >= 0 && lt != nullptr && lt->Base() == BASE_OBJECT;
      isStringBase = left >= 0 && lt != nullptr && lt->Base() == BASE_STRING;
    }
    int32_t op = 0;
    switch (kind) {
      case TOK_EQUAL:
        op = isInt ? OpEqInt : isFloat ? OpEqFloat : isClass ? OpEqInt : isStringBase ? OpEqString : 0;
        break;
      case TOK_NOT_EQUAL:
        op = isInt ? OpNeInt : isStringBase ? OpNeString : isFloat ? OpNeFloat : isClass ? OpNeInt : 0;
        break;
      case TOK_GREATER:
        op = isInt ? OpGtInt : isFloat ? OpGtFloat : isString ? OpGtString : 0;
        break;
      case TOK_GREATER_EQUAL:
        op = isInt ? OpGeInt : isFloat ? OpGeFloat : isString ? OpGeString : 0;
        break;
      case TOK_LESS:
        op = isInt ? OpLtInt : isFloat ? OpLtFloat : isString ? OpLtString : 0;
        break;
      default:  // TOK_LESS_EQUAL
        op = isInt ? OpLeInt : isFloat ? OpLeFloat : isString ? OpLeString : 0;
        break;
    }
    if (op == 0) Error(kSyntaxError, kBadExpressionType);
    Emit(PushLocalLast(op, start, mid));
    left = TYPEID_INT;
  }
}

// Level 4: + (numbers and string concatenation) and -.
int32_t ScriptCompiler::AdditiveRest(SymbolTable* scope, int32_t left, uint32_t start) {
  for (;;) {
    const int32_t kind = token_.Kind();
    if (kind != TOK_PLUS && kind != TOK_MINUS) return left;
    NextToken();
    int32_t right = ParseMultiplicative(scope);
    Convert(left, right, true);
    if (kind == TOK_PLUS) {
      if (left == TYPEID_INT || left == TYPEID_FLOAT) {
        EmitBinary(left == TYPEID_INT ? OpAddInt : OpAddFloat, start);
      } else if (left == TYPEID_STRING) {
        Emit(OpConcat);
      } else {
        Error(kSyntaxError, kBadExpressionType);
      }
    } else {
      if (!IsNumber(left)) Error(kSyntaxError, kBadExpressionType);
      EmitBinary(left == TYPEID_INT ? OpSubInt : OpSubFloat, start);
    }
  }
}

// Level 5: *, / and %.
int32_t ScriptCompiler::MultiplicativeRest(SymbolTable* scope, int32_t left, uint32_t start) {
  for (;;) {
    const int32_t kind = token_.Kind();
    if (kind != TOK_STAR && kind != TOK_SLASH && kind != TOK_PERCENT) return left;
    NextToken();
    int32_t right = ParseUnary(scope);
    Convert(left, right, true);
    if (kind == TOK_PERCENT) {
      if (right != TYPEID_INT) Error(kSyntaxError, "Expecting an integral type (integers...).");
      // The remainder is an integer operation; a real left operand would be
      // read as the bits of its float.
      if (left != TYPEID_INT) Error(kSyntaxError, "Expecting an integral type (integers...).");
      EmitBinary(OpModInt, start);
    } else {
      if (!IsNumber(left)) Error(kSyntaxError, kBadExpressionType);
      if (kind == TOK_STAR) {
        EmitBinary(left == TYPEID_INT ? OpMulInt : OpMulFloat, start);
      } else {
        EmitBinary(left == TYPEID_INT ? OpDivInt : OpDivFloat, start);
      }
    }
  }
}

// Level 6: a prefix operator (kind) applies to a primary expression only.
int32_t ScriptCompiler::UnaryRest(SymbolTable* scope, int32_t kind) {
  NextToken();
  if (kind == TOK_MINUS && Is(TOK_INTEGER) && Text()[0] != '.') {
    // A negated literal is one constant: -2147483648 is written so, though
    // 2147483648 alone is past the int range.
    EmitInt(OpPushConst, IntegerLiteral(true));
    NextToken();
    return TYPEID_INT;
  }
  const uint32_t start = Pc();
  const int32_t type = ParsePrimary(scope);
  switch (kind) {
    case TOK_MINUS:
      if (!IsNumber(type)) Error(kSyntaxError, "Cannot negate a value that is not a number.");
      EmitUnary(type == TYPEID_INT ? OpNegInt : OpNegFloat, start);
      break;
    case TOK_TILDE:
      if (type != TYPEID_INT) Error(kSyntaxError, "Type checking error: expecting an integer.");
      EmitUnary(OpBitNot, start);
      break;
    case TOK_NOT:
      Emit(type == TYPEID_FLOAT ? OpNotFloat : OpNotInt);
      break;
    default:  // prefix + changes nothing
      break;
  }
  return type;
}

// --- primaries ---

int32_t ScriptCompiler::ParsePrimary(SymbolTable* scope) {
  switch (token_.Kind()) {
    case TOK_INTEGER:
      // A number written with a leading point is a real without its zero.
      if (Text()[0] == '.') {
        EmitFloat(OpPushConst, RealLiteral(false));
        NextToken();
        return TYPEID_FLOAT;
      }
      EmitInt(OpPushConst, IntegerLiteral(false));
      NextToken();
      return TYPEID_INT;
    case TOK_REAL:
      EmitFloat(OpPushConst, RealLiteral(false));
      NextToken();
      return TYPEID_FLOAT;
    case TOK_STRING:
      EmitText(OpPushString, Text());
      NextToken();
      return TYPEID_STRING;
    case TOK_TRUE:
    case TOK_FALSE:
      EmitInt(OpPushConst, Is(TOK_TRUE) ? 1 : 0);
      NextToken();
      return TYPEID_INT;
    case TOK_LPAREN: {
      Enter();
      NextToken();
      const int32_t type = ParseExpression(scope);
      if (!Is(TOK_RPAREN)) Error(kSyntaxError, "expecting ')', got '%s'.", Text());
      NextToken();
      Leave();
      return type;
    }
    case TOK_IDENTIFIER:
      break;
    default:
      Error(kSyntaxError, "unexpected %s!", Text());
  }

  ScriptSymbol* symbol = scope->Find(Name(), true);
  if (symbol == nullptr) Error(kSyntaxError, "unknown identifier '%s'", Text());
  NextToken();
  if (Is(TOK_LPAREN)) {
    if (symbol->kind == SYMBOL_MESSAGE) Error(kSyntaxError, "'%s' : is not a function", symbol->name);
    return ParseCall(scope, symbol);
  }
  // A native has no code address: it can only be called.
  if (symbol->kind == SYMBOL_NATIVE)
    Error(kSyntaxError, "'%s' : an external function can only be called.", symbol->name);

  return LoadPath(symbol, scope);
}

// --- calls ---

void ScriptCompiler::ParseIndex(SymbolTable* scope, int32_t elementSize) {
  Enter();
  NextToken();
  const uint32_t start = Pc();
  const int32_t type = ParseExpression(scope);
  Convert(TYPEID_INT, type, true);
  if (!Is(TOK_RBRACKET)) Error(kSyntaxError, "Expecting ']', got %s.", Text());
  if (elementSize != 1) {
    EmitInt(OpPushConst, elementSize);
    EmitBinary(OpMulInt, start);
  }
  NextToken();
  Leave();
}

// The token is `(` behind the callee's name. Returns the return type id;
// *call receives the call instruction (the send statement fills in the
// native of a message call).
int32_t ScriptCompiler::ParseCall(SymbolTable* scope, ScriptSymbol* callee, ScriptInstruction** call) {
  const ScriptType* type = TypeById(callee->typeId);
  if (type == nullptr || callee->typeId < 0 ||
      (type->Kind() != TYPE_FUNCTION && type->Kind() != TYPE_MESSAGE))
    Error(kSyntaxError, "The '%s' identifier is not a function or a pointer to a function.", callee->name);
  Enter();

  // A pointer's parameters are those of its function type; a function,
  // native or message carries copies of its own (of the same types).
  const bool pointer = callee->kind == SYMBOL_GLOBAL || callee->kind == SYMBOL_LOCAL;
  const SymbolTable* pointerParams = pointer ? ParamsOf(type) : nullptr;
  const int32_t n = pointer ? (pointerParams != nullptr ? pointerParams->Count() : 0) : callee->count;
  // Only a native takes arguments beyond its parameters: a script function
  // drops exactly its parameter count when it returns.
  const bool variadic = type->IsVariadic() && callee->kind == SYMBOL_NATIVE;
  if (callee->kind == SYMBOL_MESSAGE) EmitText(OpPushString, callee->name);

  int32_t extra = 0;
  if (n == 0 && !variadic) {
    NextToken();
  } else {
    for (int32_t i = 0;; ++i) {
      NextToken();
      if (i == 0 && n == 0 && Is(TOK_RPAREN)) break;
      const ScriptSymbol* param = nullptr;
      if (n > 0) {
        const int32_t k = i < n ? i : n - 1;
        if (pointer)
          param = pointerParams->Item(k);
        else if (k < callee->memberCount)
          param = &callee->members[k];
      }
      const ScriptType* paramType = param != nullptr ? TypeById(param->typeId) : nullptr;
      int32_t argType;
      if (paramType != nullptr && param->typeId >= 0 && paramType->Kind() == TYPE_STRUCT)
        argType = ParseReferenceArgument(scope);
      else
        argType = ParseExpression(scope);
      if (param != nullptr) Convert(param->typeId, argType, true);
      if (i >= n) ++extra;
      if (i + 1 < n) {
        if (!Is(TOK_COMMA)) Error(kSyntaxError, "expecting ',', got '%s'.", Text());
        continue;
      }
      if (variadic && Is(TOK_COMMA)) continue;
      break;
    }
  }
  if (!Is(TOK_RPAREN))
    Error(kTypeError, "expecting ')' in call to function %s, found '%s'.\n", callee->name, Text());

  ScriptInstruction* instruction = nullptr;
  switch (callee->kind) {
    case SYMBOL_GLOBAL:
    case SYMBOL_LOCAL:
      callee->count = n;
      instruction = EmitSymbol(OpCallIndirect, callee);
      break;
    case SYMBOL_FUNCTION:
      UseFunction(callee);
      instruction = EmitSymbol(OpCall, callee);
      break;
    case SYMBOL_NATIVE:
      instruction = EmitPair(OpCallNative, callee->address, n + extra);
      break;
    default:  // a message: the send statement writes the native's index
      instruction = EmitPair(OpCallNative, 0, n + 2);
      break;
  }
  if (call != nullptr) *call = instruction;
  NextToken();
  Leave();
  return type->Base();
}
