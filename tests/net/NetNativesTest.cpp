// The network natives called as the virtual machine calls them: holder,
// argument count, arguments, result.
#include "net/NetNatives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "TcpPeer.h"
#include "core/HandleRegistry.h"
#include "net/LocalClient.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/NetUDPServer.h"
#include "script/ScriptVM.h"

using namespace nettest;

namespace {

constexpr uint32_t kServerComp = 501;
constexpr uint32_t kClientComp = 502;

// Obj, Int and Text each build one value as a script would pass it; Obj(0) is the null handle.
ScriptValue Obj(uint32_t h) {
  ScriptValue v;
  v.SetObjectHandle(h);
  return v;
}
ScriptValue Int(int32_t i) {
  ScriptValue v;
  v.SetInt(i);
  return v;
}
ScriptValue Text(const char* t) {
  ScriptValue v;
  v.SetString(t);
  return v;
}

// Each test gets a fresh manager and NetNatives. The recorder is declared first, so its message
// handler is installed before the manager exists and removed only after the manager is gone.
class Natives : public ::testing::Test {
protected:
  // NetNatives gets a null first argument and the test's manager. TearDown deletes it before the
  // members are destroyed, so it never outlives the manager.
  void SetUp() override { natives = new NetNatives(nullptr, &manager); }
  void TearDown() override { delete natives; }

  // Finds the native by a linear strcmp over the table and invokes it as the machine does: the
  // NetNatives object, the machine, argument count, argument array and result slot. An unknown
  // name fails the test and yields an empty value.
  ScriptValue Call(const char* name, std::vector<ScriptValue> args = {}) {
    int n;
    const NetNatives::Entry* table = NetNatives::Table(&n);
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(table[i].name, name) == 0) {
        ScriptValue result;
        table[i].callback(natives, program.Machine(), static_cast<int32_t>(args.size()), args.data(), &result);
        return result;
      }
    }
    ADD_FAILURE() << "no native " << name;
    return ScriptValue();
  }
  template <class T>
  T* Resolve(const ScriptValue& v) {
    // Looks the handle up as a connection and then downcasts it, so the result is null both for a
    // handle that no longer resolves and for one of another class.
    return dynamic_cast<T*>(ResolveHandle<NetComponent>(v.Handle(), HandleKind::Connection));
  }

  Recorder recorder;
  NetManager manager;
  NetNatives* natives = nullptr;
  ScriptVM program{nullptr, 0};  // the machine the natives run on
};

TEST_F(Natives, TwentyNativesInTheirOrder) {
  int n;
  const NetNatives::Entry* table = NetNatives::Table(&n);
  // Natives are found by name, but the test also pins the total and a few positions in the table.
  ASSERT_EQ(n, 20);
  EXPECT_STREQ(table[0].name, "LocalServer_Create");
  EXPECT_STREQ(table[8].name, "NetClient_Send");
  EXPECT_STREQ(table[19].name, "GetCurrentIP");
}

