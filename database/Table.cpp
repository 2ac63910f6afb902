/*
 * Implements Table, whose columns are Column objects with column 0 holding int row keys. keyMap_
 * maps a key to row + 1, keys_ tracks used and free keys, and highestKey_ and usedKeys_ summarise
 * them. AddRow reserves a key, appends a row to every column and records it in the map and row
 * order. DeleteRow only writes -1 into the key cell and frees the key; DeleteNow later compacts
 * the columns, the row order and the watching subsets, then rewrites keyMap_. While synchronising,
 * a state byte per key records added, deleted or modified rows, and the three counters move
 * through SetState.
 */
#include "database/Table.h"

#include <cstring>

#include "core/Log.h"
#include "database/CellRef.h"
#include "platform/PageAdvice.h"

// Every member array takes its memory from the same block, Block().
Table::Table(StorageContext* context)
    : TableBase(context),
      name_(Block(), 1),
      columns_(Block(), sizeof(Column*)),
      keyMap_(Block(), 4),
      keys_(Block()),
      states_(Block(), 1),
      idToIndex_(Block(), 4),
      indexToId_(Block(), 4) {}

Table::~Table() { DeleteColumns(); }

// Only the column pointers and the index-to-id map are released here; idToIndex_ is left as it
// was.
void Table::DeleteColumns() {
  Column** columns = static_cast<Column**>(columns_.Data());
  for (int32_t i = 0; i < columnCount_; ++i) delete columns[i];
  columns_.Release();
  indexToId_.Release();
  columnCount_ = 0;
}

Column* Table::GetColumnByName(const char* name) const { return GetColumn(GetColumnIndex(name)); }

// ---------------------------------------------------------------------------
// Names, columns and ids

void Table::SetName(const char* name) {
  if (!name) return;
  // A name that is too long is refused, and the old name stays.
  if (std::strlen(name) > static_cast<size_t>(kMaxNameLength)) {
    Log("Table: refused a name longer than %d characters\n", kMaxNameLength);
    return;
  }
  StoreText(name_, name);
}

const char* Table::GetColumnName(int32_t col) const {
  Column* c = GetColumn(col);
  // An unknown column gives an empty string, never null.
  return c ? c->GetName() : "";
}

int32_t Table::GetColumnIndex(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < columnCount_; ++i)
    if (std::strcmp(GetColumn(i)->GetName(), name) == 0) return i;
  return -1;
}

int32_t Table::GetColumnType(int32_t col) const {
  Column* c = GetColumn(col);
  return c ? c->GetType() : COLUMN_NONE;
}

void Table::SetColumnName(int32_t col, const char* name) {
  if (Column* c = GetColumn(col)) c->SetName(name);
}

void Table::SetColumnType(int32_t col, int32_t type) {
  if (Column* c = GetColumn(col)) c->SetType(type);
}

bool Table::CreateColumns(int32_t n) {
  if (n <= 0) return true;
  // This check comes before DeleteColumns, so a refused count leaves the existing columns intact;
  // an allocation failure after it leaves the table with no columns.
  if (n > kMaxColumns) {
    Log("Table %s: refused %d columns\n", GetName(), n);
    return false;
  }
  DeleteColumns();
  if (!columns_.Reset(static_cast<size_t>(n)) || !indexToId_.Reset(static_cast<size_t>(n))) {
    columns_.Release();
    indexToId_.Release();
    return false;
  }
  Column** columns = static_cast<Column**>(columns_.Data());
  for (int32_t i = 0; i < n; ++i) columns[i] = new Column(this, context_);
  columnCount_ = n;
  return true;
}

bool Table::SetMaxColumnId(int32_t n) {
  if (n < 0 || n > kMaxColumnId) {
    Log("Table %s: refused highest column id %d\n", GetName(), n);
    return false;
  }
  // Ids run from 0 to n inclusive, so the map needs n + 1 entries.
  if (!idToIndex_.Reset(static_cast<size_t>(n) + 1)) return false;
  // Ids without a column lead nowhere rather than to the key column.
  for (int32_t i = 0; i <= n; ++i) idToIndex_.Ints()[i] = -1;
  maxColumnId_ = n;
  return true;
}

