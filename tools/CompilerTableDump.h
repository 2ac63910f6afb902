#pragma once
// Listings of the script compiler's tables: the symbols of a scope by kind
// (data, local data, code) and the named types.
class Dbg_Console;
class SymbolTable;
class TypeTable;

// With a console the listing goes through its printing; without one it goes
// to "SymbolTable.log" in the current folder (created or overwritten), with
// wider names and the frame size of every code symbol. False when that file
// cannot be written.
bool DumpSymbolTable(const SymbolTable& table, Dbg_Console* console);
// Through the console, or to the log without one.
void DumpTypeTable(const TypeTable& table, Dbg_Console* console);
