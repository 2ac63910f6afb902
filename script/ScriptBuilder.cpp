#include "script/ScriptBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "platform/PageAdvice.h"
#include "script/ScriptImage.h"
#include "script/ScriptImageCodec.h"
#include "script/ScriptModule.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptTables.h"
#include "script/StringPool.h"

namespace {

// (As EmitOp's inline case tests it.)
bool TakesValue(int32_t op) { return op == OpNewArray || op == OpJump || op == OpStepLine; }
bool TakesText(int32_t op) {
  return op == OpPushString || op == OpPushFrame || op == OpWatchParam || op == OpWatchLocal ||
         op == OpNop;
}
bool TakesPair(int32_t op) {
  return op == OpCallNative || op == OpAssert || op == OpEnterLine || op == OpAddIndex;
}
// (EmitSymbol's inline case tests these and OpCallIndirect.)
bool TakesSymbolSlot(int32_t op) {
  return op == OpPushVar || op == OpPushIndexed || op == OpPushArray || op == OpStore ||
         op == OpStoreIndexed;
}
bool WaitsForFixUp(int32_t op) {
  return op == OpCall || op == OpEnter || op == OpReturn || op == OpReturnValue ||
         op == OpPushFunction;
}

}  // namespace

ScriptBuilder::ScriptBuilder(ScriptImage& image, uint32_t codeCapacity, uint32_t globalCapacity)
    : image_(image) {
  if (codeCapacity != 0) {
    const size_t bytes = sizeof(ScriptInstruction) * static_cast<size_t>(codeCapacity);
    code_ = static_cast<ScriptInstruction*>(std::calloc(bytes, 1));
    if (code_ != nullptr) {
      codeBytes_ = bytes;
      codeCount_ = codeCapacity;
      windowRoom_ = codeCapacity;
      // Pages are populated a run at a time as the code reaches them.
      codeRun_ = size_t{64} << 10;
    } else {
      Log("ScriptVM: cannot allocate %u instructions\n", codeCapacity);
    }
  }
  image_.LendCode(code_, codeCount_);
  image_.ReserveGlobals(globalCapacity);
  image_.MakeStrings();
  ScriptModule* exports = ScriptModule::Create(image_.Block(), "<export>");
  image_.SetCurrentModule(0);
  if (exports == nullptr || image_.AddModule(exports) != 0) {
    Log("ScriptVM: cannot create the module <export>\n");
    ScriptModule::Destroy(exports);
  }
}

ScriptBuilder::~ScriptBuilder() {
  // The image lets go of the array first; what the builder wrote is its to
  // destroy.
  if ((code_ != nullptr && image_.Code() == code_) || image_.PackedCode() == this) image_.LendCode(nullptr, 0);
  NoteLive();
  for (uint32_t i = std::min(codeLive_, codeCount_); i-- > 0;) code_[i].~ScriptInstruction();
  std::free(code_);
  std::free(packedCode_);
  std::free(waiting_);
  std::free(stretch_);
  if (fixupStorage_ == FixupStorage::kHeap)
    std::free(fixups_);
  else
    FreeFrom(image_.Block(), fixups_);
}

bool ScriptBuilder::KeepCodePacked(uint32_t from) {
  if (packedCode_ != nullptr) return true;
  NoteLive();
  if (code_ == nullptr || pc_ != 1 || codeLive_ > 1 || fixupCount_ != 0) return false;
  // Room for the code in the file's form, which it takes only should an
  // opcode have no compact record; only what is written is ever
  // populated.
  const size_t code = kScriptInstructionFileSize * static_cast<size_t>(codeCount_);
  void* room = std::calloc(code, 1);
  void* waiting = std::calloc(codeCount_, 3 * sizeof(uint32_t));
  if (room == nullptr || waiting == nullptr) {
    std::free(room);
    std::free(waiting);
    return false;
  }
  packedBytes_ = code;
  packedCode_ = static_cast<uint8_t*>(room);
  waiting_ = static_cast<uint32_t*>(waiting);
  compact_ = true;
  packFrom_ = from;
  return true;
}

