#pragma once
// A database image read from a chunk container (a ".bdb" file or a network
// block) into tables of its own, checked as it is read, so that a damaged
// image never touches the database it was meant for:
//
// (the ids are named in DatabaseChunkIds.h)
//   root chunk 0 "brimlox database"
//     2: u32 highest table id
//     1: int N, N table chunks, end
//   table chunk 16 named with the table name
//     21: u32 table id   17: u32 row count R   22: u32 highest column id
//     18: int M, M column chunks, end
//   column chunk 32 named with the column name
//     36: u32 column id   33: u32 type   34: R u32 values (texts: length + 1,
//     lists: element count)   35: u32 B and B bytes of text or elements
//
// Every count, id, size and type is checked against the limits and against
// the data present, every text must end in its terminator, and every key must
// be valid and unique. A column of an unknown type fails the whole image:
// dropping it would lose its values at the next save.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/DatabaseTypes.h"

class ChunkReader;
class Table;

class DatabaseImage {
public:
  // The tables are created for context (the database that will take them).
  explicit DatabaseImage(StorageContext* context) : context_(context) {}
  ~DatabaseImage();
  DatabaseImage(const DatabaseImage&) = delete;
  DatabaseImage& operator=(const DatabaseImage&) = delete;

  // Reads the image; false when it is damaged (the reader has logged where).
  bool Read(ChunkReader& reader);

  int32_t GetMaxTableId() const { return maxTableId_ < 0 ? 0 : maxTableId_; }
  int32_t GetNumTables() const { return static_cast<int32_t>(tables_.size()); }
  Table* GetTable(int32_t i) const { return tables_[static_cast<size_t>(i)]; }
  // The id the image gave table i, -1 when none.
  int32_t GetTableId(int32_t i) const { return ids_[static_cast<size_t>(i)]; }
  // Hands table i over to the caller.
  Table* ReleaseTable(int32_t i);

private:
  bool ReadTables(ChunkReader& reader);
  bool ReadTable(ChunkReader& reader, Table& table, int32_t index);
  bool ReadColumn(ChunkReader& reader, Table& table, int32_t col, int32_t rows, int32_t maxColumnId);

  StorageContext* context_;
  std::vector<Table*> tables_;
  std::vector<int32_t> ids_;
  std::vector<bool> idUsed_;
  int32_t maxTableId_ = -1;
  bool sawTables_ = false;
};
