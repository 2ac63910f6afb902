#pragma once
// The video player of the renderer: one video file played into the texture
// of a VideoRequest. A streaming thread of its own decodes the file a few
// frames ahead (platform::VideoDecoder) into a small queue; the main thread,
// at the start of each frame, takes the newest frame whose time has come and
// the renderer copies it into the texture. The main thread never waits for
// the streaming thread: when the next frame is not decoded yet, the texture
// keeps its picture for one more frame.
//
// Playback follows a clock of milliseconds given by the caller (the
// process's millisecond clock in the renderer): the position runs while the
// player plays and stands while it is stopped. When the last frame's time
// has passed, the player posts its completion, which the ended query takes
// once.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/media/VideoDecoder.h"

struct VideoRequest;

class VideoTexture {
public:
  // Frames decoded ahead of the one on screen.
  static constexpr size_t kQueueFrames = 4;

  VideoTexture() = default;
  ~VideoTexture();
  VideoTexture(const VideoTexture&) = delete;
  VideoTexture& operator=(const VideoTexture&) = delete;

  // Opens the request's file (a name as data write it: backslashes and any
  // letter case) and starts decoding; frames come at width x height (0 x 0 =
  // the video's own size). The player is stopped at the start of the video.
  // False, with a log line naming the file and the reason, when the file is
  // missing or cannot be played.
  bool Open(VideoRequest& request, int32_t width, int32_t height);
  bool IsOpen() const { return thread_.joinable(); }
  VideoRequest* Request() const { return request_; }

  // Starts playing at nowMs from the current position; a video that has
  // played to its end starts again from its beginning.
  void Play(uint32_t nowMs);
  // Stops at the current position.
  void Stop(uint32_t nowMs);
  // Moves to seconds; playing goes on from there when it was playing.
  void SetPosition(double seconds, uint32_t nowMs);
  // Takes the posted completion: true once after the video has played to its
  // end at nowMs, false otherwise (and for every later call until it
  // completes again).
  bool TakeCompletion(uint32_t nowMs);

  // Main thread, once a frame: the newest frame due at nowMs when it differs
  // from the one handed out last, else null. The frame stays valid until the
  // next call. Posts the completion when the end has been reached.
  const platform::VideoFrame* FrameDue(uint32_t nowMs);
  // Frames of another size from the next one decoded on.
  void SetFrameSize(int32_t width, int32_t height);

  bool Playing() const { return playing_; }
  // The playback position at nowMs in seconds.
  double Position(uint32_t nowMs) const;
  // Time of the frame handed out last (-1 before the first).
  double ShownTime() const { return shown_ ? current_.time : -1.0; }
  double Duration() const { return duration_; }

private:
  void StreamLoop();
  void StopThread();
  // Posts the completion when the playing position has passed the end of
  // the last frame of the stream.
  void CheckEnd(uint32_t nowMs);
  // Logs what the streaming thread met (main thread).
  void ReportStreamError();

  VideoRequest* request_ = nullptr;
  std::string fileName_;
  platform::VideoDecoder decoder_;
  double duration_ = 0.0;

  // Main thread only.
  bool playing_ = false;
  bool atEnd_ = false;
  bool completionPending_ = false;
  double basePosition_ = 0.0;
  uint32_t baseMs_ = 0;
  platform::VideoFrame current_;
  bool shown_ = false;

  // Shared with the streaming thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<platform::VideoFrame> queue_;
  bool quit_ = false;
  bool streamEnded_ = false;  // no frame after the queued ones
  double streamEnd_ = 0.0;     // end of the last frame decoded (time + duration)
  std::string streamError_;
  bool seekPending_ = false;
  double seekTarget_ = 0.0;
  uint64_t generation_ = 0;   // changes with each seek; older frames are dropped
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  bool sizeChanged_ = false;

  std::thread thread_;
};
