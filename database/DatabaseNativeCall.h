#pragma once
// One call of a database native: reads its arguments by position with their
// declared types and turns handles into objects, logging (through the
// holder's limited report) whatever does not fit. Once anything failed, Ok()
// is false and the native stores its neutral result.
//
//   DbCall c(holder, vm, argc, "Table_GetNumRows");
//   TableBase* t = c.Table(c.Int(0), c.Int(1));
//   SetInt(result, t ? t->GetNumRows() : 0);
#include <cstdint>

#include "database/DatabaseNatives.h"

class Database;
class DatabaseManager;
class DatabaseObject;
class Join;
class Query;
class ScriptMachine;
class ScriptValue;
class Subset;
class TableBase;
class TableSubset;

class DbCall {
public:
  DbCall(void* holder, ScriptMachine& vm, int32_t argc, const char* native);

  bool Ok() const { return ok_; }
  DatabaseNatives& Holder() const { return *holder_; }
  DatabaseManager& Manager() const;
  const char* Name() const { return native_; }

  // Argument i as the type the native declares. An int argument may be an
  // int or an engine handle, a float argument a float, a text argument a
  // string; an empty value reads as 0, 0.0 or "". Anything else, or an
  // argument the call did not pass, fails the call.
  int32_t Int(int32_t i);
  float Float(int32_t i);
  const char* Text(int32_t i);

  // Objects of handles; null (the call failed, logged) when the handle names
  // nothing of that kind. Nothing is looked up once the call has failed.
  DatabaseObject* Object(int32_t handle);
  Database* AsDatabase(int32_t handle);
  Subset* AsSubset(int32_t handle);
  // Table i of the object (databases and subsets alike).
  TableBase* Table(int32_t handle, int32_t i);
  // The table named by arguments i (database handle) and i + 1 (table
  // index), read in that order.
  TableBase* TableArgs(int32_t i);
  // Table i only when the handle names a Database.
  TableBase* DatabaseTable(int32_t handle, int32_t i);
  TableSubset* SubsetTable(int32_t handle, int32_t i);
  Join* GetJoin(int32_t handle);
  Query* GetQuery(int32_t handle);

  // row, read in mode, names a row of table (a row marked deleted does too);
  // otherwise the call fails with a log line.
  bool CheckRow(TableBase* table, int32_t row, int32_t mode);
  // The path's first table has the row; otherwise the call fails.
  bool CheckPathRow(DatabaseObject* object, const char* path, int32_t mode, int32_t row);

  // Fails the call with a log line.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
  const ScriptValue* Arg(int32_t i, const char* wanted);

  DatabaseNatives* holder_;
  ScriptMachine& vm_;
  int32_t argc_;
  const char* native_;
  bool ok_ = true;
};

// Results; result may be null (a call whose result nobody reads).
void SetIntResult(ScriptValue* result, int32_t value);
void SetFloatResult(ScriptValue* result, float value);
void SetTextResult(ScriptValue* result, const char* text);

