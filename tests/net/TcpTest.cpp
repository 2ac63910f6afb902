// TCP servers and clients on real sockets of 127.0.0.1.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "core/HandleRegistry.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/SocketDrain.h"
#include "platform/Clock.h"

using namespace nettest;

namespace {

// The recorder files each message under a component number, so the server and the clients made
// here get different numbers to keep the two sides' messages apart.
constexpr uint32_t kServerComp = 11;
constexpr uint32_t kClientComp = 22;

// Each test gets a fresh NetManager and a server listening on a system-chosen port; every message
// the components produce lands in the recorder under its component number.
class Tcp : public ::testing::Test {
protected:
  void SetUp() override {
    server = new NetServer(&manager, nullptr, kServerComp);
    // Listen(0) leaves the choice of port to the system, so GetPort must be read afterwards to
    // learn where to connect.
    ASSERT_TRUE(server->Listen(0));
    port = server->GetPort();
    ASSERT_NE(port, 0);
  }
  NetClient* Connect() {
    auto* c = new NetClient(&manager, nullptr, kClientComp);
    EXPECT_TRUE(c->Connect("127.0.0.1", port));
    // The wait ends once the server holds at least one accepted client, not this client's own end,
    // so a second call can return before its connection is accepted (see
    // DestroyingTheServerClosesItsClients).
    EXPECT_TRUE(PumpUntil(manager, [&] { return c->IsConnected() && server->Clients().GetCount() > 0; }));
    return c;
  }
  // The server-side end of an accepted connection, in the order the server accepted them.
  NetClient* Accepted(int i = 0) { return static_cast<NetClient*>(server->Clients().GetAt(i)); }
  // Counts the recorded texts of one component that start with prefix: rfind(prefix, 0) only looks
  // at position 0, so it is a starts-with test.
  int Messages(uint32_t comp, const std::string& prefix) {
    int n = 0;
    for (const std::string& t : recorder.For(comp))
      if (t.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the recorder outlives the manager.
  Recorder recorder;
  NetManager manager;
  NetServer* server = nullptr;
  uint16_t port = 0;
};

// A server already listening refuses to listen a second time.
TEST_F(Tcp, ListenTwiceFails) { EXPECT_FALSE(server->Listen(0)); }

TEST_F(Tcp, ConnectExchangeAndOrderlyClose) {
  NetClient* c = Connect();
  NetClient* end = Accepted();
  // Each side receives exactly one Connect, carrying its own end's handle as the object argument.
  EXPECT_EQ(recorder.For(kClientComp), std::vector<std::string>{"s:Connect o:" + std::to_string(c->GetHandle())});
  EXPECT_EQ(recorder.For(kServerComp), std::vector<std::string>{"s:Connect o:" + std::to_string(end->GetHandle())});
  char ip[32];
  // The 32-byte buffer holds any dotted IPv4 text.
  end->GetDistantIP(ip, sizeof ip);
  EXPECT_STREQ(ip, "127.0.0.1");
  // The accepted end sees the client's local port, which the system assigns and which is nonzero.
  EXPECT_NE(end->GetDistantPort(), 0);

  ScriptArgList m;
  for (int i = 0; i < 50; ++i) {
    SetList(m, "Count", {i});
    ASSERT_GE(c->Send(m), 0);
  }
  SetList(m, "Back", {7});
  end->Send(m);
  // The server's list starts with its Connect, so the 50 Counts sit at indexes 1 to 50.
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Count") == 50; }));
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kClientComp, "s:Back") == 1; }));
  std::vector<std::string> got = recorder.For(kServerComp);
  EXPECT_EQ(got[1], "s:Count i:0");
  // i:0 at index 1 and i:49 at index 50 show that the messages arrived in the order they were
  // sent.
  EXPECT_EQ(got[50], "s:Count i:49");

  // The peer's close: one "Disconnect" each side, deletion at the next update.
  uint32_t he = end->GetHandle(), hc = c->GetHandle();
  // Captures the server side's log line about the closed peer.
  LogCapture log;
  c->Close(0);
  // The closing side reports its own Disconnect at once, before any pumping.
  EXPECT_EQ(Messages(kClientComp, "s:Disconnect"), 1);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Disconnect") == 1; }));
  EXPECT_NE(log.text.find("Client closed.\n"), std::string::npos);
  // Handles are read before the close because both objects are deleted during these updates and
  // must not be touched afterwards.
  PumpFor(manager, 50);
  EXPECT_EQ(Handles().Resolve(he, HandleKind::Connection), nullptr);
  EXPECT_EQ(Handles().Resolve(hc, HandleKind::Connection), nullptr);
  EXPECT_EQ(server->Clients().GetCount(), 0);
  EXPECT_EQ(recorder.Count("s:Disconnect"), 2);
}

