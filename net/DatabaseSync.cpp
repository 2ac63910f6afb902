#include "net/DatabaseSync.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "database/Column.h"
#include "database/Database.h"
#include "database/Table.h"
#include "net/ComponentList.h"
#include "net/DatabaseDelta.h"
#include "net/NetClient.h"
#include "script/ScriptArgList.h"

namespace {

// What a server allows one client to write: the cells of a column (empty:
// whole rows, their addition and deletion too) of one row (key) or of
// every row (key 0).
struct ClientWrite {
  const Table* table;
  std::string column;
  int32_t key;
};
using ClientWrites = std::vector<ClientWrite>;

// What a database keeps for its exchanges.
class SyncState : public DatabaseAttachment {
public:
  ComponentList clients{nullptr};
  DeltaResendMap resend;
  // By client connection handle; a client's entry is emptied whenever it
  // is sent the database, so a handle used again starts with nothing.
  std::map<uint32_t, ClientWrites> writes;
};

// Whether writes allow the column (null: the whole row) of the row key.
bool MayWrite(const ClientWrites& writes, const Table& table, const Column* column, int32_t key) {
  for (const ClientWrite& w : writes) {
    if (w.table != &table || (w.key != 0 && w.key != key)) continue;
    if (w.column.empty() || (column != nullptr && w.column == column->GetName())) return true;
  }
  return false;
}

// What a client's delta held that it was not allowed to write.
struct Refused {
  int32_t cells = 0;
  int32_t added = 0;
  int32_t deleted = 0;
  std::string first;  // the first of them, "Table.Column of row N"
  void Note(int32_t* count, const Table& table, const char* column, int32_t key) {
    ++*count;
    if (!first.empty()) return;
    first = std::string(table.GetName()) + (column != nullptr ? std::string(".") + column : std::string()) +
            " of row " + std::to_string(key);
  }
};

SyncState* StateOf(Database& db, bool create) {
  auto* state = dynamic_cast<SyncState*>(db.GetAttachment());
  if (!state && create) {
    state = new SyncState;
    db.SetAttachment(state);
  }
  return state;
}

bool IsServerSide(Database& db) { return db.IsSynchronizing() && !db.IsClient(); }

// A connection that can still take bytes.
bool IsLive(NetClient* client) { return client && client->IsOpen() && !client->IsClosing(); }

// Sends a raw block and then the message (name, text) on client; true when
// both went out on a connection that is still open.
bool SendBlockAndMessage(NetClient* client, const uint8_t* data, size_t size, const char* message,
                         const char* text) {
  if (!IsLive(client) || size > UINT32_MAX) return false;
  uint32_t errors = client->GetStats().errors;
  client->SendRawBlock(data, static_cast<uint32_t>(size));
  if (!IsLive(client) || client->GetStats().errors != errors) return false;
  ScriptArgList list;
  list.At(0)->SetString(message);
  list.At(1)->SetString(text ? text : "");
  list.SetCount(2);
  if (client->Send(list) < 0) return false;
  return IsLive(client);
}

// What a server was about to send of one table when a client's delta
// arrived: the keys it had changed (added or modified, or to be sent whole)
// and the columns its delta carries for them. In those cells the server's
// values win; the client's other columns of the same rows are taken, so
// that both copies end with the same bytes.
struct ServerTableRound {
  std::set<int32_t> rows;
  std::set<const Column*> columns;
  bool whole = false;  // every column travels (rows sent whole)
};
using ServerRound = std::map<const Table*, ServerTableRound>;

ServerRound PendingRows(Database& db, SyncState* state) {
  ServerRound round;
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    Table* table = db.GetDatabaseTable(i);
    ServerTableRound& pending = round[table];
    if (table->HasChanges()) {
      for (int32_t key = 1; key < table->GetStateCount(); ++key) {
        int32_t s = table->GetRowState(key);
        if (s == ROW_STATE_ADDED || s == ROW_STATE_MODIFIED) pending.rows.insert(key);
      }
    }
    if (state) {
      auto it = state->resend.find(table->GetName());
      if (it != state->resend.end()) {
        pending.rows.insert(it->second.begin(), it->second.end());
        pending.whole = pending.whole || !it->second.empty();
      }
    }
    for (int32_t c = 1; c < table->GetNumColumns(); ++c)
      if (table->GetColumn(c)->IsModified()) pending.columns.insert(table->GetColumn(c));
  }
  return round;
}

