// A hosting database and three client copies in one process, linked over
// loopback connections or real TCP on 127.0.0.1, with the test playing the
// scripts' handlers: the host sends its database to every connection that
// arrives; a copy takes "Database_Data" with Receive and BeginSynchronize;
// everybody takes "Database_Sync" with ReceiveSynchronization.
#include "net/DatabaseSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "DatabaseSyncSupport.h"
#include "core/HandleRegistry.h"
#include "net/ComponentList.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "net/NetServer.h"
#include "script/ComponentMessages.h"

using namespace synctest;

namespace {

constexpr uint32_t kHostComp = 1;
constexpr uint32_t kCopyComp = 10;  // copy i is bound to kCopyComp + i

class SyncNetwork {
public:
  explicit SyncNetwork(bool tcp) : tcp_(tcp) {
    SetComponentMessageHandler(&SyncNetwork::Deliver, this);
    host.SetName("Game");
    BuildSample(host);
    host.BeginSynchronize();
    if (tcp_) {
      server_ = new NetServer(&manager, &holder, kHostComp);
      EXPECT_TRUE(server_->Listen(0));
    } else {
      server_ = new LocalServer(&manager, &holder, kHostComp);
      server_->Listen(9);
    }
  }
  ~SyncNetwork() { SetComponentMessageHandler(nullptr, nullptr); }

  // Connects n copies and waits until each has taken the database.
  bool Start(int n) {
    for (int i = 0; i < n; ++i) {
      copies.push_back(std::make_unique<Database>());
      copies.back()->SetName("Game");
      NetClient* link = tcp_ ? new NetClient(&manager, &holder, kCopyComp + i)
                             : new LocalClient(&manager, &holder, kCopyComp + i);
      links.push_back(link);
      if (!link->Connect("127.0.0.1", server_->GetPort())) return false;
    }
    return Settle();
  }

  // Pumps the frames until nothing has moved for a few of them.
  bool Settle() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int quiet = 0;
    while (quiet < 4) {
      if (std::chrono::steady_clock::now() > end) return false;
      int before = handled;
      manager.PollSockets(2);
      manager.Update();
      quiet = handled == before && Idle() ? quiet + 1 : 0;
    }
    return true;
  }

  bool AllEqual() {
    std::string expected = Dump(host);
    bool equal = true;
    for (size_t i = 0; i < copies.size(); ++i) {
      EXPECT_EQ(Dump(*copies[i]), expected) << "copy " << i;
      equal = equal && Dump(*copies[i]) == expected;
    }
    return equal;
  }

  bool SendAll() {
    bool ok = DatabaseSync::SendSynchronization(host, nullptr);
    for (auto& copy : copies) ok = DatabaseSync::SendSynchronization(*copy, nullptr) && ok;
    return ok;
  }

  Table& T(Database& db, const char* name) { return *db.GetDatabaseTableByName(name); }

  NetManager manager;
  NetNatives holder{nullptr, &manager};
  Database host;
  std::vector<std::unique_ptr<Database>> copies;
  std::vector<NetClient*> links;
  std::vector<NetClient*> ends;  // the host's end of each, as they connected
  bool sendOnConnect = true;
  // What every client may write on the host: all of both tables unless a
  // test says otherwise.
  std::vector<const char*> writable = {"Chevaux", "Ecurie"};
  int handled = 0;
  int refused = 0;

private:
  bool Idle() {
    for (uint32_t i = 0; i < manager.GetCapacity(); ++i) {
      auto* c = dynamic_cast<NetClient*>(manager.GetSlot(i));
      if (c && (c->GetQueuedLength() > 0 || c->GetBufferedLength() > 0)) return false;
    }
    return true;
  }

  static int Deliver(uint32_t component, ScriptArgList& message, MessageOrigin, void* context) {
    auto* self = static_cast<SyncNetwork*>(context);
    std::string name = message.At(0)->Text();
    Database* db = component == kHostComp ? &self->host : self->copies[component - kCopyComp].get();
    auto* connection = dynamic_cast<NetClient*>(
        ResolveHandle<NetComponent>(self->holder.GetCurrentClient(), HandleKind::Connection));
    if (name == "Connect" && component == kHostComp && self->sendOnConnect) {
      auto* accepted = dynamic_cast<NetClient*>(
          ResolveHandle<NetComponent>(message.At(1)->Handle(), HandleKind::Connection));
      EXPECT_TRUE(DatabaseSync::Send(self->host, accepted, "Game", 1));
      self->ends.push_back(accepted);
      for (const char* table : self->writable)
        EXPECT_TRUE(DatabaseSync::AllowClientWrite(self->host, accepted, table, 0)) << table;
    } else if (name == "Database_Data") {
      EXPECT_TRUE(DatabaseSync::Receive(*db, connection));
      db->BeginSynchronize();
    } else if (name == "Database_Sync") {
      if (!DatabaseSync::ReceiveSynchronization(*db, connection)) ++self->refused;
    } else {
      return 1;
    }
    ++self->handled;
    return 1;
  }

