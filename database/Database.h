#pragma once
// A database: named tables held in memory, owned by it. It is filled by a
// load (".bdb" file or network image), a copy or the natives; all of its
// storage comes from the memory block it was created with.
//
// Synchronisation: after BeginSynchronize every table records which keys
// were added, deleted or modified, for the network exchange. Any load
// switches it off again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ChunkFormat.h"
#include "database/DatabaseObject.h"
#include "database/Table.h"

class ChunkReader;
class DatabaseImage;

// State another library keeps with a database (the network synchronisation
// keeps its client connections there); it is deleted with the database.
class DatabaseAttachment {
public:
  virtual ~DatabaseAttachment() = default;
};

class Database : public DatabaseObject {
public:
  explicit Database(MemoryBlock* block = nullptr);
  ~Database() override;

  int32_t GetKind() const override { return kKindDatabase; }
  int32_t GetNumTables() const override { return tableCount_; }
  TableBase* GetTable(int32_t i) const override { return GetDatabaseTable(i); }
  int32_t GetTableIndex(const char* name) const override;
  TableBase* GetTableByName(const char* name) const override { return GetDatabaseTableByName(name); }
  int32_t GetMaxTableId() const override { return maxTableId_; }
  // n new empty tables, on an empty database.
  bool CreateTables(int32_t n) override;

  Table* GetDatabaseTable(int32_t i) const;
  Table* GetDatabaseTableByName(const char* name) const;
  // Adds one empty table named name with the given id (building by code).
  Table* AddTable(const char* name, int32_t id);

  // Replaces the tables with a copy of source (a Database, or a Subset: then
  // only what it selects), list cells included.
  bool CopyFrom(DatabaseObject& source);
  void DeleteTables();

  void BeginSynchronize();
  bool IsSynchronizing() const { return context_.synchronizing; }
  bool IsClient() const { return isClient_; }
  void SetApplyingDelta(bool on) { context_.applyingDelta = on; }
  // The connection (an engine handle) the database was last received from.
  void SetServerConnection(uint32_t handle) { serverConnection_ = handle; }
  uint32_t GetServerConnection() const { return serverConnection_; }
  // Takes ownership; replaces (and deletes) the previous attachment.
  void SetAttachment(DatabaseAttachment* attachment) { attachment_.reset(attachment); }
  DatabaseAttachment* GetAttachment() const { return attachment_.get(); }

  // Loads a ".bdb" file (plain or compressed). Into an empty database it
  // creates the file's tables; into one that has tables it merges by table
  // and column names (see ReadChunks). A missing or damaged file is logged
  // and leaves the database as it was. A file of a kind that is always
  // small is loaded with the most bytes it may hold (read or inflated):
  // a larger one is refused from its first bytes.
  bool Load(const char* fileName, size_t sizeLimit = kMaxContainerSize);
  // Whether the last load of fileName (the name as given) refused it as
  // damaged: a caller that would write the database back there keeps the
  // user's file instead.
  bool Refused(const char* fileName) const { return fileName != nullptr && refusedFile_ == fileName; }
  // Reads a database image from an open reader. The whole image is checked
  // before anything in memory changes. Merge mode replaces the rows of every
  // table named in the image; tables and columns the database lacks, and
  // columns whose type differs, are skipped with a log line; columns the
  // image lacks come out as zeros. Switches synchronisation off.
  bool ReadChunks(ChunkReader& reader);

private:
  bool AdoptImage(DatabaseImage& image);
  bool MergeImage(DatabaseImage& image);
  bool MergeTable(Table& target, Table& loaded);

  BlockArray tables_;  // Table* per table
  int32_t tableCount_ = 0;
  int32_t maxTableId_ = 0;
  bool isClient_ = false;
  uint32_t serverConnection_ = 0;
  std::unique_ptr<DatabaseAttachment> attachment_;
  std::string refusedFile_;
};
