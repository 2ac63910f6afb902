/*
 * Implements TgaPicture's file side. Load walks the candidate names, trying each with LoadPacked
 * (through PackedPicture) or LoadPlain (a FileStream read straight into the caller's buffer), and
 * stops at the first kRead. FinishLoad then reworks the pixels in place. Both readers share the
 * codec's header read and check, so a damaged file is logged and passed over like a missing one.
 * ReadHeader and GetFormat read only the lead bytes, and Save encodes in memory before handing the
 * bytes to ReplacingFile. The file streams and packed readers take their memory from block_.
 */
#include "render/picture/TgaPicture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "platform/PathResolver.h"
#include "platform/ReplacingFile.h"
#include "render/picture/PackedPicture.h"
#include "render/picture/PictureNames.h"
#include "render/picture/TgaCodec.h"

namespace {

// The bytes before a picture's pixels, read from the start of an open file,
// and the reader over them (its log lines name the file).
struct FileLead {
  // Sized for the longest possible lead, so one read holds the whole header, ID field and palette.
  uint8_t bytes[kTgaMaxLeadSize];
  ByteReader reader;
};

bool ReadLead(FileStream& file, FileLead& lead, TgaHeader& header, bool palette) {
  // The read takes as much as the buffer holds, which can run past the pixel start, so LoadPlain
  // seeks back to pixelOffset before reading pixels. A file shorter than the buffer gives fewer
  // bytes, and the reader is limited to those, so a short header fails in the reader.
  const size_t got = file.Read(lead.bytes, 1, sizeof lead.bytes);
  lead.reader.Reset(lead.bytes, got, file.Path());
  return ReadTgaHeader(lead.reader, header, palette);
}

}  // namespace

TgaPicture::TgaPicture() : block_(MEMBLOCK_MANAGED, 1 << 20, "Picture block") {}

TgaPicture::~TgaPicture() = default;

TgaPicture::Found TgaPicture::LoadPlain(const std::string& path, uint32_t* pixels,
                                        size_t capacity, TgaHeader& header) {
  FileStream file(&block_);
  // Any non-zero result of Open counts as a missing file, which the search passes over without a
  // log line.
  if (file.Open(path.c_str(), 6, FileStream::kPlainPath) != 0) return Found::kMissing;
  const long length = file.Length();
  FileLead lead;
  ByteReader& reader = lead.reader;
  if (!ReadLead(file, lead, header, true) || !CheckTgaPixels(reader, header, capacity))
    return Found::kDamaged;
  const size_t bytes = size_t{header.width} * header.height *
                       static_cast<size_t>(TgaBytesPerPixel(header.bitDepth));
  // Pixel bytes after the lead; a non-positive length, or one not past the offset, gives 0.
  // Example: a 4x4 24-bit picture with no ID field needs 48 bytes from offset 18, so the file must
  // have at least 66 bytes.
  const size_t present = length > 0 && static_cast<size_t>(length) > header.pixelOffset
                             ? static_cast<size_t>(length) - header.pixelOffset
                             : 0;
  if (present < bytes) {
    reader.Fail("truncated TGA picture: %zu pixel bytes expected, %zu present", bytes, present);
    return Found::kDamaged;
  }
  // The pixels are read straight into the buffer and expanded there.
  if (file.Seek(static_cast<long>(header.pixelOffset), 0) != 0 ||
      file.Read(pixels, 1, bytes) != bytes) {
    Log("(%s) offset %zu: read error\n", file.Path(), header.pixelOffset);
    return Found::kDamaged;
  }
  ExpandTgaPixels(pixels, header);
  return Found::kRead;
}

TgaPicture::Found TgaPicture::LoadPacked(const std::string& path, uint32_t* pixels,
                                         size_t capacity, TgaHeader& header) {
  PackedPicture packed(&block_);
  const int opened = packed.Open(path.c_str());
  // Only kMissing counts as absent; every other code but kOk makes a damaged candidate.
  if (opened == PackedPicture::kMissing) return Found::kMissing;
  if (opened != PackedPicture::kOk) return Found::kDamaged;
  return DecodeTga(packed.Data(), packed.Size(), packed.Label(), pixels, capacity, &header)
             ? Found::kRead
             : Found::kDamaged;
}

