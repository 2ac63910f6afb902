/*
 * Connects script native names to their callbacks and holds the state they share: the database
 * manager, a per-native log budget, the list of failed loads and the load size limit. The
 * constructor registers every entry of kNatives with the program image and passes this holder,
 * which each callback receives back as a void* and wraps in a DbCall. Each callback reads its
 * arguments in order, acts only when the reads and handle lookups succeeded, stores a result even
 * on failure and returns 0. Report limits log output per native name, so repeated bad calls from a
 * script loop stay bounded.
 */
#include "database/DatabaseNatives.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Subset.h"
#include "database/DatabaseNativeCall.h"
#include "script/ScriptVM.h"

using namespace dbnatives;

namespace {

// Several script names share one callback: Subset_Destructor uses DatabaseDestructor, whose Object
// lookup accepts either kind, and Database_DeleteNow uses DatabaseUpdate. The array order is the
// registration order that Table reports.
const DatabaseNatives::Entry kNatives[] = {
    {"DatabaseManager_SetNumQuery", ManagerSetNumQuery},
    {"DatabaseManager_GetNumActiveDatabases", ManagerGetNumActiveDatabases},
    {"Database_Constructor", DatabaseConstructor},
    {"Database_CopyConstructor", DatabaseCopyConstructor},
    {"Database_Destructor", DatabaseDestructor},
    {"Database_Find", DatabaseFind},
    {"Join_Find", JoinFind},
    {"Subset_Constructor", SubsetConstructor},
    {"Subset_Destructor", DatabaseDestructor},
    {"Subset_SelectTable", SubsetSelectTable},
    {"Database_GetName", DatabaseGetName},
    {"Database_Load", DatabaseLoad},
    {"Database_Save", DatabaseSave},
    {"Database_Update", DatabaseUpdate},
    {"Database_DeleteNow", DatabaseUpdate},
    {"Database_GetNumTables", DatabaseGetNumTables},
    {"Database_HTMLDebugPrint", DatabaseHtmlDebugPrint},
    {"Table_GetName", TableGetName},
    {"Table_SetName", TableSetName},
    {"Table_GetNumRows", TableGetNumRows},
    {"Table_AddRow", TableAddRow},
    {"Table_DeleteAllRows", TableDeleteAllRows},
    {"Table_DeleteRowFromIndex", TableDeleteRowFromIndex},
    {"Table_DeleteRowFromKey", TableDeleteRowFromKey},
    {"Table_DeleteRowFromSortedIndex", TableDeleteRowFromSortedIndex},
    {"Table_GetIndexFromName", TableGetIndexFromName},
    {"Table_Sort", TableSort},
    {"Table_GetSortDirection", TableGetSortDirection},
    {"Table_GetRow", TableGetRow},
    {"Table_IsKey", TableIsKey},
    {"Table_ResetRow", TableResetRow},
    {"Table_AddAndCopyRow", TableAddAndCopyRow},
    {"Column_GetName", ColumnGetName},
    {"Join_Constructor", JoinConstructor},
    {"Join_Destructor", JoinDestructor},
    {"Join_GetNumRows", JoinGetNumRows},
    {"Join_GetDatabase", JoinGetDatabase},
    {"Join_GetDesc", JoinGetDesc},
    {"Join_GetRow", JoinGetRow},
    {"Join_GetSortDirection", JoinGetSortDirection},
    {"Join_FindIndexFromFloatData", JoinFindIndexFromFloatData},
    {"Join_FindIndexFromIntData", JoinFindIndexFromIntData},
    {"Join_FindIndexFromStringData", JoinFindIndexFromStringData},
    {"Join_FindKeyFromFloatData", JoinFindKeyFromFloatData},
    {"Join_FindKeyFromIntData", JoinFindKeyFromIntData},
    {"Join_FindKeyFromStringData", JoinFindKeyFromStringData},
    {"Join_FindSortedFloatData", JoinFindSortedFloatData},
    {"Join_FindSortedIntData", JoinFindSortedIntData},
    {"Join_FindSortedStringData", JoinFindSortedStringData},
    {"Join_GetFloatFromIndex", JoinGetFloatFromIndex},
    {"Join_GetDataType", JoinGetDataType},
    {"Join_GetDataDesc", JoinGetDataDesc},
    {"Join_GetIntFromIndex", JoinGetIntFromIndex},
    {"Join_GetStringFromIndex", JoinGetStringFromIndex},
    {"Join_GetFloatFromSortedIndex", JoinGetFloatFromSortedIndex},
    {"Join_GetIntFromSortedIndex", JoinGetIntFromSortedIndex},
    {"Join_GetStringFromSortedIndex", JoinGetStringFromSortedIndex},
    {"Join_GetListSizeFromIndex", JoinGetListSizeFromIndex},
    {"Join_GetListIntDataFromIndex", JoinGetListIntDataFromIndex},
    {"Join_GetListFloatDataFromIndex", JoinGetListFloatDataFromIndex},
    {"Join_GetFloatFromKey", JoinGetFloatFromKey},
    {"Join_GetIntFromKey", JoinGetIntFromKey},
    {"Join_GetStringFromKey", JoinGetStringFromKey},
    {"Join_GetListSizeFromKey", JoinGetListSizeFromKey},
    {"Join_GetListIntDataFromKey", JoinGetListIntDataFromKey},
    {"Join_GetListFloatDataFromKey", JoinGetListFloatDataFromKey},
    {"Join_Sort", JoinSort},
    {"Join_SetFloatFromIndex", JoinSetFloatFromIndex},
    {"Join_SetIntFromIndex", JoinSetIntFromIndex},
    {"Join_SetStringFromIndex", JoinSetStringFromIndex},
    {"Join_SetListSizeFromIndex", JoinSetListSizeFromIndex},
    {"Join_SetListIntDataFromIndex", JoinSetListIntDataFromIndex},
    {"Join_SetListFloatDataFromIndex", JoinSetListFloatDataFromIndex},
    {"Join_SetFloatFromKey", JoinSetFloatFromKey},
    {"Join_SetIntFromKey", JoinSetIntFromKey},
    {"Join_SetStringFromKey", JoinSetStringFromKey},
    {"Join_SetListSizeFromKey", JoinSetListSizeFromKey},
    {"Join_SetListIntDataFromKey", JoinSetListIntDataFromKey},
    {"Join_SetListFloatDataFromKey", JoinSetListFloatDataFromKey},
    {"DatabaseSubset_Clear", DatabaseSubsetClear},
    {"TableSubset_SelectColumns", TableSubsetSelectColumns},
    {"TableSubset_SelectAllRows", TableSubsetSelectAllRows},
    {"Query_Create", QueryCreate},
    {"Query_Constructor", QueryConstructor},
    {"Query_Destructor", QueryDestructor},
    {"Query_SelectTable", QuerySelectTable},
    {"Query_SelectWhereIntEqual", QuerySelectWhereIntEqual},
    {"Query_SelectWhereFloatEqual", QuerySelectWhereFloatEqual},
    {"Query_SelectWhereStringEqual", QuerySelectWhereStringEqual},
    {"Query_SelectWhereIntDifferent", QuerySelectWhereIntDifferent},
    {"Query_SelectWhereFloatDifferent", QuerySelectWhereFloatDifferent},
    {"Query_SelectWhereStringDifferent", QuerySelectWhereStringDifferent},
    {"Query_SelectWhereIntLessThan", QuerySelectWhereIntLessThan},
    {"Query_SelectWhereFloatLessThan", QuerySelectWhereFloatLessThan},
    {"Query_SelectWhereStringLessThan", QuerySelectWhereStringLessThan},
    {"Query_SelectWhereIntGreaterThan", QuerySelectWhereIntGreaterThan},
    {"Query_SelectWhereFloatGreaterThan", QuerySelectWhereFloatGreaterThan},
    {"Query_SelectWhereStringGreaterThan", QuerySelectWhereStringGreaterThan},
    {"Query_Execute", QueryExecute},
    {"Database_GetFloatData", DatabaseGetFloatData},
    {"Database_GetIntData", DatabaseGetIntData},
    {"Database_GetStringData", DatabaseGetStringData},
    {"Database_GetListSizeData", DatabaseGetListSizeData},
    {"Database_GetListFloatData", DatabaseGetListFloatData},
    {"Database_GetListIntData", DatabaseGetListIntData},
    {"Database_SetFloatData", DatabaseSetFloatData},
    {"Database_SetIntData", DatabaseSetIntData},
    {"Database_SetStringData", DatabaseSetStringData},
    {"Database_SetListSize", DatabaseSetListSize},
    {"Database_SetListIntData", DatabaseSetListIntData},
    {"Database_SetListFloatData", DatabaseSetListFloatData},
};

}  // namespace

