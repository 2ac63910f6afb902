/*
 * Builds a small in-memory actor and sound database and a scene with one sector of three
 * placements, then checks that ActorWorld turns them into actors, sound groups, categories and
 * emitters. A recording sound back end stands in for real playback: it keeps every command code,
 * hands out sample numbers and emitter handles, and notes each 3D play. The static wind and gait
 * helpers are checked against worked numbers. A fake race view then drives the gait and start
 * emitters through timed updates. The fixture wires the database manager, the renderer, the
 * recorder and the sound world together for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Table.h"
#include "race/Actor.h"
#include "race/ActorGroup.h"
#include "race/ActorWorld.h"
#include "race/HorseSoundEmitters.h"
#include "race/RaceActor.h"
#include "race/RaceViewState.h"
#include "render/RecordingGraphic.h"
#include "scene/SceneAlloc.h"
#include "scene/SceneData.h"
#include "sound/SoundCategory.h"
#include "sound/SoundCommand.h"
#include "sound/SoundGroup.h"
#include "sound/SoundMultiAPI.h"
#include "sound/SoundParams.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSound.h"
#include "sound/WorldSoundEmitter.h"

namespace {

// Records the commands; loads give sample = 100 + load count.
class RecordingSound : public SoundMultiAPI {
public:
  // Both base pointers are null, and the commands are only recorded, never played.
  RecordingSound() : SoundMultiAPI(nullptr, nullptr) {}
  int32_t InitMp3Player(const char*) override { return 0; }
  int32_t IsMp3Ended() override { return 1; }
  void ProcessCommands(SoundCommand* first) override {
    for (SoundCommand* c = first; c; c = c->next) {
      codes.push_back(c->code);
      // Listener commands are skipped before their params are cast to SoundParams.
      if (c->code >= SC_SetListenerPosition && c->code <= SC_SetListenerOrientation) continue;
      auto* p = static_cast<SoundParams*>(c->params);
      // The first four loads get samples 100 to 103 in order. The gait test takes 100 or 101 as a
      // "cheval galop" sample, which holds when the two gallop files are the first to load.
      if (c->code == SC_LoadSound) p->sample = 100 + loads++;
      if (c->code == SC_CreateEmitter) p->handle = nextHandle++;
      if (c->code == SC_Play3DSound || c->code == SC_Play3DSoundLoop) plays.push_back(p->sample);
    }
  }
  int32_t Count(int32_t code) const {
    int32_t n = 0;
    for (int32_t c : codes) n += c == code;
    return n;
  }
  std::vector<int32_t> codes, plays;
  int32_t loads = 0, nextHandle = 0;
};

// Column 0 is the integer key column. The given columns follow from index 1, and each column's id
// equals its position, so n is the given count plus one.
Table* AddTable(Database& db, const char* name, int32_t id, const char* key,
                std::initializer_list<std::pair<const char*, int32_t>> columns) {
  Table* t = db.AddTable(name, id);
  int32_t n = static_cast<int32_t>(columns.size()) + 1;
  t->CreateColumns(n);
  t->SetMaxColumnId(n);
  t->SetColumnName(0, key);
  t->SetColumnType(0, COLUMN_INT);
  t->SetColumnId(0, 0);
  int32_t i = 1;
  for (const auto& c : columns) {
    t->SetColumnName(i, c.first);
    t->SetColumnType(i, c.second);
    t->SetColumnId(i, i);
    ++i;
  }
  return t;
}

// "ZDServerDB" with two actors (crowd: static, group SND_CROWD; horse:
// behaviour 2, group SND_HORSE) and three categories: "cheval galop"
// (priorities 3 and 1, silence 2), "pas lent" (silence 5) in SND_HORSE,
// "foule" (loops) in SND_CROWD.
void BuildActorDatabase(Database& db) {
  // The name under which the world finds these tables.
  db.SetName("ZDServerDB");
  Table* behaviours = AddTable(db, "STA_behaviors", 1, "IDbehavior", {{"name", COLUMN_STRING}});
  Table* dirs = AddTable(db, "directory", 2, "IDdirectory", {{"szDirectory", COLUMN_STRING}});
  Table* msh = AddTable(db, "MSH", 3, "IDmsh", {{"szMSH", COLUMN_STRING}, {"fkIDdirectory", COLUMN_INT}});
  Table* actors = AddTable(db, "STA_actors", 4, "IDactor",
                           {{"actor_sz_enum", COLUMN_STRING},
                            {"fkIDbehavior", COLUMN_INT},
                            {"fkIDMSH", COLUMN_INT},
                            {"fkIDsoundgroup", COLUMN_INT}});
  Table* groups = AddTable(db, "STA_soundgroups", 5, "IDsoundgroup",
                           {{"soundgroup_sz_description", COLUMN_STRING},
                            {"soundgroup_f_minradiusfactor", COLUMN_FLOAT},
                            {"soundgroup_f_maxradiusfactor", COLUMN_FLOAT}});
  Table* categories = AddTable(db, "STA_soundcategories", 6, "IDsoundcategory",
                               {{"soundcategory_sz_description", COLUMN_STRING},
                                {"soundcategory_i_silence", COLUMN_INT},
                                {"fkIDsoundgroup", COLUMN_INT}});
  Table* sounds = AddTable(db, "STA_sounds", 7, "IDsound",
                           {{"sound_sz_filename", COLUMN_STRING},
                            {"sound_sz_description", COLUMN_STRING},
                            {"sound_i_priority", COLUMN_INT},
                            {"fkIDsoundcategory", COLUMN_INT}});
  // Two behaviour rows: the horse's behaviour 2 goes with the animated actor the first test
  // expects, and the crowd's behaviour 1 with a plain one.
  for (int i = 1; i <= 2; ++i) behaviours->GetColumn(1)->SetString(behaviours->AddRow(i), "b");
  dirs->GetColumn(1)->SetString(dirs->AddRow(1), "msh");
  int32_t r = msh->AddRow(1);
  msh->GetColumn(1)->SetString(r, "unused.msh");
  msh->GetColumn(2)->SetInt(r, 1);
  struct A { int key; const char* name; int behaviour, group; };
  // Both actors name mesh 0. The crowd is in sound group 20 and the horse in group 10.
  for (A a : {A{1, "crowd", 1, 20}, A{2, "horse", 2, 10}}) {
    r = actors->AddRow(a.key);
    actors->GetColumn(1)->SetString(r, a.name);
    actors->GetColumn(2)->SetInt(r, a.behaviour);
    actors->GetColumn(3)->SetInt(r, 0);
    actors->GetColumn(4)->SetInt(r, a.group);
  }
  struct G { int key; const char* name; float lo, hi; };
  // Radius factors per group. The horse's 10, times the placement's 1.5, gives the maximum
  // distance of 15 that the first test checks.
  for (G g : {G{10, "SND_HORSE", 2.0f, 10.0f}, G{20, "SND_CROWD", 1.0f, 4.0f}}) {
    r = groups->AddRow(g.key);
    groups->GetColumn(1)->SetString(r, g.name);
    groups->GetColumn(2)->SetFloat(r, g.lo);
    groups->GetColumn(3)->SetFloat(r, g.hi);
  }
  struct C { int key; const char* name; int silence, group; };
  for (C c : {C{1, "cheval galop", 2, 10}, C{2, "pas lent", 5, 10}, C{3, "foule", 0, 20}}) {
    r = categories->AddRow(c.key);
    categories->GetColumn(1)->SetString(r, c.name);
    categories->GetColumn(2)->SetInt(r, c.silence);
    categories->GetColumn(3)->SetInt(r, c.group);
  }
  struct S { int key; const char* file; int priority, category; };
  // The gallop priorities 3 and 1 add up to 4, and the expected weights 0.75 and 1.0 are the
  // running shares of that total: 3 of 4, then 4 of 4.
  for (S s : {S{1, "g1.wav", 3, 1}, S{2, "g2.wav", 1, 1}, S{3, "walk.wav", 1, 2}, S{4, "crowd.wav", 1, 3}}) {
    r = sounds->AddRow(s.key);
    sounds->GetColumn(1)->SetString(r, s.file);
    sounds->GetColumn(2)->SetString(r, s.file);
    sounds->GetColumn(3)->SetInt(r, s.priority);
    sounds->GetColumn(4)->SetInt(r, s.category);
  }
}

// A scene naming samples "flag" (no table row), "crowd" and "horse"; one
// sector with flag, crowd (radius 1.5) and horse placements.
void BuildScene(SceneData& scene) {
  MemoryBlock* b = scene.Block();
  // Sample i is named by placement i. "flag" has no actor row, so group slot 0 stays null.
  for (const char* n : {"flag", "crowd", "horse"}) scene.actorSamples.Append(b, SceneNew<ActorSample>(b, b, n));
  ActorSector* sector = SceneNew<ActorSector>(b, b, "sector");
  scene.actorSectors.Append(b, sector);
  sector->SetObjectCount(3);
  // Placement i sits at x = i, so the horse is at x 2, and each has a radius of 1.5.
  for (int32_t i = 0; i < 3; ++i) {
    SectorObject* o = sector->AddObject(i, "placed");
    o->intValue = i;
    o->position = Vector3{static_cast<float>(i), 0.0f, 5.0f};
    o->floatValue = 1.5f;
  }
}

// api is declared before sounds because the sound world is built with a pointer to it.
struct ActorWorldFixture : ::testing::Test {
  DatabaseManager databases;
  RecordingGraphic renderer;
  RecordingSound api;
  SoundWorld sounds{&api};
  SceneData scene{nullptr};
  void SetUp() override {
    // The database is made through the manager, so the world can look it up by name.
    int32_t h = databases.CreateDatabase("ZDServerDB");
    BuildActorDatabase(*databases.AsDatabase(h));
    BuildScene(scene);
  }
};

}  // namespace

TEST_F(ActorWorldFixture, BuildsActorsSoundsAndEmittersFromTheTables) {
  ActorWorld world(&renderer, &sounds, &scene, &databases);
  world.InitFromScene();
  ASSERT_TRUE(world.Initialised());
  ASSERT_EQ(world.GroupCount(), 1);
  ActorGroup* group = world.GetGroup(0);
  ASSERT_EQ(group->Count(), 3);
  // The scene's order is kept: slot 0 stays empty rather than being closed up.
  EXPECT_EQ(group->GetActor(0), nullptr);  // "flag" has no row
  ASSERT_NE(group->GetActor(1), nullptr);
  ASSERT_NE(group->GetActor(2), nullptr);
  EXPECT_NE(dynamic_cast<AnimatedActor*>(group->GetActor(2)), nullptr);
  EXPECT_EQ(dynamic_cast<AnimatedActor*>(group->GetActor(1)), nullptr);
  EXPECT_FLOAT_EQ(group->GetActor(2)->GetPosition().x, 2.0f);

  // One load command per sound row, and one category and group per row of their tables.
  EXPECT_EQ(sounds.SoundCount(), 4);
  EXPECT_EQ(sounds.CategoryCount(), 3);
  EXPECT_EQ(sounds.GroupCount(), 2);
  EXPECT_EQ(api.Count(SC_LoadSound), 4);
  SoundGroup* horse = sounds.FindGroup("SND_HORSE");
  ASSERT_NE(horse, nullptr);
  ASSERT_EQ(horse->CategoryCount(), 2);
  SoundCategory* gallop = horse->GetCategory(horse->FindCategory("cheval galop"));
  ASSERT_NE(gallop, nullptr);
  ASSERT_EQ(gallop->SoundCount(), 2);
  EXPECT_FLOAT_EQ(gallop->GetSound(0)->Weight(), 0.75f);
  EXPECT_FLOAT_EQ(gallop->GetSound(1)->Weight(), 1.0f);
  EXPECT_EQ(gallop->Loop(), 0);
  EXPECT_FLOAT_EQ(gallop->Silence(), 2.0f);
  SoundGroup* crowd = sounds.FindGroup("SND_CROWD");
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(crowd->GetCategory(0)->Loop(), 1);

  // Emitters: crowd and horse, distances = radius factors x 1.5.
  EXPECT_EQ(world.ActorEmitterCount(), 2);
  // Only the crowd and the horse get emitters, since the flag has no actor.
  EXPECT_EQ(sounds.ActiveListLength(), 2);
  WorldSoundEmitter* horseEmitter = group->GetActor(2)->Emitter();
  ASSERT_NE(horseEmitter, nullptr);
  EXPECT_EQ(horseEmitter->Group(), horse);
  // The maximum distance is 10 × 1.5 = 15.
  EXPECT_FLOAT_EQ(horseEmitter->GetMaxDistance(), 15.0f);
  EXPECT_FLOAT_EQ(horseEmitter->GetPosition()[0], 2.0f);

  // A second init builds nothing more; subsets, queries and joins are freed.
  world.InitFromScene();
  // Still 4 loads after the second init. A single database and no joins or queries remaining shows
  // that what the first init opened was released.
  EXPECT_EQ(api.Count(SC_LoadSound), 4);
  EXPECT_EQ(databases.GetNumActiveDatabases(), 1);
  EXPECT_EQ(databases.GetNumActiveJoins(), 0);
  EXPECT_EQ(databases.GetNumActiveQueries(), 0);
}

TEST_F(ActorWorldFixture, WithoutSoundWorldMakesSilentActorsAndFreeActors) {
  // With no sound world, actors are built but get no emitters.
  ActorWorld world(&renderer, nullptr, &scene, &databases);
  world.InitFromScene();
  ASSERT_NE(world.GetGroup(0)->GetActor(1), nullptr);
  EXPECT_EQ(world.GetGroup(0)->GetActor(1)->Emitter(), nullptr);
  // After reserving, one free actor with key 1 is made. A second key-1 request and a key-2 request
  // both return null.
  world.ReserveFreeActors(2);
  EXPECT_NE(world.CreateFreeActor(1), nullptr);
  EXPECT_EQ(world.CreateFreeActor(1), nullptr);
  EXPECT_EQ(world.CreateFreeActor(2), nullptr);
  // Updating with no sound world must run through.
  world.Update(0.02f, 1);
}

TEST(RaceActorTest, FacesTheWindAndPlaysFasterInStrongerWind) {
  struct Case { Vector3 wind; float angle; float speed; };
  const float pi = std::numbers::pi_v<float>;
  // The angle runs from +x towards +z: (1,0,0) gives 0, (0,0,6) gives π/2, (-2,0,0) gives π,
  // (0,0,-3) gives 3π/2, and no wind gives π/2. Wind lengths 0, 1 and 2 give speed 1, 3 gives 1.5,
  // and 6 gives 2.
  for (Case c : {Case{{0, 0, 0}, pi / 2, 1.0f}, Case{{1, 0, 0}, 0.0f, 1.0f}, Case{{0, 0, 6}, pi / 2, 2.0f},
                 Case{{0, 0, -3}, 1.5f * pi, 1.5f}, Case{{-2, 0, 0}, pi, 1.0f}}) {
    EXPECT_NEAR(RaceActor::WindAngle(c.wind), c.angle, 1e-5f);
    EXPECT_FLOAT_EQ(RaceActor::WindSpeed(c.wind.Length()), c.speed);
  }
}

TEST(HorseSoundEmitterTest, GaitDelayFollowsSpeedWithAFloor) {
  struct Case { int32_t type; float reference, speed, delay; };
  // Type 1 with reference 14 gives 0.46 at speed 18 and 1.05 at speed 2. Type 3 gives 1.0 at speed
  // 14, and type 4 gives 1.8 at speed 2, both with reference 12.
  for (Case c : {Case{3, 12, 14, 1.0f}, Case{4, 12, 2, 1.8f}, Case{1, 14, 18, 0.46f}, Case{1, 14, 2, 1.05f}})
    EXPECT_NEAR(GaitSoundEmitter::GaitDelay(c.type, c.reference, c.speed), c.delay, 1e-5f);
}

namespace {

// Fixed answers for the emitters: a race type, a race time and a followed horse that the test
// sets, still wind, and an eye 30 above the origin.
struct FakeView : RaceViewState {
  int32_t type = 1;
  float time = 0.0f;
  FollowedHorse horse;
  int32_t RaceType() const override { return type; }
  Vector3 Wind() const override { return {}; }
  bool GetFollowedHorse(FollowedHorse* out) const override {
    *out = horse;
    return true;
  }
  Vector3 FieldCentre() const override { return {}; }
  Vector3 FieldVelocity() const override { return {1, 0, 0}; }
  float FieldSpread() const override { return 0.0f; }
  float RaceTime() const override { return time; }
  Vector3 StartPoint() const override { return {}; }
  Vector3 CameraEye() const override { return {0, 30, 0}; }
};

}  // namespace

TEST_F(ActorWorldFixture, GaitEmitterPlaysHoofBeatsAtTheGaitDelay) {
  ActorWorld world(&renderer, &sounds, &scene, &databases);
  world.InitFromScene();
  FakeView view;
  view.horse.speed = 18.0f;
  view.horse.gaitReferenceSpeed = 14.0f;
  // Built in the sound world's memory block and placed in the slot after the two actor emitters.
  // Activating place + 1 = 3 emitters takes it in.
  auto* gait = new (sounds.Block()) GaitSoundEmitter(&api, &view);
  gait->SetGroup(sounds.FindGroup("SND_HORSE"));
  int32_t place = world.ActorEmitterCount();
  sounds.SetEmitter(place, gait);
  sounds.ActivateEmitters(place + 1);
  gait->Activate();
  // The first 0.02 s step plays one gallop sample and sets the timer to the gait delay for speed
  // 18 and reference 14. That delay is 0.46, and after the step 0.44 is left.
  gait->Update(0.02f, 1);
  ASSERT_GE(gait->GaitCategory(), 0);
  ASSERT_EQ(api.plays.size(), 1u);
  EXPECT_TRUE(api.plays[0] == 100 || api.plays[0] == 101);  // a "cheval galop" sample
  EXPECT_NEAR(gait->Timer(gait->GaitCategory()), 0.46f - 0.02f, 1e-5f);
  // 0.02 s later the timer still has 0.42 left, so nothing new plays.
  gait->Update(0.02f, 1);
  EXPECT_EQ(api.plays.size(), 1u);
}

TEST_F(ActorWorldFixture, StartEmitterPlaysOneShotsOnceWhenTheRaceReachesTenSeconds) {
  ActorWorld world(&renderer, &sounds, &scene, &databases);
  world.InitFromScene();
  FakeView view;
  auto* start = new (sounds.Block()) StartSoundEmitter(&api, &view);
  start->SetGroup(sounds.FindGroup("SND_HORSE"));  // two one-shot categories
  int32_t place = world.ActorEmitterCount();
  sounds.SetEmitter(place, start);
  sounds.ActivateEmitters(place + 1);
  start->Activate();
  // The two one-shot categories of SND_HORSE play once each, when the race time reaches 10 s. The
  // steps before and after it add nothing, so two plays in all.
  for (float t : {9.98f, 10.0f, 10.02f, 11.0f}) {
    view.time = t;
    start->Update(0.02f, 1);
  }
  EXPECT_EQ(api.plays.size(), 2u);
}
