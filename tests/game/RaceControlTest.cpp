// Race control on the sample game database: races set up through the race
// world's hooks, played at once, paid and destroyed; the meeting's races that
// nobody watches; the race actors' identification and control of runners.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/RaceClientActor.h"
#include "game/RaceQuickSimulation.h"
#include "game/RaceServerActor.h"
#include "platform/Socket.h"
#include "tests/game/RaceFixture.h"
#include "tests/game/TestRaceWorld.h"

namespace {

// 127.0.0.1 as the race passes keep addresses.
uint32_t Loopback() {
  uint32_t address = 0;
  platform::ParseIPv4("127.0.0.1", &address);
  return address;
}

class RaceControlTest : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    TestRaceWorld::Reset();
    // Free ports, so that tests can share the machine; the races are a
    // hosted game's, with riders on other machines.
    server().SetActorPorts(0, 0);
    server().SetHostsRiders(true);
  }
  void UseRaceWorld() { server().SetRaceWorldHooks(TestRaceWorld::Hooks()); }
  TestRaceWorld* World() { return static_cast<TestRaceWorld*>(server().GetRaceSimulation()); }
};

TEST_F(RaceControlTest, WithoutARaceWorldNoRaceIsMade) {
  server().CreateRaceServer(1);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  EXPECT_EQ(server().GetRaceActor(), nullptr);
  EXPECT_NE(log_->text.find("no race world is registered"), std::string::npos) << log_->text;
  EXPECT_EQ(server().SimulateGame(1, 0.02f, 1), 0);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 0);

  // A meeting cannot be played: nothing is paid or marked done.
  server().SetCurrentRaceRow(2);
  server().PassRaces(3);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 0);
  EXPECT_EQ(Int("Planning_Annee", 2, "fkIDChev_1"), 0);
  EXPECT_EQ(server().GetRaceActor(), nullptr);

  // A viewing machine needs no race world.
  server().CreateRaceServer(0);
  EXPECT_NE(dynamic_cast<RaceClientActor*>(server().GetRaceActor()), nullptr);
  EXPECT_EQ(server().IsRaceServer(), 0);
}

// A race whose course cannot be sampled is not run as a race: the world is
// dropped with a log line and the race gets the quick result, played at
// once, watched, in the meeting's passes and in the odds' runs alike.
TEST_F(RaceControlTest, ARaceThatCannotBeRunGetsTheQuickResult) {
  UseRaceWorld();
  TestRaceWorld::Config().runnable = false;
  TestRaceWorld::Config().finishSteps = 1000000;
  server().CreateRaceServer(1);
  EXPECT_EQ(TestRaceWorld::Config().created, 1);
  EXPECT_EQ(TestRaceWorld::Config().deleted, 1);
  ASSERT_NE(server().GetRaceSimulation(), nullptr);
  EXPECT_EQ(server().GetRaceSimulation()->GetRunnerCount(), 0);
  EXPECT_NE(log_->text.find("ZDServer: race row 1 cannot be run as a race, its course cannot be sampled; it gets "
                            "the quick result"),
            std::string::npos)
      << log_->text;
  // Its first step gives the places and finishes it.
  for (int32_t i = 1; i <= 4; ++i) Set("CurrentRace_Inscriptions", i, {{"Classement", 9}});
  EXPECT_EQ(server().GetRaceSimulation()->GetRaceState(), RaceSimulation::kBeforeStart);
  server().StepRace(0.02f, 1);
  EXPECT_EQ(server().GetRaceSimulation()->GetRaceState(), RaceSimulation::kFinished);
  // The quick result draws places among the first seven, none twice; the
  // old ones are gone.
  std::vector<int32_t> places;
  for (int32_t i = 1; i <= 4; ++i) {
    const int32_t place = Int("CurrentRace_Inscriptions", i, "Classement");
    EXPECT_TRUE(place >= 0 && place <= 7) << place;
    if (place != 0) places.push_back(place);
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
  // Each horse's last race is this one: its place, one behind the last
  // place drawn when it got none, among the race's runners.
  const int32_t behind = places.empty() ? 1 : places.back() + 1;
  for (int32_t i = 1; i <= 4; ++i) {
    const int32_t horse = Int("CurrentRace_Inscriptions", i, "fkIDCheval");
    const int32_t place = Int("CurrentRace_Inscriptions", i, "Classement");
    EXPECT_EQ(Int("Chevaux", horse, "PlaceDerniereCourse"), place > 0 ? place : behind) << "horse " << horse;
    EXPECT_EQ(Int("Chevaux", horse, "NbChevauxDerniereCourse"), 4) << "horse " << horse;
  }
  server().DestroyRace();

  // The odds' runs record no result and tell the log no more about the race.
  for (int32_t i = 1; i <= 4; ++i)
    Set("Chevaux", Int("CurrentRace_Inscriptions", i, "fkIDCheval"), {{"PlaceDerniereCourse", 42}});
  log_->Clear();
  RaceQuickSimulation().Run(server());
  EXPECT_EQ(log_->text.find("cannot be run as a race"), std::string::npos) << log_->text;
  for (int32_t i = 1; i <= 4; ++i)
    EXPECT_EQ(Int("Chevaux", Int("CurrentRace_Inscriptions", i, "fkIDCheval"), "PlaceDerniereCourse"), 42);

  // Played at once it is marked done and paid.
  server().CreateRaceHere();
  server().PlayRace(1);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 1);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
}

