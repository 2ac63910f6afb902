#pragma once
// Debug tools over the managed memory blocks: a statistics file per block
// and a summary over every registered block (folder "MemLog"), and pictures
// of a block's layout in which every allocated chunk is painted in the
// colour of its kind (folder "MemPrint"). Both folders live under the start
// directory and are created when missing; every operation ends back in the
// start directory.
#include <cstddef>
#include <cstdint>

class MemoryBlock;

class MemoryDiagnostics {
public:
  // Chunk kinds 0 to 8 are the debug colours BLACK, WHITE, RED, GREEN, BLUE,
  // GREY, YELLOW, CYAN and VIOLET.
  static constexpr int32_t kKindCount = 9;

  // Copies the kind's colour name into text; another kind leaves it as it is.
  static void DebugColourName(int32_t kind, char* text);
  // Copies the block mode's name into text; another mode leaves it.
  static void ModeName(uint32_t mode, char* text);
  // 0x00RRGGBB of a kind; 0 for any other kind.
  static uint32_t DebugChunkColour(int32_t kind);
  // The summed data sizes of the block's allocated chunks and their number.
  static void CountChunks(const MemoryBlock& block, int32_t* allocatedBytes, int32_t* count);

  // "MemLog/<registry>_<block>.log": memory used, number of allocations,
  // block size and memory free. False when the file cannot be written.
  static bool MemLog(const MemoryBlock& block);
  // MemLog for every registered block, then "MemLog/MemorySumUp_<registry>.log".
  static bool MemLogSummary();

  // Pictures of width x height pixels, one pixel for bytesPerPixel bytes of
  // the block, the alpha alternating every bandRows rows; label (may be
  // null) ends the file names. The last picture is filled up with grey.
  // False when the arguments make no picture or a file cannot be written.
  static bool MemPrint(const MemoryBlock& block, int32_t bytesPerPixel, int32_t width, int32_t height,
                       int32_t bandRows, const char* label);
  // MemPrint of every registered block: 16 bytes a pixel, 256 x 256, bands
  // of 4 rows, no label.
  static bool MemPrintAll();
  // "<registry>_<block>_<bpp>_<w>_<h>_<band>_<row><index>[_<label>].tga"
  // into buffer (size bytes, always terminated).
  static void MemPrintFileName(char* buffer, size_t size, const char* blockName, int32_t bytesPerPixel,
                               int32_t width, int32_t height, int32_t bandRows, int32_t row, int32_t index,
                               const char* label);

  // Makes folder (under the start directory) the current one, creating it
  // when needed. False when neither works.
  static bool EnterFolder(const char* folder);
};
