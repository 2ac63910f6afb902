// The compiled script file (".bxe"): a compressed chunk container whose root
// chunk 2 holds, in this order, the globals (3), the string pool (4: texts 17,
// offsets 18), the code (6), the modules (5: module 32, entry 48, parameters
// 49, address 50) and the native records (7: native 64, argument count 65).
//
// Loading reads the whole file into a staging image first and checks every
// count against the bytes present and the load limits, every index that the
// code holds against the tables it names, and every entry address against the
// code. Only a file that passes is applied to the live image, so a damaged or
// crafted file changes nothing.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <cstring>
#include <vector>

#include "core/BlockMemory.h"
#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "platform/PageAdvice.h"
#include "script/ModuleEntry.h"
#include "script/ScriptModule.h"
#include "script/ScriptNamesFile.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptPackedCode.h"
#include "script/ScriptImage.h"
#include "script/ScriptImageCodec.h"
#include "script/ScriptTables.h"
#include "script/StringPool.h"

namespace {

// Save and load share these chunk ids, so changing one changes the file form on both sides at
// once, and files written with the old value no longer match what the reader looks for.
enum : uint32_t {
  kChunkRoot = 2,
  kChunkGlobals = 3,
  kChunkStrings = 4,
  kChunkModules = 5,
  kChunkCode = 6,
  kChunkNatives = 7,
  kChunkStringText = 17,
  kChunkStringOffsets = 18,
  kChunkModule = 32,
  kChunkEntry = 48,
  kChunkEntryParams = 49,
  kChunkEntryAddress = 50,
  kChunkNative = 64,
  kChunkNativeArgs = 65,
};

// The smallest a global can take in the file: its type word and one more.
constexpr size_t kMinGlobalBytes = 8;

// Copies the word's four bytes in host byte order, so p needs no alignment.
void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// An instruction's 12 bytes in the file (ScriptInstruction.h). Every field
// is read before the first byte is written: p may overlap the instruction.
void ScriptImageCodec::EncodeInstruction(const ScriptInstruction& ins, uint8_t* p) {
  // The twelve bytes are laid out as opcode at 0, operand word at 4, type at 8, mode at 9 and
  // count at 10, and DecodeInstruction reads them back in that layout.
  const uint32_t op = static_cast<uint32_t>(ins.op);
  const uint32_t word = ins.operand.ExportWord();
  const uint8_t type = ins.operand.Type();
  // A VM object's mode goes out as 0 whatever Mode() returns; any other operand keeps its own
  // mode.
  const uint8_t mode = ins.operand.IsVmObject() ? 0 : ins.operand.Mode();
  const uint16_t count = ins.operand.Count();
  PutU32(p, op);
  PutU32(p + 4, word);
  p[8] = type;
  p[9] = mode;
  std::memcpy(p + 10, &count, 2);
}

namespace {

// Opcodes whose operand word is a code address. CheckAgainst lets these reach one past the last
// instruction, unlike entry addresses.
bool JumpsTo(int32_t op) {
  return op == OpCall || op == OpPushFunction || op == OpJump || op == OpJumpIfZero ||
         op == OpJumpIfNotZero;
}
// Opcodes whose operand word is an index into the string pool.
bool NamesPoolTextInPayload(int32_t op) {
  return op == OpPushString || op == OpPushFrame || op == OpWatchParam || op == OpWatchLocal;
}
// Opcodes that keep their string pool index in the operand's count, not in its word.
bool NamesPoolTextInCount(int32_t op) { return op == OpAssert || op == OpEnterLine; }
// Opcodes whose operand may name a variable slot. CheckAgainst bounds the word against the globals
// only when the operand is a global reference.
bool NamesSlot(int32_t op) {
  return op == OpPushVar || op == OpPushIndexed || op == OpPushArray || op == OpCallIndirect ||
         op == OpStore || op == OpStoreIndexed;
}

}  // namespace

// --- saving ---

int ScriptImageCodec::Save(const ScriptImage& image, ScriptImageExtent extent, const char* path) {
  // The writer works in the image's own memory block. The result is either the open error or what
  // Close returns.
  ChunkWriter writer(image.Block());
  int rc = writer.Open(path, 1, 0);
  if (rc != 0) return rc;
  SaveInto(image, extent, writer);
  return writer.Close();
}

// On success *out is a system-heap buffer the caller frees with std::free. It is either the
// writer's own buffer, taken over, or a malloc'd copy of it.
int ScriptImageCodec::SaveToMemory(const ScriptImage& image, ScriptImageExtent extent, void** out,
                                   size_t* size, bool compress, MemoryBlock* workBlock) {
  *out = nullptr;
  *size = 0;
  ChunkWriter writer(workBlock);
  int rc = writer.Open("memory.bxe", compress ? 1 : 0, 1);
  if (rc != 0) return rc;
  SaveInto(image, extent, writer);
  // Compression runs once, over the finished container, after every chunk is written.
  if (compress) writer.Compress();
  if (writer.Failed() || writer.GetBuffer() == nullptr) {
    writer.Close();
    return ChunkWriter::kWriteFailed;
  }
  *size = writer.GetSize();
  if (!compress && workBlock == nullptr) {
    // The plain container's own buffer is on the system heap already.
    *out = writer.TakeBuffer();
    // If the take yields nothing, control falls through to the copy below.
    if (*out != nullptr) return writer.Close();
  }
  *out = std::malloc(*size ? *size : 1);
  if (*out == nullptr) {
    writer.Close();
    return ChunkWriter::kWriteFailed;
  }
  std::memcpy(*out, writer.GetBuffer(), *size);
  return writer.Close();
}

// The code chunk's count and instructions: of an image being built, up to
// the emit index, instruction 0 included.
int ScriptImageCodec::SaveCode(const ScriptImage& image, uint32_t instructions, ChunkWriter& writer) {
  writer.WriteInt(static_cast<int32_t>(instructions));
  // With the 12-byte form, 1000 instructions make 12000 bytes, and the writer is told that total
  // before any of them is produced.
  const size_t codeBytes = static_cast<size_t>(instructions) * kScriptInstructionFileSize;
  if (image.packed_ != nullptr) {
    // Packed code is read a stretch at a time, in the file's form: a
    // packing file writer reads it as it packs, so the whole program never
    // takes that form at once.
    ScriptPackedCode* const code = image.packed_;
    // Each call serves up to 4096 instructions, starting at the instruction where the writer's
    // byte offset falls. With 10000 instructions, offset 49152 gives first 4096, end 8192 and
    // 49152 bytes. Offset 98304 gives first 8192, end 10000 and 21696 bytes.
    writer.WriteFromSource(codeBytes, [code, instructions](size_t offset, size_t* length) -> const uint8_t* {
      constexpr uint32_t kStretch = 4096;
      const uint32_t first = static_cast<uint32_t>(offset / kScriptInstructionFileSize);
      const uint32_t end = instructions - first < kStretch ? instructions : first + kStretch;
      *length = kScriptInstructionFileSize * static_cast<size_t>(end - first);
      return code->Stretch(first, end);
    });
    // Write failures are not reported here; they show in writer.Failed(), which SaveInto checks at
    // the end.
    return 0;
  }
  // Encoded a run at a time through a small buffer into the container,
  // grown once for all of them.
  writer.Reserve(codeBytes + 64);
  constexpr uint32_t kRun = 1024;
  // The buffer holds 1024 instructions and sits on the stack, so it takes 12 KiB of stack with the
  // 12-byte form.
  uint8_t run[kRun * kScriptInstructionFileSize];
  for (uint32_t first = 0; first < instructions; first += kRun) {
    // The last run may be short. For example, 2500 instructions go out as runs of 1024, 1024 and
    // 452.
    const uint32_t n = instructions - first < kRun ? instructions - first : kRun;
    for (uint32_t i = 0; i < n; ++i)
      EncodeInstruction(image.code_[first + i], &run[static_cast<size_t>(i) * kScriptInstructionFileSize]);
    writer.WriteBytes(run, static_cast<size_t>(n) * kScriptInstructionFileSize);
  }
  return 0;
}

// Writes the root chunk with its five children in a fixed order. Each counted list is a count,
// then its items, then a WriteEnd marker, which the Read methods consume with ReadEnd. Apart from
// an early return from SaveCode, the result is whether the writer failed anywhere.
int ScriptImageCodec::SaveInto(const ScriptImage& image, ScriptImageExtent extent, ChunkWriter& writer) {
  writer.BeginChunk(kChunkRoot);

  // Globals: of an image being built, the slots reserved, not the table's
  // capacity.
  writer.BeginChunk(kChunkGlobals);
  // The extent caps the globals at what the image holds, and BuildGlobals runs for that many
  // before the loop reads globals_.
  const uint32_t globals = std::min(extent.globals, image.globalCount_);
  image.BuildGlobals(globals);
  writer.WriteInt(static_cast<int32_t>(globals));
  {
    // The raw words go through a run buffer, a texts' bytes straight on:
    // the bytes are those of one write each.
    uint8_t run[4096];
    size_t used = 0;
    // Words are batched 1024 to a flush, since 4096 bytes hold 1024 four-byte words.
    auto put = [&](uint32_t word) {
      if (used + 4 > sizeof run) {
        writer.WriteBytes(run, used);
        used = 0;
      }
      PutU32(run + used, word);
      used += 4;
    };
    // Each global goes out as its type word, followed either by its export word or by a length
    // word and the text.
    for (uint32_t i = 0; i < globals; ++i) {
      const ScriptValue& v = image.globals_[i];
      put(v.Type());
      if (v.Type() == SVT_STRING) {
        const char* text = v.Text();
        // The length counts the terminator. For example, "abc" is written as length 4 and four
        // bytes, which is what ReadGlobals' terminator check expects.
        uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
        put(length);
        // The buffered words are flushed before the text, so the file keeps the order type,
        // length, text.
        writer.WriteBytes(run, used);
        used = 0;
        writer.WriteBytes(text, length);
      } else {
        put(v.ExportWord());
      }
    }
    if (used != 0) writer.WriteBytes(run, used);
  }
  writer.WriteEnd();
  writer.EndChunk();

  writer.BeginChunk(kChunkStrings);
  writer.BeginChunk(kChunkStringText);
  const StringPool* pool = image.pool_;
  // An image without a pool writes zero bytes and zero strings, in two chunks that are still
  // present.
  uint32_t bytes = pool ? pool->BytesUsed() : 0;
  writer.WriteInt(static_cast<int32_t>(bytes));
  // The texts are read where they lie, as the code is.
  if (bytes) writer.WriteFromSource(bytes, ChunkWriter::Whole(pool->Buffer(), bytes));
  writer.WriteEnd();
  writer.EndChunk();
  writer.BeginChunk(kChunkStringOffsets);
  uint32_t strings = pool ? pool->Count() : 0;
  writer.WriteInt(static_cast<int32_t>(strings));
  // The offsets go out as raw 32-bit words in host order, and ReadStrings copies them back the
  // same way.
  if (strings) writer.WriteBytes(pool->Offsets(), sizeof(uint32_t) * strings);
  writer.WriteEnd();
  writer.EndChunk();
  writer.EndChunk();

  // Code: of an image being built, up to the emit index, instruction 0
  // included.
  writer.BeginChunk(kChunkCode);
  // The extent also caps the instructions written at the image's code count.
  const int rc = SaveCode(image, std::min(extent.instructions, image.codeCount_), writer);
  if (rc != 0) return rc;
  writer.WriteEnd();
  writer.EndChunk();

  writer.BeginChunk(kChunkModules);
  // A null module slot still gets a chunk, with an empty name and zero entries, so the module
  // count always matches the chunks that follow it. Entries are handled the same way.
  writer.WriteInt(static_cast<int32_t>(image.moduleCount_));
  for (uint32_t m = 0; m < image.moduleCount_; ++m) {
    const ScriptModule* module = image.modules_[m];
    writer.BeginChunk(kChunkModule, module ? module->Name() : "");
    uint32_t entries = module ? module->EntryCount() : 0;
    writer.WriteInt(static_cast<int32_t>(entries));
    for (uint32_t e = 0; e < entries; ++e) {
      const ModuleEntry* entry = module->Entry(e);
      writer.BeginChunk(kChunkEntry, entry ? entry->Name() : "");
      writer.BeginChunk(kChunkEntryParams);
      int32_t params = entry ? entry->ParamCount() : 0;
      writer.WriteInt(params);
      // The parameter count is always written, but the types only when it is positive.
      if (params > 0) writer.WriteBytes(entry->ParamTypes(), sizeof(int32_t) * params);
      writer.WriteEnd();
      writer.EndChunk();
      writer.BeginChunk(kChunkEntryAddress);
      // The address is a bare word with no end marker, and ReadModules reads it with ReadU32.
      writer.WriteU32(entry ? entry->Address() : 0);
      writer.EndChunk();
      writer.EndChunk();
    }
    writer.WriteEnd();
    writer.EndChunk();
  }
  writer.WriteEnd();
  writer.EndChunk();

  writer.BeginChunk(kChunkNatives);
  writer.WriteInt(static_cast<int32_t>(image.nativeCount_));
  for (uint32_t n = 0; n < image.nativeCount_; ++n) {
    const NativeFunction* native = image.natives_[n];
    writer.BeginChunk(kChunkNative, native ? native->Name() : "");
    writer.BeginChunk(kChunkNativeArgs);
    // The argument count is a bare word, and ReadNatives reads it back as a signed 32-bit value.
    writer.WriteU32(static_cast<uint32_t>(native ? native->ArgCount() : 0));
    writer.EndChunk();
    writer.EndChunk();
  }
  writer.WriteEnd();
  writer.EndChunk();

  writer.EndChunk();
  return writer.Failed() ? ChunkWriter::kWriteFailed : 0;
}

// --- loading ---

int ScriptImageCodec::Load(ScriptImage& image, const ScriptLoadLimits& limits, const char* path,
                           ScriptFileKey* key) {
  // The reader works in the image's memory block, as the writer does when saving.
  ChunkReader reader(image.Block());
  int rc = reader.Open(path);
  if (rc != 0) {
    // A return of 1 is passed back without a log line; every other open failure is logged.
    if (rc != 1) Log("ScriptVM: %s is not a compiled script\n", path ? path : "");
    return rc;
  }
  // The key is taken once the file has loaded: a large container is
  // brought in whole only when its walk held.
  const int loaded = LoadFrom(image, limits, reader, path);
  if (loaded == 0 && key != nullptr) {
    const uint8_t* data = reader.ContainerData();
    if (data == nullptr) return ChunkReader::kDamaged;
    *key = ScriptFileKey::Of(data, reader.ContainerSize());
  }
  return loaded;
}

int ScriptImageCodec::LoadFromMemory(ScriptImage& image, const ScriptLoadLimits& limits,
                                     const void* data, size_t size, const char* label) {
  // A null data pointer is opened as an empty buffer over a static byte, so the reader is never
  // handed null.
  static const uint8_t kNothing = 0;
  if (label == nullptr) label = "memory";
  ChunkReader reader(image.Block());
  int rc = reader.Open(label, nullptr, data ? data : &kNothing, data ? size : 0);
  if (rc != 0) {
    Log("ScriptVM: %s is not a compiled script\n", label);
    return rc;
  }
  return LoadFrom(image, limits, reader, label);
}

int ScriptImageCodec::LoadFrom(ScriptImage& live, const ScriptLoadLimits& limits,
                               ChunkReader& reader, const char* label) {
  if (label == nullptr) label = "";
  // Loading works on whole tables.
  live.BuildGlobals(live.globalCount_);
  // The staging image shares the live block, so the tables Apply moves across were allocated where
  // live expects them.
  ScriptImage staged(live.Block());
  // Found records which top-level chunks appeared. A table whose chunk is absent keeps live's
  // version in both CheckAgainst and Apply.
  Found found;

  // A root with any other id fails the read. Every later step checks Failed, so nothing more is
  // taken from the file.
  if (reader.EnterChunk() && reader.GetChunkId() != kChunkRoot)
    reader.Fail("root chunk %u, a compiled script's is %u", reader.GetChunkId(), kChunkRoot);
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    uint32_t id = reader.GetChunkId();
    bool* seen = nullptr;
    switch (id) {
      case kChunkGlobals: seen = &found.globals; break;
      case kChunkStrings: seen = &found.strings; break;
      case kChunkCode: seen = &found.code; break;
      case kChunkModules: seen = &found.modules; break;
      case kChunkNatives: seen = &found.natives; break;
      default: break;  // other chunks are skipped
    }
    // A second chunk of the same kind fails the whole load rather than replacing the first.
    if (seen != nullptr && *seen) {
      reader.Fail("chunk %u appears twice", id);
    } else if (seen != nullptr) {
      *seen = true;
      switch (id) {
        case kChunkGlobals: ReadGlobals(staged, limits, reader); break;
        case kChunkStrings: ReadStrings(staged, limits, reader); break;
        case kChunkCode: ReadCode(staged, limits, reader); break;
        case kChunkModules: ReadModules(staged, limits, reader); break;
        case kChunkNatives: ReadNatives(staged, limits, reader); break;
        default: break;
      }
    }
    // LeaveChunk runs for each chunk, including skipped and partly read ones, so the walk resumes
    // at the next sibling.
    reader.LeaveChunk();
  }
  reader.LeaveChunk();

