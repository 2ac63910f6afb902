/*
 * Turns a dotted path, or a list of step codes, into at most 32 steps, each a table, a column
 * index (-1 for a table alone) and its code, and builds a dotted description from their names.
 * Every read, write and row lookup goes through ResolveKey. ResolveKey converts a first-table row
 * to a key and takes each step's int cell as the key into the next table, and the typed accessors
 * share the reached cell in cell_. A step that cannot be added logs and drops every step, so the
 * join answers with defaults. Searches scan the first table in index order, and Sort hands the
 * first table a JoinComparator.
 */
#include "database/Join.h"

#include <cstring>

#include "core/Log.h"
#include "database/Column.h"
#include "database/DatabaseObject.h"
#include "database/JoinComparator.h"
#include "database/TableBase.h"

// desc_ has no initializer, so each constructor reaches Clear before any step is appended.
Join::Join(DatabaseObject* database) : database_(database) { Clear(); }

Join::Join(DatabaseObject* database, const char* path) : database_(database) {
  Clear();
  BuildFromPath(path);
}

Join::Join(DatabaseObject* database, int32_t code1, int32_t code2, int32_t code3, int32_t code4, int32_t code5,
           int32_t code6, int32_t code7, int32_t code8)
    : database_(database) {
  SetCodes(code1, code2, code3, code4, code5, code6, code7, code8);
}

void Join::Clear() {
  stepCount_ = 0;
  sortDirection_ = 0;
  desc_[0] = 0;
  cell_.Clear();
}

// A step count of 0 makes every later read fail; sortDirection_ is left as it was.
void Join::Fail(const char* what, const char* path) {
  Log("Join: %s in path \"%.300s\"; the join reaches no cell\n", what, path ? path : "");
  stepCount_ = 0;
  desc_[0] = 0;
}

void Join::SetCodes(int32_t code1, int32_t code2, int32_t code3, int32_t code4, int32_t code5, int32_t code6,
                    int32_t code7, int32_t code8) {
  Clear();
  const int32_t codes[] = {code1, code2, code3, code4, code5, code6, code7, code8};
  for (int32_t code : codes) {
    // Stops at the first 0 or at the first failed step, e.g. codes 1283, 0, 1540 add at most one
    // step.
    if (code == 0) break;
    if (!AddStep(code)) break;
  }
}

bool Join::AppendStep(TableBase* table, int32_t column, int32_t code) {
  if (stepCount_ >= kMaxSteps) return false;
  // The description: names joined by "."; it must fit its 255 characters.
  size_t at = std::strlen(desc_);
  const char* tableName = table->GetName();
  const char* columnName = column >= 0 ? table->GetColumnName(column) : nullptr;
  // Room for a dot before all but the first step, the table name, then a dot and the column name;
  // e.g. "Options" with "Value" as the first step needs 13, and desc_ holds 255 plus the
  // terminator.
  size_t need = (stepCount_ ? 1 : 0) + std::strlen(tableName) + (columnName ? 1 + std::strlen(columnName) : 0);
  if (at + need > static_cast<size_t>(kMaxPathLength)) return false;
  if (stepCount_) desc_[at++] = '.';
  std::memcpy(desc_ + at, tableName, std::strlen(tableName));
  at += std::strlen(tableName);
  if (columnName) {
    desc_[at++] = '.';
    std::memcpy(desc_ + at, columnName, std::strlen(columnName));
    at += std::strlen(columnName);
  }
  desc_[at] = 0;
  steps_[stepCount_++] = {table, column, code};
  return true;
}

bool Join::AddStep(int32_t code) {
  if (!database_) {
    Fail("no database", "");
    return false;
  }
  // E.g. 1283 is table 5 with column id 3, and 1535 is table 5 alone because its low byte is
  // kTableOnly; a negative code names no table.
  int32_t tableId = code >= 0 ? code / 256 : -1;
  int32_t columnId = code & 0xFF;
  TableBase* table = tableId >= 0 ? database_->GetTableById(tableId) : nullptr;
  char what[64];
  if (!table) {
    std::snprintf(what, sizeof what, "no table with id %d (code %d)", tableId, code);
    // Fail logs the description built so far, then clears it together with the steps.
    Fail(what, desc_);
    return false;
  }
  int32_t column = -1;
  if (columnId != kTableOnly) {
    column = table->GetColumnIndexFromId(columnId);
    if (column < 0) {
      std::snprintf(what, sizeof what, "no column with id %d (code %d)", columnId, code);
      Fail(what, desc_);
      return false;
    }
  }
  if (!AppendStep(table, column, code)) {
    Fail("more than 32 steps or a description over 255 characters", desc_);
    return false;
  }
  return true;
}

