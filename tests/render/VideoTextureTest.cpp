// Videos played into textures. The test videos are made here with the ffmpeg
// command (installed with the build's packages): "colours.avi" shows red,
// green, blue and white for half a second each at 10 frames a second (frame
// k at k / 10 s, 2 s in all); "halves.avi" is red above and blue below for
// one second.
// Without ffmpeg these tests are skipped. The player is tested on its own;
// the renderer's part (frames into the texture at the start of a frame) needs
// an OpenGL context and is skipped, saying why, without one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/media/VideoDecoder.h"
#include "render/RenderRecords.h"
#include "render/gl/VideoTexture.h"
#include "render/picture/TgaCodec.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
// Colours come back from the video codec's colour space within this.
constexpr int kCodecTolerance = 12;

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

bool RunFfmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Colour(const char* name) {
  return std::string("-f lavfi -i color=c=") + name + ":s=32x24:r=10:d=0.5 ";
}

// MPEG-4 part 2 in AVI with a key frame every 6 frames, so that a seek
// decodes forward from the key frame before its target.
std::string MakeColours(const ScratchDir& dir) {
  const std::string path = dir / "colours.avi";
  const bool made = RunFfmpeg(Colour("red") + Colour("lime") + Colour("blue") + Colour("white") +
                              "-filter_complex \"[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p[v]\" "
                              "-map \"[v]\" -c:v mpeg4 -qscale:v 2 -g 6 '" + path + "'");
  return made ? path : std::string();
}

std::string MakeHalves(const ScratchDir& dir) {
  const std::string path = dir / "halves.avi";
  const bool made = RunFfmpeg(
      "-f lavfi -i \"color=c=red:s=32x24:r=10:d=1,drawbox=x=0:y=12:w=32:h=12:color=blue:t=fill,"
      "format=yuv420p\" -c:v mpeg4 -qscale:v 2 '" + path + "'");
  return made ? path : std::string();
}

