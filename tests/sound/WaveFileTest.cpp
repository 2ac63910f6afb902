#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MemoryBlock.h"
#include "sound/SoundResources.h"
#include "sound/WaveFile.h"
#include "tests/core/LogCapture.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

std::string ReadAll(WaveFile& wave) {
  std::string out;
  char buffer[7];  // an odd size, so reads end in the middle of samples
  size_t n;
  while ((n = wave.Read(buffer, sizeof(buffer))) > 0) out.append(buffer, n);
  return out;
}

}  // namespace

TEST(WaveFile, ReadsFormatAndDataPastOtherChunks) {
  ScratchDir dir;
  std::string data = Pcm16({1, -2, 300, -400, 5});
  // An odd-sized chunk with its pad byte, a list and a fact chunk around the
  // ones that count.
  std::string image = Riff(Chunk("LIST", "abc") + Chunk("fmt ", FmtBody(1, 1, 11025, 16)) +
                           Chunk("fact", std::string("\x05\0\0\0", 4)) + Chunk("data", data));
  WriteWholeFile(dir / "Blip.wav", image);

  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "wave test");
  {
    WaveFile wave(&block);
    // Backslashes and another letter case still find the file.
    std::string name = dir.path + "\\BLIP.WAV";
    ASSERT_EQ(wave.Open(name.c_str(), nullptr, WaveFile::kModeRead), WAVE_OK);
    ASSERT_NE(wave.Format(), nullptr);
    EXPECT_EQ(wave.Format()->formatTag, 1);
    EXPECT_EQ(wave.Format()->channels, 1);
    EXPECT_EQ(wave.Format()->samplesPerSec, 11025u);
    EXPECT_EQ(wave.Format()->avgBytesPerSec, 22050u);
    EXPECT_EQ(wave.Format()->blockAlign, 2);
    EXPECT_EQ(wave.Format()->bitsPerSample, 16);
    EXPECT_EQ(wave.Format()->extraSize, 0);
    EXPECT_EQ(wave.DataSize(), data.size());
    EXPECT_EQ(ReadAll(wave), data);
    EXPECT_EQ(ReadAll(wave), "");
    EXPECT_EQ(wave.Rewind(), WAVE_OK);
    EXPECT_EQ(ReadAll(wave), data);
  }
  EXPECT_EQ(block.UsedChunkCount(), 0);
}

TEST(WaveFile, KeepsTheExtraBytesOfOtherFormats) {
  std::string fmt = FmtBody(2, 1, 22050, 4);
  PutU16(fmt, 4);
  fmt += "wxyz";
  std::string image = Riff(Chunk("fmt ", fmt) + Chunk("data", "1234"));
  WaveFile wave(nullptr);
  ASSERT_EQ(wave.OpenImage(image.data(), image.size(), "adpcm"), WAVE_OK);
  EXPECT_EQ(wave.Format()->formatTag, 2);
  EXPECT_EQ(wave.Format()->extraSize, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave.Format()) + sizeof(WaveFormat), 4), "wxyz");

  // A format of another kind whose chunk ends after the 16 bytes has no
  // extra bytes; the reader does not take the next chunk's header for them.
  std::string bare = Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 32)) + Chunk("data", "12345678"));
  ASSERT_EQ(wave.OpenImage(bare.data(), bare.size(), "float"), WAVE_OK);
  EXPECT_EQ(wave.Format()->extraSize, 0);
  EXPECT_EQ(wave.DataSize(), 8u);
}

