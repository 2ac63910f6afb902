// Statements and blocks of a function body: assignments (with `new`),
// calls, sends, delete, print, if/else, while, return and assert.
#include <cstdint>
#include <utility>
#include <vector>

#include "script/Compiler.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/ScriptVM.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"

namespace {

constexpr const char* kUnreferencedLocal = "%s(%d) : warning : '%s' : unreferenced local variable\n";

}  // namespace

// One statement; a `}` clears more, which ends the enclosing block.
void ScriptCompiler::ParseStatement(SymbolTable* scope, int32_t& counter, int32_t returnType, bool& more) {
  Enter();
  switch (token_.Kind()) {
    case TOK_IDENTIFIER:
      ParseAssignment(scope);
      break;
    case TOK_VAR:
      NextToken();
      DeclareVariables(scope, counter, false);
      break;
    case TOK_DELETE:
      ParseDelete(scope);
      break;
    case TOK_FOO:
      ParsePrint(scope);
      break;
    case TOK_IF:
      ParseIf(scope, counter, returnType);
      break;
    case TOK_WHILE:
      ParseWhile(scope, counter, returnType);
      break;
    case TOK_RETURN:
      ParseReturn(scope, returnType);
      break;
    case TOK_ASSERT:
      ParseAssert(scope);
      break;
    case TOK_LBRACE:
      ParseBlock(scope, counter, returnType);
      break;
    case TOK_RBRACE:
      NextToken();
      more = false;
      break;
    default:
      Error(kSyntaxError, "Unexpected %s.", Text());
  }
  Leave();
}

// The token is `{`. The block's scope is freed at its `}`; its slots stay
// taken in the frame. A local that nothing assigned is reported.
void ScriptCompiler::ParseBlock(SymbolTable* scope, int32_t& counter, int32_t returnType) {
  ScopePtr block = NewScope(scope);
  const int32_t fileIndex = CurrentFileIndex();
  const uint32_t line = token_.Line();
  NextToken();
  bool more = true;
  while (more) ParseStatement(block.get(), counter, returnType, more);
  for (int32_t i = 0; i < block->Count(); ++i) {
    const ScriptSymbol* symbol = block->Item(i);
    if (symbol != nullptr && !symbol->referenced) Warning(fileIndex, line, kUnreferencedLocal, symbol->name);
  }
}

// The statement after `if (...)`, `else` or `while (...)`: a `}` there
// would close the enclosing block behind its back.
namespace {
bool EndsBlock(int32_t kind) { return kind == TOK_RBRACE; }
}  // namespace

// --- assignment, call and send ---

void ScriptCompiler::ParseAssignment(SymbolTable* scope) {
  ScriptSymbol* symbol = scope->Find(Name(), true);
  if (symbol == nullptr) Error(kSyntaxError, "unknown identifier '%s'", Text());
  NextToken();

  if (Is(TOK_LPAREN)) {
    if (symbol->kind == SYMBOL_MESSAGE) Error(kSyntaxError, "'%s' : is not a function", symbol->name);
    ParseCall(scope, symbol);
    Emit(OpPop);
  } else {
    // Only variables take values: a function's name is a constant.
    if (symbol->kind != SYMBOL_GLOBAL && symbol->kind != SYMBOL_LOCAL)
      Error(kSyntaxError, "'%s' is not a variable.", symbol->name);
    symbol->referenced = true;
    Access access;
    BeginAccess(access, symbol);
    ParseAccessPath(access, scope);
    if (Is(TOK_ASSIGN)) {
      NextToken();
      if (Is(TOK_NEW)) {
        ParseNew(scope, access.typeId);
      } else {
        const int32_t type = ParseExpression(scope);
        if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "'%s' : Expecting ';'", Text());
        if (Convert(access.typeId, type, false) == 0)
          Error(kSyntaxError, "bad type in affectation to %s.", symbol->name);
      }
      StoreAccess(access);
    } else if (Is(TOK_SHIFT_LEFT)) {
      ParseSend(scope, access);
    } else {
      Error(kSyntaxError, "'=' or '<<' expected, got %s.", Text());
    }
  }
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "';' expected, got %s.", Text());
  NextToken();
}

