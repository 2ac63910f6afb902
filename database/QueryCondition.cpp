#include "database/QueryCondition.h"

#include <cstring>

#include "core/Log.h"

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
  join_->Resolve(row, ROW_INDEX, cell);
  bool hasCell = cell.Exists() && join_->GetDataDesc() != nullptr;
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

bool QueryCondition::Holds(int32_t row) const {
  for (const QueryCondition* node = this; node; node = node->next_.get())
    if (!node->Test(row)) return false;
  return true;
}
