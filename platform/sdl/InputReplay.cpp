/*
 * Reads replay text into a list of frame-stamped window messages, hands them back as frames pass,
 * and writes such lines while a game runs. Parse turns each line that is not blank or comment into
 * a ReplayEvent through ReadNumber and Build, and keeps the list only when every line passes.
 * TakeDue and PostDue walk that list with the cursor next_, which only moves forward, so each
 * event comes out once. FormatReplayLine writes back the numbers Build reads, and InputRecorder
 * sends one such line per message through Put.
 */
#include "platform/sdl/InputReplay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/FileContents.h"
#include "platform/PathResolver.h"
#include "platform/QuietWrite.h"

#include "platform/sdl/SdlEventPump.h"

namespace platform {
namespace {

struct MessageName {
  const char* name;
  uint32_t message;
};

// Parse searches this table by name and NameOf by number, so a message left out of it can be
// neither read nor written.
constexpr MessageName kNames[] = {
    {"mousemove", WM_MOUSEMOVE}, {"lbuttondown", WM_LBUTTONDOWN}, {"lbuttonup", WM_LBUTTONUP},
    {"rbuttondown", WM_RBUTTONDOWN}, {"rbuttonup", WM_RBUTTONUP}, {"mousewheel", WM_MOUSEWHEEL},
    {"keydown", WM_KEYDOWN}, {"keyup", WM_KEYUP}, {"char", WM_CHAR},
};

// A nullptr here makes FormatReplayLine return "", which is how Record skips messages a replay
// does not carry.
const char* NameOf(uint32_t message) {
  for (const MessageName& n : kNames)
    if (n.message == message) return n.name;
  return nullptr;
}

bool ReadNumber(const std::string& word, int32_t lo, int32_t hi, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  // Without the empty test, "" would pass as 0, since strtol leaves end on its '\0'. "12x" fails
  // because end stops on 'x'. An overflowing word gives LONG_MAX or LONG_MIN, which falls outside
  // [lo, hi].
  if (word.empty() || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The message as the window would have received it.
WindowMessage Build(uint32_t message, int32_t a, int32_t b, int32_t c) {
  WindowMessage m;
  // Window 0 makes DispatchWindowMessage hand the message to every window.
  m.window = 0;
  m.message = message;
  switch (message) {
    case WM_MOUSEMOVE:
      m.lparam = MakeLParam(a, b);
      break;
    case WM_LBUTTONDOWN:
      // A press carries its own button flag, as the event pump gives it; releases set no flags.
      m.wparam = MK_LBUTTON;
      m.lparam = MakeLParam(a, b);
      break;
    case WM_RBUTTONDOWN:
      m.wparam = MK_RBUTTON;
      m.lparam = MakeLParam(a, b);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      m.lparam = MakeLParam(a, b);
      break;
    case WM_MOUSEWHEEL:
      // C notches times kWheelDelta, cut to 16 bits, go in the high word. C = -1 gives the 16-bit
      // two's complement of -kWheelDelta shifted into bits 16 to 31.
      m.wparam = static_cast<uint64_t>(static_cast<uint32_t>(c * kWheelDelta) & 0xFFFFu) << 16;
      m.lparam = MakeLParam(a, b);
      break;
    case WM_KEYDOWN:
    case WM_CHAR:
      m.wparam = static_cast<uint32_t>(a);
      m.lparam = 1;
      break;
    case WM_KEYUP:
      m.wparam = static_cast<uint32_t>(a);
      // These are the release bits TranslateKey sets; the scancode bits are not rebuilt.
      m.lparam = static_cast<int64_t>(kKeyReleased | kKeyWasDown | 1u);
      break;
    default:
      break;
  }
  return m;
}

}  // namespace

std::string FormatReplayLine(int32_t frame, const WindowMessage& m) {
  const char* name = NameOf(m.message);
  if (name == nullptr) return "";
  char line[96];
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      // Only the low 16 bits of the key are written, within the range Parse accepts.
      std::snprintf(line, sizeof line, "%d %s %u\n", frame, name, static_cast<unsigned>(m.wparam & 0xFFFFu));
      break;
    case WM_MOUSEWHEEL:
      std::snprintf(line, sizeof line, "%d %s %d %d %d\n", frame, name, SignedLowWord(m.lparam),
                    SignedHighWord(m.lparam), static_cast<int16_t>(HighWord(m.wparam)) / kWheelDelta);
      break;
    default:
      std::snprintf(line, sizeof line, "%d %s %d %d\n", frame, name, SignedLowWord(m.lparam),
                    SignedHighWord(m.lparam));
      break;
  }
  return line;
}

bool InputReplay::Load(const std::string& path) {
  events_.clear();
  next_ = 0;
  std::string text, why;
  // The size limit is checked by ReadFileContents. A different reason string means any other read
  // failure.
  if (!ReadFileContents(path.c_str(), maxBytes_, &text, &why)) {
    error_ = why == TooLargeReason(maxBytes_)
                 ? path + ": larger than the " + std::to_string(maxBytes_) + " bytes a replay may have"
                 : path + ": cannot be read (" + why + ")";
    return false;
  }
  return Parse(text, path);
}

bool InputReplay::Parse(const std::string& text, const std::string& name) {
  // Lines go into a local list and replace events_ only at the end, so a failed parse never leaves
  // half a replay.
  std::vector<ReplayEvent> events;
  std::istringstream lines(text);
  std::string line;
  int32_t lineNumber = 0;
  int32_t lastFrame = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // fail also clears the previous replay, so after any failure Finished() is true and nothing is
    // posted.
    const auto fail = [&](const char* why) {
      error_ = name + "(" + std::to_string(lineNumber) + "): " + why;
      events_.clear();
      next_ = 0;
      return false;
    };
    ReplayEvent e;
    if (!ReadNumber(w[0], 0, 100000000, &e.frame)) return fail("the frame is not a number");
    // Equal frames are allowed; several messages may fall in one frame.
    if (e.frame < lastFrame) return fail("the frame goes backwards");
    if (w.size() < 3 || w.size() > 5) return fail("a message needs a frame, a name and one to three numbers");
    uint32_t message = WM_NULL;
    for (const MessageName& n : kNames)
      if (w[1] == n.name) message = n.message;
    if (message == WM_NULL) return fail("unknown message name");
    int32_t v[3] = {0, 0, 0};
    for (size_t i = 2; i < w.size(); ++i)
      if (!ReadNumber(w[i], -32768, 65535, &v[i - 2])) return fail("a value is not a number in range");
    e.message = Build(message, v[0], v[1], v[2]);
    lastFrame = e.frame;
    events.push_back(e);
  }
  events_ = std::move(events);
  next_ = 0;
  error_.clear();
  return true;
}

// Takes every event with frame <= the given frame, so frames that were skipped are caught up. With
// events at 3, 3 and 7, TakeDue(5) returns two; a second TakeDue(5) returns none.
std::vector<WindowMessage> InputReplay::TakeDue(int32_t frame) {
  std::vector<WindowMessage> due;
  while (next_ < events_.size() && events_[next_].frame <= frame) due.push_back(events_[next_++].message);
  return due;
}

int32_t InputReplay::PostDue(int32_t frame) {
  const std::vector<WindowMessage> due = TakeDue(frame);
  for (const WindowMessage& m : due) PostWindowMessage(m);
  return static_cast<int32_t>(due.size());
}

InputRecorder::~InputRecorder() { Close(); }

bool InputRecorder::Open(const std::string& path) {
  // Closing first means a second Open does not leave the earlier file open.
  Close();
  // Through the file layer: a pipe with no reader is refused at once, and
  // one whose reader stops reading drops lines rather than holding the game.
  file_ = OpenFile(path.c_str(), "wb");
  // The header starts with '#', so Parse skips it when the file is played back.
  if (file_ != nullptr) Put("# frame message values (GameZD input replay)\n");
  return file_ != nullptr;
}

void InputRecorder::Put(const std::string& line) {
  // Written at once, a line a write: a line is never torn in a pipe, and a
  // game that ends any way keeps every line written before it.
  if (file_ != nullptr && WriteQuietly(::fileno(file_), line.data(), line.size()) < 0 && errno == EPIPE) Close();
}

void InputRecorder::Record(int32_t frame, const WindowMessage& message) {
  if (file_ == nullptr) return;
  const std::string line = FormatReplayLine(frame, message);
  if (!line.empty()) Put(line);
}

void InputRecorder::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Nulling file_ makes a second Close, and the destructor after Close, do nothing.
  file_ = nullptr;
}

}  // namespace platform
