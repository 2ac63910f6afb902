#pragma once
// The abstract table that the rest of the database programs against: a real
// table (Table) and a filtered view of one (TableSubset) both implement it.
// TableBase itself owns the row order used for sorted access, and the list of
// table subsets that watch the table so that they follow rows being added
// and removed.
//
// Row order: until the first sort the order is the identity (sorted position
// p is row p). A sort is stable and starts from the current order, so ties
// keep their previous relative order; direction 1 sorts ascending, -1
// descending, 42 shuffles with the process-wide generator, 0 keeps the order.
#include <cstdint>

#include "database/BlockArray.h"
#include "database/DatabaseTypes.h"
#include "database/RowComparator.h"

class CellRef;
class Table;

class TableBase {
public:
  explicit TableBase(StorageContext* context);
  virtual ~TableBase();
  TableBase(const TableBase&) = delete;
  TableBase& operator=(const TableBase&) = delete;

  virtual const char* GetName() const = 0;
  virtual int32_t GetId() const = 0;
  virtual int32_t GetColumnId(int32_t col) const = 0;
  virtual int32_t GetMaxColumnId() const = 0;
  virtual int32_t GetColumnIndexFromId(int32_t id) const = 0;
  virtual int32_t GetNumColumns() const = 0;
  virtual int32_t GetNumRows() const = 0;
  virtual const char* GetColumnName(int32_t col) const = 0;
  virtual int32_t GetColumnIndex(const char* name) const = 0;
  virtual int32_t GetSourceColumnIndex(int32_t col) const = 0;
  virtual int32_t GetColumnType(int32_t col) const = 0;
  virtual bool IsKey(int32_t key) const = 0;
  virtual bool IsRowInView(int32_t row) const = 0;
  virtual int32_t ConvertRow(int32_t value, int32_t fromMode, int32_t toMode) const = 0;
  virtual Table* GetSourceTable() = 0;
  virtual void GetCell(int32_t col, int32_t row, CellRef& cell) = 0;
  virtual void GetCellFromIndex(int32_t col, int32_t row, CellRef& cell) = 0;
  virtual void GetCellFromKey(int32_t col, int32_t key, CellRef& cell) = 0;
  virtual int CompareRows(int32_t col, int32_t rowA, int32_t rowB) const = 0;
  // Order keys of a column for the sort's fast path (see RowComparator).
  virtual bool FillOrderKeys(int32_t col, uint32_t* keys, int32_t count) const { return false; }
  virtual void SetName(const char* name) = 0;
  virtual void SetColumnName(int32_t col, const char* name) = 0;
  virtual void SetColumnType(int32_t col, int32_t type) = 0;
  virtual int32_t AddRow(int32_t key) = 0;
  // A row was appended (its index is the current order row count): it is put
  // last in the order, and every watching table subset is told.
  virtual void AppendRowToOrder();
  virtual void SetNumRows(int32_t n) = 0;
  virtual void ResetRow(int32_t value, int32_t mode) = 0;
  virtual void DeleteRow(int32_t value, int32_t mode) = 0;
  virtual bool IsRowDeleted(int32_t row) const = 0;
  // Removes the rows marked deleted; the base part compacts the order.
  virtual void DeleteNow();
  // Marks every row deleted; they disappear at the next DeleteNow.
  virtual void DeleteAllRows();
  virtual void Sort(const RowComparator& comparator, int32_t direction);
  virtual int32_t KeyToRow(int32_t key) const = 0;
  virtual int32_t RowToKey(int32_t row) const = 0;
  // Sorted position to row and back; identity before the first sort, -1
  // outside the table.
  virtual int32_t SortedToRow(int32_t position) const;
  virtual int32_t RowToSorted(int32_t row) const;
  virtual int32_t RowToSourceRow(int32_t row) const = 0;

  // Notices a watched table sends to its table subsets (nothing by default).
  // CompactView comes before the source removes its deleted rows, while they
  // are still present.
  virtual void CompactView() {}
  virtual void Reset(bool selectAll) {}
  // The watched table is being destroyed.
  virtual void Detach() {}
  // The table underneath the watched one is gone (the watched one stays).
  virtual void BaseGone() {}

  // Sorts by the named column; a name that is no column changes nothing.
  void SortByColumn(const char* columnName, int32_t direction);
  void SortByColumnIndex(int32_t col, int32_t direction);
  // mode 0 row index, 1 key, 2 sorted position; other modes leave the cell.
  void GetCellByMode(int32_t col, int32_t value, int32_t mode, CellRef& cell);
  void RegisterSubset(TableBase* tableSubset);
  void UnregisterSubset(TableBase* tableSubset);
  // Drops the order: the table is unsorted again.
  void ResetOrder();
  // Puts the rows back in row order for a new sort, keeping the order's
  // storage (dropping it when there is none to keep).
  void RestartOrder();

  bool HasOrder() const { return hasOrder_; }
  int32_t GetSortDirection() const { return sortDirection_; }
  int32_t GetSortColumn() const { return sortColumn_; }
  int32_t GetOrderRowCount() const { return rowCount_; }
  StorageContext* Context() const { return context_; }
  MemoryBlock* Block() const { return context_ ? context_->block : nullptr; }
  int32_t GetNumWatchers() const { return watcherCount_; }

protected:
  // The order part of DeleteNow: drops deleted rows from the order, keeping
  // the sorted relative order of the others.
  void CompactOrder();
  void NotifyWatchersCompact();
  void NotifyWatchersReset(bool selectAll);
  bool EnsureOrder();
  // Every row at its own position (the order's storage holds the rows).
  void FillRowOrder();
  void RebuildPositions();
  // Watcher slot i, re-read on every call because a notice may add watchers.
  TableBase* Watcher(size_t i) const { return static_cast<TableBase* const*>(watchers_.Data())[i]; }

  StorageContext* context_;
  int32_t rowCount_ = 0;  // rows covered by the order
  int32_t sortColumn_ = 0;
  int32_t sortDirection_ = 1;
  bool hasOrder_ = false;
  BlockArray order_;      // sorted position -> row (rowCount_ entries used)
  BlockArray positions_;  // row -> sorted position
  BlockArray watchers_;   // TableBase* slots, empty slots allowed
  int32_t watcherCount_ = 0;
};