void ScriptBuilder::Prefault(size_t to) {
  if (to <= packedFaulted_) return;
  // Populated a run at a time, as the array is.
  const size_t run = std::max(to, std::min(packedBytes_, (to / codeRun_ + 1) * codeRun_));
  platform::PrefaultForWrite(packedCode_ + packedFaulted_, run - packedFaulted_);
  packedFaulted_ = run;
}

// A compact record: the opcode byte, then the payload word (4 bytes) unless
// it is zero, then the tag word (type, mode and count, 4 bytes, as the file
// orders them) unless it is zero, then a byte that says which are there, so
// that the records can be read from the last back. An instruction that
// waits for its fix-up has both, at fixed places for FixUp. A record is at
// most 10 bytes: unpacked from the last back, instruction i's 12 bytes
// never reach a record before it.
namespace {

enum : uint8_t { kHasWord = 1, kHasTags = 2, kHasAll = 3 };
// The operand types a record takes as they are (a number, the empty value,
// a reference), as bits.
constexpr uint32_t kPlainTypes = 1u << SVT_NONE | 1u << SVT_INT | 1u << SVT_FLOAT | 1u << SVT_REFERENCE;
// The same, for each type byte.
struct PlainTypeTable {
  bool is[256];
};
constexpr PlainTypeTable MakePlainTypeTable() {
  PlainTypeTable t{};
  for (uint32_t type = 0; type < 32; ++type) t.is[type] = ((kPlainTypes >> type) & 1) != 0;
  return t;
}
constexpr PlainTypeTable kPlainTypeTable = MakePlainTypeTable();
constexpr const bool* kPlainType = kPlainTypeTable.is;
// Whether an opcode fits a record's byte.
bool CompactOp(uint32_t op) { return op >> 8 == 0; }
// The window's slots kept populated once the packing began.
constexpr uint32_t kKeptSlots = (64 << 10) / sizeof(ScriptInstruction);
constexpr size_t kMostCompactRecord = 10;
// Every this many instructions, where its record starts is noted
// (ScriptBuilder::Stretch): the least a stretch unpacks.
constexpr uint32_t kStretchStep = 4096;
static_assert(kMostCompactRecord <= kScriptInstructionFileSize, "a record never outgrows its instruction");

constexpr size_t CompactLength(uint8_t has) { return 2 + 4 * static_cast<size_t>((has & 1) + ((has >> 1) & 1)); }

// What a record's last byte says of where its fields lie, looked up rather
// than worked out from its bits: its length, where its tag word would lie,
// and the masks that keep a field it holds and zero one it does not.
struct RecordShape {
  uint32_t length;
  uint32_t tagsAt;
  uint32_t wordMask;
  uint32_t tagsMask;
};
constexpr RecordShape ShapeOf(uint8_t has) {
  return {static_cast<uint32_t>(CompactLength(has)), 1 + 4 * static_cast<uint32_t>(has & kHasWord),
          (has & kHasWord) != 0 ? ~0u : 0u, (has & kHasTags) != 0 ? ~0u : 0u};
}
constexpr RecordShape kRecordShapes[4] = {ShapeOf(0), ShapeOf(1), ShapeOf(2), ShapeOf(3)};

// Reads the record that ends at end and writes its instruction's 12 bytes
// at out, which may lie over the record (every field is read first);
// returns where the record starts. Without branches on which fields are
// there: both are read where they would lie (inside the populated code,
// which reaches 12 bytes past every record's start) and an absent one is
// masked to zero.
const uint8_t* UnpackRecord(const uint8_t* end, uint8_t* out) {
  const RecordShape& shape = kRecordShapes[end[-1] & kHasAll];
  const uint8_t* const p = end - shape.length;
  const uint32_t op = p[0];
  uint32_t word, tags;
  std::memcpy(&word, p + 1, 4);
  std::memcpy(&tags, p + shape.tagsAt, 4);
  word &= shape.wordMask;
  tags &= shape.tagsMask;
  std::memcpy(out, &op, 4);
  std::memcpy(out + 4, &word, 4);
  std::memcpy(out + 8, &tags, 4);
  return p;
}

}  // namespace

