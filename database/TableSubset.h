#pragma once
// A live, filtered view of one table: some of its columns and some of its
// rows, in an order of its own. The viewed table (the source) is a Table or a
// TableSubset of another subset; the base is the Table underneath. Cells are
// the base table's own, so reads and writes go straight through.
//
// Numbering: rows in row mode 0 are the selected rows, 0 .. selected count
// - 1, in selection order; columns are the selected columns, column 0 always
// the key column. The row order (TableBase) covers every base row, so a sort
// orders all base rows and the selected rows are read in that order.
//
// The view follows its source: rows appended to the base are added to the
// order (not selected), a compaction of the base drops the deleted rows from
// the view and renumbers the selection in base row order, and a reset after a
// reload selects everything again if everything was selected. When the source
// table is destroyed first the view is detached: it reads as an empty table
// named "" whose column types are 666.
#include <cstdint>

#include "database/BlockArray.h"
#include "database/TableBase.h"

class Subset;

class TableSubset : public TableBase {
public:
  // owner: the subset this view belongs to (may be null).
  TableSubset(StorageContext* context, Subset* owner);
  ~TableSubset() override;

  // Views source (a Table or a TableSubset): only the key column, no row.
  // A previous source is left first. Null detaches.
  void Attach(TableBase* source);
  TableBase* GetSource() const { return source_; }
  bool IsAttached() const { return base_ != nullptr; }

  const char* GetName() const override;
  int32_t GetId() const override;
  int32_t GetColumnId(int32_t col) const override;
  int32_t GetMaxColumnId() const override;
  int32_t GetColumnIndexFromId(int32_t id) const override;
  int32_t GetNumColumns() const override { return columnCount_; }
  int32_t GetNumRows() const override { return selectedCount_; }
  const char* GetColumnName(int32_t col) const override;
  int32_t GetColumnIndex(const char* name) const override;
  int32_t GetSourceColumnIndex(int32_t col) const override;
  int32_t GetColumnType(int32_t col) const override;
  bool IsKey(int32_t key) const override { return KeyToRow(key) >= 0; }
  // row is a row of the source table.
  bool IsRowInView(int32_t row) const override;
  int32_t ConvertRow(int32_t value, int32_t fromMode, int32_t toMode) const override;
  Table* GetSourceTable() override { return base_; }
  void GetCell(int32_t col, int32_t row, CellRef& cell) override;
  // row is a base row.
  void GetCellFromIndex(int32_t col, int32_t row, CellRef& cell) override;
  // Also for keys whose row is not selected.
  void GetCellFromKey(int32_t col, int32_t key, CellRef& cell) override;
  // rowA and rowB are base rows (the order covers all of them).
  int CompareRows(int32_t col, int32_t rowA, int32_t rowB) const override;
  bool FillOrderKeys(int32_t col, uint32_t* keys, int32_t count) const override;
  // Views the table of that name of the owning subset's source instead
  // (see Subset::RetargetTable).
  void SetName(const char* name) override;
  void SetColumnName(int32_t col, const char* name) override {}
  void SetColumnType(int32_t col, int32_t type) override {}
  // The base table adds the row; it is selected here (and sorts last).
  // Returns its selected index, -1 when refused.
  int32_t AddRow(int32_t key) override;
  void AppendRowToOrder() override;
  void SetNumRows(int32_t n) override;
  // value in mode 0 selected index, 1 key, 2 sorted position, 3 base row.
  void ResetRow(int32_t value, int32_t mode) override;
  void DeleteRow(int32_t value, int32_t mode) override;
  // row is a base row.
  bool IsRowDeleted(int32_t row) const override;
  void DeleteNow() override;
  void Sort(const RowComparator& comparator, int32_t direction) override;
  int32_t KeyToRow(int32_t key) const override;
  int32_t RowToKey(int32_t row) const override;
  int32_t SortedToRow(int32_t position) const override;
  int32_t RowToSorted(int32_t row) const override;
  int32_t RowToSourceRow(int32_t row) const override;

  void CompactView() override;
  void Reset(bool selectAll) override;
  void Detach() override;
  void BaseGone() override;

  // "*" every column, "prefix*" every column whose name starts with prefix,
  // otherwise the first column of exactly that name. Columns already
  // selected are not added again; new ones come in source column order.
  // Returns the number of columns added.
  int32_t SelectColumns(const char* name);
  // 65535 every column; otherwise the base column with that id.
  bool SelectColumnById(int32_t id);
  // The selection becomes every row of the source, in the source's order.
  void SelectAllRows();
  // Selects a row of the source (its numbering); false when out of range.
  bool SelectRow(int32_t row);
  // Rebuilds the sorted selection after rows were selected, when sorted.
  void RefreshSortedSelection();

private:
  bool ValidRow(int32_t row) const { return row >= 0 && row < selectedCount_; }
  bool ValidColumn(int32_t col) const { return base_ && col >= 0 && col < columnCount_; }
  int32_t BaseColumn(int32_t col) const { return columnMap_.Ints()[col]; }
  // The base row a value names in a mode, -1 when none.
  int32_t BaseRowFromMode(int32_t value, int32_t mode) const;
  bool EnsureRowCapacity(int32_t rows);
  bool SelectBaseRow(int32_t baseRow);
  bool SelectSourceColumn(int32_t sourceCol);
  void ClearSelection();
  void DropSortedSelection();

  Subset* owner_;
  TableBase* source_ = nullptr;
  Table* base_ = nullptr;
  BlockArray inView_;    // per base row: selected
  BlockArray rowMap_;    // selected index -> base row
  BlockArray inverse_;   // base row -> selected index, -1 when not selected
  int32_t selectedCount_ = 0;
  BlockArray columnSelected_;  // per source column: selected
  BlockArray columnMap_;       // selected column -> base column index
  int32_t columnCount_ = 0;
  bool sorted_ = false;
  BlockArray sortedToPosition_;  // sorted position among the selected -> order position
  BlockArray positionToSorted_;  // order position -> sorted position, -1 when not selected
};
