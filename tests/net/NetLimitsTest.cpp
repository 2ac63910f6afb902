// A host's limits against its peers, on real sockets of 127.0.0.1: the cap
// on accepted connections, the cap on the bytes all connections hold, the
// time a record may take and the time a new connection has for its first
// message. Past a limit the offender goes with a log line; everyone else is
// still served.
#include <errno.h>
#include <fcntl.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "core/LogGate.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "net/NetServer.h"
#include "net/AddressLogTallies.h"
#include "platform/Clock.h"

using namespace nettest;

namespace {

constexpr uint32_t kServerComp = 31;

class NetLimitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    server = new NetServer(&manager, nullptr, kServerComp);
    ASSERT_TRUE(server->Listen(0));
  }
  void TearDown() override {
    for (int s : peers) close(s);
  }
  // A raw peer, connected and accepted; its server-side client.
  NetClient* Join() {
    int before = server->Clients().GetCount();
    int s = RawConnect(server->GetPort());
    EXPECT_GE(s, 0);
    peers.push_back(s);
    EXPECT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == before + 1; }));
    return static_cast<NetClient*>(server->Clients().GetAt(0));  // the newest is first
  }
  // Sends everything while the server runs its frames; false when the
  // server closed the connection first.
  bool Feed(int s, const std::vector<uint8_t>& bytes) {
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t k = send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (k > 0) {
        at += static_cast<size_t>(k);
      } else if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
      }
      manager.PollSockets(1);
      manager.Update();
    }
    return true;
  }
  std::string Handle(NetClient* c) { return "o:" + std::to_string(c->GetHandle()); }
  bool Disconnected(const std::string& handle) {
    for (const std::string& t : recorder.For(kServerComp))
      if (t == "s:Disconnect " + handle) return true;
    return false;
  }
  // True when the peer's end of the stream was closed by the server.
  static bool ClosedByServer(int s) {
    char c;
    for (int i = 0; i < 200; ++i) {
      ssize_t k = recv(s, &c, 1, MSG_DONTWAIT);
      if (k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
      usleep(5000);
    }
    return false;
  }

  Recorder recorder;
  NetManager manager;
  NetServer* server = nullptr;
  std::vector<int> peers;
};

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Messages "Hello" 0 to count-1, one after the other.
std::vector<uint8_t> Hellos(int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) all.Append(Message("Hello", {i}));
  return all.b;
}

// A message whose first value is an int: it names no handler and is refused.
std::vector<uint8_t> Nameless(int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) all.Append(Bytes().U16(7).U8(2).U32(static_cast<uint32_t>(i)).b);
  return all.b;
}

// A raw block header announcing payload bytes.
std::vector<uint8_t> RawHeader(uint32_t payload) { return Bytes().U16(0xFFFE).U32(payload + 6).b; }

TEST_F(NetLimitsTest, ConnectionsPastTheCapAreClosedAtOnce) {
  NetLimits limits;
  limits.maxConnections = 3;
  manager.SetLimits(limits);
  NetClient* first = Join();
  Join();
  Join();
  // Each has completed a message, so none of them makes room.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Feed(peers[i], Message("Hello", {i})));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 3; }));
  LogCapture log;
  int late1 = RawConnect(server->GetPort());
  int late2 = RawConnect(server->GetPort());
  ASSERT_TRUE(late1 >= 0 && late2 >= 0);
  peers.push_back(late1);
  peers.push_back(late2);
  PumpFor(manager, 50);
  EXPECT_TRUE(ClosedByServer(late1));
  EXPECT_TRUE(ClosedByServer(late2));
  EXPECT_EQ(server->Clients().GetCount(), 3);
  EXPECT_EQ(manager.AcceptedConnections(), 3u);
  EXPECT_EQ(recorder.Count("s:Connect"), 3) << "no script hears of a refused connection";
  EXPECT_NE(log.text.find("connection refused: 3 connections are open"), std::string::npos) << log.text;

  // The connections within the cap are still served.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Feed(peers[i], Message("Hello", {i})));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 6; }));
  // One leaves: the next newcomer finds room.
  std::string gone = Handle(first);
  close(peers[0]);
  peers.erase(peers.begin());
  ASSERT_TRUE(PumpUntil(manager, [&] { return Disconnected(gone); }));
  manager.Update();
  EXPECT_EQ(manager.AcceptedConnections(), 2u);
  Join();
  EXPECT_EQ(manager.AcceptedConnections(), 3u);
}