  // The short-circuit order matters here. Apply runs only after the read and the reference checks
  // have both passed, and all three failures give the same result with live untouched.
  if (reader.Failed() || !CheckAgainst(staged, found, live, reader) || !Apply(live, staged, found)) {
    Log("ScriptVM: %s rejected, the loaded program is unchanged\n", label);
    return kLoadDamaged;
  }
  return 0;
}

bool ScriptImageCodec::ReadGlobals(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader) {
  // Each global needs at least 8 bytes. For example, a count of 100 fails unless 800 bytes remain,
  // and it also fails when it is above maxGlobals.
  uint32_t n = reader.ReadCount(kMinGlobalBytes, limits.maxGlobals, "global");
  if (reader.Failed()) return false;
  // A count of 0 is allowed and may leave globals_ null, which the next check accepts.
  staged.globals_ = NewScriptValues(staged.block_, n);
  if (n != 0 && staged.globals_ == nullptr) {
    reader.Fail("no memory for %u globals", n);
    return false;
  }
  staged.globalCount_ = n;
  // Every slot is allocated here, so the built count equals the table's count.
  staged.globalsBuilt_ = n;
  for (uint32_t i = 0; i < n && !reader.Failed(); ++i) {
    // Only the type word's low byte is kept as the type.
    uint8_t type = static_cast<uint8_t>(reader.ReadU32());
    if (type == SVT_STRING) {
      // The length is a raw word here, not an int item.
      uint32_t length = reader.ReadU32();
      // The length is checked against the limit and the remaining bytes before anything is read in
      // place.
      if (!reader.Failed() && (length > limits.maxTextGlobal || length > reader.Remaining())) {
        reader.Fail("the text of global %u claims %u bytes", i, length);
        break;
      }
      const uint8_t* text = reader.ReadInPlace(length);
      if (reader.Failed()) break;
      // A zero length fails too, since there is then no byte to hold the terminator.
      if (length == 0 || text[length - 1] != 0) {
        reader.Fail("the text of global %u does not end with its terminator", i);
        break;
      }
      staged.globals_[i].SetString(reinterpret_cast<const char*>(text));
    } else {
      // Other types are taken through SetUntrusted with a fresh mode and a count of 0, whatever
      // the type word said.
      staged.globals_[i].SetUntrusted(type, SCRIPT_MODE_FRESH, 0, reader.ReadU32());
    }
  }
  reader.ReadEnd();
  return !reader.Failed();
}

