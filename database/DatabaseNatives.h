#pragma once
// The holder of the database natives: scripts create, load, save, sort,
// query and dump databases, tables and subsets, and read, write, search and
// sort through joins, naming every object by a handle of one
// DatabaseManager.
//
// Every native checks what it is given: a handle that names nothing (or an
// object of the wrong kind), an argument of the wrong type or missing, a
// table or column index without a table or column, or a row that names no
// row, gives the native's neutral result and a log line, never a fault. So
// that a script looping over bad input cannot flood the log, each native
// logs at most kLogLinesPerNative such lines.
//
// The natives that send, receive and synchronise databases over the network
// belong to the network transfer and are registered there.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ChunkFormat.h"
#include "script/NativeFunction.h"

class DatabaseManager;
class ScriptVM;

class DatabaseNatives {
public:
  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // The natives in the order they are registered.
  static const Entry* Table(int* count);

  static constexpr int kLogLinesPerNative = 20;

  // Registers every native on program (null: none) with this holder.
  DatabaseNatives(ScriptVM* program, DatabaseManager* manager);
  DatabaseNatives(const DatabaseNatives&) = delete;
  DatabaseNatives& operator=(const DatabaseNatives&) = delete;

  void Register(ScriptVM* program);
  DatabaseManager* GetManager() const { return manager_; }
  // What the join text reads give for a join handle that names nothing.
  const char* NullText() const { return nullText_; }

  // A log line about a bad call of native, unless that native has used up
  // its lines.
  void Report(const char* native, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Lines logged so far for native (tests).
  int ReportCount(const char* native) const;

  // The files that "Database_Load" could not load, oldest first (the script
  // sees no result; the start-up looks here to stop on a database the game
  // cannot run without).
  const std::vector<std::string>& FailedLoads() const { return failedLoads_; }
  void NoteFailedLoad(const char* file) { failedLoads_.emplace_back(file ? file : ""); }
  // The most bytes a database that "Database_Load" loads may hold (read or
  // inflated): a host whose databases are all small sets it lower.
  void SetLoadLimit(size_t bytes) { loadLimit_ = bytes; }
  size_t LoadLimit() const { return loadLimit_; }

private:
  DatabaseManager* manager_;
  char nullText_[7];
  std::unordered_map<std::string, int> reports_;  // lines logged per native
  std::vector<std::string> failedLoads_;
  size_t loadLimit_ = kMaxContainerSize;
};
