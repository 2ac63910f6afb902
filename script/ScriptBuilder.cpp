#include "script/ScriptBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

bool TakesValue(int32_t op) { return op == OpNewArray || op == OpJump || op == OpStepLine; }
bool TakesText(int32_t op) {
  return op == OpPushString || op == OpPushFrame || op == OpWatchParam || op == OpWatchLocal ||
         op == OpNop;
}
bool TakesPair(int32_t op) {
  return op == OpCallNative || op == OpAssert || op == OpEnterLine || op == OpAddIndex;
}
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
  if ((code_ != nullptr && image_.Code() == code_) ||
      (packedCode_ != nullptr && image_.PackedCode() == packedCode_))
    image_.LendCode(nullptr, 0);
  for (uint32_t i = std::min(codeLive_, codeCount_); i-- > 0;) code_[i].~ScriptInstruction();
  std::free(code_);
  std::free(packedRoom_);
  std::free(waiting_);
  if (fixupStorage_ == FixupStorage::kHeap)
    std::free(fixups_);
  else
    FreeFrom(image_.Block(), fixups_);
}

bool ScriptBuilder::KeepCodePacked() {
  if (packedRoom_ != nullptr) return true;
  if (code_ == nullptr || pc_ != 1 || codeLive_ > 1 || fixupCount_ != 0) return false;
  // Room for the code and, ahead of it, a gap for the bytes the compiled
  // file holds before the code (the globals and the strings), so that the
  // file can be written around the code where it lies. Only what is
  // written is ever populated.
  const size_t code = kScriptInstructionFileSize * static_cast<size_t>(codeCount_);
  const size_t gap = code / 2 + (size_t{64} << 10);
  void* room = std::calloc(gap + code, 1);
  void* waiting = std::calloc(codeCount_, 3 * sizeof(uint32_t));
  if (room == nullptr || waiting == nullptr) {
    std::free(room);
    std::free(waiting);
    return false;
  }
  packedRoom_ = static_cast<uint8_t*>(room);
  packedGap_ = gap;
  packedBytes_ = gap + code;
  packedCode_ = packedRoom_ + gap;
  waiting_ = static_cast<uint32_t*>(waiting);
  compact_ = true;
  return true;
}

void ScriptBuilder::Prefault(size_t to) {
  if (to <= packedFaulted_) return;
  // Populated a run at a time, as the array is.
  const size_t run = std::max(to, std::min(packedBytes_ - packedGap_, (to / codeRun_ + 1) * codeRun_));
  platform::PrefaultForWrite(packedCode_ + packedFaulted_, run - packedFaulted_);
  packedFaulted_ = run;
}

// A compact record: the opcode byte, then the fields of the file's form that
// are not zero (payload word 4 bytes, type 1, mode 1, count 2), then a byte
// that says which are there, so that the records can be read from the last
// back. An instruction that waits for its fix-up has every field, at fixed
// places for FixUp. A record is at most 10 bytes: unpacked from the last
// back, instruction i's 12 bytes never reach a record before it.
namespace {

enum : uint8_t { kHasWord = 1, kHasType = 2, kHasMode = 4, kHasCount = 8, kHasAll = 15 };
constexpr uint32_t kMostCompactOp = 0xFF;
constexpr size_t kMostCompactRecord = 10;
static_assert(kMostCompactRecord <= kScriptInstructionFileSize, "a record never outgrows its instruction");

size_t CompactLength(uint8_t has) {
  return 2 + ((has & kHasWord) ? 4 : 0) + ((has & kHasType) ? 1 : 0) + ((has & kHasMode) ? 1 : 0) +
         ((has & kHasCount) ? 2 : 0);
}

}  // namespace