// Past the limit the connection that holds the most goes, whether it is the
// newest or not.
TEST_F(NetLimitsTest, TheLargestHolderIsClosedPastTheLimit) {
  NetLimits limits;
  limits.maxBufferedBytes = 4u << 20;
  manager.SetLimits(limits);
  NetClient* a = Join();
  NetClient* b = Join();
  NetClient* c = Join();
  const std::string bHandle = Handle(b);
  LogCapture log;

  // The oldest is inside a raw block of 1.2 MB.
  std::vector<uint8_t> aStart = RawHeader(1200000);
  aStart.resize(6 + 700000, 0x5A);
  ASSERT_TRUE(Feed(peers[0], aStart));
  ASSERT_TRUE(PumpUntil(manager, [&] { return a->GetBufferedLength() == aStart.size(); }));
  // A newer one announces 3 MB; once the two together hold more than the
  // limit, the newer one, which holds the most, goes.
  std::vector<uint8_t> bStart = RawHeader(3600000);
  bStart.resize(6 + 3500000, 0x6B);
  Feed(peers[1], bStart);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Disconnected(bHandle); }));
  EXPECT_NE(log.text.find("over the limit of 4194304 : disconnecting the largest holder"), std::string::npos)
      << log.text;
  EXPECT_TRUE(ClosedByServer(peers[1]));
  EXPECT_LE(manager.BufferedBytes(), limits.maxBufferedBytes);

  // The newest, holding nothing, is served; the oldest finishes its block.
  ASSERT_TRUE(Feed(peers[2], Message("Hello", {3})));
  std::vector<uint8_t> aRest(500000, 0x5A);
  std::vector<uint8_t> done = Message("Done", {1});
  aRest.insert(aRest.end(), done.begin(), done.end());
  ASSERT_TRUE(Feed(peers[0], aRest));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Done") == 1 && recorder.Count("s:Hello") == 1; }));
  EXPECT_TRUE(a->IsOpen());
  EXPECT_TRUE(c->IsOpen());
  EXPECT_EQ(a->GetRawBlockSize(), 1200000u);
  // The oldest's grown buffer went back to its idle size; it holds its
  // raw block.
  EXPECT_EQ(a->GetReceiveCapacity(), NetClient::kIdleBuffer);
  EXPECT_EQ(a->GetBufferedBytes(), 1200000u);
  manager.Update();  // the closed connection is deleted
  EXPECT_EQ(manager.BufferedBytes(), 1200000u);
  a->ReleaseRawBlock();
  EXPECT_EQ(manager.BufferedBytes(), 0u);
}

// A burst that once grew a connection's buffer marks it for nothing: read,
// the buffer is back to its idle size and holds nothing, and when two
// others announce raw blocks past the limit, the largest of them goes, the
// oldest though it is, and the newest, with its burst, stays.
TEST_F(NetLimitsTest, ABurstReadLeavesAConnectionOutOfTheLimitsReckoning) {
  NetLimits limits;
  limits.maxBufferedBytes = 4u << 20;
  manager.SetLimits(limits);
  NetClient* a = Join();
  NetClient* b = Join();
  NetClient* c = Join();
  const std::string aHandle = Handle(a);
  LogCapture log;

  const std::vector<uint8_t> burst = Hellos(200);
  ASSERT_GT(burst.size(), 3000u);
  ASSERT_TRUE(Feed(peers[2], burst));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 200; }));
  EXPECT_EQ(c->GetReceiveCapacity(), NetClient::kIdleBuffer);
  EXPECT_EQ(c->GetBufferedBytes(), 0u);

  std::vector<uint8_t> aStart = RawHeader(3000000);
  aStart.resize(6 + 2500000, 0x5A);
  ASSERT_TRUE(Feed(peers[0], aStart));
  ASSERT_TRUE(PumpUntil(manager, [&] { return a->GetBufferedLength() == aStart.size(); }));
  std::vector<uint8_t> bStart = RawHeader(3000000);
  bStart.resize(6 + 2000000, 0x6B);
  Feed(peers[1], bStart);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Disconnected(aHandle); }));
  EXPECT_NE(log.text.find("disconnecting the largest holder (2500006 bytes)"), std::string::npos) << log.text;
  EXPECT_TRUE(b->IsOpen());
  EXPECT_TRUE(c->IsOpen());
  ASSERT_TRUE(Feed(peers[2], Message("Done", {1})));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Done") == 1; }));
  EXPECT_TRUE(c->IsOpen());
}