bool TgaPicture::Load(const char* name, int openKind, uint32_t* pixels, size_t capacity,
                      PictureInfo* info, int32_t* mipLevel) {
  if (!name) name = "";
  // With no buffer the capacity is 0, so CheckTgaPixels rejects every candidate and the load fails
  // after trying the fallback.
  if (!pixels) capacity = 0;
  TgaHeader header;
  Found found = Found::kMissing;
  // A null mipLevel, or a level of 0 or below, skips the pre-made level files.
  if (mipLevel && *mipLevel > 0) {
    const std::string mipName = MipLevelName(name, *mipLevel);
    found = LoadPacked(PathForOpenKind(ReplaceExtension(mipName.c_str(), "btz").c_str(), openKind),
                       pixels, capacity, header);
    // Missing and damaged are treated alike: any result but kRead moves on to the next candidate.
    if (found != Found::kRead)
      found = LoadPlain(PathForOpenKind(ReplaceExtension(mipName.c_str(), "tga").c_str(), openKind),
                        pixels, capacity, header);
    // Setting the level to 0 tells the caller the file read already is the asked level; the level
    // stays unchanged when the base picture is used.
    if (found == Found::kRead) *mipLevel = 0;
  }
  if (found != Found::kRead)
    found = LoadPacked(PathForOpenKind(ReplaceExtension(name, "btz").c_str(), openKind), pixels,
                       capacity, header);
  if (found != Found::kRead)
    found = LoadPlain(PathForOpenKind(ReplaceExtension(name, "tga").c_str(), openKind), pixels,
                      capacity, header);
  bool fallback = false;
  if (found != Found::kRead) {
    // The fallback is always looked for in the start directory (open kind 1), whatever openKind
    // the caller gave.
    found = LoadPlain(PathForOpenKind(kFallbackName, 1), pixels, capacity, header);
    fallback = true;
  }
  if (found != Found::kRead) {
    Log("Picture: no picture for %s, and no readable %s\n", name, kFallbackName);
    return false;
  }
  if (info) info->fallback = fallback;
  // The header is that of whichever candidate was read, which may be the fallback's.
  if (info) FinishLoad(pixels, header.width, header.height, header.bitDepth, *info);
  return true;
}

void TgaPicture::FinishLoad(uint32_t* pixels, int32_t fileWidth, int32_t fileHeight,
                            int32_t bitDepth, PictureInfo& info) {
  int32_t width = fileWidth;
  int32_t height = fileHeight;
  // Both sides must exceed 4 before each halving: 16x8 with three halvings asked ends at 8x4 after
  // one.
  for (int32_t i = 0; i < info.halvings && width > 4 && height > 4; ++i) {
    if (!info.noEdgeCopy) CopyEdges(pixels, width, height);
    HalveWidth(pixels, width, height);
    // The width is updated between the two passes because HalveHeight must walk rows of the new,
    // halved width.
    width /= 2;
    HalveHeight(pixels, width, height);
    height /= 2;
  }
  // Colourising and conversion touch only this leading part of the buffer, which holds the halved
  // picture.
  const size_t count = size_t(width) * size_t(height);
  if (info.hue != -1.0f) Colourize(pixels, count, info);
  switch (info.targetFormat) {
    case PICFMT_ARGB4444:
      ToARGB4444(pixels, count);
      break;
    case PICFMT_ARGB1555:
      ToARGB1555(pixels, count);
      break;
    case PICFMT_RGB565:
      ToRGB565(pixels, count);
      break;
    // PICFMT_ARGB8888 and any unknown format keep the 32-bit words.
    default:
      break;
  }
  // bitDepth is the file's, while the exponents come from the final sizes: 256x64 halved once
  // gives 7 and 5.
  info.bitDepth = bitDepth;
  info.width = width;
  info.height = height;
  info.widthExponent = SizeExponent(width);
  info.heightExponent = SizeExponent(height);
  info.fileWidth = fileWidth;
  info.fileHeight = fileHeight;
}

