#pragma once
// A recorded stream of the player's input: the mouse and key messages of the
// window, each with the number of the frame in which it arrived. A replay
// hands the same messages back to the game at the same frames, so a session
// can be played again without anybody at the keyboard (tests, demos).
//
// The file is text, one message a line, '#' starts a comment:
//   FRAME NAME A B
// NAME is one of mousemove, lbuttondown, lbuttonup, rbuttondown, rbuttonup,
// mousewheel (A, B: the client position; for mousewheel a third number C,
// the notches), keydown, keyup (A: the virtual-key number), char (A: the
// character's Windows-1252 code). B and C are 0 when absent. Frames never go
// backwards in a valid file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/WindowMessage.h"

namespace platform {

struct ReplayEvent {
  int32_t frame = 0;
  WindowMessage message;
};

class InputReplay {
public:
  // Reads a replay file; false (and error() says why, with the line) when
  // it cannot be read or a line is not understood. Nothing is kept then.
  // The file is read through the one file layer (ReadFileContents): a
  // folder, a device or a pipe is refused before anything is read from it,
  // and so is a file of more than the size limit.
  bool Load(const std::string& path);
  // The most bytes a replay file may have (the setting behind Load).
  static constexpr size_t kDefaultMaxBytes = size_t{16} << 20;
  void SetMaxBytes(size_t bytes) { maxBytes_ = bytes; }
  // The same from text already in memory; name is used in the error.
  bool Parse(const std::string& text, const std::string& name);
  const std::string& error() const { return error_; }

  // Posts every message due by this frame (PostWindowMessage); returns how
  // many were posted.
  int32_t PostDue(int32_t frame);
  // The messages of this frame and earlier not posted yet, taken out.
  std::vector<WindowMessage> TakeDue(int32_t frame);
  bool Finished() const { return next_ >= events_.size(); }
  const std::vector<ReplayEvent>& Events() const { return events_; }

private:
  std::vector<ReplayEvent> events_;
  size_t next_ = 0;
  size_t maxBytes_ = kDefaultMaxBytes;
  std::string error_;
};

// One line of a replay file for a message of that frame ("" when the
// message is not one a replay carries).
std::string FormatReplayLine(int32_t frame, const WindowMessage& message);

// Writes the player's input as it arrives into a replay file.
class InputRecorder {
public:
  ~InputRecorder();
  // Opens path for the recording through the file layer (OpenFile): never
  // a folder, never a pipe without a reader; false when it cannot be. A
  // pipe whose reader falls behind loses lines, one whose reader leaves
  // ends the recording; neither holds nor ends the game.
  bool Open(const std::string& path);
  // Appends the message when it is one a replay carries.
  void Record(int32_t frame, const WindowMessage& message);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

private:
  void Put(const std::string& line);

  std::FILE* file_ = nullptr;
};

}  // namespace platform