// The text and offsets chunks may come in either order, and other ids inside are skipped. Validate
// then checks the two arrays together before the pool adopts them.
bool ScriptImageCodec::ReadStrings(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader) {
  char* text = nullptr;
  uint32_t bytes = 0;
  uint32_t* offsets = nullptr;
  uint32_t count = 0;
  bool haveText = false, haveOffsets = false;
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    uint32_t id = reader.GetChunkId();
    if (id == kChunkStringText || id == kChunkStringOffsets) {
      bool& have = id == kChunkStringText ? haveText : haveOffsets;
      if (have) {
        reader.Fail("string pool chunk %u appears twice", id);
      } else if (id == kChunkStringText) {
        have = true;
        // Each pool byte counts as one byte, so the claimed size can't exceed the bytes present.
        bytes = reader.ReadCount(1, limits.maxStringBytes, "string pool byte");
        if (!reader.Failed() && bytes != 0) {
          text = static_cast<char*>(AllocFrom(staged.block_, bytes));
          if (text == nullptr)
            reader.Fail("no memory for %u string pool bytes", bytes);
          else
            reader.ReadBytes(text, bytes);
        }
        reader.ReadEnd();
      } else {
        have = true;
        // Each offset is four bytes, so a count of 1000 needs 4000 bytes present.
        count = reader.ReadCount(4, limits.maxStrings, "string");
        if (!reader.Failed() && count != 0) {
          offsets = static_cast<uint32_t*>(AllocFrom(staged.block_, sizeof(uint32_t) * count));
          if (offsets == nullptr)
            reader.Fail("no memory for %u string offsets", count);
          else
            reader.ReadBytes(offsets, sizeof(uint32_t) * count);
        }
        reader.ReadEnd();
      }
    }
    reader.LeaveChunk();
  }
  if (!reader.Failed()) {
    // Validate also runs when either chunk was missing, with a null array and a zero size for that
    // part.
    const char* wrong = StringPool::Validate(text, bytes, offsets, count);
    if (wrong != nullptr) reader.Fail("string pool: %s", wrong);
  }
  if (reader.Failed()) {
    FreeFrom(staged.block_, text);
    FreeFrom(staged.block_, offsets);
    return false;
  }
  StringPool* pool = staged.MakeStrings();
  if (pool == nullptr) {
    FreeFrom(staged.block_, text);
    FreeFrom(staged.block_, offsets);
    reader.Fail("no memory for the string pool");
    return false;
  }
  // The pool takes over both arrays; after this they are not freed here.
  pool->Adopt(text, bytes, offsets, count);
  return true;
}