bool Table::SetColumnId(int32_t col, int32_t id) {
  // The id must fit the map sized by SetMaxColumnId, so that call has to come first.
  if (col < 0 || col >= columnCount_ || id < 0 || static_cast<size_t>(id) >= idToIndex_.Count()) {
    Log("Table %s: refused id %d for column %d\n", GetName(), id, col);
    return false;
  }
  idToIndex_.Ints()[id] = col;
  indexToId_.Ints()[col] = id;
  return true;
}

int32_t Table::GetColumnId(int32_t col) const {
  if (col < 0 || col >= columnCount_) return -1;
  return indexToId_.Ints()[col];
}

int32_t Table::GetColumnIndexFromId(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= idToIndex_.Count()) return -1;
  return idToIndex_.Ints()[id];
}

// ---------------------------------------------------------------------------
// Rows, keys and cells

bool Table::IsKey(int32_t key) const { return KeyToRow(key) >= 0; }

int32_t Table::KeyToRow(int32_t key) const {
  // keyMap_ holds row + 1 so that 0 can mean no row, e.g. key 5 at row 2 is stored as 3; an
  // unmapped key then yields -1.
  if (key < 1 || key > highestKey_ || static_cast<size_t>(key) >= keyMap_.Count()) return -1;
  return keyMap_.Ints()[key] - 1;
}

int32_t Table::RowFromMode(int32_t value, int32_t mode) const {
  if (mode == ROW_KEY) return KeyToRow(value);
  if (mode == ROW_SORTED) return SortedToRow(value);
  return value;
}

int32_t Table::ConvertRow(int32_t value, int32_t fromMode, int32_t toMode) const {
  int32_t row = RowFromMode(value, fromMode);
  // A missing row converts to -1 when toMode lies in ROW_INDEX..ROW_SOURCE and to 0 otherwise,
  // including ROW_KEY.
  if (row < 0 || row >= rowCount_) return toMode == ROW_KEY ? 0 : (toMode >= ROW_INDEX && toMode <= ROW_SOURCE ? -1 : 0);
  switch (toMode) {
    case ROW_INDEX:
    case ROW_SOURCE: return row;
    case ROW_KEY: return RowToKey(row);
    case ROW_SORTED: return RowToSorted(row);
    default: return 0;
  }
}

void Table::GetCell(int32_t col, int32_t row, CellRef& cell) {
  // The ref is cleared first, so an unknown column or row leaves it empty.
  cell.Clear();
  Column* c = GetColumn(col);
  if (c && row >= 0 && row < rowCount_) cell.Set(c, row);
}

// An unknown key maps to row -1, which leaves the cell empty.
void Table::GetCellFromKey(int32_t col, int32_t key, CellRef& cell) { GetCell(col, KeyToRow(key), cell); }

int Table::CompareRows(int32_t col, int32_t rowA, int32_t rowB) const {
  Column* c = GetColumn(col);
  return c ? c->Compare(rowA, rowB) : 0;
}

bool Table::FillOrderKeys(int32_t col, uint32_t* keys, int32_t count) const {
  Column* c = GetColumn(col);
  // The fast path is offered only when the column holds exactly rowCount_ rows; otherwise false
  // sends Sort to the comparison sort.
  return c && count == rowCount_ && c->GetNumRows() == rowCount_ && c->FillOrderKeys(keys, count);
}

bool Table::EnsureKeyMap(int32_t key) { return keyMap_.Grow(static_cast<size_t>(key) + 1); }

bool Table::EnsureStates(int32_t key) { return states_.Grow(static_cast<size_t>(key) + 1); }

