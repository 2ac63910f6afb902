// Dotted column paths on a database object: the walk from a row of the
// first table through int foreign keys to one cell, and the typed reads and
// writes by path. The path is split in place (no shared tokenizer state), so
// walks may nest and run on several objects at once.
#include <cstring>
#include <string>

#include "database/DatabaseObject.h"

namespace {

// Walks the names of a dotted path, skipping empty ones.
class PathNames {
public:
  explicit PathNames(const char* path) : at_(path) {}
  // The next name, copied into name; false when there is none.
  bool Next(std::string& name) {
    while (*at_ == '.') ++at_;
    if (!*at_) return false;
    const char* start = at_;
    while (*at_ && *at_ != '.') ++at_;
    name.assign(start, static_cast<size_t>(at_ - start));
    return true;
  }

private:
  const char* at_;
};

}  // namespace

void DatabaseObject::ResolvePath(const char* path, int32_t mode, int32_t row, CellRef& cell) {
  if (!path) return;
  PathNames names(path);
  std::string tableName, columnName;
  if (!names.Next(tableName)) {
    cell.Clear();
    return;
  }
  while (true) {
    TableBase* table = GetTableByName(tableName.c_str());
    int32_t col = -1;
    if (table && names.Next(columnName)) col = table->GetColumnIndex(columnName.c_str());
    if (col < 0) {
      cell.Clear();  // no such table or column, or the path ends in a table
      return;
    }
    if (mode == ROW_KEY && row == 0) {
      cell.Clear();  // key 0 refers to nothing
      cell.SetRow(-1);
      return;
    }
    if (mode != ROW_INDEX && mode != ROW_KEY && mode != ROW_SORTED) {
      cell.Clear();
      return;
    }
    table->GetCellByMode(col, row, mode, cell);
    if (!names.Next(tableName)) return;
    if (!cell.Exists()) {
      cell.Clear();
      return;
    }
    row = cell.GetInt();
    mode = ROW_KEY;
  }
}

float DatabaseObject::GetFloatData(const char* path, int32_t mode, int32_t row) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.GetFloat();
}

int32_t DatabaseObject::GetIntData(const char* path, int32_t mode, int32_t row) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.GetInt();
}

const char* DatabaseObject::GetStringData(const char* path, int32_t mode, int32_t row) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.Exists() ? cell.GetString() : "";
}

int32_t DatabaseObject::GetListSizeData(const char* path, int32_t mode, int32_t row) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.GetListSize();
}

float DatabaseObject::GetListFloatData(const char* path, int32_t mode, int32_t row, int32_t i) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.GetListFloat(i);
}

int32_t DatabaseObject::GetListIntData(const char* path, int32_t mode, int32_t row, int32_t i) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.GetListInt(i);
}

bool DatabaseObject::SetFloatData(const char* path, int32_t mode, int32_t row, float value) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetFloat(value);
}

bool DatabaseObject::SetIntData(const char* path, int32_t mode, int32_t row, int32_t value) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetInt(value);
}

bool DatabaseObject::SetStringData(const char* path, int32_t mode, int32_t row, const char* text) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetString(text);
}

bool DatabaseObject::SetListSizeData(const char* path, int32_t mode, int32_t row, int32_t n) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetListSize(n);
}

bool DatabaseObject::SetListIntData(const char* path, int32_t mode, int32_t row, int32_t i, int32_t value) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetListInt(i, value);
}

bool DatabaseObject::SetListFloatData(const char* path, int32_t mode, int32_t row, int32_t i, float value) {
  CellRef cell;
  ResolvePath(path, mode, row, cell);
  return cell.SetListFloat(i, value);
}
