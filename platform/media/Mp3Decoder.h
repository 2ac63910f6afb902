#pragma once
// Decodes one mp3 file into interleaved stereo 16-bit samples at the file's
// own rate (mono files have their channel doubled), through libmpg123. The
// music player pulls from it in blocks and rewinds it to replay a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

class Mp3Decoder {
public:
  Mp3Decoder() = default;
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Opens path (a Linux path, already resolved) through the one file layer
  // (OpenFile: a pipe, a device or a folder is refused without waiting).
  // False when the file cannot be opened or holds no mp3 frame; the
  // decoder then stays closed.
  bool Open(const char* path);
  void Close();
  // Exchanges the files of two decoders.
  void Swap(Mp3Decoder& other);
  bool IsOpen() const { return handle_ != nullptr; }

  // Samples per second of the output (0 when closed).
  int32_t Rate() const { return rate_; }
  // Length of the file in frames (one frame = one stereo sample pair), found
  // by scanning the file at opening; -1 when it cannot be told.
  int64_t LengthFrames() const { return length_; }

  // Decodes up to frames frames into out (2 x frames values). Returns the
  // frames written; 0 at the end of the file or on a decoding error.
  size_t Read(int16_t* out, size_t frames);
  // Back to the first frame. False when the decoder is closed or the seek
  // fails.
  bool Rewind();

private:
  void* handle_ = nullptr;
  std::FILE* file_ = nullptr;  // what the library reads from
  int32_t rate_ = 0;
  int64_t length_ = -1;
};

}  // namespace platform