void WriteCell(Column& column, const DeltaColumn& values, size_t r, int32_t row, bool mark) {
  const bool noMark = !mark;
  switch (values.type) {
    case COLUMN_INT:
      column.SetInt(row, static_cast<int32_t>(values.words[r]), noMark);
      break;
    case COLUMN_FLOAT: {
      float f;
      std::memcpy(&f, &values.words[r], 4);
      column.SetFloat(row, f, noMark);
      break;
    }
    case COLUMN_STRING:
      column.SetString(row, values.texts[r].c_str(), noMark);
      break;
    case COLUMN_INT_LIST:
    case COLUMN_FLOAT_LIST: {
      const std::vector<uint32_t>& list = values.lists[r];
      column.SetListSize(row, static_cast<int32_t>(list.size()), noMark);
      for (size_t i = 0; i < list.size(); ++i) {
        if (values.type == COLUMN_INT_LIST) {
          column.SetListInt(row, static_cast<int32_t>(i), static_cast<int32_t>(list[i]), noMark);
        } else {
          float f;
          std::memcpy(&f, &list[i], 4);
          column.SetListFloat(row, static_cast<int32_t>(i), f, noMark);
        }
      }
      break;
    }
    default:
      break;
  }
}

// skip: columns left as they are (null: none).
void WriteRow(const DeltaTable& delta, size_t r, int32_t row, bool mark,
              const std::set<const Column*>* skip = nullptr) {
  for (const DeltaColumn& values : delta.columns)
    if (!skip || !skip->count(values.column)) WriteCell(*values.column, values, r, row, mark);
}

// A client (or a database that does not synchronise) takes the delta of its
// server as it is: deletions, then additions, then values, none of them
// marked. A repeated addition or deletion is no error.
void ApplyFromServer(Database& db, const DatabaseDelta& delta) {
  db.SetApplyingDelta(true);
  for (const DeltaTable& t : delta.Tables()) {
    Table& table = *t.table;
    for (int32_t key : t.deleted)
      if (table.KeyToRow(key) >= 0) table.DeleteRow(key, ROW_KEY);
    table.DeleteNow();
    for (int32_t key : t.added)
      if (table.KeyToRow(key) < 0 && table.AddRow(key) < 0)
        Log("Database %s: row %d of %s could not be added\n", db.GetName(), key, table.GetName());
    for (size_t r = 0; r < t.keys.size(); ++r) {
      int32_t row = table.KeyToRow(t.keys[r]);
      if (row >= 0) WriteRow(t, r, row, false);
    }
  }
  db.SetApplyingDelta(false);
}

// A server takes what a client was allowed to write of its delta as its
// own changes (marked, so they reach every client), except in the cells
// where its own changes of this round win. What the client was not allowed
// to write is refused whole: the server's rows it touched are sent back to
// it whole, a row the server does not have as deleted.
void ApplyFromClient(Database& db, const DatabaseDelta& delta, const ServerRound& round, SyncState& state,
                     const ClientWrites& writes, Refused& refused) {
  for (const DeltaTable& t : delta.Tables()) {
    Table& table = *t.table;
    static const ServerTableRound kNone;
    auto found = round.find(&table);
    const ServerTableRound& pending = found == round.end() ? kNone : found->second;
    const std::set<int32_t>& serverRows = pending.rows;
    std::set<int32_t>& resend = state.resend[table.GetName()];
    // Rows the client wrote where it may not: sent back once the rest is taken.
    std::set<int32_t> takeBack;
    for (int32_t key : t.deleted) {
      if (!MayWrite(writes, table, nullptr, key)) {
        refused.Note(&refused.deleted, table, nullptr, key);
        takeBack.insert(key);
      } else if (table.KeyToRow(key) < 0) {
        continue;
      } else if (serverRows.count(key)) {
        resend.insert(key);  // the server's row stays; the client gets it back
      } else {
        table.DeleteRow(key, ROW_KEY);
      }
    }
    for (int32_t key : t.added) {
      if (table.KeyToRow(key) >= 0)
        resend.insert(key);  // the key is the server's: its row replaces the client's
      else if (!MayWrite(writes, table, nullptr, key)) {
        refused.Note(&refused.added, table, nullptr, key);
        takeBack.insert(key);
      } else if (table.AddRow(key) < 0) {
        Log("Database %s: row %d of %s could not be added\n", db.GetName(), key, table.GetName());
      }
    }
    for (size_t r = 0; r < t.keys.size(); ++r) {
      int32_t key = t.keys[r];
      if (resend.count(key) || takeBack.count(key)) continue;
      const bool conflict = serverRows.count(key) != 0;
      if (conflict && pending.whole) continue;
      int32_t row = table.KeyToRow(key);
      if (row < 0) continue;
      // Columns the client may not write keep the server's values.
      std::set<const Column*> skip = conflict ? pending.columns : std::set<const Column*>();
      for (const DeltaColumn& values : t.columns) {
        if (MayWrite(writes, table, values.column, key)) continue;
        refused.Note(&refused.cells, table, values.column->GetName(), key);
        skip.insert(values.column);
        takeBack.insert(key);
      }
      WriteRow(t, r, row, true, &skip);
    }
    resend.insert(takeBack.begin(), takeBack.end());
    if (resend.empty()) state.resend.erase(table.GetName());
  }
}

}  // namespace

