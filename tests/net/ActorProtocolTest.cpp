// The actor server and client over real UDP sockets on 127.0.0.1, each
// endpoint on a free port so that several can share the machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "net/ActorClient.h"
#include "net/NetUDPClient.h"
#include "net/ActorServer.h"
#include "net/NetManager.h"
#include "net/PeerLogTally.h"
#include "platform/Socket.h"
#include "../core/LogCapture.h"
#include "TestReplicatedActor.h"

namespace {

constexpr uint32_t kLoopback = 0x0100007Fu;  // 127.0.0.1 in network order

// Identifies the players by their logins, as the game does.
class LoginServer : public ActorServer {
public:
  // Port 0 lets the system choose a free port, which the tests read back with GetBoundPort.
  explicit LoginServer(NetManager* net) : ActorServer(net, ActorPorts{0, 0}) {}
  // Only the pass is looked at. The three logins map to 11, 12 and 13 by their position, and an
  // unknown pass sets -1 and refuses.
  bool Identify(const char* pass, int, const char*, uint16_t, int32_t* playerId) override {
    static const char* const logins[] = {"alice", "bob", "carol"};
    for (int i = 0; i < 3; ++i) {
      if (std::strcmp(pass, logins[i]) == 0) {
        *playerId = 11 + i;
        return true;
      }
    }
    *playerId = -1;
    return false;
  }
  // Every call is recorded, repeats included, so a repeated pass shows its id twice. Whatever
  // SendBytes returns is summed, and the handshake test expects the total to stay 0.
  void OnClientConnected(int32_t id) override {
    connected.push_back(id);
    // Sent while the player's peer is disabled: it must not leave.
    if (NetUDPClient* p = FindPlayer(id)) sentWhileDisabled += p->SendBytes("early", 6);
  }
  void OnClientRemoved(int32_t id) override { removed.push_back(id); }
  std::vector<int32_t> connected, removed;
  int sentWhileDisabled = 0;
};

// Applies received snapshots to a viewer's replicated state, as the game's
// race client does.
class ViewerClient : public ActorClient {
public:
  // The viewer's own port is 0, so several viewers on one machine each get a free port.
  ViewerClient(NetManager* net, uint16_t serverPort, int runners)
      : ActorClient(net, ActorPorts{serverPort, 0}), view(net, runners, false) {}
  // The ids are kept in arrival order so the round-robin test can compare sequences.
  void ApplySnapshot(int32_t id, const uint8_t* snapshot, uint32_t length) override {
    ids.push_back(id);
    view.ApplySnapshot(snapshot, length);
  }
  TestReplicatedActor view;
  std::vector<int32_t> ids;
};

// Each manager is polled for up to 2 ms and then updated, in turn, until done() holds or ms runs
// out. false on timeout lets an ASSERT stop the test instead of hanging. done() is checked first,
// so a condition already true returns at once.
template <class Done>
bool PumpUntil(std::initializer_list<NetManager*> nets, Done done, int ms = 3000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (NetManager* n : nets) {
      n->PollSockets(2);
      n->Update();
    }
  }
  return true;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character past each match, so overlapping matches count: "aa" in "aaa"
  // gives 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Lets datagrams in flight arrive and be handled.
void Settle(std::initializer_list<NetManager*> nets) {
  // Ten fixed rounds are used where the expected outcome is that nothing happens, which no done()
  // condition could signal.
  for (int i = 0; i < 10; ++i)
    for (NetManager* n : nets) {
      n->PollSockets(2);
      n->Update();
    }
}

// A plain UDP socket on a free port: a stranger on the network.
struct RawSocket {
  RawSocket() {
    // Binding to port 0 takes a free port, and port is read back so other endpoints can address
    // this socket.
    fd = platform::OpenUdpSocket();
    platform::BindAnyAddress(fd, 0);
    port = platform::LocalPort(fd);
  }
  ~RawSocket() { platform::CloseSocket(fd); }
  void SendTo(uint16_t to, const void* data, size_t length) const {
    platform::SendDatagram(fd, data, length, kLoopback, to);
  }
  // The next datagram, waiting a little; empty when none came.
  std::string Receive(int ms = 300) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[2048];
    while (std::chrono::steady_clock::now() < deadline) {
      // A negative result is taken as no datagram yet. The loop sleeps 1 ms between tries until
      // the deadline.
      long n = platform::ReceiveDatagram(fd, buf, sizeof buf, nullptr, nullptr);
      if (n >= 0) return std::string(buf, static_cast<size_t>(n));
      usleep(1000);
    }
    return std::string();
  }
  int fd;
  uint16_t port;
};

