// The server natives of the race and the meeting, on a stand-alone server's
// own script whose GUI root records the "RaceFinished" notice.
#include <climits>
#include <string>

#include "database/Database.h"
#include "platform/CrtRandom.h"
#include "platform/Socket.h"
#include "game/RaceClientActor.h"
#include "game/RaceServerActor.h"
#include "tests/game/GameServerFixture.h"
#include "tests/game/TestRaceWorld.h"

namespace {

class RaceNativesTest : public GameServerFixture {
protected:
  void SetUp() override {
    GameServerFixture::SetUp();
    TestRaceWorld::Reset();
    here_ = std::make_unique<WorkingFolder>(folder_.path);
    PlaceServerScript(folder_, "race.bnd");
    server_ = std::make_unique<ZDServer>(nullptr, nullptr, nullptr, nullptr, &random_, &shell_, nullptr, 1);
    ASSERT_TRUE(server_->GetScriptProgram()->Ok()) << server_->GetScriptProgram()->Report();
    RegisterNote(*server_->GetScriptProgram());
    Call("Main");
    db_ = LoadSample(*server_->GetDatabaseManager());
    ASSERT_FALSE(HasFailure()) << "the sample game database did not load";
    Call("Bind", {Int(db_)});
    ASSERT_EQ(server_->MissingColumnCount(), 0);
    server_->SetRaceWorldHooks(TestRaceWorld::Hooks());
    // A hosted game's races, on free ports.
    server_->SetActorPorts(0, 0);
    server_->SetHostsRiders(true);
  }
  void TearDown() override {
    server_.reset();
    here_.reset();
    GameServerFixture::TearDown();
  }

  ScriptValue Call(const char* entry, std::initializer_list<ScriptValue> args = {}) {
    ScriptValue values[4], result;
    int n = 0;
    for (const ScriptValue& v : args) values[n++] = v;
    EXPECT_EQ(server_->GetScriptProgram()->Call(entry, n, values, &result), 0) << entry;
    return result;
  }
  int32_t Cell(const char* path, int32_t key) {
    return server_->GetDatabaseManager()->AsDatabase(db_)->GetIntData(path, ROW_KEY, key);
  }
  float FloatCell(const char* path, int32_t key) {
    return server_->GetDatabaseManager()->AsDatabase(db_)->GetFloatData(path, ROW_KEY, key);
  }
  TestRaceWorld* World() { return static_cast<TestRaceWorld*>(server_->GetRaceSimulation()); }
  // The race pass the host gives player, who is at 127.0.0.1, arriving as
  // a datagram from his viewing machine; returns the pass.
  std::string SendRacePass(RaceServerActor* actor, int32_t player) {
    uint32_t address = 0;
    EXPECT_TRUE(platform::ParseIPv4("127.0.0.1", &address));
    const std::string pass = server_->GetRacePasses().Issue(player, address, server_->CurrentRaceRow());
    EXPECT_EQ(pass.size(), RacePasses::kLength);
    actor->OnDatagram("127.0.0.1", 9, reinterpret_cast<const uint8_t*>(pass.c_str()), pass.size() + 1);
    return pass;
  }