ComponentList* DatabaseSync::GetClients(Database& db) {
  SyncState* state = StateOf(db, false);
  return state ? &state->clients : nullptr;
}

bool DatabaseSync::Send(DatabaseObject& object, NetClient* client, const char* name, int32_t compress) {
  if (!IsLive(client)) {
    Log("Database %s: not sent, the connection is not open\n", object.GetName());
    return false;
  }
  ChunkWriter writer(object.Block());
  bool ok = writer.Open("database_net_send.tmp", compress, 1) == 0 && object.WriteChunks(writer, true);
  if (ok && compress) ok = writer.Compress() == 0;
  if (ok) ok = SendBlockAndMessage(client, writer.GetBuffer(), writer.GetSize(), "Database_Data", name);
  writer.Close();
  if (!ok) {
    Log("Database %s: sending it on connection %u failed\n", object.GetName(), client->GetHandle());
    return false;
  }
  if (object.GetKind() == DatabaseObject::kKindDatabase) {
    auto& db = static_cast<Database&>(object);
    if (IsServerSide(db)) {
      SyncState* state = StateOf(db, true);
      if (!state->clients.Contains(client)) state->clients.AddLinked(client);
      // A client that is sent the database starts with nothing allowed; the
      // grants of connections that are gone go too.
      state->writes.erase(client->GetHandle());
      for (auto it = state->writes.begin(); it != state->writes.end();)
        it = Handles().Resolve(it->first, HandleKind::Connection) ? std::next(it) : state->writes.erase(it);
    }
  }
  return true;
}

bool DatabaseSync::AllowClientWrite(Database& db, NetClient* client, const char* path, int32_t key) {
  SyncState* state = StateOf(db, false);
  if (!IsServerSide(db) || !state || !client || !state->clients.Contains(client)) {
    Log("Database %s: connection %u is not one of its clients, it is allowed to write nothing\n", db.GetName(),
        client ? client->GetHandle() : 0);
    return false;
  }
  const std::string text = path ? path : "";
  const size_t dot = text.find('.');
  Table* table = db.GetDatabaseTableByName(text.substr(0, dot).c_str());
  const std::string column = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (!table || key < 0 || (dot != std::string::npos && (column.empty() || table->GetColumnIndex(column.c_str()) <= 0))) {
    Log("Database %s: \"%s\" of row %d names nothing a client could write\n", db.GetName(), text.c_str(), key);
    return false;
  }
  state->writes[client->GetHandle()].push_back(ClientWrite{table, column, key});
  return true;
}

bool DatabaseSync::Receive(Database& db, NetClient* client) {
  if (!client || !client->GetRawBlock()) {
    Log("Database %s: no database image has arrived on connection %u\n", db.GetName(),
        client ? client->GetHandle() : 0);
    return false;
  }
  ChunkReader reader(db.Block());
  bool ok = reader.Open("database_net_receive", nullptr, client->GetRawBlock(), client->GetRawBlockSize()) == 0 &&
            db.ReadChunks(reader);
  reader.Close();
  client->ReleaseRawBlock();
  if (!ok) {
    Log("Database %s: the image from connection %u was refused, nothing was loaded\n", db.GetName(),
        client->GetHandle());
    return false;
  }
  db.SetServerConnection(client->GetHandle());
  return true;
}