bool ScriptImageCodec::ReadCode(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader) {
  uint32_t n = reader.ReadCount(kScriptInstructionFileSize, limits.maxCode, "instruction");
  // The whole code is read in place, so the file bytes stay in the reader's buffer while each
  // instruction is decoded from them.
  const uint8_t* data = reader.ReadInPlace(static_cast<size_t>(n) * kScriptInstructionFileSize);
  if (reader.Failed()) return false;
  if (n != 0) {
    void* p = AllocFrom(staged.block_, sizeof(ScriptInstruction) * static_cast<size_t>(n));
    if (p == nullptr) {
      reader.Fail("no memory for %u instructions", n);
      return false;
    }
    staged.code_ = static_cast<ScriptInstruction*>(p);
    // Marked as owned, so the staging image, and after Apply the live one, treat this array as
    // their own allocation.
    staged.codeStorage_ = ScriptImage::CodeStorage::kOwned;
    // Every instruction is written: a large array is brought in whole rather
    // than faulted in page by page.
    const size_t bytes = sizeof(ScriptInstruction) * static_cast<size_t>(n);
    // The threshold is 64 KiB of decoded instructions, measured in memory form, not in file form.
    if (bytes >= (size_t{64} << 10)) platform::PrefaultForWrite(p, bytes);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* q = data + static_cast<size_t>(i) * kScriptInstructionFileSize;
      // Each slot is constructed with placement new before it is decoded, since AllocFrom returns
      // raw memory.
      DecodeInstruction(q, *new (&staged.code_[i]) ScriptInstruction());
    }
  }
  staged.codeCount_ = n;
  // The code window is noted only after code_ and codeCount_ both hold their new values.
  staged.NoteCodeWindow();
  reader.ReadEnd();
  return !reader.Failed();
}

