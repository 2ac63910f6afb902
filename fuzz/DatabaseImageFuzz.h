#pragma once
// Loads arbitrary bytes as a database image (plain or compressed), once into
// an empty database and once into one that already has tables (the merge).
// A load that fails must leave the database as it was; a load that succeeds
// must give an image that saves and loads back to the same contents. Any
// broken promise traps. Shared by the fuzz target and the test that replays
// its regression inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "database/Database.h"
#include "database/TableText.h"

namespace databasefuzz {

inline bool Load(Database& db, const uint8_t* data, size_t size) {
  ChunkReader reader;
  if (reader.Open("fuzz.bdb", nullptr, data, size) != 0) return false;
  bool ok = db.ReadChunks(reader);
  reader.Close();
  return ok;
}

inline std::string Save(Database& db) {
  ChunkWriter writer;
  if (writer.Open("fuzz.bdb", 0, 1) != 0) __builtin_trap();
  if (!db.WriteChunks(writer)) __builtin_trap();
  std::string bytes(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
  writer.Close();
  return bytes;
}

inline std::string Describe(Database& db) {
  std::string out = std::to_string(db.GetMaxTableId()) + "\n";
  for (int32_t i = 0; i < db.GetNumTables(); ++i) {
    TableBase* table = db.GetTable(i);
    out += "# " + std::string(table->GetName()) + " " + std::to_string(table->GetId()) + "\n";
    for (int32_t c = 0; c < table->GetNumColumns(); ++c)
      out += std::to_string(table->GetColumnId(c)) + ":" + std::to_string(table->GetColumnType(c)) + " ";
    AppendTableText(*table, out);
  }
  return out;
}

// The database loaded into in merge mode: tables named "T" and "Options"
// with a few columns of every type.
inline void BuildTarget(Database& db) {
  const char* tables[] = {"T", "Options"};
  for (int32_t t = 0; t < 2; ++t) {
    Table* table = db.AddTable(tables[t], t + 1);
    table->CreateColumns(6);
    table->SetMaxColumnId(6);
    const char* names[] = {"ID", "V", "F", "S", "L", "FL"};
    const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING, COLUMN_INT_LIST, COLUMN_FLOAT_LIST};
    for (int32_t c = 0; c < 6; ++c) {
      table->SetColumnName(c, names[c]);
      table->SetColumnType(c, types[c]);
      table->SetColumnId(c, c);
    }
    for (int32_t r = 0; r < 3; ++r) {
      int32_t row = table->AddRow(0);
      table->GetColumn(1)->SetInt(row, r * 7);
      table->GetColumn(3)->SetString(row, "text");
      table->GetColumn(4)->SetListSize(row, r);
    }
  }
}

inline void Run(const uint8_t* data, size_t size) {
  Database fresh;
  if (Load(fresh, data, size)) {
    std::string loaded = Describe(fresh);
    std::string image = Save(fresh);
    Database again;
    if (!Load(again, reinterpret_cast<const uint8_t*>(image.data()), image.size())) __builtin_trap();
    if (Describe(again) != loaded) __builtin_trap();
  } else if (fresh.GetNumTables() != 0) {
    __builtin_trap();
  }

  Database target;
  BuildTarget(target);
  std::string before = Describe(target);
  if (!Load(target, data, size)) {
    if (Describe(target) != before) __builtin_trap();
  } else {
    // What was merged must still be a consistent database.
    std::string image = Save(target);
    Database again;
    if (!Load(again, reinterpret_cast<const uint8_t*>(image.data()), image.size())) __builtin_trap();
  }
}

}  // namespace databasefuzz