TEST_F(RaceControlTest, CreateAndDestroy) {
  UseRaceWorld();
  server().SetNetConnectionBauds(28800);
  server().CreateRaceServer(1);
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  auto* actor = dynamic_cast<RaceServerActor*>(server().GetRaceActor());
  ASSERT_NE(actor, nullptr);
  EXPECT_TRUE(actor->IsBound());
  EXPECT_EQ(server().IsRaceServer(), 1);
  // The descriptor carries the manager and the entry count of race row 1.
  EXPECT_EQ(world->databases, &rig_->databases);
  EXPECT_EQ(world->entryCount, 4);
  EXPECT_EQ(&world->descriptor, &server().GetRaceDescriptor());
  EXPECT_EQ(world->random, &rig_->random);
  EXPECT_EQ(world->flowRate, 28800);
  EXPECT_EQ(world->flowClients, 1);
  EXPECT_EQ(world->actor, actor);
  EXPECT_EQ(world->setupCalls, 1);
  ASSERT_EQ(world->GetRunnerCount(), 4);
  // Runners are in start-grid order: entry 1, player 1's, starts third.
  EXPECT_EQ(world->runners[2].entry, 1);
  EXPECT_EQ(world->runners[2].controller, 1);

  // A race that exists is kept as it is.
  server().CreateRaceServer(1);
  server().CreateRaceServer(0);
  EXPECT_EQ(TestRaceWorld::Config().created, 1);
  EXPECT_EQ(World(), world);

  server().DestroyRace();
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  EXPECT_EQ(server().GetRaceActor(), nullptr);
  EXPECT_EQ(TestRaceWorld::Config().deleted, 1);
  server().DestroyRace();

  // A client actor left from a viewed race gives way to the hosted one.
  const int registered = rig_->net.GetRegisteredCount();
  server().CreateRaceServer(0);
  EXPECT_NE(dynamic_cast<RaceClientActor*>(server().GetRaceActor()), nullptr);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  server().CreateRaceServer(1);
  EXPECT_NE(dynamic_cast<RaceServerActor*>(server().GetRaceActor()), nullptr);
  EXPECT_NE(World(), nullptr);
  EXPECT_EQ(rig_->net.GetRegisteredCount(), registered + 1);
}

