// What the back end actually mixes, pulled from the loopback output.
#include <gtest/gtest.h>

#include "tests/sound/SoundTestSupport.h"

using DXSoundMix = LoopbackSound;

TEST_F(DXSoundMix, PlaysStartAtTheUpdate) {
  int32_t s = Load(Write("a.wav", MonoWave(4000)));
  EXPECT_LE(Measure(Render(256)).Max(), kSilence);
  Play(SC_PlaySound, -1, s);
  EXPECT_LE(Measure(Render(256)).Max(), kSilence);
  sound->Update();
  Peaks p = Measure(Render(512));
  EXPECT_GT(p.left, 3000);
  // Unpositioned: the same on both sides.
  EXPECT_NEAR(p.left, p.right, p.left / 20);
  // The sample ends, and the mix with it.
  Render(4000);
  EXPECT_LE(Measure(Render(256)).Max(), kSilence);
}

TEST_F(DXSoundMix, EmittersFadeWithDistance) {
  int32_t s = Load(Write("a.wav", MonoWave(20000)));
  int32_t e = CreateEmitter(1, 5);
  Listen(0, 0, 1);
  MoveEmitter(e, 0.5f, 0, 0);
  Play(SC_Play3DSoundLoop, e, s);
  sound->Update();
  int near = Measure(Render(1024)).Max();
  EXPECT_GT(near, 3000);

  // Halfway along the ramp: half the level in decibels (-50 dB).
  MoveEmitter(e, 3.0f, 0, 0);
  sound->Update();
  Render(4096);
  int half = Measure(Render(1024)).Max();
  EXPECT_LT(half, near / 100);

  // Past the maximum distance: silence, until it comes back.
  MoveEmitter(e, 0, 0, 6.0f);
  sound->Update();
  Render(4096);
  EXPECT_LE(Measure(Render(1024)).Max(), kSilence);
  MoveEmitter(e, 0, 0, 0.9f);
  sound->Update();
  Render(4096);
  EXPECT_GT(Measure(Render(1024)).Max(), 3000);
}

TEST_F(DXSoundMix, ThreeDSoundsComeFromTheirSide) {
  int32_t s = Load(Write("a.wav", MonoWave(40000)));
  int32_t e = CreateEmitter(1, 50);
  // Looking along +z with y up, +x is on the right.
  Listen(0, 0, 1);
  MoveEmitter(e, 3.0f, 0, 0);
  Play(SC_Play3DSoundLoop, e, s, 1);
  sound->Update();
  Render(4096);
  Peaks right = Measure(Render(1024));
  EXPECT_GT(right.right, right.left + right.left / 4) << right.left << " " << right.right;

  // Turned round, the same place is on the left.
  Listen(0, 0, -1);
  sound->Update();
  Render(4096);
  Peaks left = Measure(Render(1024));
  EXPECT_GT(left.left, left.right + left.right / 4) << left.left << " " << left.right;

  // Past its maximum distance a 3D sound is muted.
  MoveEmitter(e, 80.0f, 0, 0);
  sound->Update();
  Render(4096);
  EXPECT_LE(Measure(Render(1024)).Max(), kSilence);
}

TEST_F(DXSoundMix, GlobalVolumeScalesEverything) {
  int32_t s = Load(Write("a.wav", MonoWave(40000)));
  Play(SC_PlaySound, -1, s);
  sound->Update();
  Render(4096);
  int full = Measure(Render(1024)).Max();
  SoundParams v = Record();
  v.value = 0.5f;
  sound->PostCommand(SC_SetGlobalVolume, &v);
  Render(4096);
  int half = Measure(Render(1024)).Max();
  EXPECT_NEAR(half, full / 2, full / 20);
  v.value = 0.0f;
  sound->PostCommand(SC_SetGlobalVolume, &v);
  Render(4096);
  EXPECT_LE(Measure(Render(1024)).Max(), kSilence);
}

TEST_F(DXSoundMix, EightBitSamplesPlay) {
  std::string data;
  for (int i = 0; i < 4000; ++i) data.push_back(static_cast<char>((i / 25) % 2 ? 0xE0 : 0x20));
  int32_t s = Load(Write("b.wav", WaveImage(1, 11025, 8, data)));
  ASSERT_GE(s, 0);
  Play(SC_PlaySound, -1, s);
  sound->Update();
  EXPECT_GT(Measure(Render(1024)).Max(), 3000);
}
