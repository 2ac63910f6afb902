// The back end's commands and slots, on the loopback output.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/DXSound.h"
#include "sound/EmitterSlot.h"
#include "sound/SoundDeviceInfo.h"
#include "sound/SoundInstance.h"
#include "sound/SoundSample.h"
#include "tests/core/LogCapture.h"
#include "tests/sound/SoundTestSupport.h"

using DXSoundCommands = LoopbackSound;

// Before Init the chained load writes -1 into sample and the chained SC_SetValue leaves UserValue
// at 0. The music calls answer as if there were no player: IsMp3Ended gives 1, and NextMp3 and
// InitMp3Player give 0.
TEST(DXSoundSetup, CommandsBeforeInitDoNothing) {
  ScratchDir dir;
  std::string path = dir / "a.wav";
  WriteWholeFile(path, MonoWave(100));
  DXSound sound(nullptr, nullptr);
  SoundParams load = Record();
  load.name = path.c_str();
  SoundParams value = Record();
  value.flag = 7;
  // The third field links to the next command, and nullptr ends the chain, so Command here runs
  // the load and then this one record.
  SoundCommand second{SC_SetValue, &value, nullptr};
  sound.Command(SC_LoadSound, &load, &second);
  EXPECT_EQ(load.sample, -1);
  EXPECT_EQ(sound.UserValue(), 0);
  sound.Update();
  EXPECT_EQ(sound.IsMp3Ended(), 1);
  EXPECT_EQ(sound.NextMp3(), 0);
  EXPECT_EQ(sound.InitMp3Player("Mp3"), 0);
}

TEST(DXSoundSetup, OpensThePlaybackDeviceOrFallsBackToTheDefault) {
  LogCapture log;
  DXSound sound(nullptr, nullptr);
  // GetDevice is valid only for 0 to count-1, so both -1 and count give nullptr.
  int32_t count = sound.EnumerateDevices();
  ASSERT_GE(count, 1);
  EXPECT_EQ(sound.GetDevice(-1), nullptr);
  EXPECT_EQ(sound.GetDevice(count), nullptr);
  SoundDeviceInfo* first = sound.GetDevice(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->guid.IsZero());
  EXPECT_GT(first->maxHardwareMixingBuffers, 0u);
  EXPECT_GT(std::strlen(first->description), 0u);

  // A device id that no device has: the default device opens.
  SoundDeviceGuid gone = SoundDeviceGuid::FromName("a card that was removed");
  // Init takes a device id, a quality level and a pool size, in the order Open in the support
  // header passes them. It returns 1 on the default device when no listed device has the id, and
  // it logs the caps report either way.
  ASSERT_EQ(sound.Init(&gone, 2, 8), 1);
  EXPECT_TRUE(sound.Initialised());
  EXPECT_NE(log.text.find("<DXSound>\t\t2D device caps :\n"), std::string::npos);
  EXPECT_NE(log.text.find("<DXSound>\t\tconclusion :\n"), std::string::npos);
  EXPECT_NE(log.text.find("this device is most likely a PCI board"), std::string::npos);

  // A listed device by its id.
  if (count > 1) {
    SoundDeviceGuid id = sound.GetDevice(1)->guid;
    // Init is called a second time on the same back end, and this time the output must be named
    // after the chosen entry's description.
    ASSERT_EQ(sound.Init(&id, 1, 8), 1);
    EXPECT_STREQ(sound.Output().Name(), sound.GetDevice(1)->description);
  }
}

// The four records are linked last to first, so c1 runs first. The load fills slot 0, the emitter
// gets handle 0, and the destroy then empties slot 0. LoadedCount stays 1 because it counts loads,
// not live samples.
TEST_F(DXSoundCommands, ChainRunsInOrder) {
  std::string path = Write("a.wav", MonoWave(100));
  SoundParams load = Record();
  load.name = path.c_str();
  SoundParams emitter = Record();
  // For SC_CreateEmitter, value carries the minimum distance, as the check on minDistance below
  // shows.
  emitter.value = 2.0f;
  emitter.maxDistance = 9.0f;
  SoundParams value = Record();
  value.flag = 5;
  SoundParams destroy = Record();
  destroy.sample = 0;
  SoundCommand c4{SC_DestroySound, &destroy, nullptr};
  SoundCommand c3{SC_SetValue, &value, &c4};
  SoundCommand c2{SC_CreateEmitter, &emitter, &c3};
  SoundCommand c1{SC_LoadSound, &load, &c2};
  sound->ProcessCommands(&c1);
  EXPECT_EQ(load.sample, 0);
  EXPECT_EQ(emitter.handle, 0);
  EXPECT_EQ(sound->UserValue(), 5);
  // The destroy ran after the load.
  EXPECT_EQ(sound->Sample(0), nullptr);
  EXPECT_EQ(sound->LoadedCount(), 1);
  ASSERT_NE(sound->Emitter(0), nullptr);
  EXPECT_FLOAT_EQ(sound->Emitter(0)->minDistance, 2.0f);
  EXPECT_FLOAT_EQ(sound->Emitter(0)->maxDistance, 9.0f);
}

