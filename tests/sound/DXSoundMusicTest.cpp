// The music playlist and player. The mp3 files that are played are made by
// the test: a square wave written as a wave file and encoded with the lame
// command (installed with the build's packages); without lame those tests
// are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/LogCapture.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

bool HaveLame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

// Encodes a stereo square wave of the given length at 44100 samples per
// second into path.
bool MakeMp3(const std::string& path, int frames) {
  std::string wav = path + ".wav";
  WriteWholeFile(wav, WaveImage(2, 44100, 16, Pcm16(Square(frames, 2, 12000))));
  std::string command = "lame --quiet -b 128 '" + wav + "' '" + path + "'";
  bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok;
}

}  // namespace

class DXSoundMusic : public LoopbackSound {
protected:
  std::string Folder(const std::vector<std::string>& names) {
    std::string folder = dir / "Mp3";
    std::filesystem::create_directory(folder);
    for (const std::string& n : names) WriteWholeFile(folder + "/" + n, "not really music");
    return folder;
  }

  std::string Name(int32_t index) {
    SoundParams p = Record();
    p.handle = index;
    sound->PostCommand(SC_GetMp3FileName, &p);
    return p.name ? p.name : "(null)";
  }

  int32_t Flag(int32_t code) {
    SoundParams p = Record();
    p.flag = -7;
    sound->PostCommand(code, &p);
    return p.flag;
  }

  void Transport(int32_t code) { sound->PostCommand(code, nullptr); }

  // Mixes about frames frames a frame (1024) at a time, updating in between;
  // returns the loudest sample.
  int Run(int frames) {
    int peak = 0;
    for (int done = 0; done < frames; done += 1024) {
      sound->Update();
      peak = std::max(peak, Measure(Render(1024)).Max());
    }
    return peak;
  }
};

TEST(Mp3BareName, CutsFolderAndExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"Mp3/My song.mp3", "My song"}, {"Mp3\\a.b.mp3", "a.b"},   {"plain", "plain"},
      {"dir.x/file", "file"},         {"Mp3/.mp3", ""},          {"a/b\\c.d", "c"},
  };
  char out[64];
  for (const Case& c : cases) {
    Mp3BareName(c.path, out, sizeof(out));
    EXPECT_STREQ(out, c.name) << c.path;
  }
  Mp3BareName("Mp3/abcdefgh.mp3", out, 4);
  EXPECT_STREQ(out, "abc");
}

TEST_F(DXSoundMusic, PlaylistIsAShuffleOfTheFolder) {
  std::string folder = Folder({"One.mp3", "Two.MP3", "My song.mp3", "notes.txt"});
  LogCapture log;
  sound->SetShuffleSeed(1);
  ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);
  EXPECT_NE(log.text.find("<SoundAPI>\tMp3 player initialized.\n"), std::string::npos);
  EXPECT_NE(log.text.find("<SoundAPI>\tMp3 ["), std::string::npos);
  EXPECT_NE(log.text.find("] added ( " + folder + "/One.mp3 ).\n"), std::string::npos);
  EXPECT_EQ(Flag(SC_GetNumLoadedMp3), 3);
  EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 0);
  std::set<std::string> names = {Name(0), Name(1), Name(2)};
  EXPECT_EQ(names, (std::set<std::string>{"One", "Two", "My song"}));
  EXPECT_EQ(Name(-1), "");
  EXPECT_EQ(Name(3), "");

  // The list is full: nothing more is added.
  SoundParams add = Record();
  std::string extra = folder + "/One.mp3";
  add.name = extra.c_str();
  sound->PostCommand(SC_AddMp3, &add);
  EXPECT_EQ(Flag(SC_GetNumLoadedMp3), 3);

  // Another start time, another order (for some of them).
  std::set<std::vector<std::string>> orders;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Open(1, 4);
    sound->SetShuffleSeed(seed);
    ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);
    orders.insert({Name(0), Name(1), Name(2)});
  }
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(DXSoundMusic, AnEmptyFolderGivesAnEmptyPlaylist) {
  SoundParams v = Record();
  sound->PostCommand(SC_GetMp3Volume, &v);
  EXPECT_EQ(v.value, 0.0f);
  EXPECT_EQ(sound->IsMp3Ended(), 1);
  ASSERT_EQ(sound->InitMp3Player((dir / "NoSuchFolder").c_str()), 1);
  EXPECT_EQ(sound->InitMp3Player((dir / "NoSuchFolder").c_str()), 0);
  EXPECT_EQ(sound->NextMp3(), 0);
  EXPECT_EQ(Flag(SC_GetNumLoadedMp3), 0);
  EXPECT_EQ(Name(0), "");
  EXPECT_EQ(sound->IsMp3Ended(), 0);
  Transport(SC_PlayMp3);
  Transport(SC_NextMp3);
  Transport(SC_PauseMp3);
  Transport(SC_StopMp3);
  EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 0);
}

TEST_F(DXSoundMusic, MusicVolumeHasNoUpperClamp) {
  ASSERT_EQ(sound->InitMp3Player((dir / "Mp3").c_str()), 1);
  struct Case {
    float factor;
    int32_t level;
  };
  for (const Case& c : {Case{0.0f, -10000}, Case{0.5f, -602}, Case{0.000001f, -10000}, Case{4.0f, 1204},
                        Case{0.25f, -1204}}) {
    SoundParams p = Record();
    p.value = c.factor;
    sound->PostCommand(SC_SetMp3Volume, &p);
    EXPECT_EQ(sound->Mp3Level(), c.level) << c.factor;
  }
  SoundParams p = Record();
  p.value = 0.5f;
  sound->PostCommand(SC_SetMp3Volume, &p);
  SoundParams get = Record();
  sound->PostCommand(SC_GetMp3Volume, &get);
  EXPECT_NEAR(get.value, 0.5f, 0.001f);
}

