/*
 * Keeps a live, filtered view of one table by holding three parallel maps over the base table's
 * rows: inView_ flags each base row, rowMap_ lists the selected base rows in selection order, and
 * inverse_ maps a base row back to its selected index. Column selection works the same way, with
 * columnMap_ storing base column indices so that nested views reach the base table directly.
 * Sorting reuses TableBase's order over every base row, and sortedToPosition_ and
 * positionToSorted_ narrow that order to the selected rows. Notices from the source
 * (AppendRowToOrder, CompactView, Reset, BaseGone) keep all of these maps sized to rowCount_,
 * which here counts the base rows the view tracks.
 */
#include "database/TableSubset.h"

#include <cstring>
#include <vector>

#include "core/Log.h"
#include "database/CellRef.h"
#include "database/Subset.h"
#include "database/Table.h"

TableSubset::TableSubset(StorageContext* context, Subset* owner)
    : TableBase(context),
      owner_(owner),
      inView_(Block(), 1),
      rowMap_(Block(), 4),
      inverse_(Block(), 4),
      columnSelected_(Block(), 1),
      columnMap_(Block(), 4),
      sortedToPosition_(Block(), 4),
      positionToSorted_(Block(), 4) {}

TableSubset::~TableSubset() {
  // A view that was detached has a null source_, so it does not unregister from a source that has
  // been destroyed.
  if (source_) source_->UnregisterSubset(this);
}

// ---------------------------------------------------------------------------
// Attaching

void TableSubset::Attach(TableBase* source) {
  if (source_) source_->UnregisterSubset(this);
  source_ = nullptr;
  base_ = nullptr;
  ResetOrder();
  DropSortedSelection();
  inView_.Release();
  rowMap_.Release();
  inverse_.Release();
  columnSelected_.Release();
  columnMap_.Release();
  selectedCount_ = columnCount_ = rowCount_ = 0;
  // With no source or no base table, the view stays detached, with every map emptied and every
  // count at zero.
  if (!source || !source->GetSourceTable()) return;

  Table* base = source->GetSourceTable();
  // The maps were just released, so this grows them from empty to the base's row count; if that
  // fails, the view stays detached.
  if (!EnsureRowCapacity(base->GetNumRows())) return;
  source_ = source;
  base_ = base;
  rowCount_ = base->GetNumRows();
  SelectSourceColumn(0);  // the key column
  source->RegisterSubset(this);
}

void TableSubset::Detach() {
  BaseGone();
  // BaseGone runs first, while watchers_ is still intact; source_ is cleared so the destructor
  // does not unregister from the destroyed source.
  source_ = nullptr;
}

void TableSubset::BaseGone() {
  // Views of this view lose their base with it; they stay registered here.
  for (size_t i = 0; i < watchers_.Count(); ++i)
    if (TableBase* w = Watcher(i)) w->BaseGone();
  base_ = nullptr;
  ResetOrder();
  DropSortedSelection();
  selectedCount_ = columnCount_ = rowCount_ = 0;
}

bool TableSubset::EnsureRowCapacity(int32_t rows) {
  size_t n = static_cast<size_t>(rows);
  // inView_ is only checked here, because the three arrays are grown together.
  if (n <= inView_.Count()) return true;
  size_t old = inverse_.Count();
  if (!inView_.Grow(n) || !rowMap_.Grow(n) || !inverse_.Grow(n)) return false;
  // Only the new inverse_ entries are set to -1, meaning not selected; existing entries keep their
  // indices.
  for (size_t i = old; i < inverse_.Count(); ++i) inverse_.Ints()[i] = -1;
  return true;
}

// ---------------------------------------------------------------------------
// Names, columns and ids

const char* TableSubset::GetName() const { return base_ ? source_->GetName() : ""; }
int32_t TableSubset::GetId() const { return base_ ? base_->GetId() : 0; }
int32_t TableSubset::GetMaxColumnId() const { return base_ ? base_->GetMaxColumnId() : 0; }

int32_t TableSubset::GetColumnId(int32_t col) const {
  return ValidColumn(col) ? base_->GetColumnId(BaseColumn(col)) : -1;
}

