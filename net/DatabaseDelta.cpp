/*
 * Writes a delta in two steps. PlanTable decides, for each table, which keys go as deleted or
 * added and which rows and columns travel; WriteTable then emits the chunks of that plan.
 * HasPending runs the same planning, so it agrees with Write. Reading walks the chunks with a
 * ChunkReader and checks order, counts and ranges; every check reports through reader.Fail, every
 * loop stops once the reader has failed, and Read then clears tables_, so callers see either every
 * table or none. Read stores db_ for the kept-here check in ReadColumns.
 */
#include "net/DatabaseDelta.h"

#include <algorithm>
#include <cstring>

#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "core/Log.h"
#include "database/Column.h"
#include "database/DatabaseChunkIds.h"
#include "database/Database.h"
#include "database/Table.h"

using namespace bdb;

namespace {

// What one table contributes to a delta.
struct TablePlan {
  Table* table = nullptr;
  std::vector<int32_t> deleted;
  std::vector<int32_t> added;
  std::vector<int32_t> rows;     // row indices, in row order
  std::vector<int32_t> columns;  // column indices, the key column first
};

// Columns kept on this machine (DatabaseObject::KeepColumnHere) are never
// planned: their changes stay here.
bool PlanTable(const Database& db, Table& table, const std::set<int32_t>* resend, TablePlan& plan) {
  plan.table = &table;
  // plan.table is set before this test, so even a skipped plan names its table.
  if (!table.GetName()[0] || table.GetNumColumns() == 0) return false;
  bool whole = false;
  if (table.HasChanges()) {
    // Row states are indexed by key from 1. An added key whose row no longer exists is not listed.
    for (int32_t key = 1; key < table.GetStateCount(); ++key) {
      int32_t state = table.GetRowState(key);
      if (state == ROW_STATE_DELETED)
        plan.deleted.push_back(key);
      else if (state == ROW_STATE_ADDED && table.KeyToRow(key) >= 0)
        plan.added.push_back(key);
    }
  }
  // Resent keys can repeat pending ones, so both lists are sorted and deduplicated here; without
  // resend the key loop already yields them ascending, as the reader requires. Example: added {3,
  // 7} plus resend {7, 2} gives {2, 3, 7}.
  if (resend) {
    for (int32_t key : *resend) {
      // A row the peer has and this machine has not goes, as deleted.
      if (table.KeyToRow(key) < 0) {
        plan.deleted.push_back(key);
        continue;
      }
      plan.added.push_back(key);
      // One resent row is enough to send every column of the table, because the column list covers
      // all sent rows.
      whole = true;
    }
    for (std::vector<int32_t>* keys : {&plan.deleted, &plan.added}) {
      std::sort(keys->begin(), keys->end());
      keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
  }
  // Rows are gathered in row order; the reader pairs the n-th value of each column with the n-th
  // key of the key column.
  for (int32_t row = 0; row < table.GetNumRows(); ++row) {
    int32_t key = table.RowToKey(row);
    if (key <= 0) continue;
    int32_t state = table.GetRowState(key);
    if (state == ROW_STATE_ADDED || state == ROW_STATE_MODIFIED || (resend && resend->count(key)))
      plan.rows.push_back(row);
  }
  if (!plan.rows.empty()) {
    // Column 0 is the key column and always goes first; the reader refuses a column list that does
    // not start with it.
    plan.columns.push_back(0);
    for (int32_t c = 1; c < table.GetNumColumns(); ++c) {
      Column* column = table.GetColumn(c);
      // The reader finds columns by name, so unnamed or typeless columns are never sent.
      if (column->GetType() == COLUMN_NONE || !column->GetName()[0]) continue;
      if (db.IsColumnKeptHere(table.GetName(), column->GetName())) continue;
      // Otherwise only modified columns go, so an untouched column of a modified row stays unsent.
      if (whole || column->IsModified()) plan.columns.push_back(c);
    }
  }
  return !plan.deleted.empty() || !plan.added.empty() || !plan.rows.empty();
}

const std::set<int32_t>* ResendOf(const DeltaResendMap* resend, Table& table) {
  if (!resend) return nullptr;
  auto it = resend->find(table.GetName());
  // An empty set counts as no resend, so it neither selects the table nor makes its rows whole.
  return it == resend->end() || it->second.empty() ? nullptr : &it->second;
}

void WriteKeyList(ChunkWriter& writer, uint32_t id, const std::vector<int32_t>& keys) {
  // An empty list writes no chunk at all; the reader treats chunks 19 and 20 as optional.
  if (keys.empty()) return;
  writer.BeginChunk(id);
  // Marked count, raw key words, then an end mark, as ReadKeyList reads them.
  writer.WriteInt(static_cast<int32_t>(keys.size()));
  for (int32_t key : keys) writer.WriteU32(static_cast<uint32_t>(key));
  writer.WriteEnd();
  writer.EndChunk();
}

void WriteValue(ChunkWriter& writer, Column& column, int32_t row) {
  switch (column.GetType()) {
    case COLUMN_INT:
      writer.WriteU32(static_cast<uint32_t>(column.GetInt(row)));
      break;
    case COLUMN_FLOAT:
      writer.WriteFloat(column.GetFloat(row));
      break;
    case COLUMN_STRING: {
      const char* text = column.GetString(row);
      // The length includes the terminator: "ab" writes 3, then 'a', 'b' and NUL.
      size_t length = std::strlen(text) + 1;
      writer.WriteU32(static_cast<uint32_t>(length));
      writer.WriteBytes(text, length);
      break;
    }
    case COLUMN_INT_LIST:
    case COLUMN_FLOAT_LIST: {
      int32_t n = column.GetListSize(row);
      writer.WriteU32(static_cast<uint32_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        if (column.GetType() == COLUMN_INT_LIST)
          writer.WriteU32(static_cast<uint32_t>(column.GetListInt(row, i)));
        else
          writer.WriteFloat(column.GetListFloat(row, i));
      }
      break;
    }
    default:
      break;
  }
}

void WriteTable(ChunkWriter& writer, const TablePlan& plan) {
  Table& table = *plan.table;
  writer.BeginChunk(kTableChunk, table.GetName());
  WriteKeyList(writer, kDeletedChunk, plan.deleted);
  WriteKeyList(writer, kAddedChunk, plan.added);
  if (!plan.rows.empty()) {
    // The row count chunk must come directly before the column list, as ReadTable demands.
    writer.BeginChunk(kRowCountChunk);
    writer.WriteU32(static_cast<uint32_t>(plan.rows.size()));
    writer.EndChunk();
    writer.BeginChunk(kColumnListChunk);
    writer.WriteInt(static_cast<int32_t>(plan.columns.size()));
    for (int32_t c : plan.columns) {
      Column& column = *table.GetColumn(c);
      writer.BeginChunk(kColumnChunk, column.GetName());
      writer.BeginChunk(kValuesChunk);
      for (int32_t row : plan.rows) WriteValue(writer, column, row);
      writer.EndChunk();
      writer.EndChunk();
    }
    writer.WriteEnd();
    writer.EndChunk();
  }
  writer.EndChunk();
}

}  // namespace

bool DatabaseDelta::HasPending(Database& db, const DeltaResendMap* resend) {
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    Table* table = db.GetDatabaseTable(i);
    const std::set<int32_t>* keys = ResendOf(resend, *table);
    if (!table->HasChanges() && !keys) continue;
    TablePlan plan;
    if (PlanTable(db, *table, keys, plan)) return true;
  }
  return false;
}