int32_t Table::GetRowState(int32_t key) const {
  if (key < 0 || static_cast<size_t>(key) >= states_.Count()) return ROW_STATE_NONE;
  return states_.Bytes()[key];
}

void Table::SetState(int32_t key, uint8_t state) {
  if (key < 0 || !EnsureStates(key)) return;
  uint8_t& s = states_.Bytes()[key];
  // The lambda picks the counter belonging to a state; decrementing for the old state and
  // incrementing for the new one keeps each counter equal to the number of keys in that state. A
  // negative key, or a failure to grow the states, drops the change.
  auto counter = [this](uint8_t st) -> int32_t* {
    if (st == ROW_STATE_ADDED) return &addedCount_;
    if (st == ROW_STATE_DELETED) return &deletedCount_;
    if (st == ROW_STATE_MODIFIED) return &modifiedCount_;
    return nullptr;
  };
  if (int32_t* c = counter(s)) --*c;
  s = state;
  if (int32_t* c = counter(s)) ++*c;
}

int32_t Table::AddRow(int32_t key) {
  // A table without columns adds nothing and returns 0.
  if (columnCount_ == 0) return 0;
  Column* keyColumn = GetColumn(0);
  if (keyColumn->GetType() != COLUMN_INT) {
    Log("Table %s: cannot add a row, the key column is not an int column\n", GetName());
    return -1;
  }
  if (key < 0 || key > kMaxKey) {
    Log("Table %s: refused key %d (keys run from 1 to %d)\n", GetName(), key, kMaxKey);
    return -1;
  }
  if (rowCount_ >= kMaxRows) {
    Log("Table %s: refused a row beyond %d rows\n", GetName(), kMaxRows);
    return -1;
  }
  if (key == 0) {
    // With no gap (usedKeys_ equal to highestKey_), the search is skipped: with keys 1..3 in use,
    // the new key is 4. Otherwise the smallest free key is searched for, and a result of 0 falls
    // back to highestKey_ + 1.
    key = usedKeys_ >= highestKey_ ? 0 : keys_.SmallestFree(highestKey_);
    if (key == 0) key = highestKey_ + 1;
    if (key > kMaxKey) {
      Log("Table %s: no free key left\n", GetName());
      return -1;
    }
  } else if (KeyToRow(key) >= 0) {
    Log("Table %s: refused key %d, it already has a row\n", GetName(), key);
    return -1;
  }
  // Room in the map and the states, and the key itself, are secured before any column grows.
  if (!EnsureKeyMap(key) || (Synchronizing() && !EnsureStates(key)) || !keys_.MarkUsed(key)) return -1;

  int32_t row = rowCount_;
  for (int32_t i = 0; i < columnCount_; ++i) {
    if (!GetColumn(i)->AppendRow()) {
      // Columns already extended are truncated back to the old row count and the key is freed,
      // leaving every column at the same length.
      for (int32_t j = 0; j < i; ++j) GetColumn(j)->Truncate(row);
      keys_.MarkFree(key);
      return -1;
    }
  }
  ++usedKeys_;
  if (key > highestKey_) highestKey_ = key;
  keyColumn->SetInt(row, key, true);
  // The map entry is row + 1, matching KeyToRow.
  keyMap_.Ints()[key] = row + 1;

  bool reAdded = false;
  if (Synchronizing()) {
    // States: applying a delta gives unchanged; no state gives added; deleted gives modified. An
    // unchanged, added or modified key keeps its state.
    uint8_t state = static_cast<uint8_t>(GetRowState(key));
    if (ApplyingDelta()) {
      SetState(key, ROW_STATE_UNCHANGED);
    } else if (state == ROW_STATE_NONE) {
      SetState(key, ROW_STATE_ADDED);
    } else if (state == ROW_STATE_DELETED) {
      SetState(key, ROW_STATE_MODIFIED);  // deleted and added again: travels as a change
      reAdded = true;
    }
  }
  // AppendRowToOrder reads rowCount_ as the new row's index, so it must run before the increment.
  AppendRowToOrder();
  ++rowCount_;
  // The new row replaces every value of the old one, so every column has to
  // travel with the change, not only the ones written afterwards.
  if (reAdded)
    for (int32_t i = 1; i < columnCount_; ++i) GetColumn(i)->ClearRowValue(row, false);
  return row;
}

