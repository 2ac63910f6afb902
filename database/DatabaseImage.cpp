/*
 * Reads a chunk-container database image into tables the image owns, checking every id, count,
 * size and type as it goes and giving up at the first damage. Read walks the root's children,
 * takes the highest table id and hands the table list to ReadTables, which creates one Table per
 * table chunk and fills it through ReadTable; ReadTable reads the table's id, row count and
 * highest column id, then hands each column chunk to ReadColumn. The highest table id must come
 * before the table list, since ids are checked against it and idUsed_ is sized from it; the row
 * count and highest column id must likewise come before the column list. A failure is held in the
 * reader, which every loop tests, so reading stops and Read returns false; keys are rebuilt only
 * after every chunk was read.
 */
#include "database/DatabaseImage.h"

#include <algorithm>

#include "core/ChunkFormat.h"
#include "core/ChunkReader.h"
#include "core/Log.h"
#include "database/DatabaseChunkIds.h"
#include "database/DatabaseObject.h"
#include "database/Table.h"
#include "platform/PageAdvice.h"

using namespace bdb;

namespace {

// A large array about to be filled whole has its pages brought in by one
// call rather than a fault each as the copy reaches them.
void PrefaultLarge(void* p, size_t n) {
  // 64 << 10 is 65536 bytes: an array of 64 KiB or more is prefaulted, anything smaller faults its
  // pages in as the copy runs.
  constexpr size_t kPrefaultFrom = size_t{64} << 10;
  if (n >= kPrefaultFrom) platform::PrefaultForWrite(p, n);
}

}  // namespace

DatabaseImage::~DatabaseImage() {
  // Entries handed out by ReleaseTable are null here, and deleting null does nothing, so a
  // released table is never deleted twice.
  for (Table* t : tables_) delete t;
}

Table* DatabaseImage::ReleaseTable(int32_t i) {
  // The entry stays in tables_ as null so indexes and GetNumTables do not shift; GetTable(i) gives
  // null from now on.
  Table* t = tables_[static_cast<size_t>(i)];
  tables_[static_cast<size_t>(i)] = nullptr;
  return t;
}

bool DatabaseImage::Read(ChunkReader& reader) {
  reader.EnterChunk();  // the root: its id and name are not checked
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    switch (reader.GetChunkId()) {
      case kMaxTableIdChunk: {
        uint32_t max = reader.ReadU32();
        // maxTableId_ starts at -1, so any non-negative value means an earlier chunk already gave
        // it.
        if (maxTableId_ >= 0)
          reader.Fail("highest table id given twice");
        else if (max > static_cast<uint32_t>(kMaxTableId))
          reader.Fail("highest table id %u is above %d", max, kMaxTableId);
        else
          maxTableId_ = static_cast<int32_t>(max);
        break;
      }
      case kTableListChunk:
        if (sawTables_)
          reader.Fail("table list given twice");
        else
          ReadTables(reader);
        sawTables_ = true;
        break;
      // Chunks of other ids are passed over unread.
      default:
        break;
    }
    reader.LeaveChunk();
  }
  reader.LeaveChunk();
  // The tables built so far stay in tables_ and are deleted with the image.
  if (reader.Failed()) return false;
  for (size_t i = 0; i < tables_.size(); ++i) {
    // Keys are rebuilt only once every column holds its values and data; the first table that
    // fails ends the read.
    if (!tables_[i]->RebuildKeys()) {
      Log("(%s) table %s: bad keys\n", reader.Label(), tables_[i]->GetName());
      return false;
    }
  }
  return true;
}

bool DatabaseImage::ReadTables(ChunkReader& reader) {
  uint32_t n = reader.ReadCount(kMinChunkSize, static_cast<uint32_t>(kMaxTables), "tables");
  // Ids 0 .. max index idUsed_: a highest id of 9 gives 10 entries. Without a highest id it stays
  // empty, and ReadTable refuses any id before indexing it.
  if (maxTableId_ >= 0) idUsed_.assign(static_cast<size_t>(maxTableId_) + 1, false);
  for (uint32_t i = 0; i < n && !reader.Failed(); ++i) {
    reader.EnterChunk();
    if (!reader.Failed() && reader.GetChunkId() != kTableChunk) {
      reader.Fail("chunk %u where table %u was expected", reader.GetChunkId(), i);
    } else if (!reader.Failed()) {
      Table* table = new Table(context_);
      // The table joins tables_ before it is read, so the destructor frees it even when its chunk
      // is damaged; ids_ grows alongside so one index names both.
      tables_.push_back(table);
      ids_.push_back(-1);
      table->SetName(reader.GetChunkName() ? reader.GetChunkName() : "");
      // The result is not needed: a failure stays in the reader and ends the loop.
      ReadTable(reader, *table, static_cast<int32_t>(tables_.size()) - 1);
    }
    reader.LeaveChunk();
  }
  reader.ReadEnd();
  return !reader.Failed();
}