TEST_F(NetLimitsTest, ARecordMustCompleteInItsOwnTimeHoweverSlowlyItsBytesCome) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.stuckTimeoutMs = 1000;
  limits.recordBytesPerSecond = 0;
  manager.SetLimits(limits);
  NetClient* stuck = Join();
  NetClient* idle = Join();
  NetClient* slow = Join();
  const std::string stuckHandle = Handle(stuck), slowHandle = Handle(slow);
  // The idle one completed a message and then says nothing.
  ASSERT_TRUE(Feed(peers[1], Message("Hello", {1})));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 1; }));
  std::vector<uint8_t> message = Message("Hello", {7});
  ASSERT_TRUE(Feed(peers[0], {message.begin(), message.begin() + 4}));
  clock.Advance(300);
  ASSERT_TRUE(Feed(peers[2], {message.begin(), message.begin() + 4}));
  ASSERT_TRUE(PumpUntil(manager, [&] { return stuck->GetBufferedLength() == 4 && slow->GetBufferedLength() == 4; }));

  // The slow one keeps sending a byte now and then: its record's clock
  // does not restart.
  for (int i = 0; i < 3; ++i) {
    clock.Advance(300);
    ASSERT_TRUE(Feed(peers[2], {message[4 + i]}));
    ASSERT_TRUE(PumpUntil(manager, [&] { return slow->GetBufferedLength() == 5u + i; }));
  }
  EXPECT_TRUE(Disconnected(stuckHandle));  // 1200 ms into its record
  EXPECT_TRUE(slow->IsOpen());             // 900 ms into its record
  LogCapture log;
  clock.Advance(99);
  manager.Update();
  EXPECT_TRUE(slow->IsOpen());
  clock.Advance(1);
  manager.Update();
  EXPECT_TRUE(Disconnected(slowHandle));
  EXPECT_NE(log.text.find("a record not complete 1000 ms after its first byte : disconnecting"), std::string::npos)
      << log.text;
  // A connection that completed its messages may stay quiet for ever.
  clock.Advance(100000);
  PumpFor(manager, 20);
  EXPECT_TRUE(idle->IsOpen());
  ASSERT_TRUE(Feed(peers[1], Message("Hello", {2})));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 2; }));
  clock.Uninstall();
}

// A record's own time grows with the length it announces: a large block on
// a slow line has the time its length takes at the slowest rate, no more.
TEST_F(NetLimitsTest, ALongRecordHasTheTimeItsLengthTakes) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.stuckTimeoutMs = 1000;
  limits.recordBytesPerSecond = 1000;
  manager.SetLimits(limits);
  NetClient* big = Join();
  const std::string bigHandle = Handle(big);
  ASSERT_TRUE(Feed(peers[0], RawHeader(5000)));  // 5006 bytes: 1 s and 5.006 s at 1000 bytes a second
  ASSERT_TRUE(PumpUntil(manager, [&] { return big->GetBufferedLength() == 6; }));
  clock.Advance(6005);
  manager.Update();
  EXPECT_TRUE(big->IsOpen());
  clock.Advance(1);
  manager.Update();
  EXPECT_TRUE(Disconnected(bigHandle));
  clock.Uninstall();
}

