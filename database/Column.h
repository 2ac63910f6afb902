#pragma once
// One named, typed field of a table: the values of every row in flat
// per-column arrays. Ints and floats take one word per row; texts and lists
// take a slot (offset and size) in one storage area per column, the blob.
// Slots are appended at the end of the blob; when the blob has to grow it is
// rebuilt packed, so space left behind by texts and lists that moved is
// reclaimed then.
//
// Every read and write checks its row, its element index and the column's
// type: a bad row or index is logged and gives the neutral value (0, 0.0, "",
// an empty list); a read or write of a type the column does not hold gives
// the neutral value and changes nothing. The int and float readings convert
// between the two number types.
#include <cstdint>

#include "database/BlockArray.h"
#include "database/DatabaseTypes.h"

class Table;
class CellRef;

class Column {
public:
  // table receives the change marks; context gives the memory block and the
  // synchronisation flags. Both may be null (a free-standing column).
  Column(Table* table, StorageContext* context);
  ~Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  // Refuses a missing name or one longer than kMaxNameLength (null result).
  const char* SetName(const char* name);
  const char* GetName() const { return TextOf(name_); }

  // Gives the column a type and sizes it to the table's row count. A change
  // of type drops the values of the old type. Unknown codes are refused.
  bool SetType(int32_t type);
  int32_t GetType() const { return type_; }

  // Sets the number of rows: existing values are kept, new rows are zero.
  // An untyped column stays empty.
  bool SetNumRows(int32_t n);
  int32_t GetNumRows() const { return rowCount_; }
  // Appends a zero row (untyped column: nothing).
  bool AppendRow();

  // The per-row words: ints, floats, or slot sizes (texts: bytes reserved,
  // lists: elements). Null for an untyped column. Loaders fill it directly.
  void* GetValueArray();
  const void* GetValueArray() const;
  // The int values of an int column (null for other types), one per row.
  const int32_t* IntValues() const { return type_ == COLUMN_INT ? values_.Ints() : nullptr; }
  // A fresh blob of bytes bytes, marked entirely used; null for non-slot
  // types, for a list blob whose size is not a multiple of 4, or when too big.
  void* AllocateBlob(int64_t bytes);
  // Packs the slots in row order over the blob. Fails (false, logged) when
  // the sizes add up to more than the blob holds or a text slot lacks its
  // terminator; the column then reads as empty texts and lists.
  bool ComputeOffsets();
  int64_t GetBlobUsed() const { return blobUsed_; }

  // Sign orders two rows: ints and floats by value, texts byte-wise
  // (unsigned), lists not at all (0). Never overflows.
  int Compare(int32_t rowA, int32_t rowB) const;
  // Fills keys[row] for every row with a 32-bit number whose unsigned order
  // is the order of Compare; false for text columns.
  bool FillOrderKeys(uint32_t* keys, int32_t count) const;

  int32_t GetInt(int32_t row) const;
  float GetFloat(int32_t row) const;
  const char* GetString(int32_t row) const;
  int32_t GetListSize(int32_t row) const;
  int32_t GetListInt(int32_t row, int32_t i) const;
  float GetListFloat(int32_t row, int32_t i) const;

  // Writers return false when they changed nothing (bad row, index, size or
  // type). Unless noMark is set, a change is marked for synchronisation.
  bool SetInt(int32_t row, int32_t value, bool noMark = false);
  bool SetFloat(int32_t row, float value, bool noMark = false);
  bool SetString(int32_t row, const char* text, bool noMark = false);
  // Growing gives the row a fresh zero-filled list; shrinking keeps the
  // first n elements.
  bool SetListSize(int32_t row, int32_t n, bool noMark = false);
  bool SetListInt(int32_t row, int32_t i, int32_t value, bool noMark = false);
  bool SetListFloat(int32_t row, int32_t i, float value, bool noMark = false);
  // Copies the value of another cell converted to this column's type.
  bool SetFromCell(int32_t row, const CellRef& cell, bool noMark = false);

  bool IsModified() const { return modified_; }
  void ClearModified() { modified_ = false; }

  // Releases every value; keeps name and type.
  void Clear();

  // Table support: zeroes the row's value (texts "", list elements 0 with the
  // size kept); moves a row's value down during compaction; drops rows.
  void ClearRowValue(int32_t row, bool noMark);
  void MoveRow(int32_t from, int32_t to);
  void Truncate(int32_t n);
  // Takes over every value of another column of the same type (a loaded
  // image being merged); the other column is left empty. False when the
  // types differ.
  bool TakeValues(Column& other);

private:
  bool ValidRow(int32_t row, const char* what) const;
  bool ValidElement(int32_t row, int32_t i, int32_t listType, const char* what) const;
  bool WrongType(int32_t wanted, const char* what) const;
  bool ResizeSlot(int32_t row, int64_t n);
  bool RepackBlob(int32_t row, int64_t extra);
  bool WriteString(int32_t row, const char* text);
  bool EnsureRowCapacity(int32_t n, bool exact);
  const char* SlotBytes(int32_t row, uint32_t unit) const;
  void Mark(int32_t row);
  uint32_t UnitSize() const { return type_ == COLUMN_STRING ? 1u : 4u; }

  Table* table_;
  StorageContext* context_;
  BlockArray name_;
  int32_t type_ = COLUMN_NONE;
  int32_t rowCount_ = 0;
  int32_t capacity_ = 0;
  BlockArray values_;   // ints or floats, or slot sizes
  BlockArray offsets_;  // slot offsets
  BlockArray blob_;     // texts (bytes) or list elements (4 bytes)
  int64_t blobUsed_ = 0;
  bool modified_ = false;
};
