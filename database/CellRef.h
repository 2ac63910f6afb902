#pragma once
// One cell of the database: a column and a row of it. A cell that does not
// exist (no column, or row -1) reads as 0, 0.0, "" and the empty list and
// ignores writes, so callers need no checks. A CellRef owns nothing.
#include <cstdint>

class Column;

class CellRef {
public:
  CellRef() = default;
  CellRef(Column* column, int32_t row) : column_(column), row_(row) {}

  // No column, row 0.
  void Clear() {
    column_ = nullptr;
    row_ = 0;
  }
  void Set(Column* column, int32_t row) {
    column_ = column;
    row_ = row;
  }
  void SetRow(int32_t row) { row_ = row; }
  Column* GetColumn() const { return column_; }
  int32_t GetRow() const { return row_; }
  bool Exists() const { return column_ != nullptr && row_ != -1; }

  int32_t GetInt() const;
  float GetFloat() const;
  // Valid while the cell's column is not written or resized; a missing cell
  // gives the CellRef's own "".
  const char* GetString() const;
  int32_t GetListSize() const;
  int32_t GetListInt(int32_t i) const;
  float GetListFloat(int32_t i) const;

  // Writes are marked for synchronisation. They return false when nothing
  // was written.
  bool SetInt(int32_t value) const;
  bool SetFloat(float value) const;
  bool SetString(const char* text) const;
  bool SetListSize(int32_t n) const;
  bool SetListInt(int32_t i, int32_t value) const;
  bool SetListFloat(int32_t i, float value) const;

private:
  Column* column_ = nullptr;
  int32_t row_ = 0;
  char empty_[1] = {0};
};