// Connections that send nothing, or one byte now and then inside a large
// message, hold every slot: an honest client still gets in and is served
// within a second, each making room for it closes with one log line, and
// the silent ones go when their time for a first message is up.
TEST_F(NetLimitsTest, SlowAndIdleClientsNeverKeepAnHonestOneOut) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.maxConnections = 4;
  manager.SetLimits(limits);
  NetClient* slow = Join();
  const std::string slowHandle = Handle(slow);
  std::vector<uint8_t> header = Bytes().U16(16000).b;
  ASSERT_TRUE(Feed(peers[0], {header[0]}));
  std::vector<std::string> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(Handle(Join()));
  for (int round = 0; round < 2; ++round) {
    LogCapture log;
    auto begin = std::chrono::steady_clock::now();
    int honest = RawConnect(server->GetPort());
    ASSERT_GE(honest, 0);
    peers.push_back(honest);
    std::vector<uint8_t> hello = Message("Hello", {round});
    ASSERT_EQ(send(honest, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
    ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == round + 1; }, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_EQ(manager.AcceptedConnections(), 4u);
    EXPECT_EQ(CountOf(log.text, "closing the oldest that never completed a message"), 1) << log.text;
  }
  // The slow one was the oldest: it went first, then the first idle one.
  EXPECT_TRUE(Disconnected(slowHandle));
  EXPECT_TRUE(Disconnected(idle[0]));
  EXPECT_FALSE(Disconnected(idle[1]));
  // The idle ones left have 10 s for a first message; the honest ones stay.
  LogCapture log;
  clock.Advance(9999);
  manager.Update();
  EXPECT_FALSE(Disconnected(idle[1]));
  clock.Advance(1);
  manager.Update();
  EXPECT_TRUE(Disconnected(idle[1]));
  EXPECT_TRUE(Disconnected(idle[2]));
  EXPECT_EQ(CountOf(log.text, "no message completed 10000 ms after the connection was taken"), 2) << log.text;
  EXPECT_EQ(manager.AcceptedConnections(), 2u);
  clock.Uninstall();
}

// An accepted connection has a budget a frame, in records and in bytes (an
// opened block's content counts): what is past it waits for the next frames,
// in order, and nothing is lost. The first record of a frame always passes.
TEST_F(NetLimitsTest, WhatAPeerSendsIsHandledWithinABudgetAFrame) {
  struct Case {
    const char* name;
    uint32_t records, bytes;
    bool compressed;
    size_t most;  // messages a frame at most
  } cases[] = {{"records", 10, 0, false, 10},
               {"bytes", 0, 100, false, 100 / 16},
               {"bytes of a block", 0, 100, true, 100 / 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.Clear();
    NetLimits limits;
    limits.recordsPerFrame = c.records;
    limits.bytesPerFrame = c.bytes;
    manager.SetLimits(limits);
    Join();
    const std::vector<uint8_t> hellos = Hellos(200);
    ASSERT_EQ(hellos.size(), 200u * 16);
    ASSERT_TRUE(Feed(peers.back(), c.compressed ? CompressedBlock(hellos) : hellos));
    size_t frames = 0, seen = static_cast<size_t>(recorder.Count("s:Hello"));
    while (seen < 200 && frames < 2000) {
      manager.Update();
      ++frames;
      const size_t now = static_cast<size_t>(recorder.Count("s:Hello"));
      ASSERT_LE(now - seen, c.most) << "frame " << frames;
      seen = now;
    }
    ASSERT_EQ(seen, 200u);
    const std::vector<std::string> got = recorder.For(kServerComp);
    size_t next = 0;
    for (const std::string& t : got)
      if (t.rfind("s:Hello", 0) == 0) {
        EXPECT_EQ(t, "s:Hello i:" + std::to_string(next++));
      }
  }
}

// Messages that no handler takes: a connection has an allowance of them that
// grows back with time; one that keeps sending them past it is closed, with
// one log line, while another connection's accepted messages are served.
TEST_F(NetLimitsTest, APeerThatKeepsSendingRefusedMessagesIsClosed) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.refusedAllowance = 5;
  limits.refusedRefillMs = 1000;
  manager.SetLimits(limits);
  NetClient* refused = Join();
  NetClient* honest = Join();
  const std::string handle = Handle(refused);
  LogCapture log;
  ASSERT_TRUE(Feed(peers[0], Nameless(5)));
  PumpFor(manager, 30);
  EXPECT_TRUE(refused->IsOpen());
  clock.Advance(2000);  // two more
  ASSERT_TRUE(Feed(peers[0], Nameless(2)));
  PumpFor(manager, 30);
  EXPECT_TRUE(refused->IsOpen());
  ASSERT_TRUE(Feed(peers[0], Nameless(1)));
  ASSERT_TRUE(PumpUntil(manager, [&] { return Disconnected(handle); }));
  EXPECT_EQ(CountOf(log.text, "keeps sending messages that are refused : disconnecting"), 1) << log.text;
  EXPECT_TRUE(ClosedByServer(peers[0]));
  ASSERT_TRUE(Feed(peers[1], Hellos(300)));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Hello") == 300; }));
  EXPECT_TRUE(honest->IsOpen());
  clock.Uninstall();
}

