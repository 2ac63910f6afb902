#pragma once
// Builds small tables for the database tests: an int key column first, then
// the columns asked for, all named and typed.
#include <initializer_list>
#include <utility>

#include "database/Table.h"

struct ColumnSpec {
  const char* name;
  int32_t type;
};

inline void BuildTable(Table& table, const char* name, std::initializer_list<ColumnSpec> columns) {
  table.SetName(name);
  table.CreateColumns(static_cast<int32_t>(columns.size()) + 1);
  table.SetMaxColumnId(static_cast<int32_t>(columns.size()));
  table.SetColumnName(0, "ID");
  table.SetColumnType(0, COLUMN_INT);
  table.SetColumnId(0, 0);
  int32_t i = 1;
  for (const ColumnSpec& c : columns) {
    table.SetColumnName(i, c.name);
    table.SetColumnType(i, c.type);
    table.SetColumnId(i, i);
    ++i;
  }
}
