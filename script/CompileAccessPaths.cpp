// Variable access paths (array elements, structure and class members) and
// structure arguments.
//
// A path keeps its location as a variable's slots or the elements of an
// object on the stack, plus an offset. Offsets that are known while
// compiling are added up here; index expressions leave theirs on the stack.
// A path that ends inside a variable at a known offset names the slot
// directly; one with an index ends as the variable plus the offset on the
// stack (indexed access); one inside an object ends as a pointer to the
// element. Each `[` multiplies by the size of the element it selects and
// each `.` adds the member's offset, so arrays of structures, structures
// inside structures and arrays inside classes all land on their own slots.
#include <cstdint>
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

constexpr int64_t kMaxOffset = 0x1000000;

}  // namespace

bool ScriptCompiler::IsStruct(int32_t typeId) const {
  const ScriptType* type = typeId >= 0 ? TypeById(typeId) : nullptr;
  return type != nullptr && type->Kind() == TYPE_STRUCT;
}

bool ScriptCompiler::IsClass(int32_t typeId) const {
  const ScriptType* type = typeId >= 0 ? TypeById(typeId) : nullptr;
  return type != nullptr && type->Kind() == TYPE_CLASS;
}

// The slots the members reach: the largest offset plus that member's size.
int32_t ScriptCompiler::MemberExtent(const ScriptType* type) const {
  if (type == nullptr || type->Members() == nullptr) return 0;
  int64_t extent = 0;
  const SymbolTable* members = type->Members();
  for (int32_t i = 0; i < members->Count(); ++i) {
    const ScriptSymbol* m = members->Item(i);
    if (m == nullptr) continue;
    const int64_t length = m->count > 0 && m->typeId >= 0 && !IsFunctionType(m->typeId) ? m->count : 1;
    const int64_t size = m->typeId < 0 ? 1 : SizeOf(m->typeId);
    const int64_t end = static_cast<int64_t>(m->address) + length * size;
    if (end > extent) extent = end;
  }
  return extent > kMaxOffset ? static_cast<int32_t>(kMaxOffset) : static_cast<int32_t>(extent);
}

// A class record holds every member in the slots its size needs, so an
// array or structure member stays inside the object.
int32_t ScriptCompiler::ClassSlots(const ScriptType* type) const { return MemberExtent(type); }

ScriptInstruction* ScriptCompiler::EmitSlot(int32_t op, int32_t address, int32_t kind) {
  ScriptSymbol slot;
  slot.address = address;
  slot.kind = kind;
  return EmitSymbol(op, &slot);
}

// Before the index of a fixed array: the first index into the current
// location chooses the array every index of the path is checked against.
void ScriptCompiler::NoteFixedIndex(Access& access, int32_t elementSize) const {
  if (access.dynamic) return;
  const int64_t slots = static_cast<int64_t>(access.arrayCount) * elementSize;
  if (slots <= 0 || slots > UINT16_MAX) return;
  access.rangeOffset = access.constant;
  access.rangeSlots = static_cast<int32_t>(slots);
}

// The offset of an indexed access to a variable, on the stack: it counts
// from the first slot of the fixed array the path indexes (plus extra).
void ScriptCompiler::EmitIndexOffset(const Access& access, int32_t extra) {
  const int32_t rest = access.constant - access.rangeOffset + extra;
  if (rest != 0) {
    EmitInt(OpPushConst, rest);
    Emit(OpAddInt);
  }
}

// The indexed access op (OpPushIndexed or OpStoreIndexed) at that offset:
// its count is the array's slots, so an index past the array faults instead
// of reaching the next variable.
void ScriptCompiler::EmitRangedSlot(int32_t op, const Access& access) {
  ScriptSymbol slot;
  slot.address = access.symbol->address + access.rangeOffset;
  slot.kind = access.symbol->kind;
  slot.frameSize = access.rangeSlots;
  EmitSymbol(op, &slot);
}