// The allowance of refused messages grows back only up to its size: a
// connection that rested a long while may send that many at once, and the
// next one closes it.
TEST_F(NetLimitsTest, ALongRestGivesBackNoMoreThanTheRefusedAllowance) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.refusedAllowance = 5;
  limits.refusedRefillMs = 1000;
  manager.SetLimits(limits);
  NetClient* refused = Join();
  const std::string handle = Handle(refused);
  LogCapture log;
  // One refused message first, then a long rest: the allowance is whole
  // again, not more.
  ASSERT_TRUE(Feed(peers[0], Nameless(1)));
  PumpFor(manager, 30);
  clock.Advance(100000);
  ASSERT_TRUE(Feed(peers[0], Nameless(5)));
  PumpFor(manager, 30);
  EXPECT_TRUE(refused->IsOpen());
  ASSERT_TRUE(Feed(peers[0], Nameless(1)));
  ASSERT_TRUE(PumpUntil(manager, [&] { return Disconnected(handle); }));
  EXPECT_EQ(CountOf(log.text, "keeps sending messages that are refused : disconnecting"), 1) << log.text;
  clock.Uninstall();
}

// The lines the network writes about what the peers of one address sent
// (here refused messages) are written up to a few of each kind in a window,
// then counted, across all the address's connections: one line at the
// window's end says how many were left out, and another connection of the
// address gets no lines of its own.
TEST_F(NetLimitsTest, RepeatedLogLinesOfAPeerAreCountedNotWritten) {
  platform::ManualClock clock(1000);
  clock.Install();
  NetLimits limits;
  limits.refusedAllowance = 0;
  manager.SetLimits(limits);
  NetClient* noisy = Join();
  NetClient* other = Join();
  LogCapture log;
  const int lines = static_cast<int>(NetManager::kRefusalLinesPerKind);
  ASSERT_TRUE(Feed(peers[0], Nameless(1000)));
  ASSERT_TRUE(PumpUntil(manager, [&] { return noisy->GetStats().messagesReceived == 1000; }));
  const std::string refusal = "first value does not name a handler";
  EXPECT_EQ(CountOf(log.text, refusal), lines) << log.text;
  ASSERT_TRUE(Feed(peers[1], Nameless(1)));
  ASSERT_TRUE(PumpUntil(manager, [&] { return other->GetStats().messagesReceived == 1; }));
  EXPECT_EQ(CountOf(log.text, refusal), lines) << log.text;
  EXPECT_LT(log.text.size(), 4000u) << log.text;
  clock.Advance(PeerLogTally::kWindowMs);
  PumpFor(manager, 5);
  EXPECT_NE(log.text.find(": " + std::to_string(1001 - lines) + " more lines like this one in "), std::string::npos)
      << log.text;
  EXPECT_NE(log.text.find("not written: (NET) message refused: its first value does not name a handler"),
            std::string::npos)
      << log.text;
  clock.Uninstall();
}


