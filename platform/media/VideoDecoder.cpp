// The video decoder on FFmpeg: libavformat reads the container, libavcodec
// decodes the first video stream, libswscale converts and scales each
// picture to 32-bit words.
#include "platform/media/VideoDecoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/PathResolver.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Within a microsecond two frame times are the same.
constexpr double kTimeTolerance = 1e-6;

// FFmpeg reads the file through these, from a file the one file layer
// opened: the library never opens a name itself.
constexpr int kReadBufferBytes = 64 * 1024;

int ReadFile(void* file, uint8_t* buffer, int size) {
  for (;;) {
    const ssize_t got = ::read(::fileno(static_cast<std::FILE*>(file)), buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

// No container the game's videos come in names a further file; whatever a
// file says, FFmpeg opens nothing by name beside the video.
int RefuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

int64_t SeekFile(void* file, int64_t offset, int whence) {
  const int fd = ::fileno(static_cast<std::FILE*>(file));
  if (whence & AVSEEK_SIZE) {
    struct stat st{};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at >= 0 ? static_cast<int64_t>(at) : AVERROR(errno);
}

}  // namespace

struct VideoDecoder::State {
  std::string path;
  std::FILE* file = nullptr;   // the video, opened by the file layer
  AVIOContext* io = nullptr;   // FFmpeg's reader on it
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  double timeBase = 0.0;
  AVRational timeBaseRatio{1, 1};
  int64_t startTime = 0;
  double frameDuration = 0.04;
  double duration = 0.0;
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  // Frames that end before this time are decoded and dropped (after a seek).
  double skipUntil = -1.0;
  double lastTime = -1.0;
  bool flushed = false;
  std::string readError;
  // Top-down BGRA rows of the scaler's output.
  uint8_t* scratch = nullptr;
  int scratchStride = 0;
  int32_t scratchWidth = 0;
  int32_t scratchHeight = 0;

  ~State() {
    av_freep(&scratch);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
    if (file != nullptr) std::fclose(file);
  }

  bool EnsureScratch(int32_t width, int32_t height) {
    if (scratch && scratchWidth == width && scratchHeight == height) return true;
    av_freep(&scratch);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // Aligned rows with room at the end: the scaler's vector code writes whole blocks.
    if (av_image_alloc(planes, strides, width, height + 1, AV_PIX_FMT_BGRA, 64) < 0) return false;
    scratch = planes[0];
    scratchStride = strides[0];
    scratchWidth = width;
    scratchHeight = height;
    return true;
  }

  bool Convert(VideoFrame* out, std::string* error) {
    const int32_t sw = frame->width, sh = frame->height;
    if (sw <= 0 || sh <= 0) {
      SetError(error, "decoded picture without size");
      return false;
    }
    const int32_t dw = outputWidth > 0 ? outputWidth : sw;
    const int32_t dh = outputHeight > 0 ? outputHeight : sh;
    scaler = sws_getCachedContext(scaler, sw, sh, AVPixelFormat(frame->format), dw, dh, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) {
      SetError(error, "no conversion from the stream's pixel format");
      return false;
    }
    if (!EnsureScratch(dw, dh)) {
      SetError(error, "out of memory for a picture");
      return false;
    }
    uint8_t* planes[4] = {scratch, nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, sh, planes, strides) != dh) {
      SetError(error, "picture conversion failed");
      return false;
    }
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine; the rows
    // go bottom first and every pixel is opaque.
    out->width = dw;
    out->height = dh;
    out->pixels.resize(size_t(dw) * size_t(dh));
    for (int32_t y = 0; y < dh; ++y) {
      const uint8_t* row = scratch + size_t(dh - 1 - y) * size_t(scratchStride);
      uint32_t* target = out->pixels.data() + size_t(y) * size_t(dw);
      std::memcpy(target, row, size_t(dw) * 4);
      for (int32_t x = 0; x < dw; ++x) target[x] |= 0xFF000000u;
    }
    return true;
  }

  double FrameTime() const {
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return lastTime < 0.0 ? 0.0 : lastTime + frameDuration;
    return Seconds(pts - startTime);
  }

  double FrameDuration() const {
#if LIBAVUTIL_VERSION_MAJOR >= 58
    const int64_t d = frame->duration;
#else
    const int64_t d = frame->pkt_duration;
#endif
    return d > 0 ? Seconds(d) : frameDuration;
  }

  // Stream ticks as seconds, rounded once (tick x num / den).
  double Seconds(int64_t ticks) const {
    return double(ticks) * double(timeBaseRatio.num) / double(timeBaseRatio.den);
  }
};

// The containers of the game's videos: AVI, MPEG program and elementary
// streams, and ASF (the ones the platform's stock source filters read).
constexpr const char* kVideoContainers = "avi,mpeg,mpegvideo,asf";

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::IsOpen() const { return state_ != nullptr; }
void VideoDecoder::Close() { state_.reset(); }

bool VideoDecoder::Open(const char* path, std::string* error) {
  Close();
  if (!path || !*path) {
    SetError(error, "no file name");
    return false;
  }
  // The engine logs what went wrong itself; FFmpeg's own lines stay quiet.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto s = std::make_unique<State>();
  s->path = path;
  // A video is a local file in one of the containers the game's videos
  // come in. It is opened through the one file layer (a pipe, a device or
  // a folder is refused without waiting) and FFmpeg reads it from there:
  // no protocol of its own (network addresses, "concat:", "subfile:") and
  // no other format (playlists that name further files or addresses,
  // concat lists) is opened, whatever the file's name or contents say.
  const char* refused = nullptr;
  s->file = OpenFile(path, "rb", &refused);
  if (s->file == nullptr) {
    SetError(error, std::string("cannot open the file: ") + (refused != nullptr ? refused : std::strerror(errno)));
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
  if (buffer != nullptr) s->io = avio_alloc_context(buffer, kReadBufferBytes, 0, s->file, ReadFile, nullptr, SeekFile);
  s->format = s->io != nullptr ? avformat_alloc_context() : nullptr;
  if (s->format == nullptr) {
    if (s->io == nullptr) av_free(buffer);
    SetError(error, "out of memory");
    return false;
  }
  s->format->pb = s->io;
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s->format->io_open = RefuseToOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kVideoContainers, 0);
  int r = avformat_open_input(&s->format, path, nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    SetError(error, "cannot open the file: " + ErrorText(r));
    return false;
  }
  r = avformat_find_stream_info(s->format, nullptr);
  if (r < 0) {
    SetError(error, "cannot read the streams: " + ErrorText(r));
    return false;
  }
  const AVCodec* decoder = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) {
    SetError(error, s->stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its video stream"
                                                           : "no video stream");
    return false;
  }
  AVStream* st = s->format->streams[s->stream];
  if (st->codecpar->width <= 0 || st->codecpar->height <= 0) {
    SetError(error, "video stream without picture size");
    return false;
  }
  s->codec = avcodec_alloc_context3(decoder);
  if (!s->codec || avcodec_parameters_to_context(s->codec, st->codecpar) < 0) {
    SetError(error, "cannot set up the decoder");
    return false;
  }
  s->codec->thread_count = 0;  // as many as the machine has
  s->codec->thread_type = FF_THREAD_SLICE;
  r = avcodec_open2(s->codec, decoder, nullptr);
  if (r < 0) {
    SetError(error, "cannot open the decoder: " + ErrorText(r));
    return false;
  }
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->packet || !s->frame) {
    SetError(error, "out of memory");
    return false;
  }
  s->timeBase = av_q2d(st->time_base);
  s->timeBaseRatio = st->time_base;
  s->startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  const AVRational rate = av_guess_frame_rate(s->format, st, nullptr);
  if (rate.num > 0 && rate.den > 0) s->frameDuration = double(rate.den) / double(rate.num);
  if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
    s->duration = double(s->format->duration) / AV_TIME_BASE;
  else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    s->duration = double(st->duration) * s->timeBase;
  state_ = std::move(s);
  return true;
}