// The element address of an object's slot at the offset on the stack; an
// index into a fixed array inside the object carries that array's first
// slot and its slots, the range the offset must fall in.
void ScriptCompiler::EmitAddIndex(const Access& access) {
  if (access.rangeSlots > 0)
    EmitPair(OpAddIndex, access.rangeOffset, access.rangeSlots);
  else
    Emit(OpAddIndex);
}

int32_t ScriptCompiler::HiddenLocal() {
  if (frameCounter_ == nullptr || function_ == nullptr)
    Error(kSyntaxError, "A structure can only be passed inside a function.");
  if (*frameCounter_ >= FrameLimit()) Error(kSyntaxError, "too many variables.");
  const int32_t slot = (*frameCounter_)++;
  function_->frameSize = *frameCounter_;
  return slot;
}

// --- paths ---

// Loads the value at the current location (an object: a dynamic array or
// a class record) and makes it the base of the following steps.
void ScriptCompiler::EnterObject(Access& access) {
  ScriptSymbol* s = access.symbol;
  if (access.inObject) {
    if (access.constant != 0 || !access.dynamic) EmitInt(OpPushConst, access.constant);
    if (access.dynamic && access.constant != 0) Emit(OpAddInt);
    EmitAddIndex(access);
    Emit(OpLoadThrough);
  } else if (access.symbol->byReference && !access.dynamic && access.constant == 0) {
    EmitSymbol(OpPushVar, s);
  } else if (!access.dynamic) {
    EmitSlot(OpPushArray, s->address + access.constant, s->kind);
  } else {
    EmitIndexOffset(access, 0);
    EmitRangedSlot(OpPushIndexed, access);
  }
  access.inObject = true;
  access.dynamic = false;
  access.constant = 0;
  access.rangeOffset = 0;
  access.rangeSlots = 0;
}

// Leaves the path's result: a slot, a variable plus an offset on the stack,
// or a pointer to an element.
// Inlined into ParseAccessPath, where nearly every path ends.
[[gnu::always_inline]] inline void ScriptCompiler::FinishAccess(Access& access) {
  ScriptSymbol* s = access.symbol;
  if (access.inObject) {
    if (access.constant != 0 || !access.dynamic) EmitInt(OpPushConst, access.constant);
    if (access.dynamic && access.constant != 0) Emit(OpAddInt);
    EmitAddIndex(access);
    access.mode = ACCESS_POINTER;
  } else if (access.dynamic) {
    EmitIndexOffset(access, 0);
    access.mode = ACCESS_INDEXED;
  } else {
    access.mode = ACCESS_VARIABLE;
    access.slotAddress = s->address + access.constant;
    access.slotKind = s->kind;
  }
}

void ScriptCompiler::ParseAccessPath(Access& access, SymbolTable* scope) {
  ScriptSymbol* s = access.symbol;
  // A structure parameter's members live in the box its slot holds.
  if (s->byReference && (Is(TOK_LBRACKET) || Is(TOK_DOT))) EnterObject(access);

  while (Is(TOK_LBRACKET) || Is(TOK_DOT)) {
    if (Is(TOK_LBRACKET)) {
      if (access.typeId < 0) {
        EnterObject(access);
        access.typeId = -access.typeId;
        access.arrayCount = 0;
        const int32_t size = SizeOf(access.typeId);
        ParseIndex(scope, size);
        access.dynamic = true;
      } else if (access.arrayCount > 0) {
        const int32_t size = SizeOf(access.typeId);
        NoteFixedIndex(access, size);
        access.arrayCount = 0;
        const bool had = access.dynamic;
        ParseIndex(scope, size);
        if (had) Emit(OpAddInt);
        access.dynamic = true;
      } else {
        Error(kSyntaxError, "The variable '%s' is not an array.", s->name);
      }
      continue;
    }

    // `.`: a member of a structure (an offset inside the same location) or
    // of a class (inside the record the class value points to).
    const ScriptType* selected = access.typeId >= 0 ? TypeById(access.typeId) : nullptr;
    const bool isStruct = selected != nullptr && selected->Kind() == TYPE_STRUCT;
    const bool isClass = selected != nullptr && selected->Kind() == TYPE_CLASS;
    if (!isStruct && !isClass) Error(kSyntaxError, "The variable '%s' is not a structure or a class.", s->name);
    // A member of an array without an index is the first element's.
    access.arrayCount = 0;
    if (isClass) EnterObject(access);
    NextToken();
    const ScriptType* type = TypeById(access.typeId);
    const ScriptSymbol* member = type->FindMember(Name());
    if (member == nullptr) Error(kSyntaxError, "The structure have no member %s.", Text());
    const int64_t offset = static_cast<int64_t>(access.constant) + member->address;
    if (offset > kMaxOffset) Error(kSyntaxError, "The variable '%s' is too large.", s->name);
    access.constant = static_cast<int32_t>(offset);
    access.typeId = member->typeId;
    access.arrayCount = IsFunctionType(member->typeId) ? 0 : member->count;
    NextToken();
  }
  FinishAccess(access);
}