// The whole race at once: simulation mode around the run, time scale 1,
// the result flag, the finish paid and the race destroyed.
TEST_F(RaceControlTest, SimulateGamePlaysPaysAndDestroys) {
  UseRaceWorld();
  TestRaceWorld::Config().finishSteps = 50;
  server().CreateRaceServer(1);
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  world->SetTimeScale(3.0f);
  const int32_t gains = Int("Chevaux", 9, "Gains");
  ASSERT_EQ(server().SimulateGame(0, 0.02f, 0), 1);
  EXPECT_EQ(world->modes, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(world->scale, 1.0f);
  EXPECT_EQ(world->resultFlag, 0);
  EXPECT_EQ(world->stepCalls, 50);
  EXPECT_EQ(world->waits, 0);
  EXPECT_EQ(world->state, RaceSimulation::kFinished);
  // Simulation mode took every runner from its player.
  EXPECT_EQ(world->runners[2].controller, 0);
  // Places written, nothing paid, the race still there. The runners run in
  // grid order (entries 2, 3, 1, 4), the last the fastest.
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 4, "Classement"), 1);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 1, "Classement"), 2);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 2, "Classement"), 4);
  EXPECT_EQ(Int("Chevaux", 9, "Gains"), gains);
  EXPECT_EQ(World(), world);

  // Finished already: the finish flag pays and destroys at once.
  ASSERT_EQ(server().SimulateGame(1, 0.02f, 1), 1);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  EXPECT_EQ(server().GetRaceActor(), nullptr);
  EXPECT_EQ(Int("Chevaux", 9, "Gains"), gains + 10000);
  EXPECT_EQ(Int("Planning_Annee", 1, "fkIDChev_1"), 9);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 1);
}

// A race that never finishes stops after 1200 s of race time, and the race
// end runs all the same; a simulation whose clock stands still stops after
// 1200 s stepped; a step that is not positive runs nothing.
TEST_F(RaceControlTest, SimulateGameStopsAfter1200Seconds) {
  UseRaceWorld();
  TestRaceWorld::Config().finishSteps = 1 << 30;
  server().CreateRaceServer(1);
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(server().SimulateGame(0, 0.5f, 1), 1);
  EXPECT_EQ(world->stepCalls, 2400);
  EXPECT_EQ(world->state, RaceSimulation::kRunning);
  ASSERT_EQ(server().SimulateGame(1, 0.5f, 1), 1);
  EXPECT_EQ(server().GetRaceSimulation(), nullptr);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 1);

  auto* still = new RecordingSimulation;
  server().SetRaceSimulation(still);
  server().SetRaceServerFlag(1);
  ASSERT_EQ(server().SimulateGame(0, 0.25f, 1), 1);
  EXPECT_EQ(still->steps.size(), 4800u);
  still->steps.clear();
  ASSERT_EQ(server().SimulateGame(0, 0.0f, 1), 1);
  ASSERT_EQ(server().SimulateGame(0, -1.0f, 1), 1);
  EXPECT_TRUE(still->steps.empty());
  EXPECT_NE(log_->text.find("runs nothing"), std::string::npos);
}

TEST_F(RaceControlTest, PlayRaceMarksTheRaceDone) {
  UseRaceWorld();
  server().SetCurrentRaceRow(2);
  server().CreateRaceServer(1);
  log_->Clear();
  server().PlayRace(0);
  EXPECT_NE(log_->text.find("Debut de la course\nFin de la course\n"), std::string::npos) << log_->text;
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 1);
  // Without the finish flag the race is neither paid nor destroyed.
  EXPECT_NE(World(), nullptr);
  EXPECT_EQ(Int("Planning_Annee", 2, "fkIDChev_1"), 0);
  server().DestroyRace();

  // Nothing to play: the race stays to be run.
  server().SetCurrentRaceRow(1);
  server().PlayRace(1);
  EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone"), 0);
}