  bool tcp_;
  NetServer* server_ = nullptr;
};

class Transports : public ::testing::TestWithParam<bool> {};

TEST_P(Transports, EveryCopyEndsEqualAfterChangesOnEverySide) {
  SyncNetwork net(GetParam());
  ASSERT_TRUE(net.Start(3));
  ASSERT_EQ(DatabaseSync::GetClients(net.host)->GetCount(), 3);
  for (auto& copy : net.copies) EXPECT_TRUE(copy->IsClient());
  EXPECT_TRUE(net.AllEqual());

  // Round one: adds, edits and deletes on the host and on every copy.
  Database& host = net.host;
  Database& c0 = *net.copies[0];
  Database& c1 = *net.copies[1];
  Database& c2 = *net.copies[2];
  host.SetIntData("Chevaux.Age", ROW_KEY, 1, 9);
  int32_t row = net.T(host, "Chevaux").AddRow(0);
  net.T(host, "Chevaux").GetColumn(1)->SetString(row, "Hote");
  net.T(host, "Chevaux").DeleteRow(6, ROW_KEY);
  host.SetIntData("Ecurie.Budget", ROW_KEY, 2, 500);
  c0.SetStringData("Chevaux.Nom", ROW_KEY, 2, "Zero");
  c0.SetListSizeData("Chevaux.Gains_ilist", ROW_KEY, 3, 3);
  c0.SetListIntData("Chevaux.Gains_ilist", ROW_KEY, 3, 2, 42);
  net.T(c0, "Chevaux").DeleteRow(5, ROW_KEY);
  c1.SetFloatData("Chevaux.Forme", ROW_KEY, 4, 2.5f);
  c1.SetListFloatData("Chevaux.Cotes_flist", ROW_KEY, 1, 0, 7.75f);
  row = net.T(c2, "Ecurie").AddRow(0);
  net.T(c2, "Ecurie").GetColumn(1)->SetString(row, "Nouvelle");
  net.T(c2, "Ecurie").GetColumn(2)->SetInt(row, 77);
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(net.refused, 0);
  EXPECT_TRUE(net.AllEqual());
  // A client's changes reached the host and the other clients.
  EXPECT_STREQ(c2.GetStringData("Chevaux.Nom", ROW_KEY, 2), "Zero");
  EXPECT_EQ(c1.GetListIntData("Chevaux.Gains_ilist", ROW_KEY, 3, 2), 42);
  EXPECT_EQ(net.T(c1, "Chevaux").KeyToRow(5), -1);
  EXPECT_STREQ(c0.GetStringData("Ecurie.Nom", ROW_KEY, 4), "Nouvelle");
  EXPECT_FLOAT_EQ(c2.GetListFloatData("Chevaux.Cotes_flist", ROW_KEY, 1, 0), 7.75f);
  EXPECT_STREQ(c1.GetStringData("Chevaux.Nom", ROW_KEY, 7), "Hote");
  EXPECT_EQ(net.T(c2, "Chevaux").KeyToRow(6), -1);

  // Round two: a copy deletes a row and then adds one, which takes the
  // freed key; the host and another copy edit.
  net.T(c1, "Chevaux").DeleteRow(1, ROW_KEY);
  row = net.T(c1, "Chevaux").AddRow(0);
  EXPECT_EQ(net.T(c1, "Chevaux").RowToKey(row), 1);
  net.T(c1, "Chevaux").GetColumn(2)->SetInt(row, 1);
  host.SetIntData("Chevaux.Age", ROW_KEY, 3, 33);
  c2.SetIntData("Ecurie.Budget", ROW_KEY, 4, 78);
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  // The new row of key 1 replaced the old one whole, not only its age.
  EXPECT_STREQ(c0.GetStringData("Chevaux.Nom", ROW_KEY, 1), "");
  EXPECT_EQ(c0.GetListSizeData("Chevaux.Cotes_flist", ROW_KEY, 1), 0);

  // Nothing pending: nothing more travels.
  int before = net.handled;
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(net.handled, before);
}

