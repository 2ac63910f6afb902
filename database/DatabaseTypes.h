#pragma once
// Codes shared by the whole table database: value types of columns, the ways
// a row argument is read, the synchronisation state of a key, and the limits
// that keep numbers from files, scripts and the network from turning into
// absurd allocations.
#include <cstdint>

class MemoryBlock;

// Value type of a column; the same codes are stored in database files.
enum ColumnType : int32_t {
  COLUMN_INT = 0,
  COLUMN_FLOAT = 1,
  COLUMN_STRING = 2,
  COLUMN_FLOAT_LIST = 10,
  COLUMN_INT_LIST = 11,
  COLUMN_NONE = 666,  // untyped column, or no such column
};

// How a row argument is read by tables, joins and cells.
enum RowMode : int32_t {
  ROW_INDEX = 0,
  ROW_KEY = 1,
  ROW_SORTED = 2,
  ROW_SOURCE = 3,  // a row of the underlying source table
};

// Synchronisation state of one key since the last exchange.
enum RowState : uint8_t {
  ROW_STATE_NONE = 0,
  ROW_STATE_UNCHANGED = 1,
  ROW_STATE_ADDED = 2,
  ROW_STATE_DELETED = 3,
  ROW_STATE_MODIFIED = 4,
};

// The sort direction that shuffles instead of sorting.
constexpr int kShuffleDirection = 42;

// Largest key a table accepts. The key map is indexed by key, so a key is
// also an allocation size; this bound keeps it at a few megabytes.
constexpr int32_t kMaxKey = (1 << 22) - 1;
// Keys are unique and at least 1, so a table never holds more rows.
constexpr int32_t kMaxRows = kMaxKey;
// Largest text (bytes, terminator included) or list (elements) of one cell.
constexpr int32_t kMaxCellUnits = 1 << 22;
// Largest string or list storage area of one column, in bytes or elements.
constexpr int64_t kMaxBlobUnits = int64_t(1) << 28;
// Columns of one table, and the largest column id.
constexpr int32_t kMaxColumns = 4096;
constexpr int32_t kMaxColumnId = 65534;
// Longest table or column name.
constexpr int32_t kMaxNameLength = 4096;

inline bool IsValidColumnType(int32_t type) {
  return type == COLUMN_INT || type == COLUMN_FLOAT || type == COLUMN_STRING ||
         type == COLUMN_FLOAT_LIST || type == COLUMN_INT_LIST || type == COLUMN_NONE;
}

inline bool IsSlotType(int32_t type) {
  return type == COLUMN_STRING || type == COLUMN_FLOAT_LIST || type == COLUMN_INT_LIST;
}

inline bool IsListType(int32_t type) {
  return type == COLUMN_FLOAT_LIST || type == COLUMN_INT_LIST;
}

// What a table shares with the database that owns it: the memory block its
// storage comes from (none: the system heap) and the two synchronisation
// flags that the columns' change marking reads.
struct StorageContext {
  MemoryBlock* block = nullptr;
  bool synchronizing = false;
  bool applyingDelta = false;
};
