#include "tools/DatabaseCodeExport.h"

#include <string>

#include "core/Log.h"
#include "database/CellRef.h"
#include "database/DatabaseObject.h"
#include "database/TableBase.h"
#include "tools/DumpFile.h"

namespace {

// The two outputs, each replaced whole when it is closed; one not asked for
// swallows what is written to it. Both declare every name as a variable of
// the same value (the script language has no constants); the constant file
// also shows a table's or column's code in hexadecimal, where its table id
// and column id can be read apart.
struct ExportFiles {
  DumpFile constants;
  DumpFile variables;

  // "<a>_<b>" (or "<a>" without b) holds value; code: the value is a
  // table's or column's code.
  void Declare(const char* a, const char* b, int32_t value, bool code) {
    const std::string name = b ? std::string(a) + "_" + b : std::string(a);
    variables.Printf("var i32x %s\t = %d;\n", name.c_str(), value);
    if (code)
      constants.Printf("var i32x %s\t = %d;  // 0x%X\n", name.c_str(), value, static_cast<uint32_t>(value));
    else
      constants.Printf("var i32x %s\t = %d;\n", name.c_str(), value);
  }
  void Both(const char* text, const char* name) {
    constants.Printf(text, name);
    variables.Printf(text, name);
  }
};

// A declared name "<a>_<b>" (or "<a>") must be one identifier.
bool NameUsable(const char* a, const char* b) {
  std::string name = a ? a : "";
  if (b) name += std::string("_") + b;
  if (IsScriptIdentifier(name.c_str())) return true;
  Log("ExportScriptConstants: \"%s\" is not a script identifier, left out\n", name.c_str());
  return false;
}

void ExportConstantRows(TableBase& table, ExportFiles& files) {
  const int32_t column = table.GetColumnIndex("CONSTANT");
  if (column < 0 || table.GetColumnType(column) != COLUMN_STRING) return;
  CellRef cell;
  for (int32_t row = 0; row < table.GetNumRows(); ++row) {
    // A row marked deleted is gone at the next update: it names nothing.
    if (table.IsRowDeleted(row)) continue;
    table.GetCell(column, row, cell);
    const char* text = cell.GetString();
    if (!text || !*text || !NameUsable(table.GetName(), text)) continue;
    files.Declare(table.GetName(), text, table.RowToKey(row), false);
  }
}

void ExportCodes(TableBase& table, ExportFiles& files) {
  const char* name = table.GetName();
  const int32_t code = table.GetId() << 8;
  files.Both("\n\n// *** %s ***\n", IsScriptIdentifier(name) ? name : "?");
  if (!NameUsable(name, nullptr)) return;
  files.Declare(name, nullptr, code | 0xFF, true);
  for (int32_t c = 0; c < table.GetNumColumns(); ++c) {
    const char* column = table.GetColumnName(c);
    if (!NameUsable(name, column)) continue;
    files.Declare(name, column, code | table.GetColumnId(c), true);
  }
}

}  // namespace

bool IsScriptIdentifier(const char* name) {
  if (!name || !*name || (*name >= '0' && *name <= '9')) return false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

int ExportScriptConstants(DatabaseObject& database, const char* constFile, const char* varFile) {
  ExportFiles files;
  // The two files go together: when one cannot be written (its open says
  // why), neither is, so the script never declares one set of codes beside
  // another set's stale file.
  const bool constOpen = constFile == nullptr || files.constants.Open(constFile) == 0;
  const bool varOpen = varFile == nullptr || files.variables.Open(varFile) == 0;
  if (!constOpen || !varOpen) {
    files.constants.Discard();
    files.variables.Discard();
    return 1;
  }
  for (int32_t t = 0; t < database.GetNumTables(); ++t)
    if (TableBase* table = database.GetTable(t)) ExportConstantRows(*table, files);
  for (int32_t t = 0; t < database.GetNumTables(); ++t)
    if (TableBase* table = database.GetTable(t)) ExportCodes(*table, files);
  // Each file is replaced whole or left as it was (the close says why).
  int result = 0;
  if (varFile && files.variables.Close() != 0) result = 1;
  if (constFile && files.constants.Close() != 0) result = 1;
  return result;
}
