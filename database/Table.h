#pragma once
// A real table of a database: a name, a stable id, typed columns of which
// column 0 holds the row keys, the map from key to row, deletion in two steps
// (mark, then compact), and, while the database synchronises, the state of
// every key since the last exchange.
//
// Keys are 1..kMaxKey and unique; 0 means no row and -1 in the key column
// marks a row deleted but not yet removed. AddRow refuses negative,
// duplicate and too large keys; DeleteRow and ResetRow ignore (and log) rows
// that do not exist or are already deleted. The three state counters always
// equal the number of keys in each state.
#include <cstdint>

#include "database/BlockArray.h"
#include "database/Column.h"
#include "database/KeyAllocator.h"
#include "database/TableBase.h"

class Table : public TableBase {
public:
  explicit Table(StorageContext* context);
  ~Table() override;

  const char* GetName() const override { return TextOf(name_); }
  int32_t GetId() const override { return id_; }
  int32_t GetColumnId(int32_t col) const override;
  int32_t GetMaxColumnId() const override { return maxColumnId_; }
  int32_t GetColumnIndexFromId(int32_t id) const override;
  int32_t GetNumColumns() const override { return columnCount_; }
  int32_t GetNumRows() const override { return rowCount_; }
  const char* GetColumnName(int32_t col) const override;
  int32_t GetColumnIndex(const char* name) const override;
  int32_t GetSourceColumnIndex(int32_t col) const override { return col; }
  int32_t GetColumnType(int32_t col) const override;
  bool IsKey(int32_t key) const override;
  bool IsRowInView(int32_t row) const override { return true; }
  int32_t ConvertRow(int32_t value, int32_t fromMode, int32_t toMode) const override;
  Table* GetSourceTable() override { return this; }
  void GetCell(int32_t col, int32_t row, CellRef& cell) override;
  void GetCellFromIndex(int32_t col, int32_t row, CellRef& cell) override { GetCell(col, row, cell); }
  void GetCellFromKey(int32_t col, int32_t key, CellRef& cell) override;
  int CompareRows(int32_t col, int32_t rowA, int32_t rowB) const override;
  bool FillOrderKeys(int32_t col, uint32_t* keys, int32_t count) const override;
  void SetName(const char* name) override;
  void SetColumnName(int32_t col, const char* name) override;
  void SetColumnType(int32_t col, int32_t type) override;
  // Adds a zero row with the given key, or with the smallest free key when
  // key is 0. Returns the new row index, -1 when refused, and 0 (adding
  // nothing) on a table without columns.
  int32_t AddRow(int32_t key) override;
  void SetNumRows(int32_t n) override;
  void ResetRow(int32_t value, int32_t mode) override;
  void DeleteRow(int32_t value, int32_t mode) override;
  bool IsRowDeleted(int32_t row) const override { return row >= 0 && row < rowCount_ && KeyCell(row) == -1; }
  void DeleteNow() override;
  int32_t KeyToRow(int32_t key) const override;
  int32_t RowToKey(int32_t row) const override { return row >= 0 && row < rowCount_ ? KeyCell(row) : -1; }
  int32_t RowToSourceRow(int32_t row) const override { return row; }

  // Building (loader, copy).
  bool CreateColumns(int32_t n);
  bool SetMaxColumnId(int32_t n);
  bool SetColumnId(int32_t col, int32_t id);
  void SetId(int32_t id) { id_ = id; }
  Column* GetColumn(int32_t i) const {
    return i >= 0 && i < columnCount_ ? static_cast<Column* const*>(columns_.Data())[i] : nullptr;
  }
  Column* GetColumnByName(const char* name) const;
  // Rebuilds the key map from column 0. Fails (false, logged, keys left as
  // they were) when a key is 0, below -1, above kMaxKey or used twice. Rows
  // whose key is -1 are pending deletions and are removed.
  bool RebuildKeys();
  // A new row (key as AddRow) filled from a row of another table: every
  // column but the key whose name this table also has. -1 when refused.
  int32_t AddRowFrom(TableBase& source, int32_t sourceRow, int32_t key);
  // Copies every column but the key from one row to another (rows read in
  // mode: 1 keys, 2 sorted positions, otherwise row indices).
  void CopyRowValues(int32_t from, int32_t to, int32_t mode);
  // Releases every value, map and state; names, types, ids and the row count
  // stay (the loader sets the row count next).
  void Clear();
  // Tells every watching table subset to select all rows again.
  void ResetSubsets() { NotifyWatchersReset(true); }

  // Synchronisation bookkeeping.
  void MarkRowModified(int32_t row);
  void ResetRowStates();
  void CommitRowStates();
  bool HasChanges() const { return addedCount_ > 0 || deletedCount_ > 0 || modifiedCount_ > 0; }
  bool IsRowChanged(int32_t row) const;
  int32_t GetRowState(int32_t key) const;
  int32_t GetStateCount() const { return static_cast<int32_t>(states_.Count()); }
  int32_t GetMaxKey() const { return highestKey_; }
  int32_t GetUsedKeys() const { return usedKeys_; }
  int32_t GetPendingDeletions() const { return pendingDeletions_; }
  int32_t GetAddedCount() const { return addedCount_; }
  int32_t GetDeletedCount() const { return deletedCount_; }
  int32_t GetModifiedCount() const { return modifiedCount_; }

  // Loader access to one column.
  void* GetValueArray(int32_t col);
  void* AllocateBlob(int32_t col, int64_t bytes);
  bool ComputeOffsets(int32_t col);

private:
  bool Synchronizing() const { return context_ && context_->synchronizing; }
  bool ApplyingDelta() const { return context_ && context_->applyingDelta; }
  int32_t RowFromMode(int32_t value, int32_t mode) const;
  // The key column's value at row (every row test reads it, so it stays
  // inline); 0 without an int key column or outside its rows.
  int32_t KeyCell(int32_t row) const {
    if (columnCount_ <= 0) return 0;
    const Column* key = static_cast<Column* const*>(columns_.Data())[0];
    const int32_t* keys = key != nullptr ? key->IntValues() : nullptr;
    return keys != nullptr && row >= 0 && row < key->GetNumRows() ? keys[row] : 0;
  }
  bool EnsureKeyMap(int32_t key);
  bool EnsureStates(int32_t key);
  void SetState(int32_t key, uint8_t state);
  void DeleteColumns();

  BlockArray name_;
  BlockArray columns_;  // Column* per column
  int32_t columnCount_ = 0;
  BlockArray keyMap_;  // key -> row + 1, 0 when the key has no row
  KeyAllocator keys_;
  int32_t highestKey_ = 0;
  int32_t usedKeys_ = 0;
  int32_t pendingDeletions_ = 0;
  BlockArray states_;  // RowState per key
  int32_t deletedCount_ = 0;
  int32_t addedCount_ = 0;
  int32_t modifiedCount_ = 0;
  int32_t maxColumnId_ = 0;
  int32_t id_ = 0;
  BlockArray idToIndex_;  // column id -> column index
  BlockArray indexToId_;  // column index -> column id
};