[[gnu::always_inline]] inline void ScriptCompiler::LoadVariable(ScriptSymbol* symbol, int32_t slotAddress,
                                                                  int32_t slotKind) {
  if (symbol->kind == SYMBOL_FUNCTION)
    EmitSymbol(OpPushFunction, symbol);
  else
    EmitSlot(OpPushVar, slotAddress, slotKind);
}

[[gnu::always_inline]] inline void ScriptCompiler::CheckStandalone(int32_t typeId) {
  const ScriptType* type = TypeById(typeId);
  if (type == nullptr) Error(kSyntaxError, "Unknown type !!! (this is not possible, how did you do this?)");
  if (typeId >= 0 && (type->Kind() == TYPE_STRUCT || type->Kind() == TYPE_MESSAGE))
    Error(kSyntaxError, "Can't use a standalone compound variable.");
}

void ScriptCompiler::LoadAccess(const Access& access) {
  switch (access.mode) {
    case ACCESS_VARIABLE:
      LoadVariable(access.symbol, access.slotAddress, access.slotKind);
      break;
    case ACCESS_INDEXED:
      EmitRangedSlot(OpPushIndexed, access);
      break;
    default:
      Emit(OpLoadThrough);
      break;
  }
}

int32_t ScriptCompiler::LoadPath(ScriptSymbol* symbol, SymbolTable* scope) {
  // A name alone, most primaries: the path it starts would end at once, in
  // its own slot, so the slot is loaded without one.
  if (!Is(TOK_LBRACKET) && !Is(TOK_DOT)) [[likely]] {
    CheckStandalone(symbol->typeId);
    if (symbol->kind == SYMBOL_FUNCTION) UseFunction(symbol);
    LoadVariable(symbol, symbol->address, symbol->kind);
    return symbol->typeId;
  }
  Access access;
  BeginAccess(access, symbol);
  ParseAccessPath(access, scope);
  CheckStandalone(access.typeId);
  if (symbol->kind == SYMBOL_FUNCTION && access.mode == ACCESS_VARIABLE) UseFunction(symbol);
  LoadAccess(access);
  return access.typeId;
}

void ScriptCompiler::StoreAccess(const Access& access) {
  switch (access.mode) {
    case ACCESS_VARIABLE:
      EmitSlot(OpStore, access.slotAddress, access.slotKind);
      break;
    case ACCESS_INDEXED:
      EmitRangedSlot(OpStoreIndexed, access);
      break;
    default:
      Emit(OpStoreThrough);
      break;
  }
}

// --- structure arguments ---