  ScratchDir folder_;
  std::unique_ptr<WorkingFolder> here_;
  RandomSeeder random_{7};
  Schell shell_{8};
  std::unique_ptr<ZDServer> server_;
  int32_t db_ = 0;
};

TEST_F(RaceNativesTest, RaceOrdersReachTheRunners) {
  // No race: the orders do nothing and the speed is 0.
  EXPECT_EQ(Call("Orders", {Int(0)}).Int(), 0);
  EXPECT_EQ(Call("Speed", {Float(2.0f)}).Float(), 0.0f);

  TestRaceWorld::Config().trackDirection = -1;
  Call("Create");
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  EXPECT_NE(dynamic_cast<RaceServerActor*>(server_->GetRaceActor()), nullptr);
  EXPECT_EQ(Call("Speed", {Float(2.0f)}).Float(), 2.0f);

  EXPECT_EQ(Call("Orders", {Int(1)}).Int(), 0);
  const TestRunner& r = world->runners[1];
  EXPECT_EQ(r.target, 14.0f);  // 12.5, then 3 x 5 tenths
  EXPECT_EQ(r.correction, 0.0f);
  EXPECT_EQ(r.lateral, 1);  // -(1 x -1)
  EXPECT_EQ(r.whips, 2);
  EXPECT_EQ(r.startOrder, 0.75f);
  EXPECT_EQ(r.jump, 1.0f);
  EXPECT_EQ(r.influenceX, 0.25f);
  EXPECT_EQ(r.influenceY, -0.5f);
  // The other runners heard nothing.
  EXPECT_EQ(world->runners[0].whips, 0);
  EXPECT_EQ(world->runners[0].correction, 7.0f);

  // Products and signs past the int range neither wrap nor overflow.
  Call("Speeds", {Int(2), Int(INT_MAX), Int(INT_MAX), Int(INT_MIN)});
  EXPECT_FLOAT_EQ(world->runners[2].target, static_cast<float>(static_cast<double>(INT_MAX) * INT_MAX * 0.1));
  EXPECT_EQ(world->runners[2].lateral, INT_MIN);
  world->direction = 1;
  Call("Speeds", {Int(2), Int(0), Int(0), Int(INT_MIN)});
  EXPECT_EQ(world->runners[2].lateral, INT_MAX);

  // A runner outside the race: logged, nothing changes.
  log_->Clear();
  EXPECT_EQ(Call("Orders", {Int(4)}).Int(), 0);
  EXPECT_EQ(Call("Orders", {Int(-1)}).Int(), 0);
  EXPECT_NE(log_->text.find("SetDesiredSpeed: runner 4 is not in the race"), std::string::npos) << log_->text;
  EXPECT_NE(log_->text.find("CravacheUnCoup: runner -1 is not in the race"), std::string::npos) << log_->text;
  EXPECT_EQ(world->runners[3].whips, 0);
}

// "SimulateGame" plays the race, pays it and tells the scripts; the meeting
// natives play races with or without the notice.
TEST_F(RaceNativesTest, WholeRacesAndTheRaceFinishedNotice) {
  Call("Simulate");
  EXPECT_TRUE(notes_.empty());

  const int32_t gains = Cell("Chevaux.Gains", 9);
  Call("Create");
  ASSERT_NE(World(), nullptr);
  Call("Simulate");
  EXPECT_EQ(notes_, (std::vector<std::string>{"RaceFinished:0"}));
  EXPECT_EQ(server_->GetRaceSimulation(), nullptr);
  EXPECT_EQ(server_->GetRaceActor(), nullptr);
  EXPECT_EQ(Cell("Chevaux.Gains", 9), gains + 10000);
  EXPECT_EQ(Cell("Planning_Annee.fkIDChev_1", 1), 9);

  // Race row 2 at once, with the full race end.
  notes_.clear();
  server_->SetCurrentRaceRow(2);
  Call("PassOne");
  EXPECT_EQ(notes_, (std::vector<std::string>{"RaceFinished:0"}));
  EXPECT_EQ(Cell("CurrentRace_Desc.bDone", 2), 1);
  EXPECT_EQ(Cell("Planning_Annee.fkIDChev_1", 2), 4);
  EXPECT_EQ(server_->GetRaceSimulation(), nullptr);

  // A race runs once: rows 1 and 2 have run, so every native that would
  // start one of them again refuses it with a log line and pays nothing.
  notes_.clear();
  TestRaceWorld::Reset();
  server_->SetCurrentRaceRow(1);
  Call("Create");
  Call("Simulate");
  server_->SetCurrentRaceRow(2);
  Call("PassOne");
  server_->SetCurrentRaceRow(1);
  Call("PassAll");
  EXPECT_EQ(TestRaceWorld::Config().created, 0);
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(Cell("Chevaux.Gains", 9), gains + 10000);
  EXPECT_NE(log_->text.find("CreateRaceServer: race row 1 has already been run"), std::string::npos) << log_->text;
  EXPECT_NE(log_->text.find("SimulateGame: race row 1 has already been run"), std::string::npos);
  EXPECT_NE(log_->text.find("Reunions_Passe1Course: race row 2 has already been run"), std::string::npos);

  // With the races to run again, row 1 is the player's race: "up to ours"
  // plays nothing, "all" plays rows 1 and 2 without a notice.
  server_->GetDatabaseManager()->AsDatabase(db_)->SetIntData("CurrentRace_Desc.bDone", ROW_KEY, 1, 0);
  server_->GetDatabaseManager()->AsDatabase(db_)->SetIntData("CurrentRace_Desc.bDone", ROW_KEY, 2, 0);
  Call("PassToOurs");
  EXPECT_EQ(TestRaceWorld::Config().created, 0);
  Call("PassAll");
  EXPECT_EQ(TestRaceWorld::Config().created, 2);
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(server_->GetRaceActor(), nullptr);
}

// The odds come from five runs of the race simulation: the runner that
// always wins gets the lowest odds.
TEST_F(RaceNativesTest, OddsFromFiveRaceRuns) {
  platform::CrtSrand(99);
  Call("Odds", {Int(170)});
  EXPECT_EQ(TestRaceWorld::Config().created, 5);
  EXPECT_EQ(TestRaceWorld::Config().deleted, 5);
  EXPECT_EQ(server_->GetRaceSimulation(), nullptr);
  // Race 1 runs in grid order (entries 2, 3, 1, 4), the last the fastest:
  // entry 4 always first, entry 2 always last. The runs record no place:
  // the entries keep what they held before.
  EXPECT_EQ(Cell("CurrentRace_Inscriptions.Classement", 4), 0);
  const float best = FloatCell("CurrentRace_Inscriptions.Cote_Finale", 4);
  for (int32_t entry = 1; entry <= 3; ++entry)
    EXPECT_LT(best, FloatCell("CurrentRace_Inscriptions.Cote_Finale", entry)) << entry;
  EXPECT_LT(FloatCell("CurrentRace_Inscriptions.Cote_Finale", 1), FloatCell("CurrentRace_Inscriptions.Cote_Finale", 2));
  // No prize was paid and no notice posted by the runs.
  EXPECT_EQ(Cell("Planning_Annee.fkIDChev_1", 1), 0);
  EXPECT_TRUE(notes_.empty());
  Call("Gains");
  Call("Budget", {Int(1)});
}

// "JockeyRidesRunner" hands a runner to its jockey and back to the player
// of its entry, but only to a player who is in the race: never to one whose
// race view has not come or has left, and never a runner without a player.
TEST_F(RaceNativesTest, TheReinsGoToTheJockeyAndBackOnlyToThePlayerWhoIsHere) {
  EXPECT_EQ(Call("Jockey", {Int(0), Int(1)}).Int(), -1);  // no race
  server_->SetCurrentRaceRow(2);
  Call("Create");
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  auto* actor = dynamic_cast<RaceServerActor*>(server_->GetRaceActor());
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(world->runners[0].controller, 2);
  ASSERT_EQ(world->runners[1].controller, 0);
  // Player 2 has not opened his race view: his jockey takes his runner, and
  // keeps it when the reins are asked back for him.
  EXPECT_EQ(Call("Jockey", {Int(0), Int(1)}).Int(), 1);
  EXPECT_EQ(world->runners[0].controller, 0);
  EXPECT_EQ(Call("Jockey", {Int(0), Int(0)}).Int(), 1);
  EXPECT_EQ(world->runners[0].controller, 0);

  SendRacePass(actor, 2);
  ASSERT_EQ(actor->GetPlayerCount(), 1);
  // Here, he takes the reins back and gives them again, as often as asked.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Call("Jockey", {Int(0), Int(0)}).Int(), 0);
    EXPECT_EQ(world->runners[0].controller, 2);
    EXPECT_EQ(Call("Jockey", {Int(0), Int(0)}).Int(), 0);
    EXPECT_EQ(Call("Jockey", {Int(0), Int(1)}).Int(), 1);
    EXPECT_EQ(world->runners[0].controller, 0);
  }
  // A runner nobody plays stays the jockey's; one outside the race is logged.
  EXPECT_EQ(Call("Jockey", {Int(1), Int(0)}).Int(), 1);
  EXPECT_EQ(world->runners[1].controller, 0);
  log_->Clear();
  EXPECT_EQ(Call("Jockey", {Int(9), Int(0)}).Int(), -1);
  EXPECT_NE(log_->text.find("JockeyRidesRunner: runner 9 is not in the race"), std::string::npos) << log_->text;
  // Gone while his jockey rides: the runner is no longer his, and the reins
  // stay with the jockey.
  Call("Disconnect", {Int(2)});
  EXPECT_EQ(Cell("CurrentRace_Inscriptions.fkIDJoueur", 5), 0);
  EXPECT_EQ(Call("Jockey", {Int(0), Int(0)}).Int(), 1);
  EXPECT_EQ(world->runners[0].controller, 0);
}

