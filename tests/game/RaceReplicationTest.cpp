// A race hosted by one game server and watched by another over real UDP on
// 127.0.0.1: the viewing machine's player connects with its login, the host
// waits for it, takes it in as the controller of its runner, and the runners'
// state reaches both race views; the race finishes and is paid on the host.
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include "game/RaceClientActor.h"
#include "game/RaceServerActor.h"
#include "platform/Socket.h"
#include "net/LocalClient.h"
#include "tests/game/TestRaceWorld.h"
#include "tests/game/GameServerFixture.h"

namespace {

// 127.0.0.1 as the race passes keep addresses.
uint32_t Loopback() {
  uint32_t address = 0;
  platform::ParseIPv4("127.0.0.1", &address);
  return address;
}

class RaceReplicationTest : public GameServerFixture {
protected:
  void SetUp() override {
    GameServerFixture::SetUp();
    TestRaceWorld::Reset();
    for (auto* rig : {&host_, &viewer_}) {
      *rig = std::make_unique<AppRig>();
      (*rig)->server->Create_C_Joins(LoadSample((*rig)->databases));
      (*rig)->server->SetRaceWorldHooks(TestRaceWorld::Hooks());
      // Race 2: entry 5, its first runner, is player 2's ("Invite").
      (*rig)->server->SetCurrentRaceRow(2);
    }
  }
  void TearDown() override {
    peer_.reset();
    viewer_.reset();
    host_.reset();
    GameServerFixture::TearDown();
  }

  // One 20 ms frame of both machines: sockets, deferred network work, and
  // the race ticks (the host's race end as the application runs it).
  void Frame() {
    for (AppRig* rig : {host_.get(), viewer_.get()}) {
      rig->net.PollSockets(1);
      rig->net.Update();
      rig->server->Tick(0.02f, 1);
    }
    RaceSimulation* race = host_->server->GetRaceSimulation();
    if (race != nullptr && race->GetRaceState() == RaceSimulation::kFinished) host_->server->OnRaceFinished();
  }
  template <class Done>
  bool FramesUntil(Done done, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
    }
    return true;
  }

  std::unique_ptr<AppRig> host_, viewer_;
  std::unique_ptr<LocalClient> peer_;
};

TEST_F(RaceReplicationTest, ViewerTakesControlAndSeesTheRace) {
  ZDServer& host = *host_->server;
  ZDServer& viewer = *viewer_->server;
  TestRaceWorld::Config().finishSteps = 150;

  host.SetActorPorts(0, 0);
  host.SetHostsRiders(true);
  host.CreateRaceServer(1);
  auto* hostActor = dynamic_cast<RaceServerActor*>(host.GetRaceActor());
  ASSERT_NE(hostActor, nullptr);
  ASSERT_TRUE(hostActor->IsBound());
  auto* world = static_cast<TestRaceWorld*>(host.GetRaceSimulation());
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->GetRunnerCount(), 3);
  WorldClient hostView(3);
  host.SetRaceView(&hostView);
  log_->Clear();
  host.ConnectWorldRace(1, nullptr);
  EXPECT_NE(log_->text.find("Player 1 spectator.\n"), std::string::npos) << log_->text;

  // The host's race waits for the remote player.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(world->state, RaceSimulation::kBeforeStart);
  EXPECT_EQ(world->waits, 5);

  viewer.SetActorPorts(hostActor->GetBoundPort(), 0);
  viewer.CreateRaceServer(0);
  auto* viewerActor = dynamic_cast<RaceClientActor*>(viewer.GetRaceActor());
  ASSERT_NE(viewerActor, nullptr);
  EXPECT_EQ(viewer.GetRaceSimulation(), nullptr);
  WorldClient view(3);
  viewer.SetRaceView(&view);
  // The game's TCP connection to the host names the host's address.
  peer_ = std::make_unique<LocalClient>(&viewer_->net, nullptr, 0);
  // The viewer's login is no pass: only the pass the host gave him is.
  viewer.ConnectWorldRace(2, peer_.get(), viewer.Col(GameColumn::Joueurs_Login).GetString(2, ROW_KEY));
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(viewerActor->IsHandshakeDone());
  EXPECT_EQ(hostActor->GetIdentifiedCount(), 0);
  viewer.DestroyRace();
  viewer.CreateRaceServer(0);
  viewerActor = dynamic_cast<RaceClientActor*>(viewer.GetRaceActor());
  ASSERT_NE(viewerActor, nullptr);
  const std::string pass = host.GetRacePasses().Issue(2, Loopback(), host.CurrentRaceRow());
  viewer.ConnectWorldRace(2, peer_.get(), pass.c_str());
  ASSERT_TRUE(FramesUntil([&] { return viewerActor->IsHandshakeDone() && view.flow.unpacks > 2; }))
      << log_->text;
  EXPECT_NE(log_->text.find("Player 2 take control of horse 0.\n"), std::string::npos) << log_->text;
  EXPECT_EQ(world->runners[0].controller, 2);
  EXPECT_EQ(hostActor->GetIdentifiedCount(), 1);
  EXPECT_EQ(view.flow.controller[0], 2);
  EXPECT_GT(view.flow.distance[2], view.flow.distance[0]);
  EXPECT_GT(viewerActor->GetAppliedCount(), 0u);
  EXPECT_EQ(viewerActor->GetDroppedCount(), 0u);
  // The host's own view is fed directly, every step.
  EXPECT_NEAR(hostView.flow.distance[1], world->runners[1].distance, 1.0f / 16);

  // The race finishes on the host: paid, told, destroyed. The viewer saw
  // the runners near where they stopped (within a send or two).
  const float winner = 12.0f * 150 * 0.02f;
  ASSERT_TRUE(FramesUntil([&] { return host.GetRaceSimulation() == nullptr; })) << log_->text;
  EXPECT_EQ(host.GetRaceActor(), nullptr);
  Database& game = *host_->databases.AsDatabase(host.GetGameDatabase());
  EXPECT_EQ(game.GetIntData("Planning_Annee.fkIDChev_1", ROW_KEY, 2), 4);
  EXPECT_EQ(game.GetIntData("CurrentRace_Desc.bDone", ROW_KEY, 2), 1);
  EXPECT_NEAR(view.flow.distance[2], winner, 12.0f * 0.02f * 3);

  viewer.ClearRaceView();
  viewer.DestroyRace();
  host.ClearRaceView();
}

