// The subset and query natives. A query handle below 256 names a fixed
// query slot, from 256 a dynamic query (see DatabaseManager).
#include "database/DatabaseManager.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "database/TableSubset.h"
#include "database/DatabaseNativeCall.h"
#include "script/ScriptMachine.h"

namespace dbnatives {

int DatabaseSubsetClear(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "DatabaseSubset_Clear");
  // A handle that is not a subset does nothing, and the result is still 0.
  if (Subset* s = c.AsSubset(c.Int(0))) s->ResetAll();
  SetIntResult(result, 0);
  return 0;
}

int TableSubsetSelectColumns(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "TableSubset_SelectColumns");
  // The table is picked by its index within the subset; columns is passed through unchanged for
  // SelectColumns to read.
  int32_t subset = c.Int(0), table = c.Int(1);
  const char* columns = c.Text(2);
  if (TableSubset* t = c.SubsetTable(subset, table)) t->SelectColumns(columns);
  SetIntResult(result, 0);
  return 0;
}

int TableSubsetSelectAllRows(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "TableSubset_SelectAllRows");
  int32_t subset = c.Int(0), table = c.Int(1);
  if (TableSubset* t = c.SubsetTable(subset, table)) t->SelectAllRows();
  SetIntResult(result, 0);
  return 0;
}

int QueryCreate(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Query_Create");
  int32_t slot = c.Int(0), subset = c.Int(1);
  // The range is tested only while the call has not already failed, so a call that failed on its
  // arguments gets no second report. The valid slots are 0 up to GetNumQuery minus one.
  if (c.Ok() && (slot < 0 || slot >= c.Manager().GetNumQuery()))
    c.Fail("query slot %d is not one of the %d fixed slots", slot, c.Manager().GetNumQuery());
  // Binds the fixed slot to the subset handle; nothing is bound unless the handle names a subset.
  if (c.AsSubset(subset)) c.Manager().SetQuery(slot, subset);
  SetIntResult(result, 0);
  return 0;
}

int QueryConstructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Query_Constructor");
  int32_t subset = c.Int(0);
  // The result is the handle of a new dynamic query on the subset, or -1 when the handle does not
  // name a subset.
  SetIntResult(result, c.AsSubset(subset) ? c.Manager().CreateQuery(subset) : -1);
  return 0;
}

int QueryDestructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Query_Destructor");
  int32_t query = c.Int(0);
  // Handles below kDynamicQueryBase are the fixed slots made by Query_Create; they are reported
  // here and never deleted through this native.
  if (c.Ok() && query < DatabaseManager::kDynamicQueryBase)
    c.Fail("query %d is a fixed slot; only queries made by Query_Constructor are destroyed", query);
  if (c.GetQuery(query)) c.Manager().DeleteQuery(query);
  SetIntResult(result, 0);
  return 0;
}

int QuerySelectTable(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Query_SelectTable");
  int32_t query = c.Int(0);
  const char* path = c.Text(1);
  if (Query* q = c.GetQuery(query)) q->SelectTable(path);  // logs a path it refuses
  SetIntResult(result, 0);
  return 0;
}

namespace {

// Shared body of the int condition natives: the arguments are the query handle, the column path
// and the value, in that order. The native name labels any failure, and op is the condition chosen
// by ZD_WHERE.
int WhereInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t op) {
  DbCall c(h, vm, argc, native);
  int32_t query = c.Int(0);
  const char* path = c.Text(1);
  int32_t value = c.Int(2);
  if (Query* q = c.GetQuery(query)) q->SelectWhereInt(path, op, value);
  SetIntResult(result, 0);
  return 0;
}

// Same as WhereInt with a float value at argument 2.
int WhereFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t op) {
  DbCall c(h, vm, argc, native);
  int32_t query = c.Int(0);
  const char* path = c.Text(1);
  float value = c.Float(2);
  if (Query* q = c.GetQuery(query)) q->SelectWhereFloat(path, op, value);
  SetIntResult(result, 0);
  return 0;
}

// Same as WhereInt with a text value at argument 2.
int WhereString(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t op) {
  DbCall c(h, vm, argc, native);
  int32_t query = c.Int(0);
  const char* path = c.Text(1);
  const char* text = c.Text(2);
  if (Query* q = c.GetQuery(query)) q->SelectWhereString(path, op, text);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace

// Each expansion defines one native that passes its own name and a QueryCondition constant to the
// helper for its value kind. The lines below make twelve natives: int, float and string, each with
// equal, different, less-than and greater-than.
#define ZD_WHERE(fn, kind, name, op)                                                  \
  int fn(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {    \
    return Where##kind(h, vm, argc, result, name, QueryCondition::op);                \
  }
ZD_WHERE(QuerySelectWhereIntEqual, Int, "Query_SelectWhereIntEqual", kEqual)
ZD_WHERE(QuerySelectWhereFloatEqual, Float, "Query_SelectWhereFloatEqual", kEqual)
ZD_WHERE(QuerySelectWhereStringEqual, String, "Query_SelectWhereStringEqual", kEqual)
ZD_WHERE(QuerySelectWhereIntDifferent, Int, "Query_SelectWhereIntDifferent", kDifferent)
ZD_WHERE(QuerySelectWhereFloatDifferent, Float, "Query_SelectWhereFloatDifferent", kDifferent)
ZD_WHERE(QuerySelectWhereStringDifferent, String, "Query_SelectWhereStringDifferent", kDifferent)
ZD_WHERE(QuerySelectWhereIntLessThan, Int, "Query_SelectWhereIntLessThan", kLessThan)
ZD_WHERE(QuerySelectWhereFloatLessThan, Float, "Query_SelectWhereFloatLessThan", kLessThan)
ZD_WHERE(QuerySelectWhereStringLessThan, String, "Query_SelectWhereStringLessThan", kLessThan)
ZD_WHERE(QuerySelectWhereIntGreaterThan, Int, "Query_SelectWhereIntGreaterThan", kGreaterThan)
ZD_WHERE(QuerySelectWhereFloatGreaterThan, Float, "Query_SelectWhereFloatGreaterThan", kGreaterThan)
ZD_WHERE(QuerySelectWhereStringGreaterThan, String, "Query_SelectWhereStringGreaterThan", kGreaterThan)
#undef ZD_WHERE

int QueryExecute(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Query_Execute");
  // Conditions added by the SelectWhere natives are applied only when this native runs.
  if (Query* q = c.GetQuery(c.Int(0))) q->Execute(false);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace dbnatives