// The meeting's races from the current row: mode 3 plays all, mode 2 up to
// the player's race, any other mode none; never past the row whose race is
// 0, nor past row 12.
TEST_F(RaceControlTest, PassRaces) {
  UseRaceWorld();
  struct Case {
    int32_t mode;
    int32_t startRow;
    int32_t played;
    bool row1Done;
    bool row2Done;
  };
  const Case cases[] = {
      {2, 1, 0, false, false},  // row 1 is the player's race
      {1, 1, 0, false, false},  {1, 2, 0, false, false}, {2, 2, 1, false, true},
      {3, 1, 2, true, true},    {3, 2, 1, false, true},  {3, 3, 0, false, false},
      {3, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " from row " + std::to_string(c.startRow));
    Set("CurrentRace_Desc", 1, {{"bDone", 0}});
    Set("CurrentRace_Desc", 2, {{"bDone", 0}});
    TestRaceWorld::Reset();
    server().SetCurrentRaceRow(c.startRow);
    server().PassRaces(c.mode);
    EXPECT_EQ(TestRaceWorld::Config().created, c.played);
    EXPECT_EQ(TestRaceWorld::Config().deleted, c.played);
    EXPECT_EQ(Int("CurrentRace_Desc", 1, "bDone") != 0, c.row1Done);
    EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone") != 0, c.row2Done);
    EXPECT_EQ(server().GetRaceActor(), nullptr);
  }
  // Race 2 paid: its last runner (horse 4) won.
  EXPECT_EQ(Int("Planning_Annee", 2, "fkIDChev_1"), 4);

  // A race that has run is passed over: with row 1 done, "all" plays row 2.
  Set("CurrentRace_Desc", 1, {{"bDone", 1}});
  Set("CurrentRace_Desc", 2, {{"bDone", 0}});
  TestRaceWorld::Reset();
  server().SetCurrentRaceRow(1);
  server().PassRaces(3);
  EXPECT_EQ(TestRaceWorld::Config().created, 1);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 1);

  // Rows 10 to 13 all name a race: only 10 to 12 are played.
  for (int32_t row = 10; row <= 13; ++row) Add("CurrentRace_Desc", row, {{"fkIDCourse", 2}, {"NbInsc", 3}});
  TestRaceWorld::Reset();
  server().SetCurrentRaceRow(10);
  server().PassRaces(3);
  EXPECT_EQ(TestRaceWorld::Config().created, 3);
  EXPECT_EQ(Int("CurrentRace_Desc", 12, "bDone"), 1);
  EXPECT_EQ(Int("CurrentRace_Desc", 13, "bDone"), 0);
  EXPECT_EQ(server().CurrentRaceRow(), 12);
}

// A UDP socket bound on 127.0.0.1 to port (0: a free one), as another
// program on the machine would hold it; -1 when it cannot be bound.
int BindUdp(uint16_t port, uint16_t* bound) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t length = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  if (bound != nullptr) *bound = ntohs(a.sin_port);
  return s;
}

// A game that hosts nobody opens no socket for its races: its watched race,
// its quick simulations and the meeting's races nobody watches make no race
// actor, and another program holding the race port is never disturbed.
// Once the game hosts, its watched race listens on the race port; its quick
// simulations still open nothing.
TEST_F(RaceControlTest, AGameThatHostsNobodyOpensNoPort) {
  UseRaceWorld();
  uint16_t port = 0;
  const int other = BindUdp(0, &port);
  ASSERT_GE(other, 0);
  server().SetActorPorts(port, 0);
  server().SetHostsRiders(false);
  const int registered = rig_->net.GetRegisteredCount();
  const auto opensNothing = [&](const char* what) {
    EXPECT_EQ(server().GetRaceActor(), nullptr) << what;
    EXPECT_EQ(rig_->net.GetRegisteredCount(), registered) << what;
    EXPECT_EQ(log_->text.find("Could not bind"), std::string::npos) << what << "\n" << log_->text;
  };
  server().CreateRaceServer(1);
  ASSERT_NE(World(), nullptr);
  opensNothing("a watched race");
  EXPECT_EQ(server().SimulateGame(1, 0.02f, 1), 1);
  RaceQuickSimulation quick;
  quick.Run(server());
  opensNothing("a quick simulation");
  server().SetCurrentRaceRow(2);
  server().PassRaces(3);
  EXPECT_EQ(Int("CurrentRace_Desc", 2, "bDone"), 1);
  opensNothing("the races nobody watches");

  // Hosting: the watched race listens on the race port, now free.
  close(other);
  server().SetHostsRiders(true);
  server().SetCurrentRaceRow(1);
  Set("CurrentRace_Desc", 1, {{"bDone", 0}});
  quick.Run(server());
  opensNothing("a host's quick simulation");
  server().CreateRaceServer(1);
  auto* actor = dynamic_cast<RaceServerActor*>(server().GetRaceActor());
  ASSERT_NE(actor, nullptr);
  EXPECT_TRUE(actor->IsBound());
  EXPECT_EQ(actor->GetBoundPort(), port);
  server().DestroyRace();
}

