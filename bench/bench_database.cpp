// Speed of the table database's storage: adding rows, keyed reads and
// writes, sorting through the row order (against std::stable_sort of the
// same values in a plain vector), and compaction after deleting rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "database/CellRef.h"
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

}  // namespace

BENCHMARK_MAIN();