// The count comes from the array size, so adding an entry needs no other change; a null count
// pointer is allowed when the caller only wants the array.
const DatabaseNatives::Entry* DatabaseNatives::Table(int* count) {
  if (count) *count = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  return kNatives;
}

DatabaseNatives::DatabaseNatives(ScriptVM* program, DatabaseManager* manager) : manager_(manager) {
  // Copies the seven bytes of the literal including its terminator, which exactly fills nullText_,
  // so NullText() is always terminated.
  std::memcpy(nullText_, "#NULL#", sizeof nullText_);
  Register(program);
}

void DatabaseNatives::Register(ScriptVM* program) {
  if (!program) return;
  // The holder pointer registered here is the one every callback casts back in DbCall, so the
  // holder must outlive the program's use of these natives.
  for (const Entry& e : kNatives) program->Image().RegisterNative(this, e.name, e.callback);
}

void DatabaseNatives::Report(const char* native, const char* format, ...) {
  // operator[] creates a zero counter on a native's first report; the key is a std::string copy,
  // so native need not stay alive.
  int& lines = reports_[native];
  // With a limit of 20, calls 1 to 20 log their message and call 21 raises the count to 21 and
  // logs the one notice. From call 22 on, this test returns without logging, and the count stays
  // at 21.
  if (lines > kLogLinesPerNative) return;
  if (++lines > kLogLinesPerNative) {
    Log("%s: further bad calls are not logged\n", native);
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  // Messages longer than the buffer are truncated by vsnprintf rather than overflowing it.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log("%s: %s\n", native, text);
}

// Uses find rather than operator[] so a query neither inserts a counter nor needs to be non-const;
// a native that never reported gives 0, and one past its budget gives the limit plus one.
int DatabaseNatives::ReportCount(const char* native) const {
  auto it = reports_.find(native);
  return it == reports_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Manager, databases and subsets

namespace dbnatives {

// The manager is changed only when the count was read; the script always gets 0, so it cannot tell
// a rejected call from an accepted one.
int ManagerSetNumQuery(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "DatabaseManager_SetNumQuery");
  int32_t n = c.Int(0);
  if (c.Ok()) c.Manager().SetNumQuery(n);
  SetIntResult(result, 0);
  return 0;
}

// Reads no arguments, so this call cannot fail; the manager's count is passed straight through.
int ManagerGetNumActiveDatabases(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "DatabaseManager_GetNumActiveDatabases");
  SetIntResult(result, c.Manager().GetNumActiveDatabases());
  return 0;
}

// -1 marks a name that could not be read; otherwise the handle comes from CreateDatabase as it is
// returned.
int DatabaseConstructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Constructor");
  const char* name = c.Text(0);
  SetIntResult(result, c.Ok() ? c.Manager().CreateDatabase(name) : -1);
  return 0;
}

int DatabaseCopyConstructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_CopyConstructor");
  const char* name = c.Text(0);
  int32_t source = c.Int(1);
  // Object returns null after a failed read too, so one test covers a bad name, a bad source
  // argument and a handle naming nothing; the source may be a database or a subset.
  SetIntResult(result, c.Object(source) ? c.Manager().CreateDatabaseCopy(name, source) : -1);
  return 0;
}

int DatabaseDestructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Destructor");
  int32_t handle = c.Int(0);
  // DeleteDatabase runs only for a handle naming a live object of either kind, which is why
  // Subset_Destructor can share this callback.
  if (c.Object(handle)) c.Manager().DeleteDatabase(handle);
  SetIntResult(result, 0);
  return 0;
}

int DatabaseFind(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Find");
  const char* name = c.Text(0);
  // FindDatabase's answer, including whatever it gives for an unknown name, is passed through
  // unchanged.
  SetIntResult(result, c.Ok() ? c.Manager().FindDatabase(name) : -1);
  return 0;
}

int SubsetConstructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Subset_Constructor");
  const char* name = c.Text(0);
  int32_t source = c.Int(1);
  // The source is checked only for existence, so a subset can be built over another subset as well
  // as over a database.
  SetIntResult(result, c.Object(source) ? c.Manager().CreateSubset(name, source) : -1);
  return 0;
}