// The refused messages of an address's connections share one line format
// whatever their name: the address's budget writes one connection's first
// refused messages, each named, then a line a window and one that counts
// the rest; an address that rests a window does not start over; and 40
// addresses that keep at it for 40 s write a bounded number of lines.
TEST_F(NetLimitsTest, AnAddressWritesItsFirstRefusedMessagesThenALineAWindow) {
  platform::ManualClock clock(1000);
  clock.Install();
  const auto refuse = [](AddressLogTallies& tallies, uint32_t address, const std::string& name) {
    ScopedLogGate gate(&tallies.For(address, ("127.0.0." + std::to_string(address & 0xFF)).c_str()));
    Log("(NET) message \"%s\" refused: no sender is named for it\n", name.c_str());
  };
  const uint32_t kAlice = 0x7F000001u;
  const int burst = static_cast<int>(NetManager::kRefusalLines);
  {
    AddressLogTallies tallies(NetManager::kRefusalLinesPerKind, NetManager::kRefusalLines);
    LogCapture log;
    for (int i = 0; i < burst; ++i) refuse(tallies, kAlice, "Name" + std::to_string(i));
    for (int i = 0; i < burst; ++i)
      EXPECT_NE(log.text.find("\"Name" + std::to_string(i) + "\" refused"), std::string::npos) << i << log.text;
    for (int i = 0; i < 100; ++i) refuse(tallies, kAlice, "Later");
    EXPECT_EQ(CountOf(log.text, "\n(NET) message \"Later\""), 0) << log.text;
    // A window later: the count of the rest, and one line more.
    clock.Advance(PeerLogTally::kWindowMs);
    refuse(tallies, kAlice, "Later");
    refuse(tallies, kAlice, "Later");
    EXPECT_NE(log.text.find(": 100 more lines like this one in "), std::string::npos) << log.text;
    EXPECT_EQ(CountOf(log.text, "\n(NET) message \"Later\""), 1) << log.text;
    // Quiet for two windows while another address comes, then back: a
    // line for each window, not a new burst.
    clock.Advance(2 * PeerLogTally::kWindowMs);
    refuse(tallies, kAlice + 1, "Other");
    for (int i = 0; i < burst; ++i) refuse(tallies, kAlice, "Again" + std::to_string(i));
    EXPECT_LE(CountOf(log.text, "\n(NET) message \"Again"), 2) << log.text;
    tallies.Flush(true);
  }
  {
    AddressLogTallies tallies(NetManager::kRefusalLinesPerKind, NetManager::kRefusalLines);
    LogCapture log;
    for (int ms = 0; ms < 40000; ms += 100) {
      for (uint32_t n = 1; n <= 40; ++n) refuse(tallies, 0x7F000000u | n, "Bogus");
      tallies.Flush(false);
      clock.Advance(100);
    }
    tallies.Flush(true);
    // Every count (the addresses' own and the one they share) writes its
    // burst, a line each window after and a count of the rest each window.
    const int counts = AddressLogTallies::kAddresses + 1;
    EXPECT_LE(CountOf(log.text, "\n"), counts * (burst + 4 + 5)) << log.text;
    EXPECT_LT(log.text.size(), 32u * 1024u);
  }
  clock.Uninstall();
}

// What became of an address's connection (closed for the refused messages
// it kept sending) is written even once the address's refused messages
// spent its budget, a line a window, and the rest are counted: 40
// addresses closed again and again for 40 s still write little.
TEST_F(NetLimitsTest, AnAddressThatSpentItsBudgetStillHasItsClosingWritten) {
  platform::ManualClock clock(1000);
  clock.Install();
  const auto write = [](AddressLogTallies& tallies, uint32_t address, bool verdict, const std::string& name) {
    PeerLogTally& tally = tallies.For(address, ("127.0.0." + std::to_string(address & 0xFF)).c_str());
    const std::string line = "(NET) message \"" + name + "\" refused: no sender is named for it\n";
    const std::string closing = "(NET) " + name + " keeps sending messages that are refused : disconnecting\n";
    const std::string& text = verdict ? closing : line;
    // The kinds are told apart by their format (its address) and, with a
    // budget, by the line's text.
    static const char* const kRefusedFormat = "(NET) message \"%s\" refused: no sender is named for it\n";
    static const char* const kClosingFormat = "(NET) %s keeps sending messages that are refused : disconnecting\n";
    const bool written = verdict ? tally.AdmitVerdict(kClosingFormat, text.c_str())
                                 : tally.Admit(kRefusedFormat, text.c_str());
    if (written) LogUngated("%s", text.c_str());
  };
  const uint32_t kAlice = 0x7F000001u;
  {
    AddressLogTallies tallies(NetManager::kRefusalLinesPerKind, NetManager::kRefusalLines);
    LogCapture log;
    for (int i = 0; i < 100; ++i) write(tallies, kAlice, false, "Name" + std::to_string(i));
    write(tallies, kAlice, true, "127.0.0.1:5000");
    write(tallies, kAlice, true, "127.0.0.1:5001");
    EXPECT_EQ(CountOf(log.text, "keeps sending messages that are refused : disconnecting"), 1) << log.text;
    clock.Advance(PeerLogTally::kWindowMs);
    write(tallies, kAlice, true, "127.0.0.1:5002");
    EXPECT_EQ(CountOf(log.text, "keeps sending messages that are refused : disconnecting"), 2) << log.text;
    EXPECT_NE(log.text.find(" more lines like this one in "), std::string::npos) << log.text;
    tallies.Flush(true);
  }
  {
    AddressLogTallies tallies(NetManager::kRefusalLinesPerKind, NetManager::kRefusalLines);
    LogCapture log;
    for (int ms = 0; ms < 40000; ms += 100) {
      for (uint32_t n = 1; n <= 40; ++n) {
        write(tallies, 0x7F000000u | n, false, "Bogus" + std::to_string(ms));
        write(tallies, 0x7F000000u | n, true, "127.0.0." + std::to_string(n) + ":" + std::to_string(ms));
      }
      tallies.Flush(false);
      clock.Advance(100);
    }
    tallies.Flush(true);
    EXPECT_LT(log.text.size(), 48u * 1024u);
  }
  clock.Uninstall();
}

