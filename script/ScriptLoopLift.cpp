// The load-time lifting of member arrays out of loops. A loop that reaches
// an array through a record in a local (o.a[i], o.a[o.b[i]], o.a[i].f,
// o.a[i + 1], the fused forms FieldIndex, FieldNested, FieldElementField
// and FALKE) keeps o.a in
// a slot added to the frame while it runs: the entry at the loop's header
// empties the slot each time the loop is entered, the first path to run
// reads o.a into it, and the paths after it read the slot as the same code
// on a local array reads the local. A jump back to the header from inside
// the loop goes to the header's own entry and leaves the slot as it is.
// The same loops keep the record's members read whole (o.n, or o.a
// before an index the code works out, o.a[r * o.n + c]: IndexLoadK, the
// forms that compare or step with a field, i < o.n, and the row width of
// TopRowIndexLoadF) in such slots too, when the loop also reaches a member
// array of the same local: a local whose fields are arrays and numbers
// alike holds a record, where a local array read at a constant index (a[3])
// could be written at an index the code works out.
// The compiled code stays as it is; only the decoded form changes.
//
// A loop is the code from a jump target (its header) to the last jump back
// to it. It is lifted only when all of these hold:
//   - nothing outside it jumps into it past its header, so every way in
//     passes the header, whose entry empties the slots;
//   - it calls nothing (no script, native or function value), frees,
//     allocates and resizes no array and stores nothing through an address
//     that is not an element or a field (where the address comes from an
//     AddIndex with a constant or a local's index), nor anything into a
//     fixed array of a frame or an object (an indexed store, an AddIndex
//     with a range), and runs no trace instruction;
//   - the local o is not stored in it;
//   - no store in it reaches field a's place: a store into a field (or an
//     element) at a constant index c reaches places c and up of what it
//     writes into (an element's address already lies at its index, never
//     below), so only a member at a place below every such c is kept.
//   An element store at an index the code works out (o.a[i] = v) writes
//   into a dynamic array, which no record is: the compiler indexes a
//   record, and a fixed array inside one, only by a constant or with a
//   range.
// Reading the member into the slot never faults: a record that is null,
// deleted or too short, or a field that holds no array, leaves the slot
// empty, and each lifted path checks the array in the slot live and the
// index inside it as the local form does; anything else runs the path's
// own instructions one by one, which read the member afresh and fault as
// they would have without the lifting, at the same instruction.
#include <algorithm>
#include <vector>

#include "script/ScriptExecKinds.h"
#include "script/ScriptInstruction.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptOpcodes.h"

