/*
 * Loads a wave sound into memory and serves its sample data. Open reads a file whole into the
 * block, or copies a built-in resource through OpenImage. ReadFormat then parses the header and
 * "fmt " chunk into a block-allocated format, and FindData locates the "data" chunk, from whose
 * offset Read copies. OpenMemory parses nothing and reads borrowed bare data with the caller's
 * format. Close finishes a file being written, then releases what was allocated and resets every
 * field; each open calls it first.
 */
#include "sound/WaveFile.h"

#include <algorithm>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/ByteReader.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "sound/SoundResources.h"

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  // The first character goes in the low byte, so each constant equals those four bytes read as a
  // little-endian 32-bit value, the byte order of RIFF.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr uint32_t kWave = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = FourCC('d', 'a', 't', 'a');
constexpr size_t kRiffHeader = 12;

// Walks the chunks from the reader's position to the one with id; leaves the
// reader at its first byte and returns its size, which fits in what is left.
bool FindChunk(ByteReader& r, uint32_t id, const char* what, uint32_t* size) {
  while (!r.Failed()) {
    if (r.Remaining() < 8) {
      r.Fail("no \"%s\" chunk", what);
      return false;
    }
    uint32_t chunkId = r.ReadU32();
    uint32_t chunkSize = r.ReadU32();
    if (chunkSize > r.Remaining()) {
      r.Fail("chunk of %u bytes runs past the end of the file (%zu bytes left)", chunkSize, r.Remaining());
      return false;
    }
    if (chunkId == id) {
      *size = chunkSize;
      return true;
    }
    // Chunks are padded to an even size; the last one may lack its pad byte.
    size_t skip = chunkSize + (chunkSize & 1u);
    r.Skip(std::min(skip, r.Remaining()));
  }
  return false;
}

}  // namespace

WaveFile::WaveFile(MemoryBlock* block) : block_(block) {}

WaveFile::~WaveFile() { Close(); }

void WaveFile::FreeFormat() {
  // A format given to OpenMemory stays the caller's, so it is only dropped; Close must call this
  // before it clears fromMemory_.
  if (format_ && !fromMemory_) FreeFrom(block_, format_);
  format_ = nullptr;
}

bool WaveFile::Close() {
  const bool finished = writer_ ? FinishWrite() : true;
  FreeFormat();
  if (image_) FreeFrom(block_, image_);
  image_ = nullptr;
  imageSize_ = 0;
  dataOffset_ = 0;
  dataSize_ = 0;
  position_ = 0;
  fromMemory_ = false;
  memoryBase_ = nullptr;
  mode_ = 0;
  label_.clear();
  writeFailed_ = false;
  return finished;
}

int32_t WaveFile::Open(const char* name, const WaveFormat* format, int32_t mode) {
  Close();
  if (mode != kModeRead) return OpenWrite(name, format);
  if (!name) return WAVE_INVALIDARG;

  FileStream file(block_);
  if (file.Open(name, 6, FileStream::kPlainPath) == 0) {
    long length = file.Length();
    if (length < 0) return WAVE_FAIL;
    // The length is checked before any allocation, so an oversized file never gets a buffer.
    if (static_cast<unsigned long>(length) > 0xFFFFFFFFul + kRiffHeader) {
      Log("(%s) offset 0: a wave file of %ld bytes is larger than a RIFF file can be\n", name, length);
      return WAVE_FAIL;
    }
    size_t size = static_cast<size_t>(length);
    // At least one byte is allocated, so an empty file still gets a buffer and is then refused by
    // the header check.
    uint8_t* bytes = static_cast<uint8_t*>(AllocFrom(block_, size ? size : 1));
    if (!bytes) {
      Log("(%s) offset 0: no memory for a wave file of %zu bytes\n", name, size);
      return WAVE_FAIL;
    }
    size_t got = file.Read(bytes, 1, size);
    file.Close();
    image_ = bytes;
    // The bytes actually read, which can be fewer than the length; the reader then sees a shorter
    // file.
    imageSize_ = got;
    label_ = name;
  } else {
    // No such file: a sound built into the program may carry the name.
    const void* data = nullptr;
    size_t size = 0;
    if (!FindSoundResource(name, "WAVE", &data, &size) && !FindSoundResource(name, "WAV", &data, &size))
      return WAVE_FAIL;
    return OpenImage(data, size, name);
  }

  ByteReader reader(image_, imageSize_, label_.c_str());
  if (!ReadFormat(reader) || !FindData(reader)) {
    Close();
    return WAVE_FAIL;
  }
  mode_ = kModeRead;
  return WAVE_OK;
}

