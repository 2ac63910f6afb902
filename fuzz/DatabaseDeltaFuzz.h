#pragma once
// Hands arbitrary bytes to the synchronisation of a client copy and of a
// server, as the raw block that arrived on the connection between them. A
// delta that is refused must leave the database as it was; one that is taken
// must leave every table's keys, rows and row states consistent. Any broken
// promise traps. Shared by the fuzz target and the test that runs it over
// damaged real deltas.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Database.h"
#include "database/Table.h"
#include "database/TableText.h"
#include "net/ComponentList.h"
#include "net/DatabaseSync.h"
#include "net/LocalClient.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"

namespace deltafuzz {

// A loopback connection: peer is the client's end, end the server's.
struct Rig {
  NetManager manager;
  LocalServer* server;
  LocalClient* peer;
  NetClient* end;
  Rig() {
    server = new LocalServer(&manager, nullptr, 0);
    server->Listen(1);
    peer = new LocalClient(&manager, nullptr, 0);
    peer->Connect("", 1);
    end = static_cast<NetClient*>(server->Clients().GetAt(0));
  }
};

// "T" and "Options", each with a column of every type and three rows.
inline void BuildTarget(Database& db) {
  const char* tables[] = {"T", "Options"};
  for (int32_t t = 0; t < 2; ++t) {
    Table* table = db.AddTable(tables[t], t + 1);
    table->CreateColumns(6);
    table->SetMaxColumnId(6);
    const char* names[] = {"ID", "V", "F", "S", "L", "FL"};
    const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING, COLUMN_INT_LIST, COLUMN_FLOAT_LIST};
    for (int32_t c = 0; c < 6; ++c) {
      table->SetColumnName(c, names[c]);
      table->SetColumnType(c, types[c]);
      table->SetColumnId(c, c);
    }
    for (int32_t r = 0; r < 3; ++r) {
      int32_t row = table->AddRow(0);
      table->GetColumn(1)->SetInt(row, r * 7);
      table->GetColumn(3)->SetString(row, "text");
      table->GetColumn(4)->SetListSize(row, r);
    }
  }
}

inline std::string Describe(Database& db) {
  std::string out;
  for (int32_t i = 0; i < db.GetNumTables(); ++i) AppendTableText(*db.GetTable(i), out);
  return out;
}

// Keys map to their rows and back, and the state counters match the states.
inline void CheckTables(Database& db) {
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    Table& table = *db.GetDatabaseTable(i);
    for (int32_t row = 0; row < table.GetNumRows(); ++row) {
      int32_t key = table.RowToKey(row);
      if (key != -1 && table.KeyToRow(key) != row) __builtin_trap();
    }
    int32_t counts[5] = {};
    for (int32_t key = 0; key < table.GetStateCount(); ++key) ++counts[table.GetRowState(key) % 5];
    if (db.IsSynchronizing() && (counts[ROW_STATE_ADDED] != table.GetAddedCount() ||
                                 counts[ROW_STATE_DELETED] != table.GetDeletedCount() ||
                                 counts[ROW_STATE_MODIFIED] != table.GetModifiedCount()))
      __builtin_trap();
  }
}

inline void Arrive(NetClient* at, const uint8_t* data, size_t size) {
  std::vector<uint8_t> record = {0xFE, 0xFF};
  uint32_t total = static_cast<uint32_t>(size + 6);
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(total >> (8 * i)));
  record.insert(record.end(), data, data + size);
  at->ParseStream(record.data(), static_cast<uint32_t>(record.size()));
}

inline void Receive(Database& db, NetClient* at, const uint8_t* data, size_t size) {
  std::string before = Describe(db);
  Arrive(at, data, size);
  if (!DatabaseSync::ReceiveSynchronization(db, at) && Describe(db) != before) __builtin_trap();
  CheckTables(db);
}

inline void Run(Rig& rig, const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return;
  // A client with a change of its own pending.
  Database client;
  BuildTarget(client);
  client.SetServerConnection(rig.peer->GetHandle());
  client.BeginSynchronize();
  client.SetIntData("T.V", ROW_KEY, 2, 5);
  Receive(client, rig.peer, data, size);

  // A server with that connection as its client and a change pending.
  Database server;
  BuildTarget(server);
  server.BeginSynchronize();
  if (!DatabaseSync::Send(server, rig.end, "fuzz", 0)) __builtin_trap();
  server.GetDatabaseTableByName("Options")->DeleteRow(1, ROW_KEY);
  server.SetIntData("T.V", ROW_KEY, 3, 9);
  Receive(server, rig.end, data, size);
  rig.manager.Update();
}

}  // namespace deltafuzz