TEST_F(Natives, TcpServerAndClientAnswerTheSender) {
  // Port 0 lets the server pick a free port, which NetServer_GetPort then reports.
  ScriptValue server = Call("NetServer_Create", {Int(0), Obj(kServerComp)});
  ASSERT_EQ(server.Type(), SVT_OBJECT);
  ASSERT_NE(server.Handle(), 0u);
  int port = Call("NetServer_GetPort", {server}).Int();
  ASSERT_GT(port, 0);
  ScriptValue client = Call("NetClient_Create", {Text("127.0.0.1"), Int(port), Obj(kClientComp)});
  ASSERT_NE(client.Handle(), 0u);
  EXPECT_EQ(Call("NetClient_GetComponent", {client}).Handle(), kClientComp);

  // The server's handler answers whoever sent the message.
  uint32_t current = 0;
  // Runs inside delivery to the server component, as a handler would. GetCurrentClient then names
  // the server-side connection the message came in on, and sending on it answers the remote
  // client.
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (comp == kServerComp && std::string(msg.At(0)->Text()) == "Question") {
      current = static_cast<uint32_t>(Call("GetCurrentClient").Int());
      ScriptValue r = Call("NetClient_Send", {Obj(current), Text("Answer"), Int(msg.At(1)->Int() + 1),
                                              Text(Call("NetClient_GetDistantIP", {Obj(current)}).Text())});
      // NetClient_Send returns the handle it sent on.
      EXPECT_EQ(r.Int(), static_cast<int32_t>(current));
    }
  };
  // Two "Connect" messages are expected, one to the server component and one to the client
  // component.
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Connect") == 2; }));
  ScriptValue sent = Call("NetClient_Send", {client, Text("Question"), Int(41)});
  EXPECT_EQ(static_cast<uint32_t>(sent.Int()), client.Handle());
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.For(kClientComp).size() == 2; }));
  // Entry 0 is the client's Connect; entry 1 carries 41 + 1 = 42 and the address the server saw
  // for its peer.
  EXPECT_EQ(recorder.For(kClientComp)[1], "s:Answer i:42 s:127.0.0.1");
  EXPECT_NE(current, 0u);
  EXPECT_NE(current, client.Handle()) << "the server side's end, not the script's client";
  EXPECT_GT(Call("NetClient_GetDistantPort", {Obj(current)}).Int(), 0);

  // Rebinding the client to another component.
  Call("NetClient_SetComponent", {client, Obj(777)});
  EXPECT_EQ(Call("NetClient_GetComponent", {client}).Handle(), 777u);

  // Disconnect: "Disconnect" follows, the client goes at the next update.
  EXPECT_EQ(Call("NetClient_Disconnect", {client}).Int(), 0);
  // The client's own Disconnect, carrying its handle, is delivered during the call, before any
  // update.
  EXPECT_EQ(recorder.Count("s:Disconnect o:" + std::to_string(client.Handle())), 1);
  // The second Disconnect, for the server side, arrives only through pumping; by then the client
  // handle no longer resolves.
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Disconnect") == 2; }));
  EXPECT_EQ(Resolve<NetClient>(client), nullptr);
  // A live server's destroy reports 1, and after the next Update nothing is registered.
  EXPECT_EQ(Call("NetServer_Destroy", {server}).Int(), 1);
  manager.Update();
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
}

TEST_F(Natives, NullAndStaleHandlesGetNeutralResults) {
  ScriptValue none = Obj(0);
  ScriptValue stale = Obj(0x00F00001);
  // Both a null handle and one that resolves to nothing must give neutral results: 0, empty text,
  // or port -1. The two natives without a checked result must simply return.
  for (const ScriptValue& v : {none, stale}) {
    EXPECT_EQ(Call("NetServer_Destroy", {v}).Int(), 0);
    EXPECT_EQ(Call("NetClient_Disconnect", {v}).Int(), 0);
    EXPECT_EQ(Call("NetClient_GetComponent", {v}).Handle(), 0u);
    EXPECT_EQ(Call("NetClient_Send", {v, Text("X")}).Int(), 0);
    EXPECT_STREQ(Call("NetClient_GetDistantIP", {v}).Text(), "");
    EXPECT_EQ(Call("NetClient_GetDistantPort", {v}).Int(), -1);
    EXPECT_EQ(Call("NetServer_GetPort", {v}).Int(), 0);
    Call("NetUDPServer_Destructor", {v});
    Call("NetClient_SetComponent", {v, Obj(1)});
  }
  // Too few arguments read as empty values.
  EXPECT_EQ(Call("NetServer_GetPort").Int(), 0);
  EXPECT_EQ(Call("GetCurrentClient").Int(), 0);
  EXPECT_EQ(Call("GetCurrentPort").Int(), 0);
  EXPECT_STREQ(Call("GetCurrentIP").Text(), "");
}

