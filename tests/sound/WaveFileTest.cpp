/*
 * Exercises WaveFile, which opens RIFF/WAVE data from files, in-memory images, registered sound
 * resources or bare samples, and also writes new files. Tests build images with the support
 * helpers (Riff, Chunk, FmtBody, Pcm16), open them, and check the parsed WaveFormat, DataSize and
 * the bytes Read returns, draining the data in uneven pieces through ReadAll. Damaged images must
 * fail with WAVE_FAIL and exactly one log line. Written files are checked both through this reader
 * and through Python's wave module. MemoryBlock chunk counts confirm that allocations are returned
 * after Close or destruction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/MemoryBlock.h"
#include "sound/SoundResources.h"
#include "sound/WaveFile.h"
#include "tests/core/LogCapture.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

// Reads until Read returns 0, so a call at the end of the data yields an empty string.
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
  // Five 16-bit samples give 10 data bytes, the size DataSize must report.
  std::string data = Pcm16({1, -2, 300, -400, 5});
  // An odd-sized chunk with its pad byte, a list and a fact chunk around the
  // ones that count.
  std::string image = Riff(Chunk("LIST", "abc") + Chunk("fmt ", FmtBody(1, 1, 11025, 16)) +
                           Chunk("fact", std::string("\x05\0\0\0", 4)) + Chunk("data", data));
  // The file is written under one name and opened below under another letter case with a backslash
  // separator.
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
    // 11025 samples per second times a block of 2 bytes (1 channel, 16 bits) gives 22050.
    EXPECT_EQ(wave.Format()->avgBytesPerSec, 22050u);
    EXPECT_EQ(wave.Format()->blockAlign, 2);
    EXPECT_EQ(wave.Format()->bitsPerSample, 16);
    EXPECT_EQ(wave.Format()->extraSize, 0);
    EXPECT_EQ(wave.DataSize(), data.size());
    EXPECT_EQ(ReadAll(wave), data);
    // At the end of the data, reads keep returning 0 until Rewind moves back to the first data
    // byte.
    EXPECT_EQ(ReadAll(wave), "");
    EXPECT_EQ(wave.Rewind(), WAVE_OK);
    EXPECT_EQ(ReadAll(wave), data);
  }
  // Once the WaveFile is destroyed at the end of the block, nothing it took from the block remains
  // in use.
  EXPECT_EQ(block.UsedChunkCount(), 0);
}

TEST(WaveFile, KeepsTheExtraBytesOfOtherFormats) {
  // A 16-byte body for tag 2, then an extra-size field of 4 and four extra bytes, 22 bytes in all.
  std::string fmt = FmtBody(2, 1, 22050, 4);
  PutU16(fmt, 4);
  fmt += "wxyz";
  std::string image = Riff(Chunk("fmt ", fmt) + Chunk("data", "1234"));
  // No memory block is given; opening an image in memory works without one.
  WaveFile wave(nullptr);
  ASSERT_EQ(wave.OpenImage(image.data(), image.size(), "adpcm"), WAVE_OK);
  EXPECT_EQ(wave.Format()->formatTag, 2);
  EXPECT_EQ(wave.Format()->extraSize, 4);
  // The extra bytes are stored directly after the WaveFormat struct.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave.Format()) + sizeof(WaveFormat), 4), "wxyz");

  // A format of another kind whose chunk ends after the 16 bytes has no
  // extra bytes; the reader does not take the next chunk's header for them.
  std::string bare = Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 32)) + Chunk("data", "12345678"));
  // Opening again on the same object replaces the earlier format.
  ASSERT_EQ(wave.OpenImage(bare.data(), bare.size(), "float"), WAVE_OK);
  EXPECT_EQ(wave.Format()->extraSize, 0);
  EXPECT_EQ(wave.DataSize(), 8u);
}

TEST(WaveFile, RefusesDamagedFilesWithOneLogLine) {
  std::string good = MonoWave(10);
  std::string fmtOk = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
  // Declares 40 extra bytes but supplies only 2.
  std::string extraTooLong = FmtBody(2, 1, 22050, 4);
  PutU16(extraTooLong, 40);
  extraTooLong += "xx";
  // A size near the top of 32 bits must still be reported as running past the end.
  std::string hugeChunk("JUNK", 4);
  PutU32(hugeChunk, 0xFFFFFFF0u);
  // A data chunk that claims 1000 bytes but holds only 4.
  std::string shortData("data", 4);
  PutU32(shortData, 1000);
  shortData += "abcd";

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Each case names the fragment its single log line must contain; "data after riff" puts a valid
  // data chunk outside the declared RIFF size, so the chunk counts as missing.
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
    // A fresh capture per case, so the count covers only that case's lines.
    LogCapture log;
    WaveFile wave(nullptr);
    EXPECT_EQ(wave.OpenImage(c.bytes.data(), c.bytes.size(), "bad.wav"), WAVE_FAIL) << c.what;
    EXPECT_EQ(wave.Format(), nullptr) << c.what;
    // After a failed open, Read gives 0 bytes.
    EXPECT_EQ(wave.Read(nullptr, 0), 0u);
    EXPECT_EQ(log.lines, 1) << c.what << ": " << log.text;
    // Each message names the source passed to OpenImage and the byte offset of the problem.
    EXPECT_NE(log.text.find("(bad.wav) offset "), std::string::npos) << log.text;
    EXPECT_NE(log.text.find(c.message), std::string::npos) << c.what << ": " << log.text;
  }
}

TEST(WaveFile, EveryTruncationOpensWholeOrNotAtAll) {
  std::string image = Riff(Chunk("LIST", "info") + Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", "0123456789"));
  // Every prefix, from empty to whole, must either open and read all ten data bytes with no log,
  // or fail with exactly one line, never a partial result.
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

TEST(WaveFile, OpeningNeedsANameAndAPlace) {
  WaveFile wave(nullptr);
  // 8 kHz mono 8-bit PCM: 8000 bytes per second, blocks of 1 byte.
  WaveFormat pcm{1, 1, 8000, 8000, 1, 8, 0};
  // Reading needs a name; writing needs both a name and a format, or WAVE_INVALIDARG is returned.
  EXPECT_EQ(wave.Open(nullptr, nullptr, WaveFile::kModeRead), WAVE_INVALIDARG);
  EXPECT_EQ(wave.Open("nowhere/none.wav", nullptr, WaveFile::kModeRead), WAVE_FAIL);
  EXPECT_EQ(wave.Open(nullptr, &pcm, WaveFile::kModeWrite), WAVE_INVALIDARG);
  EXPECT_EQ(wave.Open("out.wav", nullptr, WaveFile::kModeWrite), WAVE_INVALIDARG);
  LogCapture log;
  // A directory that does not exist makes the write open fail, and Write afterwards accepts
  // nothing.
  EXPECT_EQ(wave.Open("nowhere/none.wav", &pcm, WaveFile::kModeWrite), WAVE_FAIL);
  EXPECT_EQ(wave.Write("ab", 2), 0u);
}

// Written files read back through this reader and through Python's wave
// module: format, data (odd sizes padded), the "fact" count, and what a
// failed write leaves.
TEST(WaveFile, WrittenFilesReadBack) {
  ScratchDir dir;
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 20, "wave write test");
  struct Case {
    const char* name;
    WaveFormat format;
    std::string data;
  };
  const std::string stereo = Pcm16({1, -2, 300, -400, 5, 6, 32767, -32768});
  // Stereo 16-bit has 4-byte blocks, 16 data bytes and 4 frames; mono 8-bit has 3 bytes and 3
  // frames, an odd size that needs a pad byte, and its extraSize of 7 is not kept for PCM.
  const Case cases[] = {
      {"stereo16.wav", {1, 2, 22050, 88200, 4, 16, 0}, stereo},
      {"mono8.wav", {1, 1, 8000, 8000, 1, 8, 7}, std::string("\x80\x81\x7F", 3)},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    {
      WaveFile out(&block);
      ASSERT_EQ(out.Open(path.c_str(), &c.format, WaveFile::kModeWrite), WAVE_OK) << c.name;
      // Rewind succeeds on a file opened for writing before any data is written.
      EXPECT_EQ(out.Rewind(), WAVE_OK);
      // Written in pieces, one of them empty.
      EXPECT_EQ(out.Write(c.data.data(), 1), 1u);
      EXPECT_EQ(out.Write(c.data.data() + 1, 0), 0u);
      EXPECT_EQ(out.Write(c.data.data() + 1, c.data.size() - 1), c.data.size() - 1);
      EXPECT_EQ(out.DataSize(), c.data.size());
      EXPECT_TRUE(out.Close());
    }
    const std::string bytes = ReadWholeFile(path);
    // An even total size shows the odd data chunk was padded.
    EXPECT_EQ(bytes.size() % 2, 0u) << c.name;
    // No temporary file is left beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
      EXPECT_TRUE(entry.path().filename() == c.name || entry.path().filename().string().find(c.name) != 0)
          << entry.path();
    // RIFF size, then the fact chunk's count of sample frames.
    uint32_t riffSize = 0, frames = 0;
    std::memcpy(&riffSize, bytes.data() + 4, 4);
    // The RIFF size field counts every byte after the first 8.
    EXPECT_EQ(riffSize, bytes.size() - 8) << c.name;
    const size_t fact = bytes.find("fact");
    ASSERT_NE(fact, std::string::npos);
    // The frame count sits 8 bytes past the "fact" tag, after the chunk's id and size.
    std::memcpy(&frames, bytes.data() + fact + 8, 4);
    EXPECT_EQ(frames, c.data.size() / c.format.blockAlign) << c.name;

    WaveFile in(&block);
    ASSERT_EQ(in.Open(path.c_str(), nullptr, WaveFile::kModeRead), WAVE_OK) << c.name;
    EXPECT_EQ(in.Format()->channels, c.format.channels);
    EXPECT_EQ(in.Format()->samplesPerSec, c.format.samplesPerSec);
    EXPECT_EQ(in.Format()->bitsPerSample, c.format.bitsPerSample);
    EXPECT_EQ(in.Format()->extraSize, 0) << "PCM keeps no extra bytes";
    EXPECT_EQ(ReadAll(in), c.data);

    // Prints channels, sample width in bytes, rate, frame count and the hex of up to 99 frames,
    // which covers all the data here.
    const std::string command = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), "
                                "w.readframes(99).hex())\" '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(got) << c.name;
    std::string hex;
    for (unsigned char ch : c.data) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", ch);
      hex += two;
    }
    // The expected line in the same order: for stereo16 that is 2, 2, 22050, 4 and the sixteen
    // bytes as hex.
    const std::string expected = std::to_string(c.format.channels) + " " + std::to_string(c.format.bitsPerSample / 8) +
                                 " " + std::to_string(c.format.samplesPerSec) + " " +
                                 std::to_string(c.data.size() / c.format.blockAlign) + " " + hex + "\n";
    EXPECT_EQ(line, expected) << c.name;
  }

  // Another format keeps its extra bytes; closing without data gives an
  // empty data chunk.
  struct {
    // The format and its four extra bytes sit together, laid out as the reader later returns them.
    WaveFormat format{2, 1, 22050, 11025, 512, 4, 4};
    char extra[4] = {'w', 'x', 'y', 'z'};
  } adpcm;
  const std::string path = dir / "adpcm.wav";
  {
    WaveFile out(&block);
    // The file is opened and destroyed without Write or Close; it still reopens with its format
    // and an empty data chunk.
    ASSERT_EQ(out.Open(path.c_str(), &adpcm.format, WaveFile::kModeWrite), WAVE_OK);
  }
  WaveFile in(&block);
  ASSERT_EQ(in.Open(path.c_str(), nullptr, WaveFile::kModeRead), WAVE_OK);
  ASSERT_EQ(in.Format()->extraSize, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.Format() + 1), 4), "wxyz");
  EXPECT_EQ(in.DataSize(), 0u);
  in.Close();
  // With the writer destroyed and the reader closed, no chunk of the block is in use.
  EXPECT_EQ(block.UsedChunkCount(), 0);
}

TEST(WaveFile, BuiltInSoundsStandInForMissingFiles) {
  ScratchDir dir;
  std::string fromResource = MonoWave(4, 100);
  std::string fromFile = MonoWave(6, 200);
  // Clearing the registry at both ends keeps resources from other tests out.
  ClearSoundResources();
  ASSERT_TRUE(RegisterSoundResource("Sounds\\Click.wav", "WAV", fromResource.data(), fromResource.size()));

  WaveFile wave(nullptr);
  // Resource names match despite a different letter case; four 2-byte samples give 8 bytes.
  ASSERT_EQ(wave.Open("sounds\\CLICK.wav", nullptr, WaveFile::kModeRead), WAVE_OK);
  EXPECT_EQ(wave.DataSize(), 8u);
  // A sound of another type is not a wave.
  ASSERT_TRUE(RegisterSoundResource("other.wav", "RCDATA", fromResource.data(), fromResource.size()));
  // The "RCDATA" type is refused, while "WAV" and "WAVE" are accepted.
  EXPECT_EQ(wave.Open("other.wav", nullptr, WaveFile::kModeRead), WAVE_FAIL);

  // A file of the name comes first.
  std::string path = dir / "Click.wav";
  WriteWholeFile(path, fromFile);
  ASSERT_TRUE(RegisterSoundResource(path.c_str(), "WAVE", fromResource.data(), fromResource.size()));
  // The file at the path is opened instead of the resource registered under it: 12 bytes are the
  // file's six samples.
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
  // With bare samples no header is parsed, and the caller's format pointer is returned as is.
  ASSERT_EQ(wave.OpenMemory(data, 10, &format), WAVE_OK);
  EXPECT_TRUE(wave.FromMemory());
  EXPECT_EQ(wave.Format(), &format);
  EXPECT_EQ(ReadAll(wave), "abcdefghij");
  wave.Rewind();
  char four[4];
  // After Rewind, reads start again from the first byte.
  EXPECT_EQ(wave.Read(four, 4), 4u);
  EXPECT_EQ(std::string(four, 4), "abcd");
  wave.Close();
  // The format stays the caller's.
  EXPECT_EQ(format.channels, 1);
}