bool SendsTo(const NetUDPClient* player, uint16_t port) {
  // It returns false for null, and true only when the player sends to loopback at the given port.
  return player && player->GetDestinationAddress() == kLoopback && player->GetDestinationPort() == port;
}

std::string Reply() { return std::string(ActorUdpBase::kReply, ActorUdpBase::kReplyLength); }

TEST(ActorProtocol, HandshakeThenSnapshotsAreApplied) {
  LogCapture log;
  NetManager serverNet, clientNet;
  LoginServer server(&serverNet);
  ASSERT_TRUE(server.IsBound());
  uint16_t port = server.GetBoundPort();
  ASSERT_NE(port, 0);
  ViewerClient client(&clientNet, port, 20);
  // The client is idle before Connect, pending after it, and done once the reply arrives.
  EXPECT_TRUE(client.IsIdle());
  ASSERT_TRUE(client.Connect("127.0.0.1", "alice"));
  EXPECT_TRUE(client.IsHandshakePending());
  ASSERT_TRUE(PumpUntil({&serverNet, &clientNet}, [&] { return client.IsHandshakeDone(); }));
  EXPECT_EQ(server.GetPlayerCount(), 1);
  EXPECT_EQ(server.GetIdentifiedCount(), 1);
  EXPECT_EQ(server.connected, std::vector<int32_t>{11});
  // The send inside OnClientConnected added 0, so the player's peer is still disabled when the
  // hook runs.
  EXPECT_EQ(server.sentWhileDisabled, 0);
  ASSERT_NE(server.FindPlayer(11), nullptr);
  EXPECT_TRUE(SendsTo(server.FindPlayer(11), client.GetBoundPort()));

  TestReplicatedActor race(&serverNet, 20, true);
  // Every step changes all fields and the id, so a snapshot applied twice or not at all would
  // show. Waiting for unpacks to equal step confirms exactly one apply per send.
  for (int step = 1; step <= 3; ++step) {
    for (int i = 0; i < 20; ++i) {
      // With step 2 and i 3, x is (20+3)*0.5 = 11.5 and k is 43. Halves are exact in binary, so
      // EXPECT_EQ compares the floats exactly.
      race.x[i] = static_cast<float>(step * 10 + i) * 0.5f;
      race.k[i] = step * 20 + i;
    }
    race.SetId(step);
    ASSERT_TRUE(server.SendSnapshotToNextClient(race, 0.1f * static_cast<float>(step)));
    ASSERT_TRUE(PumpUntil({&serverNet, &clientNet}, [&] { return client.view.unpacks == step; }));
    EXPECT_EQ(client.GetLastSnapshotId(), step);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(client.view.x[i], race.x[i]);
      EXPECT_EQ(client.view.k[i], race.k[i]);
    }
  }
  EXPECT_EQ(client.ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(log.text.find("alice"), std::string::npos) << "the pass is never logged";
}

