/*
 * Prints a script symbol table or type table as text to a debug console, a file, or the log.
 * Listing holds a console or a file, not both, and sends each formatted line to whichever is set,
 * falling back to Log when neither is. ListSymbols prints a ruled header, then global, local and
 * function symbols through ListKind, each group in table order. The narrow form goes to a console;
 * SymbolTable.log gets the wide form, with an 80-character name column and each function's frame
 * size. DumpTypeTable prints an id and a name for each type.
 */
#include "tools/CompilerTableDump.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/DbgConsole.h"
#include "core/Log.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptType.h"
#include "script/SymbolTable.h"
#include "script/TypeTable.h"
#include "tools/DumpFile.h"

namespace {

// Where a listing goes: a console, a file, or the log.
class Listing {
public:
  explicit Listing(Dbg_Console* console) : console_(console) {}
  explicit Listing(DumpFile* file) : file_(file) {}

  void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // A line longer than 1023 characters is cut short by vsnprintf.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (console_)
      console_->Write(buffer);
    else if (file_)
      file_->Write(buffer);
    else
      Log("%s", buffer);
  }

private:
  Dbg_Console* console_ = nullptr;
  DumpFile* file_ = nullptr;
};

void ListKind(const SymbolTable& table, int32_t kind, bool wide, Listing& out) {
  for (int32_t i = 0; i < table.Count(); ++i) {
    const ScriptSymbol* symbol = table.Item(i);
    // Empty slots and other kinds are skipped; i is the symbol's index in the whole table, not
    // within its kind.
    if (!symbol || symbol->kind != kind) continue;
    // Cast so that %x gets an unsigned value.
    const unsigned address = static_cast<unsigned>(symbol->address);
    if (!wide)
      out.Print("Sym 0x%-8.8x - [%d-%4.4d]: %-32s\n", address, i, symbol->typeId, symbol->name);
    else if (kind == SYMBOL_FUNCTION)
      out.Print("Sym 0x%-8.8x - [%d-%4.4d]: %-80s (%d vars)\n", address, i, symbol->typeId, symbol->name,
                symbol->frameSize);
    else
      out.Print("Sym 0x%-8.8x - [%d-%4.4d]: %-80s\n", address, i, symbol->typeId, symbol->name);
  }
}

void ListSymbols(const SymbolTable& table, bool wide, Listing& out) {
  out.Print("%s\n", std::string(73, '-').c_str());
  out.Print("Data:\n");
  ListKind(table, SYMBOL_GLOBAL, wide, out);
  out.Print("\nLocal Data:\n");
  ListKind(table, SYMBOL_LOCAL, wide, out);
  out.Print("\nCode:\n");
  ListKind(table, SYMBOL_FUNCTION, wide, out);
  out.Print("\nLibraries:\n");
  out.Print("\n%s\n", std::string(73, '*').c_str());
}

}  // namespace

bool DumpSymbolTable(const SymbolTable& table, Dbg_Console* console) {
  if (console) {
    Listing out(console);
    ListSymbols(table, false, out);
    return true;
  }
  // Replaced whole, or left as it was with a line that says why.
  DumpFile file;
  file.Open("SymbolTable.log");
  Listing out(&file);
  ListSymbols(table, true, out);
  // True only when Close returns 0.
  return file.Close() == 0;
}

void DumpTypeTable(const TypeTable& table, Dbg_Console* console) {
  // With a null console the types go to the log.
  Listing out(console);
  out.Print("--Types%s\n", std::string(67, '-').c_str());
  for (int32_t i = 0; i < table.Count(); ++i)
    if (const ScriptType* type = table.Item(i)) out.Print("Type %d - %-32s\n", type->Id(), type->Name());
  out.Print("\n%s\n", std::string(67, '-').c_str());
}