// The token is `new`; typeId is the type of the variable that receives the
// new class record or dynamic array.
void ScriptCompiler::ParseNew(SymbolTable* scope, int32_t typeId) {
  const ScriptType* target = TypeById(typeId);
  const bool dynamicArray = typeId < 0;
  if (target == nullptr || (!dynamicArray && target->Base() != BASE_OBJECT))
    Error(kSyntaxError, "not a class or a dynamic array");
  NextToken();
  const ScriptType* named = TypeByName(Text());
  if (named == nullptr) Error(kSyntaxError, "Expecting a type name, got '%s'.", Text());
  if (named->Id() != target->Id()) Error(kSyntaxError, "Type mismatch (%s).", Text());
  if (dynamicArray) {
    NextToken();
    if (!Is(TOK_LBRACKET)) Error(kSyntaxError, "Expecting an array, got '%s'.", Text());
    NextToken();
    const int32_t count = ParseExpression(scope);
    Convert(TYPEID_INT, count, true);
    // A structure element takes the slots of its size.
    const int32_t size = SizeOf(named->Id());
    if (size != 1) {
      EmitInt(OpPushConst, size);
      Emit(OpMulInt);
    }
    Emit(OpNewArrayTop);
    if (!Is(TOK_RBRACKET)) Error(kSyntaxError, "Expecting an array, got '%s'.", Text());
  } else {
    if (named->Kind() != TYPE_CLASS) Error(kSyntaxError, "Expecting a class name, got '%s'.", Text());
    Emit(OpNewArray, ClassSlots(named));
  }
  NextToken();
}

// The token is `<<` behind the target's path. The message's name and
// arguments go to the script's declared native for the target's kind.
void ScriptCompiler::ParseSend(SymbolTable* scope, const Access& target) {
  static const ScriptName kGui = ScriptName::Of("Gui_Component");
  static const ScriptName kNet = ScriptName::Of("Net_Client");
  static const ScriptName kUdp = ScriptName::Of("Net_UDPClient");
  const ScriptType* gui = types_->FindByName(kGui);
  const ScriptType* net = types_->FindByName(kNet);
  const ScriptType* udp = types_->FindByName(kUdp);
  const int32_t t = target.typeId;
  const bool toGui = gui != nullptr && t == gui->Id();
  const bool toNet = (net != nullptr && t == net->Id()) || (udp != nullptr && t == udp->Id());
  if (!toGui && !toNet) Error(kSyntaxError, "Wrong type, expecting a Client or a component...");
  LoadAccess(target);

  NextToken();
  ScriptSymbol* message = globals_->Find(Name(), false);
  if (message == nullptr) Error(kSyntaxError, "'%s' : unknown message", Text());
  if (message->kind != SYMBOL_MESSAGE) Error(kSyntaxError, "'%s' : is not a message", Text());
  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "'%s' : expecting '('", Text());
  ScriptInstruction* call = nullptr;
  ParseCall(scope, message, &call);

  const int32_t native = image_.FindNative(toGui ? "Gui_Post" : "NetClient_Send");
  if (native < 0) Error(kSyntaxError, "Network or Gui library haven't been linked with the compiler...");
  if (call != nullptr) call->operand.SetWord(static_cast<uint32_t>(native));
  Emit(OpPop);
}

// --- delete and print ---

void ScriptCompiler::ParseDelete(SymbolTable* scope) {
  NextToken();
  ScriptSymbol* symbol = scope->Find(Name(), true);
  if (symbol == nullptr || (symbol->kind != SYMBOL_GLOBAL && symbol->kind != SYMBOL_LOCAL)) {
    if (symbol == nullptr) Error(kSyntaxError, "unknown identifier '%s'", Text());
    Error(kSyntaxError, "can not delete  (not an object or a dynamic array)'%s'", Text());
  }
  NextToken();
  Access access;
  BeginAccess(access, symbol);
  ParseAccessPath(access, scope);
  const ScriptType* type = TypeById(access.typeId);
  if (access.typeId >= 0 && (type == nullptr || type->Base() != BASE_OBJECT || type->Kind() != TYPE_CLASS))
    Error(kSyntaxError, "can not delete  (not an object or a dynamic array)'%s'", Text());
  ClearAfterDelete(access);
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "Expecting semi colon, got '%s'.", Text());
  NextToken();
}

