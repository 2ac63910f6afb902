// The server natives a script calls, on a stand-alone server's own script.
#include "tests/game/GameServerFixture.h"

namespace {

class ServerNativesTest : public GameServerFixture {
protected:
  int32_t CallInt(const char* entry, int32_t argument) {
    ScriptValue arg = Int(argument), result;
    EXPECT_EQ(server_->GetScriptProgram()->Call(entry, 1, &arg, &result), 0) << entry;
    return result.Int();
  }
  int32_t CallInt(const char* entry) {
    ScriptValue result;
    EXPECT_EQ(server_->GetScriptProgram()->Call(entry, 0, nullptr, &result), 0) << entry;
    return result.Int();
  }
  float CallFloat(const char* entry, float argument) {
    ScriptValue arg = Float(argument), result;
    EXPECT_EQ(server_->GetScriptProgram()->Call(entry, 1, &arg, &result), 0) << entry;
    return result.Float();
  }

  void SetUp() override {
    GameServerFixture::SetUp();
    here_ = std::make_unique<WorkingFolder>(folder_.path);
    PlaceServerScript(folder_);
    server_ = std::make_unique<ZDServer>(nullptr, nullptr, nullptr, nullptr, &random_, &shell_, nullptr, 1);
    ASSERT_TRUE(server_->GetScriptProgram()->Ok()) << server_->GetScriptProgram()->Report();
  }
  void TearDown() override {
    server_.reset();
    here_.reset();
    GameServerFixture::TearDown();
  }

  ScratchDir folder_;
  std::unique_ptr<WorkingFolder> here_;
  RandomSeeder random_{7};
  Schell shell_{8};
  std::unique_ptr<ZDServer> server_;
};

TEST_F(ServerNativesTest, BindingAndTheCurrentRace) {
  const int32_t db = LoadSample(*server_->GetDatabaseManager());
  CallInt("Bind", db);
  EXPECT_EQ(server_->GetGameDatabase(), db);
  EXPECT_EQ(server_->MissingColumnCount(), 0);
  EXPECT_EQ(CallInt("RaceId"), 1);

  // Race 1's grid: entry 2, entry 3, entry 1 (player 1), entry 4.
  EXPECT_EQ(CallInt("HorseOf", 1), 2);
  EXPECT_EQ(CallInt("HorseOf", 2), -1);
  EXPECT_EQ(CallInt("Mapping", 0), 0);
  EXPECT_EQ(server_->GetPlayerMapping(), 0);
  EXPECT_EQ(CallInt("HorseOf", 1), -1);
  CallInt("Mapping", 1);
  server_->SetCurrentRaceRow(2);
  EXPECT_EQ(CallInt("RaceId"), 2);
  EXPECT_EQ(CallInt("HorseOf", 2), 0);
  EXPECT_EQ(CallInt("HorseOf", 1), -1);

  // A handle that names nothing leaves the server unbound, never broken.
  CallInt("Bind", 4711);
  EXPECT_EQ(CallInt("RaceId"), 0);
  EXPECT_EQ(CallInt("HorseOf", 1), -1);
}

// While a race runs, a player's runner is the one the race laid out at its
// start: the order is taken once, not again at each ask, and it goes with
// the race. His entry's player is read at each ask, so a player who leaves
// the race has no runner any more.
TEST_F(ServerNativesTest, RunnerOfAPlayerKeepsTheOrderOfTheRunningRace) {
  const int32_t db = LoadSample(*server_->GetDatabaseManager());
  CallInt("Bind", db);
  Join& grid = server_->Col(GameColumn::CurrentRace_Inscriptions_ClassementGrille);
  Join& player = server_->Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur);
  server_->SetRaceSimulation(new RecordingSimulation);
  // Race 1's grid: entry 2, entry 3, entry 1 (player 1), entry 4.
  EXPECT_EQ(CallInt("HorseOf", 1), 2);
  // Entry 1 to the front of the grid: the running race keeps its order.
  grid.SetInt(1, ROW_KEY, -1);
  EXPECT_EQ(CallInt("HorseOf", 1), 2);
  player.SetInt(1, ROW_KEY, 0);
  EXPECT_EQ(CallInt("HorseOf", 1), -1);
  player.SetInt(1, ROW_KEY, 1);
  EXPECT_EQ(CallInt("HorseOf", 1), 2);
  // Another race row is asked about in its own order.
  server_->SetCurrentRaceRow(2);
  EXPECT_EQ(CallInt("HorseOf", 2), 0);
  server_->SetCurrentRaceRow(1);
  EXPECT_EQ(CallInt("HorseOf", 1), 0);
  // The race ends: the next ask sorts the grid anew.
  server_->DestroyRace();
  grid.SetInt(1, ROW_KEY, 1000);
  EXPECT_EQ(CallInt("HorseOf", 1), 3);
}

TEST_F(ServerNativesTest, GameSpeedNeedsARace) {
  EXPECT_EQ(CallFloat("Speed", 2.0f), 0.0f);
  auto* simulation = new RecordingSimulation;
  server_->SetRaceSimulation(simulation);
  EXPECT_EQ(CallFloat("Speed", 2.0f), 2.0f);
  EXPECT_EQ(simulation->scale, 2.0f);
}

TEST_F(ServerNativesTest, UnboundServerAnswersNeutrally) {
  EXPECT_EQ(CallInt("RaceId"), 0);
  EXPECT_EQ(CallInt("HorseOf", 1), -1);
}

}  // namespace