INSTANTIATE_TEST_SUITE_P(DatabaseSync, Transports, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Loopback"; });

TEST(DatabaseSync, TheServersRowWinsInTheSameRound) {
  SyncNetwork net(false);
  ASSERT_TRUE(net.Start(3));
  Database& host = net.host;
  Database& c0 = *net.copies[0];

  // The client's delta reaches the host while the host's change is pending.
  host.SetIntData("Chevaux.Age", ROW_KEY, 2, 20);
  c0.SetIntData("Chevaux.Age", ROW_KEY, 2, 30);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(c0.GetIntData("Chevaux.Age", ROW_KEY, 2), 20);

  // The host's delta reaches the client while the client's change is pending.
  host.SetIntData("Chevaux.Age", ROW_KEY, 3, 21);
  c0.SetIntData("Chevaux.Age", ROW_KEY, 3, 31);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(host, nullptr));
  ASSERT_TRUE(net.Settle());
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(host.GetIntData("Chevaux.Age", ROW_KEY, 3), 21);

  // A client deletes a row the host changed; another adds a row under the
  // key the host has just given its own new row.
  host.SetIntData("Chevaux.Age", ROW_KEY, 5, 55);
  net.T(*net.copies[1], "Chevaux").DeleteRow(5, ROW_KEY);
  int32_t row = net.T(host, "Chevaux").AddRow(0);
  net.T(host, "Chevaux").GetColumn(1)->SetString(row, "Hote");
  row = net.T(*net.copies[2], "Chevaux").AddRow(0);
  net.T(*net.copies[2], "Chevaux").GetColumn(3)->SetFloat(row, 9.5f);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(*net.copies[1], nullptr));
  ASSERT_TRUE(DatabaseSync::SendSynchronization(*net.copies[2], nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(net.copies[1]->GetIntData("Chevaux.Age", ROW_KEY, 5), 55);
  EXPECT_STREQ(net.copies[2]->GetStringData("Chevaux.Nom", ROW_KEY, 7), "Hote");
  EXPECT_FLOAT_EQ(net.copies[2]->GetFloatData("Chevaux.Forme", ROW_KEY, 7), 0.0f);

  // Deltas that crossed on the way end the same everywhere.
  host.SetIntData("Chevaux.Age", ROW_KEY, 4, 22);
  c0.SetIntData("Chevaux.Age", ROW_KEY, 4, 32);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(host, nullptr));
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
}

// The host and a client change the same row in different columns in one
// round: each keeps the other's column, and every copy ends the same.
TEST(DatabaseSync, SameRowDifferentColumnsMeetInOneRound) {
  SyncNetwork net(false);
  ASSERT_TRUE(net.Start(2));
  Database& host = net.host;
  Database& c0 = *net.copies[0];
  host.SetIntData("Ecurie.Budget", ROW_KEY, 2, 4321);
  c0.SetStringData("Ecurie.Nom", ROW_KEY, 2, "Client");
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_STREQ(host.GetStringData("Ecurie.Nom", ROW_KEY, 2), "Client");
  EXPECT_EQ(c0.GetIntData("Ecurie.Budget", ROW_KEY, 2), 4321);

  // The host changed the client's column in another row: the column travels
  // from the host, whose value of the shared row wins; still all equal.
  host.SetIntData("Ecurie.Budget", ROW_KEY, 1, 11);
  host.SetStringData("Ecurie.Nom", ROW_KEY, 3, "Hote");
  c0.SetStringData("Ecurie.Nom", ROW_KEY, 1, "Perdu");
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(c0.GetIntData("Ecurie.Budget", ROW_KEY, 1), 11);
  EXPECT_STREQ(net.copies[1]->GetStringData("Ecurie.Nom", ROW_KEY, 3), "Hote");

  // Nothing is left pending anywhere.
  int before = net.handled;
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(net.handled, before);
  EXPECT_TRUE(net.AllEqual());
}

