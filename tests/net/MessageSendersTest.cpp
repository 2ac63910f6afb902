// Who may send each message, checked before any handler runs: a server's
// component takes a player's message only from a connection the scripts
// admitted, the host's only from the connection this machine opened, and
// refuses a message it names no sender for; a component that names no
// sender takes everything. Real TCP on 127.0.0.1, the scripts' side played
// by the natives.
#include "net/MessageSenders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetNatives.h"
#include "net/NetServer.h"
#include "script/ScriptVM.h"

using namespace nettest;

namespace {

constexpr uint32_t kHostComp = 31;
constexpr uint32_t kJoinerComp = 32;
constexpr uint32_t kOpenComp = 33;  // names no sender

ScriptValue Value(int32_t i) {
  ScriptValue v;
  v.SetInt(i);
  return v;
}

ScriptValue Value(const char* text) {
  ScriptValue v;
  v.SetString(text);
  return v;
}

ScriptValue Handle(uint32_t h) {
  ScriptValue v;
  v.SetObjectHandle(h);
  return v;
}

class Senders : public ::testing::Test {
protected:
  void SetUp() override {
    server = new NetServer(&manager, &natives, kHostComp);
    ASSERT_TRUE(server->Listen(0));
    joiner = new NetClient(&manager, &natives, kJoinerComp);
    ASSERT_TRUE(joiner->Connect("127.0.0.1", server->GetPort()));
    ASSERT_TRUE(PumpUntil(manager, [&] { return joiner->IsConnected() && server->Clients().GetCount() == 1; }));
    end = static_cast<NetClient*>(server->Clients().GetAt(0));
    // The table each side's script gives, through the natives.
    const struct {
      uint32_t component;
      const char* message;
      int32_t sender;
    } table[] = {{kHostComp, "PlayerLogin", 3}, {kHostComp, "RaceOrder", 2}, {kHostComp, "Database_Sync", 1},
                 {kJoinerComp, "Database_Sync", 1}, {kJoinerComp, "RaceOrder", 2}, {kJoinerComp, "PlayerLogin", 3}};
    for (const auto& rule : table)
      ASSERT_EQ(Native("Net_NameSender", {Handle(rule.component), Value(rule.message), Value(rule.sender)}).Int(), 1)
          << rule.message;
  }

  ScriptValue Native(const char* name, std::vector<ScriptValue> args) {
    int n = 0;
    const NetNatives::Entry* table = NetNatives::SenderTable(&n);
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(table[i].name, name) != 0) continue;
      ScriptValue result;
      table[i].callback(&natives, program.Machine(), static_cast<int32_t>(args.size()), args.data(), &result);
      return result;
    }
    ADD_FAILURE() << "no native " << name;
    return ScriptValue();
  }

  // The messages the component took, without its "Connect".
  std::vector<std::string> Taken(uint32_t component) {
    std::vector<std::string> taken;
    for (const std::string& text : recorder.For(component))
      if (text.rfind("s:Connect", 0) != 0) taken.push_back(text);
    return taken;
  }

  // Sends each message from one end and waits for the last, a marker every
  // component takes.
  void Exchange(NetClient* from, uint32_t to, const std::vector<const char*>& names) {
    ScriptArgList m;
    for (const char* name : names) {
      SetList(m, name, {1});
      ASSERT_GE(from->Send(m), 0) << name;
    }
    SetList(m, "PlayerLogin", {0});
    from->Send(m);
    ASSERT_TRUE(PumpUntil(manager, [&] {
      const std::vector<std::string> taken = Taken(to);
      return !taken.empty() && taken.back() == "s:PlayerLogin i:0";
    }));
  }

  Recorder recorder;
  NetManager manager;
  NetNatives natives{nullptr, &manager};
  ScriptVM program{nullptr, 0};  // the machine the natives run on
  NetServer* server = nullptr;
  NetClient* joiner = nullptr;
  NetClient* end = nullptr;
};

