// The join natives: joins are made by database handle and dotted path and
// then read, written, searched and sorted by join handle (0 names no join).
// The suffix of a read or write names how its row argument is read:
// "FromIndex" row index, "FromKey" key, "FromSortedIndex" sorted index.
//
// A join handle that names nothing gives 0, 0.0 or int 0 (searches too), and
// the text reads give the holder's "#NULL#", so that a missing join can be
// told from a missing cell (""). A row the join's first table does not have
// is a bad call (logged) and reads as a missing cell; a row whose path
// reaches no cell (a foreign key of 0) is not.
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "database/Join.h"
#include "database/TableBase.h"
#include "database/DatabaseNativeCall.h"
#include "script/ScriptMachine.h"

namespace dbnatives {

namespace {

// The join of argument 0 once every other argument was read; null (logged)
// when the call failed.
Join* JoinOf(DbCall& c, int32_t handle) { return c.Ok() ? c.GetJoin(handle) : nullptr; }

// The row names a row of the join's first table.
bool CheckJoinRow(DbCall& c, Join* join, int32_t handle, int32_t row, int32_t mode) {
  // An unresolved join fails the call with a log line naming the handle, before the row is
  // checked.
  if (!join->IsValid()) {
    c.Fail("join %d reaches no cell: its path did not resolve", handle);
    return false;
  }
  return c.CheckRow(join->GetFirstTable(), row, mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation, lookup and shape

int JoinConstructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_Constructor");
  // Arguments are the database handle, then the path; a handle naming no database object gives
  // join handle 0 and creates nothing.
  int32_t db = c.Int(0);
  const char* path = c.Text(1);
  SetIntResult(result, c.Object(db) ? c.Manager().CreateJoin(db, path) : 0);
  return 0;
}

int JoinDestructor(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_Destructor");
  int32_t handle = c.Int(0);
  // The join is deleted only when every argument was read and the handle names a join; the result
  // is 0 either way.
  if (JoinOf(c, handle)) c.Manager().DeleteJoin(handle);
  SetIntResult(result, 0);
  return 0;
}

int JoinFind(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_Find");
  // Join_Find takes the path first and the database second, the reverse of Join_Constructor; 0
  // when db names no database object.
  const char* path = c.Text(0);
  int32_t db = c.Int(1);
  SetIntResult(result, c.Object(db) ? c.Manager().FindJoin(path, db) : 0);
  return 0;
}

int JoinGetDesc(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetDesc");
  Join* j = JoinOf(c, c.Int(0));
  // A missing join gives an empty description here, not the null text that the string reads give.
  SetTextResult(result, j ? j->GetDesc() : "");
  return 0;
}

int JoinGetDatabase(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetDatabase");
  Join* j = JoinOf(c, c.Int(0));
  // The join holds a database pointer; FindDatabaseHandle turns it back into a handle.
  SetIntResult(result, j ? c.Manager().FindDatabaseHandle(j->GetDatabase()) : 0);
  return 0;
}

int JoinGetNumRows(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetNumRows");
  Join* j = JoinOf(c, c.Int(0));
  // Rows of the join's first table; 0 for a missing join or for one without steps.
  SetIntResult(result, j ? j->GetNumRows() : 0);
  return 0;
}

int JoinGetRow(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetRow");
  // All four arguments are read before the handle is looked up, so JoinOf sees whether any of them
  // failed.
  int32_t handle = c.Int(0), row = c.Int(1), from = c.Int(2), to = c.Int(3);
  Join* j = JoinOf(c, handle);
  // The row is converted by the first table from one mode to the other; a missing join gives 0, a
  // join without steps -1.
  SetIntResult(result, j ? j->GetRow(row, from, to) : 0);
  return 0;
}

int JoinGetDataType(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetDataType");
  Join* j = JoinOf(c, c.Int(0));
  // COLUMN_NONE for a missing join, the same as for a path ending with a table alone.
  SetIntResult(result, j ? j->GetDataType() : COLUMN_NONE);
  return 0;
}

int JoinGetDataDesc(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetDataDesc");
  Join* j = JoinOf(c, c.Int(0));
  SetTextResult(result, j ? j->GetDataDesc() : "");
  return 0;
}

int JoinSort(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_Sort");
  int32_t handle = c.Int(0), direction = c.Int(1);
  // The direction is passed as given: 0 keeps the order, kShuffleDirection shuffles, any other
  // value sorts by its sign.
  if (Join* j = JoinOf(c, handle)) j->Sort(direction);
  SetIntResult(result, 0);
  return 0;
}

int JoinGetSortDirection(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {
  DbCall c(h, vm, argc, "Join_GetSortDirection");
  Join* j = JoinOf(c, c.Int(0));
  // 0 for a missing join, the same as a join sorted with direction 0.
  SetIntResult(result, j ? j->GetSortDirection() : 0);
  return 0;
}

// ---------------------------------------------------------------------------
// Searches: the first row, in index order, whose value equals the one given,
// in the mode the name says; -1 when none matches.

namespace {

int FindInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t toMode) {
  DbCall c(h, vm, argc, native);
  // The value is read before the handle lookup so JoinOf sees every argument.
  int32_t handle = c.Int(0), value = c.Int(1);
  Join* j = JoinOf(c, handle);
  // A missing join answers 0, while a search that finds nothing answers -1.
  SetIntResult(result, j ? j->FindIndexFromIntData(value, toMode) : 0);
  return 0;
}

int FindFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t toMode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0);
  float value = c.Float(1);
  Join* j = JoinOf(c, handle);
  SetIntResult(result, j ? j->FindIndexFromFloatData(value, toMode) : 0);
  return 0;
}

int FindString(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t toMode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0);
  // A null text makes the search answer -1.
  const char* text = c.Text(1);
  Join* j = JoinOf(c, handle);
  SetIntResult(result, j ? j->FindIndexFromStringData(text, toMode) : 0);
  return 0;
}

}  // namespace

