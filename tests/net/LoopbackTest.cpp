/*
 * Tests in-process connections between a LocalServer listening on a virtual port and LocalClients,
 * all driven by one NetManager. Connect links the client with a server-side end and posts Connect
 * to both components at once. Sent messages, raw blocks and the peer's Disconnect are queued and
 * reach the Recorder only when manager.Update runs. Each test starts with a server on port 7
 * posting to component 100 and an unconnected client posting to 200.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "core/HandleRegistry.h"
#include "net/ComponentList.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"

using nettest::Recorder;

namespace {

constexpr uint32_t kServerComp = 100;
constexpr uint32_t kClientComp = 200;

class Loopback : public ::testing::Test {
protected:
  void SetUp() override {
    server = new LocalServer(&manager, nullptr, kServerComp);
    ASSERT_TRUE(server->Listen(7));
    client = new LocalClient(&manager, nullptr, kClientComp);
  }
  // Formats a connection the way the recorder writes an object argument: "o:" and its handle.
  std::string Obj(NetComponent* c) const { return "o:" + std::to_string(c->GetHandle()); }
  // The server's end of the first accepted connection.
  LocalClient* ServerEnd() const { return static_cast<LocalClient*>(server->Clients().GetAt(0)); }

  Recorder recorder;
  NetManager manager;
  LocalServer* server = nullptr;
  LocalClient* client = nullptr;
};

TEST_F(Loopback, ConnectPostsConnectOnBothSides) {
  // The host string is not used: "ignored" and "" both reach the server on port 7.
  ASSERT_TRUE(client->Connect("ignored", 7));
  ASSERT_EQ(server->Clients().GetCount(), 1);
  LocalClient* end = ServerEnd();
  EXPECT_EQ(end->GetPeer(), client);
  EXPECT_EQ(client->GetPeer(), end);
  // Connect is posted during Connect itself, and each component's message names its own side's
  // connection.
  EXPECT_EQ(recorder.For(kServerComp), std::vector<std::string>{"s:Connect " + Obj(end)});
  EXPECT_EQ(recorder.For(kClientComp), std::vector<std::string>{"s:Connect " + Obj(client)});
  EXPECT_TRUE(client->IsConnected());
}

TEST_F(Loopback, MessagesArriveAtTheNextUpdateInOrder) {
  ASSERT_TRUE(client->Connect("", 7));
  recorder.Clear();
  ScriptArgList m;
  nettest::SetList(m, "First", {1});
  EXPECT_GT(client->Send(m), 0);
  nettest::SetList(m, "Second", {2});
  client->Send(m);
  EXPECT_TRUE(recorder.entries.empty()) << "nothing is delivered during the send";
  // One Update delivers both queued messages, in the order they were sent.
  manager.Update();
  EXPECT_EQ(recorder.For(kServerComp), (std::vector<std::string>{"s:First i:1", "s:Second i:2"}));
  // A reply sent from inside the handler arrives at a later update.
  recorder.Clear();
  // The reaction runs while the server handles Ping. Its reply is queued, so the first Update
  // delivers Ping and only the second delivers Reply with 3 times 10 = 30.
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (comp == kServerComp) {
      ScriptArgList reply;
      nettest::SetList(reply, "Reply", {msg.At(1)->Int() * 10});
      ServerEnd()->Send(reply);
    }
  };
  nettest::SetList(m, "Ping", {3});
  client->Send(m);
  manager.Update();
  manager.Update();
  EXPECT_EQ(recorder.For(kClientComp), std::vector<std::string>{"s:Reply i:30"});
}

TEST_F(Loopback, ConnectWithoutServerFailsAndLogs) {
  LogCapture log;
  EXPECT_FALSE(client->Connect("", 8));
  EXPECT_NE(log.text.find("local connect on virtual port 8 failed"), std::string::npos);
  EXPECT_FALSE(client->IsOpen());
  server->Close(0);
  // Closing the server sets its port to 0. After that it is found neither on 7 nor on 0.
  EXPECT_EQ(server->GetPort(), 0);
  auto* late = new LocalClient(&manager, nullptr, kClientComp);
  EXPECT_FALSE(late->Connect("", 7));
  EXPECT_FALSE(late->Connect("", 0)) << "a closed server is not found on port 0 either";
  // Closing an unconnected client does nothing.
  recorder.Clear();
  late->Close(0);
  EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(Loopback, CloseReachesBothSidesAndDeletesBoth) {
  ASSERT_TRUE(client->Connect("", 7));
  LocalClient* end = ServerEnd();
  uint32_t hc = client->GetHandle(), he = end->GetHandle();
  recorder.Clear();
  // Close posts the closing side's Disconnect immediately; the peer's Disconnect follows at the
  // next Update.
  client->Close(0);
  EXPECT_EQ(recorder.For(kClientComp), std::vector<std::string>{"s:Disconnect o:" + std::to_string(hc)});
  EXPECT_TRUE(recorder.For(kServerComp).empty());
  manager.Update();
  EXPECT_EQ(recorder.For(kServerComp), std::vector<std::string>{"s:Disconnect o:" + std::to_string(he)});
  // The server-side end leaves the server's client list once its Disconnect is delivered.
  EXPECT_EQ(server->Clients().GetCount(), 0);
  // One more Update, and neither handle resolves any longer.
  manager.Update();
  EXPECT_EQ(Handles().Resolve(hc, HandleKind::Connection), nullptr);
  EXPECT_EQ(Handles().Resolve(he, HandleKind::Connection), nullptr);
  EXPECT_EQ(recorder.Count("s:Disconnect"), 2);
}

TEST_F(Loopback, MessagesQueuedBeforeACloseStillArrive) {
  ASSERT_TRUE(client->Connect("", 7));
  recorder.Clear();
  ScriptArgList m;
  nettest::SetList(m, "Bye", {9});
  client->Send(m);
  client->Close(0);
  // A single Update delivers Bye before the queued Disconnect.
  manager.Update();
  EXPECT_EQ(recorder.For(kServerComp)[0], "s:Bye i:9");
  EXPECT_EQ(recorder.Count("s:Disconnect"), 2);
}

TEST_F(Loopback, RawBlockArrivesWholeWithOneProgress) {
  ASSERT_TRUE(client->Connect("", 7));
  recorder.Clear();
  std::vector<uint8_t> blob(200000);
  // The byte pattern varies across the 200000 bytes, so a misplaced or missing chunk fails the
  // comparison.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i ^ (i >> 8));
  client->SendRawBlock(blob.data(), static_cast<uint32_t>(blob.size()));
  ScriptArgList m;
  nettest::SetList(m, "Database_Data", {1});
  client->Send(m);
  uint32_t seen = 0;
  // The block is checked from inside the Database_Data handler, so it must be whole by the time
  // the message sent after it is handled.
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (std::string(msg.At(0)->Text()) == "Database_Data") {
      LocalClient* end = ServerEnd();
      seen = end->GetRawBlockSize();
      EXPECT_EQ(0, std::memcmp(end->GetRawBlock(), blob.data(), blob.size()));
    }
  };
  manager.Update();
  std::vector<std::string> got = recorder.For(kServerComp);
  ASSERT_EQ(got.size(), 2u);
  // Exactly one Progress message arrives, with a fraction of at least 1, before Database_Data.
  EXPECT_EQ(got[0].rfind("s:Progress s:Database reception... f:", 0), 0u);
  EXPECT_GE(std::stof(got[0].substr(got[0].rfind(':') + 1)), 1.0f);
  EXPECT_EQ(got[1], "s:Database_Data i:1");
  EXPECT_EQ(seen, blob.size());
}

TEST_F(Loopback, DestroyingTheServerClosesItsClients) {
  ASSERT_TRUE(client->Connect("", 7));
  auto* second = new LocalClient(&manager, nullptr, kClientComp);
  ASSERT_TRUE(second->Connect("", 7));
  EXPECT_EQ(server->Clients().GetCount(), 2);
  recorder.Clear();
  delete server;
  server = nullptr;
  manager.Update();  // the server's ends close; their peers are queued
  EXPECT_EQ(recorder.For(kServerComp).size(), 2u);
  manager.Update();
  // The second Update delivers the two clients' Disconnects, and after the third nothing remains
  // registered.
  EXPECT_EQ(recorder.For(kClientComp).size(), 2u);
  manager.Update();
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
}

TEST_F(Loopback, TwoServersOnOnePortTheFirstWins) {
  auto* other = new LocalServer(&manager, nullptr, 300);
  // A second Listen on a taken port succeeds, but connections still go to the server that listened
  // first.
  ASSERT_TRUE(other->Listen(7));
  ASSERT_TRUE(client->Connect("", 7));
  EXPECT_EQ(server->Clients().GetCount(), 1);
  EXPECT_EQ(other->Clients().GetCount(), 0);
}

}  // namespace
