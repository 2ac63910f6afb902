// The natives that read and write one cell by dotted path ("Options.
// fkIDVideoMode.VideoMode.Value") from a row of the path's first table. The
// mode argument comes before the row. A row the first table does not have is
// a bad call (logged); a path that reaches no cell from a row that exists
// (a foreign key of 0, a column the table lacks) reads 0, 0.0 or "" and
// writes nothing.
#include "database/CellRef.h"
#include "database/DatabaseObject.h"
#include "database/DatabaseNativeCall.h"
#include "script/ScriptMachine.h"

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

// One call of a path native: its cell resolved from (db, path, mode, row).
struct PathCall {
  PathCall(void* h, ScriptMachine& vm, int32_t argc, const char* native)
      : c(h, vm, argc, native), found(PathCell(c, cell)) {}
  // The cell, once the native read its other arguments; null when the call
  // failed.
  CellRef* Cell() { return found && c.Ok() ? &cell : nullptr; }

  DbCall c;
  CellRef cell;
  bool found;
};

}  // namespace

int DatabaseGetFloatData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetFloatData");
  CellRef* cell = p.Cell();
  SetFloatResult(result, cell ? cell->GetFloat() : 0.0f);
  return 0;
}

int DatabaseGetIntData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetIntData");
  CellRef* cell = p.Cell();
  SetIntResult(result, cell ? cell->GetInt() : 0);
  return 0;
}

int DatabaseGetStringData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetStringData");
  CellRef* cell = p.Cell();
  SetTextResult(result, cell && cell->Exists() ? cell->GetString() : "");
  return 0;
}

int DatabaseGetListSizeData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetListSizeData");
  CellRef* cell = p.Cell();
  SetIntResult(result, cell ? cell->GetListSize() : 0);
  return 0;
}

int DatabaseGetListFloatData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetListFloatData");
  int32_t i = p.c.Int(4);
  SetFloatResult(result, p.Cell() ? p.cell.GetListFloat(i) : 0.0f);  // the column checks i
  return 0;
}

int DatabaseGetListIntData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_GetListIntData");
  int32_t i = p.c.Int(4);
  SetIntResult(result, p.Cell() ? p.cell.GetListInt(i) : 0);
  return 0;
}

int DatabaseSetFloatData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetFloatData");
  float value = p.c.Float(4);
  if (CellRef* cell = p.Cell()) cell->SetFloat(value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetIntData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetIntData");
  int32_t value = p.c.Int(4);
  if (CellRef* cell = p.Cell()) cell->SetInt(value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetStringData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetStringData");
  const char* text = p.c.Text(4);
  if (CellRef* cell = p.Cell()) cell->SetString(text);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListSize(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetListSize");
  int32_t n = p.c.Int(4);
  if (CellRef* cell = p.Cell()) cell->SetListSize(n);  // the column refuses a bad size
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListIntData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetListIntData");
  int32_t i = p.c.Int(4), value = p.c.Int(5);
  if (CellRef* cell = p.Cell()) cell->SetListInt(i, value);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseSetListFloatData(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  PathCall p(h, vm, argc, "Database_SetListFloatData");
  int32_t i = p.c.Int(4);
  float value = p.c.Float(5);
  if (CellRef* cell = p.Cell()) cell->SetListFloat(i, value);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace dbnatives