// memcmp over the whole record catches a write to any field, not only the five set here.
// PendingCount and UserValue show that none of these codes queued a play or set a value.
TEST_F(DXSoundCommands, UnknownAndIgnoredCodesLeaveTheRecord) {
  for (int32_t code : {0, 2, 3, 4, 11, 12, 16, 17, 21, 22, 23, 24, 25, 26, 27, 38, 39, 40, 41, 44, -1, 1000}) {
    SoundParams p = Record();
    p.handle = 3;
    p.sample = 4;
    p.flag = 5;
    p.value = 6.5f;
    p.maxDistance = 7.5f;
    SoundParams before = p;
    sound->PostCommand(code, &p);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << code;
  }
  EXPECT_EQ(sound->UserValue(), 0);
  EXPECT_EQ(sound->PendingCount(), 0);
}

// SC_SetGlobalVolume clamps p.value in place to the range 0 to 1. A clamped 1.7 becomes 1.0 and
// master level 0, and -3 becomes 0.0 and master level -10000.
TEST_F(DXSoundCommands, GlobalVolumeIsClampedAndReadBack) {
  SoundParams p = Record();
  p.value = 1.7f;
  sound->PostCommand(SC_SetGlobalVolume, &p);
  EXPECT_FLOAT_EQ(p.value, 1.0f);
  EXPECT_EQ(sound->Output().MasterLevel(), 0);
  p.value = -3.0f;
  sound->PostCommand(SC_SetGlobalVolume, &p);
  EXPECT_FLOAT_EQ(p.value, 0.0f);
  EXPECT_EQ(sound->Output().MasterLevel(), -10000);
  p.value = 0.5f;
  sound->PostCommand(SC_SetGlobalVolume, &p);
  SoundParams get = Record();
  sound->PostCommand(SC_GetGlobalVolume, &get);
  // EXPECT_NEAR allows the value read back to differ slightly from the 0.5 that was set.
  EXPECT_NEAR(get.value, 0.5f, 0.001f);
}

// A stereo file and a missing file are both refused without a log line. Only a file that is read
// but damaged logs.
TEST_F(DXSoundCommands, LoadsMonoSamplesOnly) {
  LogCapture log;
  std::string stereo = Write("stereo.wav", WaveImage(2, 22050, 16, Pcm16(Square(50, 2, 1000))));
  EXPECT_EQ(Load(stereo), -1);
  EXPECT_EQ(log.lines, 0) << log.text;
  EXPECT_EQ(Load(dir / "missing.wav"), -1);
  EXPECT_EQ(log.lines, 0) << log.text;

  std::string mono = Write("mono.wav", MonoWave(50));
  EXPECT_EQ(Load(mono), 0);
  EXPECT_NE(log.text.find("<DXSound>\t\tLoaded WaveFile <" + mono + "> into SampleIndex 0\n"), std::string::npos);
  const SoundSample* s = sound->Sample(0);
  ASSERT_NE(s, nullptr);
  // 50 mono frames of 16 bits make 100 bytes of data.
  EXPECT_EQ(s->dataSize, 100u);
  EXPECT_EQ(s->format.channels, 1);
  EXPECT_EQ(s->format.samplesPerSec, 22050u);

  // A damaged file says so once and loads nothing.
  log.Clear();
  // The header takes 36 bytes: 12 for RIFF and 24 for the fmt chunk. Cutting the file at 40 bytes
  // keeps the "data" id but drops its size, so the file is damaged. The failed load leaves
  // LoadedCount at 1.
  std::string bad = Write("bad.wav", MonoWave(50).substr(0, 40));
  EXPECT_EQ(Load(bad), -1);
  EXPECT_EQ(log.lines, 1) << log.text;
  EXPECT_EQ(sound->LoadedCount(), 1);
}