// The host's own player is in the race he serves: after giving his runner
// to the jockey, he takes the reins back (Up and Down act). A player riding
// one runner, even the first of the grid, is never given a second of his
// entries' runners.
TEST_F(RaceNativesTest, TheHostTakesHisReinsBackAndNobodyRidesTwoRunners) {
  server_->SetCurrentRaceRow(2);
  Call("Create");
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  ASSERT_GE(world->runners.size(), 2u);
  server_->ConnectWorldRace(2, nullptr);
  ASSERT_EQ(server_->GetLocalRacePlayer(), 2);
  ASSERT_EQ(world->runners[0].controller, 2);
  EXPECT_EQ(Call("Jockey", {Int(0), Int(1)}).Int(), 1);
  EXPECT_EQ(world->runners[0].controller, 0);
  EXPECT_EQ(Call("Jockey", {Int(0), Int(0)}).Int(), 0);
  EXPECT_EQ(world->runners[0].controller, 2);

  // Runner 1's entry made his as well while he rides runner 0: its jockey
  // keeps it.
  server_->Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).SetInt(world->runners[1].entry, ROW_KEY, 2);
  EXPECT_EQ(Call("Jockey", {Int(1), Int(0)}).Int(), 1);
  EXPECT_EQ(world->runners[1].controller, 0);
  EXPECT_EQ(world->runners[0].controller, 2);
}