TEST_F(Natives, FailedCreationsLeaveNothingBehind) {
  LogCapture log;
  // A port that a listening socket holds cannot be listened on again.
  uint16_t busy;
  // RawListen keeps a listening socket on a port reported in busy, so creating a server there must
  // fail and register nothing. The socket is closed afterwards.
  int l = RawListen(&busy);
  EXPECT_EQ(Call("NetServer_Create", {Int(busy), Obj(kServerComp)}).Handle(), 0u);
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
  close(l);
  // Unparsable and unresolvable addresses give null; the client is released.
  EXPECT_EQ(Call("NetClient_Create", {Text("1.2.3"), Int(80), Obj(kClientComp)}).Handle(), 0u);
  EXPECT_EQ(Call("NetClient_Create", {Text("no-such-host.invalid"), Int(80), Obj(kClientComp)}).Handle(), 0u);
  // The Update collects whatever the failed creations released, after which the count is 0.
  manager.Update();
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
  // A loopback client without a server is returned unconnected, then goes.
  ScriptValue local = Call("LocalClient_Create", {Int(99), Obj(kClientComp)});
  ASSERT_NE(local.Handle(), 0u);
  // Port 99 has no LocalServer, so the client is handed back unconnected, and one Update removes
  // it.
  EXPECT_FALSE(Resolve<LocalClient>(local)->IsConnected());
  manager.Update();
  EXPECT_EQ(Resolve<LocalClient>(local), nullptr);
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
}

TEST_F(Natives, LoopbackThroughNatives) {
  ScriptValue server = Call("LocalServer_Create", {Int(5), Obj(kServerComp)});
  // A loopback server reports the number it was created with through the same port native a TCP
  // server uses.
  EXPECT_EQ(Call("NetServer_GetPort", {server}).Int(), 5);
  ScriptValue client = Call("LocalClient_Create", {Int(5), Obj(kClientComp)});
  ASSERT_TRUE(Resolve<LocalClient>(client)->IsConnected());
  EXPECT_STREQ(Call("NetClient_GetDistantIP", {client}).Text(), "127.0.0.1");
  Call("NetClient_Send", {client, Text("Hi"), Int(1)});
  // The first Update delivers the queued "Hi" to the server, after its Connect at index 0. The
  // second Update delivers Disconnect to both sides.
  Call("NetClient_Disconnect", {client});  // sent before the close: still delivered
  manager.Update();
  EXPECT_EQ(recorder.For(kServerComp)[1], "s:Hi i:1");
  manager.Update();
  EXPECT_EQ(recorder.Count("s:Disconnect"), 2);
}

TEST_F(Natives, SendCopiesValuesAndReportsWhatCannotGo) {
  ScriptValue server = Call("LocalServer_Create", {Int(6), Obj(kServerComp)});
  ScriptValue client = Call("LocalClient_Create", {Int(6), Obj(kClientComp)});
  const uint8_t bytes[] = {1, 2, 3};
  ScriptValue buffer;
  buffer.SetBuffer(bytes, 3);
  ScriptValue typeName;
  typeName.SetTypeName("Horse");
  ScriptValue fl;
  fl.SetFloat(0.25f);
  EXPECT_NE(Call("NetClient_Send", {client, Text("Mixed"), buffer, fl, typeName, Obj(9)}).Int(), 0);
  manager.Update();
  // Buffer, float and object arrive unchanged, while the type name arrives as int 0.
  EXPECT_EQ(recorder.For(kServerComp).back(), "s:Mixed b:010203 f:0.25 i:0 o:9");
  // A reference has no wire form: nothing goes and the send reports 0.
  ScriptValue ref;
  ref.SetReference(1, REF_GLOBAL);
  // Captures the refusal lines so they stay out of the test output.
  LogCapture log;
  EXPECT_EQ(Call("NetClient_Send", {client, Text("Bad"), ref}).Int(), 0);
  // More values than a message holds.
  std::vector<ScriptValue> many = {client, Text("Many")};
  // The name plus 17 ints makes 18 arguments, one over the limit of 17, so the send reports 0.
  for (int i = 0; i < 17; ++i) many.push_back(Int(i));
  EXPECT_EQ(Call("NetClient_Send", many).Int(), 0);
  manager.Update();
  // The server's last entry is still "Mixed", so neither refused send delivered anything.
  EXPECT_EQ(recorder.For(kServerComp).back(), "s:Mixed b:010203 f:0.25 i:0 o:9");
}