double VideoDecoder::Duration() const { return state_ ? state_->duration : 0.0; }

void VideoDecoder::SetOutputSize(int32_t width, int32_t height) {
  if (!state_) return;
  state_->outputWidth = width > 0 && height > 0 ? width : 0;
  state_->outputHeight = width > 0 && height > 0 ? height : 0;
}

VideoDecoder::Result VideoDecoder::Next(VideoFrame* out, std::string* error) {
  if (!state_) {
    SetError(error, "no file open");
    return Result::kError;
  }
  State& s = *state_;
  for (;;) {
    int r = avcodec_receive_frame(s.codec, s.frame);
    if (r == 0) {
      const double time = s.FrameTime();
      const double duration = s.FrameDuration();
      s.lastTime = time;
      if (s.skipUntil > 0.0 && time + duration <= s.skipUntil + kTimeTolerance) {
        av_frame_unref(s.frame);
        continue;
      }
      s.skipUntil = -1.0;
      out->time = time;
      out->duration = duration;
      const bool converted = s.Convert(out, error);
      av_frame_unref(s.frame);
      if (!converted) return Result::kError;
      return Result::kFrame;
    }
    if (r == AVERROR_EOF) {
      if (s.readError.empty()) return Result::kEnd;
      SetError(error, s.readError);
      return Result::kError;
    }
    if (r != AVERROR(EAGAIN)) {
      SetError(error, "decoding failed: " + ErrorText(r));
      return Result::kError;
    }
    if (s.flushed) return Result::kEnd;
    // The codec wants more data: the next packet of our stream, or the
    // flush at the end of the file.
    r = av_read_frame(s.format, s.packet);
    if (r < 0) {
      if (r != AVERROR_EOF) s.readError = "reading failed: " + ErrorText(r);
      avcodec_send_packet(s.codec, nullptr);
      s.flushed = true;
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      // A packet the codec refuses (damaged data) is dropped; the frames
      // after it still come.
      avcodec_send_packet(s.codec, s.packet);
    }
    av_packet_unref(s.packet);
  }
}

bool VideoDecoder::Seek(double seconds, std::string* error) {
  if (!state_) {
    SetError(error, "no file open");
    return false;
  }
  State& s = *state_;
  if (seconds < 0.0 || !std::isfinite(seconds)) seconds = 0.0;
  const int64_t target = s.startTime + int64_t(std::floor(seconds / s.timeBase));
  int r = av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD);
  if (r < 0) {
    // A file without an index: read it again from the start.
    const std::string path = s.path;
    const int32_t w = s.outputWidth, h = s.outputHeight;
    std::string reason;
    if (!Open(path.c_str(), &reason)) {
      SetError(error, "cannot seek: " + reason);
      return false;
    }
    SetOutputSize(w, h);
  } else {
    avcodec_flush_buffers(s.codec);
  }
  State& now = *state_;
  now.flushed = false;
  now.readError.clear();
  now.lastTime = -1.0;
  now.skipUntil = seconds;
  return true;
}

}  // namespace platform
