/*
 * Calls the sound natives by name, the way scripts do, and checks what each call returns against
 * the back end's state. The fixture declares every name from SoundNativeTable in a NativeHarness,
 * then makes a DXSound on the harness's program with loopback output. It leaves Init to each test.
 * This order lets the tests check binding, the answers given before Init, and the plays, volumes
 * and music afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ProgressBar.h"
#include "sound/SoundNatives.h"
#include "tests/script/NativeHarness.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

class SoundNatives : public testing::Test {
protected:
  // The names are declared before the back end is made with harness.Vm(). After this setup the
  // tests expect every declared name to be bound.
  void SetUp() override {
    int32_t count = 0;
    const SoundNativeEntry* table = SoundNativeTable(&count);
    for (int32_t i = 0; i < count; ++i) harness.Declare({table[i].name});
    sound.reset(new DXSound(&harness.Vm(), nullptr));
    sound->SetOutputKind(DXSound::kOutputLoopback);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    WriteWholeFile(path, bytes);
    return path;
  }

  // sound is declared last, so it is destroyed first, while the harness whose program it was given
  // still exists.
  ScratchDir dir;
  NativeHarness harness;
  std::unique_ptr<DXSound> sound;
};

}  // namespace

// The table holds 31 entries, and the checks pin its first, fifteenth and last names.
TEST_F(SoundNatives, ThirtyOneNativesAreBound) {
  int32_t count = 0;
  const SoundNativeEntry* table = SoundNativeTable(&count);
  ASSERT_EQ(count, 31);
  EXPECT_STREQ(table[0].name, "SetPan");
  EXPECT_STREQ(table[14].name, "LoadSound");
  EXPECT_STREQ(table[30].name, "IsSoundInitialized");
  for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(harness.IsBound(table[i].name)) << table[i].name;

  // An interface made without a program binds nothing.
  NativeHarness other;
  other.Declare({"LoadSound"});
  DXSound silent(nullptr, nullptr);
  // Making silent without a program leaves the name declared in other unbound.
  EXPECT_FALSE(other.IsBound("LoadSound"));
}

// Before Init, each native returns its fallback value: -1 for LoadSound, 1 for IsMp3Ended, an
// empty string for names, and 0 or 0.0 for the rest.
TEST_F(SoundNatives, NothingHappensBeforeTheBackEndIsReady) {
  std::string path = Write("a.wav", MonoWave(100));
  EXPECT_EQ(harness.CallInt("IsSoundInitialized", {}), 0);
  EXPECT_EQ(harness.CallInt("LoadSound", {TextValue(path.c_str())}), -1);
  EXPECT_EQ(harness.CallInt("GetNumLoadedMp3", {}), 0);
  EXPECT_EQ(harness.CallInt("GetCurrentMp3Index", {}), 0);
  EXPECT_EQ(harness.CallInt("PlaySound", {IntValue(0)}), 0);
  EXPECT_EQ(harness.CallInt("NextMp3", {}), 0);
  EXPECT_EQ(harness.CallInt("IsMp3Ended", {}), 1);
  EXPECT_EQ(harness.CallText("GetMp3FileName", {IntValue(0)}), "");
  EXPECT_EQ(harness.CallFloat("GetMp3Volume", {}), 0.0f);
  EXPECT_EQ(harness.CallFloat("GetGlobalVolume", {}), 0.0f);
}

TEST_F(SoundNatives, LoadAndPlay) {
  // The bar is attached before the loads, so the three LoadSound calls and the one AddMp3 call add
  // four steps to Total.
  ProgressBar bar;
  sound->SetProgressBar(&bar);
  ASSERT_EQ(sound->Init(nullptr, 2, 8), 1);
  EXPECT_EQ(harness.CallInt("IsSoundInitialized", {}), 1);
  std::string stereo = Write("s.wav", WaveImage(2, 22050, 16, Pcm16(Square(50, 2, 1000))));
  std::string mono = Write("m.wav", MonoWave(2000));
  EXPECT_EQ(harness.CallInt("LoadSound", {TextValue((dir / "none.wav").c_str())}), -1);
  EXPECT_EQ(harness.CallInt("LoadSound", {TextValue(stereo.c_str())}), -1);
  EXPECT_EQ(harness.CallInt("LoadSound", {TextValue(mono.c_str())}), 0);
  EXPECT_EQ(harness.CallInt("AddMp3", {TextValue("x.mp3")}), 0);
  // One step per load or music file, whether it worked or not.
  EXPECT_EQ(bar.Total(), 4);
  // The bar lives on this test's stack while sound lives in the fixture, so the pointer is cleared
  // before the bar is destroyed.
  sound->SetProgressBar(nullptr);

  // Desactive2DSound stops PlaySound from queuing, though the native still returns 0.
  // Active2DSound lets the next play be queued again.
  harness.Call("Desactive2DSound", {});
  EXPECT_EQ(harness.CallInt("PlaySound", {IntValue(0)}), 0);
  EXPECT_EQ(sound->PendingCount(), 0);
  harness.Call("Active2DSound", {});
  EXPECT_EQ(harness.CallInt("PlaySound", {IntValue(0)}), 0);
  EXPECT_EQ(sound->PendingCount(), 1);

  // Positioned plays from scripts are attenuated sounds, even on a 3D
  // quality level.
  SoundParams emitter = Record();
  emitter.value = 1.0f;
  emitter.maxDistance = 10.0f;
  // The emitter is made directly through PostCommand, which writes its handle back into
  // emitter.handle for the natives below.
  sound->PostCommand(SC_CreateEmitter, &emitter);
  EXPECT_EQ(harness.CallInt("Play3DSound", {IntValue(emitter.handle), IntValue(0)}), 0);
  EXPECT_EQ(harness.CallInt("Play3DSoundLoop", {IntValue(emitter.handle), IntValue(0)}), 0);
  EXPECT_EQ(sound->BusyAttenuated(), 2);
  EXPECT_EQ(sound->Busy3D(), 0);

  // CopySound returns its second argument here. The getters give 0.0, SetPan gives 0, and
  // Set3DSoundPosition returns no value at all.
  EXPECT_EQ(harness.CallInt("CopySound", {IntValue(0), IntValue(7)}), 7);
  EXPECT_EQ(harness.CallFloat("GetPan", {IntValue(0), IntValue(0)}), 0.0f);
  EXPECT_EQ(harness.CallFloat("GetVolume", {IntValue(0), IntValue(0)}), 0.0f);
  EXPECT_EQ(harness.CallFloat("GetFrequency", {IntValue(0), IntValue(0)}), 0.0f);
  EXPECT_EQ(harness.CallInt("SetPan", {IntValue(0), IntValue(0), FloatValue(0.5f)}), 0);
  EXPECT_EQ(harness.Call("Set3DSoundPosition", {}).Type(), SVT_NONE);

  // DestroySound empties sample slot 0, so Sample(0) is null afterwards.
  EXPECT_EQ(harness.CallInt("DestroySound", {IntValue(0), IntValue(0)}), 0);
  EXPECT_EQ(sound->Sample(0), nullptr);
}

TEST_F(SoundNatives, VolumesAndMusic) {
  ASSERT_EQ(sound->Init(nullptr, 1, 8), 1);
  EXPECT_EQ(harness.CallInt("SetGlobalVolume", {FloatValue(0.5f)}), 0);
  EXPECT_NEAR(harness.CallFloat("GetGlobalVolume", {}), 0.5f, 0.001f);

  std::filesystem::create_directory(dir / "Mp3");
  WriteWholeFile(dir / "Mp3/Song one.mp3", "x");
  // A fixed shuffle seed fixes the playlist order. With a single file, index 0 is that file, and
  // GetMp3FileName returns it without folder and extension.
  sound->SetShuffleSeed(3);
  ASSERT_EQ(sound->InitMp3Player((dir / "Mp3").c_str()), 1);
  EXPECT_EQ(harness.CallInt("SetMp3Volume", {FloatValue(0.25f)}), 0);
  EXPECT_NEAR(harness.CallFloat("GetMp3Volume", {}), 0.25f, 0.001f);
  EXPECT_EQ(harness.CallInt("GetNumLoadedMp3", {}), 1);
  EXPECT_EQ(harness.CallText("GetMp3FileName", {IntValue(0)}), "Song one");
  EXPECT_EQ(harness.CallText("GetMp3FileName", {IntValue(-1)}), "");
  EXPECT_EQ(harness.CallInt("IsMp3Ended", {}), 0);
  // The transport natives return 0 even though the only listed file holds one byte rather than
  // music.
  EXPECT_EQ(harness.CallInt("NextMp3", {}), 0);
  EXPECT_EQ(harness.CallInt("GetCurrentMp3Index", {}), 0);
  EXPECT_EQ(harness.CallInt("PlayMp3", {}), 0);
  EXPECT_EQ(harness.CallInt("PauseMp3", {}), 0);
  EXPECT_EQ(harness.CallInt("StopMp3", {}), 0);
}
