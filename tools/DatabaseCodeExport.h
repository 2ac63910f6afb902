#pragma once
// Script declarations of a database's codes: every table and column gets a
// named 32-bit code (table id << 8, or'ed with the column id, or with 0xFF
// for the whole table), and every row whose text column "CONSTANT" is not
// empty gets the name "<table>_<text>" with the row's key as value. The game's
// scripts include these declarations to name tables, columns and fixed rows.
//
// Two files are written, both script source that declares every name as a
// variable ("var i32x NAME\t = ...;", the script language has no constants):
// the variable file, and the constant file, which also shows each table's
// and column's code in hexadecimal in a comment ("  // 0x3FF").
#include <cstdint>

class DatabaseObject;

// Either file name may be null to skip that output. Names that are not
// identifiers (letters, digits and '_', not starting with a digit) are left
// out with a log line, so no table name or cell text can put anything but a
// declaration into a script. Each file is replaced whole or left as it was
// (a log line then says why); when one cannot be opened for writing (a
// folder, a missing folder) neither is written. Returns 0, or 1 when a file
// could not be written.
int ExportScriptConstants(DatabaseObject& database, const char* constFile, const char* varFile);

// True when name can stand as a script identifier.
bool IsScriptIdentifier(const char* name);
