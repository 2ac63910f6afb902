/*
 * Renders a table as semicolon-separated text: a header of column names, then one line per row in
 * which each cell is formatted by its column's type. Lists go through the shared list formatter,
 * which caps output at 16 elements. Numbers are printed through snprintf into fixed stack buffers
 * and then appended.
 */
#include "database/TableText.h"

#include <cstdio>

#include "database/CellRef.h"
#include "database/DatabaseTypes.h"
#include "database/TableBase.h"

namespace {

constexpr int32_t kShownElements = 16;

void AppendFormatted(std::string& out, const char* format, double value) {
  char buffer[512];
  // snprintf returns the length the full text would have had, so a longer result (say 600) is
  // clamped to the 511 characters actually written; a negative return appends nothing.
  int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

void AppendInt(std::string& out, int32_t value) {
  char buffer[16];
  // 16 bytes hold the longest int32 text, -2147483648, which is 11 characters plus the terminator.
  int n = std::snprintf(buffer, sizeof buffer, "%i", value);
  if (n > 0) out.append(buffer, static_cast<size_t>(n));
}

}  // namespace

void AppendListText(const CellRef& cell, int type, const char* floatFormat, std::string& out) {
  int32_t size = cell.GetListSize();
  int32_t shown = size < kShownElements ? size : kShownElements;
  for (int32_t i = 0; i < shown; ++i) {
    if (i) out += ',';
    if (type == COLUMN_INT_LIST)
      AppendInt(out, cell.GetListInt(i));
    else
      AppendFormatted(out, floatFormat, cell.GetListFloat(i));
  }
  if (size >= kShownElements) out += ",...";
}

void AppendTableText(TableBase& table, std::string& out) {
  int32_t columns = table.GetNumColumns();
  for (int32_t c = 0; c < columns; ++c) {
    out += table.GetColumnName(c);
    out += ';';
  }
  out += '\n';
  CellRef cell;
  for (int32_t r = 0; r < table.GetNumRows(); ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      int32_t type = table.GetColumnType(c);
      // The type is looked up for each cell, and GetCell refills the same CellRef for every cell.
      table.GetCell(c, r, cell);
      switch (type) {
        case COLUMN_INT: AppendInt(out, cell.GetInt()); break;
        case COLUMN_FLOAT: AppendFormatted(out, "%f", cell.GetFloat()); break;
        case COLUMN_STRING: out += cell.GetString(); break;
        case COLUMN_INT_LIST:
        case COLUMN_FLOAT_LIST:
          out += '(';
          AppendListText(cell, type, "%f", out);
          out += ')';
          break;
        // The continue also skips the separator below, so a column of unknown type adds no ';' to
        // the row.
        default: continue;
      }
      out += ';';
    }
    out += '\n';
  }
}
