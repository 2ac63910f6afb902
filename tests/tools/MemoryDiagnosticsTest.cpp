/*
 * Checks the memory diagnostics helpers: kind colours and mode names, the per-block statistics
 * log, the summary log over every registered block, and the picture dumps that paint a block's
 * chunks into 32-bit picture files. Each test that writes files holds three guards for its whole
 * body. ManagedMode makes managed blocks honoured, ScratchDir gives a fresh folder, and
 * WorkingDirectory moves into that folder, so output lands under its MemLog or MemPrint folder.
 * Expected file contents are rebuilt by hand from the header size H and the 16-byte rounding of
 * chunk sizes.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MemoryBlock.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/MemoryDiagnostics.h"

namespace {

// Size of the header in front of every chunk. Offsets and free figures below are written in terms
// of it, so the expectations hold for any header size.
const int64_t H = static_cast<int64_t>(MemoryBlock::HeaderSize());

// Managed blocks are honoured only outside the delivered system-heap mode.
struct ManagedMode {
  // The default member initializer runs before the constructor body, so the mode in force is saved
  // before it is switched. The destructor also runs when an ASSERT leaves a test early, so later
  // tests see the original mode.
  uint32_t saved = MemoryBlockGlobalMode;
  ManagedMode() { MemoryBlockGlobalMode = MEMBLOCK_MANAGED; }
  ~ManagedMode() { MemoryBlockGlobalMode = saved; }
};

// Every line, the last included, ends in a newline, matching log files that end with a newline.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The pixels of a picture file written bottom-up in 32 bits.
std::vector<uint32_t> PicturePixels(const std::string& path, int32_t width, int32_t height) {
  // Any size other than the 18-byte header plus width * height * 4 bytes yields an empty vector,
  // which then fails the pixel comparisons instead of being read out of bounds. For 256 x 256 the
  // file must be 262162 bytes.
  std::string bytes = ReadWholeFile(path);
  std::vector<uint32_t> pixels;
  if (bytes.size() != 18 + static_cast<size_t>(width) * height * 4) return pixels;
  // In the TGA header, byte 16 is the pixel depth and bytes 12 and 13 are the little-endian width.
  EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 32);
  EXPECT_EQ(static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8, width);
  pixels.resize(static_cast<size_t>(width) * height);
  std::memcpy(pixels.data(), bytes.data() + 18, pixels.size() * 4);
  return pixels;
}

// Alpha is set on every odd band of `rows` picture rows. With width 256 and rows 4, pixels 0 to
// 1023 get 0 and pixel 1024 begins an 0xFF000000 band.
uint32_t Band(int64_t p, int32_t width, int32_t rows) { return (p / width / rows) % 2 ? 0xFF000000u : 0u; }

TEST(MemoryDiagnostics, ColourAndModeNames) {
  const struct {
    int32_t kind;
    const char* name;
    uint32_t colour;
  } kinds[] = {{0, "BLACK", 0x000000},  {1, "WHITE", 0xE0E0E0}, {2, "RED", 0xE00000},
               {3, "GREEN", 0x00E000},  {4, "BLUE", 0x0000E0},  {5, "GREY", 0x606060},
               {6, "YELLOW", 0xE0E000}, {7, "CYAN", 0x00E0E0},  {8, "VIOLET", 0xE000E0}};
  for (const auto& k : kinds) {
    // The prefilled text shows whether the call wrote anything: known kinds overwrite it, while
    // unknown kinds -1, 9 and 1000 leave it as it was and have colour 0.
    char text[32] = "unchanged";
    MemoryDiagnostics::DebugColourName(k.kind, text);
    EXPECT_STREQ(text, k.name);
    EXPECT_EQ(MemoryDiagnostics::DebugChunkColour(k.kind), k.colour);
  }
  for (int32_t other : {-1, 9, 1000}) {
    char text[32] = "unchanged";
    MemoryDiagnostics::DebugColourName(other, text);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(MemoryDiagnostics::DebugChunkColour(other), 0u);
  }
  char text[64] = "unchanged";
  // An unknown mode value likewise leaves the buffer untouched.
  MemoryDiagnostics::ModeName(0x12345678u, text);
  EXPECT_STREQ(text, "unchanged");
  MemoryDiagnostics::ModeName(MEMBLOCK_MANAGED, text);
  EXPECT_STREQ(text, "Block with free");
  MemoryDiagnostics::ModeName(MEMBLOCK_TEMPORARY, text);
  EXPECT_STREQ(text, "Block without free");
  MemoryDiagnostics::ModeName(MEMBLOCK_SYSTEM, text);
  EXPECT_STREQ(text, "Block not used. malloc used");
}

// Allocations of 100, 32 and 200 bytes, the second freed again: chunks of
// 112 and 208 bytes stay allocated (sizes round up to 16); the free chunks
// are the hole of 32 bytes and the rest, each with its header.
TEST(MemoryDiagnostics, StatisticsFileOfAManagedBlock) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock block(MEMBLOCK_MANAGED, 65536, "Stats");
  void* a = block.Alloc(100);
  void* b = block.AllocAligned(32, 0, 2);
  void* c = block.AllocAligned(200, 0, 3);
  block.Free(b);
  int32_t bytes = -1;
  int32_t count = -1;
  // Only allocated chunks are counted, so the freed chunk b is excluded: 112 + 208 bytes in 2
  // chunks.
  MemoryDiagnostics::CountChunks(block, &bytes, &count);
  EXPECT_EQ(bytes, 320);
  EXPECT_EQ(count, 2);

  ASSERT_TRUE(MemoryDiagnostics::MemLog(block));
  // The free figure is the block size less the 320 used bytes and two headers.
  const int64_t free = 65536 - 2 * H - 320;
  EXPECT_EQ(ReadWholeFile(dir / "MemLog/GAME_Stats.log"),
            Lines({";Memory used in bytes", "320", ";Number of allocations", "2", ";Size of the block in bytes",
                   "65536", ";Memory free in bytes", std::to_string(free)}));
  // MemLog must leave the working directory where it found it, so it is compared with the scratch
  // folder afterwards.
  char cwdNow[4096];
  ASSERT_NE(::getcwd(cwdNow, sizeof cwdNow), nullptr);
  EXPECT_EQ(std::filesystem::path(cwdNow), std::filesystem::path(dir.path));
  // The remaining chunks go back to the block before the block itself is destroyed.
  block.Free(a);
  block.Free(c);
}

TEST(MemoryDiagnostics, TemporaryBlockHasNothingFree) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock block(MEMBLOCK_TEMPORARY, 4096, "Bump");
  // A temporary block reports nothing used, allocated or free after this 1000-byte allocation;
  // only its size appears in the log.
  block.Alloc(1000);
  ASSERT_TRUE(MemoryDiagnostics::MemLog(block));
  EXPECT_EQ(ReadWholeFile(dir / "MemLog/GAME_Bump.log"),
            Lines({";Memory used in bytes", "0", ";Number of allocations", "0", ";Size of the block in bytes",
                   "4096", ";Memory free in bytes", "0"}));
}

TEST(MemoryDiagnostics, SummaryOverEveryRegisteredBlock) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock first(MEMBLOCK_MANAGED, 1 << 20, "First");
  MemoryBlock second(MEMBLOCK_MANAGED, 1 << 16, "Second");
  void* p = first.AllocAligned(3000, 0, 4);
  void* q = first.Alloc(16);
  void* r = second.Alloc(2048);
  ASSERT_TRUE(MemoryDiagnostics::MemLogSummary());

  // Every live managed block of the process takes part, in registry order.
  MemoryBlockRegistry* registry = GetMemoryBlockRegistry();
  std::string expected = "Block\t\t\t Size Ko\t\tAllocated Ko\t\t Nb malloc\n";
  int64_t totalBytes = 0;
  int64_t totalCount = 0;
  // The expectation is built from the registry itself, so any other live blocks of the process
  // appear as well, in the same order the summary uses.
  for (int i = 0; i < registry->Count(); ++i) {
    MemoryBlock* block = registry->At(i);
    int32_t bytes = 0;
    int32_t count = 0;
    MemoryDiagnostics::CountChunks(*block, &bytes, &count);
    // Kilobyte columns are truncated by integer division. First is 1048576 / 1024 = 1024, with
    // 3008 + 16 = 3024 allocated bytes giving 2. Second is 64, with 2048 giving 2.
    expected += std::string(block->Name()) + "\t\t\t" + std::to_string(block->Size() / 1024) + "\t\t" +
                std::to_string(bytes / 1024) + "\t\t" + std::to_string(count) + "\n";
    totalBytes += bytes;
    totalCount += count;
    // MemLogSummary also writes each block's own statistics file.
    EXPECT_TRUE(std::filesystem::exists(dir / ("MemLog/GAME_" + std::string(block->Name()) + ".log")));
  }
  expected += "Total Allocated Ko:" + std::to_string(totalBytes / 1024) +
              "\t\t Total nb malloc:" + std::to_string(totalCount) + "\n";
  const std::string summary = ReadWholeFile(dir / "MemLog/MemorySumUp_GAME.log");
  EXPECT_EQ(summary, expected);
  EXPECT_NE(summary.find("First\t\t\t1024\t\t2\t\t2\n"), std::string::npos);
  EXPECT_NE(summary.find("Second\t\t\t64\t\t2\t\t1\n"), std::string::npos);
  first.Free(p);
  first.Free(q);
  second.Free(r);
}

TEST(MemoryDiagnostics, PictureFileNames) {
  const struct {
    int32_t row, index;
    const char* label;
    const char* name;
  } cases[] = {
      {0, 0, nullptr, "GAME_Blk_16_256_256_4_00.tga"},
      {0, 9, nullptr, "GAME_Blk_16_256_256_4_09.tga"},
      {1, 0, nullptr, "GAME_Blk_16_256_256_4_10.tga"},
      {2, 3, "after", "GAME_Blk_16_256_256_4_23_after.tga"},
      {12, 1, nullptr, "GAME_Blk_16_256_256_4_121.tga"},
  };
  for (const auto& c : cases) {
    char name[256];
    // The name is GAME_, then the block name, bytes per pixel, width, height and band rows, then
    // the row and index written one after the other. For example, row 12 and index 1 give "121".
    // An optional label follows after an underscore.
    MemoryDiagnostics::MemPrintFileName(name, sizeof name, "Blk", 16, 256, 256, 4, c.row, c.index, c.label);
    EXPECT_STREQ(name, c.name);
  }
}

// A block of 1 MB at 16 bytes a pixel is exactly one 256 x 256 picture:
// each allocated chunk (header and data) painted in its kind's colour, the
// rest in black, the alpha alternating every 4 rows.
TEST(MemoryDiagnostics, OnePictureOfAOneMegabyteBlock) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Mega");
  void* red = block.AllocAligned(1000, 0, 2);
  void* blue = block.AllocAligned(5000, 0, 4);
  void* hole = block.Alloc(64);
  void* violet = block.AllocAligned(40000, 0, 8);
  block.Free(hole);
  // At 16 bytes a pixel, 256 x 256 pixels cover 1048576 bytes, the whole block.
  ASSERT_TRUE(MemoryDiagnostics::MemPrint(block, 16, 256, 256, 4, nullptr));

  std::vector<uint32_t> expected(65536);
  for (int64_t p = 0; p < 65536; ++p) expected[p] = Band(p, 256, 4);
  // A chunk starts at pixel offset / 16 and spans its data and header in 16-byte pixels.
  auto paint = [&](int64_t offset, int64_t dataSize, uint32_t colour) {
    for (int64_t p = offset / 16; p < offset / 16 + (dataSize + H) / 16; ++p) expected[p] = colour | Band(p, 256, 4);
  };
  // Red's 1000 bytes round to 1008. Blue starts after red's header and data, and violet after
  // blue's chunk and the freed 64-byte hole: 3 * H + 1008 + 5008 + 64. The freed hole is not
  // painted, so it stays black.
  paint(0, 1008, 0xE00000);
  paint(H + 1008, 5008, 0x0000E0);
  paint(3 * H + 1008 + 5008 + 64, 40000, 0xE000E0);
  std::vector<uint32_t> pixels = PicturePixels(dir / "MemPrint/GAME_Mega_16_256_256_4_00.tga", 256, 256);
  EXPECT_TRUE(pixels == expected);
  // The block fits in exactly one picture, so only file 00 is written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "MemPrint"),
                          std::filesystem::directory_iterator()),
            1);
  block.Free(red);
  block.Free(blue);
  block.Free(violet);
}

// 1.5 MB: a full picture and a second one whose lower half (by pixel order)
// shows the block's last 512 KB and whose upper half is grey.
TEST(MemoryDiagnostics, LastPictureIsFilledWithGrey) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  // 3 << 19 is 1572864 bytes, or 98304 pixels: 65536 in the first picture and 32768 in the second.
  // The rest of the second is grey, 0x606060, the colour of kind 5.
  MemoryBlock block(MEMBLOCK_MANAGED, 3 << 19, "Big");
  ASSERT_TRUE(MemoryDiagnostics::MemPrint(block, 16, 256, 256, 4, "x"));
  std::vector<uint32_t> first = PicturePixels(dir / "MemPrint/GAME_Big_16_256_256_4_00_x.tga", 256, 256);
  std::vector<uint32_t> second = PicturePixels(dir / "MemPrint/GAME_Big_16_256_256_4_01_x.tga", 256, 256);
  ASSERT_EQ(first.size(), 65536u);
  ASSERT_EQ(second.size(), 65536u);
  for (int64_t p = 0; p < 65536; ++p) {
    // An empty block paints nothing, so only the alpha bands show.
    ASSERT_EQ(first[p], Band(p, 256, 4)) << p;
    ASSERT_EQ(second[p], (p < 32768 ? 0u : 0x606060u) | Band(p, 256, 4)) << p;
  }
}

// Eleven pictures: the eleventh is row 1, index 0.
TEST(MemoryDiagnostics, EleventhPictureStartsTheSecondRow) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  // Each 4 x 4 picture covers 256 bytes, so 2816 bytes make eleven pictures, numbered 00 to 09 and
  // then 10.
  MemoryBlock block(MEMBLOCK_MANAGED, 11 * 4 * 4 * 16, "Small");
  ASSERT_TRUE(MemoryDiagnostics::MemPrint(block, 16, 4, 4, 1, nullptr));
  for (const char* suffix : {"00", "05", "09", "10"})
    EXPECT_TRUE(std::filesystem::exists(dir / ("MemPrint/GAME_Small_16_4_4_1_" + std::string(suffix) + ".tga")))
        << suffix;
  EXPECT_FALSE(std::filesystem::exists(dir / "MemPrint/GAME_Small_16_4_4_1_11.tga"));
}

TEST(MemoryDiagnostics, PrintRefusesArgumentsThatMakeNoPicture) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock block(MEMBLOCK_MANAGED, 4096, "Tiny");
  LogCapture log;
  // Zero bytes per pixel, zero width and zero band rows are each refused. None of them creates the
  // MemPrint folder.
  EXPECT_FALSE(MemoryDiagnostics::MemPrint(block, 0, 4, 4, 1, nullptr));
  EXPECT_FALSE(MemoryDiagnostics::MemPrint(block, 16, 0, 4, 1, nullptr));
  EXPECT_FALSE(MemoryDiagnostics::MemPrint(block, 16, 4, 4, 0, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir / "MemPrint"));
}

TEST(MemoryDiagnostics, PrintAllCoversTheRegisteredBlocks) {
  ManagedMode mode;
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "Everyone");
  ASSERT_TRUE(MemoryDiagnostics::MemPrintAll());
  // MemPrintAll uses 16 bytes a pixel, 256 x 256 and bands of 4 rows, as the file name shows.
  EXPECT_TRUE(std::filesystem::exists(dir / "MemPrint/GAME_Everyone_16_256_256_4_00.tga"));
  // The pictures' own temporary blocks are gone again.
  for (int i = 0; i < GetMemoryBlockRegistry()->Count(); ++i)
    EXPECT_STRNE(GetMemoryBlockRegistry()->At(i)->Name(), "Temporary TGA Block");
}

}  // namespace
