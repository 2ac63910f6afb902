#pragma once
// The script natives that move databases over the network: "Database_Send",
// "Database_Receive", "Database_BeginSynchronize",
// "Database_SendSynchronization", "Database_ReceiveSynchronization" and
// "Database_KeepColumnHere" (a column whose values never leave this machine),
// and "Database_AllowClientWrite" (what a host takes of a client's deltas).
// Scripts name a database (or subset) by the database manager's handle and
// a connection by the object the network natives gave them. The holder turns
// database handles into objects through the lookup it is given.
//
// Each native gives int 0 when it did its work and -1 when it could not (a
// handle naming nothing, a connection that is not open, a refused image or
// delta); every failure has its log line.
#include <cstdint>

#include "script/NativeFunction.h"

class DatabaseManager;
class DatabaseObject;
class ScriptVM;

class DatabaseSyncNatives {
public:
  // The database object named by a script's handle, or null.
  using Lookup = DatabaseObject* (*)(void* context, int32_t handle);

  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // The natives in the order they are registered.
  static const Entry* Table(int* count);

  DatabaseSyncNatives(Lookup lookup, void* context) : lookup_(lookup), context_(context) {}
  // Database handles of manager.
  explicit DatabaseSyncNatives(DatabaseManager* manager);

  DatabaseObject* Find(int32_t handle) const { return lookup_ ? lookup_(context_, handle) : nullptr; }

private:
  Lookup lookup_;
  void* context_;
};

// Binds the natives on program with holder (which must outlive the program's
// use of them).
void RegisterDatabaseSyncNatives(ScriptVM& program, DatabaseSyncNatives& holder);
