// Writes a database object as a database image (see DatabaseImage.h for the
// layout). Works through the table interface and cell references, so a
// Subset writes only what it selects, under its base tables' ids.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "database/Column.h"
#include "database/DatabaseChunkIds.h"
#include "database/DatabaseObject.h"
#include "database/Subset.h"
#include "database/Table.h"

namespace {

// The column of a plain table that holds every row of col with the type
// the table states, whose arrays can be written as they are; null for a
// subset's column or any other case.
const Column* StoredColumn(TableBase& table, int32_t col) {
  // Only a table that is its own source table gets its column back; for any other table
  // WriteColumn reads the cells one by one.
  Table* source = table.GetSourceTable();
  if (source == nullptr || static_cast<TableBase*>(source) != &table) return nullptr;
  const Column* column = source->GetColumn(col);
  // Type and row count must equal what the table reports, since WriteStoredValues copies exactly
  // rows words from the column's value array.
  if (column == nullptr || column->GetType() != table.GetColumnType(col) ||
      column->GetNumRows() != table.GetNumRows())
    return nullptr;
  return column;
}

// The values of a stored column: ints and floats are their own words; texts
// are their lengths with the terminator and then their bytes one after the
// other. True when written here.
bool WriteStoredValues(ChunkWriter& writer, const Column& column, int32_t type, int32_t rows) {
  if (type == COLUMN_INT || type == COLUMN_FLOAT) {
    writer.BeginChunk(bdb::kValuesChunk);
    // Each int or float goes out as its stored 4-byte word, e.g. 1000 rows give 4000 bytes; with
    // no rows the values chunk is empty.
    if (rows > 0) writer.WriteBytes(column.GetValueArray(), static_cast<size_t>(rows) * 4);
    writer.EndChunk();
    return true;
  }
  // Any other type, such as a list, returns false so WriteColumn falls back to reading cells.
  if (type != COLUMN_STRING) return false;
  // Two passes over the texts: their lengths, then their bytes, each
  // gathered a batch at a time, so nothing as large as the column is held
  // beside the container.
  constexpr size_t kBatchBytes = 64 * 1024;
  // 16384 lengths per batch, e.g. 40000 rows go out as batches of 16384, 16384 and 7232; the
  // buffer below is never larger than one batch nor empty, even for 0 rows.
  constexpr int32_t kBatchRows = static_cast<int32_t>(kBatchBytes / 4);
  std::vector<uint32_t> words(static_cast<size_t>(std::min(kBatchRows, std::max(rows, 1))));
  size_t total = 0;
  writer.BeginChunk(bdb::kValuesChunk);
  for (int32_t first = 0; first < rows; first += kBatchRows) {
    const int32_t n = std::min(kBatchRows, rows - first);
    for (int32_t i = 0; i < n; ++i) {
      // Each length counts the terminator, so "abc" gives 4 and "" gives 1; total is therefore at
      // least rows and is 0 only when there are no rows, which leaves out the data chunk.
      words[i] = static_cast<uint32_t>(std::strlen(column.GetString(first + i)) + 1);
      total += words[i];
    }
    writer.WriteBytes(words.data(), static_cast<size_t>(n) * 4);
  }
  writer.EndChunk();
  if (total > 0) {
    writer.BeginChunk(bdb::kDataChunk);
    writer.WriteU32(static_cast<uint32_t>(total));
    std::vector<char> batch(kBatchBytes);
    size_t used = 0;
    for (int32_t r = 0; r < rows; ++r) {
      const char* text = column.GetString(r);
      const size_t length = std::strlen(text) + 1;
      // Flushes before a text would overflow the batch so the bytes keep row order; a text over 64
      // KiB always flushes here, so used is 0 when it is written directly.
      if (used + length > kBatchBytes) {
        writer.WriteBytes(batch.data(), used);
        used = 0;
      }
      if (length > kBatchBytes) {
        writer.WriteBytes(text, length);  // a text longer than a batch
      } else {
        std::memcpy(batch.data() + used, text, length);
        used += length;
      }
    }
    writer.WriteBytes(batch.data(), used);
    writer.EndChunk();
  }
  return true;
}

// Every cell of a column empty: 0, "" or a list of none.
void WriteEmptyValues(ChunkWriter& writer, int32_t type, int32_t rows) {
  const size_t count = static_cast<size_t>(rows > 0 ? rows : 0);
  // Texts get length 1, an empty text with its terminator; every other type gets word 0.
  const std::vector<uint32_t> words(count, type == COLUMN_STRING ? 1u : 0u);
  writer.BeginChunk(bdb::kValuesChunk);
  if (count > 0) writer.WriteBytes(words.data(), count * 4);
  writer.EndChunk();
  // Texts then need one zero byte per row after the count, e.g. 3 rows give count 3 and bytes 0 0
  // 0.
  if (type == COLUMN_STRING && count > 0) {
    const std::vector<uint8_t> terminators(count, 0);
    writer.BeginChunk(bdb::kDataChunk);
    writer.WriteU32(static_cast<uint32_t>(count));
    writer.WriteBytes(terminators.data(), count);
    writer.EndChunk();
  }
}

// Writes one column chunk, named after the column, holding its id, its type, a values chunk and,
// where bytes were gathered, a data chunk; every return closes the chunk opened first.
void WriteColumn(ChunkWriter& writer, TableBase& table, int32_t col, bool empty) {
  const char* name = table.GetColumnName(col);
  int32_t type = table.GetColumnType(col);
  int32_t rows = table.GetNumRows();
  writer.BeginChunk(bdb::kColumnChunk, name);
  writer.BeginChunk(bdb::kColumnIdChunk);
  writer.WriteU32(static_cast<uint32_t>(table.GetColumnId(col)));
  writer.EndChunk();
  writer.BeginChunk(bdb::kTypeChunk, name);
  writer.WriteU32(static_cast<uint32_t>(type));
  writer.EndChunk();
  // When writing to a peer, a column kept here is written with every cell empty; types outside
  // this set fall through and keep their values.
  if (empty && (type == COLUMN_INT || type == COLUMN_FLOAT || IsSlotType(type))) {
    WriteEmptyValues(writer, type, rows);
    writer.EndChunk();
    return;
  }
  // Plain int, float and text columns are copied from the stored arrays; lists and subsets take
  // the cell path below.
  if (const Column* column = StoredColumn(table, col)) {
    if (WriteStoredValues(writer, *column, type, rows)) {
      writer.EndChunk();
      return;
    }
  }

  std::vector<uint32_t> words;
  std::vector<uint8_t> data;
  CellRef cell;
  bool known = type == COLUMN_INT || type == COLUMN_FLOAT || IsSlotType(type);
  if (known) words.resize(static_cast<size_t>(rows));
  for (int32_t r = 0; known && r < rows; ++r) {
    table.GetCell(col, r, cell);
    switch (type) {
      case COLUMN_INT:
        words[r] = static_cast<uint32_t>(cell.GetInt());
        break;
      case COLUMN_FLOAT: {
        float f = cell.GetFloat();
        std::memcpy(&words[r], &f, 4);
        break;
      }
      case COLUMN_STRING: {
        const char* text = cell.GetString();
        size_t length = std::strlen(text) + 1;
        // The word is the length with terminator and data gets the same bytes, e.g. "ab" gives
        // word 3 and bytes a, b, 0.
        words[r] = static_cast<uint32_t>(length);
        data.insert(data.end(), text, text + length);
        break;
      }
      default: {
        // The word is the element count and each element adds 4 bytes of data, int for an int list
        // and float otherwise; e.g. 2 ints give word 2 and 8 bytes.
        int32_t n = cell.GetListSize();
        words[r] = static_cast<uint32_t>(n);
        for (int32_t i = 0; i < n; ++i) {
          uint8_t bytes[4];
          if (type == COLUMN_INT_LIST) {
            int32_t v = cell.GetListInt(i);
            std::memcpy(bytes, &v, 4);
          } else {
            float v = cell.GetListFloat(i);
            std::memcpy(bytes, &v, 4);
          }
          data.insert(data.end(), bytes, bytes + 4);
        }
        break;
      }
    }
  }
  writer.BeginChunk(bdb::kValuesChunk);
  if (!words.empty()) writer.WriteBytes(words.data(), words.size() * 4);
  writer.EndChunk();
  if (IsSlotType(type) && !data.empty()) {
    writer.BeginChunk(bdb::kDataChunk);
    writer.WriteU32(static_cast<uint32_t>(data.size()));
    writer.WriteBytes(data.data(), data.size());
    writer.EndChunk();
  }
  writer.EndChunk();
}

// A table chunk named after the table holds its id, row count and highest column id, then a column
// list of a count, the columns and an end mark.
void WriteTable(ChunkWriter& writer, TableBase& table, const DatabaseObject& owner, bool toPeer) {
  writer.BeginChunk(bdb::kTableChunk, table.GetName());
  writer.BeginChunk(bdb::kTableIdChunk);
  writer.WriteU32(static_cast<uint32_t>(table.GetId()));
  writer.EndChunk();
  writer.BeginChunk(bdb::kRowCountChunk);
  writer.WriteU32(static_cast<uint32_t>(table.GetNumRows()));
  writer.EndChunk();
  writer.BeginChunk(bdb::kMaxColumnIdChunk);
  writer.WriteU32(static_cast<uint32_t>(table.GetMaxColumnId()));
  writer.EndChunk();
  writer.BeginChunk(bdb::kColumnListChunk);
  int32_t columns = table.GetNumColumns();
  writer.WriteInt(columns);
  // A column is emptied only when writing to a peer and the owner says it is kept here.
  for (int32_t c = 0; c < columns; ++c)
    WriteColumn(writer, table, c, toPeer && owner.IsColumnKeptHere(table.GetName(), table.GetColumnName(c)));
  writer.WriteEnd();
  writer.EndChunk();
  writer.EndChunk();
}

}  // namespace

