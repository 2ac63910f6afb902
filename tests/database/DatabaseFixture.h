#pragma once
// A small settings-like database for the database tests:
//
//   Options     (id 3): ID, ConfigVideo, fkIDSoundDevice, fkIDVideoMode,
//                       Titre (text), Volumes_flist (float list)
//   SoundDevice (id 1): ID, GUID1 (text), Value, Gain (float)
//   VideoMode   (id 7): ID, Value, Sizes_ilist (int list)
//
// with column ids that differ from the column indices, and a few rows.
#include <string>
#include <vector>

#include "database/CellRef.h"
#include "database/Database.h"
#include "tests/database/TableFixture.h"

// Adds a table like BuildTable, with column ids 10, 11, ... after the key's 0.
inline Table* AddTestTable(Database& db, const char* name, int32_t id, std::initializer_list<ColumnSpec> columns) {
  Table* table = db.AddTable(name, id);
  if (!table) return nullptr;
  int32_t n = static_cast<int32_t>(columns.size()) + 1;
  table->CreateColumns(n);
  table->SetMaxColumnId(10 + n);
  table->SetColumnName(0, "ID");
  table->SetColumnType(0, COLUMN_INT);
  table->SetColumnId(0, 0);
  int32_t i = 1;
  for (const ColumnSpec& c : columns) {
    table->SetColumnName(i, c.name);
    table->SetColumnType(i, c.type);
    table->SetColumnId(i, 10 + i);
    ++i;
  }
  return table;
}

inline void BuildSettingsDatabase(Database& db) {
  db.SetName("Local DB");
  AddTestTable(db, "SoundDevice", 1, {{"GUID1", COLUMN_STRING}, {"Value", COLUMN_INT}, {"Gain", COLUMN_FLOAT}});
  AddTestTable(db, "Options", 3,
               {{"ConfigVideo", COLUMN_INT},
                {"fkIDSoundDevice", COLUMN_INT},
                {"fkIDVideoMode", COLUMN_INT},
                {"Titre", COLUMN_STRING},
                {"Volumes_flist", COLUMN_FLOAT_LIST}});
  AddTestTable(db, "VideoMode", 7, {{"Value", COLUMN_INT}, {"Sizes_ilist", COLUMN_INT_LIST}});

  Table* sound = db.GetDatabaseTableByName("SoundDevice");
  const char* guids[] = {"{A0-11}", "{B2-22}", "{C3-33}"};
  for (int i = 0; i < 3; ++i) {
    int32_t row = sound->AddRow(0);
    sound->GetColumn(1)->SetString(row, guids[i]);
    sound->GetColumn(2)->SetInt(row, 100 + i);
    sound->GetColumn(3)->SetFloat(row, 0.25f * static_cast<float>(i + 1));
  }
  Table* video = db.GetDatabaseTableByName("VideoMode");
  for (int i = 0; i < 2; ++i) {
    int32_t row = video->AddRow(5 + i);  // keys 5 and 6
    video->GetColumn(1)->SetInt(row, 640 + 160 * i);
    video->GetColumn(2)->SetListSize(row, 2 + i);
    for (int e = 0; e < 2 + i; ++e) video->GetColumn(2)->SetListInt(row, e, 10 * (i + 1) + e);
  }
  Table* options = db.GetDatabaseTableByName("Options");
  // Row 0: sound device key 2, video mode key 6. Row 1: no sound device
  // (foreign key 0), a video mode key that does not exist.
  int32_t row = options->AddRow(0);
  options->GetColumn(1)->SetInt(row, 32);
  options->GetColumn(2)->SetInt(row, 2);
  options->GetColumn(3)->SetInt(row, 6);
  options->GetColumn(4)->SetString(row, "Zandrel");
  options->GetColumn(5)->SetListSize(row, 3);
  for (int e = 0; e < 3; ++e) options->GetColumn(5)->SetListFloat(row, e, 0.5f * static_cast<float>(e));
  row = options->AddRow(0);
  options->GetColumn(1)->SetInt(row, 16);
  options->GetColumn(2)->SetInt(row, 0);
  options->GetColumn(3)->SetInt(row, 99);
  options->GetColumn(4)->SetString(row, "second");
}

// Every table, column and cell of a database object as text, for comparing
// two databases: names, ids, types, keys and values in row order.
inline std::string DescribeDatabase(DatabaseObject& db) {
  std::string out;
  char buf[64];
  out += "max table id " + std::to_string(db.GetMaxTableId()) + "\n";
  CellRef cell;
  for (int32_t t = 0; t < db.GetNumTables(); ++t) {
    TableBase* table = db.GetTable(t);
    if (!table) continue;
    out += "table " + std::string(table->GetName()) + " id " + std::to_string(table->GetId()) + " max column id " +
           std::to_string(table->GetMaxColumnId()) + "\n";
    for (int32_t c = 0; c < table->GetNumColumns(); ++c) {
      out += "  column " + std::string(table->GetColumnName(c)) + " id " + std::to_string(table->GetColumnId(c)) +
             " type " + std::to_string(table->GetColumnType(c)) + ":";
      for (int32_t r = 0; r < table->GetNumRows(); ++r) {
        table->GetCell(c, r, cell);
        switch (table->GetColumnType(c)) {
          case COLUMN_INT: out += " " + std::to_string(cell.GetInt()); break;
          case COLUMN_FLOAT:
            std::snprintf(buf, sizeof buf, " %g", cell.GetFloat());
            out += buf;
            break;
          case COLUMN_STRING: out += " '" + std::string(cell.GetString()) + "'"; break;
          case COLUMN_INT_LIST:
          case COLUMN_FLOAT_LIST:
            out += " (";
            for (int32_t i = 0; i < cell.GetListSize(); ++i) {
              if (table->GetColumnType(c) == COLUMN_INT_LIST)
                std::snprintf(buf, sizeof buf, "%s%d", i ? "," : "", cell.GetListInt(i));
              else
                std::snprintf(buf, sizeof buf, "%s%g", i ? "," : "", cell.GetListFloat(i));
              out += buf;
            }
            out += ")";
            break;
          default: out += " -"; break;
        }
      }
      out += "\n";
    }
  }
  return out;
}
