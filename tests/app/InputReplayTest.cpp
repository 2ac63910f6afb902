// Input replays: a file of mouse and key messages with their frames, read
// back into the messages the window would have had, written again by the
// recorder, and refused with the line that is wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/InputReplay.h"
#include "tests/core/ScratchDir.h"

namespace {

using namespace platform;

TEST(InputReplayTest, LinesBecomeTheWindowsMessagesAtTheirFrames) {
  InputReplay replay;
  ASSERT_TRUE(replay.Parse("# a session\n"
                           "0 mousemove 120 -4\n"
                           "3 lbuttondown 120 60   # press\n"
                           "3 lbuttonup 120 60\n"
                           "\n"
                           "7 keydown 13\n"
                           "7 char 233\n"
                           "8 keyup 13\n"
                           "9 mousewheel 10 20 -2\n",
                           "session.txt"))
      << replay.error();
  ASSERT_EQ(replay.Events().size(), 7u);

  EXPECT_TRUE(replay.TakeDue(-1).empty());
  std::vector<WindowMessage> due = replay.TakeDue(2);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(SignedLowWord(due[0].lparam), 120);
  EXPECT_EQ(SignedHighWord(due[0].lparam), -4);

  due = replay.TakeDue(7);
  ASSERT_EQ(due.size(), 4u);
  EXPECT_EQ(due[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(due[0].wparam, MK_LBUTTON);
  EXPECT_EQ(due[1].message, WM_LBUTTONUP);
  EXPECT_EQ(due[2].message, WM_KEYDOWN);
  EXPECT_EQ(due[2].wparam, 13u);
  EXPECT_EQ(due[3].message, WM_CHAR);
  EXPECT_EQ(due[3].wparam, 233u);
  EXPECT_FALSE(replay.Finished());

  // A frame that was skipped still delivers what was due in it.
  due = replay.TakeDue(20);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].message, WM_KEYUP);
  EXPECT_NE(static_cast<uint64_t>(due[0].lparam) & kKeyReleased, 0u);
  EXPECT_EQ(due[1].message, WM_MOUSEWHEEL);
  EXPECT_EQ(static_cast<int16_t>(HighWord(due[1].wparam)), -2 * kWheelDelta);
  EXPECT_TRUE(replay.Finished());
}

TEST(InputReplayTest, BadLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"1 keydown 13\nx keyup 13\n", "(2): the frame is not a number"},
      {"5 keydown 13\n4 keyup 13\n", "(2): the frame goes backwards"},
      {"1 wiggle 3 4\n", "(1): unknown message name"},
      {"1 keydown\n", "(1): a message needs"},
      {"1 mousemove 1 2 3 4\n", "(1): a message needs"},
      {"1 mousemove 70000 2\n", "(1): a value is not a number in range"},
      {"-1 keydown 13\n", "(1): the frame is not a number"},
  };
  for (const auto& c : cases) {
    InputReplay replay;
    ASSERT_TRUE(replay.Parse("0 keydown 65\n", "good"));
    EXPECT_FALSE(replay.Parse(c.text, "bad.txt")) << c.text;
    EXPECT_NE(replay.error().find(std::string("bad.txt") + c.why), std::string::npos) << replay.error();
    EXPECT_TRUE(replay.Events().empty()) << c.text;
  }
  InputReplay missing;
  EXPECT_FALSE(missing.Load("/nonexistent/replay.txt"));
  EXPECT_NE(missing.error().find("cannot be read"), std::string::npos);
}

// Only a regular file is read, up to the size limit: a device that never
// ends, a folder or a pipe is refused before anything is read from it.
TEST(InputReplayTest, DevicesFoldersAndOversizedFilesAreRefused) {
  ScratchDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
  for (const std::string& path : {std::string("/dev/zero"), dir.path, pipe, dir / "zero.txt"}) {
    InputReplay replay;
    EXPECT_FALSE(replay.Load(path)) << path;
    EXPECT_NE(replay.error().find("not a regular file"), std::string::npos) << replay.error();
  }
  const std::string big = dir / "big.txt";
  {
    std::ofstream out(big);
    for (int i = 0; i < 100; ++i) out << i << " keydown 65\n";
  }
  InputReplay replay;
  replay.SetMaxBytes(64);
  EXPECT_FALSE(replay.Load(big));
  EXPECT_NE(replay.error().find("larger than the 64 bytes a replay may have"), std::string::npos) << replay.error();
  replay.SetMaxBytes(InputReplay::kDefaultMaxBytes);
  ASSERT_TRUE(replay.Load(big)) << replay.error();
  EXPECT_EQ(replay.Events().size(), 100u);
}

TEST(InputReplayTest, ARecordingReadsBackAsTheSameMessages) {
  ScratchDir dir;
  const std::string path = dir.path + "/recorded.txt";
  InputReplay original;
  ASSERT_TRUE(original.Parse("0 mousemove 5 6\n2 rbuttondown 5 6\n2 rbuttonup 5 6\n4 keydown 27\n"
                             "4 keyup 27\n6 char 65\n9 mousewheel 1 2 3\n",
                             "original"));
  {
    InputRecorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    for (const ReplayEvent& e : original.Events()) recorder.Record(e.frame, e.message);
    // Messages a replay does not carry are left out.
    WindowMessage paint;
    paint.message = WM_PAINT;
    recorder.Record(5, paint);
  }
  InputReplay again;
  ASSERT_TRUE(again.Load(path)) << again.error();
  ASSERT_EQ(again.Events().size(), original.Events().size());
  for (size_t i = 0; i < again.Events().size(); ++i) {
    EXPECT_EQ(again.Events()[i].frame, original.Events()[i].frame) << i;
    EXPECT_EQ(again.Events()[i].message.message, original.Events()[i].message.message) << i;
    EXPECT_EQ(again.Events()[i].message.wparam, original.Events()[i].message.wparam) << i;
    EXPECT_EQ(again.Events()[i].message.lparam, original.Events()[i].message.lparam) << i;
  }
}

// The recording goes through the one file layer: never into a folder,
// never into a pipe nobody reads (refused at once, not waited on); a
// reader that stops reading loses lines but never holds the game, and one
// that leaves ends the recording without ending the game.
TEST(InputReplayTest, ARecordingIntoAPipeNeverHoldsOrEndsTheGame) {
  ScratchDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  InputRecorder recorder;
  EXPECT_FALSE(recorder.Open(pipe)) << "no reader: refused";
  EXPECT_FALSE(recorder.Open(dir.path)) << "a folder";

  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(recorder.Open(pipe));
  WindowMessage key;
  key.message = WM_KEYDOWN;
  key.wparam = 65;
  // Far more than a pipe holds, while the reader reads nothing.
  for (int32_t frame = 0; frame < 20000; ++frame) recorder.Record(frame, key);
  EXPECT_TRUE(recorder.IsOpen());
  char head[16] = {};
  ASSERT_EQ(::read(reader, head, 7), 7);
  EXPECT_EQ(std::string(head, 7), "# frame");
  // The reader leaves: the next line ends the recording, not the game.
  ::close(reader);
  recorder.Record(20000, key);
  EXPECT_FALSE(recorder.IsOpen());
  recorder.Record(20001, key);
}

}  // namespace

