#pragma once
// A filtered, live view of another database object (a Database or another
// Subset): for each table it selects, a TableSubset shows some columns and
// some rows of the source table in an order of its own. A subset reads and
// writes the source's cells, can be saved, copied or sent like a database,
// and can itself be the source of another subset.
//
// A subset holds at most one view per source table: selecting a table again
// returns the view it already has. Selecting a table the source does not
// have is refused with a log line. When the source object is destroyed
// first, the subset keeps its (detached, empty) views and selects nothing
// more.
#include <cstdint>

#include "database/DatabaseObject.h"
#include "database/TableSubset.h"

class Subset : public DatabaseObject {
public:
  Subset(MemoryBlock* block, DatabaseObject* source);
  ~Subset() override;

  int32_t GetKind() const override { return kKindSubset; }
  int32_t GetNumTables() const override { return count_; }
  TableBase* GetTable(int32_t i) const override { return GetTableSubset(i); }
  int32_t GetTableIndex(const char* name) const override;
  TableBase* GetTableByName(const char* name) const override;
  int32_t GetMaxTableId() const override;
  // n views not attached to any table yet.
  bool CreateTables(int32_t n) override;

  TableSubset* GetTableSubset(int32_t i) const;
  // Selects the source table of that name (only its key column, no row);
  // null (logged) when the source has no such table.
  TableSubset* SelectTable(const char* name);
  // code = table id * 256 + column id; column id 255 selects no column
  // beyond the key. Null (logged) when the source has no such table.
  TableSubset* SelectByCode(int32_t code);
  // Every view drops its row selection; columns stay.
  void ResetAll();
  // Makes view show the source table of that name instead of its own;
  // refused (logged) when there is no such table or another view shows it.
  bool RetargetTable(TableSubset& view, const char* name);

  DatabaseObject* GetSource() const { return source_; }
  bool IsColumnKeptHere(const char* table, const char* column) const override;
  // The source object is being destroyed.
  void SourceGone();

private:
  TableSubset* ViewOfId(int32_t id) const;
  bool SetViewOfId(int32_t id, TableSubset* view);
  bool AppendView(TableSubset* view);

  DatabaseObject* source_;
  int32_t maxTableId_ = 0;  // the source's, kept for when it is gone
  BlockArray views_;        // TableSubset* per table
  int32_t count_ = 0;
};