bool ScriptImageCodec::ReadModules(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader) {
  // Each module takes at least one minimal chunk, which bounds the count by the bytes present as
  // well as by maxModules.
  uint32_t m = reader.ReadCount(kMinChunkSize, limits.maxModules, "module");
  if (reader.Failed()) return false;
  if (!staged.GrowModules(m)) {
    reader.Fail("no memory for %u modules", m);
    return false;
  }
  for (uint32_t i = 0; i < m && !reader.Failed(); ++i) {
    // A list that ends before the counted number of module chunks fails here rather than reading
    // past its end.
    if (reader.AtEnd()) {
      reader.Fail("module %u of %u is missing", i, m);
      break;
    }
    reader.EnterChunk();
    if (!reader.Failed() && reader.GetChunkId() != kChunkModule)
      reader.Fail("chunk %u where module %u should be", reader.GetChunkId(), i);
    ScriptModule* module = nullptr;
    if (!reader.Failed()) {
      // The module is named after its chunk; if it can't be created or added, it is destroyed and
      // the load fails.
      module = ScriptModule::Create(staged.block_, reader.GetChunkName());
      if (module == nullptr || staged.AddModule(module) < 0) {
        ScriptModule::Destroy(module);
        module = nullptr;
        reader.Fail("no memory for module %u", i);
      }
    }
    // The entry count is read even when the module failed; the reader's failed state keeps the
    // loop below from running.
    uint32_t e = reader.ReadCount(kMinChunkSize, limits.maxEntries, "entry");
    if (module != nullptr && !reader.Failed() && !module->Reserve(e))
      reader.Fail("no memory for %u entries", e);
    for (uint32_t j = 0; j < e && !reader.Failed(); ++j) {
      if (reader.AtEnd()) {
        reader.Fail("entry %u of %u of module %s is missing", j, e, module->Name());
        break;
      }
      reader.EnterChunk();
      if (!reader.Failed() && reader.GetChunkId() != kChunkEntry)
        reader.Fail("chunk %u where entry %u should be", reader.GetChunkId(), j);
      ModuleEntry* entry = nullptr;
      if (!reader.Failed()) {
        // Entries are added by chunk name. Their parameters and address come from the sub-chunks
        // read below.
        int32_t index = module->AddEntry(nullptr, reader.GetChunkName());
        entry = index >= 0 ? module->Entry(static_cast<uint32_t>(index)) : nullptr;
        if (entry == nullptr) reader.Fail("no memory for entry %u", j);
      }
      // Sub-chunks may come in any order and unknown ids are skipped. An entry missing one keeps
      // what AddEntry gave it.
      while (!reader.Failed() && !reader.AtEnd()) {
        reader.EnterChunk();
        uint32_t id = reader.GetChunkId();
        if (id == kChunkEntryParams) {
          uint32_t p = reader.ReadCount(4, limits.maxParams, "parameter");
          int32_t* ids = nullptr;
          if (!reader.Failed() && p != 0) {
            ids = static_cast<int32_t*>(AllocFrom(staged.block_, sizeof(int32_t) * p));
            if (ids == nullptr)
              reader.Fail("no memory for %u parameters", p);
            else
              reader.ReadBytes(ids, sizeof(int32_t) * p);
          }
          reader.ReadEnd();
          if (reader.Failed()) {
            FreeFrom(staged.block_, ids);
          } else {
            // The entry takes over the parameter array; on failure the array is freed instead.
            entry->AdoptParams(staged.block_, ids, static_cast<int32_t>(p));
          }
        } else if (id == kChunkEntryAddress) {
          uint32_t address = reader.ReadU32();
          // The address is only stored here; CheckAgainst later bounds it by the code count.
          if (!reader.Failed()) entry->SetAddress(address);
        }
        reader.LeaveChunk();
      }
      reader.LeaveChunk();
    }
    reader.ReadEnd();
    reader.LeaveChunk();
  }
  reader.ReadEnd();
  // The current module is reset because the module table was rebuilt from the file.
  staged.currentModule_ = 0;
  return !reader.Failed();
}

