// The mp3 decoder reads its file through the one file layer: a real file,
// mono or stereo, decodes to stereo 16-bit samples at its own rate, and
// what is no regular file (a pipe nobody writes to, a folder, a link to an
// endless device) is refused at once, without a wait and without a read.
#include "platform/media/Mp3Decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/sound/SoundTestSupport.h"

namespace {

bool HaveLame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

// A square wave of frames frames at rate, with channels channels, encoded
// by lame into path.
bool MakeMp3(const std::string& path, int channels, int rate, int frames) {
  const std::string wav = path + ".wav";
  WriteWholeFile(wav, WaveImage(channels, rate, 16, Pcm16(Square(frames, channels, 12000))));
  const std::string command =
      std::string("lame --quiet ") + (channels == 1 ? "-m m " : "") + "'" + wav + "' '" + path + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok;
}

TEST(Mp3Decoder, MonoAndStereoFilesDecodeToStereoAtTheirRate) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed";
  ScratchDir dir;
  struct Case {
    int channels;
    int rate;
  };
  for (const Case c : {Case{2, 44100}, Case{1, 22050}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
    const std::string path = dir / ("tune" + std::to_string(c.channels) + ".mp3");
    ASSERT_TRUE(MakeMp3(path, c.channels, c.rate, c.rate / 2));
    platform::Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    EXPECT_EQ(decoder.Rate(), c.rate);
    EXPECT_GE(decoder.LengthFrames(), c.rate / 2);
    std::vector<int16_t> samples(2 * 4096);
    size_t frames = 0, got = 0;
    int peakLeft = 0, peakRight = 0;
    while ((got = decoder.Read(samples.data(), 4096)) > 0) {
      for (size_t i = 0; i < got; ++i) {
        peakLeft = std::max(peakLeft, std::abs(int{samples[2 * i]}));
        peakRight = std::max(peakRight, std::abs(int{samples[2 * i + 1]}));
      }
      frames += got;
    }
    EXPECT_EQ(static_cast<int64_t>(frames), decoder.LengthFrames());
    EXPECT_GT(peakLeft, 6000);
    EXPECT_GT(peakRight, 6000) << "the second channel is silent";
    ASSERT_TRUE(decoder.Rewind());
    EXPECT_GT(decoder.Read(samples.data(), 4096), 0u);
  }
}

TEST(Mp3Decoder, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  ScratchDir dir;
  const std::string fifo = dir / "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.mp3");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.mp3");
  WriteWholeFile(dir / "text.mp3", std::string(4000, 'x'));
  for (const char* name : {"pipe.mp3", "folder.mp3", "zero.mp3", "text.mp3", "missing.mp3"}) {
    platform::Mp3Decoder decoder;
    EXPECT_FALSE(decoder.Open((dir / name).c_str())) << name;
    EXPECT_FALSE(decoder.IsOpen());
  }
}

}  // namespace
