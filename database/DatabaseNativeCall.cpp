/*
 * Wraps one script call of a database native: the argument readers check each argument's position
 * and type, the lookups turn handles into manager objects, and the first mismatch goes to Fail.
 * Fail clears ok_ and sends one line through the holder's Report. Every later reader or lookup
 * then returns a neutral value (0, 0.0f, "" or null) without touching the machine or the manager.
 * So a native can read all its arguments in order, test Ok() or a returned pointer once, and
 * always store a result. The Set*Result helpers store that result and skip a null result slot.
 */
#include "database/DatabaseNativeCall.h"

#include <cstdio>
#include <string>

#include "database/Database.h"
#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "database/TableSubset.h"
#include "script/ScriptMachine.h"
#include "script/ScriptValue.h"

namespace {

// Names a script value type for log lines only; a type outside the listed cases reads "unknown"
// rather than failing.
const char* TypeName(uint8_t type) {
  switch (type) {
    case SVT_NONE: return "empty";
    case SVT_STRING: return "text";
    case SVT_INT: return "int";
    case SVT_FLOAT: return "float";
    case SVT_BUFFER: return "buffer";
    case SVT_REFERENCE: return "reference";
    case SVT_OBJECT: return "object";
    case SVT_TYPENAME: return "type name";
    default: return "unknown";
  }
}

// Names a row mode for CheckRow's log line; CheckRow rejects out-of-range modes first, so the
// default is not reached from there.
const char* ModeName(int32_t mode) {
  switch (mode) {
    case ROW_INDEX: return "index";
    case ROW_KEY: return "key";
    case ROW_SORTED: return "sorted index";
    case ROW_SOURCE: return "source row";
    default: return "unknown mode";
  }
}

}  // namespace

// holder arrives as the void* the machine hands every native; it must be the DatabaseNatives that
// registered the callback, because Manager() and Fail dereference it without a check.
DbCall::DbCall(void* holder, ScriptMachine& vm, int32_t argc, const char* native)
    : holder_(static_cast<DatabaseNatives*>(holder)), vm_(vm), argc_(argc), native_(native) {}

DatabaseManager& DbCall::Manager() const { return *holder_->GetManager(); }

void DbCall::Fail(const char* format, ...) {
  if (!ok_) return;  // one line per call: the first thing that went wrong
  ok_ = false;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  holder_->Report(native_, "%s", text);
}

// Bounds-checks i against the count the machine passed before asking the machine, so a short call
// logs "missing" with 1-based numbering instead of reading a slot that was never filled.
const ScriptValue* DbCall::Arg(int32_t i, const char* wanted) {
  if (i >= argc_) {
    Fail("argument %d (%s) is missing, %d given", i + 1, wanted, argc_);
    return nullptr;
  }
  return vm_.Arg(i);
}

// An engine object that is not a script machine object is accepted as its handle narrowed to 32
// bits. For example, such an object with handle 7 reads as 7, while a float argument logs
// "argument 2 is a float, not an int" when i is 1 and yields 0.
int32_t DbCall::Int(int32_t i) {
  const ScriptValue* v = Arg(i, "int");
  if (!v) return 0;
  if (v->Type() == SVT_INT || v->Type() == SVT_NONE) return v->Int();
  if (v->Type() == SVT_OBJECT && !v->IsVmObject()) return static_cast<int32_t>(v->Handle());
  Fail("argument %d is a %s, not an int", i + 1, TypeName(v->Type()));
  return 0;
}

float DbCall::Float(int32_t i) {
  const ScriptValue* v = Arg(i, "float");
  if (!v) return 0.0f;
  if (v->Type() == SVT_FLOAT) return v->Float();
  if (v->Type() == SVT_NONE) return 0.0f;
  Fail("argument %d is a %s, not a float", i + 1, TypeName(v->Type()));
  return 0.0f;
}

const char* DbCall::Text(int32_t i) {
  const ScriptValue* v = Arg(i, "text");
  if (!v) return "";
  if (v->Type() == SVT_STRING || v->Type() == SVT_NONE) return v->Text();
  Fail("argument %d is a %s, not a text", i + 1, TypeName(v->Type()));
  return "";
}

// Both a missing handle and an earlier failure give null, so callers test only the pointer; the
// kind is not checked here, so a database or a subset passes.
DatabaseObject* DbCall::Object(int32_t handle) {
  if (!ok_) return nullptr;
  DatabaseObject* o = Manager().GetDatabase(handle);
  if (!o) Fail("database handle %d names nothing", handle);
  return o;
}