// A peer connected from 127.0.0.N (any address of the loopback network).
int ConnectFrom(uint16_t port, int n) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(n));
  sockaddr_in to = Loopback(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Connections that never log in, at the player's address or at many
// others, each write a line of the kind the player then writes: the
// player's line is still written, since his login gives him his own count.
TEST_F(NetLimitsTest, ConnectionsThatNeverLogInCannotSilenceALoggedInPlayer) {
  struct Case {
    const char* name;
    int playerAddress;
    int firstAttacker;
    int attackerAddresses;
    int attackersEach;
  };
  const Case cases[] = {
      {"at the player's address", 1, 1, 1, 6},
      {"at many addresses", 200, 2,
       AddressLogTallies::kAddresses + static_cast<int>(NetManager::kConnectionLinesPerKind) + 2, 1},
  };
  const std::string refusal = "first value does not name a handler";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetManager hostManager;
    NetServer* host = new NetServer(&hostManager, nullptr, kServerComp);
    ASSERT_TRUE(host->Listen(0));
    std::vector<int> sockets;
    const auto joinFrom = [&](int address) -> NetClient* {
      const int before = host->Clients().GetCount();
      const int s = ConnectFrom(static_cast<uint16_t>(host->GetPort()), address);
      EXPECT_GE(s, 0);
      if (s < 0) return nullptr;
      sockets.push_back(s);
      EXPECT_TRUE(PumpUntil(hostManager, [&] { return host->Clients().GetCount() == before + 1; }));
      return static_cast<NetClient*>(host->Clients().GetAt(0));
    };
    const auto feed = [&](int s) {
      const std::vector<uint8_t> bytes = Nameless(1);
      EXPECT_TRUE(SendAll(s, bytes.data(), bytes.size()));
    };
    LogCapture log;
    int attackers = 0;
    for (int a = 0; a < c.attackerAddresses; ++a) {
      for (int k = 0; k < c.attackersEach; ++k) {
        ASSERT_NE(joinFrom(c.firstAttacker + a), nullptr);
        feed(sockets.back());
        ++attackers;
        ASSERT_TRUE(PumpUntil(hostManager, [&] {
          NetClient* newest = static_cast<NetClient*>(host->Clients().GetAt(0));
          return newest->GetStats().messagesReceived >= 1;
        }));
      }
    }
    // The attackers' counts are spent: some of their lines went unwritten.
    const int attackerLines = CountOf(log.text, refusal);
    ASSERT_LT(attackerLines, attackers) << log.text;
    // The player comes last, when the counts his address falls under are
    // spent, and logs in.
    NetClient* player = joinFrom(c.playerAddress);
    ASSERT_NE(player, nullptr);
    player->Admit();
    feed(sockets.back());
    ASSERT_TRUE(PumpUntil(hostManager, [&] { return player->GetStats().messagesReceived >= 1; }));
    EXPECT_EQ(CountOf(log.text, refusal), attackerLines + 1) << log.text;
    for (int s : sockets) close(s);
  }
}

}  // namespace