int32_t WaveFile::OpenImage(const void* data, size_t size, const char* label) {
  Close();
  label_ = label ? label : "wave";
  if (!data) return WAVE_INVALIDARG;
  image_ = static_cast<uint8_t*>(AllocFrom(block_, size ? size : 1));
  if (!image_) {
    Log("(%s) offset 0: no memory for a wave sound of %zu bytes\n", label_.c_str(), size);
    Close();
    return WAVE_FAIL;
  }
  if (size) std::memcpy(image_, data, size);
  imageSize_ = size;
  ByteReader reader(image_, imageSize_, label_.c_str());
  if (!ReadFormat(reader) || !FindData(reader)) {
    Close();
    return WAVE_FAIL;
  }
  mode_ = kModeRead;
  return WAVE_OK;
}

int32_t WaveFile::OpenMemory(const void* data, size_t size, WaveFormat* format) {
  Close();
  // dataSize_ holds 32 bits, so larger buffers are refused; the bytes are taken as sample data as
  // they stand.
  if (!data || size > 0xFFFFFFFFu) return WAVE_INVALIDARG;
  fromMemory_ = true;
  memoryBase_ = static_cast<const uint8_t*>(data);
  dataSize_ = static_cast<uint32_t>(size);
  format_ = format;
  mode_ = kModeRead;
  return WAVE_OK;
}

bool WaveFile::ReadFormat(ByteReader& r) {
  if (r.ReadU32() != kRiff) {
    r.Fail("not a RIFF file");
    return false;
  }
  uint32_t riffSize = r.ReadU32();
  if (r.ReadU32() != kWave) {
    r.Fail("the RIFF form is not WAVE");
    return false;
  }
  if (r.Failed()) return false;
  // The chunks end with the RIFF chunk, or with the file when it is shorter.
  r.SetLimit(static_cast<size_t>(std::min<uint64_t>(8ull + riffSize, r.Size())));

  uint32_t fmtSize = 0;
  if (!FindChunk(r, kFmt, "fmt ", &fmtSize)) return false;
  if (fmtSize < 16) {
    r.Fail("the \"fmt \" chunk has %u bytes, fewer than 16", fmtSize);
    return false;
  }
  WaveFormat base;
  base.formatTag = r.ReadU16();
  base.channels = r.ReadU16();
  base.samplesPerSec = r.ReadU32();
  base.avgBytesPerSec = r.ReadU32();
  base.blockAlign = r.ReadU16();
  base.bitsPerSample = r.ReadU16();
  uint16_t extra = 0;
  // PCM keeps no extra bytes; other formats say how many follow, when their
  // chunk is long enough to say it.
  if (base.formatTag != kWaveFormatPcm && fmtSize >= 18) {
    extra = r.ReadU16();
    // fmtSize is at least 18 here, so the subtraction cannot wrap.
    if (extra > fmtSize - 18) {
      r.Fail("%u extra format bytes run past the \"fmt \" chunk of %u bytes", extra, fmtSize);
      return false;
    }
  }
  if (r.Failed()) return false;
  base.extraSize = extra;
  // The extra bytes are stored directly after the fixed record, in the same allocation.
  format_ = static_cast<WaveFormat*>(AllocFrom(block_, sizeof(WaveFormat) + extra));
  if (!format_) {
    r.Fail("no memory for the format");
    return false;
  }
  std::memcpy(format_, &base, sizeof(WaveFormat));
  if (extra) r.ReadBytes(reinterpret_cast<uint8_t*>(format_) + sizeof(WaveFormat), extra);
  if (r.Failed()) {
    FreeFormat();
    return false;
  }
  return true;
}

bool WaveFile::FindData(ByteReader& r) {
  // The reader is left inside the "fmt " chunk, so the search restarts at the first chunk after
  // the 12-byte header; a "data" chunk placed before "fmt " is still found.
  if (!r.Seek(kRiffHeader)) return false;
  uint32_t size = 0;
  if (!FindChunk(r, kData, "data", &size)) return false;
  // FindChunk has ensured the size fits what remains, so the data from here up to dataSize_ lies
  // inside the image.
  dataOffset_ = r.Offset();
  dataSize_ = size;
  position_ = 0;
  return true;
}

int32_t WaveFile::Rewind() {
  if (writer_) return StartData() ? WAVE_OK : WAVE_FAIL;
  if (mode_ != kModeRead) return WAVE_FAIL;
  position_ = 0;
  return WAVE_OK;
}

size_t WaveFile::Read(void* out, size_t n) {
  if (mode_ != kModeRead || !out) return 0;
  // position_ never passes dataSize_, since each read advances by at most what is left: with
  // dataSize_ 1000, position 900 and n 256, 100 bytes are copied, then 0.
  size_t left = dataSize_ - position_;
  size_t count = std::min(n, left);
  if (count == 0) return 0;
  const uint8_t* base = fromMemory_ ? memoryBase_ : image_ + dataOffset_;
  std::memcpy(out, base + position_, count);
  position_ += count;
  return count;
}