TEST(ActorProtocol, SpoofedSendersAreIgnored) {
  LogCapture log;
  NetManager serverNet, clientNet;
  LoginServer server(&serverNet);
  ViewerClient client(&clientNet, server.GetBoundPort(), 2);
  RawSocket stranger;

  ASSERT_TRUE(client.Connect("127.0.0.1", "bob"));
  // A forged reply before the server answers: the client stays pending.
  stranger.SendTo(client.GetBoundPort(), ActorUdpBase::kReply, ActorUdpBase::kReplyLength);
  Settle({&clientNet});
  EXPECT_TRUE(client.IsHandshakePending());
  EXPECT_EQ(client.GetForeignDatagramCount(), 1u);
  EXPECT_NE(log.text.find("not the game server"), std::string::npos);

  ASSERT_TRUE(PumpUntil({&serverNet, &clientNet}, [&] { return client.IsHandshakeDone(); }));

  // A forged snapshot is never read.
  TestReplicatedActor fake(nullptr, 2, true);
  fake.k[0] = 99;
  ASSERT_TRUE(fake.Serialize(100.0f));
  std::vector<uint8_t> bytes(ReplicatedActor::kHeaderBytes);
  ReplicatedActor::EncodeHeader(fake.GetHeader(), bytes.data());
  bytes.insert(bytes.end(), fake.GetDescriptor()->GetBuffer(),
               fake.GetDescriptor()->GetBuffer() + fake.GetDescriptor()->GetPackedByteCount());
  stranger.SendTo(client.GetBoundPort(), bytes.data(), bytes.size());
  Settle({&serverNet, &clientNet});
  EXPECT_EQ(client.view.unpacks, 0);
  EXPECT_EQ(client.GetForeignDatagramCount(), 2u);

  // The same pass from another sender does not take the player's stream.
  stranger.SendTo(server.GetBoundPort(), "bob", 4);
  Settle({&serverNet, &clientNet});
  EXPECT_TRUE(stranger.Receive(100).empty()) << "no reply to the stranger";
  EXPECT_EQ(server.GetPlayerCount(), 1);
  EXPECT_EQ(server.GetIdentifiedCount(), 1);
  EXPECT_EQ(server.connected.size(), 1u);
  EXPECT_TRUE(SendsTo(server.FindPlayer(12), client.GetBoundPort()));
  EXPECT_NE(log.text.find("is ignored"), std::string::npos);

  TestReplicatedActor race(&serverNet, 2, true);
  race.k[0] = 5;
  // After the stranger's attempt, the real stream still reaches the client and never the stranger.
  ASSERT_TRUE(server.SendSnapshotToNextClient(race, 1.0f));
  ASSERT_TRUE(PumpUntil({&serverNet, &clientNet}, [&] { return client.view.unpacks == 1; }));
  EXPECT_EQ(client.view.k[0], 5);
  EXPECT_TRUE(stranger.Receive(100).empty());
  EXPECT_EQ(log.text.find("bob"), std::string::npos) << "the pass is never logged";
}

TEST(ActorProtocol, SnapshotsGoRoundRobinNewestPlayerFirst) {
  NetManager serverNet, netA, netB, netC;
  LoginServer server(&serverNet);
  uint16_t port = server.GetBoundPort();
  // Three viewers on one machine, each on its own free port.
  ViewerClient a(&netA, port, 1), b(&netB, port, 1), c(&netC, port, 1);
  ASSERT_TRUE(a.Connect("127.0.0.1", "alice"));
  ASSERT_TRUE(PumpUntil({&serverNet, &netA}, [&] { return a.IsHandshakeDone(); }));
  ASSERT_TRUE(b.Connect("127.0.0.1", "bob"));
  ASSERT_TRUE(PumpUntil({&serverNet, &netB}, [&] { return b.IsHandshakeDone(); }));
  // Connect is expected to take the name "localhost" as well as a dotted address.
  ASSERT_TRUE(c.Connect("localhost", "carol"));
  ASSERT_TRUE(PumpUntil({&serverNet, &netC}, [&] { return c.IsHandshakeDone(); }));
  EXPECT_EQ(server.GetIdentifiedCount(), 3);

  TestReplicatedActor race(&serverNet, 1, true);
  for (int i = 1; i <= 9; ++i) {
    race.SetId(i);
    ASSERT_TRUE(server.SendSnapshotToNextClient(race, static_cast<float>(i)));
    Settle({&serverNet, &netA, &netB, &netC});
  }
  ASSERT_TRUE(PumpUntil({&serverNet, &netA, &netB, &netC},
                        [&] { return a.ids.size() + b.ids.size() + c.ids.size() == 9; }));
  // Sends start from the newest player and go back in turn. Carol joined last and gets 1, 4 and 7,
  // bob gets 2, 5 and 8, and alice gets 3, 6 and 9.
  EXPECT_EQ(c.ids, (std::vector<int32_t>{1, 4, 7}));
  EXPECT_EQ(b.ids, (std::vector<int32_t>{2, 5, 8}));
  EXPECT_EQ(a.ids, (std::vector<int32_t>{3, 6, 9}));

  // A removed player gets nothing more; the others share the stream.
  LogCapture log;
  server.RemoveClient(12);
  // The second removal only logs "not deleted". removed holds 12 once, so OnClientRemoved is not
  // called again.
  server.RemoveClient(12);
  EXPECT_EQ(server.removed, std::vector<int32_t>{12});
  EXPECT_NE(log.text.find("[ActorServer] udp Client [12] deleted...\n"), std::string::npos);
  EXPECT_NE(log.text.find("[ActorServer] udp client [12] not deleted  ...\n"), std::string::npos);
  // Snapshots 10 to 13 go only to alice and carol, who had 6 between them, so the wait is for 10
  // in all.
  for (int i = 10; i <= 13; ++i) ASSERT_TRUE(server.SendSnapshotToNextClient(race, static_cast<float>(i)));
  ASSERT_TRUE(PumpUntil({&serverNet, &netA, &netB, &netC},
                        [&] { return a.ids.size() + c.ids.size() == 10; }));
  EXPECT_EQ(b.ids.size(), 3u);
  EXPECT_EQ(server.GetIdentifiedCount(), 3) << "removing a player does not uncount it";
}

