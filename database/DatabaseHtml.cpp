// The browsable HTML dump of a database object: a frameset with a menu of
// the tables on the left and one page per table on the right.
//
// Every file goes into the dump folder and nowhere else: a table's page is
// named after the table only when the name is made of letters, digits, "_"
// and "-" and is not one of the dump's own pages; any other table gets
// "table_<index>.html". Texts from the database are written escaped and
// never used as a format. The working directory is not changed.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/Log.h"
#include "database/DatabaseObject.h"
#include "database/TableText.h"
#include "platform/PathResolver.h"
#include "platform/ReplacingFile.h"

namespace {

const char kIndex[] =
    "<HTML><FRAMESET COLS='300,*'><FRAME NAME='menu' SRC='menu.html' SCROLLING='AUTO' FRAMEBORDER=1>"
    "<FRAME NAME='main' SRC='main.html'FRAMEBORDER=1></FRAMESET><NOFRAMES><BODY>This page uses frames but your "
    "browser does not support them.</BODY></NOFRAMES></HTML>";
const char kMain[] =
    "<HTML><HEAD><LINK REL='stylesheet' TYPE='text/css' HREF='./web/css/styles.css'></HEAD>"
    "<BODY BGCOLOR='#9DAEE8'></BODY><H3>Please select a database ;o)</H3></HTML>";
const char kPageHead[] = "<HTML><HEAD><LINK REL='stylesheet' TYPE='text/css' HREF='./web/css/styles.css'></HEAD>\n";
const char kPageTop[] =
    "<BODY BGCOLOR='#9DAEE8'></BODY><TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH='100%'><TR>"
    "<TD WIDTH=11 HEIGHT=11><IMG SRC='./web/hg.gif' WIDTH='11' HEIGHT='11' BORDER=0 ALIGN='absmiddle'></TD>"
    "<TD BACKGROUND='./web/hc.gif' ALIGN='center' WIDTH='100%'><IMG SRC='vide.gif' BORDER=0 WIDTH=1 HEIGHT=1></TD>"
    "<TD WIDTH=11 HEIGHT=11><IMG SRC='./web/hd.gif' WIDTH='11' HEIGHT='11' BORDER=0 ALIGN='absmiddle'></TD></TR>"
    "<TR VALIGN=top BGCOLOR='#B8C8FE'><TD BACKGROUND='./web/gc.gif' WIDTH=11><IMG SRC='vide.gif' WIDTH='1' "
    "HEIGHT='1' BORDER=0 ALIGN='absmiddle'></TD><TD BGCOLOR='#B8C8FE'>\n";
const char kPageBottom[] =
    "<TD BACKGROUND='./web/dc.gif' WIDTH=11><IMG SRC='./web/vide.gif' WIDTH='1' HEIGHT='1' BORDER=0 "
    "ALIGN='absmiddle'></TD></TR><TR VALIGN=top><TD WIDTH=11 HEIGHT=18><IMG SRC='./web/bg.gif' WIDTH='11' "
    "HEIGHT='18' BORDER=0 ALIGN='absmiddle'></TD><TD BACKGROUND='./web/bc.gif'><IMG SRC='./web/vide.gif' BORDER=0 "
    "WIDTH=1 HEIGHT=1></TD><TD WIDTH=11 HEIGHT=18><IMG SRC='./web/bd.gif' WIDTH='11' HEIGHT='18' BORDER=0 "
    "ALIGN='absmiddle'></TD></TR></TABLE></BODY></HTML>\n";
const char kDataTableStart[] =
    "<TABLE BORDER='1' BORDERCOLOR='#000000' BGCOLOR='#9DAEE8' CELLPADDING='5' CELLSPACING='0' WIDTH='100%'>\n";
const char kRowSeparator[] = "</TR><TR>\n";
const char kDataTableEnd[] = "</TR></TABLE>\n";
const char kCellStart[] = "<TD ALIGN='CENTER'>";
const char kCellEnd[] = "</TD>\n";

// Appends text with the characters that HTML gives a meaning escaped.
void AppendEscaped(std::string& out, const char* text) {
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p; break;
    }
  }
}

