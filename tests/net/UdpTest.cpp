// UDP servers and clients on real sockets of 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "net/NetNatives.h"
#include "net/NetUDPClient.h"
#include "net/NetUDPServer.h"

using namespace nettest;

namespace {

// Messages from the fixture's server are recorded under this component number.
constexpr uint32_t kComp = 33;

// Returns a datagram socket bound to the loopback address on bindPort, where 0 means any free
// port; if the bind fails, for example because the port is taken, the socket is closed and -1 is
// returned.
int RawUdp(uint16_t bindPort = 0) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = Loopback(bindPort);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

void SendTo(int s, uint16_t port, const std::vector<uint8_t>& bytes) {
  sockaddr_in a = Loopback(port);
  sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Reads the port the socket is actually bound to and converts it from network byte order.
uint16_t LocalPortOf(int s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

class Udp : public ::testing::Test {
protected:
  void SetUp() override {
    // The natives are made first because the server is handed them, and the reaction reads the
    // current sender from them.
    natives = new NetNatives(nullptr, &manager);
    server = new NetUDPServer(&manager, natives, kComp);
    ASSERT_TRUE(server->Bind(0));
    port = server->GetBoundPort();
    // Records "ip:port" of the sender for every message, using an empty IP when none is set, so
    // tests can check who each message came from.
    recorder.reaction = [this](uint32_t, ScriptArgList&) {
      senders.push_back(std::string(natives->GetCurrentIP() ? natives->GetCurrentIP() : "") + ":" +
                        std::to_string(natives->GetCurrentPort()));
    };
  }
  void TearDown() override { delete natives; }

  Recorder recorder;
  NetManager manager;
  NetNatives* natives = nullptr;
  NetUDPServer* server = nullptr;
  uint16_t port = 0;
  std::vector<std::string> senders;
};

TEST_F(Udp, BindSkipsPortsThatAreTaken) {
  // Bind(0) searches for a port starting from 1024.
  EXPECT_GE(port, 1024);
  // Take the next port, when nobody else has it, and bind again from 1024.
  int taken = RawUdp(static_cast<uint16_t>(port + 1));
  auto* second = new NetUDPServer(&manager, nullptr, kComp);
  ASSERT_TRUE(second->Bind(0));
  EXPECT_GT(second->GetBoundPort(), port);
  if (taken >= 0) {
    // The search skips past the port the test holds.
    EXPECT_GT(second->GetBoundPort(), port + 1);
  }
  if (taken >= 0) close(taken);
  // A port that is taken cannot be bound explicitly.
  auto* third = new NetUDPServer(&manager, nullptr, kComp);
  LogCapture log;
  // An explicitly requested port that is taken fails, logs a line, and counts one error.
  EXPECT_FALSE(third->Bind(port));
  EXPECT_NE(log.text.find("Could not bind udp server socket with port"), std::string::npos);
  EXPECT_EQ(third->GetStats().errors, 1u);
}

TEST_F(Udp, DatagramsValidShortMismatchedAndBackToBack) {
  int peer = RawUdp();
  uint16_t peerPort = LocalPortOf(peer);
  std::vector<uint8_t> good = Message("Hello", {1});
  std::vector<uint8_t> mismatched = good;
  mismatched.push_back(0);  // one byte more than its length field says
  std::vector<uint8_t> huge(0x4000, 0);
  huge[0] = 0x00;
  // The length field is read as 0x4000 (the second byte is the high one).
  huge[1] = 0x40;  // length field 0x4000: never accepted
  SendTo(peer, port, good);
  SendTo(peer, port, {2, 0});
  SendTo(peer, port, {});
  SendTo(peer, port, mismatched);
  SendTo(peer, port, huge);
  SendTo(peer, port, Message("Second", {2}));
  SendTo(peer, port, Message("Third", {3}));
  LogCapture log;
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.entries.size() == 3; }));
  // Extra frames make sure no fourth message follows.
  PumpFor(manager, 20);
  EXPECT_EQ(recorder.For(kComp), (std::vector<std::string>{"s:Hello i:1", "s:Second i:2", "s:Third i:3"}));
  std::string from = "127.0.0.1:" + std::to_string(peerPort);
  EXPECT_EQ(senders, (std::vector<std::string>{from, from, from}));
  // The current sender is set only while a datagram's message is being handled.
  EXPECT_EQ(natives->GetCurrentIP(), nullptr) << "cleared after the datagram";
  EXPECT_EQ(natives->GetCurrentPort(), 0);
  EXPECT_NE(log.text.find("dropped: its length field says"), std::string::npos);
  EXPECT_NE(log.text.find("dropped: too short"), std::string::npos);
  // All seven datagrams count as received, the four dropped ones included.
  EXPECT_EQ(server->GetStats().messagesReceived, 7u);
  close(peer);
}