TEST_F(Tcp, MessagesSentJustBeforeCloseReachThePeer) {
  NetClient* c = Connect();
  ScriptArgList m;
  // A 300000-byte block with a repeating pattern (i * 13 truncated to a byte), far more than one
  // send can take, so it is still queued when the connection is closed.
  std::vector<uint8_t> blob(300000);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 13);
  c->SendRawBlock(blob.data(), static_cast<uint32_t>(blob.size()));
  SetList(m, "Last", {1});
  c->Send(m);
  c->Close(0);  // most of the block is still queued here
  uint32_t rawSize = 0;
  // The reaction runs as each message is recorded, so the raw block size is read at the moment
  // "Last" arrives; a full size proves the block was delivered ahead of the message sent after it.
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (std::string(msg.At(0)->Text()) == "Last") rawSize = Accepted()->GetRawBlockSize();
  };
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Disconnect") == 1; }));
  EXPECT_EQ(Messages(kServerComp, "s:Last"), 1);
  EXPECT_EQ(rawSize, blob.size());
  // Once everything has been flushed, the manager's drain holds nothing of the closed client.
  EXPECT_TRUE(PumpUntil(manager, [&] { return manager.Drain().Count() == 0; }));
}

TEST_F(Tcp, DestroyingTheServerClosesItsClients) {
  NetClient* a = Connect();
  NetClient* b = Connect();
  // Connect only waits for a first accepted client, so this waits for both ends.
  ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 2; }));
  (void)a;
  (void)b;
  // Only the disconnects caused by deleting the server are to be counted.
  recorder.Clear();
  delete server;
  server = nullptr;
  // A single update, with no socket polling, is enough for the server's component to receive both
  // Disconnects.
  manager.Update();
  EXPECT_EQ(Messages(kServerComp, "s:Disconnect"), 2);
  // The clients learn of the closes only through their sockets, so this needs pumping.
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kClientComp, "s:Disconnect") == 2; }));
}

TEST_F(Tcp, AddressForms) {
  LogCapture log;
  auto* bad = new NetClient(&manager, nullptr, kClientComp);
  // 999 is no valid octet: the connect fails at once and logs the address.
  EXPECT_FALSE(bad->Connect("1.2.3.999", port));
  EXPECT_NE(log.text.find("inet_addr failed address:1.2.3.999"), std::string::npos) << log.text;
  auto* named = new NetClient(&manager, nullptr, kClientComp);
  // A host name is resolved rather than parsed as dotted numbers.
  ASSERT_TRUE(named->Connect("localhost", port));
  EXPECT_TRUE(PumpUntil(manager, [&] { return named->IsConnected(); }));
}

TEST_F(Tcp, RefusedConnectReportsDisconnect) {
  uint16_t freePort;
  // The port was just free; closing the raw listener leaves nothing there, so the connect is
  // refused.
  int l = RawListen(&freePort);
  close(l);  // nothing listens there now
  auto* c = new NetClient(&manager, nullptr, kClientComp);
  uint32_t h = c->GetHandle();
  EXPECT_TRUE(c->Connect("127.0.0.1", freePort)) << "a connect in progress is not an error";
  LogCapture log;
  // The refusal arrives asynchronously as a Disconnect with an error line in the log.
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kClientComp, "s:Disconnect") == 1; }));
  EXPECT_NE(log.text.find("Closed with error:"), std::string::npos);
  // Extra frames let the failed connection be deleted, after which its handle no longer resolves.
  PumpFor(manager, 30);
  EXPECT_EQ(Handles().Resolve(h, HandleKind::Connection), nullptr);
}

