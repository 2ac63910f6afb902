#pragma once
// Database images in memory for the tests: writing a database object to
// bytes, reading bytes into a database, and building images by hand with the
// chunk writer.
#include <cstdint>
#include <functional>
#include <string>

#include "core/ChunkReader.h"
#include "core/ChunkWriter.h"
#include "database/Database.h"

inline std::string ImageOf(DatabaseObject& db, bool compress) {
  ChunkWriter writer;
  if (writer.Open("image.bdb", compress ? 1 : 0, 1) != 0) return {};
  db.WriteChunks(writer);
  if (compress) writer.Compress();
  std::string bytes(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
  writer.Close();
  return bytes;
}

inline bool LoadImage(Database& db, const std::string& bytes) {
  ChunkReader reader;
  if (reader.Open("image.bdb", nullptr, bytes.data(), bytes.size()) != 0) return false;
  bool ok = db.ReadChunks(reader);
  reader.Close();
  return ok;
}

// A container whose only top-level chunk the function writes.
inline std::string BuildImage(const std::function<void(ChunkWriter&)>& write) {
  ChunkWriter writer;
  writer.Open("built.bdb", 0, 1);
  write(writer);
  std::string bytes(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
  writer.Close();
  return bytes;
}

inline void WriteU32Chunk(ChunkWriter& w, uint32_t id, uint32_t value) {
  w.BeginChunk(id);
  w.WriteU32(value);
  w.EndChunk();
}
