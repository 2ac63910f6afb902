// Speed of the table database: adding rows, keyed reads and writes, sorting
// through the row order (against std::stable_sort of the same values in a
// plain vector), compaction after deleting rows, and loading and saving a
// database image of game size (against zlib alone).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "database/CellRef.h"
#include "database/Database.h"
#include "database/Table.h"
#include "platform/CrtRandom.h"

namespace {

struct BenchTable {
  StorageContext context;
  Table table{&context};
  BenchTable() {
    table.SetName("Bench");
    table.CreateColumns(4);
    table.SetMaxColumnId(3);
    const char* names[] = {"ID", "Value", "Forme", "Nom"};
    const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING};
    for (int32_t i = 0; i < 4; ++i) {
      table.SetColumnName(i, names[i]);
      table.SetColumnType(i, types[i]);
      table.SetColumnId(i, i);
    }
  }
  void Fill(int32_t rows, uint32_t seed) {
    platform::CrtRandom random(seed);
    Column* value = table.GetColumn(1);
    Column* forme = table.GetColumn(2);
    Column* nom = table.GetColumn(3);
    char text[16];
    for (int32_t i = 0; i < rows; ++i) {
      int32_t row = table.AddRow(0);
      int32_t v = (random.Next() << 15) ^ random.Next();
      value->SetInt(row, v);
      forme->SetFloat(row, static_cast<float>(random.Next()) / 327.67f);
      for (int c = 0; c < 8; ++c) text[c] = static_cast<char>('a' + random.Next() % 26);
      text[8] = 0;
      nom->SetString(row, text);
    }
  }
};

void BM_AddRows(benchmark::State& state) {
  int32_t rows = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    BenchTable t;
    for (int32_t i = 0; i < rows; ++i) benchmark::DoNotOptimize(t.table.AddRow(0));
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AddRows)->Arg(1800)->Arg(100000);

// Automatic keys while every tenth key is free: each add must find the
// smallest free key without walking all keys.
void BM_AddRowsReusingFreeKeys(benchmark::State& state) {
  const int32_t rows = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<BenchTable>();
    for (int32_t i = 0; i < rows; ++i) t->table.AddRow(0);
    for (int32_t key = rows; key >= 1; key -= 10) t->table.DeleteRow(key, ROW_KEY);
    state.ResumeTiming();
    for (int32_t i = 0; i < rows / 10; ++i) benchmark::DoNotOptimize(t->table.AddRow(0));
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (rows / 10));
}
BENCHMARK(BM_AddRowsReusingFreeKeys);

