// The transfer and synchronisation natives called as the virtual machine
// calls them: holder, argument count, arguments, result.
#include "net/DatabaseSyncNatives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "DatabaseSyncSupport.h"
#include "database/DatabaseManager.h"
#include "net/ComponentList.h"
#include "net/DatabaseSync.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

using namespace synctest;

namespace {

// Wraps a C++ value in a ScriptValue so a test can write a native's argument list inline, as
// Int(1) for the hosting database's handle.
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
// Connection arguments travel as object handles, taken from GetHandle() of a client or server.
ScriptValue Obj(uint32_t h) {
  ScriptValue v;
  v.SetObjectHandle(h);
  return v;
}

class SyncNatives : public ::testing::Test {
protected:
  // The resolver given to the natives at construction, with this fixture as its context: handle 1
  // is the host, handle 2 the copy, and any other number, such as 9 or 0 in the failure cases,
  // resolves to nullptr.
  static DatabaseObject* Lookup(void* context, int32_t handle) {
    auto* self = static_cast<SyncNatives*>(context);
    if (handle == 1) return &self->host;
    if (handle == 2) return &self->copy;
    return nullptr;
  }

  // The host gets the sample tables, while the copy keeps only the same name and stays empty until
  // it receives. A loopback server listens on port 5 and one client connects to it. serverEnd is
  // the server's side of that connection, the first entry of its client list. The ASSERT ends the
  // test here if the connection fails.
  void SetUp() override {
    host.SetName("Game");
    copy.SetName("Game");
    BuildSample(host);
    server = new LocalServer(&manager, nullptr, 0);
    server->Listen(5);
    peer = new LocalClient(&manager, nullptr, 0);
    ASSERT_TRUE(peer->Connect("", 5));
    serverEnd = static_cast<NetClient*>(server->Clients().GetAt(0));
  }

  // Finds the native by name with a linear scan of the table, then calls it the way the machine
  // does: holder, argument count taken from args.size(), the arguments, and a result slot. The
  // slot is preset to 12345, so a native that leaves it unset cannot pass for a 0 or -1 by chance.
  // An empty vector passes a count of 0.
  int32_t Call(const char* name, std::vector<ScriptValue> args) {
    int n;
    const DatabaseSyncNatives::Entry* table = DatabaseSyncNatives::Table(&n);
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(table[i].name, name) == 0) {
        ScriptValue result;
        result.SetInt(12345);
        table[i].callback(&natives, program.Machine(), static_cast<int32_t>(args.size()), args.data(), &result);
        return result.Int();
      }
    }
    // An unknown name fails the test but does not stop it; 0 is returned so the caller can carry
    // on.
    ADD_FAILURE() << "no native " << name;
    return 0;
  }

  NetManager manager;
  Database host;
  Database copy;
  DatabaseSyncNatives natives{&SyncNatives::Lookup, this};
  ScriptVM program{nullptr, 0};  // the machine the natives run on
  LocalServer* server = nullptr;
  LocalClient* peer = nullptr;
  NetClient* serverEnd = nullptr;
};

TEST_F(SyncNatives, SixNativesInTheirOrder) {
  int n;
  const DatabaseSyncNatives::Entry* table = DatabaseSyncNatives::Table(&n);
  ASSERT_EQ(n, 6);
  const char* names[] = {"Database_Send", "Database_Receive", "Database_BeginSynchronize",
                         "Database_SendSynchronization", "Database_ReceiveSynchronization",
                         "Database_KeepColumnHere"};
  for (int i = 0; i < n; ++i) EXPECT_STREQ(table[i].name, names[i]);
}

// Send before the host's BeginSynchronize returns 0 yet registers no client. After it, the same
// Send adds serverEnd. Update carries the bytes across, and the copy's Receive and
// BeginSynchronize make it a client. One changed cell then makes a full round trip.
TEST_F(SyncNatives, AScriptSendsReceivesAndSynchronises) {
  // Sent before synchronising: the connection does not become a client.
  EXPECT_EQ(Call("Database_Send", {Int(1), Text("Partie"), Obj(serverEnd->GetHandle())}), 0);
  EXPECT_EQ(DatabaseSync::GetClients(host), nullptr);
  EXPECT_EQ(Call("Database_BeginSynchronize", {Int(1)}), 0);
  EXPECT_EQ(Call("Database_Send", {Int(1), Text("Partie"), Obj(serverEnd->GetHandle())}), 0);
  manager.Update();
  EXPECT_EQ(Call("Database_Receive", {Int(2), Obj(peer->GetHandle())}), 0);
  EXPECT_EQ(Call("Database_BeginSynchronize", {Int(2)}), 0);
  EXPECT_TRUE(copy.IsClient());
  EXPECT_EQ(DatabaseSync::GetClients(host)->GetCount(), 1);

  host.SetStringData("Ecurie.Nom", ROW_KEY, 1, "Haras");
  EXPECT_EQ(Call("Database_SendSynchronization", {Int(1)}), 0);
  manager.Update();
  EXPECT_EQ(Call("Database_ReceiveSynchronization", {Int(2), Obj(peer->GetHandle())}), 0);
  EXPECT_EQ(Dump(copy), Dump(host));
}

// Each case must return -1 and log its phrase: unresolvable database handles, a listening server
// or a plain int where a stream connection is expected, a Receive with no image yet, no arguments
// at all, and a synchronisation for a copy that is not yet a client.
TEST_F(SyncNatives, BadHandlesGiveMinusOneAndALogLine) {
  LogCapture log;
  struct Case {
    const char* name;
    std::vector<ScriptValue> args;
    const char* logged;
  };
  std::vector<Case> cases;
  cases.push_back({"Database_Send", {Int(9), Text("x"), Obj(serverEnd->GetHandle())}, "names nothing"});
  cases.push_back({"Database_Send", {Int(1), Text("x"), Obj(server->GetHandle())}, "no stream connection"});
  cases.push_back({"Database_Receive", {Int(2), Obj(0)}, "no stream connection"});
  cases.push_back({"Database_Receive", {Int(2), Obj(peer->GetHandle())}, "no database image has arrived"});
  cases.push_back({"Database_BeginSynchronize", {Int(0)}, "names nothing"});
  cases.push_back({"Database_SendSynchronization", {}, "names nothing"});
  cases.push_back({"Database_ReceiveSynchronization", {Int(2), Obj(peer->GetHandle())}, "ignored"});
  cases.push_back({"Database_ReceiveSynchronization", {Int(2), Int(77)}, "no stream connection"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log means each phrase has to come from its own case.
    log.Clear();
    EXPECT_EQ(Call(c.name, c.args), -1);
    EXPECT_NE(log.text.find(c.logged), std::string::npos) << log.text;
  }
  // No failing call may have loaded tables into the copy.
  EXPECT_EQ(copy.GetNumTables(), 0);
}

// Built on a DatabaseManager, the natives resolve handles through it, and a deleted database's
// handle finds nothing.
TEST(SyncNativesWithManager, HandlesOfTheDatabaseManager) {
  NetManager net;
  DatabaseManager manager(&net);
  DatabaseSyncNatives natives(&manager);
  int32_t handle = manager.CreateDatabase("Game");
  EXPECT_EQ(natives.Find(handle), manager.GetDatabase(handle));
  EXPECT_NE(natives.Find(handle), nullptr);
  manager.DeleteDatabase(handle);
  EXPECT_EQ(natives.Find(handle), nullptr);
}

}  // namespace
