#pragma once
// One condition of a query: the value a join reaches from a row of the
// driving table compared with a fixed int, float or text. Conditions form a
// singly linked chain that is the AND of its nodes; a node without a join
// (the empty head of a fresh chain) accepts every row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/Join.h"

class Column;
class DatabaseObject;
class Table;
class TableBase;

class QueryCondition {
public:
  enum Operator : int32_t { kEqual = 0, kDifferent = 1, kLessThan = 2, kGreaterThan = 3 };
  enum ValueType : int32_t { kInt = 0, kFloat = 1, kString = 2, kUnset = 666 };

  QueryCondition() = default;

  // Fills this empty node: a join on database built from path, the operator
  // and the value. text may be null (a text condition that selects nothing).
  void Set(DatabaseObject* database, const char* path, int32_t op, int32_t type, int32_t intValue, float floatValue,
           const char* text);
  bool HasJoin() const { return join_ != nullptr; }
  QueryCondition* Next() const { return next_.get(); }
  // The next node, created empty when missing.
  QueryCondition& NextOrNew();

  // The same test for every row at once: keep[r] (r a row index of the
  // driving table, 1 for a row still selected) is cleared where this node
  // alone does not hold; rows already cleared are not tested. An int
  // compared with an int column of the driving table itself runs as one
  // pass over the column (queries test every row of a table, and this is
  // their hot path).
  void Narrow(std::vector<uint8_t>& keep, const TableBase* driving) const;

private:
  bool Test(int32_t row) const;
  bool Judge(const CellRef& cell, bool hasCell) const;

  std::unique_ptr<QueryCondition> next_;
  std::unique_ptr<Join> join_;
  int32_t type_ = kUnset;
  int32_t op_ = kEqual;
  int32_t intValue_ = 0;
  float floatValue_ = 0.0f;
  std::string text_;
  bool hasText_ = false;
  // The join ends in a column (else no row has a cell).
  bool hasColumn_ = false;
  // A one-step join on a database table reads its column at the row itself,
  // without the row's round trip through its key (queries test every row of
  // a table, so this is their hot path).
  Table* directTable_ = nullptr;
  int32_t directColumn_ = -1;
};