// Defines a native with the common signature that forwards to a Find helper with its script name
// and the mode the found row is returned in.
#define ZD_JOIN_FIND(fn, kind, name, mode)                                           \
  int fn(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {   \
    return Find##kind(h, vm, argc, result, name, mode);                              \
  }
// Each type is searched in index order; only the form of the returned row differs: index, key or
// sorted position.
ZD_JOIN_FIND(JoinFindIndexFromIntData, Int, "Join_FindIndexFromIntData", ROW_INDEX)
ZD_JOIN_FIND(JoinFindIndexFromFloatData, Float, "Join_FindIndexFromFloatData", ROW_INDEX)
ZD_JOIN_FIND(JoinFindIndexFromStringData, String, "Join_FindIndexFromStringData", ROW_INDEX)
ZD_JOIN_FIND(JoinFindKeyFromIntData, Int, "Join_FindKeyFromIntData", ROW_KEY)
ZD_JOIN_FIND(JoinFindKeyFromFloatData, Float, "Join_FindKeyFromFloatData", ROW_KEY)
ZD_JOIN_FIND(JoinFindKeyFromStringData, String, "Join_FindKeyFromStringData", ROW_KEY)
ZD_JOIN_FIND(JoinFindSortedIntData, Int, "Join_FindSortedIntData", ROW_SORTED)
ZD_JOIN_FIND(JoinFindSortedFloatData, Float, "Join_FindSortedFloatData", ROW_SORTED)
ZD_JOIN_FIND(JoinFindSortedStringData, String, "Join_FindSortedStringData", ROW_SORTED)
#undef ZD_JOIN_FIND

// ---------------------------------------------------------------------------
// Typed reads

namespace {

// The join and row of a read or write (join, row, ...); the remaining
// arguments are read by the caller before this. Null when the call failed.
Join* ReadTarget(DbCall& c, int32_t handle, int32_t row, int32_t mode) {
  // A missing join, an unresolved path and a bad row all give null, each failure having been
  // reported on c.
  Join* j = JoinOf(c, handle);
  if (!j || !CheckJoinRow(c, j, handle, row, mode)) return nullptr;
  return j;
}

int GetInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  // Argument 0 is the join handle and 1 the row, read in the mode the native's name gives.
  int32_t handle = c.Int(0), row = c.Int(1);
  Join* j = ReadTarget(c, handle, row, mode);
  // A failed target reads as 0, the same as a path that reaches no cell.
  SetIntResult(result, j ? j->GetInt(row, mode) : 0);
  return 0;
}

int GetFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1);
  Join* j = ReadTarget(c, handle, row, mode);
  SetFloatResult(result, j ? j->GetFloat(row, mode) : 0.0f);
  return 0;
}

int GetString(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1);
  // Taken before ReadTarget so the test below depends only on whether the arguments themselves
  // were read.
  bool argsOk = c.Ok();
  Join* j = ReadTarget(c, handle, row, mode);
  if (j) {
    // The join gives "" when the path reaches no cell.
    SetTextResult(result, j->GetString(row, mode));
  } else {
    // A join handle that names nothing reads as the null text.
    bool noJoin = argsOk && !c.Manager().GetJoin(handle);
    // A bad row or an unresolved path still reads "", like a missing cell; a failed argument does
    // too.
    SetTextResult(result, noJoin ? c.Holder().NullText() : "");
  }
  return 0;
}

int GetListSize(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1);
  Join* j = ReadTarget(c, handle, row, mode);
  SetIntResult(result, j ? j->GetListSize(row, mode) : 0);
  return 0;
}

// The column checks the element index (and logs a bad one).
int GetListInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1), i = c.Int(2);
  Join* j = ReadTarget(c, handle, row, mode);
  SetIntResult(result, j ? j->GetListInt(row, mode, i) : 0);
  return 0;
}

int GetListFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1), i = c.Int(2);
  Join* j = ReadTarget(c, handle, row, mode);
  SetFloatResult(result, j ? j->GetListFloat(row, mode, i) : 0.0f);
  return 0;
}

}  // namespace

// Defines a native with the common signature that forwards to a read or write helper with its
// script name and row mode.
#define ZD_JOIN_ACCESS(fn, kind, name, mode)                                         \
  int fn(void* h, ScriptMachine& vm, int32_t argc, ScriptValue*, ScriptValue* result) {   \
    return kind(h, vm, argc, result, name, mode);                                    \
  }
// List reads have no sorted-index form; the int, float and text reads come in all three.
ZD_JOIN_ACCESS(JoinGetIntFromIndex, GetInt, "Join_GetIntFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetIntFromKey, GetInt, "Join_GetIntFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinGetIntFromSortedIndex, GetInt, "Join_GetIntFromSortedIndex", ROW_SORTED)
ZD_JOIN_ACCESS(JoinGetFloatFromIndex, GetFloat, "Join_GetFloatFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetFloatFromKey, GetFloat, "Join_GetFloatFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinGetFloatFromSortedIndex, GetFloat, "Join_GetFloatFromSortedIndex", ROW_SORTED)
ZD_JOIN_ACCESS(JoinGetStringFromIndex, GetString, "Join_GetStringFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetStringFromKey, GetString, "Join_GetStringFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinGetStringFromSortedIndex, GetString, "Join_GetStringFromSortedIndex", ROW_SORTED)
ZD_JOIN_ACCESS(JoinGetListSizeFromIndex, GetListSize, "Join_GetListSizeFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetListSizeFromKey, GetListSize, "Join_GetListSizeFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinGetListIntDataFromIndex, GetListInt, "Join_GetListIntDataFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetListIntDataFromKey, GetListInt, "Join_GetListIntDataFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinGetListFloatDataFromIndex, GetListFloat, "Join_GetListFloatDataFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinGetListFloatDataFromKey, GetListFloat, "Join_GetListFloatDataFromKey", ROW_KEY)

// ---------------------------------------------------------------------------
// Typed writes; each stores int 0.

namespace {

int SetInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  // The value is read before ReadTarget, so a failed argument leaves JoinOf null and nothing is
  // written.
  int32_t handle = c.Int(0), row = c.Int(1), value = c.Int(2);
  // The script gets 0 whether or not the cell was written.
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetInt(row, mode, value);
  SetIntResult(result, 0);
  return 0;
}

int SetFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1);
  float value = c.Float(2);
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetFloat(row, mode, value);
  SetIntResult(result, 0);
  return 0;
}

int SetString(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1);
  const char* text = c.Text(2);
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetString(row, mode, text);
  SetIntResult(result, 0);
  return 0;
}

// The column refuses (and logs) a negative or oversized list.
int SetListSize(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1), n = c.Int(2);
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetListSize(row, mode, n);
  SetIntResult(result, 0);
  return 0;
}

int SetListInt(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  // Arguments: join, row, element index, value.
  int32_t handle = c.Int(0), row = c.Int(1), i = c.Int(2), value = c.Int(3);
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetListInt(row, mode, i, value);
  SetIntResult(result, 0);
  return 0;
}

int SetListFloat(void* h, ScriptMachine& vm, int32_t argc, ScriptValue* result, const char* native, int32_t mode) {
  DbCall c(h, vm, argc, native);
  int32_t handle = c.Int(0), row = c.Int(1), i = c.Int(2);
  float value = c.Float(3);
  // The element index goes to the column unchanged; the float value was read from argument 3.
  if (Join* j = ReadTarget(c, handle, row, mode)) j->SetListFloat(row, mode, i, value);
  SetIntResult(result, 0);
  return 0;
}

}  // namespace

// Writes come only in index and key forms; there is no sorted-index write.
ZD_JOIN_ACCESS(JoinSetIntFromIndex, SetInt, "Join_SetIntFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetIntFromKey, SetInt, "Join_SetIntFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinSetFloatFromIndex, SetFloat, "Join_SetFloatFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetFloatFromKey, SetFloat, "Join_SetFloatFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinSetStringFromIndex, SetString, "Join_SetStringFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetStringFromKey, SetString, "Join_SetStringFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinSetListSizeFromIndex, SetListSize, "Join_SetListSizeFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetListSizeFromKey, SetListSize, "Join_SetListSizeFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinSetListIntDataFromIndex, SetListInt, "Join_SetListIntDataFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetListIntDataFromKey, SetListInt, "Join_SetListIntDataFromKey", ROW_KEY)
ZD_JOIN_ACCESS(JoinSetListFloatDataFromIndex, SetListFloat, "Join_SetListFloatDataFromIndex", ROW_INDEX)
ZD_JOIN_ACCESS(JoinSetListFloatDataFromKey, SetListFloat, "Join_SetListFloatDataFromKey", ROW_KEY)
#undef ZD_JOIN_ACCESS

}  // namespace dbnatives