void BM_KeyedRead(benchmark::State& state) {
  BenchTable t;
  t.Fill(100000, 3);
  platform::CrtRandom random(5);
  std::vector<int32_t> keys(4096);
  for (int32_t& k : keys) k = 1 + ((random.Next() << 15) ^ random.Next()) % 100000;
  size_t i = 0;
  CellRef cell;
  for (auto _ : state) {
    t.table.GetCellFromKey(1, keys[i++ & 4095], cell);
    benchmark::DoNotOptimize(cell.GetInt());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedRead);

void BM_KeyedWrite(benchmark::State& state) {
  BenchTable t;
  t.Fill(100000, 3);
  platform::CrtRandom random(5);
  std::vector<int32_t> keys(4096);
  for (int32_t& k : keys) k = 1 + ((random.Next() << 15) ^ random.Next()) % 100000;
  size_t i = 0;
  CellRef cell;
  for (auto _ : state) {
    int32_t key = keys[i++ & 4095];
    t.table.GetCellFromKey(1, key, cell);
    cell.SetInt(key);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedWrite);

void BM_SortIntRows(benchmark::State& state) {
  BenchTable t;
  t.Fill(static_cast<int32_t>(state.range(0)), 11);
  int32_t direction = 1;
  for (auto _ : state) {
    t.table.ResetOrder();
    t.table.SortByColumnIndex(1, direction);
    direction = -direction;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortIntRows)->Arg(1800)->Arg(100000);

void BM_SortFloatRows(benchmark::State& state) {
  BenchTable t;
  t.Fill(static_cast<int32_t>(state.range(0)), 11);
  for (auto _ : state) {
    t.table.ResetOrder();
    t.table.SortByColumnIndex(2, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortFloatRows)->Arg(1800)->Arg(100000);

void BM_SortTextRows(benchmark::State& state) {
  BenchTable t;
  t.Fill(static_cast<int32_t>(state.range(0)), 11);
  for (auto _ : state) {
    t.table.ResetOrder();
    t.table.SortByColumnIndex(3, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortTextRows)->Arg(1800)->Arg(100000);

// The reference: the same int values stable-sorted in a plain vector.
void BM_StableSortVector(benchmark::State& state) {
  BenchTable t;
  int32_t rows = static_cast<int32_t>(state.range(0));
  t.Fill(rows, 11);
  std::vector<int32_t> values(static_cast<size_t>(rows));
  std::vector<int32_t> work;
  for (int32_t r = 0; r < rows; ++r) values[r] = t.table.GetColumn(1)->GetInt(r);
  for (auto _ : state) {
    work = values;
    std::stable_sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_StableSortVector)->Arg(1800)->Arg(100000);

void BM_CompactAfterDeleting10Percent(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<BenchTable>();
    t->Fill(rows, 13);
    t->table.SortByColumnIndex(1, 1);
    state.ResumeTiming();
    for (int32_t row = 0; row < rows; row += 10) t->table.DeleteRow(row, ROW_INDEX);
    t->table.DeleteNow();
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CompactAfterDeleting10Percent)->Arg(1800)->Arg(100000);

// ---------------------------------------------------------------------------
// Database images

// 60 tables like the game's: the largest 2,000 rows, most a few dozen to a
// few hundred; ints, floats, short texts and some lists.
void BuildGameDatabase(Database& db) {
  platform::CrtRandom random(21);
  for (int32_t t = 0; t < 60; ++t) {
    int32_t rows = t == 0 ? 2000 : (t < 6 ? 500 + 100 * t : 10 + (random.Next() % 150));
    int32_t columns = 8 + random.Next() % 17;
    Table* table = db.AddTable(("Table" + std::to_string(t)).c_str(), t + 1);
    table->CreateColumns(columns);
    table->SetMaxColumnId(columns);
    for (int32_t c = 0; c < columns; ++c) {
      int32_t type = COLUMN_INT;
      if (c > 0) {
        int kind = random.Next() % 10;
        type = kind < 5 ? COLUMN_INT : kind < 7 ? COLUMN_FLOAT : kind < 9 ? COLUMN_STRING : COLUMN_INT_LIST;
      }
      table->SetColumnName(c, c == 0 ? "ID" : ("Col" + std::to_string(c)).c_str());
      table->SetColumnType(c, type);
      table->SetColumnId(c, c);
    }
    char text[24];
    for (int32_t r = 0; r < rows; ++r) {
      int32_t row = table->AddRow(0);
      for (int32_t c = 1; c < columns; ++c) {
        Column* column = table->GetColumn(c);
        switch (column->GetType()) {
          case COLUMN_INT: column->SetInt(row, random.Next() % 1000); break;
          case COLUMN_FLOAT: column->SetFloat(row, static_cast<float>(random.Next()) / 100.0f); break;
          case COLUMN_STRING: {
            int n = 4 + random.Next() % 12;
            for (int i = 0; i < n; ++i) text[i] = static_cast<char>('a' + random.Next() % 26);
            text[n] = 0;
            column->SetString(row, text);
            break;
          }
          default: {
            int n = random.Next() % 6;
            column->SetListSize(row, n);
            for (int i = 0; i < n; ++i) column->SetListInt(row, i, random.Next());
            break;
          }
        }
      }
    }
  }
}

std::string GameImage(bool compress) {
  Database db;
  BuildGameDatabase(db);
  ChunkWriter writer;
  writer.Open("game.bdb", compress ? 1 : 0, 1);
  db.WriteChunks(writer);
  if (compress) writer.Compress();
  std::string bytes(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
  writer.Close();
  return bytes;
}

void BM_SaveGameDatabase(benchmark::State& state) {
  bool compress = state.range(0) != 0;
  Database db;
  BuildGameDatabase(db);
  size_t bytes = 0;
  for (auto _ : state) {
    ChunkWriter writer;
    writer.Open("game.bdb", compress ? 1 : 0, 1);
    db.WriteChunks(writer);
    if (compress) writer.Compress();
    bytes = writer.GetSize();
    writer.Close();
  }
  // Throughput in bytes of the uncompressed image either way.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GameImage(false).size()));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveGameDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadGameDatabase(benchmark::State& state) {
  bool compress = state.range(0) != 0;
  std::string image = GameImage(compress);
  for (auto _ : state) {
    Database db;
    ChunkReader reader;
    reader.Open("game.bdb", nullptr, image.data(), image.size());
    if (!db.ReadChunks(reader)) state.SkipWithError("load failed");
    reader.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GameImage(false).size()));
  state.counters["file_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_LoadGameDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference for the compressed load and save: zlib alone on the same
// image, in one call each way.
void BM_ZlibInflateGameImage(benchmark::State& state) {
  std::string image = GameImage(true);
  std::string raw = GameImage(false);
  std::vector<uint8_t> out(raw.size());
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(image.data()) + 12,
               static_cast<uLong>(image.size() - 12));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_ZlibInflateGameImage)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflateGameImage(benchmark::State& state) {
  std::string raw = GameImage(false);
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(raw.size())));
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_ZlibDeflateGameImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
