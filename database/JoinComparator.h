#pragma once
// Orders rows of a join's first table by the value the join reaches from
// them. The values are looked up once per row when the comparator is made,
// so a sort resolves each row once, not once per comparison.
//
// A strict weak ordering: values compare as their column does (ints and
// floats by value with NaN last, texts byte-wise); rows the join takes to no
// cell compare equal to each other and come after every row that has one,
// whichever the direction, so the sort can neither crash nor loop.
#include <cstdint>
#include <vector>

#include "database/RowComparator.h"

class Column;
class Join;

class JoinComparator : public RowComparator {
public:
  // rowCount: the rows of the first table's order (for a table subset, every
  // row of its base table); direction: the sort's direction.
  JoinComparator(const Join& join, int32_t rowCount, int32_t direction);
  int Compare(int32_t rowA, int32_t rowB) const override;
  bool FillOrderKeys(uint32_t* keys, int32_t count) const override;

private:
  const Column* column_ = nullptr;
  std::vector<int32_t> cellRows_;  // per row: the reached cell's row, -1 for none
  bool anyMissing_ = false;
  int missingSign_;  // what Compare answers for a row without a cell
};