TEST_F(Senders, EachMessageIsTakenOnlyFromTheSenderItsTableNames) {
  LogCapture log;
  // Before he logs in, a joiner's connection is anyone's: neither a player's
  // order nor the host's synchronisation, nor a message the table does not
  // name, reaches a handler.
  Exchange(joiner, kHostComp, {"RaceOrder", "Database_Sync", "KeyDown", "PlayerLogin"});
  EXPECT_EQ(Taken(kHostComp), (std::vector<std::string>{"s:PlayerLogin i:1", "s:PlayerLogin i:0"}));
  for (const char* line : {"(NET) message \"RaceOrder\" refused: only a logged-in player sends it",
                           "(NET) message \"Database_Sync\" refused: only the host sends it",
                           "(NET) message \"KeyDown\" refused: no sender is named for it"})
    EXPECT_NE(log.text.find(line), std::string::npos) << line << "\n" << log.text;

  // Admitted once he logged in: his orders are taken, the host's messages
  // still are not.
  recorder.entries.clear();
  EXPECT_EQ(Native("NetClient_Admit", {Handle(end->GetHandle())}).Int(), 1);
  Exchange(joiner, kHostComp, {"RaceOrder", "Database_Sync"});
  EXPECT_EQ(Taken(kHostComp), (std::vector<std::string>{"s:RaceOrder i:1", "s:PlayerLogin i:0"}));

  // On the joiner, the host's messages come from the connection he opened;
  // a player's do not, whoever admits that connection.
  recorder.entries.clear();
  joiner->Admit();
  Exchange(end, kJoinerComp, {"Database_Sync", "RaceOrder", "KeyDown"});
  EXPECT_EQ(Taken(kJoinerComp), (std::vector<std::string>{"s:Database_Sync i:1", "s:PlayerLogin i:0"}));

  // A component that names no sender takes every message, as before.
  recorder.entries.clear();
  end->SetComponent(kOpenComp);
  Exchange(joiner, kOpenComp, {"RaceOrder", "Database_Sync", "KeyDown"});
  EXPECT_EQ(Taken(kOpenComp), (std::vector<std::string>{"s:RaceOrder i:1", "s:Database_Sync i:1", "s:KeyDown i:1",
                                                        "s:PlayerLogin i:0"}));
  EXPECT_TRUE(end->IsOpen());
}

// A connection that has not logged in opens no compressed block past a
// small bound: a block of a few kilobytes that would open into megabytes is
// refused by its header, before the rest of it has come (so before any of
// it is opened), while a small one is opened and its messages taken; once
// admitted, the connection's blocks are held to the general limit only.
TEST_F(Senders, ACompressedBlockBeforeALoginIsWeighedBeforeItIsOpened) {
  const std::vector<uint8_t> login = Message("PlayerLogin", {7});
  // Just past the bound, in messages.
  std::vector<uint8_t> large;
  while (large.size() <= NetClient::kUnprovenBlockContent) large.insert(large.end(), login.begin(), login.end());
  const struct {
    const char* name;
    std::vector<uint8_t> content;
    bool admitted, partial, taken;
  } cases[] = {
      {"a large block once admitted", large, true, false, true},
      {"a bomb, its header alone", std::vector<uint8_t>(12 * 1024 * 1024, 0), false, true, false},
      {"a bomb, whole", std::vector<uint8_t>(12 * 1024 * 1024, 0), false, false, false},
      {"a small block", login, false, false, true},
      {"past the bound by one byte", large, false, false, false},
  };
  LogCapture log;
  for (const auto& c : cases) {
    recorder.entries.clear();
    const int s = RawConnect(server->GetPort());
    ASSERT_GE(s, 0);
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 2; })) << c.name;
    auto* raw = static_cast<NetClient*>(server->Clients().GetAt(0));
    if (raw == end) raw = static_cast<NetClient*>(server->Clients().GetAt(1));
    if (c.admitted) raw->Admit();
    std::vector<uint8_t> block = CompressedBlock(c.content);
    if (c.partial) block.resize(NetManager::kBlockHeader + 4);
    ASSERT_TRUE(SendAll(s, block.data(), block.size())) << c.name;
    if (c.taken) {
      EXPECT_TRUE(PumpUntil(manager, [&] {
        const std::vector<std::string> taken = Taken(kHostComp);
        return std::find(taken.begin(), taken.end(), "s:PlayerLogin i:7") != taken.end();
      })) << c.name;
    } else {
      EXPECT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; })) << c.name;
      for (const std::string& taken : Taken(kHostComp)) EXPECT_NE(taken, "s:PlayerLogin i:7") << c.name;
    }
    close(s);
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; })) << c.name;
  }
  // The address's lines are counted: the refusal is written the first time.
  EXPECT_NE(log.text.find("Compressed block too large before a login : disconnecting\n"), std::string::npos)
      << log.text;
}

