/*
 * Script natives that check their arguments, then hand them to DatabaseSync or to the database
 * object, and give int 0 or -1 as the script's result. Every callback receives the registered
 * DatabaseSyncNatives as its holder pointer and uses it to turn the database handle in argument 0
 * into an object. The connection argument is looked up only after the database was found, so a bad
 * database handle gives a single log line and skips the connection check.
 */
#include "net/DatabaseSyncNatives.h"

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "net/DatabaseSync.h"
#include "net/NetClient.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"

namespace {

// An index outside the passed arguments, or no argument array at all, reads as a
// default-constructed value, so a script that passes too few arguments still reaches the handle
// checks.
const ScriptValue& Arg(int32_t argc, const ScriptValue* args, int i) {
  static const ScriptValue empty;
  return (args && i >= 0 && i < argc) ? args[i] : empty;
}

// A null result slot is skipped, so the native still does its work when the caller keeps no
// result.
void SetResult(ScriptValue* result, bool ok) {
  if (result) result->SetInt(ok ? 0 : -1);
}

// The holder is the DatabaseSyncNatives that RegisterDatabaseSyncNatives bound, so its lookup
// decides which objects a handle can name.
DatabaseObject* ObjectArg(void* holder, const char* native, int32_t argc, const ScriptValue* args) {
  int32_t handle = Arg(argc, args, 0).NumberInt();
  DatabaseObject* object = static_cast<DatabaseSyncNatives*>(holder)->Find(handle);
  if (!object) Log("%s: database handle %d names nothing\n", native, handle);
  return object;
}

Database* DatabaseArg(void* holder, const char* native, int32_t argc, const ScriptValue* args) {
  DatabaseObject* object = ObjectArg(holder, native, argc, args);
  // Subsets are refused here because Receive, synchronisation and client permissions take a whole
  // Database.
  if (object && object->GetKind() != DatabaseObject::kKindDatabase) {
    Log("%s: handle %d is a subset, not a database\n", native, Arg(argc, args, 0).NumberInt());
    return nullptr;
  }
  return static_cast<Database*>(object);
}

NetClient* ClientArg(const char* native, int32_t argc, const ScriptValue* args, int i) {
  uint32_t handle = Arg(argc, args, i).Handle();
  // The handle must resolve as a connection and also be a NetClient; a connection component of any
  // other type gives null and is logged like an unknown handle.
  auto* client = dynamic_cast<NetClient*>(ResolveHandle<NetComponent>(handle, HandleKind::Connection));
  if (!client) Log("%s: connection %u names no stream connection\n", native, handle);
  return client;
}

// Arguments are (database or subset, name, connection); the image is always sent with compression
// set to 1.
int DatabaseSend(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  DatabaseObject* object = ObjectArg(holder, "Database_Send", argc, args);
  NetClient* client = object ? ClientArg("Database_Send", argc, args, 2) : nullptr;
  SetResult(result, client && DatabaseSync::Send(*object, client, Arg(argc, args, 1).Text(), 1));
  return 0;
}

// Arguments are (database, connection), where the connection's last raw block holds the image.
int DatabaseReceive(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  Database* db = DatabaseArg(holder, "Database_Receive", argc, args);
  NetClient* client = db ? ClientArg("Database_Receive", argc, args, 1) : nullptr;
  SetResult(result, client && DatabaseSync::Receive(*db, client));
  return 0;
}

// Needs no connection; the result is 0 whenever the handle names a database.
int DatabaseBeginSynchronize(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  Database* db = DatabaseArg(holder, "Database_BeginSynchronize", argc, args);
  if (db) db->BeginSynchronize();
  SetResult(result, db != nullptr);
  return 0;
}

int DatabaseSendSynchronization(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  Database* db = DatabaseArg(holder, "Database_SendSynchronization", argc, args);
  // A null sender leaves no connection out, so a server-side database sends to every one of its
  // clients.
  SetResult(result, db && DatabaseSync::SendSynchronization(*db, nullptr));
  return 0;
}

int DatabaseReceiveSynchronization(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args,
                                   ScriptValue* result) {
  // Arguments are (database, connection), where the connection's last raw block holds the delta.
  Database* db = DatabaseArg(holder, "Database_ReceiveSynchronization", argc, args);
  NetClient* client = db ? ClientArg("Database_ReceiveSynchronization", argc, args, 1) : nullptr;
  SetResult(result, client && DatabaseSync::ReceiveSynchronization(*db, client));
  return 0;
}

// "Database_KeepColumnHere" (db, "Table.Column"): the column's values never
// leave this machine (DatabaseObject::KeepColumnHere).
int DatabaseKeepColumnHere(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  DatabaseObject* object = ObjectArg(holder, "Database_KeepColumnHere", argc, args);
  const char* path = Arg(argc, args, 1).Text();
  if (object && path && path[0]) object->KeepColumnHere(path);
  // A null or empty path changes nothing and gives -1.
  SetResult(result, object != nullptr && path && path[0]);
  return 0;
}

// "Database_AllowClientWrite" (db, connection, "Table" or "Table.Column",
// key): the client on that connection may write those cells in the deltas
// it sends (DatabaseSync::AllowClientWrite); a host takes nothing else.
int DatabaseAllowClientWrite(void* holder, ScriptMachine&, int32_t argc, ScriptValue* args, ScriptValue* result) {
  Database* db = DatabaseArg(holder, "Database_AllowClientWrite", argc, args);
  NetClient* client = db ? ClientArg("Database_AllowClientWrite", argc, args, 1) : nullptr;
  // The path comes from argument 2 and the key from argument 3, so key 0 allows every row.
  SetResult(result, client && DatabaseSync::AllowClientWrite(*db, client, Arg(argc, args, 2).Text(),
                                                             Arg(argc, args, 3).NumberInt()));
  return 0;
}

// Registered after kNatives, but not counted by Table, which reports kNatives only.
const DatabaseSyncNatives::Entry kWriteNatives[] = {
    {"Database_AllowClientWrite", DatabaseAllowClientWrite},
};

const DatabaseSyncNatives::Entry kNatives[] = {
    {"Database_Send", DatabaseSend},
    {"Database_Receive", DatabaseReceive},
    {"Database_BeginSynchronize", DatabaseBeginSynchronize},
    {"Database_SendSynchronization", DatabaseSendSynchronization},
    {"Database_ReceiveSynchronization", DatabaseReceiveSynchronization},
    {"Database_KeepColumnHere", DatabaseKeepColumnHere},
};

}  // namespace

DatabaseSyncNatives::DatabaseSyncNatives(DatabaseManager* manager)
    : lookup_([](void* context, int32_t handle) -> DatabaseObject* {
        return context ? static_cast<DatabaseManager*>(context)->GetDatabase(handle) : nullptr;
      }),
      context_(manager) {}

const DatabaseSyncNatives::Entry* DatabaseSyncNatives::Table(int* count) {
  // The count is the number of entries in kNatives, leaving out the one in kWriteNatives.
  if (count) *count = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  return kNatives;
}

void RegisterDatabaseSyncNatives(ScriptVM& program, DatabaseSyncNatives& holder) {
  // Each native is bound with &holder, which comes back as the void* holder argument of its
  // callback.
  for (const DatabaseSyncNatives::Entry& e : kNatives) program.Image().RegisterNative(&holder, e.name, e.callback);
  for (const DatabaseSyncNatives::Entry& e : kWriteNatives) program.Image().RegisterNative(&holder, e.name, e.callback);
}