void ScriptBuilder::Seal() {
  const uint32_t end = std::min(pc_, codeCount_);
  if (packedCode_ == nullptr || end <= windowBase_) return;
  // The common instruction (no fix-up, a compact opcode, a plain operand)
  // is packed here with the builder's fields in locals: the bytes written
  // could alias any of them.
  const uint32_t base = windowBase_;
  ScriptInstruction* const window = code_;
  uint8_t* const packed = packedCode_;
  size_t at = compactEnd_;
  bool compact = compact_;
  // The room for every record written here is populated up front, so that
  // the loop tests nothing for it: no more than the window's instructions
  // take in their file's form, which the whole program reaches anyway.
  if (compact) Prefault(at + kMostCompactRecord * static_cast<size_t>(end - base));
  static_assert(offsetof(ScriptInstruction, op) == 0 && offsetof(ScriptInstruction, fixup) == 4 &&
                    offsetof(ScriptInstruction, operand) == 8,
                "an instruction is its opcode, its fix-up and its operand");
  for (uint32_t k = 0, n = end - base; k < n; ++k) {
    ScriptInstruction& ins = window[k];
    if (compact && (base + k) % kStretchStep == 0) stretchBounds_.push_back(at);
    // The opcode and the fix-up in one word: anything but a compact opcode
    // byte and no fix-up is past its low byte.
    uint64_t head;
    std::memcpy(&head, &ins, sizeof head);
    const uint32_t word = ins.operand.Word(), tags = ins.operand.TagWord();
    if (!compact || (head >> 8) != 0 || !kPlainType[tags & 0xFF]) {
      compactEnd_ = at;
      SealOne(base + k, ins);
      at = compactEnd_;
      compact = compact_;
      continue;
    }
    std::memset(static_cast<void*>(&ins), 0, sizeof ins);
    // Each field is written where it would go, a later one over an absent
    // one (the record's room is populated for the longest), without
    // branches on which are there.
    const uint32_t hasWord = word != 0 ? 1 : 0, hasTags = tags != 0 ? 1 : 0;
    uint8_t* const p = packed + at;
    p[0] = static_cast<uint8_t>(head);
    std::memcpy(p + 1, &word, 4);
    std::memcpy(p + 1 + 4 * hasWord, &tags, 4);
    p[1 + 4 * (hasWord + hasTags)] = static_cast<uint8_t>(hasWord * kHasWord + hasTags * kHasTags);
    at += 2 + 4 * (hasWord + hasTags);
  }
  compactEnd_ = at;
  // The window's fix-ups are noted with their instructions: the list starts
  // again for the next window, in the pages it already holds.
  fixupCount_ = 0;
  // The window's slots are all zero again for the next function: those
  // packed were cleared as they went; any past them (one that held storage
  // gives it back first).
  NoteLive();
  const uint32_t live = std::min(codeLive_, codeCount_);
  for (uint32_t k = end - base; k < live; ++k) {
    if (ScriptValue::IsOwningType(window[k].operand.Type())) window[k].operand.Clear();
    std::memset(static_cast<void*>(&window[k]), 0, sizeof window[k]);
  }
  codeLive_ = 0;
  if (base == 0 && codeFaulted_ > kKeptSlots) {
    // The program's first stretch filled the array before the packing
    // began; from here on it holds one function at a time. Its slots are
    // all zero, and those past a run go back to the system.
    platform::GiveBackPages(&window[kKeptSlots], sizeof(ScriptInstruction) * (codeFaulted_ - kKeptSlots));
    codeFaulted_ = kKeptSlots;
  }
  windowBase_ = end;
  windowRoom_ = codeCount_ - end;
  ResetEmitLimit();
  image_.LendCodeWindow(code_, windowBase_, codeCount_);
}