// Frees the object or array at the path and leaves 0 in its place, so the
// variable no longer points at freed storage: a later use faults cleanly
// and a test against 0 sees the deletion.
void ScriptCompiler::ClearAfterDelete(const Access& access) {
  if (access.mode != ACCESS_VARIABLE) EmitSlot(OpPushVar, -1, 2);  // keep the offset or pointer
  LoadAccess(access);
  Emit(OpFreeArray);
  EmitInt(OpPushConst, 0);
  StoreAccess(access);
}

void ScriptCompiler::ParsePrint(SymbolTable* scope) {
  NextToken();
  ParseExpression(scope);
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "'%s' : Expecting ';'", Text());
  Emit(OpPrint);
  NextToken();
}

// --- control flow ---

// An `else if` chain is read here in a loop, not by recursion: however many
// arms it has, it is one level of nesting. Each further `if` still opens its
// scope inside the arm before it and every arm's exit jump lands after the
// last arm, as if the chain were nested.
//
// The arms' scopes and exit jumps of a short chain are kept in place; a
// chain of more than kInlineArms arms spills the rest into vectors.
void ScriptCompiler::ParseIf(SymbolTable* scope, int32_t& counter, int32_t returnType) {
  constexpr size_t kInlineArms = 4;
  ScopePtr scopes[kInlineArms];
  ScriptInstruction* exits[kInlineArms] = {};
  std::vector<ScopePtr> moreScopes;
  std::vector<ScriptInstruction*> moreExits;
  size_t arms = 0;
  size_t jumps = 0;
  std::vector<uint32_t> falseJumps;
  SymbolTable* outer = scope;
  for (;;) {
    ScopePtr fresh = NewScope(outer);
    SymbolTable* inner = fresh.get();
    if (arms < kInlineArms)
      scopes[arms] = std::move(fresh);
    else
      moreScopes.push_back(std::move(fresh));
    ++arms;
    NextToken();
    if (!Is(TOK_LPAREN)) Error(kSyntaxError, "Expecting '(', got '%s'.", Text());
    // The condition starts at the parenthesis: operators may follow it.
    const uint32_t test = Pc();
    ParseExpression(inner);
    falseJumps.clear();
    ShortCircuit(test, &falseJumps);
    ScriptInstruction* skip = Emit(OpJumpIfZero);
    bool more = true;
    if (EndsBlock(token_.Kind())) Error(kSyntaxError, "Unexpected %s.", Text());
    ParseStatement(inner, counter, returnType, more);
    if (!Is(TOK_ELSE)) {
      Patch(skip, Pc());
      for (uint32_t j : falseJumps) Patch(image_.Instruction(j), Pc());
      break;
    }
    ScriptInstruction* exit = EmitPlainJump(0);
    if (jumps < kInlineArms)
      exits[jumps] = exit;
    else
      moreExits.push_back(exit);
    ++jumps;
    Patch(skip, Pc());
    for (uint32_t j : falseJumps) Patch(image_.Instruction(j), Pc());
    NextToken();
    if (EndsBlock(token_.Kind())) Error(kSyntaxError, "Unexpected %s.", Text());
    if (Is(TOK_IF)) {
      outer = inner;
      continue;
    }
    ParseStatement(inner, counter, returnType, more);
    break;
  }
  for (size_t i = 0; i < jumps && i < kInlineArms; ++i) Patch(exits[i], Pc());
  for (ScriptInstruction* exit : moreExits) Patch(exit, Pc());
}

void ScriptCompiler::ParseWhile(SymbolTable* scope, int32_t& counter, int32_t returnType) {
  ScopePtr inner = NewScope(scope);
  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "expecting '(', got '%s'.", Text());
  const uint32_t start = Pc();
  // The condition is read at the additive level: a comparison or logical
  // operator after its closing parenthesis is not part of it.
  ParseAdditive(inner.get());
  std::vector<uint32_t> falseJumps;
  ShortCircuit(start, &falseJumps);
  ScriptInstruction* exit = Emit(OpJumpIfZero);
  bool more = true;
  if (EndsBlock(token_.Kind())) Error(kSyntaxError, "Unexpected %s.", Text());
  ParseStatement(inner.get(), counter, returnType, more);
  EmitPlainJump(static_cast<int32_t>(start));
  Patch(exit, Pc());
  for (uint32_t j : falseJumps) Patch(image_.Instruction(j), Pc());
}