// "NotifyClientDisconnect" takes the runner from a player who left on the
// race server, and does nothing on a viewing machine or without a race.
TEST_F(RaceNativesTest, NotifyClientDisconnect) {
  Call("Disconnect", {Int(2)});
  server_->SetCurrentRaceRow(2);
  Call("Create");
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  auto* actor = dynamic_cast<RaceServerActor*>(server_->GetRaceActor());
  ASSERT_NE(actor, nullptr);
  // The race pass the host gave player 2 arrives from his viewing machine.
  const std::string pass = SendRacePass(actor, 2);
  ASSERT_EQ(actor->GetPlayerCount(), 1);
  EXPECT_EQ(world->runners[0].controller, 2);
  Call("Disconnect", {Int(2)});
  EXPECT_EQ(actor->GetPlayerCount(), 0);
  EXPECT_EQ(world->runners[0].controller, 0);
  EXPECT_EQ(Cell("CurrentRace_Inscriptions.fkIDJoueur", 5), 0);
  // His pass left with him: sent again, it takes nothing.
  EXPECT_EQ(server_->GetRacePasses().Count(), 0u);
  actor->OnDatagram("127.0.0.1", 9, reinterpret_cast<const uint8_t*>(pass.c_str()), pass.size() + 1);
  EXPECT_EQ(actor->GetPlayerCount(), 0);
  EXPECT_EQ(world->runners[0].controller, 0);

  server_->DestroyRace();
  server_->CreateRaceServer(0);
  ASSERT_NE(dynamic_cast<RaceClientActor*>(server_->GetRaceActor()), nullptr);
  Call("Disconnect", {Int(2)});
  EXPECT_NE(server_->GetRaceActor(), nullptr);
}

}  // namespace