void ScriptBuilder::SealOne(uint32_t i, ScriptInstruction& ins) {
  bool waits = false;
  if (ins.fixup != 0) {
    // An instruction that still waits is noted with its fix-up, which
    // FixUp applies to its packed bytes.
    waits = ins.fixup <= fixupCount_ && WaitsForFixUp(ins.op);
    if (waits) {
      if (waitingCount_ >= waitingFaulted_) {
        constexpr uint32_t kRun = (64 << 10) / (3 * sizeof(uint32_t));
        const uint32_t stop = codeCount_ - waitingCount_ > kRun ? waitingCount_ + kRun : codeCount_;
        platform::PrefaultForWrite(&waiting_[3 * waitingCount_], 3 * sizeof(uint32_t) * (stop - waitingCount_));
        waitingFaulted_ = stop;
      }
      // Where the instruction lies (its record while the code is compact,
      // else its index) and the symbol itself, so that the fix-up list
      // serves the next window afresh.
      uint32_t* const entry = &waiting_[3 * waitingCount_];
      entry[0] = compact_ ? static_cast<uint32_t>(compactEnd_) : i;
      const ScriptSymbol* const symbol = fixups_[ins.fixup - 1];
      std::memcpy(&entry[1], &symbol, sizeof symbol);
      ++waitingCount_;
    }
    ins.fixup = 0;
  }
  // The file's form: the opcode, the payload word and the tag word (type,
  // mode and count as the file orders them).
  uint8_t file[kScriptInstructionFileSize];
  ScriptImageCodec::EncodeInstruction(ins, file);
  uint32_t op, word, tags;
  std::memcpy(&op, file, 4);
  std::memcpy(&word, file + 4, 4);
  std::memcpy(&tags, file + 8, 4);
  if (ScriptValue::IsOwningType(ins.operand.Type())) ins.operand.Clear();
  std::memset(static_cast<void*>(&ins), 0, sizeof ins);
  // An opcode past a byte has no compact record: the code goes to the
  // file's form from here on.
  if (compact_ && !CompactOp(op)) Unpack(i);
  if (!compact_) {
    Prefault(kScriptInstructionFileSize * (static_cast<size_t>(i) + 1));
    std::memcpy(packedCode_ + kScriptInstructionFileSize * static_cast<size_t>(i), file, kScriptInstructionFileSize);
    return;
  }
  Prefault(compactEnd_ + kMostCompactRecord);
  uint8_t* p = packedCode_ + compactEnd_;
  const bool hasWord = waits || word != 0, hasTags = waits || tags != 0;
  *p++ = static_cast<uint8_t>(op);
  std::memcpy(p, &word, 4);
  p += hasWord ? 4 : 0;
  std::memcpy(p, &tags, 4);
  p += hasTags ? 4 : 0;
  *p++ = static_cast<uint8_t>((hasWord ? kHasWord : 0) | (hasTags ? kHasTags : 0));
  compactEnd_ = static_cast<size_t>(p - packedCode_);
}

void ScriptBuilder::Unpack(uint32_t count) {
  if (!compact_) return;
  compact_ = false;
  Prefault(kScriptInstructionFileSize * static_cast<size_t>(count));
  // From the last record back: each is read whole before its instruction's
  // 12 bytes are written, which lie at or past where the record starts.
  // (The code's start in a local: the bytes written could alias the
  // builder's fields.)
  uint8_t* const packed = packedCode_;
  if (waitingCount_ != 0) {
    // The instructions that wait are noted by where their records start;
    // from here on by their index. From the last record back, as below.
    uint32_t k = waitingCount_;
    const uint8_t* at = packed + compactEnd_;
    for (uint32_t i = count; i-- > 0 && k > 0;) {
      at -= kRecordShapes[at[-1] & kHasAll].length;
      if (static_cast<size_t>(at - packed) == waiting_[3 * (k - 1)]) waiting_[3 * --k] = i;
    }
  }
  const uint8_t* end = packed + compactEnd_;
  for (uint32_t i = count; i-- > 0;)
    end = UnpackRecord(end, packed + kScriptInstructionFileSize * static_cast<size_t>(i));
  compactEnd_ = 0;
}

int32_t ScriptBuilder::AllocGlobals(uint32_t n) {
  const uint32_t count = image_.GlobalCount();
  if (static_cast<uint64_t>(globalsUsed_) + n >= count) {
    Log("ScriptVM: the global table is full (%u of %u slots used, %u more asked)\n", globalsUsed_,
        count, n);
    return -1;
  }
  uint32_t first = globalsUsed_;
  globalsUsed_ += n;
  image_.BuildGlobals(globalsUsed_);
  return static_cast<int32_t>(first);
}

