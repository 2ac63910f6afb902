/*
 * Writes the MemLog statistics files and builds the MemPrint file names for the blocks in the
 * global registry. Each writer first enters the folder to make sure it exists, then goes straight
 * back to the start directory. It then opens a path that starts with the folder name through
 * OpenLog, which joins that path to the start directory. Chunk totals come from walking a block's
 * used list. The loops over all blocks keep going after one block fails and report the failure at
 * the end.
 */
#include "tools/MemoryDiagnostics.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "tools/DumpFile.h"

namespace {

struct KindColour {
  const char* name;
  uint32_t colour;
};

// Indexed by chunk kind in the order the header lists: kind 0 (black) is the picture background
// and kind 5 (grey) fills the end of a last picture.
constexpr KindColour kKinds[MemoryDiagnostics::kKindCount] = {
    {"BLACK", 0x000000}, {"WHITE", 0xE0E0E0},  {"RED", 0xE00000},
    {"GREEN", 0x00E000}, {"BLUE", 0x0000E0},   {"GREY", 0x606060},
    {"YELLOW", 0xE0E000}, {"CYAN", 0x00E0E0}, {"VIOLET", 0xE000E0},
};

const char* RegistryName() { return GetMemoryBlockRegistry()->Name(); }

// Opens the log name (relative to the start directory) through the
// replacing writer, as every file the tools write.
bool OpenLog(DumpFile& file, const char* name) {
  // Open returns 0 on success, and the name already carries its folder, so the file lands in that
  // folder under the start directory.
  if (file.Open((std::string(GetStartDirectory()) + "/" + name).c_str()) == 0) return true;
  Log("MemoryDiagnostics: cannot write %s\n", name);
  return false;
}

}  // namespace

void MemoryDiagnostics::DebugColourName(int32_t kind, char* text) {
  // text must hold at least 7 bytes, the longest names being six letters plus the terminator.
  if (text && kind >= 0 && kind < kKindCount) std::strcpy(text, kKinds[kind].name);
}

void MemoryDiagnostics::ModeName(uint32_t mode, char* text) {
  if (!text) return;
  switch (mode) {
    // text must hold 28 bytes for the longest name, the system mode's.
    case MEMBLOCK_MANAGED: std::strcpy(text, "Block with free"); break;
    case MEMBLOCK_TEMPORARY: std::strcpy(text, "Block without free"); break;
    case MEMBLOCK_SYSTEM: std::strcpy(text, "Block not used. malloc used"); break;
    default: break;
  }
}

uint32_t MemoryDiagnostics::DebugChunkColour(int32_t kind) {
  return kind >= 0 && kind < kKindCount ? kKinds[kind].colour : 0;
}

void MemoryDiagnostics::CountChunks(const MemoryBlock& block, int32_t* allocatedBytes, int32_t* count) {
  int64_t bytes = 0;
  int32_t n = 0;
  // Only the used list is walked, and a chunk's header is not counted in allocatedBytes.
  for (const MemoryChunk* c = block.UsedHead(); c; c = MemoryBlock::NextChunk(c)) {
    bytes += MemoryBlock::ChunkDataSize(c);
    ++n;
  }
  if (allocatedBytes) *allocatedBytes = static_cast<int32_t>(bytes);
  if (count) *count = n;
}

bool MemoryDiagnostics::EnterFolder(const char* folder) {
  // Entering first avoids making a folder that already exists; on success the folder is the
  // current directory, and the caller must change back.
  if (ChangeDirectory(folder, 1) == 0) return true;
  if (MakeDirectory(folder, 1) == 0 && ChangeDirectory(folder, 1) == 0) return true;
  Log("MemoryDiagnostics: cannot make the folder %s\n", folder);
  return false;
}