bool TgaPicture::ReadHeaderOf(const std::string& path, TgaHeader& header) {
  FileStream file(&block_);
  if (file.Open(path.c_str(), 6, FileStream::kPlainPath) != 0) return false;
  FileLead lead;
  return ReadLead(file, lead, header, false);
}

bool TgaPicture::ReadHeader(const char* name, int openKind, PictureInfo* info) {
  TgaHeader header;
  // When the named file's header cannot be read, the fallback's header stands in. info->fallback
  // is not set here, and the name is used without the extension changes Load makes.
  if (!ReadHeaderOf(PathForOpenKind(name, openKind), header) &&
      !ReadHeaderOf(PathForOpenKind(kFallbackName, 1), header))
    return false;
  if (info) {
    info->bitDepth = header.bitDepth;
    info->width = header.width;
    info->height = header.height;
    info->widthExponent = SizeExponent(header.width);
    info->heightExponent = SizeExponent(header.height);
    info->spare = 0;
  }
  return true;
}

int32_t TgaPicture::GetFormat(const char* name, int openKind) {
  TgaHeader header;
  // Unlike ReadHeader, no fallback is tried: an unreadable file gives 4.
  if (!ReadHeaderOf(PathForOpenKind(name, openKind), header)) return 4;
  switch (header.bitDepth) {
    case 32:
      return 0;
    case 24:
      return 1;
    case 16:
      return 2;
    case 8:
      return 3;
    default:
      return 4;
  }
}

int32_t TgaPicture::IsAlphaBinary(const char* name, int openKind) {
  FileStream file(&block_);
  if (file.Open(PathForOpenKind(name, openKind).c_str(), 6, FileStream::kPlainPath) != 0) return 1;
  FileLead lead;
  TgaHeader header;
  // Any depth but 32, or a short header, gives 0. A 32-bit file has no palette to skip, so
  // pixelOffset is the pixel start.
  if (!ReadLead(file, lead, header, false) || header.bitDepth != 32) return 0;
  if (file.Seek(static_cast<long>(header.pixelOffset), 0) != 0) return 0;
  size_t left = size_t{header.width} * header.height;
  // The pixels are checked in runs of 256 words on the stack rather than loaded whole.
  uint32_t run[256];
  while (left > 0) {
    const size_t want = left < 256 ? left : 256;
    const size_t read = file.Read(run, 4, want);
    for (size_t i = 0; i < read; ++i) {
      const uint32_t alpha = run[i] >> 24;
      if (alpha != 0 && alpha != 255) return 0;
    }
    // A short read ends the scan: a file cut before its last pixel still gives 1 when every word
    // read had alpha 0 or 255.
    if (read < want) break;
    left -= read;
  }
  return 1;
}

bool TgaPicture::Save(const char* name, int openKind, const void* pixels, int32_t width,
                      int32_t height, int32_t format, bool topDown) {
  std::vector<uint8_t> bytes;
  const bool encoded = EncodeTga(pixels, width, height, format, topDown, bytes);
  if (!encoded) {
    Log("Picture: cannot save %s as a %dx%d picture in format %d\n", name ? name : "", width,
        height, format);
    // A format the writer does not know leaves an empty file, as it always has.
    if (format == PICSAVE_32BIT || format == PICSAVE_16BIT) return false;
  }
  // Written beside the target and renamed over it, so a failed save leaves
  // the old file as it was.
  const std::string target = platform::ResolvePath(PathForOpenKind(name, openKind).c_str());
  // An unknown format reaches here with an empty byte vector, which is written as the new file.
  if (!platform::ReplacingFile::Save(target, bytes.data(), bytes.size())) {
    Log("Picture: cannot write %s\n", target.c_str());
    return false;
  }
  // encoded is false for an unknown format, so the empty file written above is still reported as a
  // failure.
  return encoded;
}

bool TgaPicture::SaveBottomUp(const char* name, int openKind, const void* pixels, int32_t width,
                              int32_t height, int32_t format) {
  // Descriptor 0: the first row of pixels is written as the bottom one.
  return Save(name, openKind, pixels, width, height, format, false);
}

bool TgaPicture::SaveTopDown(const char* name, int openKind, const void* pixels, int32_t width,
                             int32_t height, int32_t format) {
  return Save(name, openKind, pixels, width, height, format, true);
}