ScriptInstruction* ScriptBuilder::NextInstruction(int32_t op) {
  if (!emitting_) return nullptr;
  ScriptInstruction* ins;
  // One test: past the window's room, or (wrapped) below the window.
  const uint32_t slot = pc_ - windowBase_;
  if (slot >= windowRoom_) {
    if (!emitOverflow_)
      Log("ScriptVM: the program does not fit its %u instructions\n", codeCount_);
    emitOverflow_ = true;
    ++codeOverflow_;
    scratch_.operand.Clear();
    scratch_.operand = ScriptValue(ScriptValueZero{});
    scratch_.fixup = 0;
    ins = &scratch_;
  } else {
    if (slot >= codeFaulted_) {
      // The array's pages are taken a run at a time, in one call, rather
      // than faulted in one by one as the instructions reach them.
      const size_t from = sizeof(ScriptInstruction) * static_cast<size_t>(slot);
      const size_t to = std::min(codeBytes_, (from / codeRun_ + 1) * codeRun_);
      platform::PrefaultForWrite(reinterpret_cast<char*>(code_) + from, to - from);
      codeFaulted_ = static_cast<uint32_t>(to / sizeof(ScriptInstruction));
      ResetEmitLimit();
    }
    ins = &code_[slot];
    ++pc_;
    if (slot + 1 > codeLive_) codeLive_ = slot + 1;
  }
  ins->op = op;
  last_ = ins;
  return ins;
}

ScriptInstruction* ScriptBuilder::EmitOpSlow(int32_t op, int32_t value) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesValue(op)) ins->operand.SetWord(static_cast<uint32_t>(value));
  return ins;
}

ScriptInstruction* ScriptBuilder::EmitText(int32_t op, const char* text) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesText(op)) {
    StringPool* pool = image_.MakeStrings();
    int32_t index = pool != nullptr ? pool->Add(text) : -1;
    if (index < 0) emitOverflow_ = true;
    ins->operand.SetWord(static_cast<uint32_t>(index));
  }
  return ins;
}

ScriptInstruction* ScriptBuilder::EmitPair(int32_t op, int32_t value, int32_t count) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && TakesPair(op)) {
    ins->operand.SetWord(static_cast<uint32_t>(value));
    ins->operand.SetCount(static_cast<uint16_t>(count));
  }
  return ins;
}

uint32_t ScriptBuilder::AddFixup(ScriptSymbol* symbol) {
  if (fixups_ == nullptr && code_ != nullptr && codeCount_ > 0) {
    // No more fix-ups than instructions: with the code array on the system
    // heap the list takes room for one for each, as fresh zeroed pages that
    // are faulted in only as it fills, so it never moves or is copied.
    void* p = std::calloc(codeCount_, sizeof(ScriptSymbol*));
    if (p != nullptr) {
      fixups_ = static_cast<ScriptSymbol**>(p);
      fixupCapacity_ = codeCount_;
      fixupStorage_ = FixupStorage::kHeap;
    }
  }
  if (fixupStorage_ == FixupStorage::kHeap) {
    if (fixupCount_ >= fixupCapacity_) {
      Log("ScriptVM: no room to remember the symbol %s for the fix-up\n", symbol->name);
      emitOverflow_ = true;
      return 0;
    }
    if (fixupCount_ >= fixupsFaulted_) {
      // Taken a run at a time in one call, as the code array is.
      constexpr uint32_t kRun = (64 << 10) / sizeof(ScriptSymbol*);
      const uint32_t end = fixupCapacity_ - fixupCount_ > kRun ? fixupCount_ + kRun : fixupCapacity_;
      platform::PrefaultForWrite(&fixups_[fixupCount_], sizeof(ScriptSymbol*) * (end - fixupCount_));
      fixupsFaulted_ = end;
    }
    fixups_[fixupCount_++] = symbol;
    return fixupCount_;
  }
  if (!GrowScriptPointers(image_.Block(), fixups_, fixupCapacity_, fixupCount_ + 1)) {
    Log("ScriptVM: no room to remember the symbol %s for the fix-up\n", symbol->name);
    emitOverflow_ = true;
    return 0;
  }
  fixups_[fixupCount_++] = symbol;
  return fixupCount_;
}