TEST_F(Tcp, UnansweredConnectTimesOut) {
  // A listener with a full backlog that never accepts: further connects
  // get no answer.
  uint16_t busyPort;
  // A backlog of 0 plus eight nonblocking connects that are never accepted fill the listener's
  // queue.
  int l = RawListen(&busyPort, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = Loopback(busyPort);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(s);
  }
  // The manual clock replaces real time, so the connect timeout only expires when the test
  // advances it.
  platform::ManualClock clock(1000);
  clock.Install();
  auto* c = new NetClient(&manager, nullptr, kClientComp);
  c->SetConnectTimeout(2000);
  ASSERT_TRUE(c->Connect("127.0.0.1", busyPort));
  PumpFor(manager, 100);
  // Cleanup comes first because GTEST_SKIP returns from the test body.
  if (c->IsConnected()) {
    clock.Uninstall();
    close(l);
    for (int s : fillers) close(s);
    GTEST_SKIP() << "the system answered every connect";
  }
  EXPECT_EQ(Messages(kClientComp, "s:Disconnect"), 0);
  // Advancing 2500 steps past the 2000 timeout set above.
  clock.Advance(2500);
  LogCapture log;
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kClientComp, "s:Disconnect") == 1; }, 1000));
  EXPECT_NE(log.text.find("Closed with error:110"), std::string::npos) << log.text;
  clock.Uninstall();
  close(l);
  for (int s : fillers) close(s);
}

TEST_F(Tcp, PeerThatNeverReadsIsDisconnectedAtTheQueueLimit) {
  int peer = RawConnect(port);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; }));
  NetClient* end = Accepted();
  // The limit is 1 << 20 = 1048576 bytes, so a few 256 KiB blocks that the peer never reads exceed
  // it.
  end->SetSendQueueLimit(1 << 20);
  std::vector<uint8_t> blob(256 * 1024, 0x11);
  LogCapture log;
  // At most 400 blocks are sent, and the loop stops at the first Disconnect.
  for (int i = 0; i < 400 && Messages(kServerComp, "s:Disconnect") == 0; ++i) {
    end->SendRawBlock(blob.data(), static_cast<uint32_t>(blob.size()));
    // Polling with a zero wait lets the socket take what it can, and the update then checks the
    // queue.
    manager.PollSockets(0);
    manager.Update();
  }
  EXPECT_EQ(Messages(kServerComp, "s:Disconnect"), 1);
  EXPECT_NE(log.text.find("send queue over"), std::string::npos);
  close(peer);
}

TEST_F(Tcp, SendingToAVanishedPeerRaisesNoSignal) {
  struct sigaction old{}, dfl{};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);  // a SIGPIPE would end the test program
  int peer = RawConnect(port);
  ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; }));
  NetClient* end = Accepted();
  // l_onoff = 1 with l_linger = 0 makes close send a reset instead of an orderly close.
  linger lg{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  close(peer);  // reset
  std::vector<uint8_t> blob(64 * 1024, 1);
  // Sends keep going until the reset is noticed; reaching the Disconnect at all shows that no
  // SIGPIPE ended the process.
  for (int i = 0; i < 50 && Messages(kServerComp, "s:Disconnect") == 0; ++i) {
    end->SendRawBlock(blob.data(), static_cast<uint32_t>(blob.size()));
    PumpFor(manager, 5);
  }
  EXPECT_EQ(Messages(kServerComp, "s:Disconnect"), 1);
  // Restores whatever handler was installed before the test.
  sigaction(SIGPIPE, &old, nullptr);
}

