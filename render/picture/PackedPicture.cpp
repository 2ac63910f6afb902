/*
 * Open takes the whole body of the first chunk in place from the chunk reader, and Write stores
 * TGA bytes as that single chunk.
 */
#include "render/picture/PackedPicture.h"

#include "core/ChunkWriter.h"

int PackedPicture::Open(const char* name, const void* buffer, size_t size) {
  // These are cleared first, so a failed Open leaves no bytes from an earlier file.
  data_ = nullptr;
  size_ = 0;
  const int opened = reader_.Open(name, nullptr, buffer, size);
  // Reader result 1 means missing; any other nonzero result counts as damaged.
  if (opened == 1) return kMissing;
  if (opened != 0) return kDamaged;
  reader_.EnterChunk();
  const size_t left = reader_.Remaining();
  const uint8_t* bytes = reader_.ReadInPlace(left);
  if (reader_.Failed() || !bytes) return kDamaged;
  data_ = bytes;
  size_ = left;
  return kOk;
}

bool PackedPicture::Write(const char* name, const void* tga, size_t size, bool compress) {
  ChunkWriter writer;
  if (writer.Open(name, compress ? 1 : 0, 0) != 0) return false;
  writer.BeginChunk(kChunkId);
  writer.WriteBytes(tga, size);
  writer.EndChunk();
  return writer.Close() == 0;
}