bool SafeFileStem(const char* name) {
  if (!*name || std::strlen(name) > 128) return false;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string Lower(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A page is written through the replacing writer: it is flushed to the
// disk and replaces the old page whole, so a failure at any step leaves the
// old page (or none) and says which. A page put in place whose folder could
// not be synced is written, and the log line says it may not be on the disk
// yet.
bool WriteFile(const std::string& path, const std::string& content) {
  platform::ReplacingFile file;
  if (!file.Create(path)) {
    Log("DebugHtmlPrint: cannot write %s: %s\n", path.c_str(), file.Error().c_str());
    return false;
  }
  if (file.Write(content.data(), content.size()) && file.Commit()) return true;
  Log("DebugHtmlPrint: %s%s: %s; %s\n", file.InPlace() ? "" : "cannot write ", path.c_str(), file.Error().c_str(),
      file.Outcome());
  return file.InPlace();
}

void AppendTablePage(TableBase& table, std::string& out) {
  const char* name = table.GetName();
  out += kPageHead;
  out += kPageTop;
  out += "<A CLASS='titre' NAME='";
  AppendEscaped(out, name);
  out += "'>&nbsp;&nbsp; ";
  AppendEscaped(out, name);
  out += " &nbsp;&nbsp;</A><HR COLOR='5A6BA5' NOSHADE>\n";
  out += kDataTableStart;
  int32_t columns = table.GetNumColumns();
  for (int32_t c = 0; c < columns; ++c) {
    out += "<TD ALIGN='CENTER' BGCOLOR='#7B8FD6'><B>&nbsp;&nbsp; ";
    AppendEscaped(out, table.GetColumnName(c));
    out += " &nbsp;&nbsp;</B></TD>\n";
  }
  out += kRowSeparator;
  CellRef cell;
  char number[64];
  for (int32_t r = 0; r < table.GetNumRows(); ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      int32_t type = table.GetColumnType(c);
      table.GetCell(c, r, cell);
      switch (type) {
        case COLUMN_INT:
          std::snprintf(number, sizeof number, "%i", cell.GetInt());
          out += kCellStart;
          out += number;
          break;
        case COLUMN_FLOAT:
          std::snprintf(number, sizeof number, "%f", cell.GetFloat());
          out += kCellStart;
          out += number;
          break;
        case COLUMN_STRING:
          out += kCellStart;
          AppendEscaped(out, cell.GetString());
          break;
        case COLUMN_INT_LIST:
          out += kCellStart;
          AppendListText(cell, type, "%g", out);
          break;
        case COLUMN_FLOAT_LIST:
          out += kCellStart;
          out += '(';
          AppendListText(cell, type, "%g", out);
          out += ')';
          break;
        default: continue;
      }
      out += kCellEnd;
    }
    out += kRowSeparator;
  }
  out += kDataTableEnd;
  out += kPageBottom;
}

}  // namespace

bool DatabaseObject::HtmlDebugPrint(const char* folder) {
  Log("DebugHtmlPrint on database :%s.\n", GetName());
  if (!folder || !*folder) folder = "DebugHtmlPrint";
  std::string target;
  if (folder[0] != '/') {
    target = GetStartDirectory();
    target += '/';
  }
  target += folder;
  std::string dir = platform::ResolvePath(target.c_str());
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0 && ::mkdir(dir.c_str(), 0777) != 0) {
    Log("DebugHtmlPrint: cannot create the folder %s\n", dir.c_str());
    return false;
  }
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Log("DebugHtmlPrint: %s is not a folder\n", dir.c_str());
    return false;
  }
  dir += '/';

  // File names of the table pages, chosen before anything is written.
  std::set<std::string> used{"index", "main", "menu"};
  std::vector<std::string> stems(static_cast<size_t>(GetNumTables() > 0 ? GetNumTables() : 0));
  for (int32_t i = 0; i < GetNumTables(); ++i) {
    TableBase* table = GetTable(i);
    if (!table || !table->GetSourceTable()) continue;
    std::string stem = table->GetName();
    if (!SafeFileStem(stem.c_str()) || used.count(Lower(stem.c_str())))
      stem = "table_" + std::to_string(i);
    while (used.count(Lower(stem.c_str()))) stem += "_";
    used.insert(Lower(stem.c_str()));
    stems[static_cast<size_t>(i)] = stem;
  }

  bool ok = WriteFile(dir + "index.html", kIndex);
  ok = WriteFile(dir + "main.html", kMain) && ok;
  std::string menu = std::string(kPageHead) + kPageTop;
  for (int32_t i = 0; i < GetNumTables(); ++i) {
    TableBase* table = GetTable(i);
    if (!table || !table->GetSourceTable()) continue;
    menu += "<A HREF='" + stems[static_cast<size_t>(i)] + ".html' TARGET='main'>";
    AppendEscaped(menu, table->GetName());
    menu += "</A><BR>\n";
  }
  menu += kPageBottom;
  ok = WriteFile(dir + "menu.html", menu) && ok;
  for (int32_t i = 0; i < GetNumTables(); ++i) {
    TableBase* table = GetTable(i);
    if (!table || !table->GetSourceTable()) continue;
    std::string page;
    AppendTablePage(*table, page);
    ok = WriteFile(dir + stems[static_cast<size_t>(i)] + ".html", page) && ok;
  }
  return ok;
}