TEST_F(Natives, DestroyingFromItsOwnHandlerIsDeferred) {
  ScriptValue server = Call("NetServer_Create", {Int(0), Obj(kServerComp)});
  int port = Call("NetServer_GetPort", {server}).Int();
  ScriptValue client = Call("NetClient_Create", {Text("127.0.0.1"), Int(port), Obj(kClientComp)});
  recorder.reaction = [&](uint32_t comp, ScriptArgList& msg) {
    if (comp == kServerComp && std::string(msg.At(0)->Text()) == "Quit") {
      // GetCurrentClient gives the server-side connection, and NetServer_Destroy accepts it as
      // well as the server.
      ScriptValue me = Obj(static_cast<uint32_t>(Call("GetCurrentClient").Int()));
      EXPECT_EQ(Call("NetServer_Destroy", {me}).Int(), 1);  // works on any component
      EXPECT_EQ(Call("NetServer_Destroy", {server}).Int(), 1);
      // Both objects are still there while the handler runs.
      EXPECT_NE(Resolve<NetClient>(me), nullptr);
      EXPECT_NE(Resolve<NetServer>(server), nullptr);
    }
  };
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder.Count("s:Connect") == 2; }));
  Call("NetClient_Send", {client, Text("Quit")});
  // "Ignored" follows "Quit" and must never reach the server, whose connection the handler has
  // already destroyed.
  Call("NetClient_Send", {client, Text("Ignored")});
  ASSERT_TRUE(PumpUntil(manager, [&] { return Resolve<NetServer>(server) == nullptr; }));
  ASSERT_TRUE(PumpUntil(manager, [&] { return Resolve<NetClient>(client) == nullptr; }));
  EXPECT_EQ(recorder.Count("s:Ignored"), 0);

  // The same for a UDP server destroyed by the handler of its datagram.
  ScriptValue udp = Call("NetUDPServer_Constructor", {Int(0), Obj(kServerComp)});
  uint16_t udpPort = Resolve<NetUDPServer>(udp)->GetBoundPort();
  ScriptValue sender = Call("NetUDPClient_Constructor", {Text("127.0.0.1"), Int(udpPort)});
  // The UDP client constructor returns an int, not an object, yet that value is still passed to
  // NetClient_Send as the sender.
  EXPECT_EQ(sender.Type(), SVT_INT);
  std::string seenIP;
  int seenPort = -1;
  // Replaces the TCP reaction and runs for any component. It reads the sender's address and port
  // while the datagram is current, then destroys the server.
  recorder.reaction = [&](uint32_t, ScriptArgList&) {
    seenIP = Call("GetCurrentIP").Text();
    seenPort = Call("GetCurrentPort").Int();
    Call("NetUDPServer_Destructor", {udp});
  };
  Call("NetClient_Send", {sender, Text("One")});
  Call("NetClient_Send", {sender, Text("Two")});
  ASSERT_TRUE(PumpUntil(manager, [&] { return Resolve<NetUDPServer>(udp) == nullptr; }));
  EXPECT_EQ(recorder.Count("s:One"), 1);
  // Only the first datagram is delivered; "Two" comes after the destruction was requested.
  EXPECT_EQ(recorder.Count("s:Two"), 0);
  EXPECT_EQ(seenIP, "127.0.0.1");
  EXPECT_GT(seenPort, 0);
  // Outside a delivery there is no current sender, so the IP reads as empty.
  EXPECT_STREQ(Call("GetCurrentIP").Text(), "");
  Call("NetUDPClient_Destructor", {sender});
  manager.Update();
  // Once the UDP client is destructed and one Update has run, nothing is registered.
  EXPECT_EQ(manager.GetRegisteredCount(), 0);
}

TEST_F(Natives, HostName) {
  ScriptValue name = Call("GetHostName");
  EXPECT_EQ(name.Type(), SVT_STRING);
  // The host name must be non-empty and at most 80 characters long.
  EXPECT_GT(std::strlen(name.Text()), 0u);
  EXPECT_LE(std::strlen(name.Text()), 80u);
}

}  // namespace
