// A TCP server against the misbehaving peers of tcp_peer.py: split writes,
// a 5 MB raw block cut off by a reset, malformed lengths, a reset in the
// middle of a message, and a peer that never reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "tests/core/TestPaths.h"

using namespace nettest;

namespace {

// The server's component; the checking client in ExpectServerStillWorks uses 62.
constexpr uint32_t kComp = 61;

class PythonPeer : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::system("python3 -c pass 2>/dev/null") != 0) GTEST_SKIP() << "python3 not available";
    server = new NetServer(&manager, nullptr, kComp);
    // Port 0 lets the system pick a free port, read back with GetPort.
    ASSERT_TRUE(server->Listen(0));
  }
  void TearDown() override {
    // Closes the script's pipe when a test ended before Finish.
    if (pipe) pclose(pipe);
  }
  void Start(const char* mode) {
    const std::string root = zdtest::SourceDir();
    // stderr joins stdout, so any script error shows up in what Finish returns instead of
    // "done\n".
    std::string cmd = "python3 " + root + "/tests/net/tcp_peer.py " + std::to_string(server->GetPort()) + " " +
                      mode + " 2>&1";
    pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
  }
  std::string Finish() {
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    pipe = nullptr;
    return out;
  }
  // The server still takes connections and messages after the peer's mischief.
  void ExpectServerStillWorks() {
    auto* c = new NetClient(&manager, nullptr, 62);
    ASSERT_TRUE(c->Connect("127.0.0.1", server->GetPort()));
    // Waits up to PumpUntil's default 5 s for the connection.
    ASSERT_TRUE(PumpUntil(manager, [&] { return c->IsConnected(); }));
    ScriptArgList m;
    SetList(m, "StillHere", {1});
    c->Send(m);
    EXPECT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:StillHere") == 1; }));
  }

  Recorder recorder;
  NetManager manager;
  NetServer* server = nullptr;
  FILE* pipe = nullptr;
};

TEST_F(PythonPeer, SplitWritesAndAHalfSentBlockGiveOneDisconnect) {
  Start("split");
  // The 5 MB block needs a longer wait. PumpFor then checks that no second disconnect follows.
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Disconnect") >= 1; }, 20000));
  PumpFor(manager, 100);
  EXPECT_EQ(recorder.Count("s:Disconnect"), 1);
  EXPECT_EQ(recorder.Count("s:Piece"), 3);
  // The second entry recorded for the server component must be the first piece.
  EXPECT_EQ(recorder.For(kComp)[1], "s:Piece i:0");
  EXPECT_GT(recorder.Count("s:Progress"), 1) << "the block reported its progress while it came";
  EXPECT_EQ(Finish(), "done\n");
  // The disconnected client has left the server's list.
  EXPECT_EQ(server->Clients().GetCount(), 0);
  ExpectServerStillWorks();
}

TEST_F(PythonPeer, MalformedLengthClosesTheConnection) {
  LogCapture log;
  Start("malformed");
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Disconnect") >= 1; }, 10000));
  EXPECT_EQ(Finish(), "done\n");
  PumpFor(manager, 50);
  EXPECT_EQ(recorder.Count("s:Good"), 1);
  EXPECT_EQ(recorder.Count("s:Disconnect"), 1);
  EXPECT_NE(log.text.find("Wrong Message Format : disconnecting"), std::string::npos);
  // The close carries error 3, logged along with the format message.
  EXPECT_NE(log.text.find("Closed with error:3"), std::string::npos);
  ExpectServerStillWorks();
}

TEST_F(PythonPeer, ResetInTheMiddleOfAMessage) {
  Start("reset");
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Disconnect") >= 1; }, 10000));
  EXPECT_EQ(Finish(), "done\n");
  PumpFor(manager, 50);
  EXPECT_EQ(recorder.Count("s:Disconnect"), 1);
  // The message cut off by the reset is never delivered.
  EXPECT_EQ(recorder.Count("s:Half"), 0);
  ExpectServerStillWorks();
}

TEST_F(PythonPeer, PeerThatNeverReadsIsCutOff) {
  // Every message the peer floods in gets a large answer it never reads.
  std::vector<uint8_t> answer(64 * 1024, 0x42);
  recorder.reaction = [&](uint32_t, ScriptArgList& msg) {
    if (std::string(msg.At(0)->Text()) == "Flood" && server->Clients().GetCount() > 0) {
      auto* end = static_cast<NetClient*>(server->Clients().GetAt(0));
      // With a 4 MB queue limit and a peer that never reads, the 64 KB answers pile up until the
      // queue passes the limit and the connection closes.
      end->SetSendQueueLimit(4 << 20);
      end->SendRawBlock(answer.data(), static_cast<uint32_t>(answer.size()));
    }
  };
  LogCapture log;
  Start("flood");
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Disconnect") >= 1; }, 20000));
  EXPECT_EQ(Finish(), "done\n");
  EXPECT_EQ(recorder.Count("s:Disconnect"), 1);
  EXPECT_NE(log.text.find("send queue over"), std::string::npos);
  // Cleared so the checking client's messages trigger no answers.
  recorder.reaction = nullptr;
  ExpectServerStillWorks();
}

}  // namespace