void Table::SetNumRows(int32_t n) {
  if (n < 0 || n > kMaxRows) {
    Log("Table %s: refused a row count of %d\n", GetName(), n);
    return;
  }
  for (int32_t i = 0; i < columnCount_; ++i) GetColumn(i)->SetNumRows(n);
  // A different row count resets the row order to the identity.
  if (n != rowCount_) ResetOrder();
  rowCount_ = n;
}

void Table::DeleteRow(int32_t value, int32_t mode) {
  int32_t row = RowFromMode(value, mode);
  if (row < 0 || row >= rowCount_) {
    Log("Table %s: delete of row %d (mode %d) refused, no such row\n", GetName(), value, mode);
    return;
  }
  int32_t key = KeyCell(row);
  // A key cell of -1 means the row is already marked deleted.
  if (key == -1) {
    Log("Table %s: row %d is already deleted\n", GetName(), row);
    return;
  }
  // The pending count grows for every marked row, even when the key is not mapped to it, so
  // DeleteNow knows there is work.
  ++pendingDeletions_;
  // The key is freed and unmapped only when the map points at this very row.
  bool mapped = KeyToRow(key) == row;
  if (mapped) {
    if (Synchronizing()) {
      uint8_t state = static_cast<uint8_t>(GetRowState(key));
      // Applying a delta forgets the key; unchanged or modified becomes deleted; an added row goes
      // back to no state.
      if (ApplyingDelta())
        SetState(key, ROW_STATE_NONE);
      else if (state == ROW_STATE_UNCHANGED || state == ROW_STATE_MODIFIED)
        SetState(key, ROW_STATE_DELETED);
      else if (state == ROW_STATE_ADDED)
        SetState(key, ROW_STATE_NONE);  // added and deleted in one exchange: never sent
    }
    --usedKeys_;
    keyMap_.Ints()[key] = 0;
    keys_.MarkFree(key);
    // Deleting the highest key lowers highestKey_ to the highest key keys_ still reports as used
    // below it.
    if (key == highestKey_) highestKey_ = keys_.HighestUsedBelow(key);
  }
  // The row stays in every column until DeleteNow; the -1 in the key cell is what marks it.
  GetColumn(0)->SetInt(row, -1, true);
  for (int32_t i = 1; i < columnCount_; ++i) GetColumn(i)->ClearRowValue(row, true);
}

void Table::ResetRow(int32_t value, int32_t mode) {
  int32_t row = RowFromMode(value, mode);
  if (row < 0 || row >= rowCount_ || IsRowDeleted(row)) {
    Log("Table %s: reset of row %d (mode %d) refused, no such row\n", GetName(), value, mode);
    return;
  }
  // Column 0 is skipped, so the row keeps its key.
  for (int32_t i = 1; i < columnCount_; ++i) GetColumn(i)->ClearRowValue(row, false);
}

void Table::DeleteNow() {
  if (pendingDeletions_ == 0) return;
  // Watchers and the row order are compacted before any row moves, while IsRowDeleted still finds
  // the -1 key cells.
  NotifyWatchersCompact();
  CompactOrder();
  int32_t kept = 0;
  for (int32_t row = 0; row < rowCount_; ++row) {
    if (IsRowDeleted(row)) continue;
    // E.g. four rows with row 1 deleted: row 2 moves to 1, row 3 to 2, and kept ends at 3.
    if (row != kept)
      for (int32_t i = 0; i < columnCount_; ++i) GetColumn(i)->MoveRow(row, kept);
    ++kept;
  }
  for (int32_t i = 0; i < columnCount_; ++i) GetColumn(i)->Truncate(kept);
  rowCount_ = kept;
  // Entries for deleted keys were already zeroed by DeleteRow, so only the moved rows need new map
  // entries.
  for (int32_t row = 0; row < rowCount_; ++row) {
    int32_t key = KeyCell(row);
    if (key > 0 && static_cast<size_t>(key) < keyMap_.Count()) keyMap_.Ints()[key] = row + 1;
  }
  pendingDeletions_ = 0;
}