// A closing connection says whether the host closed it for what its peer
// sent (the scripts count that against the peer's address, as a stall):
// a block refused by its header or a record that cannot be read says so; a
// whole login whose peer left, or a close by the host's scripts, does not;
// nor does an open connection, or a handle that names none.
TEST_F(Senders, AClosingConnectionSaysWhetherItsPeerSentWhatCannotBeTaken) {
  std::vector<uint8_t> bomb = CompressedBlock(std::vector<uint8_t>(12 * 1024 * 1024, 0));
  bomb.resize(NetManager::kBlockHeader + 4);
  const std::vector<uint8_t> login = Message("PlayerLogin", {5});
  const std::vector<uint8_t> unreadable = {0x05, 0x00, 0x09, 0x00, 0x00};
  const struct {
    const char* name;
    std::vector<uint8_t> sent;
    bool hostCloses;  // the scripts close it once its bytes are read
    int32_t faulted;  // what NetClient_Faulted says as it closes
  } cases[] = {
      {"a compressed block refused by its header", bomb, false, 1},
      {"a record that cannot be read", unreadable, false, 1},
      {"a whole login, then its peer leaves", login, false, 0},
      {"a whole login, then the host's scripts close it", login, true, 0},
  };
  LogCapture log;
  for (const auto& c : cases) {
    recorder.entries.clear();
    int32_t faulted = -1;
    recorder.reaction = [&](uint32_t component, ScriptArgList& m) {
      if (component == kHostComp && std::strcmp(m.At(0)->Text(), "Disconnect") == 0)
        faulted = Native("NetClient_Faulted", {Handle(m.At(1)->Handle())}).Int();
    };
    const int s = RawConnect(server->GetPort());
    ASSERT_GE(s, 0) << c.name;
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 2; })) << c.name;
    auto* raw = static_cast<NetClient*>(server->Clients().GetAt(0));
    if (raw == end) raw = static_cast<NetClient*>(server->Clients().GetAt(1));
    EXPECT_EQ(Native("NetClient_Faulted", {Handle(raw->GetHandle())}).Int(), 0) << c.name;
    ASSERT_TRUE(SendAll(s, c.sent.data(), c.sent.size())) << c.name;
    if (c.faulted == 0) {
      ASSERT_TRUE(PumpUntil(manager, [&] { return !Taken(kHostComp).empty(); })) << c.name;
      if (c.hostCloses) raw->Close(0);  // as NetClient_Disconnect does
    }
    close(s);
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1 && faulted >= 0; })) << c.name;
    EXPECT_EQ(faulted, c.faulted) << c.name;
    recorder.reaction = nullptr;
  }
  EXPECT_EQ(Native("NetClient_Faulted", {Handle(0)}).Int(), 0);
}