// A peer's messages go down the peer road, where the GUI refuses the names
// of the connection's own events; the connection's own "Connect" goes down
// the engine's. A message that names no handler is refused here with a log
// line; the connection stays and its next message is served.
TEST_F(Tcp, PeerMessagesAreMarkedAsThePeersOwn) {
  int peer = RawConnect(port);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; }));
  NetClient* end = Accepted();
  Bytes fakeConnect;
  // A hand-built message whose text copies the connection's own Connect, handle included.
  fakeConnect.U16(0).Str("Connect").U8(6).U32(end->GetHandle()).SealMessage();
  Bytes eventNumber;  // an int first value would select a GUI event by number
  eventNumber.U16(0).U8(2).U32(3).U8(2).U32(0).SealMessage();
  Bytes stream;
  // The three messages arrive back to back in one stream.
  stream.Append(fakeConnect.b).Append(eventNumber.b).Append(Message("Hello", {1}));
  LogCapture log;
  ASSERT_TRUE(SendAll(peer, stream.b.data(), stream.b.size()));
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Hello") == 1; }));
  const std::string connect = "s:Connect o:" + std::to_string(end->GetHandle());
  // The forged Connect is recorded with the same text as the engine's; the event-number message
  // reaches no script, and Hello after it is still served.
  EXPECT_EQ(recorder.For(kServerComp), (std::vector<std::string>{connect, connect, "s:Hello i:1"}));
  ASSERT_EQ(recorder.entries.size(), 3u);
  // Only the origin tells the genuine Connect from the forged one.
  EXPECT_EQ(recorder.entries[0].origin, MessageOrigin::Engine);
  EXPECT_EQ(recorder.entries[1].origin, MessageOrigin::Peer);
  EXPECT_EQ(recorder.entries[2].origin, MessageOrigin::Peer);
  EXPECT_NE(log.text.find("does not name a handler"), std::string::npos) << log.text;
  EXPECT_TRUE(end->IsOpen());
  close(peer);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Disconnect") == 1; }));
  // The Disconnect that follows the peer's close is the engine's, not the peer's.
  EXPECT_EQ(recorder.entries.back().origin, MessageOrigin::Engine);
}

// Three hundred clients connect at once and send nothing. The backlog has
// room for them all, each notification takes as many waiting connections as
// a frame allows, every one is taken within a few frames, and each client
// gets its answer.
TEST_F(Tcp, BurstOfConnectionsIsServedWhole) {
  // The system holds every backlog to its own setting (4096 by default).
  int kClients = 300;
  // When somaxconn is smaller than 300, the client count drops to it so that every connection fits
  // in the backlog.
  if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    int most = 0;
    if (std::fscanf(f, "%d", &most) == 1 && most > 0 && most < kClients) kClients = most;
    std::fclose(f);
  }
  NetLimits limits;
  limits.maxConnections = static_cast<uint32_t>(kClients);
  // The manager's connection limit is set to exactly the number of clients.
  manager.SetLimits(limits);
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (comp != kServerComp || std::string(msg.At(0)->Text()) != "Connect") return;
    // The second value of the Connect message is the new connection's handle, and it is resolved
    // to reply on that connection.
    auto* client = static_cast<NetComponent*>(Handles().Resolve(msg.At(1)->Handle(), HandleKind::Connection));
    ScriptArgList welcome;
    SetList(welcome, "Welcome", {1});
    if (client) client->Send(welcome);
  };
  std::vector<pollfd> peers;
  for (int i = 0; i < kClients; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a = Loopback(port);
    int r = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << errno;
    peers.push_back(pollfd{s, POLLOUT, 0});
  }
  // Every handshake completes before the server looks.
  int connected = 0;
  for (int round = 0; round < 1000 && connected < kClients; ++round) {
    ASSERT_GE(poll(peers.data(), peers.size(), 10), 0);
    // Each poll rewrites revents, so the count restarts every round.
    connected = 0;
    for (const pollfd& p : peers) connected += (p.revents & POLLOUT) ? 1 : 0;
  }
  ASSERT_EQ(connected, kClients);
  // Only sockets are polled here, with no Update, so a single accept notification is measured.
  for (int i = 0; i < 100 && server->Clients().GetCount() == 0; ++i) manager.PollSockets(10);
  EXPECT_EQ(server->Clients().GetCount(), std::min(kClients, NetServer::kAcceptsPerEvent))
      << "one notification takes as many waiting connections as a frame allows";
  int frames = 1;
  // The first poll counts as frame 1; each further frame is one poll plus one update.
  while (server->Clients().GetCount() < kClients && frames < 100) {
    manager.PollSockets(5);
    manager.Update();
    ++frames;
  }
  EXPECT_EQ(server->Clients().GetCount(), kClients);
  // The number of frames is capped at the notifications needed plus one; for example, if
  // kAcceptsPerEvent were 100, 300 clients give (300 + 99) / 100 = 3, so at most 4 frames.
  EXPECT_LE(frames, (kClients + NetServer::kAcceptsPerEvent - 1) / NetServer::kAcceptsPerEvent + 1);

  const size_t welcomeSize = Message("Welcome", {1}).size();
  std::vector<size_t> got(kClients, 0);
  auto answered = [&] {
    int n = 0;
    for (int i = 0; i < kClients; ++i) {
      uint8_t buf[256];
      // The read never blocks and adds to each peer's running byte count; a peer counts as
      // answered once it has at least one Welcome's worth of bytes.
      ssize_t k = recv(peers[i].fd, buf, sizeof buf, MSG_DONTWAIT);
      if (k > 0) got[i] += static_cast<size_t>(k);
      if (got[i] >= welcomeSize) ++n;
    }
    return n == kClients;
  };
  EXPECT_TRUE(PumpUntil(manager, answered));
  EXPECT_EQ(Messages(kServerComp, "s:Connect"), kClients);
  for (const pollfd& p : peers) close(p.fd);
  ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 0; }));
}