void ScriptBuilder::Seal() {
  const uint32_t end = std::min(pc_, codeCount_);
  if (packedCode_ == nullptr || end <= windowBase_) return;
  for (uint32_t i = windowBase_; i < end; ++i) {
    ScriptInstruction& ins = code_[i - windowBase_];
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
        waiting_[3 * waitingCount_] = i;
        waiting_[3 * waitingCount_ + 1] = static_cast<uint32_t>(compactEnd_);
        waiting_[3 * waitingCount_ + 2] = ins.fixup;
        ++waitingCount_;
      }
      ins.fixup = 0;
    }
    uint8_t file[kScriptInstructionFileSize];
    ScriptImageCodec::EncodeInstruction(ins, file);
    uint32_t op;
    std::memcpy(&op, file, 4);
    // An opcode past a byte has no compact record: the code goes to the
    // file's form from here on.
    if (compact_ && op >= kMostCompactOp) Unpack(i);
    if (!compact_) {
      const size_t at = kScriptInstructionFileSize * static_cast<size_t>(i);
      Prefault(at + kScriptInstructionFileSize);
      std::memcpy(packedCode_ + at, file, kScriptInstructionFileSize);
      continue;
    }
    Prefault(compactEnd_ + kMostCompactRecord);
    uint8_t* p = packedCode_ + compactEnd_;
    uint8_t has = kHasAll;
    if (!waits) {
      has = 0;
      if (file[4] | file[5] | file[6] | file[7]) has |= kHasWord;
      if (file[8]) has |= kHasType;
      if (file[9]) has |= kHasMode;
      if (file[10] | file[11]) has |= kHasCount;
    }
    *p++ = static_cast<uint8_t>(op);
    if (has & kHasWord) {
      std::memcpy(p, file + 4, 4);
      p += 4;
    }
    if (has & kHasType) *p++ = file[8];
    if (has & kHasMode) *p++ = file[9];
    if (has & kHasCount) {
      std::memcpy(p, file + 10, 2);
      p += 2;
    }
    *p++ = has;
    compactEnd_ = static_cast<size_t>(p - packedCode_);
  }
  windowBase_ = end;
  image_.LendCodeWindow(code_, windowBase_, codeCount_);
}

void ScriptBuilder::Unpack(uint32_t count) {
  if (!compact_) return;
  compact_ = false;
  Prefault(kScriptInstructionFileSize * static_cast<size_t>(count));
  // From the last record back: each is read whole before its instruction's
  // 12 bytes are written, which lie at or past where the record starts.
  size_t end = compactEnd_;
  for (uint32_t i = count; i-- > 0;) {
    const uint8_t has = packedCode_[end - 1];
    const size_t start = end - CompactLength(has);
    const uint8_t* p = packedCode_ + start;
    uint8_t file[kScriptInstructionFileSize] = {};
    file[0] = *p++;
    if (has & kHasWord) {
      std::memcpy(file + 4, p, 4);
      p += 4;
    }
    if (has & kHasType) file[8] = *p++;
    if (has & kHasMode) file[9] = *p++;
    if (has & kHasCount) std::memcpy(file + 10, p, 2);
    std::memcpy(packedCode_ + kScriptInstructionFileSize * static_cast<size_t>(i), file, kScriptInstructionFileSize);
    end = start;
  }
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
  if (code_ == nullptr || pc_ >= codeCount_ || pc_ < windowBase_) {
    if (!emitOverflow_)
      Log("ScriptVM: the program does not fit its %u instructions\n", codeCount_);
    emitOverflow_ = true;
    ++codeOverflow_;
    scratch_.operand.Clear();
    scratch_.operand = ScriptValue(ScriptValueZero{});
    scratch_.fixup = 0;
    ins = &scratch_;
  } else {
    const uint32_t slot = pc_ - windowBase_;
    if (slot >= codeFaulted_) {
      // The array's pages are taken a run at a time, in one call, rather
      // than faulted in one by one as the instructions reach them.
      const size_t from = sizeof(ScriptInstruction) * static_cast<size_t>(slot);
      const size_t to = std::min(codeBytes_, (from / codeRun_ + 1) * codeRun_);
      platform::PrefaultForWrite(reinterpret_cast<char*>(code_) + from, to - from);
      codeFaulted_ = static_cast<uint32_t>(to / sizeof(ScriptInstruction));
    }
    ins = &code_[slot];
    if (slot < codeLive_ && packedCode_ != nullptr) {
      // A window slot an earlier function used: fresh again.
      ins->~ScriptInstruction();
      new (ins) ScriptInstruction();
    }
    ++pc_;
    if (slot + 1 > codeLive_) codeLive_ = slot + 1;
  }
  ins->op = op;
  last_ = ins;
  return ins;
}