bool ScriptImageCodec::ReadNatives(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader) {
  // Each native needs at least one minimal chunk, as modules do.
  uint32_t k = reader.ReadCount(kMinChunkSize, limits.maxNatives, "native");
  if (reader.Failed()) return false;
  if (!staged.GrowNatives(k)) {
    reader.Fail("no memory for %u natives", k);
    return false;
  }
  for (uint32_t i = 0; i < k && !reader.Failed(); ++i) {
    if (reader.AtEnd()) {
      reader.Fail("native %u of %u is missing", i, k);
      break;
    }
    reader.EnterChunk();
    if (!reader.Failed() && reader.GetChunkId() != kChunkNative)
      reader.Fail("chunk %u where native %u should be", reader.GetChunkId(), i);
    NativeFunction* native = nullptr;
    if (!reader.Failed()) {
      native = NativeFunction::Create(staged.block_);
      // The name comes from the chunk name. A failure to create, name or add the native destroys
      // it and fails the load.
      if (native == nullptr || !native->SetName(reader.GetChunkName()) || staged.AddNative(native) < 0) {
        NativeFunction::Destroy(native);
        native = nullptr;
        reader.Fail("no memory for native %u", i);
      }
    }
    while (!reader.Failed() && !reader.AtEnd()) {
      reader.EnterChunk();
      if (reader.GetChunkId() == kChunkNativeArgs) {
        int32_t args = reader.ReadI32();
        // A native with no argument chunk keeps the count NativeFunction::Create gave it.
        if (!reader.Failed()) native->SetArgCount(args);
      }
      reader.LeaveChunk();
    }
    reader.LeaveChunk();
  }
  reader.ReadEnd();
  return !reader.Failed();
}

