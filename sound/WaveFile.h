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
//
// It also writes wave files: opening in any other mode than reading creates
// the file and writes its header (the "fmt " chunk and a "fact" chunk),
// Rewind starts the "data" chunk, Write appends sample data, and Close
// fills in the chunk sizes and the "fact" count (sample frames written).
// The file is written under a temporary name beside it and renamed over
// the target at Close, so an interrupted write leaves no half file.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "platform/ReplacingFile.h"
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
  static constexpr int32_t kModeWrite = 2;

  // block (may be null: the system heap) holds the format and the copy of
  // the sound.
  explicit WaveFile(MemoryBlock* block);
  ~WaveFile();
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // Opens name for reading (mode 1; format is not used), or creates it for
  // writing sounds of format (any other mode; the format with its extra
  // bytes is copied). Writing fails without a name or a format, or when the
  // file cannot be created.
  int32_t Open(const char* name, const WaveFormat* format, int32_t mode);
  // Opens a whole RIFF/WAVE image held in memory (copied); label names it in
  // log lines.
  int32_t OpenImage(const void* data, size_t size, const char* label);
  // Reads bare sample data in memory (borrowed) with a format that stays the
  // caller's.
  int32_t OpenMemory(const void* data, size_t size, WaveFormat* format);

  // Reading: back to the first byte of the data. Writing: starts the
  // "data" chunk (once; later calls do nothing).
  int32_t Rewind();
  // Copies up to n bytes of the data from the read position; returns the
  // bytes copied (0 at the end or when nothing is open).
  size_t Read(void* out, size_t n);
  // Writing: appends n bytes to the data (starting the "data" chunk when
  // Rewind did not); returns the bytes written, 0 when not writing or when
  // the data would pass what a RIFF file can hold.
  size_t Write(const void* data, size_t n);
  // Reading: forgets the sound. Writing: completes the file (false, with a
  // log line and no file left behind, when it cannot be completed).
  bool Close();

  // The format (18-byte record followed by its extra bytes), null until a
  // sound is open.
  const WaveFormat* Format() const { return format_; }
  // Bytes of the data: the data chunk's size when reading, the bytes
  // written so far when writing.
  uint32_t DataSize() const { return dataSize_; }
  bool FromMemory() const { return fromMemory_; }

private:
  int32_t OpenWrite(const char* name, const WaveFormat* format);
  bool StartData();
  bool FinishWrite();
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
  // Writing: the save's own temporary file (renamed over the target when it
  // is complete) and its stream, where the "fact" and "data" chunks' values
  // lie, and whether a write failed.
  platform::ReplacingFile output_;
  std::FILE* writer_ = nullptr;
  long factOffset_ = 0;
  long dataSizeOffset_ = 0;
  bool writeFailed_ = false;
};