bool Table::RebuildKeys() {
  Column* keyColumn = GetColumn(0);
  // A missing or unusable key column is accepted only for an empty table, and then every key
  // record is cleared.
  if (!keyColumn || keyColumn->GetType() != COLUMN_INT || keyColumn->GetNumRows() != rowCount_) {
    if (rowCount_ == 0) {
      keyMap_.Release();
      keys_.Clear();
      highestKey_ = usedKeys_ = pendingDeletions_ = 0;
      return true;
    }
    Log("Table %s: the key column is missing or not an int column\n", GetName());
    return false;
  }
  // One pass checks the keys and fills the key -> row map, sized for keys
  // 1..rows and grown when a higher key turns up.
  const int32_t* keys = static_cast<const int32_t*>(keyColumn->GetValueArray());
  int32_t highest = 0, deleted = 0;
  BlockArray map(Block(), 4);
  // Keys 1..rows are expected, e.g. four rows need five entries; key 9 would grow the map to ten.
  if (!map.Reset(static_cast<size_t>(rowCount_) + 1)) return false;
  int32_t* rowOf = map.Ints();
  platform::PrefaultForWrite(rowOf, map.Count() * 4);
  for (int32_t row = 0; row < rowCount_; ++row) {
    int32_t key = keys[row];
    if (key == -1) {
      ++deleted;
      continue;
    }
    if (key < 1 || key > kMaxKey) {
      Log("Table %s: row %d holds the invalid key %d\n", GetName(), row, key);
      return false;
    }
    if (static_cast<size_t>(key) >= map.Count()) {
      if (!map.Grow(static_cast<size_t>(key) + 1)) return false;
      // The pointer is fetched again because growing may move the storage.
      rowOf = map.Ints();
    }
    // A nonzero entry means an earlier row already used this key.
    if (rowOf[key] != 0) {
      Log("Table %s: key %d is used by rows %d and %d\n", GetName(), key, rowOf[key] - 1, row);
      return false;
    }
    rowOf[key] = row + 1;
    if (key > highest) highest = key;
  }
  // Nothing is installed before every key has passed the checks, so a failure leaves the old map,
  // highest key and counts in place.
  if (!keys_.Rebuild(keys, rowCount_, highest)) return false;
  keyMap_.Swap(map);
  highestKey_ = highest;
  usedKeys_ = rowCount_ - deleted;
  pendingDeletions_ = deleted;
  // Rows marked -1 become pending deletions and are compacted away at once.
  if (deleted) DeleteNow();
  return true;
}

int32_t Table::AddRowFrom(TableBase& source, int32_t sourceRow, int32_t key) {
  if (sourceRow < 0 || sourceRow >= source.GetNumRows()) {
    Log("Table %s: copy from row %d of %s refused, no such row\n", GetName(), sourceRow, source.GetName());
    return -1;
  }
  int32_t row = AddRow(key);
  if (row < 0) return row;
  CellRef cell;
  for (int32_t c = 1; c < source.GetNumColumns(); ++c) {
    int32_t to = GetColumnIndex(source.GetColumnName(c));
    // Columns are matched by name; a missing name gives -1 and the key column gives 0, and both
    // are skipped.
    if (to <= 0) continue;  // never the key
    source.GetCellByMode(c, sourceRow, ROW_INDEX, cell);
    GetColumn(to)->SetFromCell(row, cell);
  }
  return row;
}