TEST(DatabaseSync, AFailedSendKeepsTheChanges) {
  SyncNetwork net(false);
  ASSERT_TRUE(net.Start(2));
  Database& c0 = *net.copies[0];
  Table& horses = net.T(c0, "Chevaux");
  LogCapture log;

  // The message cannot be encoded: nothing is committed.
  c0.SetIntData("Chevaux.Age", ROW_KEY, 2, 40);
  c0.SetName(std::string(3000, 'x').c_str());
  EXPECT_FALSE(DatabaseSync::SendSynchronization(c0, nullptr));
  EXPECT_NE(log.text.find("Database xxxx"), std::string::npos);
  EXPECT_EQ(horses.GetModifiedCount(), 1);
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(net.host.GetIntData("Chevaux.Age", ROW_KEY, 2), 3);
  c0.SetName("Game");
  EXPECT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  EXPECT_EQ(horses.GetModifiedCount(), 0);
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(net.copies[1]->GetIntData("Chevaux.Age", ROW_KEY, 2), 40);

  // The same on the host, with a deletion and an addition pending.
  net.host.SetName(std::string(3000, 'y').c_str());
  net.T(net.host, "Ecurie").AddRow(0);
  net.T(net.host, "Ecurie").DeleteRow(1, ROW_KEY);
  EXPECT_FALSE(DatabaseSync::SendSynchronization(net.host, nullptr));
  EXPECT_EQ(net.T(net.host, "Ecurie").GetDeletedCount(), 1);
  EXPECT_EQ(net.T(net.host, "Ecurie").GetAddedCount(), 1);
  net.host.SetName("Game");
  EXPECT_TRUE(DatabaseSync::SendSynchronization(net.host, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());

  // The server connection is gone: the changes stay pending.
  net.links[0]->Close(0);
  ASSERT_TRUE(net.Settle());
  c0.SetIntData("Chevaux.Age", ROW_KEY, 3, 41);
  log.Clear();
  EXPECT_FALSE(DatabaseSync::SendSynchronization(c0, nullptr));
  EXPECT_NE(log.text.find("the server connection is gone"), std::string::npos);
  EXPECT_EQ(horses.GetModifiedCount(), 1);
  // The host lost that client: it no longer holds back the host's exchanges.
  net.host.SetIntData("Chevaux.Age", ROW_KEY, 4, 44);
  EXPECT_TRUE(DatabaseSync::SendSynchronization(net.host, nullptr));
  EXPECT_EQ(DatabaseSync::GetClients(net.host)->GetCount(), 1);
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(net.copies[1]->GetIntData("Chevaux.Age", ROW_KEY, 4), 44);
}

TEST(DatabaseSync, ADeltaFromAConnectionThatIsNotThePeerIsIgnored) {
  SyncNetwork net(false);
  ASSERT_TRUE(net.Start(1));
  // A stranger connects without being sent the database.
  net.sendOnConnect = false;
  auto* stranger = new LocalClient(&net.manager, nullptr, 0);
  ASSERT_TRUE(stranger->Connect("", 9));
  ASSERT_TRUE(net.Settle());
  NetClient* strangerEnd = nullptr;
  ComponentList* clients = DatabaseSync::GetClients(net.host);
  ASSERT_EQ(clients->GetCount(), 1);
  for (uint32_t i = 0; i < net.manager.GetCapacity(); ++i) {
    auto* c = dynamic_cast<LocalClient*>(net.manager.GetSlot(i));
    if (c && c->GetPeer() == stranger) strangerEnd = c;
  }
  ASSERT_NE(strangerEnd, nullptr);

  // A genuine delta, taken from the wire of the copy's own server connection.
  net.host.SetIntData("Chevaux.Age", ROW_KEY, 1, 99);
  net.copies[0]->SetIntData("Chevaux.Age", ROW_KEY, 2, 98);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(net.host, nullptr));
  // No handler takes the message: the block waits at the copy's end.
  SetComponentMessageHandler(nullptr, nullptr);
  net.manager.Update();
  ASSERT_NE(net.links[0]->GetRawBlock(), nullptr);
  std::vector<uint8_t> delta(net.links[0]->GetRawBlock(), net.links[0]->GetRawBlock() + net.links[0]->GetRawBlockSize());
  std::string copyBefore = Dump(*net.copies[0]);
  std::string hostBefore = Dump(net.host);

  LogCapture log;
  stranger->ParseStream(RawBlockRecord(delta).data(), static_cast<uint32_t>(delta.size() + 6));
  EXPECT_FALSE(DatabaseSync::ReceiveSynchronization(*net.copies[0], stranger));
  EXPECT_NE(log.text.find("ignored, it is not its server"), std::string::npos);
  strangerEnd->ParseStream(RawBlockRecord(delta).data(), static_cast<uint32_t>(delta.size() + 6));
  EXPECT_FALSE(DatabaseSync::ReceiveSynchronization(net.host, strangerEnd));
  EXPECT_NE(log.text.find("ignored, it is not one of its clients"), std::string::npos);
  EXPECT_EQ(Dump(*net.copies[0]), copyBefore);
  EXPECT_EQ(Dump(net.host), hostBefore);

  // From its own server the same delta is taken.
  EXPECT_TRUE(DatabaseSync::ReceiveSynchronization(*net.copies[0], net.links[0]));
  EXPECT_EQ(net.copies[0]->GetIntData("Chevaux.Age", ROW_KEY, 1), 99);
  EXPECT_EQ(net.copies[0]->GetIntData("Chevaux.Age", ROW_KEY, 2), 98);  // its own change stays pending
}