Database* DbCall::AsDatabase(int32_t handle) {
  DatabaseObject* o = Object(handle);
  if (!o) return nullptr;
  if (o->GetKind() != DatabaseObject::kKindDatabase) {
    Fail("handle %d names a subset, not a database", handle);
    return nullptr;
  }
  return static_cast<Database*>(o);
}

Subset* DbCall::AsSubset(int32_t handle) {
  DatabaseObject* o = Object(handle);
  if (!o) return nullptr;
  if (o->GetKind() != DatabaseObject::kKindSubset) {
    Fail("handle %d names a database, not a subset", handle);
    return nullptr;
  }
  return static_cast<Subset*>(o);
}

// Both ints are read before the lookup, so a bad table index is reported as such even when the
// handle argument is fine; after a failed read, Table returns null at once.
TableBase* DbCall::TableArgs(int32_t i) {
  int32_t handle = Int(i);
  int32_t index = Int(i + 1);
  return Table(handle, index);
}

TableBase* DbCall::Table(int32_t handle, int32_t i) {
  DatabaseObject* o = Object(handle);
  if (!o) return nullptr;
  TableBase* t = o->GetTable(i);
  if (!t) Fail("database %d has no table %d (%d tables)", handle, i, o->GetNumTables());
  return t;
}

TableBase* DbCall::DatabaseTable(int32_t handle, int32_t i) {
  Database* d = AsDatabase(handle);
  if (!d) return nullptr;
  TableBase* t = d->GetTable(i);
  if (!t) Fail("database %d has no table %d (%d tables)", handle, i, d->GetNumTables());
  return t;
}

TableSubset* DbCall::SubsetTable(int32_t handle, int32_t i) {
  Subset* s = AsSubset(handle);
  if (!s) return nullptr;
  TableSubset* t = s->GetTableSubset(i);
  if (!t) Fail("subset %d has no table %d (%d tables)", handle, i, s->GetNumTables());
  return t;
}

Join* DbCall::GetJoin(int32_t handle) {
  if (!ok_) return nullptr;
  Join* j = Manager().GetJoin(handle);
  if (!j) Fail("join handle %d names nothing", handle);
  return j;
}

Query* DbCall::GetQuery(int32_t handle) {
  if (!ok_) return nullptr;
  Query* q = Manager().GetQuery(handle);
  if (!q) Fail("query handle %d names nothing", handle);
  return q;
}

// Callers may pass the pointer from Table unchecked: a null table comes only after a logged
// failure, so it returns false without a second line. A mode such as 5 fails before any
// conversion.
bool DbCall::CheckRow(TableBase* table, int32_t row, int32_t mode) {
  if (!ok_ || !table) return false;
  if (mode < ROW_INDEX || mode > ROW_SOURCE) {
    Fail("row mode %d is not one of 0 to 3", mode);
    return false;
  }
  // Any row that converts to a non-negative plain index counts as present; the table's own
  // conversion decides what that means for keys and sorted positions.
  if (table->ConvertRow(row, mode, ROW_INDEX) >= 0) return true;
  Fail("%s %d names no row of table %s (%d rows)", ModeName(mode), row, table->GetName(), table->GetNumRows());
  return false;
}

// Only the table named before the first dot is checked; for "..Units.Hp" leading dots are skipped
// and "Units" is looked up. Source-row mode is refused before any parsing.
bool DbCall::CheckPathRow(DatabaseObject* object, const char* path, int32_t mode, int32_t row) {
  if (!ok_ || !object) return false;
  if (mode == ROW_SOURCE) {
    Fail("row mode 3 does not apply to a path");
    return false;
  }
  // The first name of the path is its first table.
  const char* at = path;
  while (*at == '.') ++at;
  const char* end = at;
  while (*end && *end != '.') ++end;
  const std::string first(at, static_cast<size_t>(end - at));
  TableBase* table = object->GetTableByName(first.c_str());
  if (!table) {
    // %.200s bounds the echoed path so the line fits Fail's 512-byte buffer.
    Fail("path \"%.200s\" starts with no table of the database", path);
    return false;
  }
  return CheckRow(table, row, mode);
}

// A null result slot means nobody reads the answer, so nothing is stored.
void SetIntResult(ScriptValue* result, int32_t value) {
  if (result) result->SetInt(value);
}

void SetFloatResult(ScriptValue* result, float value) {
  if (result) result->SetFloat(value);
}

// A null text is stored as an empty string so the script never receives a null.
void SetTextResult(ScriptValue* result, const char* text) {
  if (result) result->SetString(text ? text : "");
}