bool MemoryDiagnostics::MemLog(const MemoryBlock& block) {
  const bool entered = EnterFolder("MemLog");
  // The folder is entered only to create it; the log path is built relative to the start
  // directory.
  ChangeToStartDirectory();
  if (!entered) return false;
  char name[600];
  std::snprintf(name, sizeof name, "%s/%s_%s.log", "MemLog", RegistryName(), block.Name());
  int32_t used = 0;
  int32_t count = 0;
  CountChunks(block, &used, &count);
  int64_t free = 0;
  // A temporary block's free figure stays 0; for the other modes each free chunk counts its data
  // plus one header.
  if (block.Mode() != MEMBLOCK_TEMPORARY) {
    for (const MemoryChunk* c = block.FreeHead(); c; c = MemoryBlock::NextChunk(c))
      free += MemoryBlock::ChunkDataSize(c) + static_cast<int64_t>(MemoryBlock::HeaderSize());
  }
  DumpFile file;
  if (!OpenLog(file, name)) return false;
  file.Printf(";Memory used in bytes\n");
  file.Printf("%d\n", used);
  file.Printf(";Number of allocations\n");
  file.Printf("%d\n", count);
  file.Printf(";Size of the block in bytes\n");
  file.Printf("%d\n", block.Size());
  file.Printf(";Memory free in bytes\n");
  file.Printf("%d\n", static_cast<int32_t>(free));
  return file.Close() == 0;
}

bool MemoryDiagnostics::MemLogSummary() {
  MemoryBlockRegistry* registry = GetMemoryBlockRegistry();
  bool ok = true;
  for (int i = 0; i < registry->Count(); ++i)
    if (MemoryBlock* block = registry->At(i)) ok = MemLog(*block) && ok;
  if (!EnterFolder("MemLog")) {
    ChangeToStartDirectory();
    return false;
  }
  ChangeToStartDirectory();
  char name[600];
  std::snprintf(name, sizeof name, "%s/MemorySumUp_%s.log", "MemLog", RegistryName());
  DumpFile file;
  if (!OpenLog(file, name)) return false;
  file.Printf("Block\t\t\t Size Ko\t\tAllocated Ko\t\t Nb malloc\n");
  int64_t totalBytes = 0;
  int64_t totalCount = 0;
  for (int i = 0; i < registry->Count(); ++i) {
    MemoryBlock* block = registry->At(i);
    if (!block) continue;
    int32_t bytes = 0;
    int32_t count = 0;
    CountChunks(*block, &bytes, &count);
    // Sizes are whole Ko, rounded down: a 3000-byte block shows as 2.
    file.Printf("%s\t\t\t%d\t\t%d\t\t%d\n", block->Name(), block->Size() / 1024, bytes / 1024, count);
    totalBytes += bytes;
    totalCount += count;
  }
  file.Printf("Total Allocated Ko:%d\t\t Total nb malloc:%d\n", static_cast<int32_t>(totalBytes / 1024),
              static_cast<int32_t>(totalCount));
  return file.Close() == 0 && ok;
}

void MemoryDiagnostics::MemPrintFileName(char* buffer, size_t size, const char* blockName, int32_t bytesPerPixel,
                                         int32_t width, int32_t height, int32_t bandRows, int32_t row,
                                         int32_t index, const char* label) {
  if (!buffer || size == 0) return;
  std::string name = RegistryName();
  name += "_";
  name += blockName ? blockName : "";
  name += "_";
  // For registry R and block B this gives R_B_16_256_256_4_ before the row and index.
  for (int32_t value : {bytesPerPixel, width, height, bandRows}) {
    name += std::to_string(value);
    name += "_";
  }
  // One character each; a row past 9 (a block of more than a hundred
  // pictures) is written as its number so that no name repeats.
  if (row >= 0 && row <= 9)
    name += static_cast<char>('0' + row);
  else
    name += std::to_string(row);
  // MemPrint keeps index within 0 to 9, so one digit is enough; row 1, index 2 ends the name with
  // 12.
  name += static_cast<char>('0' + index);
  if (label) {
    name += "_";
    name += label;
  }
  name += ".tga";
  std::snprintf(buffer, size, "%s", name.c_str());
}

bool MemoryDiagnostics::MemPrintAll() {
  MemoryBlockRegistry* registry = GetMemoryBlockRegistry();
  // Taken first: the pictures' own blocks join the registry while they live.
  std::vector<MemoryBlock*> blocks;
  for (int i = 0; i < registry->Count(); ++i)
    if (MemoryBlock* block = registry->At(i)) blocks.push_back(block);
  bool ok = true;
  // The same ordering as in MemLogSummary: every block is printed even after a failure.
  for (MemoryBlock* block : blocks) ok = MemPrint(*block, 16, 256, 256, 4, nullptr) && ok;
  return ok;
}