ScriptInstruction* ScriptBuilder::EmitSymbolSlow(int32_t op, ScriptSymbol* symbol) {
  // A function's OpEnter: the compiler is done with everything before it.
  if (op == OpEnter && emitting_ && packedCode_ != nullptr && (windowBase_ != 0 || pc_ >= packFrom_)) Seal();
  ScriptInstruction* ins = NextInstruction(op);
  if (ins == nullptr || symbol == nullptr) return ins;
  if (TakesSymbolSlot(op) || op == OpCallIndirect) {
    ins->operand.SetReference(static_cast<uint32_t>(symbol->address),
                              static_cast<uint8_t>(symbol->kind));
    int32_t count = op == OpCallIndirect ? symbol->count : symbol->frameSize;
    ins->operand.SetCount(static_cast<uint16_t>(count));
  } else if (WaitsForFixUp(op)) {
    if (ins != &scratch_) ins->fixup = AddFixup(symbol);
  }
  return ins;
}

ScriptInstruction* ScriptBuilder::EmitValueSlow(int32_t op, const ScriptValue& value) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && op == OpPushConst) ins->operand.Assign(value);
  return ins;
}

void ScriptBuilder::LendEmittedCode() {
  const uint32_t used = pc_ < codeCount_ ? pc_ : codeCount_;
  if (!CodePacked()) {
    image_.LendCode(code_, used);
    return;
  }
  // The code stays as it was packed: the check reads it a stretch at a
  // time.
  Seal();
  image_.LendPackedCode(this, used);
  SetEmitting(false);
}

const uint8_t* ScriptBuilder::Stretch(uint32_t first, uint32_t end) {
  if (!compact_) return packedCode_ + kScriptInstructionFileSize * static_cast<size_t>(first);
  // Up to the next noted record (or the code's end), so that nothing is
  // read past the stretch only to be thrown away.
  const uint32_t count = windowBase_;
  end = std::min(count, (end + kStretchStep - 1) / kStretchStep * kStretchStep);
  if (stretch_ != nullptr && first >= stretchFirst_ && end <= stretchEnd_)
    return stretch_ + kScriptInstructionFileSize * static_cast<size_t>(first - stretchFirst_);
  // What the stretch before holds from first on is kept; the rest is
  // unpacked.
  uint32_t from = first;
  if (stretch_ != nullptr && first >= stretchFirst_ && first < stretchEnd_) {
    std::memmove(stretch_, stretch_ + kScriptInstructionFileSize * static_cast<size_t>(first - stretchFirst_),
                 kScriptInstructionFileSize * static_cast<size_t>(stretchEnd_ - first));
    from = stretchEnd_;
  }
  const size_t bytes = kScriptInstructionFileSize * static_cast<size_t>(end - first);
  if (bytes > stretchBytes_) {
    void* grown = std::realloc(stretch_, std::max(bytes, 2 * stretchBytes_));
    if (grown == nullptr) {
      std::free(stretch_);
      stretch_ = nullptr;
      stretchBytes_ = 0;
      stretchFirst_ = stretchEnd_ = 0;
      return nullptr;
    }
    stretch_ = static_cast<uint8_t*>(grown);
    stretchBytes_ = std::max(bytes, 2 * stretchBytes_);
  }
  stretchFirst_ = first;
  stretchEnd_ = end;
  // From the record after the stretch back, as Unpack reads them.
  const uint8_t* at = packedCode_ + (end == count ? compactEnd_ : stretchBounds_[end / kStretchStep]);
  for (uint32_t i = end; i-- > from;)
    at = UnpackRecord(at, stretch_ + kScriptInstructionFileSize * static_cast<size_t>(i - first));
  return stretch_;
}

int ScriptBuilder::SaveInto(ChunkWriter& writer) {
  if (emitOverflow_) {
    Log("ScriptVM: image not saved, the program did not fit its image\n");
    return ChunkWriter::kWriteFailed;
  }
  const uint32_t used = pc_ < codeCount_ ? pc_ : codeCount_;
  LendEmittedCode();
  return ScriptImageCodec::SaveInto(image_, {globalsUsed_, used}, writer);
}