bool Join::BuildFromPath(const char* path) {
  if (!path) return false;
  if (!database_) {
    Fail("no database", path);
    return false;
  }
  if (std::strlen(path) > static_cast<size_t>(kMaxPathLength)) {
    Fail("a path over 255 characters", path);
    return false;
  }
  char names[kMaxPathLength + 1];
  std::strcpy(names, path);
  // Split in place at "."; empty names are skipped.
  char* at = names;
  // Yields the next non-empty name, skipping runs of dots and ending the name with a terminator in
  // place; null at the end of the path.
  auto next = [&at]() -> char* {
    while (*at == '.') ++at;
    if (!*at) return nullptr;
    char* start = at;
    while (*at && *at != '.') ++at;
    if (*at) *at++ = 0;
    return start;
  };
  char* tableName = next();
  if (!tableName) {
    Fail("no table name", path);
    return false;
  }
  // Names go in pairs, a table then one of its columns: "A.fk.B.Value" gives steps (A, fk) and (B,
  // Value), while "A.fk.B" ends with B as a table alone.
  while (tableName) {
    TableBase* table = database_->GetTableByName(tableName);
    if (!table) {
      Fail("an unknown table", path);
      return false;
    }
    char* columnName = next();
    int32_t column = -1;
    int32_t columnId = kTableOnly;
    if (columnName) {
      column = table->GetColumnIndex(columnName);
      if (column < 0) {
        Fail("an unknown column", path);
        return false;
      }
      columnId = table->GetColumnId(column);
    }
    // Packs the code as AddStep reads it, with 255 for a table alone, so GetStepCode answers the
    // same whichever way the join was built.
    if (!AppendStep(table, column, table->GetId() * 256 + (columnId & 0xFF))) {
      Fail("more than 32 steps", path);
      return false;
    }
    tableName = columnName ? next() : nullptr;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Shape

const char* Join::GetDataDesc() const {
  if (stepCount_ == 0) return nullptr;
  const Step& last = steps_[stepCount_ - 1];
  return last.column >= 0 ? last.table->GetColumnName(last.column) : nullptr;
}

int32_t Join::GetDataType() const {
  if (stepCount_ == 0) return COLUMN_NONE;
  const Step& last = steps_[stepCount_ - 1];
  return last.column >= 0 ? last.table->GetColumnType(last.column) : COLUMN_NONE;
}

TableBase* Join::GetLastTable() const { return stepCount_ ? steps_[stepCount_ - 1].table : nullptr; }
TableBase* Join::GetFirstTable() const { return stepCount_ ? steps_[0].table : nullptr; }
int32_t Join::GetStepCode(int32_t step) const { return step >= 0 && step < stepCount_ ? steps_[step].code : 0; }

int32_t Join::GetNumRows() const { return stepCount_ ? steps_[0].table->GetNumRows() : 0; }

int32_t Join::GetRow(int32_t row, int32_t fromMode, int32_t toMode) const {
  return stepCount_ ? steps_[0].table->ConvertRow(row, fromMode, toMode) : -1;
}

// ---------------------------------------------------------------------------
// Resolution

int32_t Join::ResolveKey(int32_t row, int32_t mode, CellRef& cell) const {
  cell.Clear();
  cell.SetRow(-1);
  // Every early return leaves the cell cleared with row -1; key 0 names no row.
  if (stepCount_ == 0 || (mode == ROW_KEY && row == 0)) return -1;
  if (stepCount_ == 1 && steps_[0].column >= 0 && (mode == ROW_INDEX || mode == ROW_SORTED)) {
    // One column of one table by position (most reads): the row's cell is
    // taken where the row is, without looking its key up again.
    TableBase* table = steps_[0].table;
    const int32_t index = table->ConvertRow(row, mode, ROW_INDEX);
    const int32_t key = index >= 0 ? table->RowToKey(index) : -1;
    if (key <= 0) return -1;  // no row, or a row marked deleted
    table->GetCell(steps_[0].column, index, cell);
    return cell.Exists() ? key : -1;
  }
  // E.g. "Options.fkIDVideoMode.VideoMode.Value": the Options row becomes key 7, its fkIDVideoMode
  // cell holds 4, and key 4 of VideoMode gives the Value cell, so 4 is returned.
  int32_t key = steps_[0].table->ConvertRow(row, mode, ROW_KEY);
  if (key <= 0) return -1;  // no row, or a row marked deleted
  for (int32_t i = 0; i < stepCount_; ++i) {
    const Step& step = steps_[i];
    if (step.column >= 0) {
      step.table->GetCellFromKey(step.column, key, cell);
    } else {
      // A table alone: the key itself is what the step reaches.
      if (!step.table->IsKey(key)) {
        cell.Clear();
        cell.SetRow(-1);
        return -1;
      }
      cell.SetRow(key);
    }
    if (i + 1 == stepCount_) break;
    // A step's int cell is the key into the next step's table; a table alone before the last step
    // gives 0 and so ends the path.
    key = step.column >= 0 ? cell.GetInt() : 0;
    if (key <= 0) {  // a foreign key of 0 names nothing
      cell.Clear();
      cell.SetRow(-1);
      return -1;
    }
  }
  // A column at the end needs an existing cell; a table alone was already checked with IsKey.
  if (!cell.Exists() && steps_[stepCount_ - 1].column >= 0) return -1;
  return key;
}

void Join::Resolve(int32_t row, int32_t mode, CellRef& cell) const { ResolveKey(row, mode, cell); }

bool Join::ResolveCell(int32_t row, int32_t mode) {
  ResolveKey(row, mode, cell_);
  // A path ending with a table alone gives no cell, so reads give their defaults and writes do
  // nothing even when a row was reached.
  if (stepCount_ == 0 || steps_[stepCount_ - 1].column < 0) return false;
  return cell_.Exists();
}

int32_t Join::GetTargetRow(int32_t row, int32_t mode, int32_t toMode) {
  int32_t key = ResolveKey(row, mode, cell_);
  if (key < 0) return -1;
  return steps_[stepCount_ - 1].table->ConvertRow(key, ROW_KEY, toMode);
}

// Each read first resolves into the shared cell_ and gives 0, 0.0 or "" when no cell is reached.
int32_t Join::GetInt(int32_t row, int32_t mode) { return ResolveCell(row, mode) ? cell_.GetInt() : 0; }
float Join::GetFloat(int32_t row, int32_t mode) { return ResolveCell(row, mode) ? cell_.GetFloat() : 0.0f; }
const char* Join::GetString(int32_t row, int32_t mode) { return ResolveCell(row, mode) ? cell_.GetString() : ""; }
int32_t Join::GetListSize(int32_t row, int32_t mode) { return ResolveCell(row, mode) ? cell_.GetListSize() : 0; }
int32_t Join::GetListInt(int32_t row, int32_t mode, int32_t i) {
  return ResolveCell(row, mode) ? cell_.GetListInt(i) : 0;
}
float Join::GetListFloat(int32_t row, int32_t mode, int32_t i) {
  return ResolveCell(row, mode) ? cell_.GetListFloat(i) : 0.0f;
}
// Writes give false when no cell is reached, otherwise whatever the cell's setter returns.
bool Join::SetInt(int32_t row, int32_t mode, int32_t value) { return ResolveCell(row, mode) && cell_.SetInt(value); }
bool Join::SetFloat(int32_t row, int32_t mode, float value) { return ResolveCell(row, mode) && cell_.SetFloat(value); }
bool Join::SetString(int32_t row, int32_t mode, const char* text) {
  return ResolveCell(row, mode) && cell_.SetString(text);
}
bool Join::SetListSize(int32_t row, int32_t mode, int32_t n) {
  return ResolveCell(row, mode) && cell_.SetListSize(n);
}
bool Join::SetListInt(int32_t row, int32_t mode, int32_t i, int32_t value) {
  return ResolveCell(row, mode) && cell_.SetListInt(i, value);
}
bool Join::SetListFloat(int32_t row, int32_t mode, int32_t i, float value) {
  return ResolveCell(row, mode) && cell_.SetListFloat(i, value);
}

// ---------------------------------------------------------------------------
// Searches and sorting

namespace {

// The row is mapped to its source table's row before the deleted test.
bool RowDeleted(TableBase& table, int32_t row) { return table.IsRowDeleted(table.RowToSourceRow(row)); }

}  // namespace

int32_t Join::FindIndexFromIntData(int32_t value, int32_t toMode) {
  int32_t n = GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    if (RowDeleted(*steps_[0].table, i)) continue;
    // A row reaching no cell reads 0, so searching for 0 also finds such rows; a join without
    // steps has no rows and gives -1.
    if (GetInt(i, ROW_INDEX) == value) return steps_[0].table->ConvertRow(i, ROW_INDEX, toMode);
  }
  return -1;
}

int32_t Join::FindIndexFromFloatData(float value, int32_t toMode) {
  int32_t n = GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    if (RowDeleted(*steps_[0].table, i)) continue;
    // Compared with ==, so a NaN never matches and 0.0 matches -0.0.
    if (GetFloat(i, ROW_INDEX) == value) return steps_[0].table->ConvertRow(i, ROW_INDEX, toMode);
  }
  return -1;
}

int32_t Join::FindIndexFromStringData(const char* text, int32_t toMode) {
  if (!text) return -1;
  int32_t n = GetNumRows();
  for (int32_t i = 0; i < n; ++i) {
    if (RowDeleted(*steps_[0].table, i)) continue;
    // Rows reaching no cell read "", so searching for "" finds them; a null text already gave -1
    // above.
    if (std::strcmp(GetString(i, ROW_INDEX), text) == 0) return steps_[0].table->ConvertRow(i, ROW_INDEX, toMode);
  }
  return -1;
}

void Join::Sort(int32_t direction) {
  // Stored even for a join without steps, so GetSortDirection reports it.
  sortDirection_ = direction;
  if (stepCount_ == 0) return;
  TableBase* first = steps_[0].table;
  if (direction == kShuffleDirection || direction == 0) {
    // No values are needed to shuffle or to keep the order.
    JoinComparator none(*this, 0, direction);
    first->Sort(none, direction);
    return;
  }
  // The comparator resolves every row of the first table's order up front, once per row.
  JoinComparator comparator(*this, first->GetOrderRowCount(), direction);
  first->Sort(comparator, direction);
}