ScriptInstruction* ScriptBuilder::EmitOp(int32_t op, int32_t value) {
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

ScriptInstruction* ScriptBuilder::EmitSymbol(int32_t op, ScriptSymbol* symbol) {
  // A function's OpEnter: the compiler is done with everything before it.
  if (op == OpEnter && emitting_ && packedCode_ != nullptr) Seal();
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

ScriptInstruction* ScriptBuilder::EmitValue(int32_t op, const ScriptValue& value) {
  ScriptInstruction* ins = NextInstruction(op);
  if (ins != nullptr && op == OpPushConst) ins->operand.Assign(value);
  return ins;
}

void ScriptBuilder::LendEmittedCode() {
  const uint32_t used = pc_ < codeCount_ ? pc_ : codeCount_;
  if (packedCode_ == nullptr) {
    image_.LendCode(code_, used);
    return;
  }
  Seal();
  Unpack(windowBase_);
  image_.LendPackedCode(packedCode_, used);
  emitting_ = false;
}

int ScriptBuilder::SaveOverCode(ChunkWriter& writer) {
  if (emitOverflow_) {
    Log("ScriptVM: image not saved, the program did not fit its image\n");
    return ChunkWriter::kWriteFailed;
  }
  const uint32_t used = pc_ < codeCount_ ? pc_ : codeCount_;
  if (packedCode_ != nullptr) {
    // The code is in the file's form already: the file is written around
    // it.
    Seal();
    Unpack(windowBase_);
    image_.LendPackedCode(packedCode_, used);
    const int result = ScriptImageCodec::SavePackedOver(image_, {globalsUsed_, used}, writer, packedRoom_,
                                                        packedGap_, packedBytes_);
    image_.LendCode(nullptr, 0);
    emitting_ = false;
    return result;
  }
  // The compiler's operands are numbers, indices and addresses; should one
  // hold storage, the array is left whole to be taken apart and the file
  // is written into fresh room.
  const uint32_t live = std::min(codeLive_, codeCount_);
  ScriptInstruction* room = code_;
  for (uint32_t i = 0; i < live && room != nullptr; ++i)
    if (code_[i].operand.OwnsStorage()) room = nullptr;
  const int result = ScriptImageCodec::SaveOverCode(image_, {globalsUsed_, used}, writer, room,
                                                    room != nullptr ? codeBytes_ : 0);
  if (room != nullptr) {
    // The array holds (part of) the file now, nothing to take apart.
    codeLive_ = 0;
    if (image_.Code() == code_) image_.LendCode(nullptr, 0);
    emitting_ = false;
  }
  return result;
}

void ScriptBuilder::FixUpPacked() {
  Seal();
  for (uint32_t k = 0; k < waitingCount_; ++k) {
    // Where the operand's fields lie: in the instruction's compact record
    // (which has all of them), or in its 12 bytes.
    uint8_t* field[4];  // word, type, mode, count
    int32_t op;
    if (compact_) {
      uint8_t* const p = packedCode_ + waiting_[3 * k + 1];
      op = p[0];
      field[0] = p + 1;
      field[1] = p + 5;
      field[2] = p + 6;
      field[3] = p + 7;
    } else {
      uint8_t* const p = packedCode_ + kScriptInstructionFileSize * static_cast<size_t>(waiting_[3 * k]);
      std::memcpy(&op, p, 4);
      field[0] = p + 4;
      field[1] = p + 8;
      field[2] = p + 9;
      field[3] = p + 10;
    }
    const ScriptSymbol* symbol = fixups_[waiting_[3 * k + 2] - 1];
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
      default: break;
    }
    // As the operand's SetWord does: a value that owned storage becomes an
    // int with no count (a VM object's mark is gone from the file already).
    if (ScriptValue::IsOwningType(*field[1])) {
      *field[1] = SVT_INT;
      field[3][0] = field[3][1] = 0;
    }
    std::memcpy(field[0], &word, 4);
    if (counts) {
      const uint16_t c = static_cast<uint16_t>(count);
      std::memcpy(field[3], &c, 2);
    }
  }
  waitingCount_ = 0;
}

void ScriptBuilder::FixUp() {
  if (packedCode_ != nullptr) {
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