// A rider is known only by the pass the host gave him for the current race,
// from the address it was given to: a login (his own, the host's) is no
// pass, and the host's own player never takes one.
TEST_F(RaceControlTest, IdentifyByTheRacePassAlone) {
  RaceServerActor actor(&server(), &rig_->net, ActorPorts{0, 0});
  server().SetCurrentRaceRow(2);
  const std::string invite = server().GetRacePasses().Issue(2, Loopback(), 2);
  const std::string old = server().GetRacePasses().Issue(3, Loopback(), 1);
  ASSERT_FALSE(invite.empty());
  struct Case {
    std::string pass;
    const char* address;
    bool known;
    int32_t player;
  };
  const Case cases[] = {{invite, "127.0.0.1", true, 2},  {invite, "127.0.0.2", false, -1},
                        {"Invite", "127.0.0.1", false, -1}, {"Joueur", "127.0.0.1", false, -1},
                        {old, "127.0.0.1", false, -1},      {"", "127.0.0.1", false, -1},
                        {invite, "not an address", false, -1}};
  for (const Case& c : cases) {
    int32_t player = 99;
    EXPECT_EQ(actor.Identify(c.pass.c_str(), 0, c.address, 1, &player), c.known) << c.pass << " " << c.address;
    EXPECT_EQ(player, c.player) << c.pass;
  }
  // Were the host's own player given a pass, it would still not ride
  // through the port: he rides on the host.
  UseRaceWorld();
  server().CreateRaceServer(1);
  ASSERT_NE(server().GetRaceSimulation(), nullptr);
  server().ConnectWorldRace(1, nullptr);
  const std::string host = server().GetRacePasses().Issue(1, Loopback(), 2);
  int32_t player = 99;
  EXPECT_FALSE(actor.Identify(host.c_str(), 0, "127.0.0.1", 1, &player));
  server().DestroyRace();
}

// A race pass binds its rider's race view to the socket of its first
// hello: his client repeats the hello until a reply reaches it, so when the
// first reply is lost the same pass from the same socket is answered again,
// with no second client; from another socket it takes nobody.
TEST_F(RaceControlTest, ARacePassIsAnsweredAgainOnlyFromTheSocketItIsBoundTo) {
  RaceServerActor actor(&server(), &rig_->net, ActorPorts{0, 0});
  server().SetCurrentRaceRow(2);
  uint16_t port = 0, otherPort = 0;
  const int rider = BindUdp(0, &port), other = BindUdp(0, &otherPort);
  ASSERT_GE(rider, 0);
  ASSERT_GE(other, 0);
  const std::string pass = server().GetRacePasses().Issue(2, Loopback(), 2);
  ASSERT_FALSE(pass.empty());
  const auto hello = [&](uint16_t from) {
    actor.OnDatagram("127.0.0.1", from, reinterpret_cast<const uint8_t*>(pass.c_str()),
                     static_cast<uint32_t>(pass.size() + 1));
  };
  // The replies a socket received within a short while.
  const auto replies = [&](int socket) {
    int n = 0;
    pollfd p{socket, POLLIN, 0};
    char buffer[64];
    while (poll(&p, 1, 200) > 0 && recv(socket, buffer, sizeof buffer, 0) > 0) ++n;
    return n;
  };
  hello(port);
  // The first reply is lost on its way: read here and dropped.
  ASSERT_EQ(replies(rider), 1);
  hello(port);
  hello(otherPort);
  EXPECT_EQ(replies(rider), 1) << "the repeated hello is not answered";
  EXPECT_EQ(replies(other), 0);
  EXPECT_EQ(actor.GetPlayerCount(), 1);
  EXPECT_EQ(actor.GetIdentifiedCount(), 1);
  int32_t player = 99;
  EXPECT_TRUE(actor.Identify(pass.c_str(), 0, "127.0.0.1", port, &player));
  EXPECT_EQ(player, 2);
  player = 99;
  EXPECT_FALSE(actor.Identify(pass.c_str(), 0, "127.0.0.1", otherPort, &player));
  EXPECT_EQ(player, -1);
  player = 99;
  EXPECT_FALSE(actor.Identify(pass.c_str(), 0, "127.0.0.2", port, &player));
  EXPECT_EQ(player, -1);
  close(rider);
  close(other);
}