int32_t TableSubset::GetColumnIndexFromId(int32_t id) const {
  if (!base_) return -1;
  int32_t baseCol = base_->GetColumnIndexFromId(id);
  if (baseCol < 0) return -1;
  // A base column that exists but is not selected here gives -1, just as an unknown id does.
  for (int32_t c = 0; c < columnCount_; ++c)
    if (BaseColumn(c) == baseCol) return c;
  return -1;
}

const char* TableSubset::GetColumnName(int32_t col) const {
  return ValidColumn(col) ? base_->GetColumnName(BaseColumn(col)) : "";
}

int32_t TableSubset::GetColumnIndex(const char* name) const {
  if (!base_ || !name) return -1;
  int32_t baseCol = base_->GetColumnIndex(name);
  if (baseCol < 0) return -1;
  for (int32_t c = 0; c < columnCount_; ++c)
    if (BaseColumn(c) == baseCol) return c;
  return -1;
}

int32_t TableSubset::GetSourceColumnIndex(int32_t col) const { return ValidColumn(col) ? BaseColumn(col) : -1; }

int32_t TableSubset::GetColumnType(int32_t col) const {
  return ValidColumn(col) ? base_->GetColumnType(BaseColumn(col)) : COLUMN_NONE;
}

void TableSubset::SetName(const char* name) {
  if (owner_) owner_->RetargetTable(*this, name);
}

bool TableSubset::SelectSourceColumn(int32_t sourceCol) {
  if (!base_ || sourceCol < 0 || sourceCol >= source_->GetNumColumns()) return false;
  size_t need = static_cast<size_t>(sourceCol) + 1;
  // columnSelected_ is indexed by source column and grows on demand, so it only reaches the
  // highest column selected so far.
  if (columnSelected_.Count() < need && !columnSelected_.Resize(need)) return false;
  if (columnSelected_.Bytes()[sourceCol]) return false;
  // columnMap_ is grown before anything is marked, so a failed allocation leaves the column
  // unselected and the state consistent.
  if (!columnMap_.Grow(static_cast<size_t>(columnCount_) + 1)) return false;
  columnSelected_.Bytes()[sourceCol] = 1;
  columnMap_.Ints()[columnCount_++] = source_->GetSourceColumnIndex(sourceCol);
  return true;
}

int32_t TableSubset::SelectColumns(const char* name) {
  if (!base_ || !name) return 0;
  size_t length = std::strlen(name);
  bool all = std::strcmp(name, "*") == 0;
  bool prefix = !all && length > 0 && name[length - 1] == '*';
  int32_t added = 0;
  int32_t n = source_->GetNumColumns();
  for (int32_t j = 0; j < n; ++j) {
    const char* column = source_->GetColumnName(j);
    // With a prefix, the trailing star is left out of the comparison: "ab*" has length 3 and
    // compares the first 2 characters.
    bool match = all || (prefix ? std::strncmp(column, name, length - 1) == 0 : std::strcmp(column, name) == 0);
    if (!match) continue;
    if (SelectSourceColumn(j)) ++added;
    if (!all && !prefix) break;  // the first column of that name only
  }
  return added;
}

bool TableSubset::SelectColumnById(int32_t id) {
  if (!base_) return false;
  if (id == 65535) return SelectColumns("*") >= 0;
  int32_t baseCol = base_->GetColumnIndexFromId(id);
  if (baseCol < 0) return false;
  // Finds the source column that sits on this base column, because SelectSourceColumn takes source
  // numbering.
  for (int32_t j = 0; j < source_->GetNumColumns(); ++j)
    if (source_->GetSourceColumnIndex(j) == baseCol) return SelectSourceColumn(j);
  return false;
}

// ---------------------------------------------------------------------------
// Rows

bool TableSubset::IsRowInView(int32_t row) const {
  if (!base_) return false;
  // row is in the source's numbering; RowToSourceRow turns it into a base row before inView_ is
  // checked.
  int32_t b = source_->RowToSourceRow(row);
  return b >= 0 && b < rowCount_ && inView_.Bytes()[b] != 0;
}