bool DatabaseSync::SendSynchronization(Database& db, NetClient* sender) {
  if (!db.IsSynchronizing()) return true;
  db.Update();
  SyncState* state = StateOf(db, false);
  DeltaResendMap* resend = state ? &state->resend : nullptr;
  if (!DatabaseDelta::HasPending(db, resend)) return true;

  std::vector<NetClient*> peers;
  if (db.IsClient()) {
    auto* server = dynamic_cast<NetClient*>(
        ResolveHandle<NetComponent>(db.GetServerConnection(), HandleKind::Connection));
    if (!IsLive(server)) {
      Log("Database %s: the server connection is gone, the changes are kept for the next exchange\n", db.GetName());
      return false;
    }
    peers.push_back(server);
  } else if (state) {
    std::vector<NetClient*> gone;
    for (int i = 0; i < state->clients.GetCount(); ++i) {
      auto* client = dynamic_cast<NetClient*>(state->clients.GetAt(i));
      if (!client || client == sender) continue;
      (IsLive(client) ? peers : gone).push_back(client);
    }
    for (NetClient* client : gone) state->clients.RemoveLinked(client);
  }

  bool ok = true;
  if (!peers.empty()) {
    ChunkWriter writer(db.Block());
    ok = writer.Open("Synchronize.bdb", 1, 1) == 0 && DatabaseDelta::Write(writer, db, resend) >= 0 &&
         writer.Compress() == 0;
    if (!ok) Log("Database %s: the synchronisation delta could not be written\n", db.GetName());
    for (size_t i = 0; ok && i < peers.size(); ++i) {
      if (!SendBlockAndMessage(peers[i], writer.GetBuffer(), writer.GetSize(), "Database_Sync", db.GetName())) {
        Log("Database %s: the synchronisation could not be sent on connection %u\n", db.GetName(),
            peers[i]->GetHandle());
        ok = false;
      }
    }
    writer.Close();
  }
  if (!ok) {
    Log("Database %s: the changes are kept for the next exchange\n", db.GetName());
    return false;
  }
  // Sent to every peer (or a server without clients, which tells nobody).
  for (int32_t i = 0; i < db.GetNumTables(); ++i) db.GetDatabaseTable(i)->CommitRowStates();
  if (resend) resend->clear();
  return true;
}

bool DatabaseSync::ReceiveSynchronization(Database& db, NetClient* client) {
  const uint32_t handle = client ? client->GetHandle() : 0;
  const bool serverSide = IsServerSide(db);
  SyncState* state = StateOf(db, false);
  if (serverSide ? !(state && client && state->clients.Contains(client))
                 : (!client || db.GetServerConnection() == 0 || handle != db.GetServerConnection())) {
    Log("Database %s: synchronisation from connection %u ignored, it is not %s\n", db.GetName(), handle,
        serverSide ? "one of its clients" : "its server");
    return false;
  }
  if (!client->GetRawBlock()) {
    Log("Database %s: no synchronisation delta has arrived on connection %u\n", db.GetName(), handle);
    return false;
  }
  DatabaseDelta delta;
  ChunkReader reader(db.Block());
  bool ok = reader.Open("Synchronize.bdb", nullptr, client->GetRawBlock(), client->GetRawBlockSize()) == 0 &&
            delta.Read(reader, db);
  reader.Close();
  client->ReleaseRawBlock();
  if (!ok) {
    Log("Database %s: the synchronisation delta from connection %u was refused, nothing was applied\n",
        db.GetName(), handle);
    return false;
  }
  if (!serverSide) {
    ApplyFromServer(db, delta);
    return true;
  }
  ServerRound round = PendingRows(db, state);
  SendSynchronization(db, nullptr);
  static const ClientWrites kNothing;
  auto allowed = state->writes.find(handle);
  Refused refused;
  ApplyFromClient(db, delta, round, *state, allowed == state->writes.end() ? kNothing : allowed->second, refused);
  if (!refused.first.empty())
    Log("Database %s: connection %u may not write %s: %d cells, %d added rows and %d deleted rows of its "
        "synchronisation are refused\n",
        db.GetName(), handle, refused.first.c_str(), refused.cells, refused.added, refused.deleted);
  return SendSynchronization(db, nullptr);
}
