#pragma once
// The plain text dump of one table into "<table name>.txt" in the start
// directory: the column names each followed by ";", then one line per row
// with every cell followed by ";" (see AppendTableText).
class TableBase;

// False (with a log line) when the table's name cannot be a file name
// (letters, digits, '_' and '-' only, at most 128 characters: no name read
// from a database file chooses a path) or the file cannot be written.
bool WriteTextDump(TableBase& table);
