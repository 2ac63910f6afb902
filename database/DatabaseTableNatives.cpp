// The table and column natives: a table is named by a database handle
// (a database or a subset) and the table's index in it.
#include "database/CellRef.h"
#include "database/Column.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Subset.h"
#include "database/Table.h"
#include "database/TableSubset.h"
#include "database/DatabaseNativeCall.h"
#include "script/ScriptMachine.h"

namespace dbnatives {

int TableGetName(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_GetName");
  // TableArgs reads the database handle and table index starting at argument 0; without a table
  // the name is "".
  TableBase* t = c.TableArgs(0);
  SetTextResult(result, t ? t->GetName() : "");
  return 0;
}

// Selects the named table in the subset, as "Subset_SelectTable" does; the
// table index is not used.
int TableSetName(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_SetName");
  int32_t handle = c.Int(0);
  // The table index is read and dropped, which keeps the name at argument 2.
  c.Int(1);
  const char* name = c.Text(2);
  if (Subset* s = c.AsSubset(handle)) s->SelectTable(name);
  SetIntResult(result, 0);
  return 0;
}

int TableGetNumRows(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_GetNumRows");
  TableBase* t = c.TableArgs(0);
  SetIntResult(result, t ? t->GetNumRows() : 0);
  return 0;
}

int TableAddRow(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_AddRow");
  TableBase* t = c.TableArgs(0);
  // Returns whatever AddRow gives for the new row, or 0 when there is no table.
  SetIntResult(result, t ? t->AddRow(0) : 0);
  return 0;
}

// The result value is left as it was.
int TableDeleteAllRows(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue*) {
  DbCall c(h, vm, argc, "Table_DeleteAllRows");
  if (TableBase* t = c.TableArgs(0)) t->DeleteAllRows();
  return 0;
}

namespace {

int DeleteRow(DbCall& c, TableBase* t, int32_t row, int32_t mode, ScriptValue* result) {
  // CheckRow validates the row for its mode and reports a bad one; only then is the row deleted.
  if (c.CheckRow(t, row, mode)) t->DeleteRow(row, mode);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace

int TableDeleteRowFromIndex(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_DeleteRowFromIndex");
  int32_t db = c.Int(0), table = c.Int(1), row = c.Int(2);
  // By index the table may belong to a database or a subset. The key and sorted variants below go
  // through DatabaseTable instead.
  return DeleteRow(c, c.Table(db, table), row, ROW_INDEX, result);
}

int TableDeleteRowFromKey(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_DeleteRowFromKey");
  int32_t db = c.Int(0), table = c.Int(1), key = c.Int(2);
  return DeleteRow(c, c.DatabaseTable(db, table), key, ROW_KEY, result);
}

int TableDeleteRowFromSortedIndex(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_DeleteRowFromSortedIndex");
  int32_t db = c.Int(0), table = c.Int(1), position = c.Int(2);
  return DeleteRow(c, c.DatabaseTable(db, table), position, ROW_SORTED, result);
}

int TableGetIndexFromName(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_GetIndexFromName");
  int32_t db = c.Int(0);
  const char* name = c.Text(1);
  DatabaseObject* o = c.Object(db);
  // When the handle names no object the result is 0, which is also a valid table index.
  // GetTableIndex itself gives -1 for an unknown name.
  SetIntResult(result, o ? o->GetTableIndex(name) : 0);
  return 0;
}

int TableSort(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_Sort");
  int32_t db = c.Int(0);
  const char* table = c.Text(1);
  const char* column = c.Text(2);
  int32_t direction = c.Int(3);
  DatabaseObject* o = c.Object(db);
  TableBase* t = o ? o->GetTableByName(table) : nullptr;
  // A missing table is reported and gives -1. A missing object was already reported by Object and
  // gives -1 as well.
  if (o && !t) c.Fail("database %d has no table \"%.200s\"", db, table);
  // A direction of kShuffleDirection shuffles the rows instead of sorting them.
  if (t) t->SortByColumn(column, direction);  // a column it lacks sorts nothing
  SetIntResult(result, t ? 0 : -1);
  return 0;
}

int TableGetSortDirection(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_GetSortDirection");
  TableBase* t = c.TableArgs(0);
  SetIntResult(result, t ? t->GetSortDirection() : 0);
  return 0;
}

int TableGetRow(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_GetRow");
  int32_t db = c.Int(0), table = c.Int(1), row = c.Int(2), from = c.Int(3), to = c.Int(4);
  TableBase* t = c.Table(db, table);
  // ConvertRow takes row read as mode from and returns it read as mode to, for example a key
  // (ROW_KEY) turned into a row index (ROW_INDEX). Without a table the result is 0.
  SetIntResult(result, t ? t->ConvertRow(row, from, to) : 0);
  return 0;
}

int TableIsKey(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_IsKey");
  int32_t db = c.Int(0), table = c.Int(1), key = c.Int(2);
  TableBase* t = c.Table(db, table);
  SetIntResult(result, t && t->IsKey(key) ? 1 : 0);
  return 0;
}

// The mode comes before the row.
int TableResetRow(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_ResetRow");
  // Unlike the delete natives, the mode comes before the row.
  int32_t db = c.Int(0), table = c.Int(1), mode = c.Int(2), row = c.Int(3);
  TableBase* t = c.Table(db, table);
  if (c.CheckRow(t, row, mode)) t->ResetRow(row, mode);
  SetIntResult(result, 0);
  return 0;
}

namespace {

// A new row of a table subset's view filled from a source row: the view adds
// (and selects) the row in the table underneath, then every source column
// but the key is copied into that table's column of the same name.
int32_t AddAndCopyIntoView(TableSubset& view, TableBase& source, int32_t sourceRow) {
  int32_t row = view.AddRow(0);
  Table* base = view.GetSourceTable();
  if (row < 0 || !base) return row;
  // The new row is found in the table underneath through its key, because the view's row numbers
  // differ from that table's.
  int32_t baseRow = base->KeyToRow(view.RowToKey(row));
  if (baseRow < 0) return row;
  CellRef cell;
  // Column 0 of the source is skipped; so is any column whose name maps to index 0 or is missing.
  // Example: source columns Key, Name, Size copied into a base with Key, Size gives only Size
  // copied, since Name maps to -1.
  for (int32_t col = 1; col < source.GetNumColumns(); ++col) {
    int32_t to = base->GetColumnIndex(source.GetColumnName(col));
    if (to <= 0) continue;  // never the key
    source.GetCellByMode(col, sourceRow, ROW_INDEX, cell);
    base->GetColumn(to)->SetFromCell(baseRow, cell);
  }
  return row;
}

}  // namespace

int TableAddAndCopyRow(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Table_AddAndCopyRow");
  int32_t toDb = c.Int(0), toTable = c.Int(1), fromDb = c.Int(2), fromTable = c.Int(3), row = c.Int(4);
  TableBase* to = c.Table(toDb, toTable);
  // Without a destination table the result is 0; without a valid source row it is -1.
  if (!to) {
    SetIntResult(result, 0);
    return 0;
  }
  // Without its source row nothing is added.
  TableBase* from = c.Table(fromDb, fromTable);
  if (!c.CheckRow(from, row, ROW_INDEX)) {
    SetIntResult(result, -1);
    return 0;
  }
  int32_t added;
  // The kind of the destination handle decides which cast is valid. A database's tables are Tables
  // that copy a row directly. A subset's tables are TableSubsets, which add through the view and
  // then copy by column name.
  if (c.Manager().GetDatabase(toDb)->GetKind() == DatabaseObject::kKindDatabase)
    added = static_cast<Table*>(to)->AddRowFrom(*from, row, 0);
  else
    added = AddAndCopyIntoView(*static_cast<TableSubset*>(to), *from, row);
  SetIntResult(result, added);
  return 0;
}

int ColumnGetName(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Column_GetName");
  int32_t db = c.Int(0), table = c.Int(1), column = c.Int(2);
  TableBase* t = c.Table(db, table);
  // A column index outside 0 up to GetNumColumns minus one is reported and yields "".
  if (t && (column < 0 || column >= t->GetNumColumns())) {
    c.Fail("table %s has no column %d (%d columns)", t->GetName(), column, t->GetNumColumns());
    t = nullptr;
  }
  SetTextResult(result, t ? t->GetColumnName(column) : "");
  return 0;
}

}  // namespace dbnatives