// A player with an entry takes its runner; one without watches; a player
// who leaves gives the runner back to the computer and the entry loses its
// player.
TEST_F(RaceControlTest, PlayersTakeAndLoseControl) {
  UseRaceWorld();
  server().SetCurrentRaceRow(2);
  server().CreateRaceServer(1);
  TestRaceWorld* world = World();
  ASSERT_NE(world, nullptr);
  auto* actor = dynamic_cast<RaceServerActor*>(server().GetRaceActor());
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(world->GetRunnerCount(), 3);

  // Entry 5, the first of race 2, names player 2.
  log_->Clear();
  actor->OnClientConnected(2);
  EXPECT_NE(log_->text.find("Player 2 take control of horse 0.\n"), std::string::npos) << log_->text;
  actor->OnClientConnected(1);
  EXPECT_NE(log_->text.find("Player 1 spectator.\n"), std::string::npos) << log_->text;
  EXPECT_EQ(world->runners[0].controller, 2);

  // Entries filtered to another race meanwhile: the right entry is cleared.
  server().FilterEntries(1);
  actor->OnClientRemoved(2);
  EXPECT_NE(log_->text.find("Player 2 lose control of horse 0.\n"), std::string::npos) << log_->text;
  EXPECT_EQ(world->runners[0].controller, 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 5, "fkIDJoueur"), 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 1, "fkIDJoueur"), 1);
  // A spectator leaving changes nothing.
  log_->Clear();
  actor->OnClientRemoved(1);
  EXPECT_EQ(log_->text.find("lose control"), std::string::npos);

  // The host's own player takes control through ConnectWorldRace, and the
  // race view becomes the simulation's local client.
  server().SetCurrentRaceRow(1);
  server().DestroyRace();
  server().CreateRaceServer(1);
  world = World();
  ASSERT_NE(world, nullptr);
  WorldClient view(4);
  server().SetRaceView(&view);
  log_->Clear();
  server().ConnectWorldRace(1, nullptr);
  EXPECT_EQ(world->localView, &view);
  EXPECT_NE(log_->text.find("Player 1 take control of horse 2.\n"), std::string::npos) << log_->text;
  server().ClearRaceView();
  server().DestroyRace();

  // A race whose grid order differs from its entries' order: player 2's
  // entry 3 starts second. The player who leaves clears that entry, and
  // nobody else's.
  Set("CurrentRace_Inscriptions", 3, {{"fkIDJoueur", 2}});
  server().CreateRaceServer(1);
  actor = dynamic_cast<RaceServerActor*>(server().GetRaceActor());
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(World()->runners[1].entry, 3);
  actor->OnClientConnected(2);
  actor->OnClientRemoved(2);
  EXPECT_NE(log_->text.find("Player 2 lose control of horse 1.\n"), std::string::npos) << log_->text;
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 3, "fkIDJoueur"), 0);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 1, "fkIDJoueur"), 1);
  EXPECT_EQ(Int("CurrentRace_Inscriptions", 2, "fkIDJoueur"), 0);
}

}  // namespace