int32_t DatabaseDelta::Write(ChunkWriter& writer, Database& db, const DeltaResendMap* resend) {
  // Every table is planned before anything is written, so the count K is known when it is written.
  std::vector<TablePlan> plans;
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    Table* table = db.GetDatabaseTable(i);
    const std::set<int32_t>* keys = ResendOf(resend, *table);
    if (!table->HasChanges() && !keys) continue;
    TablePlan plan;
    if (PlanTable(db, *table, keys, plan)) plans.push_back(std::move(plan));
  }
  writer.BeginChunk(kRootChunk);
  writer.BeginChunk(kTableListChunk);
  writer.WriteInt(static_cast<int32_t>(plans.size()));
  for (const TablePlan& plan : plans) WriteTable(writer, plan);
  writer.WriteEnd();
  writer.EndChunk();
  writer.EndChunk();
  // Writer failures are checked only once, at the end.
  return writer.Failed() ? -1 : static_cast<int32_t>(plans.size());
}

// ---------------------------------------------------------------------------
// Reading

bool DatabaseDelta::Read(ChunkReader& reader, Database& db) {
  tables_.clear();
  db_ = &db;
  bool sawList = false;
  reader.EnterChunk();
  if (!reader.Failed() && reader.GetChunkId() != kRootChunk)
    reader.Fail("chunk %u where the root of a delta was expected", reader.GetChunkId());
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    if (reader.Failed()) {
      // the failure is logged
    } else if (reader.GetChunkId() != kTableListChunk || sawList) {
      reader.Fail("unexpected chunk %u in a delta", reader.GetChunkId());
    } else {
      sawList = true;
      uint32_t n = reader.ReadCount(kMinChunkSize, static_cast<uint32_t>(kMaxTables), "tables");
      for (uint32_t i = 0; i < n && !reader.Failed(); ++i) {
        reader.EnterChunk();
        if (!reader.Failed() && reader.GetChunkId() != kTableChunk) {
          reader.Fail("chunk %u where table %u was expected", reader.GetChunkId(), i);
        } else if (!reader.Failed()) {
          const char* name = reader.GetChunkName() ? reader.GetChunkName() : "";
          Table* table = db.GetDatabaseTableByName(name);
          bool twice = false;
          // Duplicates are found by Table pointer, so a table given twice fails the whole delta,
          // while an unknown table is only logged and skipped.
          for (const DeltaTable& t : tables_) twice = twice || t.table == table;
          if (!table) {
            Log("(%s) table %s is not in database %s, its changes are skipped\n", reader.Label(), name, db.GetName());
          } else if (twice) {
            reader.Fail("table %s given twice", name);
          } else {
            DeltaTable delta;
            delta.table = table;
            // A table that fails to read is not kept; the reader has failed, so the loop ends and
            // Read clears every table.
            if (ReadTable(reader, delta)) tables_.push_back(std::move(delta));
          }
        }
        reader.LeaveChunk();
      }
      reader.ReadEnd();
    }
    reader.LeaveChunk();
  }
  reader.LeaveChunk();
  // A root without a table list is refused, but a list with K = 0 is accepted.
  if (!reader.Failed() && !sawList) reader.Fail("the delta has no table list");
  if (reader.Failed()) {
    tables_.clear();
    return false;
  }
  return true;
}

