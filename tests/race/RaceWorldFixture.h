#pragma once
// What the race world tests share: the sample game database loaded and bound
// on an application's game server, the sample data folder as the working
// folder (the courses are read from "msh/hippo/splines" below it), the shared
// generator seeded, and ways to make a race of the current race row and run
// it to its finish.
#include <memory>
#include <string>

#include "game/RaceDescriptor.h"
#include "race/RaceManager.h"
#include "race/Runner.h"
#include "race/TrackSpline.h"
#include "race/WorldServer.h"
#include "tests/game/RaceFixture.h"

// A server world whose state a test can set.
class OpenWorld : public WorldServer {
public:
  using WorldServer::WorldServer;
  void SetState(int32_t state, float stateTime = 0.0f) {
    state_ = state;
    stateTime_ = stateTime;
  }
  void SetPace(float pace) { pace_ = pace; }
};

class RaceWorldFixture : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    folder_ = std::make_unique<WorkingFolder>(SourceRoot() + "/data");
    platform::CrtSrand(4242);
  }
  void TearDown() override {
    world_.reset();
    folder_.reset();
    RaceFixture::TearDown();
  }

  // Makes the current race row's race "race" of that type on its course.
  void ChooseRace(int32_t race, int32_t type) {
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", race}});
    Set("Planning_Annee", race, {{"eTypeCrs", type}});
  }

  // The current race row takes race and the four entries of race 1.
  void MoveRace(int32_t race) {
    Set("CurrentRace_Desc", 1, {{"fkIDCourse", race}});
    for (int32_t entry = 1; entry <= 4; ++entry) Set("CurrentRace_Inscriptions", entry, {{"fkIDCourse", race}});
  }

  // The server world of the current race row, its grid laid out; entries
  // replaces the race's entry count.
  OpenWorld& MakeWorld(int32_t entries = -1) {
    world_.reset();
    descriptor_.databases = &rig_->databases;
    descriptor_.entryCount = static_cast<uint8_t>(
        entries >= 0 ? entries : server().Col(GameColumn::CurrentRace_Desc_NbInsc).GetInt(server().CurrentRaceRow(), ROW_KEY));
    world_ = std::make_unique<OpenWorld>(&descriptor_, 0, nullptr, &server());
    world_->SetupStart();
    return *world_;
  }

  // Runs the world as the whole-race simulation does: steps of 0.02 s until
  // it finishes or 1200 s have passed.
  void RunToFinish(WorldServer& world) {
    world.SetSimulationMode(1);
    world.SetTimeScale(1.0f);
    while (world.GetRaceState() != kStateFinished && world.GetRaceTime() < 1200.0f) world.Tick(kRaceStep, 1);
    world.SetSimulationMode(0);
  }

  RaceDescriptor descriptor_;
  std::unique_ptr<WorkingFolder> folder_;
  std::unique_ptr<OpenWorld> world_;
};