// Connections whose peer is gone before the server takes them: closed with
// nothing sent (an orderly close or a reset), they reach no script and write
// no line, however many there are; one that sent a message before its close,
// and one that stays, are served as ever.
TEST_F(Tcp, ConnectionsEndedUnheardReachNoScript) {
  LogCapture log;
  const std::vector<uint8_t> hello = Message("Hello", {5});
  // One connection sends Hello and then closes; the other stays open throughout.
  const int sent = RawConnect(port), staying = RawConnect(port);
  ASSERT_GE(sent, 0);
  ASSERT_GE(staying, 0);
  ASSERT_TRUE(SendAll(sent, hello.data(), hello.size()));
  close(sent);
  constexpr int kGone = 200;
  for (int i = 0; i < kGone; ++i) {
    const int s = RawConnect(port);
    ASSERT_GE(s, 0);
    // Odd-numbered connections are reset and even-numbered ones are closed in order, so both kinds
    // are covered.
    if (i % 2 == 1) {
      // A close that resets the connection.
      const linger reset{1, 0};
      ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    }
    close(s);
  }
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Hello") == 1; }));
  // Extra frames give the server time to take and discard the 200 vanished connections.
  PumpFor(manager, 100);
  // Only the Hello sender and the staying connection reached the script.
  EXPECT_EQ(Messages(kServerComp, "s:Connect"), 2);
  EXPECT_EQ(Messages(kServerComp, "s:Disconnect"), 1);
  EXPECT_EQ(server->Clients().GetCount(), 1);
  EXPECT_EQ(manager.AcceptedConnections(), 1u);
  size_t closes = 0;
  // Searching again from at + 1 finds the next occurrence, so every "Client closed." line is
  // counted.
  for (size_t at = log.text.find("Client closed."); at != std::string::npos; at = log.text.find("Client closed.", at + 1))
    ++closes;
  EXPECT_EQ(closes, 1u) << log.text;
  close(staying);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Messages(kServerComp, "s:Disconnect") == 2; }));
}

TEST(TcpDescriptorZero, ServerOnDescriptorZeroWorks) {
  Recorder recorder;
  NetManager manager;
  // Closing descriptor 0 (after saving a copy) makes it the lowest free descriptor, which the
  // listening socket then takes.
  int saved = dup(0);
  close(0);
  auto* server = new NetServer(&manager, nullptr, kServerComp);
  bool listening = server->Listen(0);
  int fd = server->GetSocket();
  EXPECT_TRUE(listening);
  EXPECT_EQ(fd, 0) << "the first free descriptor should have been 0";
  int peer = RawConnect(server->GetPort());
  EXPECT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; }));
  close(peer);
  delete server;
  // The update deletes the server's accepted end before standard input is restored.
  manager.Update();
  // Give the process its standard input back.
  dup2(saved, 0);
  close(saved);
  // F_GETFD succeeding shows that descriptor 0 is open again.
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}

}  // namespace
