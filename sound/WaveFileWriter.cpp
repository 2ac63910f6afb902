// Writing wave files: the header at opening, the data chunk, and the sizes
// and "fact" count filled in at closing.
#include <cstdio>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "sound/WaveFile.h"

namespace {

// The largest data a RIFF file can hold with its header and chunks.
constexpr uint32_t kMaxData = 0xFFFFFFFFu - 64u - 0xFFFFu;

// Writes v in little-endian order whatever the host's: 0x12345678 goes out as 78 56 34 12. Returns
// false on a short write.
bool PutU32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return std::fwrite(b, 1, 4, f) == 4;
}

bool PutId(std::FILE* f, const char* id) { return std::fwrite(id, 1, 4, f) == 4; }

// Seeks to an absolute offset and leaves the position after the value, so it serves only the
// patching at closing.
bool PutU32At(std::FILE* f, long offset, uint32_t v) { return std::fseek(f, offset, SEEK_SET) == 0 && PutU32(f, v); }

}  // namespace

int32_t WaveFile::OpenWrite(const char* name, const WaveFormat* format) {
  if (!name || !*name || !format) return WAVE_INVALIDARG;
  // PCM keeps 16 bytes of format; other formats their 18 and the extra ones.
  const bool pcm = format->formatTag == kWaveFormatPcm;
  const uint16_t extra = pcm ? 0 : format->extraSize;
  format_ = static_cast<WaveFormat*>(AllocFrom(block_, sizeof(WaveFormat) + extra));
  if (!format_) {
    Log("(%s) offset 0: no memory for the wave format\n", name);
    return WAVE_FAIL;
  }
  std::memcpy(format_, format, sizeof(WaveFormat) + extra);
  // The copy took the caller's extraSize as well; for PCM it is reset because no extra bytes were
  // kept or will be written.
  if (pcm) format_->extraSize = 0;

  label_ = name;
  writer_ = output_.Create(label_) ? output_.Stream() : nullptr;
  if (!writer_) {
    Log("(%s) offset 0: cannot create the wave file\n", name);
    Close();
    return WAVE_FAIL;
  }
  mode_ = WaveFile::kModeWrite;
  const uint32_t fmtSize = pcm ? 16u : 18u + extra;
  // The RIFF size goes out as 0 here and is patched in FinishWrite once the file length is known.
  bool ok = PutId(writer_, "RIFF") && PutU32(writer_, 0) && PutId(writer_, "WAVE");
  ok = ok && PutId(writer_, "fmt ") && PutU32(writer_, fmtSize) &&
       std::fwrite(format_, 1, fmtSize, writer_) == fmtSize;
  // An odd-sized chunk is followed by a pad byte its size does not count: a format with 3 extra
  // bytes has a 21-byte chunk taking 22 bytes.
  if (ok && (fmtSize & 1u)) ok = std::fputc(0, writer_) != EOF;
  // The fact count's offset is the position before the "fact" id plus its 4-byte id and 4-byte
  // size word.
  factOffset_ = ok ? std::ftell(writer_) + 8 : 0;
  // The fact chunk is written for every format, PCM included; its frame count is a placeholder
  // until closing.
  ok = ok && PutId(writer_, "fact") && PutU32(writer_, 4) && PutU32(writer_, 0xFFFFFFFFu);
  if (!ok) {
    Log("(%s) offset 0: cannot write the wave header\n", name);
    writeFailed_ = true;
    Close();
    return WAVE_FAIL;
  }
  return WAVE_OK;
}

bool WaveFile::StartData() {
  // The header always precedes the data, so an offset of 0 can mark "not started"; repeat calls
  // return at once.
  if (dataSizeOffset_ != 0) return true;
  if (writeFailed_) return false;
  const long at = std::ftell(writer_);
  if (at < 0 || !PutId(writer_, "data") || !PutU32(writer_, 0)) {
    writeFailed_ = true;
    return false;
  }
  // The offset points at the size word just after the "data" id.
  dataSizeOffset_ = at + 4;
  return true;
}

size_t WaveFile::Write(const void* data, size_t n) {
  if (!writer_ || !data || n == 0 || !StartData()) return 0;
  // Each write is checked here, so dataSize_ never passes kMaxData and the subtraction cannot
  // wrap.
  if (n > kMaxData - dataSize_) {
    Log("(%s) offset %u: the data would pass what a wave file can hold; not written\n", label_.c_str(), dataSize_);
    return 0;
  }
  const size_t put = std::fwrite(data, 1, n, writer_);
  // A short write still adds the bytes that went out, but the flag stops FinishWrite from
  // completing the file.
  if (put != n) writeFailed_ = true;
  dataSize_ += static_cast<uint32_t>(put);
  return put;
}

bool WaveFile::FinishWrite() {
  // Calling StartData here gives a file that never saw a Write an empty data chunk.
  bool ok = !writeFailed_ && StartData();
  // The data chunk is padded to an even size.
  if (ok && (dataSize_ & 1u)) ok = std::fputc(0, writer_) != EOF;
  const long end = ok ? std::ftell(writer_) : -1;
  ok = ok && end >= 8;
  const uint16_t blockAlign = format_ ? format_->blockAlign : 0;
  // The fact count is whole frames: 1000 data bytes with a block align of 4 give 250, and a block
  // align of 0 gives 0.
  const uint32_t frames = blockAlign ? dataSize_ / blockAlign : 0;
  // The RIFF size is the file length less its 8-byte id and size word; a 1046-byte file states
  // 1038, a pad byte included.
  ok = ok && PutU32At(writer_, 4, static_cast<uint32_t>(end - 8)) && PutU32At(writer_, factOffset_, frames) &&
       PutU32At(writer_, dataSizeOffset_, dataSize_);
  // Cleared whatever the outcome, so Write returns 0 from here on.
  writer_ = nullptr;
  dataSizeOffset_ = 0;
  factOffset_ = 0;
  // Only a fully patched file is committed; any failure discards the output.
  if (ok)
    ok = output_.Commit();
  else
    output_.Discard();
  if (!ok) Log("(%s) offset 0: the wave file could not be completed; not written\n", label_.c_str());
  return ok;
}