bool DatabaseDelta::ReadTable(ChunkReader& reader, DeltaTable& out) {
  const char* name = out.table->GetName();
  // Children come in the order 19, 20, 17, 18, each at most once.
  int stage = 0;
  // Stays -1 until chunk 17; the order check makes sure ReadColumns runs only after a row count.
  int64_t rows = -1;
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    uint32_t id = reader.Failed() ? 0 : reader.GetChunkId();
    int order = id == kDeletedChunk ? 1 : id == kAddedChunk ? 2 : id == kRowCountChunk ? 3 : id == kColumnListChunk ? 4 : 0;
    if (reader.Failed()) {
      // the failure is logged
    } else if (order == 0) {
      reader.Fail("unexpected chunk %u in table %s", id, name);
    } else if (order <= stage || (order == 4 && stage != 3)) {
      reader.Fail("chunk %u of table %s is out of order", id, name);
    } else {
      stage = order;
      if (id == kDeletedChunk) {
        ReadKeyList(reader, "deleted keys", out.deleted);
      } else if (id == kAddedChunk) {
        ReadKeyList(reader, "added keys", out.added);
      } else if (id == kRowCountChunk) {
        uint32_t r = reader.ReadU32();
        if (!reader.Failed() && r > static_cast<uint32_t>(kMaxRows))
          reader.Fail("table %s: %u rows is above %d", name, r, kMaxRows);
        rows = r;
      } else {
        ReadColumns(reader, out, rows);
      }
    }
    reader.LeaveChunk();
  }
  // A table chunk with no children (stage 0) is accepted; one that ends after the row count is
  // not.
  if (!reader.Failed() && stage == 3) reader.Fail("table %s: a row count without columns", name);
  return !reader.Failed();
}

