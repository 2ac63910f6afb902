#pragma once
// What a sort of a table's row order compares. The comparator carries what it
// needs (the table and column, or a join) itself, so no sort depends on a
// process-wide "current table".
#include <cstdint>

class TableBase;

class RowComparator {
public:
  virtual ~RowComparator() = default;
  // Sign orders two rows of the sorted table: negative puts rowA first when
  // sorting ascending. Must be a consistent order (ties allowed).
  virtual int Compare(int32_t rowA, int32_t rowB) const = 0;
  // Optional fast path: fills keys[row] for rows 0..count-1 with numbers
  // whose unsigned order is the order of Compare. False when not available.
  virtual bool FillOrderKeys(uint32_t* keys, int32_t count) const { return false; }
};

// Orders rows by one column of a table through its CompareRows.
class ColumnComparator : public RowComparator {
public:
  ColumnComparator(const TableBase& table, int32_t column) : table_(table), column_(column) {}
  int Compare(int32_t rowA, int32_t rowB) const override;
  bool FillOrderKeys(uint32_t* keys, int32_t count) const override;

private:
  const TableBase& table_;
  int32_t column_;
};
