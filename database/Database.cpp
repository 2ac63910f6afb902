/*
 * Keeps the tables as owned Table pointers in tables_, with a lookup by id in tablesById_ that
 * covers ids up to maxTableId_. Tables come from CreateTables and AddTable, from CopyFrom, which
 * rebuilds each table of another object cell by cell, or from Load. Load opens a chunk file, and
 * ReadChunks reads the whole image before anything changes. It then either adopts the image's
 * tables, when the database has none, or merges their rows into tables and columns of the same
 * names. Every new table shares the database's context_, so the synchronisation flags set here
 * reach all tables.
 */
#include "database/Database.h"

#include <cstring>
#include <vector>

#include "core/ChunkReader.h"
#include "core/Log.h"
#include "database/DatabaseImage.h"

Database::Database(MemoryBlock* block) : DatabaseObject(block), tables_(block, sizeof(Table*)) {
  ResetTablesById(0);
}

Database::~Database() { DeleteTables(); }

Table* Database::GetDatabaseTable(int32_t i) const {
  if (i < 0 || i >= tableCount_) return nullptr;
  return static_cast<Table* const*>(tables_.Data())[i];
}

int32_t Database::GetTableIndex(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < tableCount_; ++i) {
    const char* tableName = GetDatabaseTable(i)->GetName();
    // Unnamed tables never match, so an empty name finds nothing.
    if (tableName[0] && std::strcmp(tableName, name) == 0) return i;
  }
  return -1;
}

// An unknown name gives -1, which GetDatabaseTable turns into null.
Table* Database::GetDatabaseTableByName(const char* name) const { return GetDatabaseTable(GetTableIndex(name)); }

bool Database::CreateTables(int32_t n) {
  if (n <= 0) return true;
  // Written as a subtraction so the sum tableCount_ + n cannot overflow.
  if (n > kMaxTables - tableCount_) {
    Log("Database %s: refused %d tables\n", GetName(), n);
    return false;
  }
  if (!tables_.Resize(static_cast<size_t>(tableCount_ + n))) return false;
  Table** tables = static_cast<Table**>(tables_.Data());
  for (int32_t i = 0; i < n; ++i) tables[tableCount_ + i] = new Table(&context_);
  tableCount_ += n;
  return true;
}

Table* Database::AddTable(const char* name, int32_t id) {
  // Id 0 is allowed; an id already in use is refused.
  if (id < 0 || id > kMaxTableId || GetTableById(id)) {
    Log("Database %s: refused table id %d\n", GetName(), id);
    return nullptr;
  }
  if (id > maxTableId_) {
    // The lookup only grows, to id + 1 entries, so slot id exists.
    if (!tablesById_.Resize(static_cast<size_t>(id) + 1)) return nullptr;
    maxTableId_ = id;
  }
  if (!CreateTables(1)) return nullptr;
  Table* table = GetDatabaseTable(tableCount_ - 1);
  table->SetName(name);
  table->SetId(id);
  SetTableById(id, table);
  return table;
}

void Database::DeleteTables() {
  for (int32_t i = 0; i < tableCount_; ++i) delete GetDatabaseTable(i);
  tables_.Release();
  tableCount_ = 0;
  // The id lookup keeps its size; only its entries are cleared.
  tablesById_.Zero(0, tablesById_.Count());
}

void Database::BeginSynchronize() {
  context_.synchronizing = true;
  // The database counts as a client only if a server connection is recorded.
  isClient_ = serverConnection_ != 0;
  for (int32_t i = 0; i < tableCount_; ++i) GetDatabaseTable(i)->ResetRowStates();
}

// ---------------------------------------------------------------------------
// Copy

bool Database::CopyFrom(DatabaseObject& source) {
  // Copying into itself is refused, since DeleteTables would destroy the source first.
  if (&source == this) return false;
  DeleteTables();
  maxTableId_ = source.GetMaxTableId();
  // On failure the database is left empty with an id range of 0.
  if (!ResetTablesById(maxTableId_)) {
    maxTableId_ = 0;
    ResetTablesById(0);
    return false;
  }
  // Only tables that exist are copied (a subset's views that show no table
  // are not).
  std::vector<TableBase*> sources;
  for (int32_t i = 0; i < source.GetNumTables(); ++i) {
    TableBase* src = source.GetTable(i);
    if (src && src->GetSourceTable()) sources.push_back(src);
  }
  int32_t n = static_cast<int32_t>(sources.size());
  if (!CreateTables(n)) return false;
  bool ok = true;
  CellRef from;
  for (int32_t i = 0; i < n; ++i) {
    TableBase* src = sources[static_cast<size_t>(i)];
    Table* dst = GetDatabaseTable(i);
    dst->SetName(src->GetName());
    dst->SetId(src->GetId());
    SetTableById(src->GetId(), dst);
    int32_t columns = src->GetNumColumns();
    int32_t rows = src->GetNumRows();
    dst->CreateColumns(columns);
    dst->SetMaxColumnId(src->GetMaxColumnId());
    // Rows are set before the column types because SetType sizes each column to the table's row
    // count.
    dst->SetNumRows(rows);
    for (int32_t c = 0; c < columns; ++c) {
      dst->SetColumnName(c, src->GetColumnName(c));
      dst->SetColumnType(c, src->GetColumnType(c));
      dst->SetColumnId(c, src->GetColumnId(c));
      Column* column = dst->GetColumn(c);
      for (int32_t r = 0; r < rows; ++r) {
        src->GetCell(c, r, from);
        column->SetFromCell(r, from);
      }
    }
    // A table whose keys fail to rebuild does not stop the copy of later tables; it only makes the
    // result false.
    if (!dst->RebuildKeys()) ok = false;
  }
  if (!ok) Log("Database %s: the copy of %s has bad keys\n", GetName(), source.GetName());
  return ok;
}