void Table::CopyRowValues(int32_t from, int32_t to, int32_t mode) {
  int32_t rowFrom = RowFromMode(from, mode);
  int32_t rowTo = RowFromMode(to, mode);
  if (rowFrom < 0 || rowFrom >= rowCount_ || rowTo < 0 || rowTo >= rowCount_ || IsRowDeleted(rowFrom) ||
      IsRowDeleted(rowTo)) {
    Log("Table %s: copy from row %d to row %d (mode %d) refused\n", GetName(), from, to, mode);
    return;
  }
  // Copying a row onto itself changes nothing.
  if (rowFrom == rowTo) return;
  for (int32_t i = 1; i < columnCount_; ++i) {
    Column* c = GetColumn(i);
    c->SetFromCell(rowTo, CellRef(c, rowFrom));
  }
}

void Table::Clear() {
  for (int32_t i = 0; i < columnCount_; ++i) GetColumn(i)->Clear();
  keyMap_.Release();
  keys_.Clear();
  highestKey_ = usedKeys_ = pendingDeletions_ = 0;
  ResetOrder();
  states_.Release();
  // The change counters are zeroed together with the states they count.
  addedCount_ = deletedCount_ = modifiedCount_ = 0;
}

// ---------------------------------------------------------------------------
// Synchronisation bookkeeping

void Table::MarkRowModified(int32_t row) {
  int32_t key = RowToKey(row);
  // Only an unchanged key becomes modified; an added key stays added.
  if (key > 0 && GetRowState(key) == ROW_STATE_UNCHANGED) SetState(key, ROW_STATE_MODIFIED);
}

void Table::ResetRowStates() {
  addedCount_ = deletedCount_ = modifiedCount_ = 0;
  // The states get one byte per key up to highestKey_; each key mapped to a live row is then
  // marked unchanged, and the counters start from zero.
  if (!states_.Reset(static_cast<size_t>(highestKey_) + 1)) return;
  for (int32_t row = 0; row < rowCount_; ++row) {
    int32_t key = KeyCell(row);
    if (key > 0 && KeyToRow(key) == row) states_.Bytes()[key] = ROW_STATE_UNCHANGED;
  }
}

void Table::CommitRowStates() {
  for (int32_t i = 0; i < columnCount_; ++i) GetColumn(i)->ClearModified();
  uint8_t* states = states_.Bytes();
  for (size_t key = 0; key < states_.Count(); ++key) {
    uint8_t& s = states[key];
    // After an exchange, deleted keys and any key above highestKey_ lose their state, and added or
    // modified keys become unchanged.
    if (static_cast<int64_t>(key) > highestKey_ || s == ROW_STATE_DELETED)
      s = ROW_STATE_NONE;
    else if (s == ROW_STATE_ADDED || s == ROW_STATE_MODIFIED)
      s = ROW_STATE_UNCHANGED;
  }
  addedCount_ = deletedCount_ = modifiedCount_ = 0;
}

bool Table::IsRowChanged(int32_t row) const {
  if (!Synchronizing()) return false;
  // A row out of range gives key -1, whose state reads as none, so the result is false.
  int32_t state = GetRowState(RowToKey(row));
  return state == ROW_STATE_ADDED || state == ROW_STATE_MODIFIED;
}

// ---------------------------------------------------------------------------
// Loader access

void* Table::GetValueArray(int32_t col) {
  // An unknown column gives null here and in the other loader calls.
  Column* c = GetColumn(col);
  return c ? c->GetValueArray() : nullptr;
}

void* Table::AllocateBlob(int32_t col, int64_t bytes) {
  Column* c = GetColumn(col);
  return c ? c->AllocateBlob(bytes) : nullptr;
}

bool Table::ComputeOffsets(int32_t col) {
  Column* c = GetColumn(col);
  return c ? c->ComputeOffsets() : false;
}