TEST_F(DXSoundMusic, PlaysPausesStopsAndEnds) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed";
  std::string folder = dir / "Mp3";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(MakeMp3(folder + "/tune.mp3", 22050));  // half a second

  ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);
  EXPECT_EQ(sound->IsMp3Ended(), 0);
  // Nothing plays before a file is chosen.
  Transport(SC_PlayMp3);
  EXPECT_LE(Run(2048), kSilence);

  ASSERT_EQ(sound->NextMp3(), 1);
  EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 0);
  EXPECT_GT(sound->Mp3StopPosition(), 20000);
  EXPECT_GT(Run(3072), 3000);
  EXPECT_EQ(sound->IsMp3Ended(), 0);

  Transport(SC_PauseMp3);
  Run(1024);
  EXPECT_LE(Run(4096), kSilence);
  Transport(SC_PlayMp3);
  EXPECT_GT(Run(2048), 3000);

  // Run to the end of the file.
  Run(16384);
  EXPECT_EQ(sound->IsMp3Ended(), 1);
  EXPECT_LE(Run(2048), kSilence);

  // Stopped: back at the start, and playing again from there.
  Transport(SC_StopMp3);
  EXPECT_EQ(sound->IsMp3Ended(), 0);
  EXPECT_EQ(sound->Music().PositionFrames(), 0);
  Transport(SC_PlayMp3);
  EXPECT_GT(Run(2048), 3000);

  SoundParams v = Record();
  v.value = 0.0f;
  sound->PostCommand(SC_SetMp3Volume, &v);
  Run(2048);
  EXPECT_LE(Run(2048), kSilence);
}

TEST_F(DXSoundMusic, NextGoesRoundTheListAndSkipsWhatDoesNotDecode) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed";
  std::string folder = dir / "Mp3";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(MakeMp3(folder + "/a.mp3", 44100));
  WriteWholeFile(folder + "/b.mp3", std::string(4000, 'x'));
  ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);

  std::string first = Name(1);
  ASSERT_EQ(sound->NextMp3(), 1);
  EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 1);
  if (first == "a") {
    EXPECT_GT(Run(2048), 3000);
    // The file that does not decode leaves the music as it was.
    ASSERT_EQ(sound->NextMp3(), 1);
    EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 0);
    EXPECT_GT(Run(2048), 3000);
  } else {
    EXPECT_LE(Run(2048), kSilence);
    ASSERT_EQ(sound->NextMp3(), 1);
    EXPECT_EQ(Flag(SC_GetCurrentMp3Index), 0);
    EXPECT_GT(Run(2048), 3000);
  }
}

TEST_F(DXSoundMusic, MusicGoesOnAfterAFrameThatCameTooLate) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed";
  std::string folder = dir / "Mp3";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(MakeMp3(folder + "/long.mp3", 44100 * 3));
  ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);
  ASSERT_EQ(sound->NextMp3(), 1);
  // A second of mixing without an update plays all that was queued.
  Render(22050);
  EXPECT_LE(Measure(Render(1024)).Max(), kSilence);
  EXPECT_EQ(sound->IsMp3Ended(), 0);
  // The next update queues more and the music goes on from there.
  EXPECT_GT(Run(2048), 3000);
  int64_t position = sound->Music().PositionFrames();
  EXPECT_GT(position, platform::AlMusicStream::kBufferCount * platform::AlMusicStream::kBufferFrames);
  EXPECT_LT(position, 44100 * 3);
}

TEST(DXSoundMusicDevice, APlaybackDeviceIsFedWithoutUpdates) {
  if (!HaveLame()) GTEST_SKIP() << "lame is not installed";
  ScratchDir dir;
  std::string folder = dir / "Mp3";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(MakeMp3(folder + "/long.mp3", 44100 * 4));
  DXSound sound(nullptr, nullptr);
  ASSERT_EQ(sound.Init(nullptr, 1, 8), 1);
  ASSERT_EQ(sound.InitMp3Player(folder.c_str()), 1);
  ASSERT_EQ(sound.NextMp3(), 1);
  // The device plays in real time; the player's own thread keeps it fed
  // past what the first queue holds (four blocks of 8192 frames).
  int64_t position = 0;
  for (int i = 0; i < 100 && position <= 40000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    position = sound.Music().PositionFrames();
  }
  EXPECT_GT(position, 40000);
}

// Only regular files are music: a pipe, a folder or a link to a device
// named like an mp3 is not listed (nor ever opened, so nothing waits on
// it); a link to a regular file is.
TEST_F(DXSoundMusic, OnlyRegularFilesAreListed) {
  std::string folder = Folder({"One.mp3"});
  ASSERT_EQ(::mkfifo((folder + "/Pipe.mp3").c_str(), 0600), 0);
  std::filesystem::create_directory(folder + "/Folder.mp3");
  std::filesystem::create_symlink("/dev/zero", folder + "/Zero.mp3");
  std::filesystem::create_symlink("One.mp3", folder + "/Linked.mp3");
  std::filesystem::create_symlink("Nowhere.mp3", folder + "/Dangling.mp3");
  ASSERT_EQ(sound->InitMp3Player(folder.c_str()), 1);
  EXPECT_EQ(Flag(SC_GetNumLoadedMp3), 2);
  EXPECT_EQ((std::set<std::string>{Name(0), Name(1)}), (std::set<std::string>{"One", "Linked"}));
}