// Checks what the loaded program's code and entries point at, against the
// tables the live image will hold once the staging image is applied.
bool ScriptImageCodec::CheckAgainst(const ScriptImage& staged, const Found& found,
                                    const ScriptImage& live, ChunkReader& reader) {
  // Each bound is the table live will hold after Apply: staged's when its chunk was found,
  // otherwise live's own.
  const ScriptImage& codeOwner = found.code ? staged : live;
  uint32_t codeCount = codeOwner.codeCount_;
  const ScriptInstruction* code = codeOwner.code_;
  const StringPool* pool = found.strings ? staged.pool_ : live.pool_;
  uint32_t strings = pool ? pool->Count() : 0;
  uint32_t natives = found.natives ? staged.nativeCount_ : live.nativeCount_;
  uint32_t globals = live.globals_ != nullptr ? live.globalCount_ : 0;
  // The global bound is the larger of live's and the file's counts, which matches Apply. With live
  // at 10, a file of 6 gives 10 and a file of 16 gives 16.
  if (found.globals && staged.globalCount_ > globals) globals = staged.globalCount_;

  const ScriptImage& moduleOwner = found.modules ? staged : live;
  for (uint32_t m = 0; m < moduleOwner.moduleCount_; ++m) {
    const ScriptModule* module = moduleOwner.modules_[m];
    for (uint32_t e = 0; module != nullptr && e < module->EntryCount(); ++e) {
      const ModuleEntry* entry = module->Entry(e);
      // An entry must start on an actual instruction, so its address must be below the count,
      // unlike jump targets.
      if (entry != nullptr && entry->Address() >= codeCount) {
        reader.Fail("entry %s of module %s starts at %u, the code has %u instructions",
                    entry->Name(), module->Name(), entry->Address(), codeCount);
        return false;
      }
    }
  }

  for (uint32_t i = 0; i < codeCount; ++i) {
    const ScriptInstruction& ins = code[i];
    const ScriptValue& operand = ins.operand;
    const char* wrong = nullptr;
    // The index is the operand word unless the opcode keeps it in the count.
    uint32_t index = operand.Word();
    uint32_t bound = 0;
    if (NamesPoolTextInPayload(ins.op)) {
      if (index >= strings) wrong = "string", bound = strings;
    } else if (NamesPoolTextInCount(ins.op)) {
      index = operand.Count();
      if (index >= strings) wrong = "string", bound = strings;
    } else if (ins.op == OpCallNative) {
      if (index >= natives) wrong = "native", bound = natives;
    } else if (JumpsTo(ins.op)) {
      // A jump to the end of the code ends the run.
      if (index > codeCount) wrong = "code address", bound = codeCount;
    } else if (NamesSlot(ins.op) && operand.Type() == SVT_REFERENCE &&
               operand.Mode() == REF_GLOBAL) {
      if (index >= globals) wrong = "global", bound = globals;
    }
    if (wrong != nullptr) {
      reader.Fail("instruction %u (opcode %d) names %s %u of %u", i, ins.op, wrong, index, bound);
      return false;
    }
  }
  return true;
}

