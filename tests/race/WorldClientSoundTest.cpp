// The race view heard through the sound back end on OpenAL's loopback
// output: the race scene's sound world is built from the sample database's
// actor and sound tables (the game server's database, whatever the scripts
// named it), and each of the race's own four emitters (hooves, the field,
// the start, the rain) makes itself heard.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/Database.h"
#include "platform/Clock.h"
#include "race/RaceActor.h"
#include "race/RunnerFlow.h"
#include "race/WorldClient.h"
#include "render/RecordingGraphic.h"
#include "sound/DXSound.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSoundEmitter.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// Peak level of a stereo mix.
int Peak(const std::vector<int16_t>& mix) {
  int peak = 0;
  for (int16_t v : mix) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

class WorldClientSoundTest : public RaceWorldFixture {
protected:
  void SetUp() override {
    RaceWorldFixture::SetUp();
    clock_.Install();
    clock_.Set(1000);
    RaceWorldHooks hooks = server().GetRaceWorldHooks();
    hooks.viewFlow = WorldClientFlow;
    server().SetRaceWorldHooks(hooks);
    // The sample game's database keeps its own name: the actor world reads
    // the race scene's tables from the game server's database.
    sound_ = std::make_unique<DXSound>(nullptr, nullptr);
    sound_->SetOutputKind(DXSound::kOutputLoopback);
    ASSERT_EQ(sound_->Init(nullptr, 1, 32), 1);
  }
  void TearDown() override {
    view_.reset();
    sound_.reset();
    RaceWorldFixture::TearDown();
  }

  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> mix(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(sound_->Render(mix.data(), frames));
    return mix;
  }

  platform::ManualClock clock_;
  RecordingGraphic renderer_;
  RaceDescriptor viewDescriptor_;
  std::unique_ptr<DXSound> sound_;
  std::unique_ptr<WorldClient> view_;
};

TEST_F(WorldClientSoundTest, EachOfTheRaceEmittersIsHeard) {
  ChooseRace(1, kRaceGallop);
  Set("CurrentRace_Desc", 1, {{"Meteo", 0.9f}});
  RegisterRunnerFlow();
  OpenWorld& world = MakeWorld();
  WorldServer::SetDefaultFlowFactory(nullptr);
  viewDescriptor_.databases = &rig_->databases;
  viewDescriptor_.entryCount = descriptor_.entryCount;
  viewDescriptor_.farClip = 1000.0f;
  view_ = std::make_unique<WorldClient>(&viewDescriptor_, &renderer_, sound_.get(), 0, nullptr, &server());
  WorldClient& view = *view_;
  world.SetLocalClient(&view);

  // The sound world holds the race groups and the scene's flags and crowd;
  // all four emitters are made.
  ASSERT_NE(view.Sounds(), nullptr);
  ASSERT_NE(view.Actors(), nullptr);
  EXPECT_GT(view.Actors()->ActorEmitterCount(), 0);
  for (const char* group : {"SND_HORSE", "SND_HORSE_AMBIANCE", "SND_START", "SND_RAIN", "SND_CROWD"})
    EXPECT_NE(view.Sounds()->FindGroup(group), nullptr) << group;
  WorldSoundEmitter* emitters[WorldClient::kEmitterCount];
  for (int32_t k = 0; k < WorldClient::kEmitterCount; ++k) {
    emitters[k] = view.SoundEmitter(k);
    ASSERT_NE(emitters[k], nullptr) << k;
    ASSERT_NE(emitters[k]->Group(), nullptr) << k;
  }

  ReplicatedActor* serverFlow = world.GetFlow();
  world.SetSimulationMode(1);
  world.SetTimeScale(1.0f);
  int32_t step = 0;
  const auto run = [&](int32_t steps) {
    for (int32_t i = 0; i < steps; ++i, ++step) {
      clock_.Advance(20);
      world.Tick(kRaceStep, 1);
      if (step % WorldServer::kDefaultSendPeriod == 0 && serverFlow->Serialize(world.GetRaceTime()))
        view.Flow()->ApplyLocalSnapshotFrom(*serverFlow);
      view.Step(kRaceStep, 1);
      sound_->Update();
      Mix(441);
    }
  };
  // Into the race: the horses gallop and the start is behind them.
  run(800);
  ASSERT_GT(view.DisplayRunner(view.GetCameraFocus(0))->speed, 5.0f);

  // The listener moves with the camera that follows the galloping field.
  const Vector3 cameraVelocity = view.ActiveCamera(0).velocity;
  EXPECT_GT(cameraVelocity.Length(), 5.0f);
  const SoundListener& listener = view.Sounds()->Listener();
  EXPECT_FLOAT_EQ(listener.velocity[0], cameraVelocity.x);
  EXPECT_FLOAT_EQ(listener.velocity[1], cameraVelocity.y);
  EXPECT_FLOAT_EQ(listener.velocity[2], cameraVelocity.z);

  // One emitter at a time: the others lose their group, so they cannot play.
  for (int32_t k = 0; k < WorldClient::kEmitterCount; ++k) {
    SoundGroup* groups[WorldClient::kEmitterCount];
    for (int32_t j = 0; j < WorldClient::kEmitterCount; ++j) {
      groups[j] = emitters[j]->Group();
      emitters[j]->Stop();
      if (j != k) emitters[j]->SetGroup(nullptr);
    }
    run(10);
    Mix(4096);
    // The start bell rings once, when the race time passes 10 s: the start
    // emitter is heard through its looping crowd from then on.
    int peak = 0;
    for (int32_t i = 0; i < 6 && peak <= 40; ++i) {
      run(25);
      peak = std::max(peak, Peak(Mix(1024)));
    }
    EXPECT_GT(peak, 40) << "emitter " << k << " is silent";
    for (int32_t j = 0; j < WorldClient::kEmitterCount; ++j) emitters[j]->SetGroup(groups[j]);
  }
}

}  // namespace