// A structure is passed by reference: the callee reads the structure it was
// given and its changes reach the caller at once (two parameters given the
// same element see each other's writes). The parameter holds where the
// structure lives, and the callee's member accesses index from there:
//  - a structure inside an array or a class record: the address of its
//    first slot, an element of that array (indexing from an element counts
//    from it, and every access is checked against the whole array, which
//    is looked up as long as the code check cannot prove it live);
//  - a variable (a local, a parameter's slot or a global), at a fixed place
//    or an element of its array at a computed index: a reference to its
//    first slot (OpAddFrameBase makes a local's absolute), which the reads
//    and writes through it check against the live stack or the globals. A
//    computed index is checked first as an access to the element's first
//    and last slots checks it.
// A structure parameter passed on as it is hands its own location along.
int32_t ScriptCompiler::ParseReferenceArgument(SymbolTable* scope) {
  if (!Is(TOK_IDENTIFIER)) Error(kSyntaxError, "expecting an identifier got '%s'.", Text());
  ScriptSymbol* symbol = scope->Find(Name(), true);
  if (symbol == nullptr || (symbol->kind != SYMBOL_GLOBAL && symbol->kind != SYMBOL_LOCAL))
    Error(kSyntaxError, "expecting an identifier got '%s'.", Text());
  NextToken();

  if (symbol->byReference && !Is(TOK_DOT) && !Is(TOK_LBRACKET)) {
    EmitSymbol(OpPushVar, symbol);
    return symbol->typeId;
  }

  Access access;
  BeginAccess(access, symbol);
  if (symbol->byReference) EnterObject(access);
  while (Is(TOK_DOT) || Is(TOK_LBRACKET)) {
    if (Is(TOK_DOT)) {
      const bool isClass = IsClass(access.typeId);
      if (!IsStruct(access.typeId) && !isClass)
        Error(kSyntaxError, "The variable '%s' is not a structure.", symbol->name);
      access.arrayCount = 0;
      if (isClass) EnterObject(access);
      NextToken();
      const ScriptSymbol* member = TypeById(access.typeId)->FindMember(Name());
      if (member == nullptr) Error(kSyntaxError, "The structure have no member %s.", Text());
      const int64_t offset = static_cast<int64_t>(access.constant) + member->address;
      if (offset > kMaxOffset) Error(kSyntaxError, "The variable '%s' is too large.", symbol->name);
      access.constant = static_cast<int32_t>(offset);
      access.typeId = member->typeId;
      access.arrayCount = IsFunctionType(member->typeId) ? 0 : member->count;
      NextToken();
    } else {
      if (access.typeId < 0) {
        EnterObject(access);
        access.typeId = -access.typeId;
        ParseIndex(scope, SizeOf(access.typeId));
        access.dynamic = true;
      } else if (access.arrayCount > 0) {
        NoteFixedIndex(access, SizeOf(access.typeId));
        access.arrayCount = 0;
        const bool had = access.dynamic;
        ParseIndex(scope, SizeOf(access.typeId));
        if (had) Emit(OpAddInt);
        access.dynamic = true;
      } else {
        Error(kSyntaxError, "The variable '%s' is not an array.", symbol->name);
      }
    }
  }
  if (!IsStruct(access.typeId)) return access.typeId;  // the conversion check reports it

  if (access.inObject) {
    // The object (and any computed offset) is on the stack.
    if (access.constant != 0 || !access.dynamic) EmitInt(OpPushConst, access.constant);
    if (access.dynamic && access.constant != 0) Emit(OpAddInt);
    EmitAddIndex(access);
    return access.typeId;
  }
  // The computed offset of the element waits in a hidden local while the
  // reference is pushed below it.
  int32_t offsetSlot = -1;
  if (access.dynamic) {
    offsetSlot = HiddenLocal();
    EmitSlot(OpStore, offsetSlot, SYMBOL_LOCAL);
    int32_t slots = MemberExtent(TypeById(access.typeId));
    if (slots < 1) slots = 1;
    for (const int32_t k : {0, slots - 1}) {
      if (k != 0 && slots == 1) break;
      EmitSlot(OpPushVar, offsetSlot, SYMBOL_LOCAL);
      EmitIndexOffset(access, k);
      EmitRangedSlot(OpPushIndexed, access);
      Emit(OpPop);
    }
  }
  ScriptValue ref;
  const bool local = symbol->kind == SYMBOL_LOCAL;
  ref.SetReference(static_cast<uint32_t>(symbol->address + access.constant), local ? REF_STACK : REF_GLOBAL);
  EmitValue(OpPushConst, ref);
  if (local) Emit(OpAddFrameBase);
  if (offsetSlot >= 0) {
    EmitSlot(OpPushVar, offsetSlot, SYMBOL_LOCAL);
    Emit(OpAddIndex);
  }
  return access.typeId;
}
