#include "script/ScriptNamesFile.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "platform/PathResolver.h"
#include "script/ScriptFunctionNames.h"
#include "script/ScriptImage.h"
#include "script/ScriptOpcodes.h"

namespace {

constexpr uint32_t kChunkRoot = 1;
constexpr int32_t kVersion = 1;
// The least an entry takes: its address, its length and one byte of name.
constexpr size_t kMinEntryBytes = 9;
// The room the container's own words take around the entries.
constexpr size_t kContainerOverhead = 256;

uint32_t KeptLength(const std::string& name) {
  return static_cast<uint32_t>(std::min<size_t>(name.size(), ScriptNamesFile::kMaxNameBytes));
}

// A name goes into log lines as it is, between quotes, so it may hold no
// byte that could make it look like other log text: no control character
// (C0, DEL, or the C1 range 0x80 to 0x9F, which a terminal may take as one)
// and no quote. The compiler's names are identifiers, which hold none of
// these; the letters of Windows-1252 from 0xA0 up pass.
const char* UnsafeInLog(const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return "a control character";
    if (c == '\'' || c == '"') return "a quote";
  }
  return nullptr;
}

bool Ignore(const std::string& path, const char* why, ScriptFunctionNames* names) {
  names->Clear();
  Log("%s: %s; the functions no module exports are named by their address\n", path.c_str(), why);
  return false;
}

}  // namespace

ScriptFileKey ScriptFileKey::Of(const void* container, size_t size) {
  ScriptFileKey key;
  key.size = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
  // The standard CRC-32 (zlib's crc32), taken by libdeflate's folding
  // routine: several times faster over the megabytes of a large program.
  key.crc = static_cast<uint32_t>(libdeflate_crc32(0, container, size));
  return key;
}

std::string ScriptNamesFile::PathFor(const std::string& compiledPath) { return compiledPath + ".names"; }

bool ScriptNamesFile::Write(const std::string& path, const ScriptFileKey& key, uint32_t codeCount,
                            const ScriptFunctionNames& names, bool durable) {
  size_t bytes = kContainerOverhead;
  for (const ScriptFunctionNames::Entry& e : names.Entries()) bytes += 8 + KeptLength(e.name);
  if (bytes > kMaxFileBytes) {
    Log("%s: %zu function names take more than the %zu bytes a names file may hold; not written\n", path.c_str(),
        names.Entries().size(), kMaxFileBytes);
    return false;
  }
  ChunkWriter writer(nullptr);
  writer.SetDurable(durable);
  if (writer.Open(path.c_str(), 0, 0) != 0) return false;
  writer.Reserve(bytes);
  writer.BeginChunk(kChunkRoot);
  writer.WriteInt(kVersion);
  writer.WriteU32(key.size);
  writer.WriteU32(key.crc);
  writer.WriteU32(codeCount);
  uint32_t count = 0;
  for (const ScriptFunctionNames::Entry& e : names.Entries())
    if (!e.name.empty()) ++count;
  writer.WriteInt(static_cast<int32_t>(count));
  for (const ScriptFunctionNames::Entry& e : names.Entries()) {
    if (e.name.empty()) continue;
    const uint32_t length = KeptLength(e.name);
    writer.WriteU32(e.address);
    writer.WriteU32(length);
    writer.WriteBytes(e.name.data(), length);
  }
  writer.WriteEnd();
  writer.EndChunk();
  // In place, the names are written: only the folder could not be synced
  // (the writer's log line says they may not be on the disk yet).
  if (writer.Close() != 0 && !writer.InPlace()) {
    Log("%s: the function names could not be written\n", path.c_str());
    return false;
  }
  return true;
}

bool ScriptNamesFile::Read(const std::string& path, const ScriptFileKey& key, const ScriptImage& image,
                           ScriptFunctionNames* names) {
  names->Clear();
  ChunkReader reader(nullptr);
  reader.SetSizeLimit(kMaxFileBytes);
  const int opened = reader.Open(path.c_str());
  // Something that is there but cannot be opened (a pipe or a folder, which
  // the file layer refuses and names in the log) is not a missing file.
  if (opened == 1)
    return Ignore(path, platform::FileExists(path.c_str()) ? "the names file cannot be read" : "no names file", names);
  if (opened != 0) return Ignore(path, "the names file is damaged", names);
  return ReadFrom(reader, path, key, image, names);
}

bool ScriptNamesFile::ReadBytes(const void* data, size_t size, const std::string& label, const ScriptFileKey& key,
                                const ScriptImage& image, ScriptFunctionNames* names) {
  names->Clear();
  ChunkReader reader(nullptr);
  reader.SetSizeLimit(kMaxFileBytes);
  static const uint8_t kNothing = 0;
  if (size > kMaxFileBytes || reader.Open(label.c_str(), nullptr, data != nullptr ? data : &kNothing,
                                          data != nullptr ? size : 0) != 0)
    return Ignore(label, "the names file is damaged", names);
  return ReadFrom(reader, label, key, image, names);
}

bool ScriptNamesFile::ReadFrom(ChunkReader& reader, const std::string& path, const ScriptFileKey& key,
                               const ScriptImage& image, ScriptFunctionNames* names) {
  if (reader.EnterChunk() && reader.GetChunkId() != kChunkRoot)
    reader.Fail("root chunk %u, a names file's is %u", reader.GetChunkId(), kChunkRoot);
  const int32_t version = reader.ReadInt();
  if (!reader.Failed() && version != kVersion) reader.Fail("format version %d, this reader knows %d", version, kVersion);
  ScriptFileKey stated;
  stated.size = reader.ReadU32();
  stated.crc = reader.ReadU32();
  const uint32_t codeCount = reader.ReadU32();
  if (reader.Failed()) return Ignore(path, "the names file is damaged", names);
  if (!(stated == key) || codeCount != image.CodeCount())
    return Ignore(path, "the names file belongs to another compiled file", names);

  const uint32_t count = reader.ReadCount(kMinEntryBytes, image.CodeCount(), "functions");
  ScriptFunctionNames read;
  for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    const uint32_t address = reader.ReadU32();
    const uint32_t length = reader.ReadU32();
    if (reader.Failed()) break;
    if (length == 0 || length > kMaxNameBytes) {
      reader.Fail("function %u has a name of %u bytes (1 to %u)", i, length, kMaxNameBytes);
      break;
    }
    const uint8_t* bytes = reader.ReadInPlace(length);
    if (bytes == nullptr) break;
    if (const char* unsafe = UnsafeInLog(bytes, length)) {
      reader.Fail("the name of function %u holds %s", i, unsafe);
      break;
    }
    // Every name must be a function's start in this code, in the code's
    // order: anything else is not this program's table.
    if (i > 0 && address <= read.Entries().back().address) {
      reader.Fail("function %u at %u does not follow the one at %u", i, address, read.Entries().back().address);
      break;
    }
    const ScriptInstruction* start = image.Instruction(address);
    if (start == nullptr || start->op != OpEnter) {
      reader.Fail("function %u at %u is no function's start in the code", i, address);
      break;
    }
    read.Add(address, std::string(reinterpret_cast<const char*>(bytes), length).c_str());
  }
  reader.ReadEnd();
  reader.LeaveChunk();
  if (reader.Failed()) return Ignore(path, "the names file is damaged", names);
  *names = std::move(read);
  return true;
}