bool DatabaseImage::ReadTable(ChunkReader& reader, Table& table, int32_t index) {
  // -1 means no row count was given yet; the same holds for maxColumnId.
  int64_t rows = -1;
  int32_t maxColumnId = -1;
  bool sawColumns = false;
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    switch (reader.GetChunkId()) {
      case kTableIdChunk: {
        uint32_t id = reader.ReadU32();
        if (reader.Failed()) break;
        // ids_[index] was set to -1 in ReadTables, so a non-negative value means this table
        // already had an id.
        if (ids_[static_cast<size_t>(index)] >= 0)
          reader.Fail("table %s: id given twice", table.GetName());
        else if (maxTableId_ < 0 || id > static_cast<uint32_t>(maxTableId_))
          reader.Fail("table %s: id %u is above the highest table id %d", table.GetName(), id, maxTableId_);
        else if (idUsed_[id])
          reader.Fail("table %s: id %u is used by another table", table.GetName(), id);
        else {
          idUsed_[id] = true;
          ids_[static_cast<size_t>(index)] = static_cast<int32_t>(id);
          table.SetId(static_cast<int32_t>(id));
        }
        break;
      }
      case kRowCountChunk: {
        uint32_t r = reader.ReadU32();
        if (reader.Failed()) break;
        // Columns are sized from the row count when the list is read, so a count arriving later
        // could not be applied.
        if (rows >= 0 || sawColumns)
          reader.Fail("table %s: row count given twice or after the columns", table.GetName());
        else if (r > static_cast<uint32_t>(kMaxRows))
          reader.Fail("table %s: %u rows is above %d", table.GetName(), r, kMaxRows);
        else
          rows = r;
        break;
      }
      case kMaxColumnIdChunk: {
        uint32_t max = reader.ReadU32();
        if (reader.Failed()) break;
        if (maxColumnId >= 0 || sawColumns)
          reader.Fail("table %s: highest column id given twice or after the columns", table.GetName());
        else if (max > static_cast<uint32_t>(kMaxColumnId) || !table.SetMaxColumnId(static_cast<int32_t>(max)))
          reader.Fail("table %s: highest column id %u is above %d", table.GetName(), max, kMaxColumnId);
        else
          maxColumnId = static_cast<int32_t>(max);
        break;
      }
      case kColumnListChunk: {
        if (sawColumns) {
          reader.Fail("table %s: column list given twice", table.GetName());
          break;
        }
        sawColumns = true;
        // A column list with no row count before it gives a table of 0 rows.
        if (rows < 0) rows = 0;
        uint32_t m = reader.ReadCount(kMinChunkSize, static_cast<uint32_t>(kMaxColumns), "columns");
        if (reader.Failed()) break;
        if (!table.CreateColumns(static_cast<int32_t>(m))) {
          reader.Fail("table %s: cannot create %u columns", table.GetName(), m);
          break;
        }
        for (uint32_t j = 0; j < m && !reader.Failed(); ++j) {
          reader.EnterChunk();
          if (!reader.Failed() && reader.GetChunkId() != kColumnChunk)
            reader.Fail("table %s: chunk %u where column %u was expected", table.GetName(), reader.GetChunkId(), j);
          else if (!reader.Failed())
            ReadColumn(reader, table, static_cast<int32_t>(j), static_cast<int32_t>(rows), maxColumnId);
          reader.LeaveChunk();
        }
        reader.ReadEnd();
        break;
      }
      default:
        break;
    }
    reader.LeaveChunk();
  }
  if (reader.Failed()) return false;
  // Joins and the writer name tables by id, so every table needs one.
  if (ids_[static_cast<size_t>(index)] < 0) {
    reader.Fail("table %s: no table id", table.GetName());
    return false;
  }
  // A table with no column list also falls back to 0 rows.
  table.SetNumRows(rows < 0 ? 0 : static_cast<int32_t>(rows));
  return true;
}