namespace {

// The comparison that holds exactly when op does not: 0 when op is not a
// comparison, -1 for an order of floats, which NaN leaves without one.
int32_t OppositeTest(int32_t op) {
  switch (op) {
    case OpLtInt: return OpGeInt;
    case OpGeInt: return OpLtInt;
    case OpGtInt: return OpLeInt;
    case OpLeInt: return OpGtInt;
    case OpEqInt: return OpNeInt;
    case OpNeInt: return OpEqInt;
    case OpEqFloat: return OpNeFloat;
    case OpNeFloat: return OpEqFloat;
    case OpLtString: return OpGeString;
    case OpGeString: return OpLtString;
    case OpGtString: return OpLeString;
    case OpLeString: return OpGtString;
    case OpEqString: return OpNeString;
    case OpNeString: return OpEqString;
    case OpLtFloat: case OpLeFloat: case OpGtFloat: case OpGeFloat: return -1;
    default: return 0;
  }
}

// The stack effect of an instruction that reads nothing but its operands
// and the variables, changes nothing and cannot fault; false for any other
// (element loads, calls, divisions of ints, joins of texts...).
bool PureEffect(int32_t op, int* effect) {
  switch (op) {
    case OpPushVar: case OpPushConst: case OpPushString:
      *effect = 1;
      return true;
    case OpNegInt: case OpNegFloat: case OpNotInt: case OpNotFloat: case OpBitNot: case OpToInt:
    case OpToFloat:
      *effect = 0;
      return true;
    case OpAddInt: case OpAddFloat: case OpSubInt: case OpSubFloat: case OpMulInt: case OpMulFloat:
    case OpDivFloat: case OpBitOr: case OpBitAnd: case OpBitXor: case OpLogicalOr: case OpLogicalAnd:
      *effect = -1;
      return true;
    default:
      *effect = -1;
      return op >= OpEqInt && op <= OpLeString;
  }
}

}  // namespace

// The test [start, Pc()) of an if or a while, when it is a chain of && (or
// of ||) whose operands after the first are pure (PureEffect): the chain
// stops at the first operand that decides it. Skipping a pure operand
// changes nothing a program can see, so the language's rule that both
// sides are evaluated still holds in effect; each comparison then meets
// its own jump, the form the interpreter fuses. The code keeps its length:
// each && or || becomes a jump placed after its left operand. A jump of an
// && chain leaves the test as false: *falseJumps receives where they are,
// for the caller to point where its JumpIfZero goes. A jump of an || chain
// goes to the instruction after that JumpIfZero, which the caller emits
// next.
void ScriptCompiler::ShortCircuit(uint32_t start, std::vector<uint32_t>* falseJumps) {
  constexpr uint32_t kMostRewritten = 64;
  const uint32_t end = Pc();
  if (!rewrites_ || !builder_.Emitting() || builder_.EmitOverflowed() || end < start + 4 || end - start > kMostRewritten) return;
  const int32_t chain = image_.Instruction(end - 1)->op;
  if (chain != OpLogicalAnd && chain != OpLogicalOr) return;
  // The operands after the first, from the last: [first, second) each.
  std::vector<std::pair<uint32_t, uint32_t>> operands;
  uint32_t link = end - 1;  // a chain instruction
  for (;;) {
    uint32_t i = link;
    int depth = 0;
    while (i > start && depth != 1) {
      int effect = 0;
      if (!PureEffect(image_.Instruction(--i)->op, &effect)) return;
      depth += effect;
    }
    if (depth != 1 || i == start) return;
    operands.emplace_back(i, link);
    if (i - 1 > start && image_.Instruction(i - 1)->op == chain) {
      link = i - 1;
      continue;
    }
    break;
  }
  const uint32_t moved = operands.back().first;  // where the second operand starts
  std::vector<ScriptInstruction> code;
  code.reserve(end - moved);
  std::vector<size_t> jumps;
  for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
    jumps.push_back(code.size());
    code.emplace_back();
    for (uint32_t i = it->first; i < it->second; ++i) code.push_back(*image_.Instruction(i));
  }
  const uint32_t then = end + 1;
  for (size_t j : jumps) {
    ScriptInstruction& jump = code[j];
    if (chain == OpLogicalAnd) {
      jump.op = OpJumpIfZero;
      falseJumps->push_back(moved + static_cast<uint32_t>(j));
      continue;
    }
    // The operand before the jump ends in a comparison that has an exact
    // opposite: jumping while the opposite fails keeps the fused form.
    ScriptInstruction* last = j > 0 ? &code[j - 1] : image_.Instruction(moved - 1);
    const int32_t opposite = OppositeTest(last->op);
    if (opposite > 0) {
      last->op = opposite;
      jump.op = OpJumpIfZero;
    } else {
      jump.op = OpJumpIfNotZero;
    }
    jump.operand.SetWord(then);
  }
  for (size_t k = 0; k < code.size(); ++k) *image_.Instruction(moved + static_cast<uint32_t>(k)) = code[k];
}