#define SKIP_WITHOUT_FFMPEG()                                                 \
  do {                                                                        \
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";             \
  } while (0)

// Asks the player for frames at nowMs until the frame of time `expected`
// (seconds) is the one handed out: the streaming thread may still be
// decoding it. Null when it does not come within ten seconds.
const platform::VideoFrame* FrameAt(VideoTexture& player, uint32_t nowMs, double expected) {
  const platform::VideoFrame* last = nullptr;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (const platform::VideoFrame* f = player.FrameDue(nowMs)) last = f;
    if (last && std::abs(last->time - expected) < 1e-6) return last;
    if (last && last->time > expected + 1e-6) return nullptr;  // passed it: wrong choice
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

// Polls for the completion at nowMs; true when it is posted within ten seconds.
bool CompletesAt(VideoTexture& player, uint32_t nowMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    player.FrameDue(nowMs);
    if (player.TakeCompletion(nowMs)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

::testing::AssertionResult AllPixels(const platform::VideoFrame* frame, uint32_t colour) {
  if (!frame) return ::testing::AssertionFailure() << "no frame";
  for (uint32_t p : frame->pixels) {
    if ((p >> 24) != 0xFF) return ::testing::AssertionFailure() << "pixel not opaque";
    auto near = ColourNear(p, colour, kCodecTolerance);
    if (!near) return near << " at time " << frame->time;
  }
  return ::testing::AssertionSuccess();
}

// A player with the request it plays (the player keeps the request).
struct Player {
  std::string file;
  VideoRequest request;
  VideoTexture player;
  // Opens the file (no name for an empty path) at the frame size w x h.
  bool Open(const std::string& path, int32_t w = 0, int32_t h = 0) {
    file = path;
    request.fileName = file.empty() ? nullptr : file.c_str();
    return player.Open(request, w, h);
  }
};

// The player tests: skipped without ffmpeg, each in its own folder with a
// player to open.
class VideoPlayer : public ::testing::Test {
protected:
  void SetUp() override { SKIP_WITHOUT_FFMPEG(); }
  // Makes a video into the folder and opens it at the frame size w x h.
  ::testing::AssertionResult OpenMade(const std::string& path, int32_t w = 0, int32_t h = 0) {
    if (path.empty()) return ::testing::AssertionFailure() << "the video was not made";
    if (!opened_.Open(path, w, h)) return ::testing::AssertionFailure() << path << " did not open";
    return ::testing::AssertionSuccess();
  }

  ScratchDir dir;
  Player opened_;
  VideoTexture& player = opened_.player;
};

}  // namespace

TEST_F(VideoPlayer, FramesComeAtTheirTimesInTheVideosOwnSize) {
  ASSERT_FALSE(MakeColours(dir).empty());
  // Named as data name files: another letter case.
  ASSERT_TRUE(OpenMade(dir / "COLOURS.AVI"));
  EXPECT_NEAR(player.Duration(), 2.0, 0.05);

  // Nothing comes before playing.
  EXPECT_EQ(player.FrameDue(5000), nullptr);
  player.Play(1000);
  const struct {
    uint32_t now;
    double frameTime;
    uint32_t colour;
  } cases[] = {{1000, 0.0, kRed}, {1350, 0.3, kRed}, {1550, 0.5, kGreen}, {1999, 0.9, kGreen},
               {2000, 1.0, kBlue}, {2490, 1.4, kBlue}, {2720, 1.7, kWhite}, {2999, 1.9, kWhite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const platform::VideoFrame* frame = FrameAt(player, c.now, c.frameTime);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 32);
    EXPECT_EQ(frame->height, 24);
    EXPECT_NEAR(frame->duration, 0.1, 1e-6);
    EXPECT_TRUE(AllPixels(frame, c.colour));
    // The same frame is not handed out twice.
    EXPECT_EQ(player.FrameDue(c.now), nullptr);
  }
}

TEST_F(VideoPlayer, FramesAreScaledToTheTextureWithTheBottomRowFirst) {
  ASSERT_TRUE(OpenMade(MakeHalves(dir), 16, 8));
  player.Play(0);
  const platform::VideoFrame* frame = FrameAt(player, 0, 0.0);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->width, 16);
  ASSERT_EQ(frame->height, 8);
  // Rows 0-2 are the picture's bottom (blue), rows 5-7 its top (red); the
  // rows at the seam are blends of both.
  for (int y : {0, 2})
    for (int x : {0, 7, 15}) EXPECT_TRUE(ColourNear(frame->pixels[size_t(y * 16 + x)], kBlue, kCodecTolerance));
  for (int y : {5, 7})
    for (int x : {0, 7, 15}) EXPECT_TRUE(ColourNear(frame->pixels[size_t(y * 16 + x)], kRed, kCodecTolerance));

  // Another size from the next frame the stream decodes on (the queue may
  // already hold frames of the old size).
  player.SetFrameSize(4, 4);
  const platform::VideoFrame* next = nullptr;
  for (uint32_t now = 100; now <= 900 && !(next && next->width == 4); now += 100) next = FrameAt(player, now, now / 1000.0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->width, 4);
  EXPECT_EQ(next->height, 4);
}

TEST_F(VideoPlayer, StopHoldsThePositionAndPlayGoesOn) {
  ASSERT_TRUE(OpenMade(MakeColours(dir)));
  player.Play(10000);
  ASSERT_TRUE(AllPixels(FrameAt(player, 10700, 0.7), kGreen));
  player.Stop(10700);
  EXPECT_FALSE(player.Playing());
  EXPECT_DOUBLE_EQ(player.Position(60000), 0.7);
  // Stopped: no frame, however late, and no completion.
  EXPECT_EQ(player.FrameDue(60000), nullptr);
  EXPECT_FALSE(player.TakeCompletion(60000));
  player.Play(60000);
  EXPECT_TRUE(AllPixels(FrameAt(player, 60300, 1.0), kBlue));
  // The clock's 32-bit count may wrap while a video plays.
  player.Stop(60300);
  player.Play(0xFFFFFF00u);
  EXPECT_NEAR(player.Position(0x00000064u), 1.0 + 0.356, 1e-9);
}

TEST_F(VideoPlayer, TheEndIsReportedOnceAndPlayStartsAgain) {
  ASSERT_TRUE(OpenMade(MakeColours(dir)));
  player.Play(0);
  ASSERT_TRUE(AllPixels(FrameAt(player, 1950, 1.9), kWhite));
  // The last frame is on screen until its time is over.
  EXPECT_FALSE(player.TakeCompletion(1950));
  EXPECT_TRUE(CompletesAt(player, 2000));
  EXPECT_FALSE(player.TakeCompletion(2000));
  EXPECT_FALSE(player.TakeCompletion(9000));

  // Playing a finished video starts it again (the way a menu loops it).
  player.Play(10000);
  EXPECT_NEAR(player.Position(10000), 0.0, 1e-9);
  EXPECT_TRUE(AllPixels(FrameAt(player, 10000, 0.0), kRed));
  EXPECT_TRUE(AllPixels(FrameAt(player, 11999, 1.9), kWhite));
  EXPECT_FALSE(player.TakeCompletion(11999));
  EXPECT_TRUE(CompletesAt(player, 12000));
}

TEST_F(VideoPlayer, SeeksLandOnTheFrameOnScreenAtThatTime) {
  ASSERT_TRUE(OpenMade(MakeColours(dir)));
  // Between key frames (6 and 12): decoded forward from frame 12's key frame.
  player.SetPosition(1.35, 0);
  player.Play(0);
  EXPECT_TRUE(AllPixels(FrameAt(player, 0, 1.3), kBlue));
  EXPECT_TRUE(AllPixels(FrameAt(player, 400, 1.7), kWhite));
  // Backwards while playing.
  player.SetPosition(0.15, 500);
  EXPECT_EQ(player.ShownTime(), -1.0);
  EXPECT_TRUE(AllPixels(FrameAt(player, 500, 0.1), kRed));
  EXPECT_TRUE(AllPixels(FrameAt(player, 850, 0.5), kGreen));
  // Past the end: no frame, the completion comes.
  player.SetPosition(5.0, 1000);
  EXPECT_TRUE(CompletesAt(player, 1000));
  EXPECT_EQ(player.ShownTime(), -1.0);
  // A negative position is the start.
  player.SetPosition(-3.0, 2000);
  EXPECT_TRUE(AllPixels(FrameAt(player, 2000, 0.0), kRed));
}

TEST_F(VideoPlayer, FilesThatCannotPlayAreReportedAndDamagedOnesEnd) {
  const std::string good = MakeColours(dir);
  ASSERT_FALSE(good.empty());
  const std::string bytes = ReadWholeFile(good);
  WriteWholeFile(dir / "noise.avi", std::string(4096, '\x5A'));
  WriteWholeFile(dir / "empty.avi", "");
  WriteWholeFile(dir / "header.avi", bytes.substr(0, 64));
  const struct {
    std::string file;
    const char* reason;
  } refused[] = {{dir / "missing.avi", "file not found"},
                 {dir / "noise.avi", "cannot"},
                 {dir / "empty.avi", "cannot"},
                 {dir / "header.avi", "cannot"},
                 {"", "no file name"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    Player video;
    VideoTexture& player = video.player;
    EXPECT_FALSE(video.Open(c.file));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_NE(log.text.find("video \"" + c.file + "\" not opened ("), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(c.reason), std::string::npos) << log.text;
    // What is asked of a player that is not open does nothing.
    player.Play(0);
    player.SetPosition(1.0, 0);
    EXPECT_EQ(player.FrameDue(1000), nullptr);
    EXPECT_FALSE(player.TakeCompletion(1000));
  }

  // Cut in the middle, or with its frames overwritten: what can be decoded
  // plays, and the video ends.
  // (The frames follow the "movi" mark; the index is at the end.)
  const size_t movi = bytes.find("movi");
  ASSERT_NE(movi, std::string::npos);
  const size_t frames = bytes.size() - movi;
  std::string cut = bytes.substr(0, movi + frames / 2);
  std::string spoiled = bytes;
  for (size_t i = movi + frames / 3; i < movi + frames * 2 / 3; i += 7) spoiled[i] = char(spoiled[i] ^ 0xA5);
  WriteWholeFile(dir / "cut.avi", cut);
  WriteWholeFile(dir / "spoiled.avi", spoiled);
  for (const char* name : {"cut.avi", "spoiled.avi"}) {
    SCOPED_TRACE(name);
    Player video;
    VideoTexture& player = video.player;
    ASSERT_TRUE(video.Open(dir / name));
    player.Play(0);
    EXPECT_TRUE(AllPixels(FrameAt(player, 0, 0.0), kRed));
    EXPECT_TRUE(CompletesAt(player, 5000));
  }
}

// Only local files in the game's video containers are opened: a playlist
// or a concat list named like a video (which would make the decoder open
// other files or addresses), another container, or a protocol name in the
// file name are refused, while the same video in AVI plays.
TEST_F(VideoPlayer, OnlyLocalFilesInTheGamesContainersAreOpened) {
  const std::string good = MakeColours(dir);
  ASSERT_FALSE(good.empty());
  ASSERT_TRUE(RunFfmpeg("-i '" + good + "' -c copy -f matroska '" + (dir / "matroska.avi") + "'"));
  WriteWholeFile(dir / "playlist.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + good +
                                           "\n#EXT-X-ENDLIST\n");
  WriteWholeFile(dir / "list.avi", "ffconcat version 1.0\nfile '" + good + "'\n");
  for (const std::string& path : {dir / "matroska.avi", dir / "playlist.avi", dir / "list.avi",
                                  "concat:" + good + "|" + good, "subfile,,start,0,end,0,,:" + good}) {
    SCOPED_TRACE(path);
    platform::VideoDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.Open(path.c_str(), &error));
    EXPECT_FALSE(error.empty());
  }
  platform::VideoDecoder decoder;
  std::string error;
  EXPECT_TRUE(decoder.Open(good.c_str(), &error)) << error;
}

TEST_F(VideoPlayer, DamagedCopiesAreRefusedOrPlayToTheirEnd) {
  const std::string good = MakeColours(dir);
  ASSERT_FALSE(good.empty());
  const std::string bytes = ReadWholeFile(good);
  // Copies with bytes changed all over, the header included (a fixed
  // generator, so every run sees the same files): whatever the decoder makes
  // of them, the player either refuses the file or plays it and ends.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  int opened = 0;
  for (int copy = 0; copy < 64; ++copy) {
    SCOPED_TRACE(copy);
    std::string damaged = bytes;
    const int changes = 1 + int(next() % 40);
    for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = char(next());
    const std::string path = dir / ("damaged" + std::to_string(copy) + ".avi");
    WriteWholeFile(path, damaged);
    LogCapture log;
    Player video;
    VideoTexture& player = video.player;
    if (!video.Open(path, copy % 2 ? 16 : 0, copy % 2 ? 16 : 0)) {
      EXPECT_NE(log.text.find("not opened"), std::string::npos);
      continue;
    }
    ++opened;
    player.Play(0);
    // It ends, unless the damage timed its frames past the 600 s played
    // here: a header turned into a frame rate of one frame in years, or
    // frames whose own times lie far beyond the file's length (then none
    // is on screen yet).
    if (!CompletesAt(player, 600000)) {
      EXPECT_TRUE(player.Duration() > 600.0 || player.ShownTime() < 0.0) << player.ShownTime();
    }
  }
  EXPECT_GT(opened, 0);
}

namespace {

std::string WritePicture(ScratchDir& dir, const char* name, int w, int h, uint32_t colour) {
  std::vector<uint32_t> words(size_t(w) * size_t(h), colour);
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), w, h, 0, false, bytes);
  const std::string path = dir / name;
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// Runs frames (begin, end) until the player has handed out the frame of time
// `expected`; false when it does not come within ten seconds.
bool FramesUntil(DirectXGraphic& renderer, double expected) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    renderer.Command(GC_BeginFrame, nullptr);
    renderer.Command(GC_EndFrame, nullptr);
    if (renderer.Video() && std::abs(renderer.Video()->ShownTime() - expected) < 1e-6) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<uint32_t> TexturePixels(DirectXGraphic& renderer, const TextureDesc& texture, int32_t* w, int32_t* h) {
  std::vector<uint32_t> pixels;
  renderer.Device().ReadTexture(renderer.TextureOfSlot(texture.slot), w, h, &pixels);
  return pixels;
}

}  // namespace

TEST(VideoTexture, FramesGoIntoTheTextureAtTheStartOfAFrame) {
  SKIP_WITHOUT_FFMPEG();
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  const std::string halves = MakeHalves(dir);
  const std::string colours = MakeColours(dir);
  ASSERT_FALSE(halves.empty());
  ASSERT_FALSE(colours.empty());
  platform::ManualClock clock(5000);
  clock.Install();
  gltest::Rig rig(16, 16);
  const std::string grey = WritePicture(dir, "grey.tga", 16, 16, 0xFF808080u);
  const char* names[] = {grey.c_str()};
  TextureDesc texture;
  texture.SetNames(names, 1);
  rig->Command(GC_LoadTexture, &texture);
  ASSERT_NE(texture.slot, -1);

  VideoRequest request;
  request.texture = &texture;
  request.fileName = halves.c_str();
  rig->Command(GC_OpenVideo, &request);
  ASSERT_NE(rig->Video(), nullptr);
  // Opened, not yet playing: the texture keeps its picture.
  rig->Command(GC_BeginFrame, nullptr);
  rig->Command(GC_EndFrame, nullptr);
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels = TexturePixels(*rig, texture, &w, &h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 16);
  EXPECT_TRUE(ColourNear(pixels[0], 0xFF808080u));

  rig->Command(GC_PlayVideo, nullptr);
  ASSERT_TRUE(FramesUntil(*rig, 0.0));
  pixels = TexturePixels(*rig, texture, &w, &h);
  // Texture row 0 takes the picture's bottom row, as for picture files.
  EXPECT_TRUE(ColourNear(pixels[0], kBlue, kCodecTolerance));
  EXPECT_TRUE(ColourNear(pixels[15], kBlue, kCodecTolerance));
  EXPECT_TRUE(ColourNear(pixels[15 * 16], kRed, kCodecTolerance));
  EXPECT_TRUE(ColourNear(pixels[15 * 16 + 15], kRed, kCodecTolerance));
  request.ended = 7;
  rig->Command(GC_IsVideoEnded, &request);
  EXPECT_EQ(request.ended, 0);

  // To the end: reported once.
  clock.Set(6100);
  bool ended = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && std::chrono::steady_clock::now() < giveUp) {
    rig->Command(GC_BeginFrame, nullptr);
    rig->Command(GC_EndFrame, nullptr);
    rig->Command(GC_IsVideoEnded, &request);
    ended = request.ended == 1;
  }
  EXPECT_TRUE(ended);
  rig->Command(GC_IsVideoEnded, &request);
  EXPECT_EQ(request.ended, 0);

  // Another video into the same texture, moved to 1.05 s (blue), stopped
  // and closed.
  request.fileName = colours.c_str();
  rig->Command(GC_OpenVideo, &request);
  request.position = 1.05;
  rig->Command(GC_SetVideoPosition, &request);
  rig->Command(GC_PlayVideo, nullptr);
  ASSERT_TRUE(FramesUntil(*rig, 1.0));
  pixels = TexturePixels(*rig, texture, &w, &h);
  EXPECT_TRUE(ColourNear(pixels[8 * 16 + 8], kBlue, kCodecTolerance));
  rig->Command(GC_StopVideo, nullptr);
  clock.Set(9000);
  rig->Command(GC_BeginFrame, nullptr);
  rig->Command(GC_EndFrame, nullptr);
  EXPECT_NEAR(rig->Video()->ShownTime(), 1.0, 1e-6);
  rig->Command(GC_CloseVideo, nullptr);
  EXPECT_EQ(rig->Video(), nullptr);
  rig->Command(GC_CloseVideo, nullptr);
  clock.Uninstall();
}