// The callbacks, one per native, in the files of their families.
namespace dbnatives {
#define ZD_DB_NATIVE(fn) int fn(void* holder, ScriptMachine& vm, int32_t argc, ScriptValue* args, ScriptValue* result)
// Manager, databases and subsets (DatabaseNatives.cpp).
ZD_DB_NATIVE(ManagerSetNumQuery);
ZD_DB_NATIVE(ManagerGetNumActiveDatabases);
ZD_DB_NATIVE(DatabaseConstructor);
ZD_DB_NATIVE(DatabaseCopyConstructor);
ZD_DB_NATIVE(DatabaseDestructor);
ZD_DB_NATIVE(DatabaseFind);
ZD_DB_NATIVE(SubsetConstructor);
ZD_DB_NATIVE(SubsetSelectTable);
ZD_DB_NATIVE(DatabaseGetName);
ZD_DB_NATIVE(DatabaseLoad);
ZD_DB_NATIVE(DatabaseSave);
ZD_DB_NATIVE(DatabaseUpdate);
ZD_DB_NATIVE(DatabaseGetNumTables);
ZD_DB_NATIVE(DatabaseHtmlDebugPrint);
// Tables and columns (DatabaseTableNatives.cpp).
ZD_DB_NATIVE(TableGetName);
ZD_DB_NATIVE(TableSetName);
ZD_DB_NATIVE(TableGetNumRows);
ZD_DB_NATIVE(TableAddRow);
ZD_DB_NATIVE(TableDeleteAllRows);
ZD_DB_NATIVE(TableDeleteRowFromIndex);
ZD_DB_NATIVE(TableDeleteRowFromKey);
ZD_DB_NATIVE(TableDeleteRowFromSortedIndex);
ZD_DB_NATIVE(TableGetIndexFromName);
ZD_DB_NATIVE(TableSort);
ZD_DB_NATIVE(TableGetSortDirection);
ZD_DB_NATIVE(TableGetRow);
ZD_DB_NATIVE(TableIsKey);
ZD_DB_NATIVE(TableResetRow);
ZD_DB_NATIVE(TableAddAndCopyRow);
ZD_DB_NATIVE(ColumnGetName);
// Cells by dotted path (DatabasePathNatives.cpp).
ZD_DB_NATIVE(DatabaseGetFloatData);
ZD_DB_NATIVE(DatabaseGetIntData);
ZD_DB_NATIVE(DatabaseGetStringData);
ZD_DB_NATIVE(DatabaseGetListSizeData);
ZD_DB_NATIVE(DatabaseGetListFloatData);
ZD_DB_NATIVE(DatabaseGetListIntData);
ZD_DB_NATIVE(DatabaseSetFloatData);
ZD_DB_NATIVE(DatabaseSetIntData);
ZD_DB_NATIVE(DatabaseSetStringData);
ZD_DB_NATIVE(DatabaseSetListSize);
ZD_DB_NATIVE(DatabaseSetListIntData);
ZD_DB_NATIVE(DatabaseSetListFloatData);
// Subsets and queries (DatabaseQueryNatives.cpp).
ZD_DB_NATIVE(DatabaseSubsetClear);
ZD_DB_NATIVE(TableSubsetSelectColumns);
ZD_DB_NATIVE(TableSubsetSelectAllRows);
ZD_DB_NATIVE(QueryCreate);
ZD_DB_NATIVE(QueryConstructor);
ZD_DB_NATIVE(QueryDestructor);
ZD_DB_NATIVE(QuerySelectTable);
ZD_DB_NATIVE(QuerySelectWhereIntEqual);
ZD_DB_NATIVE(QuerySelectWhereFloatEqual);
ZD_DB_NATIVE(QuerySelectWhereStringEqual);
ZD_DB_NATIVE(QuerySelectWhereIntDifferent);
ZD_DB_NATIVE(QuerySelectWhereFloatDifferent);
ZD_DB_NATIVE(QuerySelectWhereStringDifferent);
ZD_DB_NATIVE(QuerySelectWhereIntLessThan);
ZD_DB_NATIVE(QuerySelectWhereFloatLessThan);
ZD_DB_NATIVE(QuerySelectWhereStringLessThan);
ZD_DB_NATIVE(QuerySelectWhereIntGreaterThan);
ZD_DB_NATIVE(QuerySelectWhereFloatGreaterThan);
ZD_DB_NATIVE(QuerySelectWhereStringGreaterThan);
ZD_DB_NATIVE(QueryExecute);
// Joins (JoinNatives.cpp).
ZD_DB_NATIVE(JoinFind);
ZD_DB_NATIVE(JoinConstructor);
ZD_DB_NATIVE(JoinDestructor);
ZD_DB_NATIVE(JoinGetNumRows);
ZD_DB_NATIVE(JoinGetDatabase);
ZD_DB_NATIVE(JoinGetDesc);
ZD_DB_NATIVE(JoinGetRow);
ZD_DB_NATIVE(JoinGetSortDirection);
ZD_DB_NATIVE(JoinFindIndexFromFloatData);
ZD_DB_NATIVE(JoinFindIndexFromIntData);
ZD_DB_NATIVE(JoinFindIndexFromStringData);
ZD_DB_NATIVE(JoinFindKeyFromFloatData);
ZD_DB_NATIVE(JoinFindKeyFromIntData);
ZD_DB_NATIVE(JoinFindKeyFromStringData);
ZD_DB_NATIVE(JoinFindSortedFloatData);
ZD_DB_NATIVE(JoinFindSortedIntData);
ZD_DB_NATIVE(JoinFindSortedStringData);
ZD_DB_NATIVE(JoinGetFloatFromIndex);
ZD_DB_NATIVE(JoinGetDataType);
ZD_DB_NATIVE(JoinGetDataDesc);
ZD_DB_NATIVE(JoinGetIntFromIndex);
ZD_DB_NATIVE(JoinGetStringFromIndex);
ZD_DB_NATIVE(JoinGetFloatFromSortedIndex);
ZD_DB_NATIVE(JoinGetIntFromSortedIndex);
ZD_DB_NATIVE(JoinGetStringFromSortedIndex);
ZD_DB_NATIVE(JoinGetListSizeFromIndex);
ZD_DB_NATIVE(JoinGetListIntDataFromIndex);
ZD_DB_NATIVE(JoinGetListFloatDataFromIndex);
ZD_DB_NATIVE(JoinGetFloatFromKey);
ZD_DB_NATIVE(JoinGetIntFromKey);
ZD_DB_NATIVE(JoinGetStringFromKey);
ZD_DB_NATIVE(JoinGetListSizeFromKey);
ZD_DB_NATIVE(JoinGetListIntDataFromKey);
ZD_DB_NATIVE(JoinGetListFloatDataFromKey);
ZD_DB_NATIVE(JoinSort);
ZD_DB_NATIVE(JoinSetFloatFromIndex);
ZD_DB_NATIVE(JoinSetIntFromIndex);
ZD_DB_NATIVE(JoinSetStringFromIndex);
ZD_DB_NATIVE(JoinSetListSizeFromIndex);
ZD_DB_NATIVE(JoinSetListIntDataFromIndex);
ZD_DB_NATIVE(JoinSetListFloatDataFromIndex);
ZD_DB_NATIVE(JoinSetFloatFromKey);
ZD_DB_NATIVE(JoinSetIntFromKey);
ZD_DB_NATIVE(JoinSetStringFromKey);
ZD_DB_NATIVE(JoinSetListSizeFromKey);
ZD_DB_NATIVE(JoinSetListIntDataFromKey);
ZD_DB_NATIVE(JoinSetListFloatDataFromKey);
#undef ZD_DB_NATIVE
}  // namespace dbnatives