bool DatabaseObject::WriteChunks(ChunkWriter& writer, bool toPeer) {
  Update();
  writer.BeginChunk(bdb::kRootChunk, "brimlox database");
  writer.BeginChunk(bdb::kMaxTableIdChunk);
  writer.WriteU32(static_cast<uint32_t>(GetMaxTableId()));
  writer.EndChunk();
  writer.BeginChunk(bdb::kTableListChunk);
  // Tables that do not exist (a subset's views that show no table) are not
  // written.
  auto present = [this](int32_t i) {
    TableBase* table = GetTable(i);
    return table && table->GetSourceTable() ? table : nullptr;
  };
  int32_t count = 0;
  size_t bytes = 0;  // about what the values take
  // The first pass counts the tables to be written and estimates the size to reserve: 4 bytes per
  // row and 64 per column, plus the used text bytes of stored columns; e.g. 2 columns of 1000 rows
  // give 8128 before texts.
  for (int32_t i = 0; i < GetNumTables(); ++i) {
    TableBase* table = present(i);
    if (!table) continue;
    ++count;
    for (int32_t c = 0; c < table->GetNumColumns(); ++c) {
      bytes += static_cast<size_t>(table->GetNumRows()) * 4 + 64;
      if (const Column* column = StoredColumn(*table, c)) bytes += static_cast<size_t>(column->GetBlobUsed());
    }
  }
  writer.Reserve(bytes);
  // This count must match the tables written next; both passes use the same present test.
  writer.WriteInt(count);
  for (int32_t i = 0; i < GetNumTables(); ++i)
    if (TableBase* table = present(i)) WriteTable(writer, *table, *this, toPeer);
  writer.WriteEnd();
  writer.EndChunk();
  writer.EndChunk();
  return !writer.Failed();
}

