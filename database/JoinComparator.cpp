/*
 * Resolves the join once for each row of the first table's order when built, keeping the row of
 * the cell each one reaches. Compare and FillOrderKeys then work only from that table and the one
 * column all reached cells belong to.
 */
#include "database/JoinComparator.h"

#include "database/Column.h"
#include "database/Join.h"

JoinComparator::JoinComparator(const Join& join, int32_t rowCount, int32_t direction)
    : cellRows_(static_cast<size_t>(rowCount > 0 ? rowCount : 0), -1), missingSign_(direction < 0 ? -1 : 1) {
  CellRef cell;
  bool tableOnly = join.GetDataDesc() == nullptr;
  for (int32_t row = 0; row < rowCount; ++row) {
    join.Resolve(row, ROW_SOURCE, cell);
    const Column* column = cell.GetColumn();
    // Rows reaching no cell, or a cell of a column other than the first one seen, stay -1 and sort
    // as missing.
    if (tableOnly || !cell.Exists() || (column_ && column != column_)) {
      anyMissing_ = true;
      continue;
    }
    column_ = column;
    cellRows_[static_cast<size_t>(row)] = cell.GetRow();
  }
}

int JoinComparator::Compare(int32_t rowA, int32_t rowB) const {
  int32_t a = rowA >= 0 && static_cast<size_t>(rowA) < cellRows_.size() ? cellRows_[static_cast<size_t>(rowA)] : -1;
  int32_t b = rowB >= 0 && static_cast<size_t>(rowB) < cellRows_.size() ? cellRows_[static_cast<size_t>(rowB)] : -1;
  if (a < 0 || b < 0) {
    if (a < 0 && b < 0) return 0;
    // The sort flips the sign when descending; missingSign_ undoes that so
    // rows without a cell stay last.
    return a < 0 ? missingSign_ : -missingSign_;
  }
  return column_->Compare(a, b);
}

bool JoinComparator::FillOrderKeys(uint32_t* keys, int32_t count) const {
  // Any missing row makes this return false, leaving the sort to Compare.
  if (anyMissing_ || !column_ || static_cast<size_t>(count) != cellRows_.size()) return false;
  std::vector<uint32_t> columnKeys(static_cast<size_t>(column_->GetNumRows()));
  if (!column_->FillOrderKeys(columnKeys.data(), column_->GetNumRows())) return false;
  for (int32_t row = 0; row < count; ++row) keys[row] = columnKeys[static_cast<size_t>(cellRows_[static_cast<size_t>(row)])];
  return true;
}
