#pragma once
// The compiled script file (".bxe"): reads a program image from one and
// writes one out. See ScriptImageCodec.cpp for the layout.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/ScriptInstruction.h"

class ChunkReader;
class ChunkWriter;
class MemoryBlock;
class ScriptImage;
struct ScriptFileKey;

// Upper bounds for what a compiled file may ask for, beyond the check that
// every count fits the bytes present.
struct ScriptLoadLimits {
  uint32_t maxCode = 0x800000;       // instructions
  uint32_t maxGlobals = 0x100000;    // global slots
  uint32_t maxModules = 0x10000;
  uint32_t maxEntries = 0x10000;     // per module
  uint32_t maxParams = 0x1000;       // per entry
  uint32_t maxNatives = 0x10000;
  uint32_t maxStrings = 0x400000;
  uint32_t maxStringBytes = 0x4000000;
  uint32_t maxTextGlobal = 0x100000;  // bytes of one string global
};

// How much of an image a file holds: the leading globals and instructions
// (an image being built has room past what it filled).
struct ScriptImageExtent {
  uint32_t globals;
  uint32_t instructions;
};

class ScriptImageCodec {
public:
  // What Load gives for a file that is damaged or asks for more than the
  // limits.
  static constexpr int kLoadDamaged = 2;

  // Reads a compiled file into image. Returns 0, the open failure of the
  // file (nonzero), or kLoadDamaged; a failed load writes a log line and
  // changes nothing. Loading again keeps the live global values (a longer
  // table gains the new slots) and the native bindings (carried over by
  // name), replaces the code and the strings, and keeps module and entry
  // objects by position. key (may be null) receives the key of the file's
  // container as read (ScriptNamesFile), whether or not the load passes.
  static int Load(ScriptImage& image, const ScriptLoadLimits& limits, const char* path,
                  ScriptFileKey* key = nullptr);
  // The same from a buffer holding a file's bytes (label names it in logs).
  static int LoadFromMemory(ScriptImage& image, const ScriptLoadLimits& limits, const void* data,
                            size_t size, const char* label);

  // Writes extent of image as a compressed compiled file. Returns 0, or
  // nonzero when the file cannot be written.
  static int Save(const ScriptImage& image, ScriptImageExtent extent, const char* path);
  // The same into memory: fills *out with a malloc'd copy of the file's
  // bytes (free with std::free). The writer's buffers and zlib's memory
  // come from workBlock (null: the system heap), so that it may run on a
  // thread of its own while nothing changes the image.
  static int SaveToMemory(const ScriptImage& image, ScriptImageExtent extent, void** out,
                          size_t* size, bool compress, MemoryBlock* workBlock);
  // Writes extent of image into writer (open; its owner closes it): packed
  // code (a builder's) a stretch at a time (ChunkWriter::WriteFromSource).
  // Returns 0, or nonzero when the writer failed.
  static int SaveInto(const ScriptImage& image, ScriptImageExtent extent, ChunkWriter& writer);

  // One instruction's kScriptInstructionFileSize bytes in a compiled file,
  // and back: decoding gives what a load gives (an operand that claims
  // storage or a VM pointer is neutralised). Encode reads every field before
  // it writes: p may overlap ins.
  static void EncodeInstruction(const ScriptInstruction& ins, uint8_t* p);
  static void DecodeInstruction(const uint8_t* p, ScriptInstruction& ins) {
    if (ins.operand.OwnsStorage()) ins.operand.Clear();
    DecodePlain(p, ins);
  }
  // DecodeInstruction into an instruction whose operand holds no storage.
  static void DecodePlain(const uint8_t* p, ScriptInstruction& ins) {
    uint32_t op, word, tags;
    std::memcpy(&op, p, 4);
    std::memcpy(&word, p + 4, 4);
    std::memcpy(&tags, p + 8, 4);
    ins.op = static_cast<int32_t>(op);
    ins.fixup = 0;
    // The type, mode and count bytes are the value's tag word as they lie.
    ScriptValue::Untrusted(word, tags);
    ins.operand.InitTagged(word, tags);
  }

private:
  // Which chunks a staged load found.
  struct Found {
    bool globals = false, strings = false, code = false, modules = false, natives = false;
  };

  static int LoadFrom(ScriptImage& live, const ScriptLoadLimits& limits, ChunkReader& reader,
                      const char* label);
  static bool ReadGlobals(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader);
  static bool ReadStrings(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader);
  static bool ReadCode(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader);
  static bool ReadModules(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader);
  static bool ReadNatives(ScriptImage& staged, const ScriptLoadLimits& limits, ChunkReader& reader);
  static bool CheckAgainst(const ScriptImage& staged, const Found& found, const ScriptImage& live,
                           ChunkReader& reader);
  static bool Apply(ScriptImage& live, ScriptImage& staged, const Found& found);
  static int SaveCode(const ScriptImage& image, uint32_t instructions, ChunkWriter& writer);
};