// Keeps a table.column path once; null, empty and repeated paths are ignored.
void DatabaseObject::KeepColumnHere(const char* path) {
  if (path == nullptr || path[0] == 0) return;
  for (const std::string& kept : keptHere_)
    if (kept == path) return;
  keptHere_.emplace_back(path);
}

// Matches only a kept path equal to table, a dot and column: kept "Options.Value" matches
// ("Options", "Value") but not ("Opt", "Value"), since the character after the prefix must be the
// dot.
bool DatabaseObject::IsColumnKeptHere(const char* table, const char* column) const {
  if (table == nullptr || column == nullptr) return false;
  const size_t tableLength = std::strlen(table);
  for (const std::string& kept : keptHere_)
    if (kept.size() > tableLength && kept.compare(0, tableLength, table) == 0 && kept[tableLength] == '.' &&
        kept.compare(tableLength + 1, std::string::npos, column) == 0)
      return true;
  return false;
}

bool Subset::IsColumnKeptHere(const char* table, const char* column) const {
  return DatabaseObject::IsColumnKeptHere(table, column) ||
         (source_ != nullptr && source_->IsColumnKeptHere(table, column));
}

bool DatabaseObject::Save(const char* fileName, int32_t compress, bool* inPlace) {
  // inPlace reads false after any early failure and takes the writer's answer only after Close.
  if (inPlace != nullptr) *inPlace = false;
  if (!fileName) return false;
  ChunkWriter writer(Block());
  if (writer.Open(fileName, compress, 0) != 0) {
    Log("Database %s: cannot create %s\n", GetName(), fileName);
    return false;
  }
  bool ok = WriteChunks(writer);
  if (writer.Close() != 0) ok = false;
  if (!ok) Log("Database %s: saving %s failed, %s\n", GetName(), fileName, writer.Outcome());
  if (inPlace != nullptr) *inPlace = writer.InPlace();
  return ok;
}