bool DatabaseImage::ReadColumn(ChunkReader& reader, Table& table, int32_t col, int32_t rows, int32_t maxColumnId) {
  Column* column = table.GetColumn(col);
  const char* name = reader.GetChunkName() ? reader.GetChunkName() : "";
  if (!column->SetName(name)) {
    reader.Fail("table %s: column %d has a bad name", table.GetName(), col);
    return false;
  }
  bool sawId = false, sawType = false, sawValues = false, sawData = false;
  // Texts "ab" and "" give sizes 3 and 1, a total of 4; lists with 2 and 1 elements give a total
  // of 3.
  uint64_t total = 0;  // sum of the text lengths + 1 or element counts
  while (!reader.Failed() && !reader.AtEnd()) {
    reader.EnterChunk();
    switch (reader.GetChunkId()) {
      case kColumnIdChunk: {
        uint32_t id = reader.ReadU32();
        if (reader.Failed()) break;
        if (sawId)
          reader.Fail("column %s.%s: id given twice", table.GetName(), name);
        else if (maxColumnId < 0 || id > static_cast<uint32_t>(maxColumnId))
          reader.Fail("column %s.%s: id %u is above the highest column id %d", table.GetName(), name, id, maxColumnId);
        else if (table.GetColumnIndexFromId(static_cast<int32_t>(id)) >= 0)
          reader.Fail("column %s.%s: id %u is used by another column", table.GetName(), name, id);
        else
          table.SetColumnId(col, static_cast<int32_t>(id));
        sawId = true;
        break;
      }
      case kTypeChunk: {
        int32_t type = reader.ReadI32();
        if (reader.Failed()) break;
        if (sawType) {
          reader.Fail("column %s.%s: type given twice", table.GetName(), name);
        } else if (!IsValidColumnType(type)) {
          // A column dropped here would be written back empty by the next
          // save: the file is refused whole instead.
          reader.Fail("column %s.%s: unknown type %d", table.GetName(), name, type);
        } else {
          column->SetType(type);
        }
        sawType = true;
        break;
      }
      case kValuesChunk: {
        if (sawValues) {
          reader.Fail("column %s.%s: values given twice", table.GetName(), name);
        } else if (!sawType) {
          reader.Fail("column %s.%s: values come before the type", table.GetName(), name);
        } else if (column->GetType() == COLUMN_NONE) {
          // A column of no type keeps no values: the words written for its
          // rows are passed over as read, not left unread.
          reader.ReadInPlace(std::min(reader.Remaining(), static_cast<size_t>(rows) * 4));
        } else {
          // One u32 per row: 1000 rows take 4000 bytes.
          size_t bytes = static_cast<size_t>(rows) * 4;
          if (reader.Remaining() < bytes) {
            reader.Fail("column %s.%s: %d values expected, the chunk holds %zu bytes", table.GetName(), name, rows,
                        reader.Remaining());
          } else if (!column->SetNumRows(rows)) {
            reader.Fail("column %s.%s: cannot hold %d rows", table.GetName(), name, rows);
          } else {
            PrefaultLarge(column->GetValueArray(), bytes);
            reader.ReadBytes(column->GetValueArray(), bytes);
            // For texts and lists the values are sizes, and their sum fixes how many data bytes
            // must follow.
            if (IsSlotType(column->GetType())) {
              const uint32_t* sizes = static_cast<const uint32_t*>(column->GetValueArray());
              for (int32_t r = 0; r < rows; ++r) total += sizes[r];
            }
          }
        }
        sawValues = true;
        break;
      }
      case kDataChunk: {
        // A typeless column ignores its data chunk instead of failing.
        if (column->GetType() == COLUMN_NONE) break;
        // Data needs the sizes first, so it must follow the values, and only once.
        if (!IsSlotType(column->GetType()) || !sawValues || sawData) {
          reader.Fail("column %s.%s: unexpected data chunk", table.GetName(), name);
          break;
        }
        sawData = true;
        uint32_t bytes = reader.ReadU32();
        // Text data is one byte per unit of the total, list data four: a list total of 3 expects
        // 12 bytes.
        uint64_t expected = total * (column->GetType() == COLUMN_STRING ? 1 : 4);
        if (reader.Failed()) break;
        if (bytes != expected) {
          reader.Fail("column %s.%s: %u data bytes where the sizes add up to %llu", table.GetName(), name, bytes,
                      static_cast<unsigned long long>(expected));
        } else if (reader.Remaining() < bytes) {
          reader.Fail("column %s.%s: %u data bytes expected, %zu present", table.GetName(), name, bytes,
                      reader.Remaining());
        } else if (bytes > 0) {
          void* blob = column->AllocateBlob(bytes);
          if (!blob) {
            reader.Fail("column %s.%s: cannot hold %u data bytes", table.GetName(), name, bytes);
            break;
          }
          PrefaultLarge(blob, bytes);
          reader.ReadBytes(blob, bytes);
          // Offsets are built from the sizes, and each text must end in its terminator.
          if (!reader.Failed() && !column->ComputeOffsets())
            reader.Fail("column %s.%s: a text lacks its terminator or a size is too big", table.GetName(), name);
        }
        break;
      }
      default:
        break;
    }
    reader.LeaveChunk();
  }
  if (reader.Failed()) return false;
  if (!sawId) {
    reader.Fail("column %s.%s: no column id", table.GetName(), name);
    return false;
  }
  // A column with 0 rows may omit its values chunk.
  if (column->GetType() != COLUMN_NONE && rows > 0 && !sawValues) {
    reader.Fail("column %s.%s: no values", table.GetName(), name);
    return false;
  }
  // Sizes that add up to more than zero need their data chunk.
  if (total > 0 && !sawData) {
    reader.Fail("column %s.%s: sizes without data", table.GetName(), name);
    return false;
  }
  return true;
}
