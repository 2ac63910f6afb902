/*
 * Writes a table's text form to a file named after the table in the start directory, but only
 * after checking that the name cannot reach another path.
 */
#include "tools/TableTextDump.h"

#include <cstring>
#include <string>

#include "core/Directory.h"
#include "core/Log.h"
#include "database/TableBase.h"
#include "database/TableText.h"
#include "tools/DumpFile.h"

namespace {

bool SafeStem(const char* name) {
  // Since '/', '.' and spaces are rejected, a name such as ".." or "a/b" never gets through.
  if (!name || !*name || std::strlen(name) > 128) return false;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  }
  return true;
}

}  // namespace

bool WriteTextDump(TableBase& table) {
  const char* name = table.GetName();
  if (!SafeStem(name)) {
    Log("WriteTextDump: table name \"%s\" cannot name a file\n", name ? name : "");
    return false;
  }
  std::string text;
  AppendTableText(table, text);
  // Beside the start folder; replaced whole, or left as it was with a line
  // that says why.
  const std::string fileName = std::string(GetStartDirectory()) + "/" + name + ".txt";
  // DumpFile::Save reports the outcome, and that is returned unchanged.
  return DumpFile::Save(fileName.c_str(), text);
}