// A connection that stops short of a whole record (one byte of a login, or
// all of it but its last) has sent part of one; one whose whole login came,
// read or still waiting unread in its socket, has not: it is on its way,
// and the scripts neither put it out for a newcomer of its address nor
// count it as a stall.
TEST_F(Senders, APartOfARecordIsToldFromAWholeOneOnItsWay) {
  const std::vector<uint8_t> login = Message("PlayerLogin", {5});
  const struct {
    const char* name;
    size_t sent;   // bytes of the login sent
    bool pumped;   // the host read them before it is asked
    int32_t part;  // what NetClient_SentPart says
  } cases[] = {
      {"nothing", 0, true, 0},
      {"its first byte", 1, true, 1},
      {"all but its last byte", login.size() - 1, true, 1},
      {"all of it, unread", login.size(), false, 0},
      {"all of it, read", login.size(), true, 0},
  };
  for (const auto& c : cases) {
    recorder.entries.clear();
    const int s = RawConnect(server->GetPort());
    ASSERT_GE(s, 0) << c.name;
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 2; })) << c.name;
    auto* raw = static_cast<NetClient*>(server->Clients().GetAt(0));
    if (raw == end) raw = static_cast<NetClient*>(server->Clients().GetAt(1));
    if (c.sent > 0) {
      ASSERT_TRUE(SendAll(s, login.data(), c.sent)) << c.name;
    }
    if (c.pumped && c.sent == login.size()) {
      ASSERT_TRUE(PumpUntil(manager, [&] { return !Taken(kHostComp).empty(); })) << c.name;
    } else if (c.pumped && c.sent > 0) {
      ASSERT_TRUE(PumpUntil(manager, [&] { return raw->GetBufferedLength() == c.sent; })) << c.name;
    } else if (c.sent > 0) {
      // The bytes reach the host's socket; no frame reads them.
      for (int i = 0; i < 500 && Native("NetClient_HasSent", {Handle(raw->GetHandle())}).Int() == 0; ++i) usleep(10000);
      ASSERT_EQ(raw->GetBufferedLength(), 0u) << c.name;
    }
    EXPECT_EQ(Native("NetClient_HasSent", {Handle(raw->GetHandle())}).Int(), c.sent > 0 ? 1 : 0) << c.name;
    EXPECT_EQ(Native("NetClient_SentPart", {Handle(raw->GetHandle())}).Int(), c.part) << c.name;
    close(s);
    ASSERT_TRUE(PumpUntil(manager, [&] { return server->Clients().GetCount() == 1; })) << c.name;
  }
  EXPECT_EQ(Native("NetClient_SentPart", {Handle(0)}).Int(), 0);
}

// A refused message's name is the peer's text: the log shows it cut and
// escaped on the one line that refuses it, so that no name reads as a line
// of the host's own, and a name of thousands of characters costs the log
// a short line.
TEST_F(Senders, ARefusedNameIsWrittenCutAndEscaped) {
  LogCapture log;
  const std::string forged = "x\nZandrel: player \"Alice\" is player 2\r\n";
  const std::string longName(2000, 'N');
  Exchange(joiner, kHostComp, {forged.c_str(), longName.c_str()});
  EXPECT_EQ(log.text.find("\nZandrel: "), std::string::npos) << log.text;
  EXPECT_NE(log.text.find("(NET) message \"x\\nZandrel: player \\\"Alice\\\" is player 2\\r\\n\" refused: "
                          "no sender is named for it\n"),
            std::string::npos)
      << log.text;
  EXPECT_NE(log.text.find("(NET) message \"" + std::string(64, 'N') + "...\" refused: no sender is named for it\n"),
            std::string::npos)
      << log.text;
  EXPECT_EQ(log.text.find(std::string(65, 'N')), std::string::npos);
}

// A sender that is none of the three, or no message name, names nothing; a
// sender named again replaces the first; a connection the natives cannot
// find is not admitted.
TEST_F(Senders, BadNamesAreRefused) {
  LogCapture log;
  const struct {
    ScriptValue message;
    int32_t sender;
  } bad[] = {{Value(""), 1}, {Value("Hello"), 0}, {Value("Hello"), 4}, {Value("Hello"), -1}, {Value(7), 1}};
  for (const auto& c : bad)
    EXPECT_EQ(Native("Net_NameSender", {Handle(kOpenComp), c.message, Value(c.sender)}).Int(), 0) << c.sender;
  EXPECT_FALSE(natives.Senders().Names(kOpenComp));
  EXPECT_NE(log.text.find("is not given a sender"), std::string::npos) << log.text;
  EXPECT_EQ(Native("NetClient_Admit", {Handle(0)}).Int(), 0);
  EXPECT_EQ(Native("NetClient_Admit", {Handle(server->GetHandle())}).Int(), 0);
  EXPECT_FALSE(end->IsAdmitted());

  // "RaceOrder" from anyone now.
  ASSERT_EQ(Native("Net_NameSender", {Handle(kHostComp), Value("RaceOrder"), Value(3)}).Int(), 1);
  Exchange(joiner, kHostComp, {"RaceOrder"});
  EXPECT_EQ(Taken(kHostComp), (std::vector<std::string>{"s:RaceOrder i:1", "s:PlayerLogin i:0"}));
}

}  // namespace
