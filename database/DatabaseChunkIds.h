#pragma once
// The ids of the chunks of a database image (a ".bdb" file, a database sent
// whole over the network) and of a database delta; DatabaseImage.h shows how
// they nest. The writer, the reader and the delta use these names alone.
#include <cstdint>

namespace bdb {

enum ChunkId : uint32_t {
  kRootChunk = 0,
  kTableListChunk = 1,
  kMaxTableIdChunk = 2,
  kTableChunk = 16,
  kRowCountChunk = 17,
  kColumnListChunk = 18,
  // A delta's table: the keys of its rows deleted and added.
  kDeletedChunk = 19,
  kAddedChunk = 20,
  kTableIdChunk = 21,
  kMaxColumnIdChunk = 22,
  kColumnChunk = 32,
  kTypeChunk = 33,
  kValuesChunk = 34,
  kDataChunk = 35,
  kColumnIdChunk = 36,
};

}  // namespace bdb
