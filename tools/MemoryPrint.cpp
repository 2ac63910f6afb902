// The layout pictures of a memory block (MemoryDiagnostics::MemPrint).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/Directory.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "render/picture/TgaPicture.h"
#include "tools/MemoryDiagnostics.h"

namespace {

// The alpha alternates every bandRows rows so that the rows show in a
// picture viewer.
inline uint32_t BandMask(int64_t p, int32_t width, int32_t bandRows) {
  // p / width is the row across the whole pixel array; with width 256 and bands of 4, pixels 0 to
  // 1023 get alpha 0 and pixels 1024 to 2047 get alpha 0xFF.
  return (p / width / bandRows) % 2 != 0 ? 0xFF000000u : 0u;
}

}  // namespace

bool MemoryDiagnostics::MemPrint(const MemoryBlock& block, int32_t bytesPerPixel, int32_t width, int32_t height,
                                 int32_t bandRows, const char* label) {
  // The cap of 2^26 pixels keeps one picture at 2^28 bytes, so the last picture's block size fits
  // int32_t.
  if (bytesPerPixel <= 0 || width <= 0 || height <= 0 || bandRows <= 0 ||
      static_cast<int64_t>(width) * height > (int64_t{1} << 26)) {
    Log("MemPrint %s: no picture of %d x %d at %d bytes a pixel, bands of %d\n", block.Name(), width, height,
        bytesPerPixel, bandRows);
    return false;
  }
  if (!EnterFolder("MemPrint")) {
    ChangeToStartDirectory();
    return false;
  }
  // A size of 0 or less gives no pixels: one pixel is still allocated, no file is written and the
  // result is true.
  const int64_t n = block.Size() > 0 ? block.Size() : 0;
  // One pixel stands for bytesPerPixel bytes of the block.
  const int64_t pixelCount = n / bytesPerPixel;
  const int64_t perPicture = static_cast<int64_t>(width) * height;
  const size_t arrayBytes = static_cast<size_t>(pixelCount > 0 ? pixelCount : 1) * 4;
  // The array, one header and 16 spare bytes must fit in the block's int32_t size.
  if (arrayBytes > static_cast<size_t>(INT32_MAX) - MemoryBlock::HeaderSize() - 16) {
    Log("MemPrint %s: %lld pixels do not fit one block\n", block.Name(), static_cast<long long>(pixelCount));
    ChangeToStartDirectory();
    return false;
  }
  bool ok = true;
  {
    // The temporary blocks live only inside these braces and end before the return to the start
    // directory.
    MemoryBlock temporary(MEMBLOCK_MANAGED, static_cast<int32_t>(arrayBytes + MemoryBlock::HeaderSize() + 16),
                          "Temporary TGA Block");
    uint32_t* pixels = static_cast<uint32_t*>(temporary.Alloc(arrayBytes));
    TgaPicture picture;
    if (!pixels) {
      Log("MemPrint %s: no memory for %lld pixels\n", block.Name(), static_cast<long long>(pixelCount));
      ok = false;
    } else {
      const uint32_t background = DebugChunkColour(0);
      for (int64_t p = 0; p < pixelCount; ++p) pixels[p] = background | BandMask(p, width, bandRows);
      const char* start = block.RegionStart();
      for (const MemoryChunk* c = block.UsedHead(); c && start; c = MemoryBlock::NextChunk(c)) {
        // A chunk is painted over its data plus one header, rounded down to whole pixels: at
        // offset 320, with 128 bytes in all and 16 bytes a pixel, it covers pixels 20 to 27.
        const int64_t offset = static_cast<const char*>(MemoryBlock::ChunkAddress(c)) - start;
        const int64_t first = offset / bytesPerPixel;
        const int64_t footprint =
            (MemoryBlock::ChunkDataSize(c) + static_cast<int64_t>(MemoryBlock::HeaderSize())) / bytesPerPixel;
        const uint32_t colour = DebugChunkColour(MemoryBlock::ChunkKind(c));
        // Clamped to the array, so a chunk before the region start or past its end paints only the
        // part that falls inside.
        for (int64_t p = first < 0 ? 0 : first; p < first + footprint && p < pixelCount; ++p)
          pixels[p] = colour | BandMask(p, width, bandRows);
      }
      char name[1024];
      int64_t left = pixelCount;
      int64_t at = 0;
      int32_t index = 0;
      int32_t row = 0;
      // Ten indices per row: the eleventh picture is row 1, index 0.
      auto advance = [&]() {
        if (++index > 9) {
          index = 0;
          ++row;
        }
      };
      while (left >= perPicture) {
        MemPrintFileName(name, sizeof name, block.Name(), bytesPerPixel, width, height, bandRows, row, index, label);
        ok = picture.SaveBottomUp(name, 0, pixels + at, width, height, 0) && ok;
        at += perPicture;
        left -= perPicture;
        advance();
      }
      // The remainder is copied into a full-size picture: 70000 pixels at 65536 a picture leave
      // 4464 pixels of data, and the rest is grey.
      if (left > 0) {
        const size_t lastBytes = static_cast<size_t>(perPicture) * 4;
        MemoryBlock lastBlock(MEMBLOCK_MANAGED, static_cast<int32_t>(lastBytes + MemoryBlock::HeaderSize() + 16),
                              "Last Temporary TGA Block");
        uint32_t* last = static_cast<uint32_t*>(lastBlock.Alloc(lastBytes));
        if (!last) {
          Log("MemPrint %s: no memory for the last picture\n", block.Name());
          ok = false;
        } else {
          const uint32_t grey = DebugChunkColour(5);
          for (int64_t p = 0; p < perPicture; ++p)
            last[p] = p < left ? (pixels[at + p] | BandMask(p, width, bandRows)) : (grey | BandMask(p, width, bandRows));
          MemPrintFileName(name, sizeof name, block.Name(), bytesPerPixel, width, height, bandRows, row, index,
                           label);
          ok = picture.SaveBottomUp(name, 0, last, width, height, 0) && ok;
          lastBlock.Free(last);
        }
      }
      temporary.Free(pixels);
    }
  }
  // Reached on every path after the folder was entered.
  ChangeToStartDirectory();
  return ok;
}