// Moves a checked staging image into the live one. Everything that may fail
// (growing the tables) happens before the first change.
bool ScriptImageCodec::Apply(ScriptImage& live, ScriptImage& staged, const Found& found) {
  MemoryBlock* const block = live.block_;
  // Globals: live values stay; a longer table from the file adds its slots.
  ScriptValue* grownGlobals = nullptr;
  // The table grows only when live already has one and the file's is longer. A shorter or equal
  // file table leaves live's values and count as they are.
  bool growGlobals = live.globals_ != nullptr && found.globals &&
                     staged.globalCount_ > live.globalCount_;
  if (growGlobals) {
    // The new table is allocated before any change, so running out of memory leaves live
    // untouched.
    grownGlobals = NewScriptValues(block, staged.globalCount_);
    if (grownGlobals == nullptr) {
      Log("ScriptVM: no memory to grow the globals to %u\n", staged.globalCount_);
      return false;
    }
  }
  uint32_t modules = staged.moduleCount_;
  if (found.modules) {
    // Live modules that will take a staged module's contents reserve room for its entries now, so
    // TakeContents can't fail later.
    bool ok = live.GrowModules(modules);
    for (uint32_t i = 0; ok && i < modules && i < live.moduleCapacity_; ++i)
      if (live.modules_[i] != nullptr && staged.modules_[i] != nullptr)
        ok = live.modules_[i]->Reserve(staged.modules_[i]->EntryCount());
    if (!ok) {
      // The grown globals are released, so this failure leaves live exactly as it was.
      FreeFrom(block, grownGlobals);
      Log("ScriptVM: no memory to grow the modules\n");
      return false;
    }
  }

  // From here on nothing can fail.
  if (found.globals) {
    // With no live table, the staged table is taken whole.
    if (live.globals_ == nullptr) {
      std::swap(live.globals_, staged.globals_);
      std::swap(live.globalCount_, staged.globalCount_);
      std::swap(live.globalsBuilt_, staged.globalsBuilt_);
    } else if (growGlobals) {
      // The first live count slots keep live's values and the rest take the file's. With live at
      // 10 and the file at 16, slots 0 to 9 are live's and 10 to 15 the file's.
      for (uint32_t i = 0; i < live.globalCount_; ++i) grownGlobals[i].Swap(live.globals_[i]);
      for (uint32_t i = live.globalCount_; i < staged.globalCount_; ++i)
        grownGlobals[i].Swap(staged.globals_[i]);
      // The old table now holds the new table's unset values and is deleted with live's old count.
      DeleteScriptValues(block, live.globals_, live.globalCount_);
      live.globals_ = grownGlobals;
      live.globalCount_ = staged.globalCount_;
      live.globalsBuilt_ = live.globalCount_;
    }
  }
  // The old pool moves into the staging image.
  if (found.strings) std::swap(live.pool_, staged.pool_);
  if (found.code) {
    // These fields are swapped together so the storage kind, base and packed code always match
    // code_.
    std::swap(live.code_, staged.code_);
    std::swap(live.codeCount_, staged.codeCount_);
    std::swap(live.codeStorage_, staged.codeStorage_);
    std::swap(live.codeBase_, staged.codeBase_);
    std::swap(live.packed_, staged.packed_);
    live.NoteCodeWindow();
    staged.NoteCodeWindow();
    // The names noted for the old code name nothing in the new.
    live.functionNames_.Clear();
  }
  if (found.modules) {
    for (uint32_t i = 0; i < modules; ++i) {
      // An empty slot takes the staged module outright. An occupied one takes over its contents,
      // so a pointer already held to the live module stays valid.
      if (live.modules_[i] == nullptr) {
        live.modules_[i] = staged.modules_[i];
        staged.modules_[i] = nullptr;
      } else if (staged.modules_[i] != nullptr) {
        live.modules_[i]->TakeContents(staged.modules_[i]);
      }
    }
    // Modules beyond the new count retire but stay allocated: the GUI may
    // hold one.
    live.moduleCount_ = modules;
    live.currentModule_ = 0;
  }
  if (found.natives) {
    // Bindings follow the names, so a program whose natives moved keeps
    // calling the right ones.
    for (uint32_t i = 0; i < staged.nativeCount_; ++i) {
      NativeFunction* fresh = staged.natives_[i];
      // Names are looked up in live's old natives, before the tables are swapped.
      int32_t old = live.FindNative(fresh->Name());
      if (old >= 0) {
        const NativeFunction* bound = live.natives_[old];
        fresh->Bind(bound->Holder(), bound->Callback(), bound->Texts());
      }
    }
    // The old natives move into the staging image, together with their count and capacity.
    std::swap(live.natives_, staged.natives_);
    std::swap(live.nativeCount_, staged.nativeCount_);
    std::swap(live.nativeCapacity_, staged.nativeCapacity_);
  }
  return true;
}