TEST(VideoTexture, ReleasedTexturesAndMissingFilesTakeNoFrames) {
  SKIP_WITHOUT_FFMPEG();
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  const std::string colours = MakeColours(dir);
  ASSERT_FALSE(colours.empty());
  platform::ManualClock clock(0);
  clock.Install();
  gltest::Rig rig(16, 16);

  // A missing file: logged, no player, and the video counts as ended.
  {
    LogCapture log;
    const std::string missing = dir / "intro.avi";
    VideoRequest request;
    request.fileName = missing.c_str();
    rig->Command(GC_OpenVideo, &request);
    EXPECT_EQ(rig->Video(), nullptr);
    EXPECT_NE(log.text.find("not opened (file not found)"), std::string::npos) << log.text;
    rig->Command(GC_PlayVideo, nullptr);
    rig->Command(GC_IsVideoEnded, &request);
    EXPECT_EQ(request.ended, 1);
  }

  // A texture released while its video plays: the frames go nowhere.
  const std::string grey = WritePicture(dir, "grey.tga", 8, 8, 0xFF808080u);
  const char* names[] = {grey.c_str()};
  TextureDesc texture;
  texture.SetNames(names, 1);
  rig->Command(GC_LoadTexture, &texture);
  VideoRequest request;
  request.texture = &texture;
  request.fileName = colours.c_str();
  rig->Command(GC_OpenVideo, &request);
  rig->Command(GC_PlayVideo, nullptr);
  rig->Command(GC_ReleaseTexture, &texture);
  ASSERT_EQ(texture.slot, -1);
  EXPECT_EQ(rig->TexturesInUse(), 0);
  clock.Set(500);
  EXPECT_TRUE(FramesUntil(*rig, 0.5));
  EXPECT_EQ(rig->TexturesInUse(), 0);
  // A texture made again at another size gets the frames at its size.
  const std::string bigger = WritePicture(dir, "grey32.tga", 32, 32, 0xFF808080u);
  const char* biggerNames[] = {bigger.c_str()};
  texture.SetNames(biggerNames, 1);
  rig->Command(GC_LoadTexture, &texture);
  ASSERT_NE(texture.slot, -1);
  const struct {
    uint32_t now;
    uint32_t colour;
  } steps[] = {{1000, kBlue}, {1700, kWhite}};
  for (const auto& step : steps) {
    clock.Set(step.now);
    ASSERT_TRUE(FramesUntil(*rig, step.now / 1000.0));
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = TexturePixels(*rig, texture, &w, &h);
    ASSERT_EQ(w, 32);
    for (int32_t i : {0, 16 * 32 + 16, 32 * 32 - 1}) EXPECT_TRUE(ColourNear(pixels[size_t(i)], step.colour, kCodecTolerance));
  }
  rig->Command(GC_CloseVideo, nullptr);
  rig->Command(GC_ReleaseTexture, &texture);
  clock.Uninstall();
}

// The video is opened through the one file layer: a pipe nobody writes to,
// a folder or a link to an endless device is refused at once (the player's
// thread of the game never waits on it), saying what it is.
TEST(VideoTexture, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.avi").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.avi");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.avi");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"pipe.avi", "a pipe, not a regular file"},
               {"folder.avi", "a folder, not a regular file"},
               {"zero.avi", "a device, not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Player video;
    EXPECT_FALSE(video.Open(dir / c.name));
    EXPECT_FALSE(video.player.IsOpen());
    EXPECT_NE(log.text.find(c.reason), std::string::npos) << log.text;
    platform::VideoDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.Open((dir / c.name).c_str(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}