bool TableSubset::SelectBaseRow(int32_t b) {
  if (b < 0 || b >= rowCount_ || inView_.Bytes()[b]) return false;
  inView_.Bytes()[b] = 1;
  // The row is appended at the end of the selection; rowMap_ has room because its size matches the
  // base rows and each base row is selected at most once.
  rowMap_.Ints()[selectedCount_] = b;
  inverse_.Ints()[b] = selectedCount_;
  if (sorted_) {
    // A row selected after the sort comes last among the sorted ones.
    int32_t position = TableBase::RowToSorted(b);
    if (sortedToPosition_.Grow(static_cast<size_t>(selectedCount_) + 1) && position >= 0) {
      sortedToPosition_.Ints()[selectedCount_] = position;
      positionToSorted_.Ints()[position] = selectedCount_;
    }
  }
  ++selectedCount_;
  return true;
}

bool TableSubset::SelectRow(int32_t row) {
  if (!base_ || row < 0 || row >= source_->GetNumRows()) return false;
  return SelectBaseRow(source_->RowToSourceRow(row));
}

void TableSubset::ClearSelection() {
  inView_.Zero(0, inView_.Count());
  // The arrays keep their size and are only reset, so base rows can be selected again without
  // reallocating.
  for (size_t i = 0; i < inverse_.Count(); ++i) inverse_.Ints()[i] = -1;
  selectedCount_ = 0;
  if (sorted_)
    for (size_t i = 0; i < positionToSorted_.Count(); ++i) positionToSorted_.Ints()[i] = -1;
}

void TableSubset::SelectAllRows() {
  if (!base_) return;
  ClearSelection();
  int32_t n = source_->GetNumRows();
  // Rows are taken in the source's row numbering, and each one is appended to the sorted maps as
  // it comes; the refresh that follows puts them back in sort order.
  for (int32_t i = 0; i < n; ++i) SelectBaseRow(source_->RowToSourceRow(i));
  RefreshSortedSelection();
}

int32_t TableSubset::AddRow(int32_t key) {
  if (!base_) return -1;
  int32_t before = base_->GetNumRows();
  int32_t b = base_->AddRow(key);
  // The base told this view about the new row through AppendRowToOrder.
  if (b < 0 || base_->GetNumRows() != before + 1 || b >= rowCount_) return -1;
  if (!SelectBaseRow(b)) return -1;
  return inverse_.Ints()[b];
}

void TableSubset::AppendRowToOrder() {
  // The new base row's index is the current row count.
  if (!EnsureRowCapacity(rowCount_ + 1)) {
    Log("Table subset %s: cannot follow a new row\n", GetName());
    return;
  }
  // The new base row is tracked but not selected; AddRow selects it afterwards if that is the
  // caller.
  inView_.Bytes()[rowCount_] = 0;
  inverse_.Ints()[rowCount_] = -1;
  if (sorted_) {
    // The new order position gets -1, meaning not selected; if the map cannot grow, sorted access
    // falls back to selection order.
    if (positionToSorted_.Grow(static_cast<size_t>(rowCount_) + 1))
      positionToSorted_.Ints()[rowCount_] = -1;
    else
      DropSortedSelection();
  }
  TableBase::AppendRowToOrder();  // own order, and the views of this view
  // The base call takes the current rowCount_ as the new row's index, so the count is raised only
  // after it.
  ++rowCount_;
}

void TableSubset::SetNumRows(int32_t n) {
  if (base_) source_->SetNumRows(n);
}

int32_t TableSubset::BaseRowFromMode(int32_t value, int32_t mode) const {
  if (!base_) return -1;
  switch (mode) {
    case ROW_INDEX: return ValidRow(value) ? rowMap_.Ints()[value] : -1;
    // A key resolves to its base row even when that row is not selected here.
    case ROW_KEY: return base_->KeyToRow(value);
    case ROW_SORTED: {
      int32_t row = SortedToRow(value);
      return ValidRow(row) ? rowMap_.Ints()[row] : -1;
    }
    case ROW_SOURCE: return value >= 0 && value < rowCount_ ? value : -1;
    default: return -1;
  }
}

void TableSubset::DeleteRow(int32_t value, int32_t mode) {
  int32_t b = BaseRowFromMode(value, mode);
  if (b < 0) {
    Log("Table subset %s: delete of row %d (mode %d) refused, no such row\n", GetName(), value, mode);
    return;
  }
  // Only the base marks the row; the view changes later, when the base's DeleteNow sends
  // CompactView.
  base_->DeleteRow(b, ROW_INDEX);
}