// Once every slot is filled, a load gives -1. Destroying slot 57 frees exactly that slot, so the
// next load takes it and the one after fails again.
TEST_F(DXSoundCommands, FullSampleSlotsFreeOneAtATime) {
  std::string path = Write("a.wav", MonoWave(10));
  for (int32_t i = 0; i < DXSound::kSampleSlots; ++i) ASSERT_EQ(Load(path), i);
  EXPECT_EQ(Load(path), -1);
  SoundParams destroy = Record();
  destroy.sample = 57;
  sound->PostCommand(SC_DestroySound, &destroy);
  EXPECT_EQ(Load(path), 57);
  EXPECT_EQ(Load(path), -1);
  // The count of loads never goes down.
  EXPECT_EQ(sound->LoadedCount(), DXSound::kSampleSlots + 1);
}

// Each play here lacks something: the sample was destroyed, the emitter handle is bad (only 0
// exists), or the sample index is bad. None of them is queued or takes a place.
TEST_F(DXSoundCommands, PlaysNeedALoadedSampleAndALiveEmitter) {
  std::string path = Write("a.wav", MonoWave(100));
  int32_t s = Load(path);
  int32_t e = CreateEmitter(1, 10);
  SoundParams destroy = Record();
  destroy.sample = s;
  sound->PostCommand(SC_DestroySound, &destroy);
  Play(SC_Play3DSound, e, s);
  Play(SC_PlaySound, -1, s);
  for (int32_t bad : {-1, 1, 200}) {
    Play(SC_Play3DSound, bad, 0);
    Play(SC_Play3DSound, e, bad);
    Play(SC_PlaySound, -1, bad);
  }
  EXPECT_EQ(sound->PendingCount(), 0);
  EXPECT_EQ(sound->BusyAttenuated(), 0);
  EXPECT_EQ(sound->BusyOneShots(), 0);
}

// The plays wait as pending until Update gives them places. With eight places busy, a ninth play
// is not queued at all.
TEST_F(DXSoundCommands, OneShotPlacesFreeOnePerUpdate) {
  int32_t s = Load(Write("a.wav", MonoWave(200)));
  for (int i = 0; i < 8; ++i) Play(SC_PlaySound, -1, s);
  EXPECT_EQ(sound->PendingCount(), 8);
  sound->Update();
  EXPECT_EQ(sound->BusyOneShots(), 8);
  Play(SC_PlaySound, -1, s);
  EXPECT_EQ(sound->PendingCount(), 0);
  // Every sound has finished; the places come back one update at a time.
  Render(1000);
  // Each Update frees only one finished place, so the busy count falls from 7 to 0 over eight
  // updates.
  for (int busy = 7; busy >= 0; --busy) {
    sound->Update();
    EXPECT_EQ(sound->BusyOneShots(), busy);
  }
}

// Of ten plays on one emitter, six are queued and take places, and the other four are dropped.
TEST_F(DXSoundCommands, AnEmitterHoldsSixSounds) {
  int32_t s = Load(Write("a.wav", MonoWave(200)));
  int32_t e = CreateEmitter(1, 10);
  for (int i = 0; i < 10; ++i) Play(SC_Play3DSound, e, s);
  EXPECT_EQ(sound->PendingCount(), 6);
  EXPECT_EQ(sound->BusyAttenuated(), 6);
  sound->Update();
  int playing = 0;
  for (SoundInstance* i : sound->Emitter(e)->places) playing += i && i->IsPlaying();
  EXPECT_EQ(playing, 6);
}

// The loop takes place 0 and the one-shot takes place 1. After the mix and the second Update, only
// the loop is left and it still plays. The other emitter's one-shot is freed too, leaving one
// attenuated place busy.
TEST_F(DXSoundCommands, OnceAfterLoopPlaysOnce) {
  int32_t s = Load(Write("a.wav", MonoWave(200)));
  int32_t e = CreateEmitter(1, 10);
  Play(SC_Play3DSoundLoop, e, s);
  Play(SC_Play3DSound, e, s);
  int32_t other = CreateEmitter(1, 10);
  Play(SC_Play3DSound, other, s);
  sound->Update();
  Render(2000);
  sound->Update();
  const EmitterSlot* slot = sound->Emitter(e);
  ASSERT_NE(slot->places[0], nullptr);
  EXPECT_TRUE(slot->places[0]->IsPlaying());
  EXPECT_EQ(slot->places[1], nullptr);
  EXPECT_EQ(sound->Emitter(other)->places[0], nullptr);
  EXPECT_EQ(sound->BusyAttenuated(), 1);
}

