#pragma once
// Decodes the first video stream of a file, frame after frame, into 32-bit
// 0xAARRGGBB pictures (opaque, rows bottom first as the engine's pictures),
// scaled with a bilinear filter to the size the caller asks for. The video
// player runs it on its own thread; the decoder itself keeps no thread.
// This file and its source are the only code that uses FFmpeg's libraries.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct VideoFrame {
  double time = 0.0;      // seconds from the start of the stream
  double duration = 0.0;  // seconds the frame stays on screen
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width x height words, bottom row first
};

class VideoDecoder {
public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens path (a Linux path, already resolved). False, with the reason in
  // error, when the file cannot be read, holds no video stream or its
  // decoder cannot be opened; the decoder then stays closed.
  bool Open(const char* path, std::string* error);
  void Close();
  bool IsOpen() const;

  // The stream's length in seconds (0 when closed or when the file does not
  // tell).
  double Duration() const;

  // Size of the frames that Next makes; 0 x 0 (the start) = the stream's own.
  void SetOutputSize(int32_t width, int32_t height);

  enum class Result { kFrame, kEnd, kError };
  // The next frame in presentation order. kEnd at the end of the stream;
  // kError (with the reason) when the file breaks off in a way that no
  // further frame can come from - the stream is over then too. Packets the
  // codec refuses are skipped.
  Result Next(VideoFrame* frame, std::string* error);
  // Goes back or forward so that the next frame is the one on screen at
  // seconds (the first frame for 0 or less). False when the file cannot seek.
  bool Seek(double seconds, std::string* error);

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
