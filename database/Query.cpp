/*
 * Runs a query against a Subset. SelectTable resolves each path as a Join on the subset's source
 * and pairs it with the subset's view of the path's last table. The SelectWhere calls append
 * conditions to a chain whose head starts empty. Execute builds one keep flag per row of the
 * driving table, clears the flags of deleted rows, lets each condition narrow them, and then
 * selects every kept row in every view through that view's join.
 */
#include "database/Query.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "database/Subset.h"
#include "database/TableSubset.h"

Query::Query(Subset* subset)
    : subset_(subset), database_(subset ? subset->GetSource() : nullptr), conditions_(new QueryCondition) {}

Query::~Query() = default;

bool Query::SelectTable(const char* path) {
  if (!subset_ || !database_ || !path) {
    Log("Query: cannot select \"%s\", no subset or no source\n", path ? path : "");
    return false;
  }
  auto onDatabase = std::make_unique<Join>(database_, path);
  // The view of the table the path ends at; the subset must have selected it.
  TableSubset* view = nullptr;
  if (TableBase* last = onDatabase->GetLastTable()) {
    TableBase* t = subset_->GetTableById(last->GetId());
    // The view is taken only when its source is the very table the path ends at, not merely a
    // table with the same id.
    if (t && static_cast<TableSubset*>(t)->GetSource() == last) view = static_cast<TableSubset*>(t);
  }
  if (!onDatabase->IsValid()) return false;  // the join has said why
  if (!view) {
    Log("Query: cannot select \"%s\": the subset has not selected its table\n", path);
    return false;
  }
  // Each later path must start at the same first table as the first selection, since Execute feeds
  // it driving-table row indices.
  if (!selections_.empty() && onDatabase->GetFirstTable() != selections_[0].onDatabase->GetFirstTable()) {
    Log("Query: cannot select \"%s\": it does not start at the driving table\n", path);
    return false;
  }
  selections_.push_back({view, std::move(onDatabase)});
  return true;
}

QueryCondition& Query::AppendCondition() {
  QueryCondition* node = conditions_.get();
  while (node->HasJoin()) node = &node->NextOrNew();
  return *node;
}

void Query::SelectWhereInt(const char* path, int32_t op, int32_t value) {
  AppendCondition().Set(database_, path, op, QueryCondition::kInt, value, 0.0f, nullptr);
}

void Query::SelectWhereFloat(const char* path, int32_t op, float value) {
  AppendCondition().Set(database_, path, op, QueryCondition::kFloat, 0, value, nullptr);
}

void Query::SelectWhereString(const char* path, int32_t op, const char* text) {
  AppendCondition().Set(database_, path, op, QueryCondition::kString, 0, 0.0f, text);
}

void Query::Execute(bool keep) {
  if (!selections_.empty()) {
    Join& driving = *selections_[0].onDatabase;
    TableBase* first = driving.GetFirstTable();
    // A negative row count is treated as no rows.
    const int32_t n = std::max(driving.GetNumRows(), 0);
    // A row marked deleted is on its way out: never select it. Each
    // condition then clears the rows it does not hold for.
    std::vector<uint8_t> keep(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) keep[static_cast<size_t>(r)] = first->IsRowDeleted(first->RowToSourceRow(r)) ? 0 : 1;
    for (const QueryCondition* node = conditions_.get(); node != nullptr; node = node->Next()) node->Narrow(keep, first);
    for (int32_t r = 0; r < n; ++r) {
      if (keep[static_cast<size_t>(r)] == 0) continue;
      for (Selection& s : selections_) {
        // Maps driving row r along the path. A negative result means the path reaches no row, and
        // that selection is skipped.
        int32_t row = s.onDatabase->GetTargetRow(r, ROW_INDEX, ROW_INDEX);
        if (row >= 0) s.view->SelectRow(row);
      }
    }
    // Called once after all rows are selected rather than once per row.
    for (Selection& s : selections_) s.view->RefreshSortedSelection();
  }
  // Here keep is the bool parameter, because the vector of the same name exists only inside the
  // block above. A fresh empty head drops the whole chain.
  if (!keep) conditions_ = std::make_unique<QueryCondition>();
}