// Releasing writes -1 back into handle, but the slot stays taken until the next Update. In
// between, a new emitter gets 2. After the Update, the lowest free slot, a, is reused with the new
// distances.
TEST_F(DXSoundCommands, ReleasedEmittersComeBackAtTheNextUpdate) {
  int32_t a = CreateEmitter(1, 10);
  int32_t b = CreateEmitter(1, 10);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  SoundParams release = Record();
  release.handle = a;
  sound->PostCommand(SC_ReleaseEmitter, &release);
  EXPECT_EQ(release.handle, -1);
  EXPECT_FALSE(sound->EmitterFree(a));
  EXPECT_EQ(CreateEmitter(1, 10), 2);
  sound->Update();
  EXPECT_TRUE(sound->EmitterFree(a));
  EXPECT_EQ(CreateEmitter(3, 30), a);
  EXPECT_FLOAT_EQ(sound->Emitter(a)->minDistance, 3.0f);
  EXPECT_FLOAT_EQ(sound->Emitter(a)->maxDistance, 30.0f);

  // A negative handle is left alone.
  release.handle = -1;
  sound->PostCommand(SC_ReleaseEmitter, &release);
  EXPECT_EQ(release.handle, -1);
  release.handle = -5;
  sound->PostCommand(SC_ReleaseEmitter, &release);
  EXPECT_EQ(release.handle, -5);

  // No more than 32 slots.
  for (int i = 3; i < DXSound::kEmitterSlots; ++i) EXPECT_EQ(CreateEmitter(1, 10), i);
  EXPECT_EQ(CreateEmitter(1, 10), -1);
}

// Both the playing loop and the one queued in the release frame hold places until the Update.
// After it, none are busy and the mix is silent.
TEST_F(DXSoundCommands, AReleasedSlotFallsSilentAndGivesItsPlacesBack) {
  int32_t s = Load(Write("a.wav", MonoWave(200)));
  int32_t e = CreateEmitter(1, 10);
  Play(SC_Play3DSoundLoop, e, s);
  sound->Update();
  // A play queued in the frame the slot is released.
  Play(SC_Play3DSoundLoop, e, s);
  SoundParams release = Record();
  release.handle = e;
  sound->PostCommand(SC_ReleaseEmitter, &release);
  EXPECT_EQ(sound->BusyAttenuated(), 2);
  sound->Update();
  EXPECT_EQ(sound->BusyAttenuated(), 0);
  EXPECT_TRUE(sound->EmitterFree(e));
  EXPECT_LE(Measure(Render(500)).Max(), kSilence);
}

TEST_F(DXSoundCommands, QualityDecidesWhichSoundsArePlacedIn3D) {
  for (int32_t quality : {0, 1, 2, 3}) {
    // Open makes a new back end, so each quality starts with sample 0 and emitter 0.
    Open(quality, 4);
    int32_t s = Load(Write("a.wav", MonoWave(200)));
    int32_t e = CreateEmitter(1, 10);
    Play(SC_Play3DSound, e, s, 1);
    Play(SC_Play3DSound, e, s, 0);
    // A flag of 1 asks for a 3D place, which is given from quality 1 upward. At quality 0 both
    // plays fall back to attenuated places.
    EXPECT_EQ(sound->Busy3D(), quality == 0 ? 0 : 1) << quality;
    EXPECT_EQ(sound->BusyAttenuated(), quality == 0 ? 2 : 1) << quality;
  }
  // A full pool takes no more.
  Open(1, 2);
  // With a pool of 2, four plays leave two queued and busy, and the other two are dropped.
  int32_t s = Load(Write("a.wav", MonoWave(200)));
  int32_t e = CreateEmitter(1, 10);
  for (int i = 0; i < 4; ++i) Play(SC_Play3DSound, e, s);
  EXPECT_EQ(sound->BusyAttenuated(), 2);
  EXPECT_EQ(sound->PendingCount(), 2);
}

// QueueCommand defers the command to the next Update, which runs it and empties the queue. Exactly
// kQueueCapacity commands fit, and the next one is refused with false.
TEST_F(DXSoundCommands, QueuedCommandsRunAtTheUpdate) {
  SoundParams value = Record();
  value.flag = 9;
  EXPECT_TRUE(sound->QueueCommand(SC_SetValue, &value));
  EXPECT_EQ(sound->UserValue(), 0);
  sound->Update();
  EXPECT_EQ(sound->UserValue(), 9);
  EXPECT_EQ(sound->QueuedCount(), 0);
  for (int i = 0; i < SoundMultiAPI::kQueueCapacity; ++i) EXPECT_TRUE(sound->QueueCommand(SC_SetValue, &value));
  EXPECT_FALSE(sound->QueueCommand(SC_SetValue, &value));
}
