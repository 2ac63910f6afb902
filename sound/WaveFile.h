#pragma once
// Reads RIFF/WAVE sounds: a file, or when no file of that name can be
// opened, a wave sound built into the program (type "WAVE", then "WAV"); and
// also the bare sample data of a sound already in memory, when a buffer is
// filled from it. Opening reads the format and finds the data chunk; reads
// then copy from the data, never past its end.
//
// Wave files come from outside: every chunk size is checked against what
// the file holds before it is used, and a file that is not a sound this
// reader understands (no RIFF/WAVE header, no "fmt " or "data" chunk, a
// chunk that runs past the end of the file) is refused with one log line
// naming the file, the offset and what was wrong.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/WaveFormat.h"

class ByteReader;
class MemoryBlock;

enum WaveResult : int32_t {
  WAVE_OK = 0,
  WAVE_INVALIDARG = 1,  // a null name
  WAVE_FAIL = 2,        // nothing to open, or not a wave sound
};

class WaveFile {
public:
  static constexpr int32_t kModeRead = 1;

  // block (may be null: the system heap) holds the format and the copy of
  // the sound.
  explicit WaveFile(MemoryBlock* block);
  ~WaveFile();
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // Opens name for reading (mode 1). Writing wave files is not offered: any
  // other mode fails. format is not used for reading.
  int32_t Open(const char* name, const WaveFormat* format, int32_t mode);
  // Opens a whole RIFF/WAVE image held in memory (copied); label names it in
  // log lines.
  int32_t OpenImage(const void* data, size_t size, const char* label);
  // Reads bare sample data in memory (borrowed) with a format that stays the
  // caller's.
  int32_t OpenMemory(const void* data, size_t size, WaveFormat* format);

  // Back to the first byte of the data.
  int32_t Rewind();
  // Copies up to n bytes of the data from the read position; returns the
  // bytes copied (0 at the end or when nothing is open).
  size_t Read(void* out, size_t n);
  void Close();

  // The format (18-byte record followed by its extra bytes), null until a
  // sound is open.
  const WaveFormat* Format() const { return format_; }
  uint32_t DataSize() const { return dataSize_; }
  bool FromMemory() const { return fromMemory_; }

private:
  bool ReadFormat(ByteReader& reader);
  bool FindData(ByteReader& reader);
  void FreeFormat();

  MemoryBlock* block_;
  WaveFormat* format_ = nullptr;
  int32_t mode_ = 0;
  // The whole sound when read from a file or a resource.
  uint8_t* image_ = nullptr;
  size_t imageSize_ = 0;
  size_t dataOffset_ = 0;
  uint32_t dataSize_ = 0;
  size_t position_ = 0;
  // Bare data in memory (borrowed).
  bool fromMemory_ = false;
  const uint8_t* memoryBase_ = nullptr;
  std::string label_;
};