void TableSubset::ResetRow(int32_t value, int32_t mode) {
  int32_t b = BaseRowFromMode(value, mode);
  if (b < 0) {
    Log("Table subset %s: reset of row %d (mode %d) refused, no such row\n", GetName(), value, mode);
    return;
  }
  base_->ResetRow(b, ROW_INDEX);
}

bool TableSubset::IsRowDeleted(int32_t row) const { return base_ && base_->IsRowDeleted(row); }

void TableSubset::DeleteNow() {
  if (base_) base_->DeleteNow();
}

int32_t TableSubset::KeyToRow(int32_t key) const {
  if (!base_) return -1;
  int32_t b = base_->KeyToRow(key);
  if (b < 0 || b >= rowCount_ || !inView_.Bytes()[b]) return -1;
  // Gives -1 for keys whose base row exists but is not selected.
  return inverse_.Ints()[b];
}

int32_t TableSubset::RowToKey(int32_t row) const { return ValidRow(row) ? base_->RowToKey(rowMap_.Ints()[row]) : -1; }

int32_t TableSubset::RowToSourceRow(int32_t row) const { return ValidRow(row) ? rowMap_.Ints()[row] : -1; }

int32_t TableSubset::ConvertRow(int32_t value, int32_t fromMode, int32_t toMode) const {
  if (fromMode == toMode) return value;
  // This path goes straight from base row to key, so it also works for rows this view has not
  // selected.
  if (fromMode == ROW_SOURCE && toMode == ROW_KEY) return base_ ? base_->RowToKey(value) : -1;
  int32_t row = -1;
  // Each source mode is first turned into a selected index, then into the target mode.
  switch (fromMode) {
    case ROW_INDEX: row = ValidRow(value) ? value : -1; break;
    case ROW_KEY: row = KeyToRow(value); break;
    case ROW_SORTED: row = SortedToRow(value); break;
    case ROW_SOURCE:
      row = value >= 0 && value < rowCount_ && inView_.Bytes()[value] ? inverse_.Ints()[value] : -1;
      break;
    default: break;
  }
  if (toMode < ROW_INDEX || toMode > ROW_SOURCE) return 0;
  if (row < 0) return -1;
  switch (toMode) {
    case ROW_INDEX: return row;
    case ROW_KEY: return RowToKey(row);
    case ROW_SORTED: return RowToSorted(row);
    default: return rowMap_.Ints()[row];
  }
}

// ---------------------------------------------------------------------------
// Cells

void TableSubset::GetCell(int32_t col, int32_t row, CellRef& cell) {
  cell.Clear();
  // row is a selected index and is mapped to its base row; out-of-range rows or columns leave the
  // cell cleared.
  if (ValidColumn(col) && ValidRow(row)) base_->GetCell(BaseColumn(col), rowMap_.Ints()[row], cell);
}

void TableSubset::GetCellFromIndex(int32_t col, int32_t row, CellRef& cell) {
  cell.Clear();
  if (ValidColumn(col)) base_->GetCell(BaseColumn(col), row, cell);
}

void TableSubset::GetCellFromKey(int32_t col, int32_t key, CellRef& cell) {
  cell.Clear();
  if (ValidColumn(col)) base_->GetCellFromKey(BaseColumn(col), key, cell);
}

int TableSubset::CompareRows(int32_t col, int32_t rowA, int32_t rowB) const {
  return ValidColumn(col) ? base_->CompareRows(BaseColumn(col), rowA, rowB) : 0;
}

bool TableSubset::FillOrderKeys(int32_t col, uint32_t* keys, int32_t count) const {
  return ValidColumn(col) && base_->FillOrderKeys(BaseColumn(col), keys, count);
}

// ---------------------------------------------------------------------------
// Sorted access

void TableSubset::DropSortedSelection() {
  sorted_ = false;
  sortedToPosition_.Release();
  positionToSorted_.Release();
}

void TableSubset::Sort(const RowComparator& comparator, int32_t direction) {
  if (!base_) return;
  // The base sort orders every base row, not only the selected ones; the sorted selection is then
  // rebuilt from that order.
  TableBase::Sort(comparator, direction);
  sorted_ = true;
  RefreshSortedSelection();
}

