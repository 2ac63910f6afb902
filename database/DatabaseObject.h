#pragma once
// A named set of tables held in memory: either a Database, which owns real
// tables, or a Subset, a filtered view of another database object. Joins,
// queries, the file writer, the network transfer and the HTML dump work on
// this interface.
//
// Cells are also reachable by dotted paths such as
// "Options.fkIDSoundDevice.SoundDevice.GUID1": a table, a column, then through
// int foreign-key columns further table and column pairs. Empty names
// between dots are skipped; names are case-sensitive. A path whose table or
// column does not exist resolves to no cell: reads give 0, 0.0 or "" and
// writes do nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "database/BlockArray.h"
#include "database/CellRef.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"

class ChunkWriter;
class Subset;

// Highest table id a database accepts (tables by id is an array).
constexpr int32_t kMaxTableId = 65535;
// Tables of one database.
constexpr int32_t kMaxTables = 4096;

class DatabaseObject {
public:
  static constexpr int32_t kKindDatabase = 0;
  static constexpr int32_t kKindSubset = 1;

  explicit DatabaseObject(MemoryBlock* block);
  virtual ~DatabaseObject();
  DatabaseObject(const DatabaseObject&) = delete;
  DatabaseObject& operator=(const DatabaseObject&) = delete;

  virtual int32_t GetKind() const = 0;
  virtual int32_t GetNumTables() const = 0;
  // Table i, null when i is out of range.
  virtual TableBase* GetTable(int32_t i) const = 0;
  // Exact, case-sensitive name; -1 / null when none (or name missing).
  virtual int32_t GetTableIndex(const char* name) const = 0;
  virtual TableBase* GetTableByName(const char* name) const = 0;
  virtual int32_t GetMaxTableId() const = 0;
  virtual bool CreateTables(int32_t n) = 0;

  void SetName(const char* name) { StoreText(name_, name); }
  const char* GetName() const { return TextOf(name_); }
  // The table with that id, null when none or out of range.
  TableBase* GetTableById(int32_t id) const;
  // Removes the rows marked deleted from every table.
  void Update();
  MemoryBlock* Block() const { return context_.block; }
  StorageContext* Context() { return &context_; }

  // Dotted paths. ResolvePath fills cell with the cell the path reaches from
  // row (read in mode: 0 row index, 1 key, 2 sorted position) of the first
  // table; a missing path leaves the cell untouched, any other failure
  // empties it.
  void ResolvePath(const char* path, int32_t mode, int32_t row, CellRef& cell);
  float GetFloatData(const char* path, int32_t mode, int32_t row);
  int32_t GetIntData(const char* path, int32_t mode, int32_t row);
  // The text stays valid until its column is written or resized.
  const char* GetStringData(const char* path, int32_t mode, int32_t row);
  int32_t GetListSizeData(const char* path, int32_t mode, int32_t row);
  float GetListFloatData(const char* path, int32_t mode, int32_t row, int32_t i);
  int32_t GetListIntData(const char* path, int32_t mode, int32_t row, int32_t i);
  bool SetFloatData(const char* path, int32_t mode, int32_t row, float value);
  bool SetIntData(const char* path, int32_t mode, int32_t row, int32_t value);
  bool SetStringData(const char* path, int32_t mode, int32_t row, const char* text);
  bool SetListSizeData(const char* path, int32_t mode, int32_t row, int32_t n);
  bool SetListIntData(const char* path, int32_t mode, int32_t row, int32_t i, int32_t value);
  bool SetListFloatData(const char* path, int32_t mode, int32_t row, int32_t i, float value);

  // Writes the database image ("brimlox database" chunk tree) after removing
  // rows marked deleted. An image that leaves this machine (toPeer) holds
  // the columns kept here with every cell empty (0, "" or no list). False
  // (logged) when the writer failed.
  bool WriteChunks(ChunkWriter& writer, bool toPeer = false);

  // Columns kept here ("Table.Column"): their values are saved with the
  // object but never leave this machine, neither in an image sent to a peer
  // nor in a synchronisation delta, and a peer's delta cannot write them.
  // The list belongs to the object, not to its tables: it holds across loads.
  void KeepColumnHere(const char* path);
  // True when the column of the table is kept here (for a subset: by it or
  // by its source).
  virtual bool IsColumnKeptHere(const char* table, const char* column) const;
  // Saves to a file, compressed when compress is non-zero; the old file is
  // only replaced once the new one is complete. False (logged) on failure;
  // *inPlace, when given, then tells whether the new file is in place all
  // the same (its folder could not be synced, so it may not be on the disk
  // yet) or the old file is as it was.
  bool Save(const char* fileName, int32_t compress, bool* inPlace = nullptr);

  // Subsets that view this object; each is told when the object goes away.
  void AddViewer(Subset* subset);
  void RemoveViewer(Subset* subset);

  // Writes the browsable HTML dump into folder (relative to the start
  // folder; "DebugHtmlPrint" when null). False (logged) on failure.
  bool HtmlDebugPrint(const char* folder);

protected:
  // Registers table under id in the tables-by-id array; false when the id is
  // out of range or taken.
  bool SetTableById(int32_t id, TableBase* table);
  bool ResetTablesById(int32_t maxTableId);

  StorageContext context_;
  BlockArray name_;
  BlockArray tablesById_;  // TableBase* per table id
  BlockArray viewers_;     // Subset* slots, empty slots allowed
  std::vector<std::string> keptHere_;  // "Table.Column" paths
};