// A datagram's message is a peer's: the GUI refuses it when it names an
// event that only this machine posts.
TEST_F(Udp, DatagramsAreMarkedAsPeerMessages) {
  int peer = RawUdp();
  // The name of an event that only this machine posts still arrives, but marked with the peer's
  // origin.
  SendTo(peer, port, Message("Connect", {1}));
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.entries.size() == 1; }));
  EXPECT_EQ(recorder.entries[0].text, "s:Connect i:1");
  EXPECT_EQ(recorder.entries[0].origin, MessageOrigin::Peer);
  close(peer);
}

TEST_F(Udp, ClientSendsMessagesAndRefusesWhatItCannot) {
  auto* client = new NetUDPClient(&manager);
  ASSERT_TRUE(client->SetDestination("127.0.0.1", port));
  ScriptArgList m;
  SetList(m, "Ping", {5});
  EXPECT_EQ(client->Send(m), 15);
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.entries.size() == 1; }));
  EXPECT_EQ(recorder.For(kComp)[0], "s:Ping i:5");

  LogCapture log;
  // One byte more than the 16384 limit named in the log line.
  std::vector<uint8_t> big(16385, 0);
  EXPECT_EQ(client->SendBytes(big.data(), static_cast<uint32_t>(big.size())), 0);
  EXPECT_NE(log.text.find("UDP: Trying to send a 16385 bytes packet - max=16384."), std::string::npos);
  client->Disable();
  // A disabled client sends nothing.
  EXPECT_EQ(client->Send(m), 0);
  client->Enable();
  // 300 is no valid octet.
  EXPECT_FALSE(client->SetDestination("300.1.1.1", port));
  EXPECT_NE(log.text.find("inet_addr failed address:300.1.1.1"), std::string::npos);
  EXPECT_EQ(client->SendBytes(big.data(), 10), 0) << "closed after the failed destination";
}

TEST_F(Udp, BroadcastDestination) {
  auto* client = new NetUDPClient(&manager);
  ASSERT_TRUE(client->SetDestination("*", 4000));
  // "*" selects the broadcast address, all bits set.
  EXPECT_EQ(client->GetDestinationAddress(), 0xFFFFFFFFu);
  EXPECT_EQ(client->GetDestinationPort(), 4000);
}

TEST_F(Udp, BorrowedSocketSendsFromTheServersPort) {
  auto* other = new NetUDPServer(&manager, nullptr, 44);
  ASSERT_TRUE(other->Bind(0));
  auto* client = new NetUDPClient(&manager);
  // The client sends through the other server's socket, so the receiving server sees that server's
  // port as the sender.
  client->ShareSocket(other);
  ASSERT_TRUE(client->IsSharingSocket());
  ASSERT_TRUE(client->SetDestination("127.0.0.1", port));
  ScriptArgList m;
  SetList(m, "FromOther");
  EXPECT_GT(client->Send(m), 0);
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.For(kComp).size() == 1; }));
  EXPECT_EQ(senders[0], "127.0.0.1:" + std::to_string(other->GetBoundPort()));
  // The server's socket is its own: the client closing leaves it open, and
  // once the server has closed it the client sends nothing through it.
  int s = other->GetSocket();
  client->Close(0);
  // The client's close leaves the borrowed socket open.
  EXPECT_EQ(other->GetSocket(), s);
  client->ShareSocket(other);
  other->Close(0);
  // After the owning server has closed the socket, the client sends nothing through it.
  EXPECT_EQ(client->Send(m), 0);
}

TEST_F(Udp, DestroyedFromItsOwnHandlerStopsReadingAndGoesAtTheUpdate) {
  int peer = RawUdp();
  for (int i = 0; i < 3; ++i) SendTo(peer, port, Message("M", {i}));
  int handled = 0;
  // The first handled message closes the server and queues it for deletion from inside its own
  // handler.
  recorder.reaction = [&](uint32_t, ScriptArgList&) {
    ++handled;
    server->Close(0);
    manager.QueueDelete(server);
  };
  ASSERT_TRUE(PumpUntil(manager, [&] { return handled > 0; }));
  PumpFor(manager, 20);
  // The other two datagrams are never read once the server is closed.
  EXPECT_EQ(handled, 1);
  // The queued deletion runs at the update, leaving no registered component.
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
  close(peer);
}

}  // namespace