void TableSubset::RefreshSortedSelection() {
  if (!sorted_) return;
  // If there is no order or allocation fails, the sorted state is dropped, so SortedToRow and
  // RowToSorted fall back to identity.
  if (!HasOrder() || !sortedToPosition_.Reset(static_cast<size_t>(selectedCount_)) ||
      !positionToSorted_.Reset(static_cast<size_t>(rowCount_))) {
    DropSortedSelection();
    return;
  }
  const int32_t* order = order_.Ints();
  int32_t c = 0;
  // Example: order [2,0,1] with base rows 0 and 2 selected gives sortedToPosition_ [0,1] and
  // positionToSorted_ [0,1,-1].
  for (int32_t p = 0; p < rowCount_; ++p) {
    int32_t b = order[p];
    if (b >= 0 && b < rowCount_ && inView_.Bytes()[b]) {
      sortedToPosition_.Ints()[c] = p;
      positionToSorted_.Ints()[p] = c++;
    } else {
      positionToSorted_.Ints()[p] = -1;
    }
  }
}

int32_t TableSubset::SortedToRow(int32_t position) const {
  if (!ValidRow(position)) return -1;
  if (!sorted_) return position;
  if (static_cast<size_t>(position) >= sortedToPosition_.Count()) return -1;
  // Sorted index to order position, then to base row, then to selected index.
  int32_t b = TableBase::SortedToRow(sortedToPosition_.Ints()[position]);
  return b >= 0 && b < rowCount_ && inView_.Bytes()[b] ? inverse_.Ints()[b] : -1;
}

int32_t TableSubset::RowToSorted(int32_t row) const {
  if (!ValidRow(row)) return -1;
  if (!sorted_) return row;
  int32_t p = TableBase::RowToSorted(rowMap_.Ints()[row]);
  if (p < 0 || static_cast<size_t>(p) >= positionToSorted_.Count()) return -1;
  return positionToSorted_.Ints()[p];
}

// ---------------------------------------------------------------------------
// Notices from the source

void TableSubset::CompactView() {
  if (!base_) return;
  // Watchers compact first, while the deleted rows are still present in the base.
  NotifyWatchersCompact();
  CompactOrder();
  // New index of every base row; the deleted ones drop out.
  std::vector<int32_t> moved(static_cast<size_t>(rowCount_));
  int32_t kept = 0;
  // Example: for five rows with 1 and 3 deleted, moved is [0,-1,1,-1,2] and kept is 3.
  for (int32_t b = 0; b < rowCount_; ++b) moved[b] = base_->IsRowDeleted(b) ? -1 : kept++;
  uint8_t* inView = inView_.Bytes();
  for (int32_t b = 0; b < rowCount_; ++b)
    if (moved[b] >= 0) inView[moved[b]] = inView[b];
  inView_.Zero(static_cast<size_t>(kept), inView_.Count());
  rowCount_ = kept;
  // The selection is renumbered in base row order.
  selectedCount_ = 0;
  for (size_t i = 0; i < inverse_.Count(); ++i) inverse_.Ints()[i] = -1;
  for (int32_t b = 0; b < rowCount_; ++b) {
    if (!inView[b]) continue;
    rowMap_.Ints()[selectedCount_] = b;
    inverse_.Ints()[b] = selectedCount_++;
  }
  RefreshSortedSelection();
}

void TableSubset::Reset(bool selectAll) {
  if (!base_) return;
  // Read before anything changes, so a reload selects every row again only if every row was
  // selected before it.
  bool allSelected = selectedCount_ == rowCount_;
  NotifyWatchersReset(selectAll);
  int32_t baseRows = base_->GetNumRows();
  if (baseRows != rowCount_) {
    if (!EnsureRowCapacity(baseRows)) {
      Log("Table subset %s: cannot follow %d rows\n", GetName(), baseRows);
      // When the view cannot grow, it keeps its old row count, so the maps stay within their
      // allocated size.
      baseRows = rowCount_;
    }
    DropSortedSelection();
    ResetOrder();
    rowCount_ = baseRows;
  }
  ClearSelection();
  if (selectAll && allSelected) SelectAllRows();
}
