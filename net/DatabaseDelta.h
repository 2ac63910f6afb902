#pragma once
// The synchronisation delta of a database: the rows added, deleted and
// modified since the last exchange, in the chunk container (always sent
// compressed, under the label "Synchronize.bdb"). All numbers are 32-bit
// little-endian; u32 is a raw word, "int" the container's marked int.
//
//   root chunk 0, unnamed
//     1: int K, K table chunks, end
//   table chunk 16 named with the table name, children in this order:
//     19 (only with deleted keys): int D, D u32 keys ascending, end
//     20 (only with added keys):   int A, A u32 keys ascending, end
//     17 (only with rows to send): u32 R
//     18 (only with rows to send): int C, C column chunks, end
//   column chunk 32 named with the column name (the key column first),
//   holding one chunk 34 with R entries, one per sent row in row order:
//     int: u32; float: the float; text: u32 length + 1, the bytes and NUL;
//     lists: u32 element count, then the elements.
//
// Column types are not sent: a receiver reads every column with its own
// type. The reader checks the delta as the database image reader checks a
// file (counts, keys, text lengths, data present, chunk order) before the
// caller changes anything; tables and columns the receiver lacks are skipped
// with a log line.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ChunkReader;
class ChunkWriter;
class Column;
class Database;
class Table;

// Rows to send whole (every column, listed as added) besides the pending
// changes, by table name: rows a peer has to take over exactly as they are;
// a key of a row this machine does not have is sent as deleted.
using DeltaResendMap = std::map<std::string, std::set<int32_t>>;

// One column of a received delta, read with the receiver's type.
struct DeltaColumn {
  Column* column = nullptr;
  int32_t type = 0;
  std::vector<uint32_t> words;                // ints and floats (their bits)
  std::vector<std::string> texts;             // texts
  std::vector<std::vector<uint32_t>> lists;   // list elements (bits)
};

// The changes of one table of a received delta.
struct DeltaTable {
  Table* table = nullptr;
  std::vector<int32_t> deleted;
  std::vector<int32_t> added;
  std::vector<int32_t> keys;          // the keys of the sent rows
  std::vector<DeltaColumn> columns;   // every sent column but the key
};

class DatabaseDelta {
public:
  // Writes the pending changes of every table of db, and the rows of resend
  // (may be null), as a delta. The tables must be compacted (no row marked
  // deleted). Returns the number of tables written; -1 when the writer failed.
  static int32_t Write(ChunkWriter& writer, Database& db, const DeltaResendMap* resend);
  // True when Write would write at least one table.
  static bool HasPending(Database& db, const DeltaResendMap* resend);

  // Reads and checks a delta against db's tables. False when it is damaged
  // (the reader has logged where); nothing in db is changed either way. The
  // values of a column db keeps here (DatabaseObject::KeepColumnHere) are
  // skipped, logged: no peer writes them. Write never sends them.
  bool Read(ChunkReader& reader, Database& db);

  const std::vector<DeltaTable>& Tables() const { return tables_; }

private:
  bool ReadTable(ChunkReader& reader, DeltaTable& out);
  bool ReadKeyList(ChunkReader& reader, const char* what, std::vector<int32_t>& out);
  bool ReadColumns(ChunkReader& reader, DeltaTable& out, int64_t rows);
  bool ReadValues(ChunkReader& reader, DeltaColumn& out, int32_t rows, const char* name);
  bool ReadKeys(ChunkReader& reader, DeltaTable& out, int32_t rows);

  std::vector<DeltaTable> tables_;
  const Database* db_ = nullptr;  // the database being read against
};