namespace {

// Most slots the lifting adds to one frame.
constexpr uint32_t kMaxLiftedSlots = 32;
// Largest field and frame slot a lifted path keeps (16 bits each).
constexpr uint32_t kMaxField = 0xFFFF;
// A constant index no store reaches below: none.
constexpr uint32_t kNoStore = UINT32_MAX;

// The fused forms a loop's member paths take and their lifted kinds.
struct LiftedForm {
  ScriptExecKind fused;
  ScriptExecKind lifted;
  bool keys;  // also reads the array of field b (o.a[o.b[i]])
};
constexpr LiftedForm kLiftedForms[] = {
    {EK_FieldIndexAddr, EK_LiftedFieldIndexAddr, false},
    {EK_FieldIndexLoad, EK_LiftedFieldIndexLoad, false},
    {EK_FieldIndexStore, EK_LiftedFieldIndexStore, false},
    {EK_FieldIndexLoadZ, EK_LiftedFieldIndexLoadZ, false},
    {EK_FieldIndexLoadS, EK_LiftedFieldIndexLoadS, false},
    {EK_FieldNestedAddr, EK_LiftedFieldNestedAddr, true},
    {EK_FieldNestedLoad, EK_LiftedFieldNestedLoad, true},
    {EK_FieldElementFieldAddr, EK_LiftedFieldElementFieldAddr, false},
    {EK_FieldElementFieldLoad, EK_LiftedFieldElementFieldLoad, false},
    {EK_AddInt_FALKE, EK_LiftedAddInt_FALKE, false},
    {EK_SubInt_FALKE, EK_LiftedSubInt_FALKE, false},
};

// The steps fused with a jump (z = x O k, go to t) and the same step alone
// (or, where no such form is, its first instruction: the push of x).
struct StepJump {
  ScriptExecKind fused;
  ScriptExecKind alone;
};
constexpr StepJump kStepJumps[] = {
    {EK_AddInt_LKZJ, EK_AddInt_LKZ},
    {EK_SubInt_LKZJ, EK_SubInt_LKZ},
    {EK_DivInt_LKZJ, EK_PushLocal},
};

const LiftedForm* LiftedFormOf(ScriptExecKind kind) {
  for (const LiftedForm& form : kLiftedForms)
    if (form.fused == kind) return &form;
  return nullptr;
}

// The fused forms that read a field of the record in a local whole and
// their lifted kinds: IndexLoadK, the forms that compare or step with the
// field (i < o.n, r * o.n) and the row read whose width it is
// (o.a[r * o.n + c]). A jumping form's twin that jumps back keeps its
// form. The record's local is the entry's operand a, or b for a form that
// starts with a push of another local (which a keeps).
struct WholeMember {
  ScriptExecKind fused;
  ScriptExecKind lifted;
  bool recordInB = false;
};
constexpr WholeMember kWholeMembers[] = {
    {EK_IndexLoadK, EK_LiftedIndexLoadK},
    {EK_TopRowIndexLoadF, EK_LiftedTopRowIndexLoadF, true},
#define SCRIPT_LIFTED_FIELD_PAIR(X, shape, op) {EK_##op##_##shape, EK_Lifted##op##_##shape},
    SCRIPT_FUSED_FIELD_ROWS(SCRIPT_LIFTED_FIELD_PAIR, _)
#undef SCRIPT_LIFTED_FIELD_PAIR
};

// The entry of a fused kind that reads a field whole, or null.
const WholeMember* WholeMemberOf(ScriptExecKind kind) {
  for (const WholeMember& m : kWholeMembers)
    if (m.fused == kind) return &m;
  return nullptr;
}

// Whether an entry of kind reaches an array through a field of the record
// in its local a, lifted or not.
bool IsMemberArrayPath(ScriptExecKind kind) {
  for (const LiftedForm& form : kLiftedForms)
    if (form.fused == kind || form.lifted == kind) return true;
  return false;
}

bool IsJump(int32_t op) { return op == OpJump || op == OpJumpIfZero || op == OpJumpIfNotZero; }

bool IsFrameSlot(const ScriptValue& v) { return v.Type() == SVT_REFERENCE && v.Mode() == REF_FRAME; }

// The instructions a lifted loop may hold besides stores: pushes, reads,
// arithmetic, comparisons, jumps, returns, asserts and prints. Everything
// else (calls, frees, allocations, indexed stores, the frame base of a
// reference, trace instructions) keeps the loop as it is.
bool HarmlessOp(int32_t op) {
  switch (op) {
    case OpPop: case OpPushVar: case OpPushConst: case OpPushString: case OpPushIndexed:
    case OpPushArray: case OpReturn: case OpReturnValue: case OpPushFunction: case OpJump:
    case OpJumpIfZero: case OpJumpIfNotZero: case OpLoadThrough: case OpConcat: case OpAddInt:
    case OpAddFloat: case OpSubInt: case OpSubFloat: case OpMulInt: case OpMulFloat: case OpDivInt:
    case OpDivFloat: case OpModInt: case OpAddIndex: case OpToInt: case OpToFloat: case OpEqInt:
    case OpEqString: case OpEqFloat: case OpNeInt: case OpNeString: case OpNeFloat: case OpGtInt:
    case OpGtFloat: case OpGtString: case OpLtInt: case OpLtFloat: case OpLtString: case OpGeInt:
    case OpGeFloat: case OpGeString: case OpLeInt: case OpLeFloat: case OpLeString: case OpNotInt:
    case OpNotFloat: case OpBitNot: case OpNegInt: case OpNegFloat: case OpBitOr: case OpBitAnd:
    case OpBitXor: case OpLogicalOr: case OpLogicalAnd: case OpBitXorAlt: case OpAssert:
    case OpPrint: return true;
    default: return op < kScriptOpcodeFirst || op > kScriptOpcodeLast || op == OpNop;
  }
}

class Lifter {
public:
  Lifter(const ScriptInstruction* code, ScriptFunctionInfo& f, const int32_t* depth, const uint8_t* target,
         ScriptDecodedOp* ops, std::vector<ScriptLoopLift>& lifts)
      : code_(code), f_(f), depth_(depth), target_(target), ops_(ops), lifts_(lifts) {}

