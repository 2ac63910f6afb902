#include "tools/TableTextDump.h"

#include <cstring>
#include <string>

#include "core/FileStream.h"
#include "core/Log.h"
#include "database/TableBase.h"
#include "database/TableText.h"

namespace {

bool SafeStem(const char* name) {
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
  const std::string fileName = std::string(name) + ".txt";
  FileStream file;
  if (file.Open(fileName.c_str(), 1, FileStream::kStartRelative) != 0) {
    Log("WriteTextDump: cannot write %s\n", fileName.c_str());
    return false;
  }
  const bool written = file.Write(text.data(), 1, text.size()) == text.size();
  const bool closed = file.Close() == 0;
  if (!written || !closed) Log("WriteTextDump: write error in %s\n", fileName.c_str());
  return written && closed;
}