TEST(WaveFile, RefusesDamagedFilesWithOneLogLine) {
  std::string good = MonoWave(10);
  std::string fmtOk = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
  std::string extraTooLong = FmtBody(2, 1, 22050, 4);
  PutU16(extraTooLong, 40);
  extraTooLong += "xx";
  std::string hugeChunk("JUNK", 4);
  PutU32(hugeChunk, 0xFFFFFFF0u);
  std::string shortData("data", 4);
  PutU32(shortData, 1000);
  shortData += "abcd";

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "needs 4 bytes"},
      {"not riff", "RIFX" + good.substr(4), "not a RIFF file"},
      {"not wave", Riff(fmtOk + Chunk("data", "ab"), "AVI "), "RIFF form is not WAVE"},
      {"header only", good.substr(0, 12), "no \"fmt \" chunk"},
      {"no fmt", Riff(Chunk("data", "abcd")), "no \"fmt \" chunk"},
      {"short fmt", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16).substr(0, 14)) + Chunk("data", "ab")),
       "fewer than 16"},
      {"extra past fmt", Riff(Chunk("fmt ", extraTooLong) + Chunk("data", "ab")), "extra format bytes"},
      {"no data", Riff(fmtOk), "no \"data\" chunk"},
      {"data past end", Riff(fmtOk + shortData), "runs past the end"},
      {"data after riff", Riff(fmtOk) + Chunk("data", "ab"), "no \"data\" chunk"},
      {"huge chunk", Riff(hugeChunk + fmtOk + Chunk("data", "ab")), "runs past the end"},
      {"truncated fmt", good.substr(0, 30), "runs past the end"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    WaveFile wave(nullptr);
    EXPECT_EQ(wave.OpenImage(c.bytes.data(), c.bytes.size(), "bad.wav"), WAVE_FAIL) << c.what;
    EXPECT_EQ(wave.Format(), nullptr) << c.what;
    EXPECT_EQ(wave.Read(nullptr, 0), 0u);
    EXPECT_EQ(log.lines, 1) << c.what << ": " << log.text;
    EXPECT_NE(log.text.find("(bad.wav) offset "), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(c.message), std::string::npos) << c.what << ": " << log.text;
  }
}

TEST(WaveFile, EveryTruncationOpensWholeOrNotAtAll) {
  std::string image = Riff(Chunk("LIST", "info") + Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", "0123456789"));
  for (size_t n = 0; n <= image.size(); ++n) {
    LogCapture log;
    WaveFile wave(nullptr);
    std::string part = image.substr(0, n);
    int32_t rc = wave.OpenImage(part.data(), part.size(), "cut.wav");
    if (rc == WAVE_OK) {
      EXPECT_EQ(ReadAll(wave), "0123456789") << n;
      EXPECT_EQ(log.lines, 0);
    } else {
      EXPECT_EQ(log.lines, 1) << n;
    }
  }
}

TEST(WaveFile, OpeningNeedsANameAndReadMode) {
  WaveFile wave(nullptr);
  EXPECT_EQ(wave.Open(nullptr, nullptr, WaveFile::kModeRead), WAVE_INVALIDARG);
  EXPECT_EQ(wave.Open("nowhere/none.wav", nullptr, WaveFile::kModeRead), WAVE_FAIL);
  EXPECT_EQ(wave.Open("nowhere/none.wav", nullptr, 2), WAVE_FAIL);
}

TEST(WaveFile, BuiltInSoundsStandInForMissingFiles) {
  ScratchDir dir;
  std::string fromResource = MonoWave(4, 100);
  std::string fromFile = MonoWave(6, 200);
  ClearSoundResources();
  ASSERT_TRUE(RegisterSoundResource("Sounds\\Click.wav", "WAV", fromResource.data(), fromResource.size()));

  WaveFile wave(nullptr);
  ASSERT_EQ(wave.Open("sounds\\CLICK.wav", nullptr, WaveFile::kModeRead), WAVE_OK);
  EXPECT_EQ(wave.DataSize(), 8u);
  // A sound of another type is not a wave.
  ASSERT_TRUE(RegisterSoundResource("other.wav", "RCDATA", fromResource.data(), fromResource.size()));
  EXPECT_EQ(wave.Open("other.wav", nullptr, WaveFile::kModeRead), WAVE_FAIL);

  // A file of the name comes first.
  std::string path = dir / "Click.wav";
  WriteWholeFile(path, fromFile);
  ASSERT_TRUE(RegisterSoundResource(path.c_str(), "WAVE", fromResource.data(), fromResource.size()));
  ASSERT_EQ(wave.Open(path.c_str(), nullptr, WaveFile::kModeRead), WAVE_OK);
  EXPECT_EQ(wave.DataSize(), 12u);
  ClearSoundResources();
}

TEST(WaveFile, ReadsBareSamplesInMemory) {
  WaveFormat format;
  format.formatTag = 1;
  format.channels = 1;
  const char data[] = "abcdefghij";
  WaveFile wave(nullptr);
  ASSERT_EQ(wave.OpenMemory(data, 10, &format), WAVE_OK);
  EXPECT_TRUE(wave.FromMemory());
  EXPECT_EQ(wave.Format(), &format);
  EXPECT_EQ(ReadAll(wave), "abcdefghij");
  wave.Rewind();
  char four[4];
  EXPECT_EQ(wave.Read(four, 4), 4u);
  EXPECT_EQ(std::string(four, 4), "abcd");
  wave.Close();
  // The format stays the caller's.
  EXPECT_EQ(format.channels, 1);
}