// A host takes from a client's delta only what it allowed that client to
// write, nothing by default: a client that writes another stable's budget,
// renames a horse, adds and deletes rows changes nothing on the host, one
// line says so, and the client is sent the host's rows back. What it was
// allowed (a cell of its own stable, a whole row) is taken and reaches the
// other clients; the rest of the same delta is refused.
TEST(DatabaseSyncClientWrites, AHostTakesOnlyWhatTheClientWasAllowedToWrite) {
  SyncNetwork net(false);
  net.writable.clear();
  ASSERT_TRUE(net.Start(2));
  ASSERT_EQ(net.ends.size(), 2u);
  Database& host = net.host;
  Database& c0 = *net.copies[0];
  const std::string before = Dump(host);
  LogCapture log;
  c0.SetIntData("Ecurie.Budget", ROW_KEY, 1, 7);
  c0.SetStringData("Chevaux.Nom", ROW_KEY, 2, "Pris");
  int32_t row = net.T(c0, "Chevaux").AddRow(0);
  net.T(c0, "Chevaux").GetColumn(2)->SetInt(row, 1);
  net.T(c0, "Ecurie").DeleteRow(3, ROW_KEY);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_EQ(Dump(host), before);
  EXPECT_TRUE(net.AllEqual());
  EXPECT_NE(log.text.find("may not write "), std::string::npos) << log.text;
  // Three cells: the budget, and horse 2's name and age (the added row's
  // age makes the column travel for every sent row).
  EXPECT_NE(log.text.find(": 3 cells, 1 added rows and 1 deleted rows of its synchronisation are refused"),
            std::string::npos)
      << log.text;

  // Allowed: the budget of its own stable (row 2) and horse 4 whole.
  ASSERT_TRUE(DatabaseSync::AllowClientWrite(host, net.ends[0], "Ecurie.Budget", 2));
  ASSERT_TRUE(DatabaseSync::AllowClientWrite(host, net.ends[0], "Chevaux", 4));
  c0.SetIntData("Ecurie.Budget", ROW_KEY, 2, 4321);
  c0.SetIntData("Ecurie.Budget", ROW_KEY, 1, 7);
  c0.SetStringData("Ecurie.Nom", ROW_KEY, 2, "Prise");
  c0.SetStringData("Chevaux.Nom", ROW_KEY, 4, "Quatre");
  c0.SetIntData("Chevaux.Age", ROW_KEY, 4, 9);
  net.T(c0, "Chevaux").DeleteRow(5, ROW_KEY);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(c0, nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(host.GetIntData("Ecurie.Budget", ROW_KEY, 2), 4321);
  EXPECT_STREQ(host.GetStringData("Chevaux.Nom", ROW_KEY, 4), "Quatre");
  EXPECT_EQ(net.copies[1]->GetIntData("Chevaux.Age", ROW_KEY, 4), 9);
  EXPECT_EQ(host.GetIntData("Ecurie.Budget", ROW_KEY, 1), 1000);
  EXPECT_STREQ(host.GetStringData("Ecurie.Nom", ROW_KEY, 2), "Bel Air");
  EXPECT_NE(net.T(host, "Chevaux").KeyToRow(5), -1);
  // The other client was allowed nothing.
  log.Clear();
  net.copies[1]->SetIntData("Ecurie.Budget", ROW_KEY, 2, 1);
  ASSERT_TRUE(DatabaseSync::SendSynchronization(*net.copies[1], nullptr));
  ASSERT_TRUE(net.Settle());
  EXPECT_TRUE(net.AllEqual());
  EXPECT_EQ(host.GetIntData("Ecurie.Budget", ROW_KEY, 2), 4321);
  EXPECT_NE(log.text.find("may not write Ecurie.Budget of row 2"), std::string::npos) << log.text;

  // Nothing is allowed that names no table or column, to a connection that
  // is not a client, or on a database that is not a server.
  const struct {
    Database* db;
    NetClient* client;
    const char* path;
    int32_t key;
  } bad[] = {{&host, net.ends[0], "Joueurs", 0},       {&host, net.ends[0], "Ecurie.Tresor", 0},
             {&host, net.ends[0], "Ecurie.", 0},       {&host, net.ends[0], "Ecurie.ID", 0},
             {&host, net.ends[0], "Ecurie", -1},       {&host, net.ends[0], nullptr, 0},
             {&host, net.links[0], "Ecurie", 0},       {&host, nullptr, "Ecurie", 0},
             {net.copies[0].get(), net.links[0], "Ecurie", 0}};
  for (const auto& c : bad)
    EXPECT_FALSE(DatabaseSync::AllowClientWrite(*c.db, c.client, c.path, c.key)) << (c.path ? c.path : "null");
}

// Columns the host keeps to itself (the players' password hashes): the
// image each copy receives holds them empty, the host's changes to them do
// not travel, and a copy's delta cannot write them on the host. The other
// columns of the same rows keep in step as ever.
TEST(DatabaseSyncKeptColumns, NeverLeaveTheHostNorComeBackFromACopy) {
  SyncNetwork net(true);
  net.host.KeepColumnHere("Chevaux.Nom");
  net.host.KeepColumnHere("Chevaux.Gains_ilist");
  ASSERT_TRUE(net.Start(2));
  Database& host = net.host;
  Database& copy = *net.copies[0];
  for (int32_t key = 1; key <= 6; ++key) {
    EXPECT_STREQ(copy.GetStringData("Chevaux.Nom", ROW_KEY, key), "") << key;
    EXPECT_EQ(copy.GetListSizeData("Chevaux.Gains_ilist", ROW_KEY, key), 0) << key;
    EXPECT_EQ(copy.GetIntData("Chevaux.Age", ROW_KEY, key), host.GetIntData("Chevaux.Age", ROW_KEY, key)) << key;
  }
  EXPECT_STREQ(host.GetStringData("Chevaux.Nom", ROW_KEY, 3), "Comete");

  // The host's change of a kept cell stays on the host; the age beside it
  // travels.
  host.SetStringData("Chevaux.Nom", ROW_KEY, 2, "Secret");
  host.SetIntData("Chevaux.Age", ROW_KEY, 2, 40);
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_STREQ(copy.GetStringData("Chevaux.Nom", ROW_KEY, 2), "");
  EXPECT_EQ(copy.GetIntData("Chevaux.Age", ROW_KEY, 2), 40);

  // A copy writes a kept cell: the host does not take it (nor pass it on).
  LogCapture log;
  copy.SetStringData("Chevaux.Nom", ROW_KEY, 3, "Taken");
  copy.SetIntData("Chevaux.Age", ROW_KEY, 3, 41);
  ASSERT_TRUE(net.SendAll());
  ASSERT_TRUE(net.Settle());
  EXPECT_STREQ(host.GetStringData("Chevaux.Nom", ROW_KEY, 3), "Comete");
  EXPECT_EQ(host.GetIntData("Chevaux.Age", ROW_KEY, 3), 41);
  EXPECT_STREQ(net.copies[1]->GetStringData("Chevaux.Nom", ROW_KEY, 3), "");
  EXPECT_NE(log.text.find("column Chevaux.Nom is kept on this machine, its values are skipped"), std::string::npos)
      << log.text;

  // A saved file keeps them: only what leaves the machine is emptied.
  Database reloaded;
  const std::string file = testing::TempDir() + "kept_columns.bdb";
  ASSERT_TRUE(host.Save(file.c_str(), 1));
  ASSERT_TRUE(reloaded.Load(file.c_str()));
  EXPECT_STREQ(reloaded.GetStringData("Chevaux.Nom", ROW_KEY, 2), "Secret");
  EXPECT_EQ(reloaded.GetListSizeData("Chevaux.Gains_ilist", ROW_KEY, 3), 2);
}

}  // namespace
