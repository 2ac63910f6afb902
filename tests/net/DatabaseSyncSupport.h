/*
 * Builds the small two-table database that the synchronisation tests share, renders any database
 * as comparable text, and frames a payload as a raw-block stream record. AddTable defines a
 * table's columns, and BuildSample fills two tables through it. Dump walks keys rather than rows,
 * so copies whose rows are stored in a different order still compare equal. RawBlockRecord
 * prefixes a payload with its marker and length, for feeding straight into a connection's
 * ParseStream.
 */
#pragma once
// Shared pieces of the database synchronisation tests: a small game-like
// database built by code, a dump that does not depend on row order, and the
// stream record that carries a raw block.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "database/Database.h"
#include "database/Table.h"

namespace synctest {

struct ColumnSpec {
  const char* name;
  int32_t type;
};

// Column ids equal their index, from 0 to n-1, and n becomes the table's maximum column id.
inline Table* AddTable(Database& db, const char* name, int32_t id, const std::vector<ColumnSpec>& columns) {
  Table* table = db.AddTable(name, id);
  int32_t n = static_cast<int32_t>(columns.size());
  table->CreateColumns(n);
  table->SetMaxColumnId(n);
  for (int32_t c = 0; c < n; ++c) {
    table->SetColumnName(c, columns[c].name);
    table->SetColumnType(c, columns[c].type);
    table->SetColumnId(c, c);
  }
  return table;
}

// "Chevaux" (6 horses with every column type) and "Ecurie" (3 stables).
inline void BuildSample(Database& db) {
  // For horse i, Age is 2+i and Forme is 0.5+i. Gains holds i%3 ints of 100*i+j, so i=5 gives
  // (500,501). Cotes holds one float, 1.25*i. Column 0, ID, is never written.
  Table* horses = AddTable(db, "Chevaux", 4,
                           {{"ID", COLUMN_INT},
                            {"Nom", COLUMN_STRING},
                            {"Age", COLUMN_INT},
                            {"Forme", COLUMN_FLOAT},
                            {"Gains_ilist", COLUMN_INT_LIST},
                            {"Cotes_flist", COLUMN_FLOAT_LIST}});
  const char* names[] = {"Alezan", "Bai", "Comete", "Dune", "Eclair", "Fleche"};
  for (int i = 0; i < 6; ++i) {
    int32_t row = horses->AddRow(0);
    horses->GetColumn(1)->SetString(row, names[i]);
    horses->GetColumn(2)->SetInt(row, 2 + i);
    horses->GetColumn(3)->SetFloat(row, 0.5f + i);
    horses->GetColumn(4)->SetListSize(row, i % 3);
    for (int j = 0; j < i % 3; ++j) horses->GetColumn(4)->SetListInt(row, j, 100 * i + j);
    horses->GetColumn(5)->SetListSize(row, 1);
    horses->GetColumn(5)->SetListFloat(row, 0, 1.25f * i);
  }
  // Budgets are 1000, 2000 and 3000, in the order the rows are added.
  Table* stables = AddTable(db, "Ecurie", 7, {{"ID", COLUMN_INT}, {"Nom", COLUMN_STRING}, {"Budget", COLUMN_INT}});
  const char* stableNames[] = {"Les Pins", "Bel Air", "La Combe"};
  for (int i = 0; i < 3; ++i) {
    int32_t row = stables->AddRow(0);
    stables->GetColumn(1)->SetString(row, stableNames[i]);
    stables->GetColumn(2)->SetInt(row, 1000 * (i + 1));
  }
}

// Every table, then every row in key order with every cell.
inline std::string Dump(Database& db) {
  std::string out;
  char tmp[64];
  for (int32_t t = 0; t < db.GetNumTables(); ++t) {
    Table& table = *db.GetDatabaseTable(t);
    out += "# ";
    out += table.GetName();
    out += '\n';
    // Keys from 1 to the table's maximum, in order. A key with a negative row was deleted and is
    // skipped, so a deletion leaves no line behind.
    for (int32_t key = 1; key <= table.GetMaxKey(); ++key) {
      int32_t row = table.KeyToRow(key);
      if (row < 0) continue;
      for (int32_t c = 0; c < table.GetNumColumns(); ++c) {
        Column& column = *table.GetColumn(c);
        switch (column.GetType()) {
          case COLUMN_INT:
            out += std::to_string(column.GetInt(row));
            break;
          case COLUMN_FLOAT:
            // %g keeps floats short: 0.5 prints as "0.5" and 7.75 as "7.75".
            std::snprintf(tmp, sizeof tmp, "%g", column.GetFloat(row));
            out += tmp;
            break;
          case COLUMN_STRING:
            out += column.GetString(row);
            break;
          // Both list types land here; each element is followed by a comma, so a two-element list
          // prints as "(500,501,)" and an empty one as "()".
          default:
            out += '(';
            for (int32_t i = 0; i < column.GetListSize(row); ++i) {
              if (column.GetType() == COLUMN_INT_LIST)
                std::snprintf(tmp, sizeof tmp, "%d,", column.GetListInt(row, i));
              else
                std::snprintf(tmp, sizeof tmp, "%g,", column.GetListFloat(row, i));
              out += tmp;
            }
            out += ')';
            break;
        }
        out += ';';
      }
      out += '\n';
    }
  }
  return out;
}

// The stream record of a raw block: 0xFFFE, u32 total with the 6-byte
// header, the payload.
inline std::vector<uint8_t> RawBlockRecord(const std::vector<uint8_t>& payload) {
  // The 0xFFFE marker is stored low byte first, and so is the u32 that follows. A 10-byte payload
  // gives a total of 16, written as 0x10,0,0,0.
  std::vector<uint8_t> out = {0xFE, 0xFF};
  uint32_t total = static_cast<uint32_t>(payload.size() + 6);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace synctest