TEST(ActorProtocol, ServerPassRules) {
  LogCapture log;
  NetManager net;
  LoginServer server(&net);
  RawSocket player, other;
  const uint16_t from = player.port;

  struct Case {
    std::string datagram;
    bool identified;
  };
  // Only a datagram ending in its single NUL, short enough, and naming a known login identifies.
  // Here that is the last case, so exactly one player results.
  const Case cases[] = {
      {std::string("alice"), false},               // no NUL at the end
      {std::string("mallory", 8), false},          // unknown login
      {std::string(), false},                      // empty datagram
      {std::string(300, 'a') + '\0', false},       // longer than a pass
      {std::string("alice\0junk", 10), false},     // NUL not last
      {std::string("alice", 6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram.size());
    log.Clear();
    // OnDatagram is called directly, with no socket read. The reply still travels by UDP to
    // player.port.
    server.OnDatagram("127.0.0.1", from, reinterpret_cast<const uint8_t*>(c.datagram.data()),
                      static_cast<uint32_t>(c.datagram.size()));
    EXPECT_EQ(log.text.find("not identified") != std::string::npos, !c.identified) << log.text;
  }
  EXPECT_EQ(server.GetPlayerCount(), 1);
  EXPECT_EQ(player.Receive(), Reply());

  // The pass repeated from the same sender (the reply was lost): answered
  // again, one player, counted once.
  log.Clear();
  // The same pass from the same port is answered again. connected gets 11 a second time, while the
  // player and identified counts stay 1.
  server.OnDatagram("127.0.0.1", from, reinterpret_cast<const uint8_t*>("alice"), 6);
  EXPECT_EQ(player.Receive(), Reply());
  EXPECT_NE(log.text.find("already in race with id 11"), std::string::npos);
  EXPECT_EQ(server.GetPlayerCount(), 1);
  EXPECT_EQ(server.GetIdentifiedCount(), 1);
  EXPECT_EQ(server.connected, (std::vector<int32_t>{11, 11}));

  // From elsewhere: ignored while the player is in; accepted once removed.
  server.OnDatagram("127.0.0.1", other.port, reinterpret_cast<const uint8_t*>("alice"), 6);
  EXPECT_TRUE(other.Receive(100).empty());
  server.RemoveClient(11);
  server.OnDatagram("127.0.0.1", other.port, reinterpret_cast<const uint8_t*>("alice"), 6);
  EXPECT_EQ(other.Receive(), Reply());
  EXPECT_EQ(server.GetIdentifiedCount(), 1);
  // These checks cover only the log since the last Clear.
  EXPECT_EQ(log.text.find("alice"), std::string::npos);
  EXPECT_EQ(log.text.find("mallory"), std::string::npos);
}

// A stranger who sends pass after wrong pass costs the log a few lines of
// each kind, then one line that counts the others when his window is over
// (or the server goes).
TEST(ActorProtocol, AFloodOfWrongPassesCostsAFewLogLines) {
  LogCapture log;
  NetManager net;
  {
    LoginServer server(&net);
    RawSocket stranger;
    int received = 0;
    // Passes go in batches of 100, and messagesReceived is awaited after each batch. This keeps
    // the socket's queue from dropping datagrams, so all 500 are handled.
    for (int batch = 0; batch < 5; ++batch) {
      for (int i = 0; i < 100; ++i) stranger.SendTo(server.GetBoundPort(), "mallory", 8);
      received += 100;
      ASSERT_TRUE(PumpUntil({&net}, [&] { return static_cast<int>(server.GetStats().messagesReceived) >= received; }))
          << server.GetStats().messagesReceived;
    }
    EXPECT_EQ(Count(log.text, "not identified"), static_cast<int>(PeerLogTally::kLinesPerKind)) << log.text;
  }
  // The summary line is expected only after the block ends and the server is destroyed. The whole
  // log must stay under 4000 bytes.
  EXPECT_NE(log.text.find("127.0.0.1: 480 more lines like this one in "), std::string::npos) << log.text;
  EXPECT_LT(log.text.size(), 4000u);
}

TEST(ActorProtocol, BaseIdentificationNumbersPasses) {
  NetManager net;
  ActorServer server(&net, ActorPorts{0, 0});
  int32_t id = 0;
  // The base Identify numbers passes in order of first sight. "one" is 1, "two" is 2, and "one"
  // again is 1.
  EXPECT_TRUE(server.Identify("one", 0, "127.0.0.1", 1, &id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(server.Identify("two", 0, "127.0.0.1", 1, &id));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(server.Identify("one", 0, "127.0.0.1", 1, &id));
  EXPECT_EQ(id, 1);
  TestReplicatedActor race(&net, 1, true);
  EXPECT_FALSE(server.SendSnapshotToNextClient(race, 0.0f)) << "nobody to send to";
}

TEST(ActorProtocol, ClientRetriesUntilTheRightReply) {
  LogCapture log;
  NetManager net;
  RawSocket fakeServer;  // takes the passes and answers by hand
  ViewerClient client(&net, fakeServer.port, 1);
  ASSERT_TRUE(client.Connect("127.0.0.1", "carol"));
  EXPECT_EQ(fakeServer.Receive(), std::string("carol", 6));
  // The default interval is 1.0 s. Five ticks of 0.5 s add up to 2.5 s, which gives two retries,
  // and fakeServer receives each of them.
  EXPECT_FLOAT_EQ(client.GetTimeBetweenTries(), 1.0f);
  for (int i = 0; i < 5; ++i) client.Tick(0.5f);
  EXPECT_EQ(client.GetHandshakeTries(), 2);
  EXPECT_EQ(fakeServer.Receive(), std::string("carol", 6));
  EXPECT_EQ(fakeServer.Receive(), std::string("carol", 6));
  EXPECT_NE(log.text.find("[ActorClient] Send pass <pass hidden> to gameserver.\n"), std::string::npos);

  // A reply that differs in its last byte keeps the client pending.
  std::string wrong = Reply();
  // The altered reply and a 2-byte datagram both leave the client pending, and the wrong reply is
  // logged.
  wrong[3] = 'x';
  fakeServer.SendTo(client.GetBoundPort(), wrong.data(), wrong.size());
  fakeServer.SendTo(client.GetBoundPort(), "ZD", 2);
  Settle({&net});
  EXPECT_TRUE(client.IsHandshakePending());
  EXPECT_NE(log.text.find("[ActorClient] Received wrong handshake reply (ZDA"), std::string::npos);

  // The shorter interval applies at the next Tick, so one tick of 0.25 s sends a third try.
  client.SetTimeBetweenTries(0.25f);
  client.Tick(0.25f);
  EXPECT_EQ(client.GetHandshakeTries(), 3);

  fakeServer.SendTo(client.GetBoundPort(), Reply().data(), Reply().size());
  ASSERT_TRUE(PumpUntil({&net}, [&] { return client.IsHandshakeDone(); }));
  // Success resets the tries to 0, and later ticks send no more passes.
  EXPECT_EQ(client.GetHandshakeTries(), 0);
  EXPECT_NE(log.text.find("[ActorClient] Successfull handshake. \n"), std::string::npos);
  client.Tick(5.0f);
  EXPECT_EQ(client.GetHandshakeTries(), 0) << "no more passes once done";
  // The answer to a repeated pass comes late: it is not taken as a snapshot.
  fakeServer.SendTo(client.GetBoundPort(), Reply().data(), Reply().size());
  Settle({&net});
  EXPECT_TRUE(client.ids.empty());
  EXPECT_EQ(client.GetLastSnapshotId(), -1);
  EXPECT_EQ(log.text.find("carol"), std::string::npos);
}

TEST(ActorProtocol, ClientSnapshotDatagrams) {
  LogCapture log;
  NetManager net, serverNet;
  RawSocket fakeServer;
  ViewerClient client(&net, fakeServer.port, 2);
  ASSERT_TRUE(client.Connect("127.0.0.1", "alice"));
  // The reply is handed straight to OnDatagram from the fake server's port, which completes the
  // handshake without any socket traffic.
  client.OnDatagram("127.0.0.1", fakeServer.port, reinterpret_cast<const uint8_t*>(ActorUdpBase::kReply),
                    ActorUdpBase::kReplyLength);
  ASSERT_TRUE(client.IsHandshakeDone());

  TestReplicatedActor race(&serverNet, 2, true);
  // With the sending manager set, Serialize leaves a compressed block in serverNet, and that block
  // is copied out as a datagram.
  race.SetSendingManager(&serverNet);
  race.SetId(41);
  race.k[1] = 77;
  ASSERT_TRUE(race.Serialize(1.0f));
  std::vector<uint8_t> block(serverNet.GetBlock(), serverNet.GetBlock() + serverNet.GetBlockLength());

  // A compressed block whose stated total differs from the datagram.
  std::vector<uint8_t> cut(block.begin(), block.end() - 1);
  EXPECT_FALSE(client.OnDatagram("127.0.0.1", fakeServer.port, cut.data(), static_cast<uint32_t>(cut.size())));
  EXPECT_NE(log.text.find("[ActorClient] UDP incomplete compressed packet:" + std::to_string(cut.size())),
            std::string::npos);
  // A block whose zlib data is damaged.
  std::vector<uint8_t> damaged = block;
  damaged[damaged.size() - 3] ^= 0x55;
  EXPECT_FALSE(client.OnDatagram("127.0.0.1", fakeServer.port, damaged.data(),
                                 static_cast<uint32_t>(damaged.size())));
  EXPECT_EQ(client.ids.size(), 0u);

  EXPECT_TRUE(client.OnDatagram("127.0.0.1", fakeServer.port, block.data(), static_cast<uint32_t>(block.size())));
  EXPECT_EQ(client.GetLastSnapshotId(), 41);
  EXPECT_EQ(client.view.k[1], 77);

  // Plain snapshot bytes are taken as they are; a short one is refused by
  // the replicated state with a log line, one without an id before.
  race.k[1] = 78;
  race.SetId(42);
  ASSERT_TRUE(race.Serialize(2.0f));
  std::vector<uint8_t> plain(ReplicatedActor::kHeaderBytes);
  ReplicatedActor::EncodeHeader(race.GetHeader(), plain.data());
  plain.insert(plain.end(), race.GetDescriptor()->GetBuffer(),
               race.GetDescriptor()->GetBuffer() + race.GetDescriptor()->GetPackedByteCount());
  log.Clear();
  // A 20-byte snapshot is taken by the client but refused by the replicated state, so k stays 77.
  // A 3-byte one is refused before any id is read.
  EXPECT_TRUE(client.OnDatagram("127.0.0.1", fakeServer.port, plain.data(), 20));
  EXPECT_NE(log.text.find("shorter than"), std::string::npos);
  EXPECT_EQ(client.view.k[1], 77);
  EXPECT_FALSE(client.OnDatagram("127.0.0.1", fakeServer.port, plain.data(), 3));
  EXPECT_TRUE(client.OnDatagram("127.0.0.1", fakeServer.port, plain.data(), static_cast<uint32_t>(plain.size())));
  EXPECT_EQ(client.view.k[1], 78);
  EXPECT_EQ(client.GetLastSnapshotId(), 42);
  // The same bytes from the right address but another port are not the server's.
  EXPECT_TRUE(client.OnDatagram("127.0.0.1", static_cast<uint16_t>(fakeServer.port + 1), plain.data(),
                                static_cast<uint32_t>(plain.size())));
  EXPECT_EQ(client.ids.size(), 3u);
}

TEST(ActorProtocol, BadAddressesAndTakenPorts) {
  LogCapture log;
  NetManager net;
  ViewerClient client(&net, 3033, 1);
  // 300 is not a valid octet, so the address is refused and logged.
  EXPECT_FALSE(client.Connect("300.1.2.3", "alice"));
  EXPECT_NE(log.text.find("inet_addr failed address:300.1.2.3"), std::string::npos);
  EXPECT_FALSE(client.Connect("", "alice"));
  EXPECT_TRUE(client.IsIdle());
  // A pass longer than a datagram's pass is refused, not cut to another.
  log.Clear();
  // A 256-character pass is refused whole and leaves the client idle.
  EXPECT_FALSE(client.Connect("127.0.0.1", std::string(256, 'a').c_str()));
  EXPECT_NE(log.text.find("a pass of 256 characters cannot be sent"), std::string::npos) << log.text;
  EXPECT_TRUE(client.IsIdle());

  RawSocket taken;
  ActorClient* second = nullptr;
  // Probe supplies an ApplySnapshot, so a client can be built with chosen ports.
  struct Probe : ActorClient {
    using ActorClient::ActorClient;
    void ApplySnapshot(int32_t, const uint8_t*, uint32_t) override {}
  };
  // The client port is one the RawSocket already holds, so the bind inside Connect fails.
  second = new Probe(&net, ActorPorts{3033, taken.port});
  log.Clear();
  EXPECT_FALSE(second->Connect("127.0.0.1", "alice"));
  EXPECT_NE(log.text.find("Could not bind udp server socket with port"), std::string::npos);
  delete second;
  // A default ActorPorts gives 3033 for the server and 3034 for the client.
  EXPECT_EQ(ActorPorts().server, 3033);
  EXPECT_EQ(ActorPorts().client, 3034);
}

// The server in a process of its own, the client in this one.
TEST(ActorProtocol, ServerAndClientProcesses) {
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toParent[0]);
    int status = 1;
    {
      NetManager net;
      LoginServer server(&net);
      uint16_t port = server.GetBoundPort();
      // The port is written only after the server is bound, so the parent's client never sends
      // before a server exists.
      if (write(toParent[1], &port, sizeof port) == sizeof port) {
        TestReplicatedActor race(&net, 4, true);
        for (int i = 0; i < 4; ++i) race.k[i] = 100 + i;
        // Snapshots every 20 ms once the player is in: 50 of them, or give
        // up after 3 s.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        float time = 0.0f;
        int sent = 0;
        while (sent < 50 && std::chrono::steady_clock::now() < end) {
          net.PollSockets(20);
          net.Update();
          if (server.GetIdentifiedCount() == 1) {
            // The time stamps start at 0.02 and grow by 0.02 with each send.
            time += 0.02f;
            sent += server.SendSnapshotToNextClient(race, time) ? 1 : 0;
          }
        }
        // The status is 0 when a player identified and 2 when none did. It stays 1 if the port
        // could not be written.
        status = server.GetIdentifiedCount() == 1 ? 0 : 2;
      }
    }
    close(toParent[1]);
    // _exit leaves without running exit handlers or destructors copied from the parent. The inner
    // block has already destroyed the server and its manager.
    _exit(status);
  }
  close(toParent[1]);
  uint16_t port = 0;
  ASSERT_EQ(read(toParent[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  close(toParent[0]);

  NetManager net;
  ViewerClient client(&net, port, 4);
  ASSERT_TRUE(client.Connect("127.0.0.1", "carol"));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  // The loop runs until three snapshots are applied or 2.5 s pass. Tick keeps sending the pass in
  // case the first one is lost.
  while (client.view.unpacks < 3 && std::chrono::steady_clock::now() < deadline) {
    net.PollSockets(10);
    net.Update();
    client.Tick(0.01f);
  }
  EXPECT_TRUE(client.IsHandshakeDone());
  EXPECT_GE(client.view.unpacks, 3);
  EXPECT_EQ(client.view.k[3], 103);
  // A stamp above 0 shows a real snapshot was applied, since the server's stamps start at 0.02.
  EXPECT_GT(client.view.GetFlowState()->lastAppliedStamp, 0.0f);
  int status = 0;
  // The child may keep sending until it has sent 50 or its 3 s run out. waitpid waits for that and
  // reaps it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