bool DatabaseDelta::ReadKeyList(ChunkReader& reader, const char* what, std::vector<int32_t>& out) {
  uint32_t n = reader.ReadCount(4, static_cast<uint32_t>(kMaxRows), what);
  out.reserve(n);
  for (uint32_t i = 0; i < n && !reader.Failed(); ++i) {
    uint32_t key = reader.ReadU32();
    if (reader.Failed()) break;
    // Keys must be strictly ascending, so a repeat also fails: 3, 5, 5 fails at the second 5.
    if (key < 1 || key > static_cast<uint32_t>(kMaxKey))
      reader.Fail("%s: key %u is outside 1..%d", what, key, kMaxKey);
    else if (!out.empty() && static_cast<int32_t>(key) <= out.back())
      reader.Fail("%s: key %u is not in ascending order", what, key);
    else
      out.push_back(static_cast<int32_t>(key));
  }
  reader.ReadEnd();
  return !reader.Failed();
}

bool DatabaseDelta::ReadColumns(ChunkReader& reader, DeltaTable& out, int64_t rows) {
  Table& table = *out.table;
  uint32_t n = reader.ReadCount(kMinChunkSize, static_cast<uint32_t>(kMaxColumns), "columns");
  // R = 0 with no columns is accepted; R > 0 needs at least the key column.
  if (!reader.Failed() && rows > 0 && n == 0) reader.Fail("table %s: rows without a key column", table.GetName());
  const int32_t r = static_cast<int32_t>(rows);
  for (uint32_t j = 0; j < n && !reader.Failed(); ++j) {
    reader.EnterChunk();
    const char* name = reader.GetChunkName() ? reader.GetChunkName() : "";
    int32_t col = table.GetColumnIndex(name);
    bool twice = false;
    // Only known columns are compared; the key column never enters out.columns, so its repeat is
    // caught by col == 0.
    for (const DeltaColumn& c : out.columns) twice = twice || (col >= 0 && c.column == table.GetColumn(col));
    if (reader.Failed()) {
      // the failure is logged
    } else if (reader.GetChunkId() != kColumnChunk) {
      reader.Fail("table %s: chunk %u where column %u was expected", table.GetName(), reader.GetChunkId(), j);
    } else if (j == 0) {
      // The key column's values go to out.keys, not to out.columns.
      if (col != 0 || table.GetColumnType(0) != COLUMN_INT)
        reader.Fail("table %s: the first column %s is not its key column", table.GetName(), name);
      else
        ReadKeys(reader, out, r);
    } else if (col == 0 || twice) {
      reader.Fail("table %s: column %s given twice", table.GetName(), name);
    } else if (col < 0 || table.GetColumnType(col) == COLUMN_NONE) {
      // The chunk's values are not read.
      Log("(%s) column %s.%s is not in the database, its values are skipped\n", reader.Label(), table.GetName(), name);
    } else if (db_ != nullptr && db_->IsColumnKeptHere(table.GetName(), name)) {
      Log("(%s) column %s.%s is kept on this machine, its values are skipped\n", reader.Label(), table.GetName(),
          name);
    } else {
      DeltaColumn column;
      column.column = table.GetColumn(col);
      column.type = column.column->GetType();
      // The receiver's own type is used, since types are not sent.
      if (ReadValues(reader, column, r, name)) out.columns.push_back(std::move(column));
    }
    reader.LeaveChunk();
  }
  reader.ReadEnd();
  return !reader.Failed();
}

