// bdbtool: inspects database files.
//
//   bdbtool dump FILE.bdb        every table as "# name" and its text dump
//   bdbtool html FILE.bdb DIR    the browsable HTML dump into DIR
//
// --help prints the usage on stdout. Exits 0 on success, 1 on a bad command
// line, 2 when the file cannot be loaded, 3 when the output cannot be
// written. The database reader's own log lines (the offset and what is wrong
// with a damaged file) go to stderr.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "database/Database.h"
#include "database/TableText.h"
#include "platform/PathResolver.h"
#include "platform/ProgramSignals.h"

namespace {

constexpr const char* kUsage =
    "usage: bdbtool dump FILE.bdb\n"
    "       bdbtool html FILE.bdb DIR\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  SetDebugOutputToStderr(true);
  // The reader's own lines say what is wrong with a file (offset and fault).
  SetLogMask(1);
  if (argc < 3) return Usage();
  const char* command = argv[1];
  bool dump = std::strcmp(command, "dump") == 0 && argc == 3;
  bool html = std::strcmp(command, "html") == 0 && argc == 4;
  if (!dump && !html) return Usage();

  // A missing file or a folder is named plainly; for a file the reader's own
  // lines (offset and fault) come before the refusal.
  struct stat st;
  if (::stat(platform::ResolvePath(argv[2]).c_str(), &st) != 0) {
    std::fprintf(stderr, "bdbtool: %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "bdbtool: %s is a folder, not a database file\n", argv[2]);
    return 2;
  }
  Database db;
  db.SetName(argv[2]);
  if (!db.Load(argv[2])) {
    std::fprintf(stderr, "bdbtool: %s is not a readable database file\n", argv[2]);
    return 2;
  }
  if (html) {
    if (!db.HtmlDebugPrint(argv[3])) {
      std::fprintf(stderr, "bdbtool: cannot write the HTML dump into %s\n", argv[3]);
      return 3;
    }
    return 0;
  }
  std::string out;
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    TableBase* table = db.GetTable(i);
    out += "# ";
    out += table->GetName();
    out += '\n';
    AppendTableText(*table, out);
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "bdbtool: cannot write the dump\n");
    return 3;
  }
  return 0;
}