void ScriptBuilder::FixUpPacked() {
  Seal();
  // The records that wait lie far apart in the packed code: each is asked
  // for a few entries ahead of its turn.
  constexpr uint32_t kAhead = 16;
  for (uint32_t k = 0; k < waitingCount_; ++k) {
    if (compact_ && k + kAhead < waitingCount_) __builtin_prefetch(packedCode_ + waiting_[3 * (k + kAhead)], 1);
    // Where the operand's fields lie: in the instruction's compact record
    // (which has all of them), or in its 12 bytes.
    uint8_t* field[3];  // word, type, count (the mode stays)
    int32_t op;
    if (compact_) {
      uint8_t* const p = packedCode_ + waiting_[3 * k];
      op = p[0];
      field[0] = p + 1;
      field[1] = p + 5;
      field[2] = p + 7;
    } else {
      uint8_t* const p = packedCode_ + kScriptInstructionFileSize * static_cast<size_t>(waiting_[3 * k]);
      std::memcpy(&op, p, 4);
      field[0] = p + 4;
      field[1] = p + 8;
      field[2] = p + 10;
    }
    const ScriptSymbol* symbol;
    std::memcpy(&symbol, &waiting_[3 * k + 1], sizeof symbol);
    uint32_t word = 0;
    int32_t count = 0;
    bool counts = false;  // whether the count changes too
    switch (op) {
      case OpCall:
        word = static_cast<uint32_t>(symbol->address);
        count = symbol->count;
        counts = true;
        break;
      case OpEnter: word = static_cast<uint32_t>(symbol->frameSize - symbol->count); break;
      case OpReturn:
      case OpReturnValue: word = static_cast<uint32_t>(symbol->frameSize); break;
      case OpPushFunction:
        word = static_cast<uint32_t>(symbol->address);
        count = symbol->frameSize;
        counts = true;
        break;
      default: continue;  // as FixUp does, an operand no fix-up names stays
    }
    // As the operand's SetWord does: a value that owned storage becomes an
    // int with no count (a VM object's mark is gone from the file already).
    if (ScriptValue::IsOwningType(*field[1])) {
      *field[1] = SVT_INT;
      field[2][0] = field[2][1] = 0;
    }
    std::memcpy(field[0], &word, 4);
    if (counts) {
      const uint16_t c = static_cast<uint16_t>(count);
      std::memcpy(field[2], &c, 2);
    }
  }
  // The list is spent: its pages go back to the system before the code
  // takes its file's form, and are brought in again should more wait.
  if (waitingFaulted_ != 0) platform::GiveBackPages(waiting_, 3 * sizeof(uint32_t) * static_cast<size_t>(waitingFaulted_));
  waitingFaulted_ = 0;
  waitingCount_ = 0;
}

void ScriptBuilder::FixUp() {
  if (CodePacked()) {
    FixUpPacked();
    fixupCount_ = 0;
    for (uint32_t m = 0; m < image_.ModuleCount(); ++m)
      if (ScriptModule* module = image_.GetModule(m)) module->ResolveAddresses();
    return;
  }
  uint32_t end = pc_ < codeCount_ ? pc_ : codeCount_;
  for (uint32_t i = 0; i < end; ++i) {
    ScriptInstruction& ins = code_[i];
    if (ins.fixup == 0) continue;
    if (ins.fixup > fixupCount_ || !WaitsForFixUp(ins.op)) {
      ins.fixup = 0;
      continue;
    }
    const ScriptSymbol* symbol = fixups_[ins.fixup - 1];
    ins.fixup = 0;
    ScriptValue& operand = ins.operand;
    switch (ins.op) {
      case OpCall:
        operand.SetWord(static_cast<uint32_t>(symbol->address));
        operand.SetCount(static_cast<uint16_t>(symbol->count));
        break;
      case OpEnter:
        operand.SetWord(static_cast<uint32_t>(symbol->frameSize - symbol->count));
        break;
      case OpReturn:
      case OpReturnValue:
        operand.SetWord(static_cast<uint32_t>(symbol->frameSize));
        break;
      case OpPushFunction:
        operand.SetWord(static_cast<uint32_t>(symbol->address));
        operand.SetCount(static_cast<uint16_t>(symbol->frameSize));
        break;
      default:
        break;
    }
  }
  fixupCount_ = 0;
  for (uint32_t m = 0; m < image_.ModuleCount(); ++m)
    if (ScriptModule* module = image_.GetModule(m)) module->ResolveAddresses();
}