bool DatabaseDelta::ReadKeys(ChunkReader& reader, DeltaTable& out, int32_t rows) {
  DeltaColumn keys;
  keys.type = COLUMN_INT;
  if (!ReadValues(reader, keys, rows, out.table->GetColumnName(0))) return false;
  out.keys.assign(keys.words.begin(), keys.words.end());
  // The checks run on a sorted copy, so out.keys keeps the sent row order that pairs with each
  // column's values. Example: 4, 2, 4 sorts to 2, 4, 4 and fails as sent twice.
  std::vector<int32_t> sorted = out.keys;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] < 1 || sorted[i] > kMaxKey) {
      reader.Fail("table %s: key %d is outside 1..%d", out.table->GetName(), sorted[i], kMaxKey);
      return false;
    }
    if (i > 0 && sorted[i] == sorted[i - 1]) {
      reader.Fail("table %s: key %d is sent twice", out.table->GetName(), sorted[i]);
      return false;
    }
  }
  return true;
}

bool DatabaseDelta::ReadValues(ChunkReader& reader, DeltaColumn& out, int32_t rows, const char* name) {
  bool saw = false;
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    if (reader.Failed()) {
      // the failure is logged
    } else if (reader.GetChunkId() != kValuesChunk || saw) {
      reader.Fail("column %s: unexpected chunk %u", name, reader.GetChunkId());
    } else {
      saw = true;
      // Every entry takes at least one word.
      if (reader.Remaining() / 4 < static_cast<size_t>(rows)) {
        reader.Fail("column %s: %d values expected, the chunk holds %zu bytes", name, rows, reader.Remaining());
      } else if (out.type == COLUMN_INT || out.type == COLUMN_FLOAT) {
        // Floats travel as raw bits and are reinterpreted when applied.
        out.words.resize(static_cast<size_t>(rows));
        if (rows > 0) reader.ReadBytes(out.words.data(), static_cast<size_t>(rows) * 4);
      } else if (out.type == COLUMN_STRING) {
        out.texts.reserve(static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows && !reader.Failed(); ++r) {
          uint32_t length = reader.ReadU32();
          if (reader.Failed()) break;
          // The length counts the NUL, so 1 is an empty text.
          if (length < 1 || length > static_cast<uint32_t>(kMaxCellUnits) || length > reader.Remaining()) {
            reader.Fail("column %s: text length %u does not fit", name, length);
            break;
          }
          const char* text = reinterpret_cast<const char*>(reader.ReadInPlace(length));
          if (!text) break;
          // memchr finds the first NUL, which must be the last byte: "ab\0" passes, while "a\0b"
          // and "abc" fail.
          if (std::memchr(text, 0, length) != text + length - 1) {
            reader.Fail("column %s: a text of length %u lacks its terminator or holds a NUL", name, length);
            break;
          }
          out.texts.emplace_back(text, length - 1);
        }
      } else {
        out.lists.reserve(static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows && !reader.Failed(); ++r) {
          uint32_t count = reader.ReadU32();
          if (reader.Failed()) break;
          // A count of 0 is allowed: an empty list.
          if (count > static_cast<uint32_t>(kMaxCellUnits) || count > reader.Remaining() / 4) {
            reader.Fail("column %s: a list of %u elements does not fit", name, count);
            break;
          }
          std::vector<uint32_t> elements(count);
          if (count > 0) reader.ReadBytes(elements.data(), static_cast<size_t>(count) * 4);
          out.lists.push_back(std::move(elements));
        }
      }
      // Only the chunk's padding may follow the values.
      if (!reader.Failed() && reader.Remaining() >= 4)
        reader.Fail("column %s: %zu bytes after the values", name, reader.Remaining());
    }
    reader.LeaveChunk();
  }
  // A column chunk without a values chunk is allowed only when R is 0.
  if (!reader.Failed() && !saw && rows > 0) reader.Fail("column %s: no values", name);
  return !reader.Failed();
}