// The host hears that the player left: the runner goes back to the computer
// and the entry loses its player; the viewing machine takes no such notice.
TEST_F(RaceReplicationTest, LeavingPlayerGivesTheRunnerBack) {
  ZDServer& host = *host_->server;
  ZDServer& viewer = *viewer_->server;
  host.SetActorPorts(0, 0);
  host.SetHostsRiders(true);
  host.CreateRaceServer(1);
  auto* hostActor = dynamic_cast<RaceServerActor*>(host.GetRaceActor());
  ASSERT_NE(hostActor, nullptr);
  auto* world = static_cast<TestRaceWorld*>(host.GetRaceSimulation());
  ASSERT_NE(world, nullptr);
  viewer.SetActorPorts(hostActor->GetBoundPort(), 0);
  viewer.CreateRaceServer(0);
  WorldClient view(3);
  viewer.SetRaceView(&view);
  peer_ = std::make_unique<LocalClient>(&viewer_->net, nullptr, 0);
  const std::string pass = host.GetRacePasses().Issue(2, Loopback(), host.CurrentRaceRow());
  viewer.ConnectWorldRace(2, peer_.get(), pass.c_str());
  ASSERT_TRUE(FramesUntil([&] { return hostActor->GetPlayerCount() == 1; })) << log_->text;
  EXPECT_EQ(world->runners[0].controller, 2);

  hostActor->RemoveClient(2);
  EXPECT_EQ(world->runners[0].controller, 0);
  EXPECT_EQ(hostActor->GetPlayerCount(), 0);
  Database& game = *host_->databases.AsDatabase(host.GetGameDatabase());
  EXPECT_EQ(game.GetIntData("CurrentRace_Inscriptions.fkIDJoueur", ROW_KEY, 5), 0);

  // A player key that names no player connects nothing; nor does a player
  // the host gave no pass.
  viewer.DestroyRace();
  viewer.CreateRaceServer(0);
  log_->Clear();
  viewer.ConnectWorldRace(7, peer_.get(), "pass");
  EXPECT_NE(log_->text.find("player 7 names no player"), std::string::npos) << log_->text;
  viewer.ConnectWorldRace(2, peer_.get());
  EXPECT_NE(log_->text.find("the host gave player 2 no race pass"), std::string::npos) << log_->text;
  EXPECT_TRUE(dynamic_cast<RaceClientActor*>(viewer.GetRaceActor())->IsIdle());
  viewer.ClearRaceView();
}

}  // namespace
