// Speed of the table database: adding rows, keyed reads and writes, sorting
// through the row order (against std::stable_sort of the same values in a
// plain vector), compaction after deleting rows, loading and saving a
// database image of game size (against zlib alone), and loading and saving
// a file of a million rows next to SQLite doing the same with its own file
// (and the peak memory of that load against the file's size).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if ZD_HAVE_SQLITE
#include <sqlite3.h>
#endif

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "database/CellRef.h"
#include "database/Database.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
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
BENCHMARK(BM_SortIntRows)->Arg(20)->Arg(150)->Arg(600)->Arg(1800)->Arg(100000);

void BM_SortFloatRows(benchmark::State& state) {
  BenchTable t;
  t.Fill(static_cast<int32_t>(state.range(0)), 11);
  for (auto _ : state) {
    t.table.ResetOrder();
    t.table.SortByColumnIndex(2, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortFloatRows)->Arg(20)->Arg(150)->Arg(600)->Arg(1800)->Arg(100000);

void BM_SortTextRows(benchmark::State& state) {
  BenchTable t;
  t.Fill(static_cast<int32_t>(state.range(0)), 11);
  for (auto _ : state) {
    t.table.ResetOrder();
    t.table.SortByColumnIndex(3, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortTextRows)->Arg(20)->Arg(150)->Arg(600)->Arg(1800)->Arg(100000);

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

// ---------------------------------------------------------------------------
// A million rows in a file: Database::Load and DatabaseObject::Save (plain
// file) next to SQLite copying its own file into an in-memory database and
// back with the backup interface. Each iteration times the database and then
// SQLite on the same clock; the counters are each side's median and
// "vs_sqlite", their ratio (below 1 the database is faster). The load also
// gives "peak_vs_file": the most resident memory a load added, over the
// file's size.

constexpr int32_t kMillionRows = 1000000;

struct MillionRows {
  std::string ours, oursPacked, theirs;
  Database db;
#if ZD_HAVE_SQLITE
  sqlite3* memory = nullptr;
#endif
  MillionRows() {
    std::string base = "/tmp/zd_bench_million_" + std::to_string(static_cast<long>(getpid()));
    ours = base + ".bdb";
    oursPacked = base + "_packed.bdb";
    theirs = base + ".sqlite";
    Table* t = db.AddTable("Chevaux", 1);
    const char* names[] = {"ID", "Age", "Gains", "Forme", "Nom"};
    const int32_t types[] = {COLUMN_INT, COLUMN_INT, COLUMN_INT, COLUMN_FLOAT, COLUMN_STRING};
    t->CreateColumns(5);
    t->SetMaxColumnId(4);
    for (int32_t c = 0; c < 5; ++c) {
      t->SetColumnName(c, names[c]);
      t->SetColumnType(c, types[c]);
      t->SetColumnId(c, c);
    }
    platform::CrtRandom random(41);
    char text[16];
    for (int32_t i = 0; i < kMillionRows; ++i) {
      int32_t row = t->AddRow(0);
      t->GetColumn(1)->SetInt(row, 2 + random.Next() % 12);
      t->GetColumn(2)->SetInt(row, (random.Next() << 15) ^ random.Next());
      t->GetColumn(3)->SetFloat(row, static_cast<float>(random.Next() % 1000) * 0.1f);
      int n = 8 + random.Next() % 5;
      for (int k = 0; k < n; ++k) text[k] = static_cast<char>('a' + random.Next() % 26);
      text[n] = 0;
      t->GetColumn(4)->SetString(row, text);
    }
    db.Save(ours.c_str(), 0);
    db.Save(oursPacked.c_str(), 1);
#if ZD_HAVE_SQLITE
    sqlite3_open(":memory:", &memory);
    sqlite3_exec(memory, "CREATE TABLE Chevaux (ID INTEGER PRIMARY KEY, Age INTEGER, Gains INTEGER, "
                 "Forme REAL, Nom TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(memory, "INSERT INTO Chevaux VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int32_t r = 0; r < t->GetNumRows(); ++r) {
      for (int32_t c = 0; c < 3; ++c) sqlite3_bind_int(st, c + 1, t->GetColumn(c)->GetInt(r));
      sqlite3_bind_double(st, 4, t->GetColumn(3)->GetFloat(r));
      sqlite3_bind_text(st, 5, t->GetColumn(4)->GetString(r), -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(memory, "COMMIT", nullptr, nullptr, nullptr);
    SaveSqlite();
#endif
  }
  ~MillionRows() {
    std::remove(ours.c_str());
    std::remove(oursPacked.c_str());
    std::remove(theirs.c_str());
#if ZD_HAVE_SQLITE
    sqlite3_close(memory);
#endif
  }
#if ZD_HAVE_SQLITE
  // Copies every page of from into to.
  static void Copy(sqlite3* to, sqlite3* from) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
  }
  void SaveSqlite() {
    std::remove(theirs.c_str());
    sqlite3* file = nullptr;
    sqlite3_open(theirs.c_str(), &file);
    Copy(file, memory);
    sqlite3_close(file);
  }
  // The file read into a fresh in-memory database, left open in *out.
  void LoadSqlite(sqlite3** out) {
    sqlite3* file = nullptr;
    sqlite3_open(theirs.c_str(), &file);
    sqlite3_open(":memory:", out);
    Copy(*out, file);
    sqlite3_close(file);
  }
#endif
};

MillionRows& Million() {
  static MillionRows rows;
  return rows;
}

double SecondsOf(const std::function<void()>& op) {
  // Each side starts from the same heap: what earlier steps freed goes
  // back to the system first, so neither reuses pages another step left
  // (whether the heap kept them depends on what ran before).
  malloc_trim(0);
  auto start = std::chrono::steady_clock::now();
  op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void ReportAgainstSqlite(benchmark::State& state, const std::vector<double>& ours,
                         const std::vector<double>& theirs) {
  state.counters["ms_database"] = MedianOf(ours) * 1e3;
  if (theirs.empty()) return;
  state.counters["ms_sqlite"] = MedianOf(theirs) * 1e3;
  state.counters["vs_sqlite"] = MedianOf(ours) / MedianOf(theirs);
}

// This process's resident memory in bytes: the current amount or its peak
// (VmRSS, VmHWM); -1 when the system does not say.
long long ResidentBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// Starts a new peak of resident memory at the current amount.
bool ResetResidentPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// Runs op and gives the most resident memory it added over its start, in
// bytes; -1 when the system does not say.
double PeakAddedBy(const std::function<void()>& op) {
  const bool peakKnown = ResetResidentPeak();
  const long long before = ResidentBytes("VmRSS");
  op();
  const long long peak = ResidentBytes("VmHWM");
  if (!peakKnown || before < 0 || peak < before) return -1;
  return static_cast<double>(peak - before);
}

// The peak of a load or a save measured in a new process of this program
// (see main): in this one, memory the heap kept from earlier iterations
// would be reused unseen. "load FILE": Database::Load of FILE; "save PLAIN
// OUT COMPRESS": PLAIN loaded, then saved as OUT. The most resident memory
// that operation added, in bytes; -1 when it could not be measured.
double PeakInNewProcess(const std::string& what) {
  const std::string command = "/proc/" + std::to_string(static_cast<long>(getpid())) + "/exe --peak-of " + what;
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  double added = -1;
  if (std::fscanf(child, "%lf", &added) != 1) added = -1;
  return pclose(child) == 0 ? added : -1;
}

int MeasurePeakOf(int argc, char** argv) {
  const std::string op = argc > 2 ? argv[2] : "";
  double added = -1;
  if (op == "load" && argc == 4) {
    Database db;
    added = PeakAddedBy([&] { db.Load(argv[3]); });
  } else if (op == "save" && argc == 6) {
    Database db;
    if (!db.Load(argv[3])) return 1;
    added = PeakAddedBy([&] { db.Save(argv[4], std::atoi(argv[5])); });
  } else {
    return 2;
  }
  std::printf("%.0f\n", added);
  return 0;
}

double FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<double>(size);
}

// Arg 0: the plain file; 1: the compressed one (as the game saves), whose
// peak memory is given against the plain file's size ("peak_vs_raw").
void BM_LoadMillionRows(benchmark::State& state) {
  MillionRows& m = Million();
  const bool packed = state.range(0) != 0;
  const std::string& file = packed ? m.oursPacked : m.ours;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto db = std::make_unique<Database>();
    const double t = SecondsOf([&] {
      if (!db->Load(file.c_str())) state.SkipWithError("load failed");
    });
    state.SetIterationTime(t);
    ours.push_back(t);
    db.reset();
#if ZD_HAVE_SQLITE
    sqlite3* loaded = nullptr;
    theirs.push_back(SecondsOf([&] { m.LoadSqlite(&loaded); }));
    sqlite3_close(loaded);
#endif
  }
  ReportAgainstSqlite(state, ours, theirs);
  const double raw = FileBytes(m.ours);
  const double peak = PeakInNewProcess("load " + file);
  if (peak >= 0 && raw > 0) state.counters[packed ? "peak_vs_raw" : "peak_vs_file"] = peak / raw;
}
BENCHMARK(BM_LoadMillionRows)->Arg(0)->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg 0: plain, 1: compressed at the default level. "peak_vs_file": the
// most memory a plain save added over the size of the file it wrote;
// "peak_vs_raw" the same for the compressed save over the plain file. The
// compressed save also times a plain save in each iteration: "vs_plain" is
// the ratio of their medians.
void BM_SaveMillionRows(benchmark::State& state) {
  MillionRows& m = Million();
  const bool packed = state.range(0) != 0;
  const std::string& file = packed ? m.oursPacked : m.ours;
  std::vector<double> ours, theirs, plain;
  for (auto _ : state) {
    const double t = SecondsOf([&] {
      if (!m.db.Save(file.c_str(), packed ? 1 : 0)) state.SkipWithError("save failed");
    });
    state.SetIterationTime(t);
    ours.push_back(t);
    if (packed) plain.push_back(SecondsOf([&] { m.db.Save(m.ours.c_str(), 0); }));
#if ZD_HAVE_SQLITE
    theirs.push_back(SecondsOf([&] { m.SaveSqlite(); }));
#endif
  }
  ReportAgainstSqlite(state, ours, theirs);
  if (packed) state.counters["vs_plain"] = MedianOf(ours) / MedianOf(plain);
  const double bytes = FileBytes(m.ours);
  const double peak = PeakInNewProcess("save " + m.ours + " " + file + ".peak " + (packed ? "1" : "0"));
  std::remove((file + ".peak").c_str());
  if (peak >= 0 && bytes > 0) state.counters[packed ? "peak_vs_raw" : "peak_vs_file"] = peak / bytes;
}
BENCHMARK(BM_SaveMillionRows)->Arg(0)->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Joins, join sorts and queries, each next to the same work in SQLite (in
// memory, prepared statements). The counter "sqlite_ns" is SQLite's time for
// one operation and "x_vs_sqlite" how many times faster the database is.

// Joueurs (20) <- Ecurie (150, fkIDJoueur) <- Chevaux (1,800, fkIDEcurie)
// <- Inscriptions (entries rows, fkIDCheval); every foreign key names a row.
struct JoinBench {
  Database db;
  std::vector<int32_t> keys;  // random horse keys
#if ZD_HAVE_SQLITE
  sqlite3* sql = nullptr;
#endif
  explicit JoinBench(int32_t entries = 0) {
    platform::CrtRandom random(31);
    auto table = [&](const char* name, int32_t id, std::vector<std::pair<const char*, int32_t>> columns) {
      Table* t = db.AddTable(name, id);
      t->CreateColumns(static_cast<int32_t>(columns.size()) + 1);
      t->SetMaxColumnId(static_cast<int32_t>(columns.size()));
      t->SetColumnName(0, "ID");
      t->SetColumnType(0, COLUMN_INT);
      t->SetColumnId(0, 0);
      for (size_t c = 0; c < columns.size(); ++c) {
        t->SetColumnName(static_cast<int32_t>(c) + 1, columns[c].first);
        t->SetColumnType(static_cast<int32_t>(c) + 1, columns[c].second);
        t->SetColumnId(static_cast<int32_t>(c) + 1, static_cast<int32_t>(c) + 1);
      }
      return t;
    };
    Table* players = table("Joueurs", 1, {{"Argent", COLUMN_INT}});
    Table* stables = table("Ecurie", 2, {{"fkIDJoueur", COLUMN_INT}, {"Budget", COLUMN_FLOAT}});
    Table* horses = table("Chevaux", 3, {{"fkIDEcurie", COLUMN_INT}, {"Age", COLUMN_INT}, {"Forme", COLUMN_FLOAT}});
    Table* inscriptions = table("Inscriptions", 4, {{"fkIDCheval", COLUMN_INT}, {"Cote", COLUMN_FLOAT}});
    for (int32_t i = 0; i < 20; ++i) players->GetColumn(1)->SetInt(players->AddRow(0), random.Next());
    for (int32_t i = 0; i < 150; ++i) {
      int32_t row = stables->AddRow(0);
      stables->GetColumn(1)->SetInt(row, 1 + random.Next() % 20);
      stables->GetColumn(2)->SetFloat(row, static_cast<float>(random.Next()) * 3.0f);
    }
    for (int32_t i = 0; i < 1800; ++i) {
      int32_t row = horses->AddRow(0);
      horses->GetColumn(1)->SetInt(row, 1 + random.Next() % 150);
      horses->GetColumn(2)->SetInt(row, 2 + random.Next() % 12);
      horses->GetColumn(3)->SetFloat(row, static_cast<float>(random.Next() % 1000) * 0.1f);
    }
    for (int32_t i = 0; i < entries; ++i) {
      int32_t row = inscriptions->AddRow(0);
      inscriptions->GetColumn(1)->SetInt(row, 1 + ((random.Next() << 15) ^ random.Next()) % 1800);
      inscriptions->GetColumn(2)->SetFloat(row, 1.0f + static_cast<float>(random.Next() % 400) * 0.1f);
    }
    keys.resize(4096);
    for (int32_t& k : keys) k = 1 + random.Next() % 1800;
#if ZD_HAVE_SQLITE
    sqlite3_open(":memory:", &sql);
    Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    Exec("CREATE TABLE Joueurs (ID INTEGER PRIMARY KEY, Argent INTEGER)");
    Exec("CREATE TABLE Ecurie (ID INTEGER PRIMARY KEY, fkIDJoueur INTEGER, Budget REAL)");
    Exec("CREATE TABLE Chevaux (ID INTEGER PRIMARY KEY, fkIDEcurie INTEGER, Age INTEGER, Forme REAL)");
    Exec("CREATE TABLE Inscriptions (ID INTEGER PRIMARY KEY, fkIDCheval INTEGER, Cote REAL)");
    for (int32_t t = 0; t < db.GetNumTables(); ++t) Mirror(*db.GetDatabaseTable(t));
    Exec("COMMIT");
#endif
  }
#if ZD_HAVE_SQLITE
  ~JoinBench() { sqlite3_close(sql); }
  void Exec(const char* statement) { sqlite3_exec(sql, statement, nullptr, nullptr, nullptr); }
  void Mirror(Table& t) {
    std::string insert = std::string("INSERT INTO ") + t.GetName() + " VALUES (?";
    for (int32_t c = 1; c < t.GetNumColumns(); ++c) insert += ", ?";
    sqlite3_stmt* st = Prepare((insert + ")").c_str());
    for (int32_t r = 0; r < t.GetNumRows(); ++r) {
      for (int32_t c = 0; c < t.GetNumColumns(); ++c) {
        if (t.GetColumnType(c) == COLUMN_FLOAT)
          sqlite3_bind_double(st, c + 1, t.GetColumn(c)->GetFloat(r));
        else
          sqlite3_bind_int(st, c + 1, t.GetColumn(c)->GetInt(r));
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_stmt* Prepare(const char* text) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(sql, text, -1, &st, nullptr);
    return st;
  }
#endif
};


// Rounds of n calls of the database's operation and then n of SQLite's, on
// the same clock, as many rounds as the benchmark runs iterations. prepare
// (may be null) runs untimed before each of the database's calls. The main
// time is the database's; counters: "sqlite_ns" (SQLite's median per call),
// "vs_sqlite" (the ratio of the medians, below 1 the database is faster) and
// "x_vs_sqlite" (its inverse, how many times faster).
template <typename Op>
void RunAgainstSqlite(benchmark::State& state, const std::function<void()>& prepare, Op ourOp,
                      const std::function<void()>& sqliteOp, int n) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    double ns = 0;
    if (prepare) {
      for (int i = 0; i < n; ++i) {
        prepare();
        auto t0 = Clock::now();
        ourOp();
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      }
    } else {
      auto t0 = Clock::now();
      for (int i = 0; i < n; ++i) ourOp();
      ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.SetIterationTime(ns * 1e-9);
    ours.push_back(ns / n);
    if (sqliteOp) {
      auto t0 = Clock::now();
      for (int i = 0; i < n; ++i) sqliteOp();
      theirs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n);
    }
  }
  double mine = MedianOf(ours);
  state.counters["ns_per_op"] = mine;
  if (!theirs.empty()) {
    double peer = MedianOf(theirs);
    state.counters["sqlite_ns"] = peer;
    state.counters["vs_sqlite"] = mine / peer;
    state.counters["x_vs_sqlite"] = peer / mine;
  }
}

// A keyed read through one (range 1) or two (range 2) foreign keys.
void BM_JoinReadByKey(benchmark::State& state) {
  JoinBench bench;
  bool two = state.range(0) == 2;
  Join join(&bench.db, two ? "Chevaux.fkIDEcurie.Ecurie.fkIDJoueur.Joueurs.Argent" : "Chevaux.fkIDEcurie.Ecurie.Budget");
  size_t i = 0;
  std::function<void()> sqliteOp;
#if ZD_HAVE_SQLITE
  sqlite3_stmt* st = bench.Prepare(two ? "SELECT j.Argent FROM Chevaux c JOIN Ecurie e ON e.ID = c.fkIDEcurie "
                                         "JOIN Joueurs j ON j.ID = e.fkIDJoueur WHERE c.ID = ?"
                                       : "SELECT e.Budget FROM Chevaux c JOIN Ecurie e ON e.ID = c.fkIDEcurie "
                                         "WHERE c.ID = ?");
  size_t si = 0;
  sqliteOp = [&] {
    sqlite3_bind_int(st, 1, bench.keys[si++ & 4095]);
    if (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
    sqlite3_reset(st);
  };
#endif
  RunAgainstSqlite(
      state, nullptr, [&] { benchmark::DoNotOptimize(join.GetFloat(bench.keys[i++ & 4095], ROW_KEY)); },
      sqliteOp, 20000);
#if ZD_HAVE_SQLITE
  sqlite3_finalize(st);
#endif
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_JoinReadByKey)->Arg(1)->Arg(2)->Iterations(15)->UseManualTime();

// All 1,800 horses sorted by their stable's budget, then read in order.
void BM_JoinSort(benchmark::State& state) {
  JoinBench bench;
  Join budget(&bench.db, "Chevaux.fkIDEcurie.Ecurie.Budget");
  Join age(&bench.db, "Chevaux.Age");
  std::function<void()> sqliteOp;
#if ZD_HAVE_SQLITE
  sqlite3_stmt* st = bench.Prepare(
      "SELECT c.ID FROM Chevaux c LEFT JOIN Ecurie e ON e.ID = c.fkIDEcurie ORDER BY e.Budget");
  sqliteOp = [&] {
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  };
#endif
  RunAgainstSqlite(
      state, [&] { age.Sort(1); },  // start from another order each time
      [&] {
        budget.Sort(1);
        for (int32_t p = 0; p < 1800; ++p) benchmark::DoNotOptimize(budget.GetRow(p, ROW_SORTED, ROW_KEY));
      },
      sqliteOp, 50);
#if ZD_HAVE_SQLITE
  sqlite3_finalize(st);
#endif
  state.SetItemsProcessed(state.iterations() * 50 * 1800);
}
BENCHMARK(BM_JoinSort)->Iterations(15)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A query over 100,000 entries: the horse through a foreign key older than
// 7 and odds below 10.
void BM_Query100k(benchmark::State& state) {
  JoinBench bench(100000);
  Subset subset(nullptr, &bench.db);
  TableSubset* entries = subset.SelectTable("Inscriptions");
  subset.SelectTable("Chevaux");
  int32_t selected = 0;
  std::function<void()> sqliteOp;
#if ZD_HAVE_SQLITE
  sqlite3_stmt* st = bench.Prepare(
      "SELECT i.ID, c.ID FROM Inscriptions i LEFT JOIN Chevaux c ON c.ID = i.fkIDCheval "
      "WHERE COALESCE(c.Age, 0) > 7 AND i.Cote < 10.0");
  sqliteOp = [&] {
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  };
#endif
  RunAgainstSqlite(
      state, nullptr,
      [&] {
        subset.ResetAll();
        Query query(&subset);
        query.SelectTable("Inscriptions");
        query.SelectTable("Inscriptions.fkIDCheval.Chevaux");
        query.SelectWhereIntGreaterThan("Inscriptions.fkIDCheval.Chevaux.Age", 7);
        query.SelectWhereFloatLessThan("Inscriptions.Cote", 10.0f);
        query.Execute(false);
        selected = entries->GetNumRows();
      },
      sqliteOp, 2);
#if ZD_HAVE_SQLITE
  sqlite3_finalize(st);
#endif
  state.counters["selected"] = selected;
  state.SetItemsProcessed(state.iterations() * 2 * 100000);
}
BENCHMARK(BM_Query100k)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peak-of") == 0) return MeasurePeakOf(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
