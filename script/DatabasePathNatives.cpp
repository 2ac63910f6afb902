// The natives that read and write one cell by dotted path ("Options.
// fkIDVideoMode.VideoMode.Value") from a row of the path's first table. The
// mode argument comes before the row. A row the first table does not have is
// a bad call (logged); a path that reaches no cell from a row that exists
// (a foreign key of 0, a column the table lacks) reads 0, 0.0 or "" and
// writes nothing.
#include "database/CellRef.h"
#include "database/DatabaseObject.h"
#include "script/DatabaseNativeCall.h"
#include "script/ScriptVM.h"

namespace dbnatives {

namespace {

// Reads (db, path, mode, row) and resolves the cell; false when the call
// failed.
bool PathCell(DbCall& c, CellRef& cell) {
  int32_t db = c.Int(0);
  const char* path = c.Text(1);
  int32_t mode = c.Int(2), row = c.Int(3);
  DatabaseObject* o = c.Object(db);
  if (!c.CheckPathRow(o, path, mode, row)) return false;
  cell.Clear();
  cell.SetRow(-1);
  o->ResolvePath(path, mode, row, cell);
  return true;
}

}  // namespace

int DatabaseGetFloatData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetFloatData");
  CellRef cell;
  SetFloatResult(result, PathCell(c, cell) ? cell.GetFloat() : 0.0f);
  return 0;
}

int DatabaseGetIntData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetIntData");
  CellRef cell;
  SetIntResult(result, PathCell(c, cell) ? cell.GetInt() : 0);
  return 0;
}

int DatabaseGetStringData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetStringData");
  CellRef cell;
  SetTextResult(result, PathCell(c, cell) && cell.Exists() ? cell.GetString() : "");
  return 0;
}

int DatabaseGetListSizeData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetListSizeData");
  CellRef cell;
  SetIntResult(result, PathCell(c, cell) ? cell.GetListSize() : 0);
  return 0;
}

int DatabaseGetListFloatData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetListFloatData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t i = c.Int(4);
  SetFloatResult(result, ok && c.Ok() ? cell.GetListFloat(i) : 0.0f);  // the column checks i
  return 0;
}

int DatabaseGetListIntData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetListIntData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t i = c.Int(4);
  SetIntResult(result, ok && c.Ok() ? cell.GetListInt(i) : 0);
  return 0;
}

int DatabaseSetFloatData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetFloatData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  float value = c.Float(4);
  if (ok && c.Ok()) cell.SetFloat(value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetIntData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetIntData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t value = c.Int(4);
  if (ok && c.Ok()) cell.SetInt(value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetStringData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetStringData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  const char* text = c.Text(4);
  if (ok && c.Ok()) cell.SetString(text);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListSize(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetListSize");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t n = c.Int(4);
  if (ok && c.Ok()) cell.SetListSize(n);  // the column refuses a bad size
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListIntData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetListIntData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t i = c.Int(4), value = c.Int(5);
  if (ok && c.Ok()) cell.SetListInt(i, value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListFloatData(void* h, ScriptVM* vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_SetListFloatData");
  CellRef cell;
  bool ok = PathCell(c, cell);
  int32_t i = c.Int(4);
  float value = c.Float(5);
  if (ok && c.Ok()) cell.SetListFloat(i, value);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace dbnatives
