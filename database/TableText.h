#pragma once
// Plain text forms of table cells, shared by the text dump of a table and the
// HTML dump of a database.
#include <string>

class CellRef;
class TableBase;

// The elements of a list cell joined by ",": at most the first 16, followed
// by ",..." when the list has 16 elements or more. Int lists print "%i";
// float lists print with floatFormat ("%f" or "%g").
void AppendListText(const CellRef& cell, int type, const char* floatFormat, std::string& out);

// The table as text: every column name followed by ";", a line break, then
// per row every cell followed by ";" (ints "%i", floats "%f", texts as they
// are, lists in parentheses with "%f" or "%i" elements), a line break after
// each row. Columns of no known type write nothing.
void AppendTableText(TableBase& table, std::string& out);