// ---------------------------------------------------------------------------
// Load

bool Database::Load(const char* fileName, size_t sizeLimit) {
  if (!fileName) return false;
  ChunkReader reader(Block());
  reader.SetSizeLimit(sizeLimit);
  int result = reader.Open(fileName);
  // A file that cannot be opened (missing) is no file of the user's to
  // keep; one that opened and was refused is.
  bool ok = result == 0 && ReadChunks(reader);
  reader.Close();
  if (result != 0) Log("Database %s: cannot load %s\n", GetName(), fileName);
  // The name is cleared on success or when result is 1. Any other failure records it, so Refused
  // reports it.
  refusedFile_ = ok || result == 1 ? "" : fileName;
  // A loaded file replaces what a server sent, so the connection is forgotten.
  if (ok) serverConnection_ = 0;
  return ok;
}

bool Database::ReadChunks(ChunkReader& reader) {
  DatabaseImage image(&context_);
  if (!image.Read(reader)) {
    Log("Database %s: the image %s is damaged, nothing was loaded\n", GetName(), reader.Label());
    return false;
  }
  bool ok = tableCount_ == 0 ? AdoptImage(image) : MergeImage(image);
  context_.synchronizing = false;
  isClient_ = false;
  return ok;
}

bool Database::AdoptImage(DatabaseImage& image) {
  int32_t n = image.GetNumTables();
  if (!ResetTablesById(image.GetMaxTableId()) || !tables_.Reset(static_cast<size_t>(n))) return false;
  maxTableId_ = image.GetMaxTableId();
  Table** tables = static_cast<Table**>(tables_.Data());
  for (int32_t i = 0; i < n; ++i) {
    tables[i] = image.ReleaseTable(i);
    // A table with a negative id is kept, but it cannot be reached by id.
    if (image.GetTableId(i) >= 0) SetTableById(image.GetTableId(i), tables[i]);
  }
  tableCount_ = n;
  return true;
}

bool Database::MergeImage(DatabaseImage& image) {
  for (int32_t i = 0; i < image.GetNumTables(); ++i) {
    Table* loaded = image.GetTable(i);
    Table* target = GetDatabaseTableByName(loaded->GetName());
    if (!target) {
      Log("Database %s: the loaded table %s is not in the database and is skipped\n", GetName(), loaded->GetName());
      continue;
    }
    // A table MergeTable skips does not fail the load.
    MergeTable(*target, *loaded);
  }
  return true;
}

bool Database::MergeTable(Table& target, Table& loaded) {
  // The rows are found by their keys, so the key column has to match.
  Column* key = target.GetColumn(0);
  // Both tables need an int column 0 with the same name, because rows are matched by key.
  if (!key || key->GetType() != COLUMN_INT || loaded.GetColumnIndex(key->GetName()) != 0 ||
      loaded.GetColumnType(0) != COLUMN_INT) {
    Log("Database %s: the loaded table %s has another key column and is skipped\n", GetName(), target.GetName());
    return false;
  }
  int32_t rows = loaded.GetNumRows();
  // The target is emptied first. Columns the image lacks then come out as zeros after SetNumRows.
  target.Clear();
  for (int32_t c = 0; c < loaded.GetNumColumns(); ++c) {
    Column* from = loaded.GetColumn(c);
    Column* to = target.GetColumnByName(from->GetName());
    if (!to) {
      Log("Database %s: column %s.%s is not in the database and is skipped\n", GetName(), target.GetName(),
          from->GetName());
    } else if (to->GetType() != from->GetType()) {
      Log("Database %s: column %s.%s has another type in the loaded image and is skipped\n", GetName(),
          target.GetName(), from->GetName());
    } else if (to->GetNumRows() == 0) {  // the first column of that name wins
      to->TakeValues(*from);
    }
  }
  target.SetNumRows(rows);
  // Keys are rebuilt from the new key column, and subsets are reset because the rows changed.
  target.RebuildKeys();
  target.ResetSubsets();
  return true;
}
