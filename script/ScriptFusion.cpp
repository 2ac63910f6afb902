// The load-time rewrite of checked code into fused entries: short runs of
// instructions that make an expression step, a store, a loop test or an
// array access are decoded into one entry of the interpreter's dispatch, so
// the operands are read where they live instead of travelling over the
// stack. The compiled file's instructions stay as they are; only the decoded
// form changes. A run never spans a jump target (except its first
// instruction), and every instruction after the first keeps its own decoded
// entry, so a fused handler can fall back to running the run one by one.
#include <array>
#include <string_view>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptVM.h"

namespace {

// Whether outer, an add, subtract or multiply, accumulates the result of
// inner in a fused form: both of one class (integer or float), so the
// handler of inner's form knows which arithmetic outer is. The outer
// operations cannot fault.
constexpr bool IsAccumulation(int32_t inner, int32_t outer) {
  bool floatInner = inner == OpAddFloat || inner == OpSubFloat || inner == OpMulFloat ||
                    inner == OpDivFloat;
  if (floatInner) return outer == OpAddFloat || outer == OpSubFloat || outer == OpMulFloat;
  return outer == OpAddInt || outer == OpSubInt || outer == OpMulInt;
}

bool IsLocal(const ScriptValue& v) {
  return v.Type() == SVT_REFERENCE && v.Mode() == REF_FRAME;
}

// What one instruction of a pattern accepts (ScriptExecKinds.h).
enum class Take : uint8_t {
  Local,         // L
  Number,        // K
  Int,           // I
  LocalArray,    // A
  GlobalArray,   // G
  Operation,     // O or C
  Accumulation,  // P
  StoreLocal,    // Z
  StoreThrough,  // S
  CallLocal,     // F
  Jump,          // Jump t
  Exactly,       // an instruction by its name
};

constexpr int8_t kNoName = -1, kNamePc = -2;
constexpr uint32_t kMaxRun = 13, kMaxNames = 8;

struct Step {
  Take take = Take::Exactly;
  int32_t op = 0;         // Exactly: the opcode
  int8_t name = kNoName;  // where the instruction's operand (P: its opcode) goes
  bool repeat = false;    // the name was given before: the operand must be the same
};

// A row of the table of forms, read from its pattern and operands texts.
struct Form {
  ScriptExecKind kind = EK_Bad;
  int32_t op = 0;
  uint32_t run = 0;
  Step steps[kMaxRun] = {};
  int8_t operand[4] = {kNoName, kNoName, kNoName, kNoName};  // a, b, c, d: a name, kNamePc or kNoName
  bool tags[4] = {};      // the operand is the tag word of its name's constant, not its payload
  bool loopTest = false;  // keeps its own address: a jump back to it runs it
  int8_t at = kNoName;      // which of a..d keeps its own address
  int8_t target = kNoName;  // which of a..d keeps where its jump goes
};

// The instructions a pattern may name, besides the letters.
struct NamedOp {
  std::string_view name;
  int32_t op;
};
constexpr NamedOp kNamedOps[] = {
    {"AddIndex", OpAddIndex}, {"LoadThrough", OpLoadThrough}, {"AddInt", OpAddInt}, {"MulInt", OpMulInt},
    {"Concat", OpConcat},     {"NegFloat", OpNegFloat},       {"PushString", OpPushString},
    {"JumpIfZero", OpJumpIfZero}, {"LtFloat", OpLtFloat},         {"LeFloat", OpLeFloat},
    {"GtFloat", OpGtFloat},       {"GeFloat", OpGeFloat},         {"LogicalAnd", OpLogicalAnd},
    {"CallNative", OpCallNative}};

constexpr std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Whether the instruction named name in form is a push of a constant (K or
// I), whose tag word an operand may keep.
constexpr bool TakesConstant(const Form& form, int8_t name) {
  for (uint32_t k = 0; k < form.run; ++k)
    if (form.steps[k].name == name && !form.steps[k].repeat)
      return form.steps[k].take == Take::Number || form.steps[k].take == Take::Int;
  return false;
}

// Reads a row; false when a text does not follow the grammar (the build
// then fails, below).
constexpr bool ReadForm(const ScriptFusedForm& row, Form* form) {
  *form = Form{};
  form->kind = row.kind;
  form->op = row.op;
  std::string_view names[kMaxNames];
  int8_t nameCount = 0;
  auto nameOf = [&](std::string_view name) -> int8_t {
    for (int8_t k = 0; k < nameCount; ++k)
      if (names[k] == name) return k;
    return kNoName;
  };
  bool operation = false;
  int8_t jumpName = kNoName;
  std::string_view pattern = row.pattern;
  while (!pattern.empty()) {
    const size_t end = pattern.find(';');
    const std::string_view token = Trim(pattern.substr(0, end));
    pattern = end == std::string_view::npos ? std::string_view() : pattern.substr(end + 1);
    const size_t space = token.find(' ');
    const std::string_view head = token.substr(0, space);
    std::string_view name = space == std::string_view::npos ? std::string_view() : Trim(token.substr(space));
    if (form->run == kMaxRun) return false;
    Step& step = form->steps[form->run++];
    if (head == "L") step.take = Take::Local;
    else if (head == "K") step.take = Take::Number;
    else if (head == "I") step.take = Take::Int;
    else if (head == "A") step.take = Take::LocalArray;
    else if (head == "G") step.take = Take::GlobalArray;
    else if (head == "O" || head == "C") step.take = Take::Operation;
    else if (head == "P") step.take = Take::Accumulation, name = "P";
    else if (head == "Z") step.take = Take::StoreLocal;
    else if (head == "S") step.take = Take::StoreThrough;
    else if (head == "F") step.take = Take::CallLocal;
    else if (head == "Jump") step.take = Take::Jump;
    else {
      for (const NamedOp& n : kNamedOps)
        if (n.name == head) step.op = n.op;
      if (step.op == 0) return false;
    }
    if (step.take == Take::Operation) {
      // One operation, given a name of its own only as P.
      if (operation || !name.empty()) return false;
      operation = true;
    }
    if ((step.take == Take::Operation || step.take == Take::Accumulation) && row.op == 0) return false;
    if (name.empty()) continue;
    step.name = nameOf(name);
    step.repeat = step.name != kNoName;
    if (!step.repeat) {
      if (nameCount == static_cast<int8_t>(kMaxNames)) return false;
      names[nameCount] = name;
      step.name = nameCount++;
    }
    if (step.take == Take::Jump || (step.take == Take::Exactly && step.op == OpJumpIfZero)) {
      // One jump, the run's last instruction.
      if (jumpName != kNoName || !pattern.empty()) return false;
      jumpName = step.name;
    }
  }
  // A row with an operation names it in its pattern.
  if (form->run != row.run || form->run < 2 || operation != (row.op != 0)) return false;
  std::string_view operands = row.operands;
  const size_t colon = operands.rfind(':');
  operands = colon == std::string_view::npos ? std::string_view() : operands.substr(colon + 1);
  while (!operands.empty()) {
    const size_t end = operands.find(',');
    const std::string_view item = Trim(operands.substr(0, end));
    operands = end == std::string_view::npos ? std::string_view() : operands.substr(end + 1);
    if (item.size() < 3 || item[0] < 'a' || item[0] > 'd' || item[1] != ' ') return false;
    std::string_view name = item.substr(2);
    // "tags k": the tag word of the constant k (its type, mode and count).
    const bool tags = name.substr(0, 5) == "tags ";
    if (tags) name = name.substr(5);
    const int8_t where = name == "pc" ? kNamePc : nameOf(name);
    if (where == kNoName || form->operand[item[0] - 'a'] != kNoName) return false;
    form->operand[item[0] - 'a'] = where;
    form->tags[item[0] - 'a'] = tags;
    if (tags && (where == kNamePc || !TakesConstant(*form, where))) return false;
    if (where == kNamePc) {
      form->loopTest = true;
      form->at = static_cast<int8_t>(item[0] - 'a');
    }
    if (where == jumpName) form->target = static_cast<int8_t>(item[0] - 'a');
  }
  // A jump's target is kept, and a form that jumps has a twin that jumps
  // back.
  return (jumpName == kNoName) == (form->target == kNoName) &&
         (form->target == kNoName || ScriptBackKind(row.kind) != EK_Bad);
}

// The first row that does not read, kScriptFusedFormCount when all do.
constexpr size_t FirstUnreadableRow() {
  for (size_t k = 0; k < kScriptFusedFormCount; ++k) {
    Form form;
    if (!ReadForm(kScriptFusedForms[k], &form)) return k;
  }
  return kScriptFusedFormCount;
}
// A row that does not read fails the build, which names its index (Row).
template <size_t Row>
struct EveryFusedFormReads {
  static_assert(Row == kScriptFusedFormCount,
                "the row Row of the table of fused forms (ScriptExecKinds.h) does not follow its grammar, "
                "or it jumps and its shape is not among the shapes that jump (SCRIPT_FUSED_JUMPS_)");
};
[[maybe_unused]] constexpr EveryFusedFormReads<FirstUnreadableRow()> kEveryFusedFormReads{};

// The table of forms, read when this file is compiled.
constexpr std::array<Form, kScriptFusedFormCount> ReadForms() {
  std::array<Form, kScriptFusedFormCount> forms;
  for (size_t k = 0; k < kScriptFusedFormCount; ++k) ReadForm(kScriptFusedForms[k], &forms[k]);
  return forms;
}
constexpr std::array<Form, kScriptFusedFormCount> kForms = ReadForms();
constexpr uint32_t kFirstFusedKind = EK_Count - kScriptFusedFormCount;

// The form of a fused kind or of its twin; null for a plain kind.
const Form* FormOf(ScriptExecKind kind) {
  kind = ScriptForwardKind(kind);
  return kind >= kFirstFusedKind && kind < EK_Count ? &kForms[kind - kFirstFusedKind] : nullptr;
}

// Whether kind is a loop test: a jump back to it runs it.
bool IsLoopTestKind(ScriptExecKind kind) {
  const Form* form = FormOf(kind);
  return form != nullptr && form->loopTest;
}

// The kind of the entry e of form placed at pc: the form's twin when the
// entry may go on at pc or before it, so that a loop it closes looks for a
// stop asked from outside. A loop test also goes on after its own address
// (its comparison holds, or a value it does not read runs the run's first
// instruction alone), which lies behind a jump back that runs it.
ScriptExecKind Placed(const Form& form, const ScriptDecodedOp& e, uint32_t pc) {
  const uint32_t operands[4] = {e.a, e.b, e.c, e.d};
  const bool back = (form.target != kNoName && operands[form.target] <= pc) ||
                    (form.at != kNoName && operands[form.at] + 1 <= pc);
  return back ? ScriptBackKind(form.kind) : form.kind;
}

// The opcodes an instruction of a pattern can have.
std::vector<int32_t> OpcodesOf(const Step& step, int32_t op) {
  switch (step.take) {
    case Take::Local: return {OpPushVar};
    case Take::Number:
    case Take::Int: return {OpPushConst};
    case Take::LocalArray:
    case Take::GlobalArray: return {OpPushArray};
    case Take::Operation: return {op};
    case Take::Accumulation: {
      std::vector<int32_t> ops;
      for (int32_t outer : {OpAddInt, OpSubInt, OpMulInt, OpAddFloat, OpSubFloat, OpMulFloat})
        if (IsAccumulation(op, outer)) ops.push_back(outer);
      return ops;
    }
    case Take::StoreLocal: return {OpStore};
    case Take::StoreThrough: return {OpStoreThrough};
    case Take::CallLocal: return {OpCallIndirect};
    case Take::Jump: return {OpJump};
    case Take::Exactly: return {step.op};
  }
  return {};
}

// The forms that may start with each pair of opcodes: longest first, then
// in the order of the rows.
class FormTable {
public:
  FormTable() {
    std::vector<std::vector<uint16_t>> byPair(kPairs);
    for (uint32_t run = kMaxRun; run >= 2; --run)
      for (size_t k = 0; k < kForms.size(); ++k) {
        if (kForms[k].run != run) continue;
        for (int32_t first : OpcodesOf(kForms[k].steps[0], kForms[k].op))
          for (int32_t second : OpcodesOf(kForms[k].steps[1], kForms[k].op))
            byPair[Pair(first, second)].push_back(static_cast<uint16_t>(k));
      }
    start_.assign(kPairs + 1, 0);
    for (uint32_t p = 0; p < kPairs; ++p) {
      start_[p] = static_cast<uint32_t>(order_.size());
      order_.insert(order_.end(), byPair[p].begin(), byPair[p].end());
    }
    start_[kPairs] = static_cast<uint32_t>(order_.size());
  }

  // The forms whose first two instructions may be first, second.
  template <typename Visit>
  const Form* FirstOf(int32_t first, int32_t second, Visit&& matches) const {
    if (!Known(first) || !Known(second)) return nullptr;
    const uint32_t p = Pair(first, second);
    for (uint32_t k = start_[p]; k < start_[p + 1]; ++k)
      if (matches(kForms[order_[k]])) return &kForms[order_[k]];
    return nullptr;
  }

private:
  static constexpr uint32_t kOpcodes = kScriptOpcodeLast + 1, kPairs = kOpcodes * kOpcodes;
  static bool Known(int32_t op) { return op >= kScriptOpcodeFirst && op <= kScriptOpcodeLast; }
  static uint32_t Pair(int32_t first, int32_t second) {
    return static_cast<uint32_t>(first) * kOpcodes + static_cast<uint32_t>(second);
  }
  std::vector<uint16_t> order_;
  std::vector<uint32_t> start_;
};

const FormTable& Forms() {
  static const FormTable table;
  return table;
}

class Fuser {
public:
  Fuser(const ScriptInstruction* code, const ScriptFunctionInfo& f, const int32_t* depth,
        const uint8_t* target, ScriptDecodedOp* ops)
      : code_(code), f_(f), depth_(depth), target_(target), ops_(ops), forms_(Forms()) {}

  void Run() {
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (Depth(pc) < 0) continue;
      uint32_t n = FuseAt(pc);
      if (n > 1) pc += n - 1;
    }
    // A jump back to a fused loop test runs the test itself: one dispatch
    // less on every turn of the loop.
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (Depth(pc) < 0 || code_[pc].op != OpJump || ScriptForwardKind(KindAt(pc)) != EK_Jump) continue;
      uint32_t to = code_[pc].operand.Word();
      if (!IsLoopTestKind(KindAt(to))) continue;
      ops_[pc] = ops_[to];
      SetKind(pc, Placed(*FormOf(KindAt(to)), ops_[pc], pc));
    }
  }

private:
  // Whether the run of n instructions at pc may become one entry.
  bool Free(uint32_t pc, uint32_t n) const {
    if (pc + n > f_.end) return false;
    for (uint32_t k = 1; k < n; ++k)
      if (target_[pc + k - f_.entry]) return false;
    return true;
  }
  int32_t Depth(uint32_t pc) const { return depth_[pc - f_.entry]; }
  ScriptExecKind KindAt(uint32_t pc) const {
    return static_cast<ScriptExecKind>(reinterpret_cast<uintptr_t>(ops_[pc].handler));
  }
  bool IsKind(uint32_t pc, ScriptExecKind kind) const { return KindAt(pc) == kind; }
  void SetKind(uint32_t pc, ScriptExecKind kind) {
    ops_[pc].handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(kind));
  }
  const ScriptInstruction& At(uint32_t pc) const { return code_[pc]; }

  // Whether instruction pc is what step accepts; binds its operand.
  bool Accepts(const Form& form, const Step& step, uint32_t pc, uint32_t* names, uint32_t* tags) const {
    const ScriptInstruction& in = At(pc);
    const ScriptValue& v = in.operand;
    uint32_t value = v.Word();
    bool ok = false;
    switch (step.take) {
      case Take::Local: ok = in.op == OpPushVar && IsLocal(v); break;
      case Take::Number:
        ok = in.op == OpPushConst && (v.Type() == SVT_INT || v.Type() == SVT_FLOAT);
        break;
      case Take::Int: ok = in.op == OpPushConst && v.Type() == SVT_INT; break;
      case Take::LocalArray: ok = in.op == OpPushArray && IsLocal(v); break;
      case Take::GlobalArray:
        ok = in.op == OpPushArray && v.Type() == SVT_REFERENCE && v.Mode() == REF_GLOBAL;
        break;
      case Take::Operation: ok = in.op == form.op; break;
      case Take::Accumulation:
        ok = IsAccumulation(form.op, in.op);
        value = static_cast<uint32_t>(in.op);
        break;
      case Take::StoreLocal: ok = in.op == OpStore && IsLocal(v); break;
      // A store through an address the code check proved live (made in the
      // same straight run), not one it must look up.
      case Take::StoreThrough: ok = IsKind(pc, EK_StoreThrough); break;
      // A call the code check decoded as a call through a local; the entry
      // keeps its own kind and the callees it takes.
      case Take::CallLocal: ok = in.op == OpCallIndirect && IsLocal(v) && IsKind(pc, EK_CallIndirectLocal); break;
      case Take::Jump: ok = in.op == OpJump && !IsLoopTestRun(value); break;
      // An index into a fixed array inside an object keeps the range it is
      // checked against, which the fused element forms do not read.
      case Take::Exactly: ok = in.op == step.op && (in.op != OpAddIndex || in.operand.Count() == 0); break;
    }
    if (!ok || step.name == kNoName) return ok;
    if (step.repeat) return names[step.name] == value;
    names[step.name] = value;
    tags[step.name] = v.TagWord();
    return true;
  }

  // Whether form matches the run at pc; fills the operands it keeps.
  bool Matches(const Form& form, uint32_t pc, uint32_t operands[4]) const {
    if (!Free(pc, form.run)) return false;
    // A comparison whose result a jump tests next is left to the forms that
    // test it (LKJ, TKJ): its result pushed for a plain jump costs more.
    if (form.steps[form.run - 1].take == Take::Operation && form.op >= OpEqInt && form.op <= OpLeString &&
        pc + form.run < f_.end && (At(pc + form.run).op == OpJumpIfZero || At(pc + form.run).op == OpJumpIfNotZero))
      return false;
    uint32_t names[kMaxNames] = {}, tags[kMaxNames] = {};
    for (uint32_t k = 0; k < form.run; ++k)
      if (!Accepts(form, form.steps[k], pc + k, names, tags)) return false;
    for (int k = 0; k < 4; ++k) {
      const int8_t n = form.operand[k];
      operands[k] = n == kNamePc ? pc : n == kNoName ? 0 : form.tags[k] ? tags[n] : names[n];
    }
    return true;
  }

  // Whether the run at pc fuses into a loop test, which the run after it
  // may not have been decoded into yet.
  bool IsLoopTestRun(uint32_t pc) const {
    if (pc < f_.start + 1 || pc + 1 >= f_.end || Depth(pc) < 0) return false;
    uint32_t operands[4];
    return forms_.FirstOf(At(pc).op, At(pc + 1).op, [&](const Form& form) {
      return form.loopTest && Matches(form, pc, operands);
    }) != nullptr;
  }

  // Fuses the longest run that starts at pc; returns its length (0: none).
  uint32_t FuseAt(uint32_t pc) {
    if (pc + 1 >= f_.end) return 0;
    uint32_t operands[4];
    const Form* form = forms_.FirstOf(At(pc).op, At(pc + 1).op, [&](const Form& candidate) {
      return Matches(candidate, pc, operands);
    });
    if (form == nullptr) return 0;
    ScriptDecodedOp& e = ops_[pc];
    e.a = operands[0];
    e.b = operands[1];
    e.c = operands[2];
    e.d = operands[3];
    SetKind(pc, Placed(*form, e, pc));
    return form->run;
  }

  const ScriptInstruction* code_;
  const ScriptFunctionInfo& f_;
  const int32_t* depth_;
  const uint8_t* target_;
  ScriptDecodedOp* ops_;
  const FormTable& forms_;
};

}  // namespace

void ScriptFuseFunction(const ScriptInstruction* code, const ScriptFunctionInfo& f,
                        const int32_t* depth, const uint8_t* target, ScriptDecodedOp* ops) {
  Fuser(code, f, depth, target, ops).Run();
}
