#include "database/QueryCondition.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "database/Table.h"

void QueryCondition::Set(DatabaseObject* database, const char* path, int32_t op, int32_t type, int32_t intValue,
                         float floatValue, const char* text) {
  join_ = std::make_unique<Join>(database, path);
  op_ = op;
  type_ = type;
  intValue_ = intValue;
  floatValue_ = floatValue;
  hasText_ = text != nullptr;
  text_ = text ? text : "";
  // A path that names no column can never hold: comparing with 0 would
  // select rows by a value that is not there.
  if (!join_->IsValid())
    Log("Query: the condition on \"%s\" reaches no cell and selects nothing\n", path ? path : "");
  hasColumn_ = join_->IsValid() && join_->GetDataDesc() != nullptr;
  directTable_ = nullptr;
  directColumn_ = -1;
  if (hasColumn_ && join_->GetFirstTable() == join_->GetLastTable() && join_->GetStepCode(1) == 0) {
    directTable_ = dynamic_cast<Table*>(join_->GetFirstTable());
    directColumn_ = directTable_ != nullptr ? directTable_->GetColumnIndex(join_->GetDataDesc()) : -1;
    if (directColumn_ < 0) directTable_ = nullptr;
  }
}

QueryCondition& QueryCondition::NextOrNew() {
  if (!next_) next_ = std::make_unique<QueryCondition>();
  return *next_;
}

namespace {

template <typename T>
bool Compare(int32_t op, T cell, T value) {
  switch (op) {
    case QueryCondition::kEqual: return cell == value;
    case QueryCondition::kDifferent: return cell != value;
    case QueryCondition::kLessThan: return cell < value;
    case QueryCondition::kGreaterThan: return cell > value;
    default: return false;
  }
}

}  // namespace

bool QueryCondition::Test(int32_t row) const {
  if (!join_) return true;
  if (!join_->IsValid()) return false;
  CellRef cell;
  if (directTable_ != nullptr) {
    // A live row of the table holds the cell; a row marked deleted or out of
    // range has none, as through the join. An int compared with an int
    // column is read straight from the column's values.
    if (directTable_->Table::RowToKey(row) <= 0) return Judge(cell, false);
    const Column* column = directTable_->GetColumn(directColumn_);
    const int32_t* ints = type_ == kInt && column != nullptr ? column->IntValues() : nullptr;
    if (ints != nullptr && row < column->GetNumRows()) return Compare(op_, ints[row], intValue_);
    directTable_->Table::GetCell(directColumn_, row, cell);
    return Judge(cell, cell.Exists());
  }
  join_->Resolve(row, ROW_INDEX, cell);
  return Judge(cell, cell.Exists() && hasColumn_);
}

bool QueryCondition::Judge(const CellRef& cell, bool hasCell) const {
  switch (type_) {
    case kInt: return Compare(op_, hasCell ? cell.GetInt() : 0, intValue_);
    case kFloat: return Compare(op_, hasCell ? cell.GetFloat() : 0.0f, floatValue_);
    case kString: {
      if (!hasText_) return false;
      // Byte-wise as unsigned bytes, case-sensitive.
      int c = std::strcmp(hasCell ? cell.GetString() : "", text_.c_str());
      return Compare(op_, c, 0);
    }
    default: return false;
  }
}

namespace {

// keep[r] &= (values[r] op value) for r below count.
void NarrowInts(std::vector<uint8_t>& keep, const int32_t* values, size_t count, int32_t op, int32_t value) {
  uint8_t* k = keep.data();
  switch (op) {
    case QueryCondition::kEqual:
      for (size_t r = 0; r < count; ++r) k[r] &= static_cast<uint8_t>(values[r] == value);
      break;
    case QueryCondition::kDifferent:
      for (size_t r = 0; r < count; ++r) k[r] &= static_cast<uint8_t>(values[r] != value);
      break;
    case QueryCondition::kLessThan:
      for (size_t r = 0; r < count; ++r) k[r] &= static_cast<uint8_t>(values[r] < value);
      break;
    case QueryCondition::kGreaterThan:
      for (size_t r = 0; r < count; ++r) k[r] &= static_cast<uint8_t>(values[r] > value);
      break;
    default:
      for (size_t r = 0; r < count; ++r) k[r] = 0;
      break;
  }
}

}  // namespace

void QueryCondition::Narrow(std::vector<uint8_t>& keep, const TableBase* driving) const {
  if (!join_) return;
  size_t from = 0;
  // The driving table's own int column: the rows still kept are live rows of
  // it, so every one of them holds its cell.
  if (directTable_ != nullptr && directTable_ == driving && type_ == kInt) {
    const Column* column = directTable_->GetColumn(directColumn_);
    const int32_t* ints = column != nullptr ? column->IntValues() : nullptr;
    if (ints != nullptr) {
      from = std::min(keep.size(), static_cast<size_t>(std::max(column->GetNumRows(), 0)));
      NarrowInts(keep, ints, from, op_, intValue_);
    }
  }
  for (size_t r = from; r < keep.size(); ++r)
    if (keep[r] != 0 && !Test(static_cast<int32_t>(r))) keep[r] = 0;
}