int SubsetSelectTable(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Subset_SelectTable");
  int32_t handle = c.Int(0);
  const char* table = c.Text(1);
  // AsSubset fails a database handle, so a database's tables are never narrowed through this call.
  if (Subset* s = c.AsSubset(handle)) s->SelectTable(table);  // logs an unknown table
  SetIntResult(result, 0);
  return 0;
}

int DatabaseGetName(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetName");
  // A subset handle fails AsDatabase, so subsets report "" here rather than their names.
  Database* d = c.AsDatabase(c.Int(0));
  SetTextResult(result, d ? d->GetName() : "");
  return 0;
}

int DatabaseLoad(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Load");
  int32_t handle = c.Int(0);
  const char* file = c.Text(1);
  // A failed load is logged, changes nothing and is noted for the start-up.
  // 0 when the file was loaded, -1 when it was not (no file, a damaged one,
  // a handle that names no database), so a script can refuse it; a script
  // that does not look at the answer goes on as before.
  Database* d = c.AsDatabase(handle);
  // Load is called only when a database was found; a bad handle therefore gives -1 without calling
  // Load.
  const bool loaded = d != nullptr && d->Load(file, c.Holder().LoadLimit());
  // Only a real database whose load failed is noted, so a bad handle or argument never adds a file
  // to FailedLoads.
  if (d != nullptr && !loaded) c.Holder().NoteFailedLoad(file);
  SetIntResult(result, loaded ? 0 : -1);
  return 0;
}

int DatabaseSave(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Save");
  int32_t handle = c.Int(0);
  const char* file = c.Text(1);
  int32_t compress = c.Int(2);
  // 0 when the file was written, -1 when it was not (the old file, if any,
  // is then as it was), -2 when the new file is in place but may not be on
  // the disk yet (its folder could not be synced), so a script can tell its
  // player what happened. A database is not written over the file it last
  // refused as damaged: that file is the user's, and what the database holds
  // instead is not what it held.
  DatabaseObject* o = c.Object(handle);
  // The refused-file test applies only to databases; a subset goes straight to Save.
  if (o != nullptr && o->GetKind() == DatabaseObject::kKindDatabase && static_cast<Database*>(o)->Refused(file)) {
    Log("Database %s: \"%s\" did not load, so it is not written over and is left as it is\n", o->GetName(), file);
    SetIntResult(result, -1);
    return 0;
  }
  bool inPlace = false;
  // inPlace is written only by Save, so a null object leaves it false and gives -1. Save returning
  // false with inPlace set gives -2, and returning true gives 0 whatever inPlace holds.
  const bool saved = o != nullptr && o->Save(file, compress, &inPlace);
  SetIntResult(result, saved ? 0 : (inPlace ? -2 : -1));
  return 0;
}

int DatabaseUpdate(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_Update");
  // Any object kind is updated; this same callback also serves Database_DeleteNow.
  if (DatabaseObject* o = c.Object(c.Int(0))) o->Update();
  SetIntResult(result, 0);
  return 0;
}

int DatabaseGetNumTables(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_GetNumTables");
  DatabaseObject* o = c.Object(c.Int(0));
  // 0 serves as both an empty object's count and the answer for a bad handle.
  SetIntResult(result, o ? o->GetNumTables() : 0);
  return 0;
}

int DatabaseHtmlDebugPrint(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Database_HTMLDebugPrint");
  // Works for databases and subsets alike; the result is 0 whether or not anything was printed.
  if (DatabaseObject* o = c.Object(c.Int(0))) o->HtmlDebugPrint(nullptr);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace dbnatives
