#pragma once
// Fills the table subsets of a Subset with the rows that satisfy a chain of
// conditions. The first table selected into the query drives it: every row
// of that table in the subset's source is tested, and each matching row is
// selected in the driving table's view and, through the foreign keys of the
// other selections' paths, in the views of the tables they reach.
//
//   Query q(subset);
//   q.SelectTable("STA_actors");
//   q.SelectTable("STA_actors.fkIDMSH.MSH");
//   q.SelectWhereString("STA_actors.actor_sz_enum", QueryCondition::kEqual, "tree");
//   q.Execute(false);
//
// Selections accumulate: Execute adds rows and never removes them (the
// subset's ResetAll clears them). Rows marked deleted and not yet removed are
// never selected.
#include <cstdint>
#include <memory>
#include <vector>

#include "database/Join.h"
#include "database/QueryCondition.h"

class DatabaseObject;
class Subset;
class TableSubset;

class Query {
public:
  explicit Query(Subset* subset);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // A table name, or a chain of foreign keys ending in a table name, that
  // starts at the driving table. Refused (logged, false) when the path does
  // not resolve, its last table is not selected in the subset, or it does
  // not start at the driving table.
  bool SelectTable(const char* path);

  // Appends a condition (operator QueryCondition::kEqual .. kGreaterThan).
  void SelectWhereInt(const char* path, int32_t op, int32_t value);
  void SelectWhereFloat(const char* path, int32_t op, float value);
  // A missing text makes a condition that selects nothing.
  void SelectWhereString(const char* path, int32_t op, const char* text);

  // The named forms the natives call.
  void SelectWhereIntEqual(const char* path, int32_t v) { SelectWhereInt(path, QueryCondition::kEqual, v); }
  void SelectWhereIntDifferent(const char* path, int32_t v) { SelectWhereInt(path, QueryCondition::kDifferent, v); }
  void SelectWhereIntLessThan(const char* path, int32_t v) { SelectWhereInt(path, QueryCondition::kLessThan, v); }
  void SelectWhereIntGreaterThan(const char* path, int32_t v) {
    SelectWhereInt(path, QueryCondition::kGreaterThan, v);
  }
  void SelectWhereFloatEqual(const char* path, float v) { SelectWhereFloat(path, QueryCondition::kEqual, v); }
  void SelectWhereFloatDifferent(const char* path, float v) { SelectWhereFloat(path, QueryCondition::kDifferent, v); }
  void SelectWhereFloatLessThan(const char* path, float v) { SelectWhereFloat(path, QueryCondition::kLessThan, v); }
  void SelectWhereFloatGreaterThan(const char* path, float v) {
    SelectWhereFloat(path, QueryCondition::kGreaterThan, v);
  }
  void SelectWhereStringEqual(const char* path, const char* t) { SelectWhereString(path, QueryCondition::kEqual, t); }
  void SelectWhereStringDifferent(const char* path, const char* t) {
    SelectWhereString(path, QueryCondition::kDifferent, t);
  }
  void SelectWhereStringLessThan(const char* path, const char* t) {
    SelectWhereString(path, QueryCondition::kLessThan, t);
  }
  void SelectWhereStringGreaterThan(const char* path, const char* t) {
    SelectWhereString(path, QueryCondition::kGreaterThan, t);
  }

  // Selects the matching rows; unless keep is set the conditions are then
  // dropped (the selected tables stay).
  void Execute(bool keep);

  Subset* GetSubset() const { return subset_; }
  int32_t GetNumSelections() const { return static_cast<int32_t>(selections_.size()); }

private:
  struct Selection {
    TableSubset* view;                // the view the path's last table has in the subset
    std::unique_ptr<Join> onDatabase;  // the path on the subset's source
  };

  QueryCondition& AppendCondition();

  Subset* subset_;
  DatabaseObject* database_;
  std::vector<Selection> selections_;
  std::unique_ptr<QueryCondition> conditions_;
};
