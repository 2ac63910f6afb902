// The video player: the streaming thread that decodes ahead and the main
// thread's clock, frame choice and completion.
#include "render/gl/VideoTexture.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "platform/PathResolver.h"
#include "render/RenderRecords.h"

// Joins the thread before the decoder and queue it uses are destroyed.
VideoTexture::~VideoTexture() { StopThread(); }

// quit_ is set under the lock, so the waiting thread cannot miss it between testing its predicate
// and sleeping.
void VideoTexture::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// request is kept by pointer for Request(). Every playback field is reset before the new thread
// starts, so the thread never sees the previous video's state.
bool VideoTexture::Open(VideoRequest& request, int32_t width, int32_t height) {
  StopThread();
  decoder_.Close();
  request_ = &request;
  fileName_ = request.fileName ? request.fileName : "";
  const std::string path = platform::ResolvePath(fileName_.c_str());
  std::string error;
  if (fileName_.empty()) {
    error = "no file name";
  } else if (!platform::FileExists(fileName_.c_str())) {
    error = "file not found";
  } else {
    decoder_.Open(path.c_str(), &error);
  }
  if (!decoder_.IsOpen()) {
    Log("DirectXGraphic : video \"%s\" not opened (%s)\n", fileName_.c_str(), error.c_str());
    return false;
  }
  duration_ = decoder_.Duration();
  decoder_.SetOutputSize(width, height);
  frameWidth_ = width;
  frameHeight_ = height;
  playing_ = false;
  atEnd_ = false;
  completionPending_ = false;
  basePosition_ = 0.0;
  baseMs_ = 0;
  shown_ = false;
  queue_.clear();
  quit_ = false;
  streamEnded_ = false;
  streamEnd_ = 0.0;
  streamError_.clear();
  seekPending_ = false;
  sizeChanged_ = false;
  thread_ = std::thread(&VideoTexture::StreamLoop, this);
  return true;
}

void VideoTexture::StreamLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      // The thread sleeps while kQueueFrames frames are queued or the stream has ended; a seek, a
      // size change or quit wakes it regardless.
      return quit_ || seekPending_ || sizeChanged_ || (!streamEnded_ && queue_.size() < kQueueFrames);
    });
    if (quit_) return;
    if (sizeChanged_) {
      sizeChanged_ = false;
      // The decoder is resized only on this thread, between decodes.
      decoder_.SetOutputSize(frameWidth_, frameHeight_);
      continue;
    }
    if (seekPending_) {
      seekPending_ = false;
      const double target = seekTarget_;
      // The seek runs unlocked so the main thread can keep taking frames; a failed seek ends the
      // stream with its error.
      lock.unlock();
      std::string error;
      const bool sought = decoder_.Seek(target, &error);
      lock.lock();
      if (!sought) {
        streamError_ = error;
        streamEnded_ = true;
      }
      continue;
    }
    // Decode one frame outside the lock; a seek asked for meanwhile makes it
    // stale.
    const uint64_t generation = generation_;
    lock.unlock();
    platform::VideoFrame frame;
    std::string error;
    const platform::VideoDecoder::Result result = decoder_.Next(&frame, &error);
    lock.lock();
    // SetPosition raises generation_, so a frame decoded across a seek is dropped here.
    if (generation != generation_) continue;
    if (result == platform::VideoDecoder::Result::kFrame) {
      // CheckEnd compares the clock with this end time.
      streamEnd_ = std::max(streamEnd_, frame.time + frame.duration);
      queue_.push_back(std::move(frame));
    } else {
      if (result == platform::VideoDecoder::Result::kError) streamError_ = error;
      streamEnded_ = true;
    }
  }
}

double VideoTexture::Position(uint32_t nowMs) const {
  if (!playing_) return basePosition_;
  // Unsigned subtraction stays right across a counter wrap. Example: baseMs_ 4294967000 and nowMs
  // 704 give 1000 ms.
  return basePosition_ + double(uint32_t(nowMs - baseMs_)) / 1000.0;
}

void VideoTexture::Play(uint32_t nowMs) {
  if (!IsOpen()) return;
  if (atEnd_) {
    // Played to its end (still playing or stopped since): from the start.
    SetPosition(0.0, nowMs);
  } else if (playing_) {
    return;
  }
  playing_ = true;
  baseMs_ = nowMs;
}

void VideoTexture::Stop(uint32_t nowMs) {
  if (!IsOpen() || !playing_) return;
  basePosition_ = Position(nowMs);
  playing_ = false;
}

void VideoTexture::SetPosition(double seconds, uint32_t nowMs) {
  if (!IsOpen()) return;
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued frames belong to the old position. streamEnded_ is cleared so the thread wakes to
    // seek even after the stream had ended.
    ++generation_;
    queue_.clear();
    seekPending_ = true;
    seekTarget_ = seconds;
    streamEnded_ = false;
    streamEnd_ = 0.0;
  }
  wake_.notify_all();
  basePosition_ = seconds;
  baseMs_ = nowMs;
  atEnd_ = false;
  shown_ = false;  // nothing shown from the new position yet
}

void VideoTexture::SetFrameSize(int32_t width, int32_t height) {
  if (!IsOpen()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (width == frameWidth_ && height == frameHeight_) return;
    frameWidth_ = width;
    frameHeight_ = height;
    sizeChanged_ = true;
  }
  wake_.notify_all();
}

void VideoTexture::ReportStreamError() {
  std::string error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error.swap(streamError_);
  }
  if (!error.empty()) Log("DirectXGraphic : video \"%s\" broke off (%s)\n", fileName_.c_str(), error.c_str());
}

void VideoTexture::CheckEnd(uint32_t nowMs) {
  if (atEnd_ || !playing_) return;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // seekPending_ keeps a stream that ended before a seek from counting as over; 1e-6 absorbs
    // rounding in the position.
    ended = streamEnded_ && !seekPending_ && Position(nowMs) + 1e-6 >= streamEnd_;
  }
  if (!ended) return;
  atEnd_ = true;
  completionPending_ = true;
}

const platform::VideoFrame* VideoTexture::FrameDue(uint32_t nowMs) {
  if (!IsOpen()) return nullptr;
  ReportStreamError();
  if (!playing_) return nullptr;
  const double position = Position(nowMs);
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every frame whose time has come; the newest of them goes on screen.
    while (!queue_.empty() && queue_.front().time <= position + 1e-6) {
      current_ = std::move(queue_.front());
      queue_.pop_front();
      taken = true;
    }
  }
  // Freed queue room lets the thread decode more.
  if (taken) wake_.notify_all();
  CheckEnd(nowMs);
  if (!taken) return nullptr;
  shown_ = true;
  return &current_;
}

// Each end is reported once: atEnd_ lets CheckEnd set the flag only once until Play or SetPosition
// clears it, and the flag is cleared as it is read.
bool VideoTexture::TakeCompletion(uint32_t nowMs) {
  if (!IsOpen()) return false;
  CheckEnd(nowMs);
  const bool pending = completionPending_;
  completionPending_ = false;
  return pending;
}
