/*
 * Checks the world sound system by running it against RecordingSound, a SoundMultiAPI whose
 * ProcessCommands logs each command's code, handle, sample and flag instead of playing anything.
 * Scene builds one group holding a looping category and a silent category, plus one emitter. Tests
 * then move the listener, call Update and compare the logged command sequence, play times and
 * emitter state (Active, Handle, Started) with what the distance pass and category picking should
 * give. Further tests check weight-based picking, lookups by name and index, and what teardown
 * sends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/SoundCategory.h"
#include "sound/SoundGroup.h"
#include "sound/SoundMultiAPI.h"
#include "sound/SoundPlayRequest.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSound.h"
#include "sound/WorldSoundEmitter.h"

namespace {

// A sound interface that records the commands it runs, hands out emitter
// handles and takes them back.
class RecordingSound : public SoundMultiAPI {
public:
  // One logged command; handle, sample and flag are copied from its SoundParams, or left 0 for
  // listener commands.
  struct Entry {
    int32_t code;
    int32_t handle;
    int32_t sample;
    int32_t flag;
  };
  // The MP3 overrides report success and an already ended track, so only emitter and listener
  // commands reach the log.
  RecordingSound() : SoundMultiAPI(nullptr, nullptr) {}
  int32_t InitMp3Player(const char*) override { return 0; }
  int32_t IsMp3Ended() override { return 1; }
  void ProcessCommands(SoundCommand* first) override {
    for (SoundCommand* c = first; c; c = c->next) {
      auto* p = static_cast<SoundParams*>(c->params);
      // Commands in the listener code range carry no SoundParams to read, so they are logged with
      // zeros and skipped.
      if (c->code >= SC_SetListenerPosition && c->code <= SC_SetListenerOrientation) {
        log.push_back({c->code, 0, 0, 0});
        continue;
      }
      // Hands out handles 0, 1, 2, ... in order, or -1 while refuseSlots is set, so a test can
      // simulate running out of emitter slots.
      if (c->code == SC_CreateEmitter) p->handle = refuseSlots ? -1 : nextHandle++;
      log.push_back({c->code, p->handle, p->sample, p->flag});
      // Writes -1 back after logging, so the caller's params show the slot as gone once the
      // release has run.
      if (c->code == SC_ReleaseEmitter) p->handle = -1;
    }
  }
  // Codes in log order, for comparing whole command sequences.
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const Entry& e : log) out.push_back(e.code);
    return out;
  }
  // The comparison adds 0 or 1 per entry.
  int32_t Count(int32_t code) const {
    int32_t n = 0;
    for (const Entry& e : log) n += e.code == code;
    return n;
  }
  std::vector<Entry> log;
  int32_t nextHandle = 0;
  // When true, every SC_CreateEmitter is answered with handle -1.
  bool refuseSlots = false;
};

// A world with one group "SND_HORSE" of two categories: "galop" (looping,
// sample 10) and "souffle" (silence 4 s, samples 20 and 21), and one emitter
// 3 units along x with maximum distance 5.
struct Scene {
  RecordingSound api;
  SoundWorld world{&api};
  WorldSoundEmitter* emitter = nullptr;

  Scene() {
    // Each Create call needs a slot reserved first; an index outside the reservation gives
    // nullptr.
    world.ReserveSounds(3);
    world.ReserveCategories(2);
    world.ReserveGroups(1);
    const int32_t samples[] = {10, 20, 21};
    for (int32_t i = 0; i < 3; ++i) world.CreateSound(i)->SetSample(samples[i]);
    SoundCategory* loop = world.CreateCategory(0);
    loop->SetDescription("galop");
    loop->SetLoop(1);
    loop->ReserveSounds(1);
    loop->SetSound(0, world.GetSound(0));
    // A lone weight of 1.0 makes sample 10 the only pick of the loop category.
    world.GetSound(0)->SetWeight(1.0f);
    SoundCategory* breath = world.CreateCategory(1);
    breath->SetDescription("souffle");
    breath->SetSilence(4.0f);
    breath->ReserveSounds(2);
    breath->SetSound(0, world.GetSound(1));
    breath->SetSound(1, world.GetSound(2));
    // Weights are cumulative: a pick value up to 0.5 gives sample 20, one above it sample 21.
    world.GetSound(1)->SetWeight(0.5f);
    world.GetSound(2)->SetWeight(1.0f);
    SoundGroup* group = world.CreateGroup(0);
    group->SetDescription("SND_HORSE");
    group->ReserveCategories(2);
    group->SetCategory(0, loop);
    group->SetCategory(1, breath);

    world.ReserveEmitters(1);
    emitter = world.CreateEmitter(0);
    emitter->SetGroup(group);
    const float at[3] = {3, 0, 0};
    emitter->SetPosition(at);
    emitter->SetMaxDistance(5.0f);
    // Puts the first emitter on the active list; nothing plays until Update runs.
    world.ActivateEmitters(1);
  }

  // The listener moves along x only, so its distance to the emitter is |3 - x|: 0 gives 3, in
  // range, and 100 gives 97, out of range.
  void MoveListener(float x) {
    const float p[3] = {x, 0, 0};
    world.SetListenerPosition(p);
  }
};

}  // namespace

// The first sound whose cumulative weight reaches the value is chosen: 0.0 and 0.25 give a (0.25),
// 0.3 passes a and lands on b (0.5), and 1.0 reaches c.
TEST(SoundCategory, PicksByCumulativeWeight) {
  MemoryBlock block(MEMBLOCK_MANAGED, 1 << 16, "pick test");
  SoundCategory category(&block);
  WorldSound a(&block), b(&block), c(&block);
  // Priorities 1, 1, 2.
  a.SetWeight(0.25f);
  b.SetWeight(0.5f);
  c.SetWeight(1.0f);
  a.SetWeight(-1.0f);  // ignored
  category.ReserveSounds(3);
  category.SetSound(0, &a);
  category.SetSound(1, &b);
  category.SetSound(2, &c);
  EXPECT_EQ(category.ChooseSound(0.0f), 0);
  EXPECT_EQ(category.ChooseSound(0.25f), 0);
  EXPECT_EQ(category.ChooseSound(0.3f), 1);
  EXPECT_EQ(category.ChooseSound(1.0f), 2);
  // Rounding that leaves the last weight under 1 still gives a sound.
  c.SetWeight(0.99999f);
  // With c at 0.99999, a value of 1.0 still maps to the last sound rather than past the end.
  EXPECT_EQ(category.ChooseSound(1.0f), 2);

  a.SetSample(4);
  a.SetSample(-2);  // ignored
  category.SetSilence(2.0f);
  category.SetSilence(-1.0f);  // ignored
  SoundPlayRequest request;
  // The delay is checked over many random picks: with silence 2 it stays within 1 to 3, half to
  // one and a half silences.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(category.PickSound(&request));
    EXPECT_EQ(request.soundCount, 3);
    EXPECT_EQ(request.loop, 0);
    EXPECT_GE(request.delay, 1.0f);
    EXPECT_LE(request.delay, 3.0f);
  }
  // With looping on, the request carries loop 1 and the first sound with sample 4, the -2 having
  // been refused.
  category.SetLoop(1);
  ASSERT_TRUE(category.PickSound(&request));
  EXPECT_EQ(request.chosen, 0);
  EXPECT_EQ(request.sample, 4);
  EXPECT_EQ(request.loop, 1);

  // No sounds: nothing to give, the request stays as it was.
  SoundCategory empty(&block);
  empty.ReserveSounds(0);
  request.sample = 77;
  EXPECT_FALSE(empty.PickSound(&request));
  EXPECT_EQ(request.sample, 77);
}

TEST(SoundWorld, LooksUpByNameAndIgnoresBadPlaces) {
  RecordingSound api;
  SoundWorld world(&api);
  world.ReserveGroups(2);
  // Index 2 is past the two reserved groups.
  EXPECT_EQ(world.CreateGroup(2), nullptr);
  SoundGroup* g = world.CreateGroup(1);
  ASSERT_NE(g, nullptr);
  // A second create at index 1 is refused because the slot is taken.
  EXPECT_EQ(world.CreateGroup(1), nullptr);
  g->SetDescription("SND_RAIN");
  EXPECT_EQ(world.FindGroup("SND_RAIN"), g);
  // Name lookups compare case exactly.
  EXPECT_EQ(world.FindGroup("snd_rain"), nullptr);
  world.ReserveCategories(1);
  SoundCategory* c = world.CreateCategory(0);
  c->SetDescription("pluie");
  g->ReserveCategories(1);
  g->SetCategory(0, c);
  // Index 5 is past the one reserved category and is ignored, so FindCategory returns 0 for the
  // match and -1 otherwise.
  g->SetCategory(5, c);
  EXPECT_EQ(g->FindCategory("pluie"), 0);
  EXPECT_EQ(g->FindCategory("Pluie"), -1);
  EXPECT_EQ(world.GetSound(0), nullptr);
  EXPECT_EQ(world.GetCategory(-1), nullptr);
  world.ReserveEmitters(2);
  // A smaller reservation after a larger one keeps the count at 2.
  world.ReserveEmitters(1);
  EXPECT_EQ(world.EmitterCount(), 2);
  EXPECT_EQ(world.CreateEmitter(2), nullptr);
  // Clearing a slot with nullptr makes GetEmitter return nullptr for it.
  world.SetEmitter(0, nullptr);
  EXPECT_EQ(world.GetEmitter(0), nullptr);
}

TEST(SoundWorld, DistancePassRunsOnTheFirstUpdateThenEverySecondStep) {
  Scene s;
  s.MoveListener(0);
  s.api.log.clear();
  // Update 1 runs the distance pass with the listener 3 away, which keeps the emitter active.
  s.world.Update(0.02f, 1);
  // Activated, but not yet updated: nothing played.
  EXPECT_TRUE(s.emitter->Active());
  EXPECT_TRUE(s.api.log.empty());
  // Second update: the emitter plays; no distance pass (the listener has
  // gone out of range, yet the emitter stays active).
  s.MoveListener(100);
  s.api.log.clear();
  s.world.Update(0.02f, 1);
  EXPECT_TRUE(s.emitter->Active());
  // Its slot, where it is, then the looping sound of the first category and
  // the sound of the second.
  std::vector<int32_t> expected = {SC_CreateEmitter,      SC_SetEmitterPosition, SC_SetEmitterVelocity,
                                   SC_Play3DSoundLoop,    SC_SetEmitterPosition, SC_SetEmitterVelocity,
                                   SC_Play3DSound};
  EXPECT_EQ(s.api.Codes(), expected);
  // Entry 3 is the loop play of sample 10; entry 6 is a pick from the silent category's two
  // samples.
  EXPECT_EQ(s.api.log[3].sample, 10);
  EXPECT_EQ(s.api.log[3].flag, 0);
  EXPECT_TRUE(s.api.log[6].sample == 20 || s.api.log[6].sample == 21);
  // Third: the pass runs and stops it.
  s.api.log.clear();
  // Update 3 runs the pass, finds 97 units against maximum 5, deactivates the emitter and releases
  // its slot.
  s.world.Update(0.02f, 1);
  EXPECT_FALSE(s.emitter->Active());
  EXPECT_EQ(s.api.Count(SC_ReleaseEmitter), 1);
  EXPECT_EQ(s.emitter->Handle(), -1);
}

TEST(SoundWorld, ALoopPlaysOncePerActivation) {
  Scene s;
  s.MoveListener(0);
  for (int i = 0; i < 20; ++i) s.world.Update(0.02f, 1);
  // Twenty updates in range start the loop only once; Started(0) tracks category 0.
  EXPECT_EQ(s.api.Count(SC_Play3DSoundLoop), 1);
  EXPECT_EQ(s.emitter->Started(0), 1);
  // Out of range and back: started again.
  s.MoveListener(50);
  // Four updates include at least one distance pass at 47 units, which deactivates the emitter and
  // clears its started flag, so returning in range plays the loop again.
  for (int i = 0; i < 4; ++i) s.world.Update(0.02f, 1);
  EXPECT_FALSE(s.emitter->Active());
  EXPECT_EQ(s.emitter->Started(0), 0);
  s.MoveListener(0);
  for (int i = 0; i < 4; ++i) s.world.Update(0.02f, 1);
  EXPECT_EQ(s.api.Count(SC_Play3DSoundLoop), 2);
}

TEST(SoundWorld, ASilentCategoryReplaysAfterHalfToOneAndAHalfSilences) {
  Scene s;
  s.MoveListener(0);
  s.world.Update(0.02f, 1);
  s.api.log.clear();
  std::vector<float> times;
  float t = 0;
  // 3000 steps of 0.02 s cover 60 s; with a 4 s silence at least ten plays are expected.
  for (int i = 0; i < 3000; ++i) {
    size_t before = s.api.log.size();
    s.world.Update(0.02f, 1);
    for (size_t k = before; k < s.api.log.size(); ++k)
      if (s.api.log[k].code == SC_Play3DSound) times.push_back(t);
    t += 0.02f;
  }
  ASSERT_GE(times.size(), 10u);
  for (size_t i = 1; i < times.size(); ++i) {
    float gap = times[i] - times[i - 1];
    // Gaps lie between half and one and a half silences (2 to 6 s), with 0.03 s slack for the 0.02
    // s step and float rounding.
    EXPECT_GE(gap, 2.0f - 0.03f) << i;
    EXPECT_LE(gap, 6.0f + 0.03f) << i;
  }
}

TEST(SoundWorld, RangeEndsJustBeforeTheMaximumDistance) {
  Scene s;
  // The emitter at x = 3 with maximum 5 is reachable only strictly inside 5: -2 gives exactly 5
  // and stays inactive, while -1.99 gives 4.99.
  s.MoveListener(-2.0f);  // exactly 5 away
  s.world.Update(0.02f, 1);
  EXPECT_FALSE(s.emitter->Active());
  s.MoveListener(-1.99f);
  s.world.Update(0.02f, 1);
  // Two updates, so that a distance pass runs after the move.
  s.world.Update(0.02f, 1);
  EXPECT_TRUE(s.emitter->Active());
  // A position that is not a number is out of reach.
  const float nowhere[3] = {NAN, 0, 0};
  s.emitter->SetPosition(nowhere);
  s.world.Update(0.02f, 1);
  s.world.Update(0.02f, 1);
  EXPECT_FALSE(s.emitter->Active());
}

TEST(SoundWorld, NearestEmittersComeFirst) {
  Scene s;
  s.world.ReserveEmitters(3);
  for (int32_t i = 1; i < 3; ++i) {
    WorldSoundEmitter* e = s.world.CreateEmitter(i);
    e->SetGroup(s.world.GetGroup(0));
    // Emitter 1 sits at z = 9 and emitter 2 at z = 1; with the listener at the origin the
    // distances are 9, 1 and 3 for emitter 0, so the sorted active list is 2, 0, 1.
    const float p[3] = {0, 0, i == 1 ? 9.0f : 1.0f};
    e->SetPosition(p);
  }
  s.world.ActivateEmitters(3);
  ASSERT_EQ(s.world.ActiveListLength(), 3);
  s.MoveListener(0);
  s.world.Update(0.02f, 1);
  EXPECT_EQ(s.world.Node(0)->emitter, s.world.GetEmitter(2));
  EXPECT_EQ(s.world.Node(1)->emitter, s.world.GetEmitter(0));
  EXPECT_EQ(s.world.Node(2)->emitter, s.world.GetEmitter(1));
  EXPECT_FLOAT_EQ(s.world.Node(2)->distance, 9.0f);
  // Emitter 1 ends up inactive at distance 9.
  EXPECT_FALSE(s.world.GetEmitter(1)->Active());
}

TEST(SoundWorld, AnEmitterWithoutASlotStopsToo) {
  Scene s;
  // Every slot request fails, so the emitter stays active but no play command goes out.
  s.api.refuseSlots = true;
  s.MoveListener(0);
  for (int i = 0; i < 3; ++i) s.world.Update(0.02f, 1);
  EXPECT_TRUE(s.emitter->Active());
  EXPECT_EQ(s.api.Count(SC_Play3DSound) + s.api.Count(SC_Play3DSoundLoop), 0);
  s.MoveListener(100);
  s.world.Update(0.02f, 1);
  s.world.Update(0.02f, 1);
  EXPECT_FALSE(s.emitter->Active());
  // Out of range it asks for no slot.
  s.api.refuseSlots = false;
  s.api.log.clear();
  // Six updates out of range, with slots available again, still send no SC_CreateEmitter.
  for (int i = 0; i < 6; ++i) s.world.Update(0.02f, 1);
  EXPECT_EQ(s.api.Count(SC_CreateEmitter), 0);
}

// Only the emitter that played holds a slot; emitter 1 never asked for one, so a single release is
// logged before the two samples are destroyed in sound order.
TEST(SoundWorld, TeardownReleasesSlotsAndSamples) {
  RecordingSound api;
  {
    SoundWorld world(&api);
    world.ReserveSounds(2);
    world.CreateSound(0)->SetSample(10);
    world.CreateSound(1)->SetSample(21);
    world.ReserveEmitters(2);
    WorldSoundEmitter* held = world.CreateEmitter(0);
    world.CreateEmitter(1);
    world.ReserveGroups(1);
    held->SetGroup(world.CreateGroup(0));
    held->Activate();
    SoundPlayRequest request;
    request.sample = 10;
    // Playing sample 10 takes a slot: Play returns 1 and the handle is 0 or more.
    ASSERT_EQ(held->Play(request), 1);
    ASSERT_GE(held->Handle(), 0);
    // After the clear, the log holds only what the world's destruction at the end of this block
    // sends.
    api.log.clear();
  }
  // The emitter that holds a slot gives it back; then every sample goes.
  std::vector<int32_t> expected = {SC_ReleaseEmitter, SC_DestroySound, SC_DestroySound};
  EXPECT_EQ(api.Codes(), expected);
  EXPECT_EQ(api.log[1].sample, 10);
  EXPECT_EQ(api.log[2].sample, 21);
}