  void Run() {
    struct Loop {
      uint32_t header, last;
    };
    std::vector<Loop> loops;
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (!Reached(pc) || !IsJump(code_[pc].op)) continue;
      const uint32_t to = code_[pc].operand.Word();
      if (to > pc) continue;
      auto it = std::find_if(loops.begin(), loops.end(), [&](const Loop& l) { return l.header == to; });
      if (it == loops.end()) loops.push_back({to, pc});
      else it->last = std::max(it->last, pc);
    }
    // The outer loops first: a member their whole extent leaves alone is
    // read once for all their inner loops too.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const Loop& x, const Loop& y) { return x.last - x.header > y.last - y.header; });
    for (const Loop& loop : loops) Lift(loop.header, loop.last);
    if (added_ != 0) GrowFrame();
  }

private:
  bool Reached(uint32_t pc) const { return depth_[pc - f_.entry] >= 0; }
  int32_t Depth(uint32_t pc) const { return depth_[pc - f_.entry]; }
  bool Target(uint32_t pc) const { return target_[pc - f_.entry] != 0; }
  ScriptExecKind KindAt(uint32_t pc) const {
    return static_cast<ScriptExecKind>(reinterpret_cast<uintptr_t>(ops_[pc].handler));
  }
  void SetKind(uint32_t pc, ScriptExecKind kind) {
    ops_[pc].handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(kind));
  }

  // The lowest constant index a StoreThrough at pc reaches (0 when it
  // could reach any place of a record), or kNoStore for an element store at
  // an index the code works out. The address is the value below the stored
  // one: the AddIndex that left it, found back along the straight run.
  uint32_t StoreReach(uint32_t pc, uint32_t header) const {
    const int32_t d = Depth(pc);
    for (uint32_t q = pc; q-- > header;) {
      if (Target(q + 1) || !Reached(q) || !Reached(q + 1)) return 0;
      const int32_t after = Depth(q + 1);
      if (after >= d) continue;
      if (after != d - 1 || code_[q].op != OpAddIndex || code_[q].operand.Count() != 0) return 0;
      // The index: a constant pushed right before, or worked out.
      if (q == header || Target(q)) return 0;
      const ScriptInstruction& index = code_[q - 1];
      if (index.op != OpPushConst) return kNoStore;
      if (index.operand.Type() != SVT_INT) return 0;
      const int32_t c = index.operand.Int();
      return c < 0 ? 0 : static_cast<uint32_t>(c);
    }
    return 0;
  }

  // Whether the loop reaches an array through a field of the record in the
  // local o (a member path, lifted or not).
  bool ReachesMembersOf(uint32_t o, uint32_t header, uint32_t last) const {
    for (uint32_t pc = header; pc <= last; ++pc)
      if (Reached(pc) && IsMemberArrayPath(KindAt(pc)) && ops_[pc].a == o) return true;
    return false;
  }

  // Where a lifted path finds field k of the record in local o for this
  // loop: the slot that keeps it in the upper half, k in the lower.
  uint32_t SlotOf(uint32_t o, uint32_t k) {
    for (const Member& m : members_)
      if (m.record == o && m.field == k) return m.slot << 16 | k;
    const uint32_t slot = f_.frameSize + added_++;
    members_.push_back({o, k, slot});
    return slot << 16 | k;
  }

  void Lift(uint32_t header, uint32_t last) {
    // A loop whose own test reads the member first (a search: while
    // (o.a[x] != v)) reads it on every entry however few turns it takes,
    // and such loops mostly take one or two: keeping the member would cost
    // more on entering than it saves on the turns.
    if (!Reached(header) || LiftedFormOf(KindAt(header)) != nullptr) return;
    // Every way in passes the header.
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      if (!IsJump(code_[pc].op) || (pc >= header && pc <= last)) continue;
      const uint32_t to = code_[pc].operand.Word();
      if (to > header && to <= last) return;
    }
    // What the loop may change.
    std::vector<uint32_t> stored;
    uint32_t lowestStore = kNoStore;
    for (uint32_t pc = header; pc <= last; ++pc) {
      const ScriptInstruction& in = code_[pc];
      if (in.op == OpStore) {
        if (IsFrameSlot(in.operand)) stored.push_back(in.operand.Word());
        else if (in.operand.Type() == SVT_REFERENCE && in.operand.Mode() != REF_GLOBAL &&
                 in.operand.Mode() != REF_STACK)
          return;
      } else if (in.op == OpStoreThrough) {
        if (!Reached(pc)) return;
        lowestStore = std::min(lowestStore, StoreReach(pc, header));
      } else if (!HarmlessOp(in.op)) {
        return;
      }
    }
    auto isStored = [&](uint32_t o) { return std::find(stored.begin(), stored.end(), o) != stored.end(); };
    // The member paths whose record stays and whose fields no store reaches.
    members_.clear();
    const uint32_t addedBefore = added_;
    // A site keeps the kind it takes and the local of its record; an array
    // path (form) also reads the array of field b when it reads keys.
    struct Site {
      uint32_t pc;
      const LiftedForm* form;  // null for a field read whole
      ScriptExecKind lifted;
      uint32_t record;
    };
    std::vector<Site> sites;
    for (uint32_t pc = header; pc <= last; ++pc) {
      if (!Reached(pc)) continue;
      const LiftedForm* form = LiftedFormOf(KindAt(pc));
      if (form == nullptr || pc + ScriptRunLength(form->fused) - 1 > last) continue;
      const ScriptDecodedOp& e = ops_[pc];
      if (isStored(e.a) || e.c >= lowestStore || (form->keys && e.b >= lowestStore)) continue;
      if (e.c > kMaxField || (form->keys && e.b > kMaxField)) continue;
      sites.push_back({pc, form, form->lifted, e.a});
    }
    // The fields read whole (o.n; o.a before an index the code works out:
    // IndexLoadK) of a record whose member arrays the loop also reaches:
    // such a local holds a record, which no store at a worked-out index
    // reaches, where a local array read at a constant index (a[3]) could
    // be written by one (a[i] = v) or through another name.
    // A header keeps its own kind, which its LoopEnter runs; a whole read
    // whose record is not in a is left as it is there.
    for (uint32_t pc = header; pc <= last; ++pc) {
      if (!Reached(pc)) continue;
      const WholeMember* whole = WholeMemberOf(KindAt(pc));
      if (whole == nullptr || pc + ScriptRunLength(KindAt(pc)) - 1 > last ||
          (whole->recordInB && pc == header))
        continue;
      const ScriptDecodedOp& e = ops_[pc];
      const uint32_t record = whole->recordInB ? e.b : e.a;
      if (isStored(record) || e.c >= lowestStore || e.c > kMaxField ||
          !ReachesMembersOf(record, header, last))
        continue;
      sites.push_back({pc, nullptr, whole->lifted, record});
    }
    if (sites.empty()) return;
    // Each site's fields, read into slots; past the most slots a frame
    // gains, the loop stays as it is.
    std::vector<uint32_t> slots;
    for (const Site& s : sites) {
      const ScriptDecodedOp& e = ops_[s.pc];
      slots.push_back(SlotOf(s.record, e.c));
      slots.push_back(s.form != nullptr && s.form->keys ? SlotOf(s.record, e.b) : 0);
    }
    if (added_ > kMaxLiftedSlots || f_.frameSize + added_ > kMaxField) {
      added_ = addedBefore;
      return;
    }
    for (size_t n = 0; n < sites.size(); ++n) {
      ScriptDecodedOp& e = ops_[sites[n].pc];
      e.c = slots[2 * n];
      if (sites[n].form != nullptr && sites[n].form->keys) e.b = slots[2 * n + 1];
      SetKind(sites[n].pc, sites[n].lifted);
    }
    // The header reads the members, then runs as its own entry; the jumps
    // back to it from inside go to its own entry at once.
    const ScriptExecKind headerKind = KindAt(header);
    lifts_.push_back({header, headerKind, f_.frameSize + addedBefore, added_ - addedBefore});
    SetKind(header, EK_LoopEnter);
    // A jump from before the loop to a header that is a fused loop test
    // runs the test itself and goes on inside the loop (ScriptFusion.cpp):
    // it jumps to the header again, whose entry reads the members.
    for (uint32_t pc = f_.start + 1; pc < header; ++pc) {
      if (code_[pc].op != OpJump || code_[pc].operand.Word() != header || !Reached(pc)) continue;
      ops_[pc] = ScriptDecodedOp{reinterpret_cast<const void*>(static_cast<uintptr_t>(EK_Jump)), header, 0, 0, 0};
    }
    for (uint32_t pc = header; pc <= last; ++pc) {
      // A step fused with the jump back (i = i + 1; Jump) steps alone, and
      // the jump, which keeps its own entry, goes back as the others do.
      const ScriptExecKind stepKind = ScriptForwardKind(KindAt(pc));
      for (const StepJump& s : kStepJumps)
        if (stepKind == s.fused && ops_[pc].b == header && Reached(pc)) {
          ops_[pc].b = 0;
          SetKind(pc, s.alone);
        }
      if (code_[pc].op != OpJump || code_[pc].operand.Word() != header || !Reached(pc)) continue;
      const ScriptExecKind kind = ScriptForwardKind(KindAt(pc));
      if (kind != EK_Jump) continue;
      ops_[pc].a = header;
      ops_[pc].b = headerKind;
      SetKind(pc, EK_LoopBack);
    }
  }

  // The added slots lie after the locals, below the frame's links: the
  // entries that know where the links lie, or how far the frame reaches,
  // learn of them.
  void GrowFrame() {
    ops_[f_.start].a += added_;  // the locals OpEnter reserves
    ops_[f_.start].b += added_;  // the slots it checks the stack for
    for (uint32_t pc = f_.start + 1; pc < f_.end; ++pc) {
      switch (KindAt(pc)) {
        case EK_Return:
        case EK_ReturnValue: ops_[pc].a += added_; break;  // the slots it clears
        case EK_PushIndexedStack:
        case EK_StoreIndexedStack: ops_[pc].b += added_; break;  // the frame's end
        case EK_Call:
        case EK_CallIndirectGlobal:
        case EK_CallIndirectLocal:
        case EK_CallIndirectStack: ops_[pc].c += added_; break;  // the callee's frame height
        default: break;
      }
    }
    f_.locals += added_;
    f_.frameSize += added_;
  }

  const ScriptInstruction* code_;
  ScriptFunctionInfo& f_;
  const int32_t* depth_;
  const uint8_t* target_;
  ScriptDecodedOp* ops_;
  std::vector<ScriptLoopLift>& lifts_;
  struct Member {
    uint32_t record, field, slot;
  };
  std::vector<Member> members_;  // of the loop being lifted
  uint32_t added_ = 0;
};

}  // namespace

void ScriptLiftLoops(const ScriptInstruction* code, ScriptFunctionInfo& f, const int32_t* depth,
                     const uint8_t* target, ScriptDecodedOp* ops, std::vector<ScriptLoopLift>& lifts) {
  Lifter(code, f, depth, target, ops, lifts).Run();
}