void ScriptCompiler::ParseReturn(SymbolTable* scope, int32_t returnType) {
  NextToken();
  const int32_t type = ParseExpression(scope);
  if (type != returnType) Error(kSyntaxError, "Please, pay attention to the return types...");
  EmitSymbol(OpReturnValue, function_);
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "expecting a semi colon after a return, got '%s'.", Text());
  NextToken();
}

// assert ((condition), message); checked always, compiled only when the
// assertion switch is on.
void ScriptCompiler::ParseAssert(SymbolTable* scope) {
  ScopePtr inner = NewScope(scope);
  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "expecting '(', not '%s'.", Text());
  NextToken();
  if (!Is(TOK_LPAREN)) Error(kSyntaxError, "Expecting '(', got '%s'.", Text());
  const bool wasEmitting = builder_.Emitting();
  if (!assertions_) builder_.SetEmitting(false);
  ParseExpression(inner.get());
  if (!Is(TOK_COMMA)) Error(kSyntaxError, "Expecting ',', got '%s'.", Text());
  NextToken();
  ScriptInstruction* pass = Emit(OpJumpIfNotZero);
  const uint32_t line = token_.Line();
  const int32_t message = ParseExpression(inner.get());
  if (message != TYPEID_STRING) Error(kSyntaxError, "Expecting string");
  EmitPair(OpAssert, static_cast<int32_t>(line), CurrentFileIndex());
  Patch(pass, Pc());
  if (!Is(TOK_RPAREN)) Error(kSyntaxError, "Expecting ')', got '%s'.", Text());
  NextToken();
  if (!Is(TOK_SEMICOLON)) Error(kSyntaxError, "Expecting ')', got '%s'.", Text());
  NextToken();
  builder_.SetEmitting(wasEmitting);
}

// A jump that lands on an unconditional jump goes straight to where that
// one goes: an arm of an if/else that ends inside another arm, or at the
// bottom of a loop that jumps back up, would otherwise take two jumps.
// Only targets inside the function [first, Pc()) are followed; every
// unconditional jump is emitted through EmitPlainJump, which counts it.
ScriptInstruction* ScriptCompiler::EmitPlainJump(int32_t target) {
  ++plainJumps_;
  return Emit(OpJump, target);
}

void ScriptCompiler::ThreadJumps(uint32_t first, uint32_t plainJumpsBefore) {
  constexpr int kMostHops = 8;
  // Only an unconditional jump is passed through: a function that emitted
  // none (most straight-line code) has nothing to thread.
  if (plainJumps_ == plainJumpsBefore) return;
  if (!rewrites_ || !builder_.Emitting() || builder_.EmitOverflowed()) return;
  const uint32_t end = Pc();
  // The walk looks at every instruction, and few are jumps: it reads the
  // function's instructions in a row from the code array directly (the
  // array holds them from CodeBase() on, the whole code or the window of
  // the function being written), and one compare tells the three jump ops
  // from the others.
  static_assert(OpJumpIfZero == OpJump + 1 && OpJumpIfNotZero == OpJump + 2);
  if (end <= first || image_.Instruction(first) == nullptr || image_.Instruction(end - 1) == nullptr) return;
  ScriptInstruction* const code = image_.Instruction(first);
  for (uint32_t i = first; i < end; ++i) {
    ScriptInstruction* ins = &code[i - first];
    if (static_cast<uint32_t>(ins->op) - static_cast<uint32_t>(OpJump) > 2u) continue;
    uint32_t target = ins->operand.Word();
    for (int hops = 0; hops < kMostHops && target >= first && target < end; ++hops) {
      const ScriptInstruction* to = &code[target - first];
      if (to->op != OpJump || to->operand.Word() == target) break;
      target = to->operand.Word();
    }
    if (target != ins->operand.Word()) ins->operand.SetWord(target);
  }
}
